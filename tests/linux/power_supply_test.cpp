/*
 * Tests `on_battery_from_sysfs`, which reads a power supply folder tree with one folder per supply
 * and one file per attribute. Each case writes a fake tree under a temporary folder and compares
 * the answer. The cases show the rules: an online mains supply means not on battery, and mains
 * present but all offline means on battery even with a full battery. Without mains, only a
 * discharging battery counts; a device-scope battery, a USB supply, garbled or missing values and
 * an empty or missing root all give false.
 */
#include "platform/linux/power_supply.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace vantello {
namespace {

// supply name -> attribute name -> content (with the kernel's trailing line break).
using FakeTree = std::map<std::string, std::map<std::string, std::string>>;

struct PowerCase {
  std::string name;
  FakeTree tree;
  bool on_battery;
};

class PowerSupplyTest : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerSupplyTest, ReadsTheTree) {
  // The folder name includes the case name so cases never share files. Clearing first removes
  // leftovers of an earlier run.
  const auto root = std::filesystem::path(::testing::TempDir()) / ("power-" + GetParam().name);
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  for (const auto& [supply, attributes] : GetParam().tree) {
    std::filesystem::create_directories(root / supply);
    for (const auto& [attribute, content] : attributes) {
      // Content is written as given, trailing line break included, so the reader must strip it.
      std::ofstream(root / supply / attribute) << content;
    }
  }
  EXPECT_EQ(on_battery_from_sysfs(root), GetParam().on_battery);
  std::filesystem::remove_all(root);
}

// A mains supply reported offline next to a discharging battery.
const FakeTree kLaptopUnplugged = {
    {"AC", {{"type", "Mains\n"}, {"online", "0\n"}}},
    {"BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}}},
};

// The name generator makes each case name the test name, which is why the names use only letters
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PowerSupplyTest,
    ::testing::Values(
        PowerCase{"empty", {}, false}, PowerCase{"mains_offline", kLaptopUnplugged, true},
        PowerCase{"mains_online",
                  {{"AC", {{"type", "Mains\n"}, {"online", "1\n"}}},
                   {"BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}}}},
                  false},
        PowerCase{"mains_offline_battery_full",
                  {{"AC", {{"type", "Mains\n"}, {"online", "0\n"}}},
                   {"BAT0", {{"type", "Battery\n"}, {"status", "Full\n"}}}},
                  true},
        PowerCase{"one_of_two_mains_online",
                  {{"AC0", {{"type", "Mains\n"}, {"online", "0\n"}}},
                   {"AC1", {{"type", "Mains\n"}, {"online", "1\n"}}}},
                  false},
        PowerCase{"mains_without_online", {{"AC", {{"type", "Mains\n"}}}}, false},
        PowerCase{
            "mains_online_garbled", {{"AC", {{"type", "Mains\n"}, {"online", "2\n"}}}}, false},
        PowerCase{"no_mains_battery_discharging",
                  {{"BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}}}},
                  true},
        PowerCase{"no_mains_battery_charging",
                  {{"BAT0", {{"type", "Battery\n"}, {"status", "Charging\n"}}}},
                  false},
        PowerCase{"no_mains_battery_status_unknown",
                  {{"BAT0", {{"type", "Battery\n"}, {"status", "Unknown\n"}}}},
                  false},
        PowerCase{"mouse_battery_only",
                  {{"hidpp_battery_0",
                    {{"type", "Battery\n"}, {"scope", "Device\n"}, {"status", "Discharging\n"}}}},
                  false},
        PowerCase{"usb_supply_is_not_mains",
                  {{"ucsi-source-psy", {{"type", "USB\n"}, {"online", "0\n"}}}},
                  false},
        PowerCase{"supply_without_type", {{"weird", {{"online", "0\n"}}}}, false}),
    [](const auto& info) { return info.param.name; });

// A root that does not exist reads as not on battery rather than failing.
TEST(PowerSupply, MissingRootIsNotOnBattery) {
  EXPECT_FALSE(on_battery_from_sysfs("/nonexistent/power_supply"));
}

}  // namespace
}  // namespace vantello
