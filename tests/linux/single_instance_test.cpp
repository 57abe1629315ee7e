#include "shell/gtk/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>

namespace vantello {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kDeadline = 20s;  // generous: only a broken guard ever waits this long
const std::string kIdentifier = "app.test.guard";

struct TempFolder {
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "guard-XXXXXX").string();
    path = ::mkdtemp(pattern.data());  // mode 0700, like a runtime folder
  }
  ~TempFolder() { fs::remove_all(path); }
  fs::path path;
};

// Hand-overs as a first copy receives them, on the guard's reader threads.
class Received {
 public:
  HandOverSink sink() {
    return [this](std::shared_ptr<HandOver> hand_over) {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(hand_over));
      arrived_.notify_all();
    };
  }
  std::shared_ptr<HandOver> next() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, kDeadline, [&] { return !queue_.empty(); })) return nullptr;
    auto first = queue_.front();
    queue_.pop_front();
    return first;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::shared_ptr<HandOver>> queue_;
};

bool readable(int fd, std::chrono::milliseconds wait) {
  pollfd one{fd, POLLIN, 0};
  return ::poll(&one, 1, static_cast<int>(wait.count())) == 1;
}

int unix_socket_at(const fs::path& file, bool listen) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, file.c_str());
  const auto* raw = reinterpret_cast<const sockaddr*>(&address);
  const bool ok = listen ? ::bind(fd, raw, sizeof address) == 0 && ::listen(fd, 4) == 0
                         : ::connect(fd, raw, sizeof address) == 0;
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything a peer sent until it closed, or nothing when it stayed open past the deadline.
std::optional<std::string> read_until_closed(int fd) {
  std::string bytes;
  char buffer[256];
  while (readable(fd, kDeadline)) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

using Acquired = Result<std::optional<SingleInstance>>;
enum class Ends { as_first_copy, handed_over };

// Whether a start run on a thread of its own ended within the deadline, and ended `as` expected.
::testing::AssertionResult ended(std::future<Acquired>& start, Ends as) {
  if (start.wait_for(kDeadline) != std::future_status::ready)
    return ::testing::AssertionFailure() << "the start has not ended";
  const Acquired result = start.get();
  if (!result.ok()) return ::testing::AssertionFailure() << result.error();
  if (result->has_value() != (as == Ends::as_first_copy))
    return ::testing::AssertionFailure() << (result->has_value() ? "took the name" : "handed over");
  return ::testing::AssertionSuccess();
}

TEST(SingleInstance, MessageRoundTrip) {
  const SecondStart start{
      {"--autostart", "", std::string("a\0b", 3)}, "/home/u", "launcher-1_TIME42"};
  auto decoded = decode_second_start(encode_second_start(start));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->args, start.args);
  EXPECT_EQ(decoded->working_dir, start.working_dir);
  EXPECT_EQ(decoded->activation_token, start.activation_token);
}

TEST(SingleInstance, RefusesDamagedMessages) {
  const std::string good = encode_second_start({{"x"}, "/", ""});
  const std::string cases[] = {
      "",
      good.substr(0, good.size() - 1),
      good + "!",
      std::string("\x04\0\0\0\0\0\0\0", 8),                     // no strings at all
      std::string("\x08\0\0\0\x01\0\0\0\0\0\0\0", 12),          // a folder but no token
      std::string("\x08\0\0\0\x02\0\0\0\xff\xff\xff\x7f", 12),  // a length past the end
  };
  for (const auto& bytes : cases) EXPECT_FALSE(decode_second_start(bytes).has_value());
}

TEST(SingleInstance, StartupIdTime) {
  const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
      {"xfce4-panel/1234-0-host_TIME81234567", 81234567u},
      {"_TIME4294967295", 4294967295u},
      {"_TIME4294967296", std::nullopt},  // past 32 bits
      {"_TIME0", std::nullopt},           // "now" is no user action
      {"_TIME", std::nullopt},
      {"_TIME12a", std::nullopt},
      {"wayland-activation-token", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [id, time] : cases) EXPECT_EQ(startup_id_time(id), time) << id;
}

