#include "base/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/large_pages.hpp"

namespace vantello {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // The result of closing: a write the system could only report on close shows here.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// A name found taken is someone else's, or was left by a writer that never finished; the next
// random name is tried, a bounded number of times.
constexpr int kNameAttempts = 16;

// `like` with this process's id and a part nobody can guess before its extension, so nobody can
// take the name first; nothing where the system gives no random bytes.
std::optional<std::filesystem::path> name_of_its_own(const std::filesystem::path& like) {
  std::uint32_t random[2];
  if (::getentropy(random, sizeof random) != 0) return std::nullopt;
  char tag[48];
  std::snprintf(tag, sizeof tag, ".%ld.%08x%08x", static_cast<long>(::getpid()), random[0],
                random[1]);
  auto path = like;
  return path.replace_extension(tag) += like.extension();
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit) {
  // Looked at before it is opened: opening a device can do things of its own.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // Without O_NONBLOCK, a pipe that took the name meanwhile would wait for a writer that may never
  // come; what is open is looked at again.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return std::nullopt;
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(info.st_size) > limit) return std::nullopt;
  std::string bytes;
  // The byte past the size shows the end without another allocation.
  bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
  prefer_large_pages(bytes.data(), bytes.capacity());
  bytes.resize(bytes.capacity());
  std::size_t filled = 0;
  for (;;) {
    // A file that grew meanwhile is still read whole, as long as it stays within the limit.
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
    if (filled > limit) return std::nullopt;
  }
  bytes.resize(filled);
  return bytes;
}

Result<std::filesystem::path> write_new_file(const std::filesystem::path& like,
                                             std::string_view bytes, NewFileOptions options) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const auto path = name_of_its_own(like);
    if (!path) return fail("no random source for a name like " + like.string());
    // Kept to the owner until it has the mode it should have; without one, the mode any new file
    // gets. O_EXCL alone already refuses a link; O_NOFOLLOW says so.
    Descriptor file(::open(path->c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                           options.mode ? 0600 : 0666));
    if (file.get() < 0 && errno == EEXIST) continue;
    if (file.get() < 0)
      return fail("cannot create " + path->string() + ": " + std::strerror(errno));
    const auto bits =
        options.mode ? static_cast<mode_t>(*options.mode & std::filesystem::perms::mask) : 0;
    bool written = (!options.mode || ::fchmod(file.get(), bits) == 0) &&
                   write_all(file.get(), bytes) && (!options.to_disk || ::fsync(file.get()) == 0);
    int error = errno;
    if (!file.close() && written) {
      written = false;
      error = errno;
    }
    if (written) return *path;
    ::unlink(path->c_str());
    return fail("cannot write " + path->string() + ": " + std::strerror(error));
  }
  return fail("no free name like " + like.string());
}

}  // namespace vantello
