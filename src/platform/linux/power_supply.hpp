#pragma once
// Power source from the kernel's power-supply class (/sys/class/power_supply).

#include <filesystem>

namespace vantello {

// True only when a mains supply exists and none of them is online, or when no mains supply exists
// and a system battery is discharging. Anything unreadable or unknown counts as not on battery.
bool on_battery_from_sysfs(const std::filesystem::path& power_supply_root);

}  // namespace vantello
