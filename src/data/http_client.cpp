/*
 * Fetches one URL per call through libcurl, with one process-wide client whose share handle lets
 * all transfers reuse connections, DNS answers and TLS sessions. Each get drives its own multi
 * handle in a polling loop with two deadlines: one until the final response's headers end, then a
 * fresh one for its body. The header callback skips interim answers and followed redirects, and
 * stops the transfer when the final status is outside 2xx or the declared length is over the
 * caller's limit. Only bytes that arrive after that point are kept as the body.
 */
#include "data/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace vantello {

namespace {

using Clock = std::chrono::steady_clock;

// Room left after a body so a parser may read a few bytes past its end.
constexpr std::size_t kBodySlack = 64;

// Folds curl's error text onto one line: line breaks become spaces and trailing spaces are
// dropped, so "x\r\n" gives "x".
std::string one_line(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// What one transfer has seen so far; the header callback decides, from each complete header
// block, whether the final response has arrived and whether its body may be read.
struct Transfer {
  std::uint64_t max_declared_length = 0;
  std::chrono::milliseconds body_timeout{};
  CURL* easy = nullptr;

  long block_status = 0;
  bool block_has_location = false;
  bool final_response = false;  // headers of the response whose body we read are complete
  Clock::time_point deadline;

  HttpGet result;
  bool refused = false;  // we ended the transfer on purpose (status or declared length)
};

// Curl calls this once per header line, including the status line and the blank line that closes
// each block; returning anything but `length` aborts the transfer, which is how a refusal ends it.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (t.final_response) return length;  // trailers
  std::string_view line(data, length);
  // A status line starts a new block, so what the previous block saw is forgotten; "HTTP/1.1 404
  // Not Found" yields 404 from the digits after the first space, and no digits leave 0.
  if (line.starts_with("HTTP/")) {
    t.block_status = 0;
    t.block_has_location = false;
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      long status = 0;
      for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        status = status * 10 + (line[i] - '0');
      }
      t.block_status = status;
    }
    return length;
  }
  if (starts_with_ignoring_case(line, "location:")) {
    t.block_has_location = true;
    return length;
  }
  if (line != "\r\n" && line != "\n") return length;

  // End of a header block. Interim answers and redirects that will be followed are not final.
  if (t.block_status >= 100 && t.block_status < 200) return length;
  if (t.block_status >= 300 && t.block_status < 400 && t.block_has_location) return length;

  t.final_response = true;
  t.result.status = t.block_status;
  // Any final status outside 200 to 299, including a 3xx with no Location, is refused here and its
  // body is never read.
  if (t.block_status < 200 || t.block_status > 299) {
    t.result.outcome = HttpGet::Outcome::status;
    t.refused = true;
    return 0;
  }
  // The declared length stays -1 when the response gives none; then no size check applies here and
  // the body grows without a reserve.
  curl_off_t declared = -1;
  curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
  if (declared >= 0 && static_cast<std::uint64_t>(declared) > t.max_declared_length) {
    t.result.outcome = HttpGet::Outcome::too_large;
    t.refused = true;
    return 0;
  }
  if (declared > 0) t.result.body.reserve(static_cast<std::size_t>(declared) + kBodySlack);
  // The header deadline is replaced: from here the body gets its own full `body_timeout`, counted
  // from the end of the headers.
  t.deadline = Clock::now() + t.body_timeout;
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (!t.final_response) return length;  // a body of a response we do not keep
  t.result.body.append(data, length);
  return length;
}

class CurlClient final : public HttpClient {
 public:
  explicit CurlClient(HttpClientSettings settings) : settings_(std::move(settings)) {}

  // Must succeed before any get: it initializes libcurl globally and sets up the share with the
  // locking callbacks below, with `this` as their user data.
  bool build() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
    share_ = curl_share_init();
    if (!share_) return false;
    // The share holds the connection cache, DNS answers and TLS sessions for every job.
    return curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlClient::lock) == CURLSHE_OK &&
           curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlClient::unlock) == CURLSHE_OK &&
           curl_share_setopt(share_, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
           curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
           curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
           curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
  }

  HttpGet get(const std::string& url, std::uint64_t max_declared_length) override {
    Transfer t;
    t.max_declared_length = max_declared_length;
    t.body_timeout = settings_.body_timeout;
    t.deadline = Clock::now() + settings_.header_timeout;

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
      if (easy) curl_easy_cleanup(easy);
      if (multi) curl_multi_cleanup(multi);
      t.result.network_error = "cannot start a transfer";
      return t.result;
    }
    t.easy = easy;
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_SHARE, share_);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, settings_.user_agent.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_multi_add_handle(multi, easy);

    // Our own loop instead of one blocking perform: the header and body limits are two phases
    // that curl's single time-out cannot express.
    bool timed_out = false;
    for (;;) {
      int running = 0;
      // The loop ends when curl fails or the transfer finishes, including one aborted by a
      // callback.
      if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0) break;
      const auto now = Clock::now();
      if (now >= t.deadline) {
        timed_out = true;
        break;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - now);
      // The wait runs to just past the deadline, at most a second and at least 1 ms: 2500 ms left
      // gives 1000, and 0.4 ms left truncates to 0 and gives 1.
      const int wait_ms = static_cast<int>(std::clamp<long long>(left.count() + 1, 1, 1000));
      curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
    }

    CURLcode code = CURLE_OK;
    int queued = 0;
    // The last finished message gives the transfer's result code; none leaves CURLE_OK, which the
    // final_response check below still catches.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) code = message->data.result;
    }
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);

    // A refusal already holds its outcome, so curl's error from the aborted callback is not
    // reported.
    if (t.refused) return t.result;
    if (timed_out) {
      t.result.outcome = HttpGet::Outcome::network;
      t.result.body.clear();
      t.result.network_error =
          t.final_response ? "operation timed out while reading the body"
                           : "operation timed out while waiting for the response";
      return t.result;
    }
    if (code != CURLE_OK || !t.final_response) {
      t.result.outcome = HttpGet::Outcome::network;
      t.result.body.clear();
      std::string description = curl_easy_strerror(code);
      if (error_buffer[0] != '\0') description += std::string(": ") + error_buffer;
      t.result.network_error = one_line(std::move(description));
      return t.result;
    }
    t.result.outcome = HttpGet::Outcome::body;
    return t.result;
  }

 private:
  // Each kind of shared data maps to its own mutex, since every kind is below CURL_LOCK_DATA_LAST;
  // the access mode is ignored, so readers also exclude each other.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<CurlClient*>(user)->locks_[static_cast<std::size_t>(data) % kLocks].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<CurlClient*>(user)->locks_[static_cast<std::size_t>(data) % kLocks].unlock();
  }

  static constexpr std::size_t kLocks = CURL_LOCK_DATA_LAST;
  HttpClientSettings settings_;
  CURLSH* share_ = nullptr;
  std::array<std::mutex, kLocks> locks_;
};

}  // namespace

// Builds the client on the first call only; settings passed later are ignored, and a failed build
// aborts the process.
HttpClient& shared_http_client(const HttpClientSettings& settings) {
  // Never destroyed: jobs may still be running while the process exits.
  static CurlClient* const client = [&] {
    auto* built = new CurlClient(settings);
    if (!built->build()) {
      std::fputs("http client\n", stderr);
      std::abort();
    }
    return built;
  }();
  return *client;
}

}  // namespace vantello
