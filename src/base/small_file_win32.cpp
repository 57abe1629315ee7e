#include "base/small_file.hpp"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <random>
#include <system_error>

namespace vantello {

namespace {

// A part of a name others cannot guess, so nobody can take the name first; nothing where the
// system has no random source, which it reports by throwing.
std::optional<std::string> random_part() {
  try {
    std::random_device random;
    char text[24];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return std::string(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::FILE* in = _wfopen(path.c_str(), L"rb");
  if (!in) return std::nullopt;
  std::string text;
  char buffer[4096];
  std::size_t n = 0;
  // One byte past the limit tells a larger file from one that fits.
  while (text.size() <= limit && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    text.append(buffer, n);
  const bool whole = !std::ferror(in) && text.size() <= limit;
  std::fclose(in);
  if (!whole) return std::nullopt;
  return text;
}

Result<NewFile> create_file_beside(const std::filesystem::path& file,
                                   std::optional<std::filesystem::perms> mode) {
  // Windows keeps one bit of the mode: whether the owner may write.
  const bool read_only =
      mode && (*mode & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto random = random_part();
    if (!random) return fail("no random source for a name beside " + file.string());
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d.%s.tmp", _getpid(), random->c_str());
    auto path = file;
    path += suffix;
    int fd = -1;
    const errno_t error =
        _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _SH_DENYNO, read_only ? _S_IREAD : _S_IREAD | _S_IWRITE);
    if (error == EEXIST) continue;
    if (error != 0) return fail("cannot create " + path.string() + ": " + std::strerror(error));
    if (std::FILE* stream = _fdopen(fd, "wb")) return NewFile{stream, std::move(path)};
    _close(fd);
    _wunlink(path.c_str());
    return fail("cannot prepare " + path.string());
  }
  return fail("no free name beside " + file.string());
}

}  // namespace vantello
