#include "data/cache_store.hpp"

#include <array>
#include <atomic>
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

// A name found taken belongs to another store, or was left by one that never finished; either
// way the next tag is tried, a bounded number of times.
constexpr int kTemporaryNameAttempts = 16;

// The temporary name with a tag of this store's own before ".part": the process and a count
// within it, so no two stores running at once start from one name, even for two cache names
// whose plain temporary names are one (".json" and ".json.json").
std::filesystem::path own_temporary_path(const std::filesystem::path& cache_file) {
  static std::atomic<unsigned long long> stores{0};
  std::filesystem::path part = temporary_path(cache_file);
  const std::string tag = std::to_string(process_id()) + "-" + std::to_string(++stores);
  return part.replace_extension("." + tag + ".part");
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
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::filesystem::path part = own_temporary_path(cache_file);
    switch (write_new_file(part, bytes)) {
      case NewFile::name_taken:
        continue;
      case NewFile::failed:
        return false;
      case NewFile::written:
        break;
    }
    std::filesystem::rename(part, cache_file, ec);
    if (!ec) return true;
    // The cache file's name is held by something that cannot be replaced (a folder).
    std::filesystem::remove(part, ec);
    return false;
  }
  return false;
}

}  // namespace vantello