// Stands for a name another local user made first. As root it is one; otherwise a folder open to
// everyone fails the same check as a folder of someone else.
void made_by_another_user(const fs::path& path) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(path.c_str(), ::getuid() + 1, static_cast<gid_t>(-1)), 0);
  } else if (!fs::is_symlink(fs::symlink_status(path))) {
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  }
}

TEST(SingleInstance, PrivateFolderIsOneNobodyElseCanEnter) {
  const uid_t me = ::getuid();
  const std::string name = kIdentifier + "-" + std::to_string(me);
  const std::string fallback = "tmp/" + name;
  const std::string own = "cache/" + name;
  enum class Chosen { runtime, fallback, own, none };
  struct Case {
    const char* name;
    std::function<void(const fs::path& root)> prepare;
    bool has_runtime_dir;
    Chosen chosen;
  };
  const Case cases[] = {
      {"a private runtime folder",
       [](const fs::path& root) { fs::create_directory(root / "run", root); }, true,
       Chosen::runtime},
      {"a runtime folder others may enter",
       [](const fs::path& root) {
         fs::create_directory(root / "run");
         ::chmod((root / "run").c_str(), 0755);
       },
       true, Chosen::fallback},
      {"no runtime folder", [](const fs::path&) {}, false, Chosen::fallback},
      {"a fallback another user made first",
       [&](const fs::path& root) {
         fs::create_directory(root / fallback);
         made_by_another_user(root / fallback);
       },
       false, Chosen::own},
      {"a fallback another user made a link",
       [&](const fs::path& root) {
         fs::create_directory(root / "elsewhere", root);
         fs::create_directory_symlink(root / "elsewhere", root / fallback);
         made_by_another_user(root / fallback);
       },
       false, Chosen::own},
      {"and an own folder the user opened to others",
       [&](const fs::path& root) {
         fs::create_directory(root / fallback);
         made_by_another_user(root / fallback);
         fs::create_directories(root / own);
         ::chmod((root / own).c_str(), 0755);
       },
       false, Chosen::none},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TempFolder root;
    fs::create_directory(root.path / "tmp");
    tc.prepare(root.path);
    const std::string runtime = (root.path / "run").string();
    auto chosen = private_folder(tc.has_runtime_dir ? runtime.c_str() : nullptr, me, kIdentifier,
                                 root.path / "tmp", root.path / "cache");
    if (tc.chosen == Chosen::none) {
      EXPECT_FALSE(chosen.has_value());
      continue;
    }
    ASSERT_TRUE(chosen.has_value());
    const fs::path expected = tc.chosen == Chosen::runtime    ? root.path / "run"
                              : tc.chosen == Chosen::fallback ? root.path / fallback
                                                              : root.path / own;
    EXPECT_EQ(*chosen, expected);
    struct stat info {};
    ASSERT_EQ(::lstat(chosen->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
  }
}

// Whatever another user made at the shared fallback first, two copies of this user still meet
// and the second hands over to the first, also where the socket path is too long for an address.
TEST(SingleInstance, CopiesMeetWhateverAnotherUserMadeAtTheSharedFallback) {
  const uid_t me = ::getuid();
  struct Case {
    const char* name;
    std::function<void(const fs::path& shared)> plant;
    fs::path own_root;  // under the test's folder
  };
  const auto folder = [](const fs::path& shared) {
    fs::create_directory(shared);
    made_by_another_user(shared);
  };
  const Case cases[] = {
      {"a folder", folder, "cache"},
      {"a link",
       [](const fs::path& shared) {
         fs::create_directory_symlink(shared.parent_path(), shared);
         made_by_another_user(shared);
       },
       "cache"},
      {"a folder, with a cache folder deep in the tree", folder,
       fs::path("cache") / std::string(60, 'd') / std::string(60, 'e')},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TempFolder root;
    fs::create_directory(root.path / "tmp");
    tc.plant(root.path / "tmp" / (kIdentifier + "-" + std::to_string(me)));
    // Each copy finds its place on its own.
    const auto place_of_a_copy = [&] {
      auto chosen =
          private_folder(nullptr, me, kIdentifier, root.path / "tmp", root.path / tc.own_root);
      return GuardPlace{chosen.value_or(fs::path()), me};
    };
    const GuardPlace first_place = place_of_a_copy();
    ASSERT_EQ(first_place.folder.parent_path(), root.path / tc.own_root);
    auto first = SingleInstance::acquire(first_place, kIdentifier, {{}, "/", ""});
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(first->has_value());

    auto second =
        SingleInstance::acquire(place_of_a_copy(), kIdentifier, {{"--second"}, "/", ""}, 50ms);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_FALSE(second->has_value());
    Received received;
    (*first)->accept_one(received.sink());
    auto hand_over = received.next();
    ASSERT_NE(hand_over, nullptr);
    EXPECT_EQ(hand_over->start().args, std::vector<std::string>{"--second"});
  }
}

// Whatever holds the name, a starting copy either hands over to a verified copy of its own user
// or takes the name itself; anyone else hears nothing from it.
TEST(SingleInstance, StartingCopyAgainstWhateverHoldsTheName) {
  const uid_t me = ::getuid();
  struct Case {
    const char* name;
    bool holder_is_other_user;  // the stand-in listens, and the copies play another user
    std::function<int(const fs::path& socket_file)> hold;  // an fd to keep open, or -1
    bool handed_over;
  };
  const Case cases[] = {
      {"nothing", false, [](const fs::path&) { return -1; }, false},
      {"a socket file nobody listens on", false,
       [](const fs::path& file) {
         ::close(unix_socket_at(file, true));
         return -1;
       },
       false},
      {"a plain file in the way", false,
       [](const fs::path& file) {
         std::ofstream(file) << "x";
         return -1;
       },
       false},
      {"a listener of another user", true,
       [](const fs::path& file) { return unix_socket_at(file, true); }, false},
      {"a first copy of this user", false,
       [](const fs::path& file) { return unix_socket_at(file, true); }, true},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TempFolder folder;
    const GuardPlace place{folder.path, tc.holder_is_other_user ? me + 1 : me};
    const int holder = tc.hold(guard_socket_path(place, kIdentifier));
    auto copy = SingleInstance::acquire(place, kIdentifier, {{"--secret"}, "/home/u", ""}, 50ms);
    ASSERT_TRUE(copy.ok()) << copy.error();
    EXPECT_EQ(!copy->has_value(), tc.handed_over);
    if (holder >= 0) {
      const int heard = ::accept(holder, nullptr, nullptr);
      ASSERT_GE(heard, 0);
      auto bytes = read_until_closed(heard);
      ASSERT_TRUE(bytes.has_value());
      if (tc.handed_over) {
        EXPECT_EQ(decode_second_start(*bytes)->args, std::vector<std::string>{"--secret"});
      } else {
        EXPECT_EQ(*bytes, "") << "another user's listener must learn nothing";
      }
      ::close(heard);
      ::close(holder);
    }
    if (tc.handed_over) continue;

    // The name is now really held: a connection to it reaches this copy.
    const int probe = unix_socket_at(guard_socket_path(place, kIdentifier), false);
    ASSERT_GE(probe, 0);
    EXPECT_TRUE(readable((*copy)->listening_socket(), kDeadline));
    ::close(probe);
  }
}

// A first copy that answers late (its main thread busy) or never still gets the start exactly
// once, and the second copy ends as handed over.
TEST(SingleInstance, BusyFirstCopyGetsOneHandOver) {
  struct Case {
    const char* name;
    bool answers_within_the_wait;
  };
  for (const auto& tc : {Case{"answers in time", true}, Case{"answers after the wait", false}}) {
    SCOPED_TRACE(tc.name);
    TempFolder folder;
    const GuardPlace place{folder.path, ::getuid()};
    auto first = SingleInstance::acquire(place, kIdentifier, {{}, "/", ""});
    ASSERT_TRUE(first.ok() && first->has_value());
    const auto reply_wait = tc.answers_within_the_wait ? SingleInstance::kReplyWait : 300ms;
    auto second = std::async(std::launch::async, [&] {
      return SingleInstance::acquire(place, kIdentifier, {{"--autostart"}, "/tmp", "id_TIME7"},
                                     reply_wait);
    });

    ASSERT_TRUE(readable((*first)->listening_socket(), kDeadline));
    Received received;
    (*first)->accept_one(received.sink());
    auto hand_over = received.next();
    ASSERT_NE(hand_over, nullptr);
    EXPECT_EQ(hand_over->start().args, std::vector<std::string>{"--autostart"});
    EXPECT_EQ(hand_over->start().working_dir, "/tmp");
    EXPECT_EQ(hand_over->start().activation_token, "id_TIME7");
    if (tc.answers_within_the_wait) hand_over->confirm();

    ASSERT_TRUE(ended(second, Ends::handed_over));
    EXPECT_FALSE(readable((*first)->listening_socket(), 0ms)) << "the start was sent again";
  }
}

// A listener whose queue is full: it takes no further connection until the test accepts one of
// those waiting.
struct FullQueue {
  explicit FullQueue(const fs::path& file) {
    listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, file.c_str());
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    if (::bind(listener, raw, sizeof address) != 0 || ::listen(listener, 0) != 0) return;
    for (int i = 0; i < 64; ++i) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (::connect(fd, raw, sizeof address) != 0) {
        full = errno == EAGAIN;
        ::close(fd);
        break;
      }
      waiting.push_back(fd);
    }
  }
  ~FullQueue() {
    for (int fd : waiting) ::close(fd);
    ::close(listener);
  }
  int listener = -1;
  std::vector<int> waiting;
  bool full = false;
};

