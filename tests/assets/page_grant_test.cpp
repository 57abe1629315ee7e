/*
 * Table-driven checks of page_grant_allows. It decides from a window label, the page's address and
 * a command name whether a page may invoke that command, and returns the refusal text when it may
 * not. Program commands pass everywhere. Plugin commands need both a window label the program owns
 * and a page on the program's exact origin. The autostart, opener and updater commands shown are
 * refused with their own text, and unknown names get a not-found message.
 */
#include "shell/bridge/page_grant.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vantello {
namespace {

// The program's own origin, passed as the last argument of every page_grant_allows call here.
constexpr std::string_view local = "vantello://localhost";
// Program commands are granted by name from any window and page. The two labels decide which
// windows count as the program's for plugin commands.
const ProgramPages kProgram{.commands = {"wall_data", "apply_wallpaper", "open_site"},
                            .settings_label = "settings",
                            .wall_label_prefix = "wall-"};

struct GrantCase {
  std::string_view label;
  std::string_view page;
  std::string_view command;
  std::string_view refusal;  // empty when allowed
};

// Prints label, page and command so a failing parameter can be identified.
std::ostream& operator<<(std::ostream& out, const GrantCase& c) {
  return out << c.label << ' ' << c.page << ' ' << c.command;
}

class PageGrant : public ::testing::TestWithParam<GrantCase> {};

TEST_P(PageGrant, AllowsOrRefusesWithItsText) {
  const auto& c = GetParam();
  auto result = page_grant_allows(kProgram, c.label, c.page, c.command, local);
  // An empty refusal means the case expects the command allowed; otherwise the refusal message
  // must match exactly.
  if (c.refusal.empty()) {
    EXPECT_TRUE(result.ok()) << result.error();
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageGrant,
    ::testing::Values(
        // the program's own commands, from any window and page
        GrantCase{"settings", "vantello://localhost/en/wall.html", "wall_data", ""},
        GrantCase{"wall-0", "vantello://localhost/zh-cn/wall.html", "apply_wallpaper", ""},
        GrantCase{"other", "https://example.com/", "open_site", ""},
        // event listening in both kinds of window, by full address or by origin
        GrantCase{"settings", "vantello://localhost/en/wall.html?p=s1", "plugin:event|listen", ""},
        GrantCase{"wall-0", "vantello://localhost/en/wall.html", "plugin:event|listen", ""},
        GrantCase{"wall-12", "vantello://localhost", "plugin:event|unlisten", ""},
        GrantCase{"wall-", "vantello://localhost/", "plugin:window|scale_factor", ""},
        GrantCase{"settings", "vantello://localhost/", "plugin:app|version", ""},
        // other windows, and labels that only look like ours
        GrantCase{"main", "vantello://localhost/", "plugin:event|listen",
                  "plugin:event|listen not allowed on window `main`"},
        GrantCase{"wall", "vantello://localhost/", "plugin:event|listen",
                  "plugin:event|listen not allowed on window `wall`"},
        GrantCase{"Settings", "vantello://localhost/", "plugin:event|listen",
                  "plugin:event|listen not allowed on window `Settings`"},
        GrantCase{"xwall-0", "vantello://localhost/", "plugin:event|listen",
                  "plugin:event|listen not allowed on window `xwall-0`"},
        // pages of any other origin get nothing of the grant
        GrantCase{"settings", "https://vantello.app/en/", "plugin:event|listen",
                  "plugin:event|listen not allowed for pages from `https://vantello.app`"},
        GrantCase{
            "wall-0", "vantello://localhost.example.com/", "plugin:event|listen",
            "plugin:event|listen not allowed for pages from `vantello://localhost.example.com`"},
        GrantCase{"wall-0", "vantello://localhost:8080/", "plugin:event|emit",
                  "plugin:event|emit not allowed for pages from `vantello://localhost:8080`"},
        GrantCase{"wall-0", "", "plugin:event|emit",
                  "plugin:event|emit not allowed for pages from ``"},
        // launch at login, the URL opener and the self-updater: never
        GrantCase{"settings", "vantello://localhost/", "plugin:autostart|enable",
                  "plugin:autostart|enable not allowed: launch at login is not granted to pages"},
        GrantCase{"wall-0", "vantello://localhost/", "plugin:opener|open_url",
                  "plugin:opener|open_url not allowed: the URL opener is not granted to pages"},
        GrantCase{"settings", "vantello://localhost/", "plugin:updater|download_and_install",
                  "plugin:updater|download_and_install not allowed: the self-updater is not "
                  "granted to pages"},
        // unknown names
        GrantCase{"settings", "vantello://localhost/", "plugin:event|listen_all",
                  "Command plugin:event|listen_all not found"},
        GrantCase{"settings", "vantello://localhost/", "plugin:fs|read_file",
                  "Command plugin:fs|read_file not found"},
        GrantCase{"settings", "vantello://localhost/", "WALL_DATA", "Command WALL_DATA not found"},
        GrantCase{"settings", "vantello://localhost/", "", "Command  not found"}));

// page_grant_commands lists the plugin commands the grant allows. The set folds any repeats, so
// the 92 counts distinct names.
TEST(PageGrant, CoversNinetyTwoDistinctCoreCommands) {
  auto commands = page_grant_commands();
  std::set<std::string_view> distinct(commands.begin(), commands.end());
  EXPECT_EQ(distinct.size(), 92u);
  // Each listed name has the plugin:namespace|command shape and is allowed for a wall window on
  // the program's origin, so the list and the grant agree.
  for (auto command : commands) {
    EXPECT_TRUE(command.starts_with("plugin:") && command.find('|') != std::string_view::npos)
        << command;
    EXPECT_TRUE(
        page_grant_allows(kProgram, "wall-3", "vantello://localhost/en/wall.html", command, local)
            .ok())
        << command;
  }
}

}  // namespace
}  // namespace vantello
