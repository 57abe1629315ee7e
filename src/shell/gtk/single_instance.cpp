#include "shell/gtk/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <thread>

namespace vantello {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxMessage = 1 << 20;
constexpr int kAttempts = 20;

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

bool get_u32(std::string_view& in, std::uint32_t& v) {
  if (in.size() < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

std::string failure(const char* what, int error) {
  return std::string("single-instance ") + what + ": " + std::strerror(error);
}

// The address of a socket file. A path too long for an address (a deep home folder) is reached
// through an open descriptor of its folder, whose name under /proc is short whatever the path.
class SocketAddress {
 public:
  explicit SocketAddress(const std::filesystem::path& file) {
    std::string name = file.native();
    if (name.size() >= sizeof address_.sun_path) {
      folder_ = ::open(file.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder_ < 0) return;
      name = "/proc/self/fd/" + std::to_string(folder_) + "/" + file.filename().native();
      if (name.size() >= sizeof address_.sun_path) return;
    }
    address_.sun_family = AF_UNIX;
    std::memcpy(address_.sun_path, name.data(), name.size());
    length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
  }
  ~SocketAddress() {
    if (folder_ >= 0) ::close(folder_);
  }
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;

  // False when the file's name alone is too long, or its folder cannot be opened.
  bool ok() const { return length_ != 0; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t length() const { return length_; }

 private:
  sockaddr_un address_{};
  socklen_t length_ = 0;
  int folder_ = -1;
};

// A socket listening on the file, or the step that failed with its error. A bind that fails with
// EADDRINUSE means the name is held by someone, which the callers decide about.
struct Listening {
  int fd = -1;
  const char* step = nullptr;
  int error = 0;
  bool name_in_use() const {
    return fd < 0 && error == EADDRINUSE && step == std::string_view("bind");
  }
};

Listening listen_on(const std::filesystem::path& socket_file) {
  const SocketAddress address(socket_file);
  if (!address.ok()) return {-1, "address", ENAMETOOLONG};
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {-1, "socket", errno};
  if (::bind(fd, address.get(), address.length()) != 0) {
    const int error = errno;
    ::close(fd);
    return {-1, "bind", error};
  }
  if (::listen(fd, 16) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(socket_file.c_str());
    return {-1, "listen", error};
  }
  return {fd};
}

bool peer_is(int fd, uid_t owner) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == owner;
}

// Polls `fd` until `events` or the deadline; false when the time ran out or the poll failed.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd one{fd, events, 0};
    const int n = ::poll(&one, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

bool write_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(fd, POLLOUT, deadline)) return false;
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Everything the peer sends until it stops writing; nothing when it takes too long or too much.
std::optional<std::string> read_to_end(int fd, Clock::time_point deadline) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) return bytes;
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      if (bytes.size() > kMaxMessage + 4) return std::nullopt;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::nullopt;
    if (!wait_for(fd, POLLIN, deadline)) return std::nullopt;
  }
}

// Held while a copy decides between taking the name and handing over, so two copies that start
// together cannot both clear away a dead socket file and both take the name. A holder keeps it
// only for that decision and never across a wait; one that does not let go (a stopped process)
// holds up a later copy only until `wait` runs out, which then decides without it.
class DecisionLock {
 public:
  DecisionLock(const std::filesystem::path& file, std::chrono::milliseconds wait)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    const auto deadline = Clock::now() + wait;
    for (std::chrono::milliseconds pause{1};; pause = std::min(pause * 2, kLockPoll)) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        error_ = errno;
        ::close(fd_);
        fd_ = -1;
        return;
      }
      const auto now = Clock::now();
      if (now >= deadline) return;
      std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    }
  }
  ~DecisionLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  DecisionLock(const DecisionLock&) = delete;
  DecisionLock& operator=(const DecisionLock&) = delete;
  // False only when the lock file cannot be used at all.
  bool usable() const { return fd_ >= 0; }
  int error() const { return error_; }

 private:
  static constexpr std::chrono::milliseconds kLockPoll{50};
  int fd_;
  int error_ = 0;
};