// A first copy too busy (or stopped) to take connections is alive: a later start neither fails
// nor waits inside the lock, ends as handed over when the queue stays full, and still hands its
// start over when room appears within its wait.
TEST(SingleInstance, FirstCopyWithAFullQueueCountsAsAlive) {
  for (const bool room_appears : {false, true}) {
    SCOPED_TRACE(room_appears ? "room appears" : "the queue stays full");
    TempFolder folder;
    const GuardPlace place{folder.path, ::getuid()};
    FullQueue first(guard_socket_path(place, kIdentifier));
    ASSERT_TRUE(first.full);
    auto second = std::async(std::launch::async, [&] {
      return SingleInstance::acquire(place, kIdentifier, {{"--busy"}, "/", ""},
                                     room_appears ? kDeadline : 200ms);
    });
    if (room_appears) {
      ::close(::accept(first.listener, nullptr, nullptr));  // one of those waiting
      ASSERT_TRUE(readable(first.listener, kDeadline));
      const int heard = ::accept(first.listener, nullptr, nullptr);
      ASSERT_GE(heard, 0);
      auto bytes = read_until_closed(heard);
      ASSERT_TRUE(bytes.has_value());
      EXPECT_EQ(decode_second_start(*bytes)->args, std::vector<std::string>{"--busy"});
      ASSERT_EQ(::send(heard, "1", 1, MSG_NOSIGNAL), 1);
      ::close(heard);
    }
    ASSERT_TRUE(ended(second, Ends::handed_over));
  }
}

