#pragma once
// The process's one HTTP client: built on first use, shared by every data job so connections to the
// site are reused, safe to call from many threads at once.

#include <chrono>
#include <cstdint>
#include <string>

#include "base/build_info.hpp"

namespace vantello {

struct HttpClientSettings {
  std::string user_agent = "VANTELLO-Desktop/" + std::string(kProgramVersion);
  // Bounds the wait for the status and headers; a fresh limit of `body_timeout` then bounds
  // reading the body.
  std::chrono::milliseconds header_timeout{45'000};
  std::chrono::milliseconds body_timeout{45'000};
};

struct HttpGet {
  enum class Outcome { body, network, status, too_large };
  Outcome outcome = Outcome::network;
  long status = 0;
  std::string network_error;  // one line, for Outcome::network
  std::string body;           // for Outcome::body
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A GET of `url`, following redirects. A final status outside 200-299 and a declared length
  // above `max_declared_length` end the transfer before any body byte is read.
  virtual HttpGet get(const std::string& url, std::uint64_t max_declared_length) = 0;
};

// Builds the client on the first call (later calls' settings are ignored). A client that cannot be
// built ends the process: nothing could be downloaded for the rest of its life.
HttpClient& shared_http_client(const HttpClientSettings& settings);

}  // namespace vantello