struct Connected {
  int fd = -1;
  int error = 0;
};

// A first copy whose queue is full, busy or stopped, is alive all the same.
bool queue_full(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

// Never waits: a full queue is reported at once.
Connected connect_to(const std::filesystem::path& file) {
  const SocketAddress address(file);
  if (!address.ok()) return {-1, ENAMETOOLONG};
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {-1, errno};
  if (::connect(fd, address.get(), address.length()) == 0) return {fd, 0};
  const int error = errno;
  ::close(fd);
  return {-1, error};
}

std::optional<std::uint64_t> inode_of(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_ino);
}

bool is_private_folder(const std::filesystem::path& folder, uid_t owner) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == owner &&
         (info.st_mode & 077) == 0;
}

// Whether `folder`, made when missing, is private to `owner`, whoever made it.
bool made_private_folder(const std::filesystem::path& folder, uid_t owner) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return is_private_folder(folder, owner);
}

// One try at the name, made under the decision lock: a socket now listening on the file, or a
// connection to a copy of `owner` that holds it; neither when a dead name was cleared for the
// next try.
struct Claim {
  int listening = -1;
  int holder = -1;
  bool busy = false;  // a copy holds the name but its queue is full
};

Result<Claim> claim_once(const std::filesystem::path& socket_file, uid_t owner) {
  const Listening listening = listen_on(socket_file);
  if (listening.fd >= 0) return Claim{.listening = listening.fd};
  if (!listening.name_in_use()) return fail(failure(listening.step, listening.error));
  const Connected peer = connect_to(socket_file);
  if (peer.fd >= 0 && peer_is(peer.fd, owner)) return Claim{.holder = peer.fd};
  // Only this user can listen in the folder, so a full queue is a copy of ours.
  if (peer.fd < 0 && queue_full(peer.error)) return Claim{.busy = true};
  if (peer.fd < 0 && peer.error != ECONNREFUSED && peer.error != ENOENT)
    return fail(failure("connect", peer.error));
  // A dead socket file, something else in its place, or a listener that is not one of our
  // copies: it is told nothing, and the name is taken from it.
  if (peer.fd >= 0) ::close(peer.fd);
  if (::unlink(socket_file.c_str()) != 0 && errno != ENOENT) return fail(failure("unlink", errno));
  return Claim{};
}

// The user's own cache folder, as the XDG rules name it; empty when nothing names one.
std::filesystem::path user_cache_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return cache;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".cache";
  return {};
}

// Waits, outside the lock, for room in a busy first copy's queue. A connection to a copy of
// `owner`; nothing when the wait ran out, with `gone` when the name stopped leading to one.
struct Reached {
  int fd = -1;
  bool gone = false;
};

Reached reach_busy_holder(const std::filesystem::path& socket_file, uid_t owner,
                          Clock::time_point deadline) {
  constexpr std::chrono::milliseconds kLongestPause{100};
  for (std::chrono::milliseconds pause{1};; pause = std::min(pause * 2, kLongestPause)) {
    const auto now = Clock::now();
    if (now >= deadline) return {};
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    const Connected peer = connect_to(socket_file);
    if (peer.fd >= 0 && peer_is(peer.fd, owner)) return {peer.fd};
    if (peer.fd >= 0) ::close(peer.fd);
    if (peer.fd >= 0 || !queue_full(peer.error)) return {-1, true};
  }
}

}  // namespace

std::string encode_second_start(const SecondStart& start) {
  std::string body;
  put_u32(body, static_cast<std::uint32_t>(start.args.size() + 2));
  for (const std::string* text : {&start.working_dir, &start.activation_token}) {
    put_u32(body, static_cast<std::uint32_t>(text->size()));
    body += *text;
  }
  for (const auto& arg : start.args) {
    put_u32(body, static_cast<std::uint32_t>(arg.size()));
    body += arg;
  }
  std::string message;
  put_u32(message, static_cast<std::uint32_t>(body.size()));
  return message + body;
}

