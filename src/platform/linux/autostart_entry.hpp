#pragma once
// The XDG autostart entry (a desktop entry file) that starts this program at login.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace vantello {

// The entry's whole text: runs `executable` with the single argument "--autostart". Fails for a
// path that a desktop entry cannot carry (a line break or a NUL).
Result<std::string> autostart_entry_text(std::string_view name,
                                         const std::filesystem::path& executable);

// One Exec argument quoted by the desktop entry rules, then escaped as a string value.
std::string quote_exec_argument(std::string_view argument);

// Whether an entry's text starts the program: an entry hidden by the user (Hidden=true, or
// X-GNOME-Autostart-enabled=false as desktop start-up settings write it) counts as off.
bool autostart_entry_enabled(std::string_view text);

}  // namespace vantello
