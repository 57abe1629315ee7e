#include "net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "net/declared_length.hpp"
#include "net/redirect_rule.hpp"

namespace vantello {

namespace {

using Clock = std::chrono::steady_clock;

// Room left after a body so a parser may read a few bytes past its end.
constexpr std::size_t kBodySlack = 64;
// Idle handles kept beyond this many are closed: a burst of jobs must not pin its connections.
constexpr std::size_t kMaxIdleHandles = 16;
// A redirect's own body is read only to keep its connection; a long one is cut off.
constexpr std::uint64_t kMaxRedirectBody = 1 << 20;

std::string one_line(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A field value as it reads in a one-line message.
std::string field_text(std::string_view value) {
  return one_line(std::string(trimmed_field_value(value)));
}

// The value of header `line` when its name is `name` (given in lower case and with its colon).
bool field_value(std::string_view line, std::string_view name, std::string_view& value) {
  if (line.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  value = line.substr(name.size());
  return true;
}

Clock::time_point after(Clock::time_point from, std::chrono::milliseconds limit) {
  return limit.count() > 0 ? from + limit : Clock::time_point::max();
}

// One request across its redirects: what the current header block said, which phase the
// transfer is in, and the answer so far.
struct Transfer {
  enum class Phase { headers, redirect_body, body };

  const HttpRequest* request = nullptr;
  std::string url;
  int redirects = 0;
  Phase phase = Phase::headers;
  Clock::time_point phase_deadline;
  std::string redirect_target;
  std::uint64_t redirect_body_seen = 0;

  long block_status = 0;
  std::string block_location;
  bool block_has_location = false;
  std::string block_length;
  bool block_has_length = false;
  // The first Content-Length that declared another length than `block_length`, if one did.
  std::string block_other_length;
  bool block_lengths_differ = false;

  HttpResponse result;
  bool ended = false;  // we stopped the transfer on purpose and `result` says why
  // The text of an exception caught inside a callback; a fixed buffer, so keeping it cannot throw.
  std::array<char, 160> thrown{};
  bool threw = false;

  void start_hop() {
    phase = Phase::headers;
    redirect_target.clear();
    redirect_body_seen = 0;
    start_block(0);
  }

  void start_block(long status) {
    block_status = status;
    block_location.clear();
    block_has_location = false;
    block_length.clear();
    block_has_length = false;
    block_other_length.clear();
    block_lengths_differ = false;
  }

  bool end_with(HttpResponse::Outcome outcome, std::string network_error = {}) {
    result.outcome = outcome;
    result.network_error = std::move(network_error);
    ended = true;
    return false;
  }

  // false ends the transfer.
  bool header_line(std::string_view line) {
    if (phase != Phase::headers) return true;  // trailers
    if (line.starts_with("HTTP/")) {
      long status = 0;
      const std::size_t space = line.find(' ');
      for (std::size_t i = space == std::string_view::npos ? line.size() : space + 1;
           i < line.size() && line[i] >= '0' && line[i] <= '9' && status < 1000; ++i) {
        status = status * 10 + (line[i] - '0');
      }
      start_block(status);
      return true;
    }
    std::string_view value;
    if (field_value(line, "location:", value)) {
      if (!block_has_location) block_location.assign(value);
      block_has_location = true;
      return true;
    }
    if (field_value(line, "content-length:", value)) {
      // A length repeated with other spacing or leading zeros is still one length.
      if (!block_has_length) {
        block_length.assign(value);
        block_has_length = true;
      } else if (!block_lengths_differ && !same_declared_length(block_length, value)) {
        block_other_length.assign(value);
        block_lengths_differ = true;
      }
      return true;
    }
    if (line != "\r\n" && line != "\n") return true;
    if (block_status >= 100 && block_status < 200) return true;  // an interim answer
    return header_block_ended();
  }

  bool header_block_ended() {
    const RedirectStep step = next_step(url, block_status, block_location, redirects);
    switch (step.kind) {
      case RedirectStep::Kind::follow:
        redirect_target = step.target;
        phase = Phase::redirect_body;
        return true;
      case RedirectStep::Kind::too_many:
        return end_with(HttpResponse::Outcome::network,
                        std::string(curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)) + ": Maximum (" +
                            std::to_string(kMaxRedirects) + ") redirects followed");
      case RedirectStep::Kind::https_to_http:
        return end_with(HttpResponse::Outcome::network, "refused a redirect from https to http");
      case RedirectStep::Kind::final_answer:
        break;
    }
    result.status = block_status;
    if (block_status < 200 || block_status > 299) return end_with(HttpResponse::Outcome::status);
    if (block_lengths_differ) {
      return end_with(HttpResponse::Outcome::network,
                      "conflicting Content-Length values: " + field_text(block_length) + " and " +
                          field_text(block_other_length));
    }
    if (block_has_length) {
      const DeclaredLength declared = read_declared_length(block_length, request->limits.max_body);
      switch (declared.verdict) {
        case DeclaredLength::Verdict::too_large:
          return end_with(HttpResponse::Outcome::too_large);
        case DeclaredLength::Verdict::malformed:
          return end_with(HttpResponse::Outcome::network,
                          "malformed Content-Length: " + field_text(block_length));
        case DeclaredLength::Verdict::fits:
          result.body.reserve(static_cast<std::size_t>(declared.bytes) + kBodySlack);
          break;
      }
    }
    phase = Phase::body;
    phase_deadline = after(Clock::now(), request->limits.body);
    return true;
  }

  bool body_bytes(std::string_view bytes) {
    if (phase == Phase::redirect_body) {
      redirect_body_seen += bytes.size();
      return redirect_body_seen <= kMaxRedirectBody;
    }
    if (phase != Phase::body) return true;
    if (bytes.size() > request->limits.max_body - result.body.size()) {
      return end_with(HttpResponse::Outcome::too_large);
    }
    result.body.append(bytes);
    return true;
  }

  void note_exception(const char* what) noexcept {
    std::strncpy(thrown.data(), what, thrown.size() - 1);
    threw = true;
  }
};

// libcurl calls back through C frames: nothing may unwind through them, so a throw ends the
// transfer and is answered as a network failure.
template <typename Step>
std::size_t guarded(Transfer& t, std::size_t length, Step step) noexcept {
  try {
    return step() ? length : 0;
  } catch (const std::exception& e) {
    t.note_exception(e.what());
  } catch (...) {
    t.note_exception("unknown exception");
  }
  return 0;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  return guarded(t, length, [&] { return t.header_line(std::string_view(data, length)); });
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  return guarded(t, length, [&] { return t.body_bytes(std::string_view(data, length)); });
}

// An easy handle with the multi handle it runs in. The multi handle holds the connections, so
// each pooled pair keeps its own and no connection cache is shared between threads.
struct Handle {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
};

void close_handle(Handle handle) {
  if (handle.easy) curl_easy_cleanup(handle.easy);
  if (handle.multi) curl_multi_cleanup(handle.multi);
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

class CurlClient final : public HttpClient {
 public:
  bool build() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
    share_ = curl_share_init();
    if (!share_) return false;
    // DNS answers and TLS sessions only: libcurl does not make a shared connection cache safe
    // under many threads.
    return curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlClient::lock) == CURLSHE_OK &&
           curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlClient::unlock) == CURLSHE_OK &&
           curl_share_setopt(share_, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
           curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
           curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
  }

  HttpResponse get(const HttpRequest& request) override {
    Transfer t;
    t.request = &request;
    t.url = request.url;
    const auto start = Clock::now();
    const auto total_deadline = after(start, request.limits.total);
    t.phase_deadline = after(start, request.limits.headers);

    std::unique_ptr<curl_slist, SlistFree> headers;
    if (!request.accept.empty()) {
      headers.reset(curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));
      if (!headers) return failure("cannot start a transfer");
    }
    Lease lease(*this);
    if (!lease.handle.easy) return failure("cannot start a transfer");
    char error_buffer[CURL_ERROR_SIZE] = {};
    configure(lease.handle.easy, request, headers.get(), error_buffer, t);

    for (;;) {
      t.start_hop();
      error_buffer[0] = '\0';
      curl_easy_setopt(lease.handle.easy, CURLOPT_URL, t.url.c_str());
      const Hop hop = run(lease.handle, t, total_deadline);
      if (t.threw) {
        // The handle's state after an abandoned callback is not worth trusting again.
        lease.keep = false;
        return failure("transfer aborted: " + std::string(t.thrown.data()));
      }
      if (hop.timed_out) {
        return failure(t.phase == Transfer::Phase::body
                           ? "operation timed out while reading the body"
                           : "operation timed out while waiting for the response");
      }
      if (t.ended) {
        if (t.result.outcome != HttpResponse::Outcome::body) t.result.body.clear();
        return std::move(t.result);
      }
      if (t.phase == Transfer::Phase::redirect_body) {
        // The redirect's own body does not matter, even when reading it failed.
        t.url = std::move(t.redirect_target);
        ++t.redirects;
        continue;
      }
      if (hop.code != CURLE_OK || t.phase != Transfer::Phase::body) {
        std::string description = curl_easy_strerror(hop.code);
        if (error_buffer[0] != '\0') description += std::string(": ") + error_buffer;
        return failure(one_line(std::move(description)));
      }
      t.result.outcome = HttpResponse::Outcome::body;
      return std::move(t.result);
    }
  }