std::optional<SecondStart> decode_second_start(std::string_view bytes) {
  std::uint32_t size = 0, count = 0;
  if (!get_u32(bytes, size) || size != bytes.size() || size > kMaxMessage) return std::nullopt;
  if (!get_u32(bytes, count) || count < 2 || count > bytes.size() / 4) return std::nullopt;
  SecondStart start;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    if (!get_u32(bytes, length) || length > bytes.size()) return std::nullopt;
    std::string text(bytes.substr(0, length));
    bytes.remove_prefix(length);
    if (i == 0)
      start.working_dir = std::move(text);
    else if (i == 1)
      start.activation_token = std::move(text);
    else
      start.args.push_back(std::move(text));
  }
  if (!bytes.empty()) return std::nullopt;
  return start;
}

std::optional<std::uint32_t> startup_id_time(std::string_view id) {
  const std::size_t at = id.rfind("_TIME");
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view digits = id.substr(at + 5);
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t time = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    time = time * 10 + std::uint64_t(c - '0');
  }
  // X server time is 32 bits; 0 means "now", which is no user action at all.
  if (time == 0 || time > 0xffffffffu) return std::nullopt;
  return static_cast<std::uint32_t>(time);
}

std::optional<std::filesystem::path> private_folder(const char* runtime_dir, uid_t owner,
                                                    const std::string& identifier,
                                                    const std::filesystem::path& fallback_root,
                                                    const std::filesystem::path& own_root) {
  if (runtime_dir != nullptr && std::filesystem::path(runtime_dir).is_absolute() &&
      is_private_folder(runtime_dir, owner)) {
    return std::filesystem::path(runtime_dir);
  }
  // Without a runtime folder: a folder of our own in the shared one, which must be ours and
  // closed to others even when someone else made it first.
  const std::string name = identifier + "-" + std::to_string(owner);
  const auto shared = fallback_root / name;
  if (made_private_folder(shared, owner)) return shared;
  // Someone else took that name: the user's own folder, where nobody else can make one.
  if (own_root.empty()) return std::nullopt;
  const auto own = own_root / name;
  std::error_code ignored;
  std::filesystem::create_directories(own_root, ignored);
  if (!made_private_folder(own, owner)) return std::nullopt;
  return own;
}

std::filesystem::path guard_socket_path(const GuardPlace& place, const std::string& identifier) {
  return place.folder / (identifier + ".socket");
}

std::filesystem::path guard_lock_path(const GuardPlace& place, const std::string& identifier) {
  return place.folder / (identifier + ".lock");
}

HandOver::~HandOver() {
  ::close(fd_);
}

