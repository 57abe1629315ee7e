// The base layer's OS seam, built and run on each system: natively here and, cross-built, under
// wine.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "base/file_sync.hpp"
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

TEST(FileSync, WrittenBytesAreInTheFileBeforeItIsClosed) {
  const auto path = std::filesystem::temp_directory_path() / "vantello-file-sync-test";
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const std::string text = "{\"sid\": null}";
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  EXPECT_TRUE(flush_to_disk(file));
  {
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              text);
  }
  std::fclose(file);
  std::filesystem::remove(path);
}

TEST(RegularFile, ReadsOnlyARegularFileAndWritesOnlyANewOne) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "vantello-regular-file-test";
  fs::remove_all(root);
  fs::create_directories(root / "folder");
  const fs::path file = root / "copy.json";
  EXPECT_EQ(write_new_file(file, "[1]"), NewFile::written);
  EXPECT_EQ(write_new_file(file, "[2]"), NewFile::name_taken);
  EXPECT_EQ(write_new_file(root / "missing" / "x.json", "[2]"), NewFile::failed);
  EXPECT_FALSE(fs::exists(root / "missing"));
#ifndef _WIN32
  EXPECT_EQ(write_new_file(root / "folder", "[2]"), NewFile::name_taken);
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);  // no writer: opening it must not wait
#endif
  const std::pair<const char*, std::optional<std::string>> reads[] = {
      {"copy.json", "[1]"},
      {"folder", std::nullopt},
      {"missing", std::nullopt},
#ifndef _WIN32
      {"pipe", std::nullopt},
#endif
  };
  for (const auto& [name, bytes] : reads) EXPECT_EQ(read_regular_file(root / name), bytes) << name;
  const std::string large(3u << 20, 'x');  // spans a large page
  EXPECT_EQ(write_new_file(root / "large", large), NewFile::written);
  EXPECT_EQ(read_regular_file(root / "large"), large);
  fs::remove_all(root);
}

}  // namespace
}  // namespace vantello
