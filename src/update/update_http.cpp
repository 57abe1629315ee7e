#include "update/update_http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vantello {

namespace {

struct Transfer {
  CURL* easy = nullptr;
  std::string body;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  // A refused answer's body is not wanted: stop reading it.
  if (status < 200 || status > 299) return 0;
  transfer.body.append(data, size * count);
  return size * count;
}

void ensure_curl() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) std::abort();
}

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

Result<UpdateAnswer> update_get(const std::string& url, std::string_view accept,
                                const std::string& user_agent, std::chrono::milliseconds total,
                                const UpdateRequestLimits& limits) {
  ensure_curl();
  std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
  if (!easy) return fail("cannot start a transfer");
  const std::string accept_header = "Accept: " + std::string(accept);
  std::unique_ptr<curl_slist, ListCleanup> headers(curl_slist_append(nullptr, accept_header.c_str()));
  if (!headers) return fail("cannot start a transfer");

  Transfer transfer;
  transfer.easy = easy.get();
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, static_cast<long>(limits.stall.count() / 1000)));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(e);
  UpdateAnswer answer;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &answer.status);
  if (answer.status != 0 && (answer.status < 200 || answer.status > 299)) return answer;
  if (code != CURLE_OK) {
    std::string reason = curl_easy_strerror(code);
    if (error_buffer[0] != '\0') reason += std::string(": ") + error_buffer;
    return fail(url + ": " + reason);
  }
  answer.body = std::move(transfer.body);
  return answer;
}

}  // namespace vantello
