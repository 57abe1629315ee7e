#pragma once
#include <string_view>

namespace vantello {

// A data file name keeps every cached file inside the cache folder and every request inside the
// site's data path: relative, no parent references, nothing that changes what an address means.
bool is_valid_data_path(std::string_view name);

}  // namespace vantello
