/*
 * Runs loopback test servers on background threads. TestSite wraps an httplib server whose
 * catch-all GET route records each request under a mutex and passes it to a handler that answer()
 * can replace at any time. RawSite accepts raw TCP connections one at a time, reads up to the end
 * of the headers, sends a fixed reply, waits, then closes. closed_port returns a port that was
 * bound and then closed. Both destructors stop the accept loop before joining its thread.
 */
#include "test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantello::testing_support {

TestSite::TestSite() {
  // The handler is copied under the lock so a concurrent answer() cannot race it. It is then
  // called outside the lock, so handlers that block, such as ones waiting for each other, do not
  // hold up other requests.
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back({request.path, request.remote_port, request.headers});
      handler = handler_;
    }
    // Until answer() is called, every request gets a 500.
    if (handler)
      handler(request, response);
    else
      response.status = 500;
  });
  // The client keeps its connections open; a short keep-alive lets the server stop promptly.
  server_.set_keep_alive_timeout(1);
  // The OS picks a free port, and base() builds the address from it.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // A stop before the accept loop runs would be lost and leave the loop running forever.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestSite::~TestSite() {
  server_.stop();
  thread_.join();
}

void TestSite::answer(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<SeenRequest> TestSite::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

namespace {

// Port 0 lets the kernel choose a free port, and getsockname reads that choice back; the caller
// then listens on the descriptor or closes it.
int listen_on_loopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

RawSite::RawSite(std::string reply, std::chrono::milliseconds hold)
    : reply_(std::move(reply)), hold_(hold) {
  listener_ = listen_on_loopback(port_);
  ::listen(listener_, 8);
  thread_ = std::thread([this] {
    for (;;) {
      // accept fails once the destructor shuts the listener down, which ends the thread.
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;  // the listener was shut down
      std::string request;
      char buffer[4096];
      // Reading stops at the blank line after the headers or when the peer closes; any body is
      // left unread.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      ::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      // Holding the connection open after a short reply is what makes the client wait out its
      // timeouts.
      std::this_thread::sleep_for(hold_);
      ::close(client);
    }
  });
}

// shutdown wakes the accept call that is blocked, so join can return.
RawSite::~RawSite() {
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  thread_.join();
}

int closed_port() {
  int port = 0;
  const int fd = listen_on_loopback(port);
  ::close(fd);  // bound once, never listened on: connections to it are refused
  return port;
}

}  // namespace vantello::testing_support
