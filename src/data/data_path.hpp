#pragma once
// The names of the data files: the layout of the site's data path and of the cache folder.

#include <string>
#include <string_view>

namespace vantello {

// The site's list of pros and their maps.
inline constexpr std::string_view kIndexFileName = "index.json";

// One pro's rounds on one map.
std::string replay_file_name(std::string_view sid, std::string_view map);

// A data file name keeps every cached file inside the cache folder and every request inside the
// site's data path: relative, no parent references, nothing that changes what an address means.
bool is_valid_data_path(std::string_view name);

}  // namespace vantello
