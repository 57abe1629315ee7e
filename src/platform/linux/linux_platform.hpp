#pragma once
// The Platform of a Linux desktop session on X11.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace vantello {

struct LinuxPlatformSettings {
  std::string identifier;    // names the autostart entry
  std::string product_name;  // the entry's Name
  std::filesystem::path power_supply_root = "/sys/class/power_supply";
  // The XDG autostart folder of the user's configuration home when not given.
  std::optional<std::filesystem::path> autostart_folder;
};

std::unique_ptr<Platform> make_linux_platform(LinuxPlatformSettings settings);

}  // namespace vantello
