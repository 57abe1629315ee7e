#include "shell/gtk/single_instance.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vantello {

namespace {

constexpr std::size_t kMaxMessage = 1 << 20;

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

bool get_u32(std::string_view& in, std::uint32_t& v) {
  if (in.size() < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

sockaddr_un address_for(const std::string& identifier, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = identifier + "-" + std::to_string(getuid());
  const std::size_t n = std::min(name.size(), sizeof(address.sun_path) - 1);
  std::memcpy(address.sun_path + 1, name.data(), n);  // sun_path[0] stays 0: the abstract namespace
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return address;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void set_timeouts(int fd) {
  timeval timeout{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// Hands the start over; true once the first copy has confirmed it.
bool hand_over(const sockaddr_un& address, socklen_t length, const SecondStart& start) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  set_timeouts(fd);
  bool confirmed = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
      write_all(fd, encode_second_start(start))) {
    ::shutdown(fd, SHUT_WR);
    char ack = 0;
    confirmed = ::recv(fd, &ack, 1, 0) == 1;
  }
  ::close(fd);
  return confirmed;
}

}  // namespace

std::string encode_second_start(const SecondStart& start) {
  std::string body;
  put_u32(body, static_cast<std::uint32_t>(start.args.size() + 1));
  for (const std::string* text : {&start.working_dir}) {
    put_u32(body, static_cast<std::uint32_t>(text->size()));
    body += *text;
  }
  for (const auto& arg : start.args) {
    put_u32(body, static_cast<std::uint32_t>(arg.size()));
    body += arg;
  }
  std::string message;
  put_u32(message, static_cast<std::uint32_t>(body.size()));
  return message + body;
}

std::optional<SecondStart> decode_second_start(std::string_view bytes) {
  std::uint32_t size = 0, count = 0;
  if (!get_u32(bytes, size) || size != bytes.size() || size > kMaxMessage) return std::nullopt;
  if (!get_u32(bytes, count) || count == 0 || count > bytes.size() / 4) return std::nullopt;
  SecondStart start;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    if (!get_u32(bytes, length) || length > bytes.size()) return std::nullopt;
    std::string text(bytes.substr(0, length));
    bytes.remove_prefix(length);
    if (i == 0) start.working_dir = std::move(text);
    else start.args.push_back(std::move(text));
  }
  if (!bytes.empty()) return std::nullopt;
  return start;
}

Result<std::optional<SingleInstance>> SingleInstance::acquire(const std::string& identifier,
                                                              const SecondStart& start) {
  socklen_t length = 0;
  const sockaddr_un address = address_for(identifier, length);
  // A first copy that is just ending may refuse the hand-over and free the name: try again.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(std::string("single-instance socket: ") + std::strerror(errno));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      if (::listen(fd, 8) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(std::string("single-instance listen: ") + std::strerror(error));
      }
      return std::optional<SingleInstance>(SingleInstance(fd));
    }
    const int error = errno;
    ::close(fd);
    if (error != EADDRINUSE) return fail(std::string("single-instance bind: ") + std::strerror(error));
    if (hand_over(address, length, start)) return std::optional<SingleInstance>();
    ::usleep(50'000);
  }
  return fail("single-instance: another copy holds the name but does not answer");
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<SecondStart> SingleInstance::accept_one() const {
  if (fd_ < 0) return std::nullopt;
  const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) return std::nullopt;
  set_timeouts(connection);
  // The abstract namespace has no file permissions: only this user's copies are listened to.
  ucred peer{};
  socklen_t peer_length = sizeof peer;
  std::optional<SecondStart> start;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peer_length) == 0 &&
      peer.uid == getuid()) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
      if (bytes.size() > kMaxMessage + 4) break;
    }
    start = decode_second_start(bytes);
    if (start) write_all(connection, "1");
  }
  ::close(connection);
  return start;
}

SecondStart this_start() {
  SecondStart start;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t begin = 0;
  bool first = true;
  while (begin < all.size()) {
    const std::size_t end = all.find('\0', begin);
    std::string arg = all.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (!first) start.args.push_back(std::move(arg));
    first = false;
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  std::error_code error;
  start.working_dir = std::filesystem::current_path(error).string();
  return start;
}

}  // namespace vantello
