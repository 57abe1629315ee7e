/*
 * Checks page_bridge_scripts against the script files in VANTELLO_BRIDGE_DIR and against
 * page_grant_allows. The first test pins the count and order of the four scripts to those files
 * byte for byte. The second pulls every quoted plugin command literal out of the scripts and asks
 * the grant whether a settings page on the program's origin may send it.
 */
#include "shell/bridge/page_bridge_scripts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "shell/bridge/page_grant.hpp"

namespace vantello {
namespace {

const std::filesystem::path bridge_dir = VANTELLO_BRIDGE_DIR;
// No program commands are listed, so only the grant's rules for plugin commands decide each
// verdict.
const ProgramPages kProgram{
    .commands = {}, .settings_label = "settings", .wall_label_prefix = "wall-"};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PageBridgeScripts, AreTheFourScriptsInOrder) {
  auto scripts = page_bridge_scripts();
  const char* files[] = {"page_bridge.js", "autostart_bridge.js", "opener_bridge.js",
                         "updater_bridge.js"};
  ASSERT_EQ(scripts.size(), std::size(files));
  for (std::size_t i = 0; i < scripts.size(); ++i)
    EXPECT_EQ(scripts[i], read_file(bridge_dir / files[i])) << files[i];
}

// Every shell command a script can send must be one the grant knows: event listening goes through
// for our windows, the three namespaces are refused as not granted rather than as unknown names.
TEST(PageBridgeScripts, CommandsTheyNameAreJudgedByTheGrant) {
  // Captures the text inside single quotes, e.g. 'plugin:event|listen' gives plugin:event|listen.
  // Names written in double quotes or built at run time are not seen.
  const std::regex command_literal("'(plugin:[a-z_]+\\|[a-z_]+)'");
  std::size_t seen = 0;
  for (auto script : page_bridge_scripts()) {
    std::string text(script);
    for (std::sregex_iterator it(text.begin(), text.end(), command_literal), end; it != end; ++it) {
      std::string command = (*it)[1];
      ++seen;
      auto verdict = page_grant_allows(kProgram, "settings", "vantello://localhost/en/wall.html",
                                       command, "vantello://localhost");
      if (command.starts_with("plugin:event|")) {
        EXPECT_TRUE(verdict.ok()) << command << ": " << verdict.error();
      } else {
        ASSERT_FALSE(verdict.ok()) << command;
        EXPECT_NE(verdict.error().find("is not granted to pages"), std::string::npos)
            << verdict.error();
      }
    }
  }
  // Requiring at least two matches guards against a pattern that silently finds nothing and lets
  // the loop pass vacuously.
  EXPECT_GE(seen, 2u) << "no command names found in the scripts";
}

}  // namespace
}  // namespace vantello
