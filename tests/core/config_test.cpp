/*
 * Covers how settings are read, written and stored. parse_config turns text into a Config, and any
 * text it rejects gives the whole default Config. config_file_text renders a fixed indented
 * layout. save_config, stage_config and load_config move that text through the filesystem. Each
 * file case runs in a fresh TempDir and then inspects the disk: whether readers ever see a partly
 * written record, what happens to links, permission bits and leftover staging names, and how a
 * save run as a non-root user behaves beside names it cannot remove. read_perf is checked
 * separately against its exact error texts.
 */
#include "lib/config.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "harness.hpp"

namespace vantello {
namespace {

using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

// Each text here is rejected as a whole, so the result is the default Config and not a Config with
// the good members applied. For example, {"speed": 5, "fps": 30, "fps": 60} loses its valid speed
// because fps appears twice. Together with the writer test, these cases show speed must be an
// integer from 0 to 255: 256, -1, 2.0 and "2" all fail. The positional array form takes at most
// fourteen values, so the fifteen-value array fails. A leading byte-order mark and trailing text
// after the value also fail.
TEST(ConfigReader, UnusableTextGivesTheDefaultsWhole) {
  const char* cases[] = {
      "",
      " \n\t ",
      "null",
      "5",
      "\"text\"",
      "\xEF\xBB\xBF{\"speed\": 5}",
      R"({"speed": 256})",
      R"({"speed": -1})",
      R"({"speed": 2.0})",
      R"({"speed": "2"})",
      R"({"speed": 5, "fps": 30, "fps": 60})",
      R"({"view": null})",
      R"({"paused": 1})",
      R"({"hide": ["cloud", 3]})",
      R"({"hide": "cloud"})",
      R"({"sid": 5})",
      R"({"speed": 5} x)",
      R"({"speed": 5}})",
      R"(["s", "m", 2, null, false, "solo", true, true, true, [], 30, "mid", "save", true, 1])",
      R"(["s", "m", 300])",
      "{\"sid\": \"\xC3\x28\"}",
      // Unknown members are stepped over, but only when they are JSON at all.
      R"({"speed": 5, "junk": [1,]})",
      R"({"speed": 5, "junk": "\q"})",
      R"({"speed": 5, "junk": "\u12"})",
      R"({"speed": 5, "junk": {"a"}})",
      R"({"speed": 5, "junk": [[]})",
      R"({"speed": 5, "junk": 01})",
      R"({"speed": 5, "junk": .5})",
      R"({"speed": 5, "junk": tru})",
      "{\"speed\": 5, \"junk\": \"a\x01\"}",
      "{\"speed\": 5, \"junk\": \"\xED\xA0\x80\"}",
      R"({"speed": 5,})",
      R"({"speed": 5 "fps": 30})",
      R"(["s",])",
  };
  // Streaming the text into the expectation names the failing case in gtest's output.
  for (const char* text : cases) {
    EXPECT_EQ(parse_config(text), Config{}) << text;
  }
}

// Each case starts from a default Config, and its lambda changes only the members the text should
// set, so any other member that differs fails the comparison. Keys are case-sensitive: "Speed" is
// skipped like any unknown member, so only fps changes. A null sid leaves the default. Quality,
// view and lang accept any string, including "ultra", "odd" and the empty string. Surrounding
// whitespace, including a CR LF, is allowed.
TEST(ConfigReader, AcceptedForms) {
  struct Case {
    const char* text;
    std::function<void(Config&)> expect;
  };
  const Case cases[] = {
      {R"({"speed": 5})", [](Config& c) { c.speed = 5; }},
      {R"({"speed": 0})", [](Config& c) { c.speed = 0; }},
      {R"({"sid": null, "map": "m"})", [](Config& c) { c.map = "m"; }},
      {R"({"Speed": 9, "extra": {"a": [1, {"b": null}]}, "more": [[]], "fps": 60})",
       [](Config& c) { c.fps = 60; }},
      {R"(["s", "m", 3])", [](Config& c) { c.sid = "s", c.map = "m", c.speed = 3; }},
      {R"([])", [](Config&) {}},
      {" {\"quality\": \"ultra\", \"view\": \"odd\", \"lang\": \"\"}\r\n",
       [](Config& c) { c.quality = "ultra", c.view = "odd", c.lang = ""; }},
      {R"(["s", "m", 8, "zh-tw", true, "all", false, false, false, ["zzz"], 0, "low", "pause", false])",
       [](Config& c) {
         // The fourteen values follow Config's member order, which is the order the positional
         // form reads them in.
         c = Config{"s",   "m",   8,       "zh-tw", true,  "all",   false,
                    false, false, {"zzz"}, 0,       "low", "pause", false};
       }},
  };
  for (const auto& tc : cases) {
    Config expected;
    // The lambda turns the default into the expected value before parsing, so each case lists only
    // its differences.
    tc.expect(expected);
    EXPECT_EQ(parse_config(tc.text), expected) << tc.text;
  }
}

// Unknown members are skipped even when json::parse would reject them: numbers beyond double
// range, lone surrogate escapes (in a value or as a key), and nesting far past json::parse's
// default depth, which already fails at 200 arrays. Speed 5 still applies in every case, so the
// config reader skips unknown values with its own scan and not with a default-depth json::parse.
TEST(ConfigReader, UnknownMembersAreSkippedWhateverValueTheyHold) {
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const std::string deeper = std::string(100'000, '[') + std::string(100'000, ']');
  // Builds {"k":{"k":...0...}} with 5,000 nested objects and a matching run of closing braces.
  const std::string deep_objects = [] {
    std::string text;
    for (int i = 0; i < 5'000; ++i) text += "{\"k\":";
    return text + "0" + std::string(5'000, '}');
  }();
  const std::string cases[] = {
      R"({"speed":5,"junk":1e400})",
      R"({"speed":5,"junk":-0.9e310})",
      R"({"speed":5,"junk":"\ud800"})",
      R"({"speed":5,"junk":["\udc00x", {"\ud83d": 1}]})",
      R"({"\udfff":1,"speed":5})",
      R"({"junk":)" + deep + R"(,"speed":5})",
      R"({"speed":5,"junk":)" + deeper + "}",
      R"({"speed":5,"junk":)" + deep_objects + "}",
      "{\"speed\":5,\"junk\":{\"\xE4\xB8\xAD\":[true,false,null,-0,0.5e-3,\"\\/\\b\"]}}",
  };
  Config expected;
  expected.speed = 5;
  for (const auto& text : cases) {
    // Some cases are hundreds of kilobytes long, so only their first 80 bytes go into the failure
    // message.
    EXPECT_EQ(parse_config(text), expected) << text.substr(0, 80);
  }
}

// The default layout has two-space indentation, keys in a fixed order, null for an unset optional,
// [] for an empty list, and no newline after the closing brace.
TEST(ConfigWriter, ExactBytes) {
  EXPECT_EQ(config_file_text(Config{}),
            "{\n"
            "  \"sid\": null,\n"
            "  \"map\": null,\n"
            "  \"speed\": 2,\n"
            "  \"lang\": null,\n"
            "  \"paused\": false,\n"
            "  \"view\": \"solo\",\n"
            "  \"fire\": true,\n"
            "  \"util\": true,\n"
            "  \"hud\": true,\n"
            "  \"hide\": [],\n"
            "  \"fps\": 30,\n"
            "  \"quality\": \"mid\",\n"
            "  \"battery\": \"save\",\n"
            "  \"full\": true\n"
            "}");
  Config c;
  c.sid = "a\"b\\c\td\x01\x1f\b\f\n\r";
  c.map = "\xE4\xB8\xAD\xC3\xA9";
  c.hide = {"cloud", "plate"};
  c.speed = 255;
  c.fps = 0;
  const std::string text = config_file_text(c);
  EXPECT_NE(text.find("  \"sid\": \"a\\\"b\\\\c\\td\\u0001\\u001f\\b\\f\\n\\r\",\n"),
            std::string::npos);
  EXPECT_NE(text.find("  \"map\": \"\xE4\xB8\xAD\xC3\xA9\",\n"), std::string::npos);
  // A non-empty list puts one item per line, indented four spaces, with its closing bracket back
  // at two spaces.
  EXPECT_NE(text.find("  \"hide\": [\n    \"cloud\",\n    \"plate\"\n  ],\n"), std::string::npos);
  EXPECT_NE(text.find("  \"speed\": 255,\n"), std::string::npos);
  EXPECT_NE(text.find("  \"fps\": 0,\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n}"));
}

// The save creates the missing folders a and b. The file holds exactly the writer's text, and
// loading it gives back an equal Config, escaped and non-ASCII strings included.
TEST(ConfigFile, SaveAndReadRoundTrip) {
  TempDir dir;
  const auto path = dir.path() / "a" / "b" / "config.json";
  Config c;
  c.sid = "quote\" backslash\\ tab\t";
  c.map = "\xE5\x9C\xB0\xE5\x9B\xBE \xC3\xA9\xF0\x9F\x98\x80";
  c.lang = "zh-tw";
  c.hide = {"x\"y", "\xC3\xA9"};
  c.view = "all";
  ASSERT_TRUE(save_config(path, c).ok());
  EXPECT_EQ(read_text(path), config_file_text(c));
  EXPECT_EQ(load_config(path), c);
}

// With no path, load falls back to the defaults and save reports failure. Loading a missing file
// does not create it.
TEST(ConfigFile, MissingOrUnknownGivesDefaultsAndNoFile) {
  TempDir dir;
  EXPECT_EQ(load_config(std::nullopt), Config{});
  EXPECT_EQ(load_config(dir.path() / "none.json"), Config{});
  EXPECT_FALSE(save_config(std::nullopt, Config{}).ok());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.json"));
}

// Read on a thread of its own, so a reader that blocks fails the case instead of hanging the run.
std::optional<Config> load_within(const std::filesystem::path& path) {
  // The promise is shared with the detached thread, so it stays alive if the wait below times out
  // and this function returns first. The thread later sets a value nobody reads.
  auto loaded = std::make_shared<std::promise<Config>>();
  auto result = loaded->get_future();
  std::thread([loaded, path] { loaded->set_value(load_config(path)); }).detach();
  // A timeout returns nullopt, which never equals Config{}, so a blocking read fails the caller's
  // EXPECT_EQ.
  if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return std::nullopt;
  return result.get();
}

// A FIFO with no writer or an endless device could block or never finish a read. Such names must
// load as the defaults within load_within's timeout. symlink_status then confirms the name still
// has its original type, so loading neither replaced nor removed it.
TEST(ConfigFile, ANameThatIsNoPlainFileIsReadAsNoFileAndLeftAlone) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const fs::path& file)> make;
    fs::file_type stays;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& file) { fs::create_directories(file / "inner"); },
       fs::file_type::directory},
      {"a pipe nobody writes to",
       [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       fs::file_type::fifo},
      {"a link to an endless device",
       [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }, fs::file_type::symlink},
      {"a file far larger than any settings",
       [](const fs::path& file) {
         // The text is valid JSON with speed 5 padded past 2 MiB (2u << 20 spaces), so the default
         // result can come only from a size limit.
         write_text(file, "{\"speed\": 5" + std::string(2u << 20, ' ') + "}");
       },
       fs::file_type::regular},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TempDir dir;
    const auto file = dir.path() / "config.json";
    tc.make(file);
    EXPECT_EQ(load_within(file), Config{});
    EXPECT_EQ(fs::symlink_status(file).type(), tc.stays);
  }
}