void HandOver::confirm() {
  (void)::send(fd_, "1", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

Result<std::optional<SingleInstance>> SingleInstance::acquire(const GuardPlace& place,
                                                              const std::string& identifier,
                                                              const SecondStart& start,
                                                              std::chrono::milliseconds reply_wait,
                                                              std::chrono::milliseconds lock_wait) {
  const auto socket_file = guard_socket_path(place, identifier);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Claim claim;
    {
      DecisionLock lock(guard_lock_path(place, identifier), lock_wait);
      if (!lock.usable()) return fail(failure("lock", lock.error()));
      auto made = claim_once(socket_file, place.owner);
      if (!made) return fail(made.error());
      claim = *made;
      if (claim.listening >= 0)
        return std::optional<SingleInstance>(
            SingleInstance(claim.listening, place.owner, socket_file));
    }
    const auto deadline = Clock::now() + reply_wait;
    int verified = claim.holder;
    if (claim.busy) {
      const Reached reached = reach_busy_holder(socket_file, place.owner, deadline);
      if (reached.gone) continue;
      // Still full at the end: a first copy that never took the start, as one that never
      // answers it.
      if (reached.fd < 0) return std::optional<SingleInstance>();
      verified = reached.fd;
    }
    if (verified < 0) continue;
    // Verified: from here on the start belongs to the first copy.
    const bool written = write_all(verified, encode_second_start(start), deadline);
    if (written) {
      ::shutdown(verified, SHUT_WR);
      char answer = 0;
      if (wait_for(verified, POLLIN, deadline)) (void)::recv(verified, &answer, 1, MSG_DONTWAIT);
    }
    ::close(verified);
    // Written whole, it counts as delivered even without an answer: sending again would
    // open the settings window twice. Cut short, the first copy went away and never had it.
    if (written) return std::optional<SingleInstance>();
  }
  return fail("single-instance: the name could not be taken nor handed over");
}

Result<std::optional<SingleInstance>> SingleInstance::acquire(const std::string& identifier,
                                                              const SecondStart& start) {
  const uid_t owner = ::getuid();
  const auto folder = private_folder(std::getenv("XDG_RUNTIME_DIR"), owner, identifier, "/tmp",
                                     user_cache_folder());
  if (!folder) return std::optional<SingleInstance>(SingleInstance(-1, owner, {}));
  return acquire(GuardPlace{*folder, owner}, identifier, start);
}

SingleInstance::SingleInstance(int fd, uid_t owner, std::filesystem::path socket_file)
    : fd_(fd), owner_(owner), socket_file_(std::move(socket_file)) {
  if (fd_ >= 0) socket_inode_ = inode_of(socket_file_).value_or(0);
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : fd_(other.fd_),
      owner_(other.owner_),
      socket_file_(std::move(other.socket_file_)),
      socket_inode_(other.socket_inode_) {
  other.fd_ = -1;
}

SingleInstance::~SingleInstance() {
  release();
}

void SingleInstance::release() {
  if (fd_ < 0) return;
  // Removed while still listening, so it cannot be a later copy's file that goes.
  if (socket_inode_ != 0 && inode_of(socket_file_) == socket_inode_) ::unlink(socket_file_.c_str());
  ::close(fd_);
  fd_ = -1;
}

Status SingleInstance::hold_again() {
  if (fd_ >= 0 || socket_file_.empty()) return Done{};
  auto lock_file = socket_file_;
  lock_file.replace_extension(".lock");
  DecisionLock lock(lock_file, SingleInstance::kLockWait);
  if (!lock.usable()) return fail(failure("lock", lock.error()));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto claim = claim_once(socket_file_, owner_);
    if (!claim) return fail(claim.error());
    if (claim->listening >= 0) {
      fd_ = claim->listening;
      socket_inode_ = inode_of(socket_file_).value_or(0);
      return Done{};
    }
    if (claim->holder >= 0 || claim->busy) {
      if (claim->holder >= 0) ::close(claim->holder);
      // A copy started meanwhile is now the first one; this copy must not take the name from it.
      return fail("single-instance: another copy holds the name now");
    }
  }
  return fail("single-instance: the name could not be taken again");
}

void SingleInstance::accept_one(HandOverSink sink) const {
  if (fd_ < 0) return;
  const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (connection < 0) return;
  if (!peer_is(connection, owner_)) {
    ::close(connection);
    return;
  }
  try {
    std::thread([connection, sink = std::move(sink)] {
      const auto bytes = read_to_end(connection, Clock::now() + kReadWait);
      auto start = bytes ? decode_second_start(*bytes) : std::nullopt;
      if (!start) {
        ::close(connection);
        return;
      }
      try {
        sink(std::make_shared<HandOver>(connection, std::move(*start)));
      } catch (...) {
        // The hand-over is dropped with its connection; the second copy ends all the same.
      }
    }).detach();
  } catch (const std::system_error&) {
    ::close(connection);  // no thread to read it: that second copy ends without an answer
  }
}

SecondStart this_start() {
  SecondStart start;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t begin = 0;
  bool first = true;
  while (begin < all.size()) {
    const std::size_t end = all.find('\0', begin);
    std::string arg = all.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (!first) start.args.push_back(std::move(arg));
    first = false;
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  std::error_code error;
  start.working_dir = std::filesystem::current_path(error).string();
  // This copy ends before the toolkit starts, so the toolkit never reads these for it.
  for (const char* name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
    if (const char* token = std::getenv(name); token != nullptr && *token != '\0') {
      start.activation_token = token;
      break;
    }
  }
  return start;
}

}  // namespace vantello
