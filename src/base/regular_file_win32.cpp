#include "base/regular_file.hpp"

#include <windows.h>

#include <algorithm>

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

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all.
  Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE || GetFileType(file.get()) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size.QuadPart) + 1);
  prefer_large_pages(bytes.data(), bytes.capacity());
  bytes.resize(bytes.capacity());
  std::size_t filled = 0;
  for (;;) {
    // A file that grew meanwhile is still read whole.
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min(bytes.size() - filled, kChunk));
    if (!ReadFile(file.get(), bytes.data() + filled, want, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

NewFile write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFile::name_taken
                                                                       : NewFile::failed;
  }
  bool written = true;
  while (!bytes.empty()) {
    DWORD put = 0;
    const auto want = static_cast<DWORD>(std::min(bytes.size(), kChunk));
    if (!WriteFile(file.get(), bytes.data(), want, &put, nullptr) || put == 0) {
      written = false;
      break;
    }
    bytes.remove_prefix(put);
  }
  if (!file.close()) written = false;
  if (written) return NewFile::written;
  DeleteFileW(path.c_str());
  return NewFile::failed;
}

unsigned long process_id() {
  return GetCurrentProcessId();
}

}  // namespace vantello
