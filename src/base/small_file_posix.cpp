#include "base/small_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <random>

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
  // Looked at before it is opened: opening a device can do things of its own.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // Non-blocking, in case a pipe took the name meanwhile; what is open is looked at again.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uintmax_t>(info.st_size) <= limit) {
    text.emplace();
    // One byte past the limit tells a file that grew after the look from one that fits.
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || text->size() + static_cast<std::size_t>(n) > limit) {
        text.reset();
        break;
      }
      if (n == 0) break;
      text->append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return text;
}

Result<NewFile> create_file_beside(const std::filesystem::path& file,
                                   std::optional<std::filesystem::perms> mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto random = random_part();
    if (!random) return fail("no random source for a name beside " + file.string());
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d.%s.tmp", static_cast<int>(::getpid()),
                  random->c_str());
    auto path = file;
    path += suffix;
    // Kept to the owner until it has the mode it should have; without one, the mode any new
    // file gets.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fail("cannot create " + path.string() + ": " + std::strerror(errno));
    const auto bits = mode ? static_cast<mode_t>(*mode & std::filesystem::perms::mask) : 0;
    std::FILE* stream = nullptr;
    if ((!mode || ::fchmod(fd, bits) == 0) && (stream = ::fdopen(fd, "wb")) != nullptr)
      return NewFile{stream, std::move(path)};
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return fail("cannot prepare " + path.string() + ": " + std::strerror(error));
  }
  return fail("no free name beside " + file.string());
}

}  // namespace vantello
