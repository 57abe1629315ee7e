#pragma once
// Where the settings file lives for this user, and reading and saving it through the app.

#include <filesystem>
#include <optional>

#include "lib/app.hpp"
#include "lib/config.hpp"

namespace vantello {

// <roaming application data>/<identifier>/config.json; absent when the folder is unknown.
std::optional<std::filesystem::path> settings_path(App& app);
Config read_settings(App& app);
// Callers hold the config lock; a failure is dropped and the next change saves again.
void save_settings(App& app, const Config& config);

}  // namespace vantello
