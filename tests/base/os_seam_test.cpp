// The base layer's OS seam, built and run on each system: natively here and, cross-built, under
// wine.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "base/file_sync.hpp"
#include "base/small_file.hpp"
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

TEST(SmallFile, ReadsOnlyAWholeRegularFileWithinTheLimit) {
  namespace fs = std::filesystem;
  const auto folder = fs::temp_directory_path() / "vantello-small-file-test";
  fs::remove_all(folder);
  fs::create_directories(folder / "folder");
  std::ofstream(folder / "fits", std::ios::binary) << "12345678";
  std::ofstream(folder / "larger", std::ios::binary) << "123456789";
  const std::pair<const char*, std::optional<std::string>> cases[] = {{"fits", "12345678"},
                                                                      {"larger", std::nullopt},
                                                                      {"folder", std::nullopt},
                                                                      {"missing", std::nullopt}};
  for (const auto& [name, text] : cases)
    EXPECT_EQ(read_regular_file(folder / name, 8), text) << name;
  fs::remove_all(folder);
}

TEST(SmallFile, EachNewFileBesideHasANameOfItsOwn) {
  namespace fs = std::filesystem;
  const auto folder = fs::temp_directory_path() / "vantello-new-file-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  auto one = create_file_beside(folder / "config.json", std::nullopt);
  auto two =
      create_file_beside(folder / "config.json", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(one.ok()) << one.error();
  ASSERT_TRUE(two.ok()) << two.error();
  EXPECT_NE(one->path, two->path);
  for (const auto* made : {&*one, &*two}) {
    EXPECT_EQ(made->path.parent_path(), folder);
    EXPECT_EQ(made->path.extension(), ".tmp");
    EXPECT_GE(std::fputs("x", made->file), 0);
    EXPECT_EQ(std::fclose(made->file), 0);
    EXPECT_EQ(fs::file_size(made->path), 1u);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vantello
