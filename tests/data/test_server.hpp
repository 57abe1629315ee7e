#pragma once
// Loopback servers for the data job: a real HTTP server whose answers each test chooses, and a raw
// one that sends exactly the bytes it is given (to declare lengths it never sends, or stall).

#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantello::testing_support {

struct SeenRequest {
  std::string path;
  int remote_port = 0;
  httplib::Headers headers;
};

class TestSite {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  TestSite();
  ~TestSite();

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Answers every GET with `handler`.
  void answer(Handler handler);
  std::vector<SeenRequest> requests() const;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<SeenRequest> requests_;
};

// Accepts connections one by one; to each it sends `reply` once the request has arrived, waits
// `hold`, then closes.
class RawSite {
 public:
  RawSite(std::string reply, std::chrono::milliseconds hold);
  ~RawSite();
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::string reply_;
  std::chrono::milliseconds hold_;
  std::thread thread_;
};

// A loopback port with nothing listening on it.
int closed_port();

}  // namespace vantello::testing_support