// A copy that stopped while it held the decision lock holds up a later start only for the wait
// it is given; the start then decides without it.
TEST(SingleInstance, LockThatIsNeverLetGoHoldsAStartOnlyForAWhile) {
  TempFolder folder;
  const GuardPlace place{folder.path, ::getuid()};
  const int stopped =
      ::open(guard_lock_path(place, kIdentifier).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(stopped, LOCK_EX), 0);
  auto start = std::async(std::launch::async, [&] {
    return SingleInstance::acquire(place, kIdentifier, {{}, "/", ""}, 50ms, 100ms);
  });
  const auto outcome = ended(start, Ends::as_first_copy);
  ::close(stopped);  // a start that waits for good ends now, and the test with it
  EXPECT_TRUE(outcome);
}

// The first copy reads off its caller's thread: a connection that says nothing for now neither
// holds it nor keeps the next second copy out, and still counts when it speaks up later.
TEST(SingleInstance, SilentConnectionDoesNotHoldTheFirstCopy) {
  TempFolder folder;
  const GuardPlace place{folder.path, ::getuid()};
  auto first = SingleInstance::acquire(place, kIdentifier, {{}, "/", ""});
  ASSERT_TRUE(first.ok() && first->has_value());
  Received received;

  const int silent = unix_socket_at(guard_socket_path(place, kIdentifier), false);
  ASSERT_GE(silent, 0);
  auto accepted = std::async(std::launch::async, [&] { (*first)->accept_one(received.sink()); });
  ASSERT_EQ(accepted.wait_for(kDeadline), std::future_status::ready);

  auto second = SingleInstance::acquire(place, kIdentifier, {{"--second"}, "/", ""}, 50ms);
  ASSERT_TRUE(second.ok() && !second->has_value());
  (*first)->accept_one(received.sink());
  auto hand_over = received.next();
  ASSERT_NE(hand_over, nullptr);
  EXPECT_EQ(hand_over->start().args, std::vector<std::string>{"--second"});

  const std::string late = encode_second_start({{"--late"}, "/", ""});
  ASSERT_EQ(::send(silent, late.data(), late.size(), MSG_NOSIGNAL), ssize_t(late.size()));
  ::shutdown(silent, SHUT_WR);
  auto late_hand_over = received.next();
  ASSERT_NE(late_hand_over, nullptr);
  EXPECT_EQ(late_hand_over->start().args, std::vector<std::string>{"--late"});
  ::close(silent);
}

