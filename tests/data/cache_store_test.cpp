#include "data/cache_store.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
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

TEST(CacheStore, SimultaneousStoresNeverMix) {
  std::string pattern = (fs::temp_directory_path() / "cache-store-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  // Many stores of one file, and two names whose plain temporary names are one (".json.json.part"),
  // each with bodies of its own letters.
  const std::pair<fs::path, std::string> files[] = {
      {root / "s" / "m" / "r.json", "abcdefgh"},
      {root / ".json", "ijkl"},
      {root / ".json.json", "mnop"},
  };
  constexpr std::size_t kSize = 1 << 20;
  // Same length, different bytes: a mixed file would hold parts of two.
  std::atomic<int> writers{0};
  std::vector<std::thread> threads;
  for (const auto& [file, letters] : files) {
    for (char letter : letters) {
      ++writers;
      threads.emplace_back([&, file, letter] {
        for (int i = 0; i < 10; ++i)
          EXPECT_TRUE(store_cache_file(file, std::string(kSize, letter)));
        --writers;
      });
    }
  }
  // A file only ever holds one whole body of its own (or none yet).
  auto own_whole_body = [](const std::string& seen, const std::string& letters) {
    return seen.size() == kSize && letters.find(seen[0]) != std::string::npos &&
           seen == std::string(kSize, seen[0]);
  };
  std::atomic<bool> torn{false};
  threads.emplace_back([&] {
    while (writers > 0) {
      for (const auto& [file, letters] : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string seen((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        if (!seen.empty() && !own_whole_body(seen, letters)) torn = true;
      }
    }
  });
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(torn);
  for (const auto& [file, letters] : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string last((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(own_whole_body(last, letters)) << file << ": " << last.substr(0, 8);
  }
  fs::remove_all(root);
}

// Every file this process writes past `bytes` fails with EFBIG while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    applied_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // else the write ends the process
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  bool applied() const { return applied_; }

 private:
  rlimit saved_{};
  bool applied_ = false;
  void (*old_handler_)(int) = nullptr;
};

TEST(CacheStore, FailedWriteLeavesTheOldCopyAndNoTemporaryFile) {
  std::string pattern = (fs::temp_directory_path() / "cache-store-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const fs::path file = root / "index.json";
  ASSERT_TRUE(store_cache_file(file, "[1]"));
  {
    // The write breaks off half way, as on a full disk.
    FileSizeLimit limit(1 << 16);
    ASSERT_TRUE(limit.applied());
    EXPECT_FALSE(store_cache_file(file, std::string(1 << 17, ' ') + "[2]"));
  }
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "[1]");
  for (const auto& entry : fs::directory_iterator(root)) EXPECT_EQ(entry.path(), file);
  fs::remove_all(root);
}

}  // namespace
}  // namespace vantello
