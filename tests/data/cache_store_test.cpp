#include "data/cache_store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace vantello {
namespace {

namespace fs = std::filesystem;

TEST(CacheStore, TemporaryFileIsTheNameFollowedByPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"/c/index.json", "/c/index.json.part"},
      {"/c/p/1/de_nuke.json", "/c/p/1/de_nuke.json.part"},
      {"/c/.json", "/c/.json.json.part"},
      {"/c/s/.json", "/c/s/.json.json.part"},
      {"/c/a.b.json", "/c/a.b.json.part"},
  };
  for (const auto& [file, part] : cases) EXPECT_EQ(temporary_path(file), fs::path(part)) << file;
}

TEST(CacheStore, SimultaneousStoresOfOneFileNeverMix) {
  std::string pattern = (fs::temp_directory_path() / "cache-store-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const fs::path file = root / "s" / "m" / "r.json";
  // Same length, different bytes: a mixed file would hold parts of two.
  std::vector<std::string> bodies;
  for (char c : std::string("abcdefgh")) bodies.push_back(std::string(1 << 20, c));

  std::atomic<bool> torn{false};
  std::atomic<int> writers{static_cast<int>(bodies.size())};
  std::vector<std::thread> threads;
  for (const auto& body : bodies) {
    threads.emplace_back([&, body] {
      for (int i = 0; i < 10; ++i) EXPECT_TRUE(store_cache_file(file, body));
      --writers;
    });
  }
  // A reader meanwhile only ever sees one whole body (or none yet).
  threads.emplace_back([&] {
    while (writers > 0) {
      std::ifstream in(file, std::ios::binary);
      const std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!seen.empty() && seen != std::string(seen.size(), seen[0])) torn = true;
      if (!seen.empty() && seen.size() != (1u << 20)) torn = true;
    }
  });
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(torn);
  std::ifstream in(file, std::ios::binary);
  const std::string last((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(last, std::string(1 << 20, last.at(0)));
  fs::remove_all(root);
}

TEST(CacheStore, FailedWriteLeavesTheOldCopy) {
  std::string pattern = (fs::temp_directory_path() / "cache-store-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const fs::path file = root / "index.json";
  ASSERT_TRUE(store_cache_file(file, "[1]"));
  fs::create_directory(temporary_path(file));  // the temporary file cannot be opened
  EXPECT_FALSE(store_cache_file(file, "[2]"));
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "[1]");
  fs::remove_all(root);
}

}  // namespace
}  // namespace vantello