// stage_config writes the new record under another name and returns that name without renaming it
// into place. The target must still read as the old record byte for byte, and a later full save
// must still succeed.
TEST(ConfigFile, InterruptedSaveLeavesTheOldFile) {
  TempDir dir;
  const auto path = dir.path() / "config.json";
  Config old;
  old.speed = 3;
  ASSERT_TRUE(save_config(path, old).ok());
  Config next;
  next.speed = 7;
  auto staged = stage_config(path, next);  // the process ends before the rename
  ASSERT_TRUE(staged.ok());
  EXPECT_NE(*staged, path);
  EXPECT_EQ(load_config(path), old);
  EXPECT_EQ(read_text(path), config_file_text(old));
  ASSERT_TRUE(save_config(path, next).ok());  // the next save replaces both
  EXPECT_EQ(load_config(path), next);
}

// Each case builds a different config.json before saving speed 7, and then checks that the save
// wrote where it should and removed nothing it should keep.
TEST(ConfigFile, SaveKeepsTheFileItReplaces) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> before;  // makes config.json and its surroundings
    std::function<void(const fs::path& dir)> check;   // after a save of speed 7
  };
  Config next;
  next.speed = 7;
  // Computed once and captured by reference in the checks below.
  const std::string saved = config_file_text(next);
  const Case cases[] = {
      {"a link is written through and stays a link",
       [](const fs::path& dir) {
         fs::create_directories(dir / "real");
         write_text(dir / "real" / "settings.json", "{}");
         // The link target is relative, so it resolves against the folder holding config.json.
         fs::create_symlink("real/settings.json", dir / "config.json");
       },
       [&](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "config.json")));
         EXPECT_EQ(read_text(dir / "real" / "settings.json"), saved);
         EXPECT_FALSE(fs::exists(dir / "config.json.tmp"));
         EXPECT_FALSE(fs::exists(dir / "real" / "settings.json.tmp"));
       }},
      {"a link to a link that leads nowhere yet",
       [](const fs::path& dir) {
         fs::create_symlink(dir / "second", dir / "config.json");
         // Nothing named sub exists yet, so the save must create the folder at the end of the
         // chain. The outer link still remains a link afterwards.
         fs::create_symlink("sub/final.json", dir / "second");
       },
       [&](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "config.json")));
         EXPECT_EQ(read_text(dir / "sub" / "final.json"), saved);
       }},
      {"the permission bits stay",
       [](const fs::path& dir) {
         write_text(dir / "config.json", "{}");
         fs::permissions(dir / "config.json", fs::perms::owner_read | fs::perms::owner_write);
       },
       [&](const fs::path& dir) {
         EXPECT_EQ(fs::status(dir / "config.json").permissions(),
                   fs::perms::owner_read | fs::perms::owner_write);
         EXPECT_EQ(read_text(dir / "config.json"), saved);
       }},
      {"a stale temporary file that is a link is not written through",
       [](const fs::path& dir) {
         write_text(dir / "config.json", "{}");
         write_text(dir / "victim", "keep");
         // The stale staging name points at victim. victim still reading "keep" shows the save did
         // not open the old staging name through the link.
         fs::create_symlink(dir / "victim", dir / "config.json.tmp");
       },
       [&](const fs::path& dir) {
         EXPECT_EQ(read_text(dir / "victim"), "keep");
         EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir / "config.json")));
         EXPECT_EQ(read_text(dir / "config.json"), saved);
       }},
      {"a stale read-only temporary file goes",
       [](const fs::path& dir) {
         write_text(dir / "config.json.tmp", std::string(4096, 'x'));
         // The leftover is read-only and longer than the new record. The save must succeed anyway
         // and leave no such file behind.
         fs::permissions(dir / "config.json.tmp", fs::perms::owner_read);
       },
       [&](const fs::path& dir) {
         EXPECT_EQ(read_text(dir / "config.json"), saved);
         EXPECT_FALSE(fs::exists(dir / "config.json.tmp"));
       }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TempDir dir;
    tc.before(dir.path());
    ASSERT_TRUE(save_config(dir.path() / "config.json", next).ok());
    tc.check(dir.path());
    EXPECT_EQ(load_config(dir.path() / "config.json"), next);
  }
}

