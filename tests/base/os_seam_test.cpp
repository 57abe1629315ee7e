// The base layer's OS seam, built and run on each system: natively here and, cross-built, under
// wine.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "base/regular_file.hpp"
#include "base/stack_thread.hpp"

namespace vantello {
namespace {

// Four MiB of locals overflow a default Windows thread stack (1 MiB), so this fails there unless
// the size asked for is the size reserved.
TEST(StackThread, RunsTheBodyOnItsOwnThreadWithTheStackAsked) {
  const auto caller = std::this_thread::get_id();
  std::thread::id ran_on;
  char last = 0;
  ASSERT_TRUE(run_with_stack(16u << 20, [&] {
                ran_on = std::this_thread::get_id();
                constexpr std::size_t kLocals = 4u << 20;
                volatile char locals[kLocals];
                for (std::size_t i = 0; i < kLocals; i += 4096) locals[i] = 1;
                last = locals[kLocals - 4096];
              }).ok());
  EXPECT_NE(ran_on, caller);
  EXPECT_EQ(last, 1);
}

// A fresh folder under the system's temporary folder, of this run alone (other checkouts may run
// the same test at once), gone again with the test.
class SeamFolder {
 public:
  explicit SeamFolder(const char* name) : path_(std::filesystem::temp_directory_path() / name) {
    path_ += "-";
    path_ += std::to_string(std::random_device{}());
    std::filesystem::create_directories(path_);
  }
  ~SeamFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(RegularFile, ReadsOnlyAWholeRegularFileWithinTheLimit) {
  namespace fs = std::filesystem;
  const SeamFolder root("vantello-regular-file-test");
  fs::create_directories(root.path() / "folder");
  std::ofstream(root.path() / "fits", std::ios::binary) << "12345678";
  std::ofstream(root.path() / "larger", std::ios::binary) << "123456789";
  const std::string large(3u << 20, 'x');  // spans a large page
  std::ofstream(root.path() / "large", std::ios::binary) << large;
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((root.path() / "pipe").c_str(), 0600), 0);  // no writer: must not be waited on
#endif
  struct Case {
    const char* name;
    std::size_t limit;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"fits", 8, "12345678"},
      {"fits", kAnySize, "12345678"},
      {"larger", 8, std::nullopt},
      {"large", kAnySize, large},
      {"folder", kAnySize, std::nullopt},
      {"missing", kAnySize, std::nullopt},
#ifndef _WIN32
      {"pipe", kAnySize, std::nullopt},
#endif
  };
  for (const auto& [name, limit, bytes] : cases) {
    EXPECT_EQ(read_regular_file(root.path() / name, limit), bytes) << name << " within " << limit;
  }
}

TEST(RegularFile, EachNewFileHasANameOfItsOwnAndTheModeAsked) {
  namespace fs = std::filesystem;
  const SeamFolder root("vantello-new-file-test");
  const fs::path like = root.path() / "config.json.tmp";
  std::ofstream(like, std::ios::binary) << "old";
  const auto read_only = fs::perms::owner_read;
  const auto private_mode = fs::perms::owner_read | fs::perms::owner_write;
  const std::string large(3u << 20, 'y');
  struct Case {
    std::string bytes;
    NewFileOptions options;
  };
  const Case cases[] = {
      {"x", {}},
      {"x", {.mode = private_mode, .to_disk = true}},
      {"{}", {.mode = read_only, .to_disk = false}},
      {large, {}},
  };
  std::set<fs::path> made;
  for (const auto& [bytes, options] : cases) {
    const auto path = write_new_file(like, bytes, options);
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_TRUE(made.insert(*path).second) << *path << " was made before";
    EXPECT_EQ(path->parent_path(), root.path());
    EXPECT_EQ(path->extension(), ".tmp");
    EXPECT_EQ(path->filename().string().rfind("config.json.", 0), 0u) << *path;
    EXPECT_EQ(read_regular_file(*path), bytes) << *path;
    const auto perms = fs::status(*path).permissions();
    if (options.mode) {
      EXPECT_EQ(perms & fs::perms::owner_write, *options.mode & fs::perms::owner_write) << *path;
#ifndef _WIN32
      EXPECT_EQ(perms, *options.mode) << *path;  // whatever the umask
#endif
    }
    fs::permissions(*path, fs::perms::owner_write, fs::perm_options::add);  // so it can go
  }
  EXPECT_EQ(read_regular_file(like), "old");

  // Nothing is made in a folder that is missing, nor the folder.
  EXPECT_FALSE(write_new_file(root.path() / "missing" / "x.json.part", "[2]").ok());
  EXPECT_FALSE(fs::exists(root.path() / "missing"));
}

}  // namespace
}  // namespace vantello
