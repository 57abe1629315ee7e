// rand_s, the system's random source, is declared only on request.
#define _CRT_RAND_S

#include "base/regular_file.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "base/large_pages.hpp"

namespace vantello {

namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t kChunk = std::size_t{1} << 30;

// A name found taken is someone else's, or was left by a writer that never finished; the next
// random name is tried, a bounded number of times.
constexpr int kNameAttempts = 16;

// `like` with this process's id and a part nobody can guess before its extension, so nobody can
// take the name first; nothing where the system gives no random bytes.
std::optional<std::filesystem::path> name_of_its_own(const std::filesystem::path& like) {
  unsigned int random[2];
  if (rand_s(&random[0]) != 0 || rand_s(&random[1]) != 0) return std::nullopt;
  char tag[48];
  std::snprintf(tag, sizeof tag, ".%lu.%08x%08x", GetCurrentProcessId(), random[0], random[1]);
  auto path = like;
  return path.replace_extension(tag) += like.extension();
}

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    const auto want = static_cast<DWORD>(std::min(bytes.size(), kChunk));
    if (!WriteFile(file, bytes.data(), want, &put, nullptr) || put == 0) return false;
    bytes.remove_prefix(put);
  }
  return true;
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit) {
  // Looked at before it is opened: opening a device (a name like CON) can do things of its own.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all; what is open is looked at
  // again.
  Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE || GetFileType(file.get()) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || static_cast<std::uint64_t>(size.QuadPart) > limit) {
    return std::nullopt;
  }
  std::string bytes;
  // The byte past the size shows the end without another allocation.
  bytes.reserve(static_cast<std::size_t>(size.QuadPart) + 1);
  prefer_large_pages(bytes.data(), bytes.capacity());
  bytes.resize(bytes.capacity());
  std::size_t filled = 0;
  for (;;) {
    // A file that grew meanwhile is still read whole, as long as it stays within the limit.
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min(bytes.size() - filled, kChunk));
    if (!ReadFile(file.get(), bytes.data() + filled, want, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    filled += got;
    if (filled > limit) return std::nullopt;
  }
  bytes.resize(filled);
  return bytes;
}

Result<std::filesystem::path> write_new_file(const std::filesystem::path& like,
                                             std::string_view bytes, NewFileOptions options) {
  // Windows keeps one bit of the mode: whether the owner may write. The handle that creates a
  // read-only file may still write it.
  const bool read_only = options.mode && (*options.mode & std::filesystem::perms::owner_write) ==
                                             std::filesystem::perms::none;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const auto path = name_of_its_own(like);
    if (!path) return fail("no random source for a name like " + like.string());
    // CREATE_NEW refuses any name that exists; FILE_FLAG_OPEN_REPARSE_POINT keeps a link at it
    // from being followed even so.
    Handle file(CreateFileW(path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            (read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) |
                                FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return fail("cannot create " + path->string() + ": " +
                  std::system_category().message(static_cast<int>(error)));
    }
    bool written =
        write_all(file.get(), bytes) && (!options.to_disk || FlushFileBuffers(file.get()));
    DWORD error = GetLastError();
    if (!file.close() && written) {
      written = false;
      error = GetLastError();
    }
    if (written) return *path;
    // A read-only file is deleted only once it is no longer read-only.
    SetFileAttributesW(path->c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path->c_str());
    return fail("cannot write " + path->string() + ": " +
                std::system_category().message(static_cast<int>(error)));
  }
  return fail("no free name like " + like.string());
}

}  // namespace vantello