// Root may remove and create names anywhere; the program's user may not. As root the save runs in
// a child process that has given root up, so the folder's rules hold for it.
constexpr uid_t kPlainUser = 65534;

// When not root, this simply saves. As root it forks, and the child drops supplementary groups,
// then the group, then the user; the user comes last because afterwards the child may no longer
// change the others. The child's exit code is 2 when dropping fails, 1 when the save fails and 0
// on success. _exit skips the child's exit handlers and stream flushes, which belong to the
// parent.
bool save_as_plain_user(const std::filesystem::path& path, const Config& config) {
  if (::geteuid() != 0) return save_config(path, config).ok();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kPlainUser) != 0 || ::setuid(kPlainUser) != 0)
      ::_exit(2);
    ::_exit(save_config(path, config).ok() ? 0 : 1);
  }
  int status = 0;
  // A failed fork, a failed wait or a child ended by a signal counts as a harness failure, not as
  // a failed save.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    ADD_FAILURE() << "the saving child did not end normally";
    return false;
  }
  EXPECT_NE(WEXITSTATUS(status), 2) << "could not give up root";
  return WEXITSTATUS(status) == 0;
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
  // A sorted set, so tests can compare the exact names left in a folder, leftover staging files
  // included.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Hands a file the test made to the saver, who is not root.
