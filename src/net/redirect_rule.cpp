/*
 * Decides, for one answer, whether to follow a redirect, using libcurl's URL parser to resolve the
 * Location against the address that gave it. next_step checks, in order, the status and Location,
 * the resolved scheme, the redirect count and a TLS downgrade, so the first rule that applies
 * names the result.
 */
#include "net/redirect_rule.hpp"

#include <curl/curl.h>

#include <memory>

#include "net/declared_length.hpp"

namespace vantello {

namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
  void operator()(char* text) const { curl_free(text); }
};

struct Resolved {
  std::string base_scheme;
  std::string scheme;
  std::string url;
};

// `location` resolved against `base` as a browser would; empty when either does not parse.
Resolved resolve(std::string_view base, std::string_view location) {
  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url) return {};
  // The base is set and its scheme read before the location is set on the same handle, which makes
  // libcurl resolve a relative location against the base; the scheme read afterwards is the
  // target's.
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(base).c_str(), 0) != CURLUE_OK) return {};
  char* base_scheme = nullptr;
  curl_url_get(url.get(), CURLUPART_SCHEME, &base_scheme, 0);
  // Each string from curl_url_get goes straight into a TextFree holder, so every early return
  // frees what was read.
  std::unique_ptr<char, TextFree> base_scheme_owner(base_scheme);
  if (!base_scheme) return {};
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(location).c_str(), 0) != CURLUE_OK) {
    return {};
  }
  char* scheme = nullptr;
  char* full = nullptr;
  curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0);
  std::unique_ptr<char, TextFree> scheme_owner(scheme);
  curl_url_get(url.get(), CURLUPART_URL, &full, 0);
  std::unique_ptr<char, TextFree> full_owner(full);
  if (!scheme || !full) return {};
  return {base_scheme, scheme, full};
}

}  // namespace

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

RedirectStep next_step(std::string_view current, long status, std::string_view location,
                       int redirects_followed) {
  location = trimmed_field_value(location);
  if (!is_redirect_status(status) || location.empty()) return {};
  Resolved target = resolve(current, location);
  // An unparsable location gives an empty scheme, so it, like any scheme other than http or https,
  // makes the answer final rather than an error.
  if (target.scheme != "http" && target.scheme != "https") return {};
  // With kMaxRedirects at 10 and 10 already followed, the next redirect is too_many; this check
  // runs before the downgrade check, so a downgrade past the limit reports too_many.
  if (redirects_followed >= kMaxRedirects) return {RedirectStep::Kind::too_many, {}};
  if (target.scheme == "http" && target.base_scheme == "https") {
    return {RedirectStep::Kind::https_to_http, {}};
  }
  return {RedirectStep::Kind::follow, std::move(target.url)};
}

}  // namespace vantello
