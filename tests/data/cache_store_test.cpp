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
      {"/c/index.json", "/c/index.json.part"}, {"/c/p/1/de_nuke.json", "/c/p/1/de_nuke.json.part"},
      {"/c/.json", "/c/.json.json.part"},      {"/c/s/.json", "/c/s/.json.json.part"},
      {"/c/a.b.json", "/c/a.b.json.part"},
  };
  for (const auto& [file, part] : cases) EXPECT_EQ(temporary_path(file), fs::path(part)) << file;
}

TEST(CacheStore, OneFileHasOneLockKey) {
  struct Case {
    const char* a;
    const char* b;
    bool case_insensitive;
    bool same;
  };
  const Case cases[] = {
      {"/c/index.json", "/c/./index.json", false, true},
      {"/c/Index.json", "/c/index.json", false, false},
      // NTFS: one file, so one lock, or two stores would write one temporary file at once.
      {"/c/Index.json", "/c/index.json", true, true},
      {"/C/P/7/DE_NUKE.JSON", "/c/p/7/de_nuke.json", true, true},
      {"/c/p/1/a.json", "/c/p/2/a.json", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store_lock_key(c.a, c.case_insensitive) == store_lock_key(c.b, c.case_insensitive),
              c.same)
        << c.a << " " << c.b << " " << c.case_insensitive;
  }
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
      const std::string seen((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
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
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "[1]");
  fs::remove_all(root);
}

}  // namespace
}  // namespace vantello