void give_to_saver(const std::filesystem::path& path) {
  if (::geteuid() == 0) {
    // lchown changes the owner of a link itself rather than its target. Only root can give a file
    // to another user, so otherwise the test user already owns it.
    ASSERT_EQ(::lchown(path.c_str(), kPlainUser, kPlainUser), 0);
  }
}

// The save must not depend on a fixed staging name. In the first case another user's link at
// config.json.tmp sits in a sticky, world-writable folder, so the saver can neither remove nor
// reuse it, yet the save still succeeds beside it. In the second case the folder is read-only to
// the saver, so the save fails and touches nothing. In the third case config.json is a non-empty
// folder, so the rename fails and no staged file may be left behind.
TEST(ConfigFile, SaveStagesInAFileOfItsOwn) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    bool needs_another_user;  // to plant a name the saver cannot remove in a folder it writes in
    std::function<void(const fs::path& folder, const fs::path& victim)> before;
    bool saved;
    std::set<std::string> left;  // the settings folder's names afterwards
  };
  // No write bit for anyone, so the saver, who owns the folder in that case, cannot add names to
  // it.
  const auto read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  const Case cases[] = {
      {"a link another user planted at the old staging name in a shared folder",
       true,
       [](const fs::path& folder, const fs::path& victim) {
         write_text(folder / "config.json", "{}");
         give_to_saver(folder / "config.json");
         fs::create_symlink(victim, folder / "config.json.tmp");
         // With the sticky bit only the owner of a name may remove or replace it. config.json was
         // given to the saver so it can be replaced, but the root-owned link cannot be removed.
         fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
       },
       true,
       {"config.json", "config.json.tmp"}},
      {"a link at the old staging name in a folder that keeps it",
       false,
       [&](const fs::path& folder, const fs::path& victim) {
         write_text(folder / "config.json", "{}");
         fs::create_symlink(victim, folder / "config.json.tmp");
         give_to_saver(folder);
         fs::permissions(folder, read_only);
       },
       false,
       {"config.json", "config.json.tmp"}},
      {"a save that fails at the rename",
       false,
       [](const fs::path& folder, const fs::path&) {
         write_text(folder / "config.json" / "x", "");
         give_to_saver(folder);
       },
       false,
       {"config.json"}},
  };
  Config next;
  next.speed = 7;
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Planting a name the saver cannot remove needs a second user, which only root can arrange.
    if (tc.needs_another_user && ::geteuid() != 0) continue;
    TempDir dir;
    // Lets a saver running as another user pass through the temporary folder to reach the settings
    // folder.
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    const auto folder = dir.path() / "settings";
    const auto victim = dir.path() / "victim";
    fs::create_directories(folder);
    write_text(victim, "keep");
    // victim can be written only by its owner, and that owner is the saver. A save that followed
    // the planted link could therefore overwrite victim or change its mode, and the checks after
    // the save prove neither happened.
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    give_to_saver(victim);
    tc.before(folder, victim);

    EXPECT_EQ(save_as_plain_user(folder / "config.json", next), tc.saved);
    EXPECT_EQ(read_text(victim), "keep");
    EXPECT_EQ(fs::status(victim).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(names_in(folder), tc.left);
    if (tc.saved) {
      EXPECT_EQ(read_text(folder / "config.json"), config_file_text(next));
    }
    if (tc.left.contains("config.json.tmp")) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "config.json.tmp")));
    }
    // Gives the owner write access to the folder again, so TempDir's cleanup can remove its
    // entries.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  }
}

