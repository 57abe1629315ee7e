#include "data/cache_store.hpp"

#include <array>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>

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

bool write_whole_file(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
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
  const std::filesystem::path part = temporary_path(cache_file);
  std::lock_guard guard(store_lock(cache_file));
  if (!write_whole_file(part, bytes)) return false;
  std::filesystem::rename(part, cache_file, ec);
  return !ec;
}

}  // namespace vantello
