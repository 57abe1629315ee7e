/*
 * Scans the kernel's power-supply directory, which has one subfolder per supply, and sorts each
 * supply by its type attribute. Mains supplies decide the answer whenever one exists; system
 * batteries decide it only when none does.
 */
#include "platform/linux/power_supply.hpp"

#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace vantello {

namespace {

std::optional<std::string> read_attribute(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // getline has already dropped the newline; this strips a trailing carriage return or spaces so
  // that "1 " compares as "1".
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

}  // namespace

bool on_battery_from_sysfs(const std::filesystem::path& power_supply_root) {
  std::error_code error;
  std::filesystem::directory_iterator entries(power_supply_root, error);
  if (error) return false;

  bool mains_seen = false;
  bool mains_online = false;
  bool mains_unknown = false;
  bool battery_discharging = false;
  for (const auto& entry : entries) {
    const auto supply = entry.path();
    const auto type = read_attribute(supply / "type");
    if (!type) continue;
    if (*type == "Mains") {
      mains_seen = true;
      const auto online = read_attribute(supply / "online");
      // An unreadable file or any value other than 0 and 1 marks the mains state unknown, which
      // later forces the answer to false.
      if (!online || (*online != "0" && *online != "1"))
        mains_unknown = true;
      else if (*online == "1")
        mains_online = true;
    } else if (*type == "Battery") {
      // Batteries of mice and keyboards report scope "Device"; they say nothing about this machine.
      if (read_attribute(supply / "scope") == std::optional<std::string>("Device")) continue;
      if (read_attribute(supply / "status") == std::optional<std::string>("Discharging")) {
        battery_discharging = true;
      }
    }
  }
  // Example: a mains supply reading 0 with a discharging battery gives true; adding a second mains
  // supply reading 1 gives false.
  if (mains_seen) return !mains_online && !mains_unknown;
  return battery_discharging;
}

}  // namespace vantello