// Two copies that save at once (each under its own lock) never show a reader anything but one
// whole record.
TEST(ConfigFile, ReadersSeeOnlyWholeRecordsWhileTwoCopiesSave) {
  TempDir dir;
  const auto path = dir.path() / "config.json";
  Config first;
  first.speed = 3;
  Config second;
  second.speed = 7;
  second.hide = {"cloud", "hist"};
  ASSERT_TRUE(save_config(path, first).ok());
  // A read of a missing file returns an empty string, which is not in this set. So every read must
  // find one of the two records in full, and a gap between removing and replacing the file also
  // counts as torn.
  const std::set<std::string> whole = {config_file_text(first), config_file_text(second)};

  // Lets the read loop stop once both savers are done. The million-read cap bounds it in any case.
  std::atomic<int> savers_left = 2;
  std::atomic<int> failed_saves = 0;
  auto saver = [&](const Config& config) {
    for (int i = 0; i < 200; ++i) {
      if (!save_config(path, config).ok()) ++failed_saves;
    }
    --savers_left;
  };
  std::thread one(saver, first);
  std::thread two(saver, second);
  int reads = 0;
  int torn = 0;
  for (; savers_left > 0 && reads < 1'000'000; ++reads) {
    if (!whole.contains(read_text(path))) ++torn;
  }
  one.join();
  two.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(failed_saves, 0);
  // After 400 saves, no staging file may remain beside config.json.
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"config.json"});
}

