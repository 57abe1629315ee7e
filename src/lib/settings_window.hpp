#pragma once
// The one ordinary window of the program: the replay page with its picker.

#include "lib/app.hpp"

namespace vantello {

inline constexpr std::string_view kSettingsLabel = "settings";

// Brings an open settings window to the front, or builds one. Main thread. Failures are dropped.
void show_settings_window(App& app);

}  // namespace vantello
