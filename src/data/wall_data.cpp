/*
 * Serves one data file as sorted compact JSON. A cached copy younger than its age limit wins;
 * otherwise the site is asked, and a good body is both returned and stored. Any failed download
 * falls back to the cached copy of any age. Cached and downloaded text both pass through
 * sorted_compact_json, so the page gets the same form either way, while the cache keeps the body
 * as it arrived.
 */
#include "data/wall_data.hpp"

#include <system_error>

#include "base/regular_file.hpp"
#include "data/cache_store.hpp"
#include "data/data_path.hpp"
#include "data/sorted_json.hpp"
#include "net/http_client.hpp"
#include "net/http_status.hpp"

namespace vantello {

namespace {

// The index file gets 21,600 seconds (six hours); every other name gets 604,800 seconds (seven
// days).
std::chrono::seconds max_age(std::string_view name) {
  // Compared as written: "./index.json" is the same file but keeps the longer limit.
  return name == kIndexFileName ? std::chrono::seconds(21'600) : std::chrono::seconds(604'800);
}

// A copy whose write time cannot be read, or lies in the future, counts as stale. A copy written
// two hours ago is fresh under the six-hour limit, but one written seven hours ago is not.
bool is_fresh(const std::filesystem::path& cache_file, std::chrono::seconds limit) {
  const auto now = std::chrono::system_clock::now();
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(cache_file, ec);
  if (ec) return false;
  const auto written_at = std::chrono::file_clock::to_sys(written);
  if (written_at > now) return false;
  return std::chrono::duration_cast<std::chrono::seconds>(now - written_at) < limit;
}

std::string status_text(long status) {
  return std::to_string(status) + " " + std::string(reason_phrase(status));
}

}  // namespace

std::optional<std::filesystem::path> wall_cache_folder(
    const std::optional<std::filesystem::path>& local_app_data, std::string_view identifier) {
  if (!local_app_data) return std::nullopt;
  return *local_app_data / std::filesystem::path(identifier) / "wall";
}

std::optional<std::string> read_cached_json(const std::filesystem::path& file) {
  // A folder or pipe where the copy would be (a name can be another name's folder) is no copy.
  auto bytes = read_regular_file(file);
  if (!bytes) return std::nullopt;
  auto text = sorted_compact_json(std::move(*bytes));
  if (!text) return std::nullopt;
  return std::move(text).value();
}

Result<std::string> fetch_wall_data(const std::filesystem::path& cache_folder,
                                    std::string_view name, const DataSource& source) {
  // The name is checked before it is joined onto the cache folder or the URL.
  if (!is_valid_data_path(name)) return fail("bad path: " + std::string(name));
  const std::filesystem::path cache_file = cache_folder / std::filesystem::path(name);

  if (is_fresh(cache_file, max_age(name))) {
    if (auto cached = read_cached_json(cache_file)) return std::move(*cached);
  }

  HttpRequest request;
  request.url = source.site + "/wall/data/" + std::string(name);
  request.limits.headers = source.header_timeout;
  request.limits.body = source.body_timeout;
  HttpResponse got = shared_http_client().get(request);
  std::string message;
  switch (got.outcome) {
    case HttpResponse::Outcome::body: {
      // got.body is copied into the by-value parameter, so the raw text is still there for the
      // store below. A body that is not valid JSON returns its error at once, with no store and no
      // cache fallback.
      auto text = sorted_compact_json(got.body);
      if (!text) return fail(std::string(name) + ": " + text.error());
      store_cache_file(cache_file, got.body);  // a failed store still serves the download
      return text;
    }
    case HttpResponse::Outcome::network:
      message = "network: " + got.network_error;
      break;
    case HttpResponse::Outcome::status:
      message = std::string(name) + ": HTTP " + status_text(got.status);
      break;
    case HttpResponse::Outcome::too_large:
      message = std::string(name) + ": too large";
      break;
  }
  // Network, status and size failures all reach this point. A cached copy of any age is served
  // here, and the page gets the message only when no copy can be read.
  if (auto cached = read_cached_json(cache_file)) return std::move(*cached);
  return fail(std::move(message));
}

}  // namespace vantello