TEST(ConfigFile, UnwritableFolderIsReported) {
  TempDir dir;
  write_text(dir.path() / "file", "x");
  // The parent path is a regular file, so no folder can be created there and the save must report
  // an error.
  EXPECT_FALSE(save_config(dir.path() / "file" / "config.json", Config{}).ok());
}

// read_perf takes a pointer to an optional JSON value. A null pointer or JSON null succeeds with
// no Perf. An object of four members or an array of exactly four values gives a Perf. Anything
// else fails with the exact error text listed. fps must be an integer from 0 to 255, and extra
// object members are ignored.
TEST(PerfReader, ValuesAndTexts) {
  struct Case {
    const char* json;  // nullptr: no value at all
    std::optional<Perf> perf;
    const char* error;
  };
  const Case cases[] = {
      {nullptr, std::nullopt, nullptr},
      {"null", std::nullopt, nullptr},
      {R"({"fps":30,"quality":"mid","battery":"save"})", std::nullopt, "missing field `full`"},
      {R"({"quality":"mid"})", std::nullopt, "missing field `fps`"},
      {R"([30,"mid"])", std::nullopt, "invalid length 2, expected struct Perf with 4 elements"},
      {R"([30,"mid","save",true,1])", std::nullopt,
       "invalid length 5, expected fewer elements in array"},
      {R"([30,5])", std::nullopt, "invalid type: integer `5`, expected a string"},
      {R"({"fps":300,"quality":"mid","battery":"save","full":true})", std::nullopt,
       "invalid value: integer `300`, expected u8"},
      {R"({"fps":-3,"quality":"mid","battery":"save","full":true})", std::nullopt,
       "invalid value: integer `-3`, expected u8"},
      {R"({"fps":2.5,"quality":"mid","battery":"save","full":true})", std::nullopt,
       "invalid type: floating point `2.5`, expected u8"},
      {R"({"fps":30,"quality":"mid","battery":"save","full":"yes"})", std::nullopt,
       "invalid type: string \"yes\", expected a boolean"},
      // Entries are examined in key order: `battery` before `fps`.
      {R"({"fps":"x","quality":"mid","battery":7,"full":true})", std::nullopt,
       "invalid type: integer `7`, expected a string"},
      {"true", std::nullopt, "invalid type: boolean `true`, expected struct Perf"},
      {"\"fast\"", std::nullopt, "invalid type: string \"fast\", expected struct Perf"},
      {R"({"fps":60,"quality":"high","battery":"same","full":false,"extra":[1]})",
       Perf{60, "high", "same", false}, nullptr},
      {R"([15,"low","pause",true])", Perf{15, "low", "pause", true}, nullptr},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.json ? tc.json : "(absent)");
    std::optional<json::Value> value;
    // Every case text is valid JSON, so the parse is expected to succeed.
    if (tc.json) value = json::parse(tc.json).value();
    // &*value is the contained value's address. nullptr stands for a member that is absent
    // altogether.
    auto read = read_perf(value ? &*value : nullptr);
    if (tc.error) {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), tc.error);
    } else {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(*read, tc.perf);
    }
  }
}

}  // namespace
}  // namespace vantello