 private:
  struct Hop {
    CURLcode code = CURLE_OK;
    bool timed_out = false;
  };

  // A pooled handle for one request, back to the pool when the request is done.
  struct Lease {
    explicit Lease(CurlClient& owner) : client(owner), handle(owner.take()) {}
    ~Lease() {
      if (keep)
        client.give_back(handle);
      else
        close_handle(handle);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    CurlClient& client;
    Handle handle;
    bool keep = true;
  };

  static HttpResponse failure(std::string description) {
    HttpResponse response;
    response.outcome = HttpResponse::Outcome::network;
    response.network_error = std::move(description);
    return response;
  }

  void configure(CURL* easy, const HttpRequest& request, curl_slist* headers, char* error_buffer,
                 Transfer& t) {
    curl_easy_reset(easy);  // keeps the handle's connections
    curl_easy_setopt(easy, CURLOPT_SHARE, share_);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent.c_str());
    if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // Redirects are followed by our own loop, which applies our rules to each hop.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl's defaults, spelled out: no caller may talk TLS to a peer it has not verified.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A proxy's own answer to CONNECT must not pass for the site's headers.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (request.limits.connect.count() > 0) {
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(request.limits.connect.count()));
    }
    if (request.limits.stall.count() > 0) {
      curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                       std::max(1L, static_cast<long>(request.limits.stall.count() / 1000)));
    }
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  }

  // Our own loop instead of one blocking perform: the header and body limits are two phases that
  // libcurl's single time-out cannot express.
  static Hop run(Handle handle, Transfer& t, Clock::time_point total_deadline) {
    Hop hop;
    if (curl_multi_add_handle(handle.multi, handle.easy) != CURLM_OK) {
      hop.code = CURLE_FAILED_INIT;
      return hop;
    }
    for (;;) {
      int running = 0;
      if (curl_multi_perform(handle.multi, &running) != CURLM_OK || running == 0) break;
      const auto now = Clock::now();
      const auto deadline = std::min(t.phase_deadline, total_deadline);
      if (now >= deadline) {
        hop.timed_out = true;
        break;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
      const int wait_ms = static_cast<int>(std::clamp<long long>(left.count() + 1, 1, 1000));
      curl_multi_poll(handle.multi, nullptr, 0, wait_ms, nullptr);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(handle.multi, &queued)) {
      if (message->msg == CURLMSG_DONE) hop.code = message->data.result;
    }
    curl_multi_remove_handle(handle.multi, handle.easy);
    return hop;
  }

  Handle take() {
    {
      std::lock_guard guard(idle_mutex_);
      if (!idle_.empty()) {
        const Handle handle = idle_.back();
        idle_.pop_back();
        return handle;
      }
    }
    Handle handle{curl_multi_init(), curl_easy_init()};
    if (!handle.multi || !handle.easy) {
      close_handle(handle);
      return {};
    }
    return handle;
  }

  void give_back(Handle handle) {
    if (!handle.easy) return;
    {
      std::lock_guard guard(idle_mutex_);
      if (idle_.size() < kMaxIdleHandles) {
        idle_.push_back(handle);
        return;
      }
    }
    close_handle(handle);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<CurlClient*>(user)->locks_[static_cast<std::size_t>(data) % kLocks].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<CurlClient*>(user)->locks_[static_cast<std::size_t>(data) % kLocks].unlock();
  }

  static constexpr std::size_t kLocks = CURL_LOCK_DATA_LAST;
  CURLSH* share_ = nullptr;
  std::array<std::mutex, kLocks> locks_;
  std::mutex idle_mutex_;
  std::vector<Handle> idle_;
};

}  // namespace

HttpClient& shared_http_client() {
  // Never destroyed: jobs may still be running while the process exits.
  static CurlClient* const client = [] {
    auto* built = new CurlClient;
    if (!built->build()) {
      std::fputs("http client\n", stderr);
      std::abort();
    }
    return built;
  }();
  return *client;
}

}  // namespace vantello
