#include "data/cache_store.hpp"

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>

#include "base/regular_file.hpp"

namespace vantello {

namespace {

#ifdef _WIN32
constexpr bool kCaseInsensitiveFiles = true;
#else
constexpr bool kCaseInsensitiveFiles = false;
#endif

// Striped rather than one lock per name: bounded memory however many names the cache sees, and
// two names sharing a stripe only wait for each other's short write.
std::mutex& store_lock(const std::filesystem::path& cache_file) {
  static std::array<std::mutex, 64> locks;
  const auto key = store_lock_key(cache_file, kCaseInsensitiveFiles);
  return locks[std::hash<std::filesystem::path::string_type>{}(key) % locks.size()];
}

}  // namespace

std::filesystem::path::string_type store_lock_key(const std::filesystem::path& cache_file,
                                                  bool case_insensitive) {
  // "./index.json" and "index.json" are one file, so they must share a lock.
  auto key = cache_file.lexically_normal().native();
  if (case_insensitive) {
    for (auto& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<std::filesystem::path::value_type>(c - 'A' + 'a');
    }
  }
  return key;
}

std::filesystem::path temporary_path(const std::filesystem::path& cache_file) {
  std::filesystem::path file = cache_file;
  if (file.filename() == ".json") return file.replace_filename(".json.json.part");
  return file.replace_filename(cache_file.filename().string() + ".part");
}

bool store_cache_file(const std::filesystem::path& cache_file, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(cache_file.parent_path(), ec);  // a failure shows at write
  std::lock_guard guard(store_lock(cache_file));
  // A file of this store's own, so no two stores running at once share one, even for two cache
  // names whose plain temporary names are one (".json" and ".json.json").
  const auto part = write_new_file(temporary_path(cache_file), bytes);
  if (!part) return false;
  std::filesystem::rename(*part, cache_file, ec);
  if (!ec) return true;
  // The cache file's name is held by something that cannot be replaced (a folder).
  std::filesystem::remove(*part, ec);
  return false;
}

}  // namespace vantello
