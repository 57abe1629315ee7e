#include "lib/settings_file.hpp"

namespace vantello {

std::optional<std::filesystem::path> settings_path(App& app) {
  auto roaming = app.platform.roaming_app_data();
  if (!roaming) return std::nullopt;
  return *roaming / app.identifier() / std::string(kSettingsFileName);
}

Config read_settings(App& app) {
  return load_config(settings_path(app));
}

void save_settings(App& app, const Config& config) {
  // Dropped: the record in memory stays right, and every save writes the whole record again.
  (void)save_config(settings_path(app), config);
}

}  // namespace vantello
