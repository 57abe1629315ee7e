#pragma once
// The process's one HTTP client, used by the data service and the self-update. It holds what every
// caller shares (TLS, redirect rules, a pool of kept-alive connections, DNS answers and TLS
// sessions); each request brings its own agent, time limits and size limit. Safe to call from many
// threads.

#include <chrono>
#include <cstdint>
#include <string>

#include "base/build_info.hpp"

namespace vantello {

inline constexpr std::uint64_t kDefaultMaxBody = 64ull * 1024 * 1024;

// A zero duration is no limit of that kind.
struct HttpLimits {
  // Until the final status and headers have arrived, redirects included.
  std::chrono::milliseconds headers{45'000};
  // A fresh limit for reading the body, counted from the final headers.
  std::chrono::milliseconds body{45'000};
  // The whole request, redirects and body included.
  std::chrono::milliseconds total{0};
  std::chrono::milliseconds connect{0};
  // A transfer that receives under 1 byte per second for this long has stalled (whole seconds).
  // This is libcurl's low-speed limit: it measures over the last few seconds and counts body bytes
  // only, so a slow trickle of bytes, or of headers, stalls as surely as silence.
  std::chrono::milliseconds stall{0};
  // A declared length above it is refused before any body byte; an undeclared body is cut off
  // once it grows past it.
  std::uint64_t max_body = kDefaultMaxBody;
};

struct HttpRequest {
  std::string url;
  std::string user_agent = "VANTELLO-Desktop/" + std::string(kProgramVersion);
  std::string accept;  // empty: "*/*"
  HttpLimits limits;
};

struct HttpResponse {
  enum class Outcome { body, network, status, too_large };
  Outcome outcome = Outcome::network;
  long status = 0;            // the final status, once one arrived
  std::string network_error;  // one line, for Outcome::network
  std::string body;           // for Outcome::body (status 200-299)
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A GET of `request.url`. A final status outside 200-299 ends the transfer before its body is
  // read, as does a declared length above the limit.
  virtual HttpResponse get(const HttpRequest& request) = 0;
};

// Built on the first call and kept until the process ends. A client that cannot be built ends the
// process: nothing could be downloaded for the rest of its life.
HttpClient& shared_http_client();

}  // namespace vantello
