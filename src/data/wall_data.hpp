#pragma once
// The data job behind the page command `wall_data`: serves a data file from the disk cache while
// the copy is fresh, else downloads it from the site, stores it and serves it; a failed download
// falls back to the cached copy whatever its age.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace vantello {

// The local application-data folder, the identifier, "wall"; nothing when the folder is unknown.
std::optional<std::filesystem::path> wall_cache_folder(
    const std::optional<std::filesystem::path>& local_app_data, std::string_view identifier);

struct DataSource {
  std::string site;  // the site's base address; files live under "/wall/data/"
  std::chrono::seconds header_timeout{45};
  std::chrono::seconds body_timeout{45};
};

// The file's JSON value as compact text with every object's keys in ascending byte order, or an
// error text for the page. Blocks until done; runs on the blocking pool.
Result<std::string> fetch_wall_data(const std::filesystem::path& cache_folder,
                                    std::string_view name, const DataSource& source);

// The cached copy as compact sorted text; nothing when it is missing, not a regular file,
// unreadable or not JSON.
std::optional<std::string> read_cached_json(const std::filesystem::path& file);

}  // namespace vantello
