#pragma once
// Zip archives built in memory for installer tests.

#include <string>
#include <utility>
#include <vector>

namespace vantello::testing_support {

// Entries in order: name, contents.
std::string zip_archive(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace vantello::testing_support
