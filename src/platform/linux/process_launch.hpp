#pragma once
// Starting other programs: the desktop's handler for an address, and a detached installer.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace vantello {

// The desktop's default handler for the address, started directly with the address as one argument.
Status open_with_default_handler(std::string_view url);

// Runs `program` with `args` in a session of its own, so it outlives this process.
Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace vantello