// A first copy takes starts only from its own user; another user's client is cut off unanswered.
TEST(SingleInstance, FirstCopyIgnoresAnotherUsersClient) {
  TempFolder folder;
  const GuardPlace place{folder.path, ::getuid() + 1};
  auto first = SingleInstance::acquire(place, kIdentifier, {{}, "/", ""});
  ASSERT_TRUE(first.ok() && first->has_value());
  const int client = unix_socket_at(guard_socket_path(place, kIdentifier), false);
  ASSERT_GE(client, 0);
  const std::string message = encode_second_start({{"--steer"}, "/", ""});
  ASSERT_EQ(::send(client, message.data(), message.size(), MSG_NOSIGNAL), ssize_t(message.size()));
  ::shutdown(client, SHUT_WR);

  Received received;
  (*first)->accept_one(received.sink());
  auto answer = read_until_closed(client);
  ASSERT_TRUE(answer.has_value()) << "the connection was left open";
  EXPECT_EQ(*answer, "");
  ::close(client);
}

TEST(SingleInstance, ReleasedNameIsFreeForTheNextCopy) {
  TempFolder folder;
  const GuardPlace place{folder.path, ::getuid()};
  auto first = SingleInstance::acquire(place, kIdentifier, {{}, "/", ""});
  ASSERT_TRUE(first.ok() && first->has_value());
  (*first)->release();
  EXPECT_FALSE(fs::exists(guard_socket_path(place, kIdentifier)));
  auto next = SingleInstance::acquire(place, kIdentifier, {{}, "/", ""});
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_TRUE(next->has_value());
}

TEST(SingleInstance, ReleasedNameIsTakenBackUnlessAnotherCopyHasIt) {
  TempFolder folder;
  const GuardPlace place{folder.path, ::getuid()};
  auto first = SingleInstance::acquire(place, kIdentifier, {{}, "/", ""});
  ASSERT_TRUE(first.ok() && first->has_value());
  SingleInstance& guard = **first;

  guard.release();
  ASSERT_TRUE(guard.hold_again().ok());
  ASSERT_TRUE(guard.hold_again().ok());  // held already: nothing changes
  // Held again, it takes the next start as a first copy does.
  auto second = SingleInstance::acquire(place, kIdentifier, {{"--again"}, "/w", ""}, 200ms);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_FALSE(second->has_value());
  Received received;
  guard.accept_one(received.sink());
  auto hand_over = received.next();
  ASSERT_TRUE(hand_over);
  EXPECT_EQ(hand_over->start().args, std::vector<std::string>{"--again"});

  // A copy that started while the name was free is the first copy now and keeps it.
  guard.release();
  auto next = SingleInstance::acquire(place, kIdentifier, {{}, "/", ""});
  ASSERT_TRUE(next.ok() && next->has_value());
  EXPECT_FALSE(guard.hold_again().ok());
  EXPECT_LT(guard.listening_socket(), 0);
  const int client = unix_socket_at(guard_socket_path(place, kIdentifier), false);
  ASSERT_GE(client, 0);
  ::close(client);
  EXPECT_GE((*next)->listening_socket(), 0);
}

}  // namespace
}  // namespace vantello
