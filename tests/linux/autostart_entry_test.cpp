/*
 * Checks the Linux login entry: the exact desktop-entry text it writes, how the executable path is
 * quoted, the rejection of line breaks, how an existing entry's text decides whether it is
 * enabled, and a full enable, read and disable cycle on a temp folder.
 */
#include "platform/linux/autostart_entry.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/linux/autostart.hpp"

namespace vantello {
namespace {

TEST(AutostartEntry, TextRunsTheExecutableWithTheAutostartArgument) {
  auto text = autostart_entry_text("VANTELLO", "/opt/vantello/brennamor");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=VANTELLO\n"
            "Exec=\"/opt/vantello/brennamor\" --autostart\nTerminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
}

// In the expected text, a quote, dollar sign or backtick is preceded by two backslashes, a
// backslash becomes four, and a percent sign is doubled.
TEST(AutostartEntry, ExecPathQuoting) {
  struct Case {
    const char* path;
    const char* exec_argument;
  };
  const Case cases[] = {
      {"/home/a b/brennamor", R"("/home/a b/brennamor")"},
      {"/home/x\"y/p", R"("/home/x\\"y/p")"},
      {"/home/$HOME/p", R"("/home/\\$HOME/p")"},
      {"/home/`id`/p", R"("/home/\\`id\\`/p")"},
      {"/home/back\\slash/p", R"("/home/back\\\\slash/p")"},
      {"/home/100%/p", R"("/home/100%%/p")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_exec_argument(c.path), c.exec_argument) << c.path;
}

TEST(AutostartEntry, PathWithLineBreakIsRefused) {
  // Refusing the line break stops the path from adding its own key line, such as Hidden, to the
  // entry.
  EXPECT_FALSE(autostart_entry_text("VANTELLO", "/tmp/a\nHidden=true").ok());
}

TEST(AutostartEntry, EnabledUnlessHidden) {
  struct Case {
    const char* text;
    bool enabled;
  };
  // Hidden counts even with spaces around the equals sign and a CRLF ending.
  // X-GNOME-Autostart-enabled=false also disables. Commented lines and keys under other groups are
  // ignored, and empty text counts as enabled.
  const Case cases[] = {
      {"[Desktop Entry]\nExec=x\n", true},
      {"[Desktop Entry]\nHidden=true\nExec=x\n", false},
      {"[Desktop Entry]\nHidden = true\r\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\n# Hidden=true\n", true},
      {"[Desktop Entry]\nExec=x\n[Desktop Action y]\nHidden=true\n", true},
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(autostart_entry_enabled(c.text), c.enabled) << c.text;
}

TEST(AutostartEntry, FileRoundTrip) {
  const auto folder =
      std::filesystem::path(::testing::TempDir()) / "autostart-roundtrip" / "autostart";
  // Clearing leftovers from an earlier run makes the first is_enabled start from no file.
  std::filesystem::remove_all(folder.parent_path());
  AutostartEntry entry(folder, "app.vantello.desktop", "VANTELLO");

  EXPECT_EQ(entry.is_enabled().value(), false);
  ASSERT_TRUE(entry.enable("/opt/v/brennamor").ok());
  // The given name already ends in .desktop, and the expected file adds another .desktop.
  EXPECT_EQ(entry.file(), folder / "app.vantello.desktop.desktop");
  EXPECT_EQ(entry.is_enabled().value(), true);

  // Appending Hidden=true to the written file must flip is_enabled to false without the entry's
  // help.
  std::ofstream(entry.file(), std::ios::app) << "Hidden=true\n";
  EXPECT_EQ(entry.is_enabled().value(), false);

  ASSERT_TRUE(entry.disable().ok());
  EXPECT_EQ(entry.is_enabled().value(), false);
  EXPECT_TRUE(entry.disable().ok()) << "removing an absent entry is not a failure";
  std::filesystem::remove_all(folder.parent_path());
}

TEST(AutostartEntry, UnwritableFolderFails) {
  const auto blocker = std::filesystem::path(::testing::TempDir()) / "autostart-blocker";
  std::filesystem::remove_all(blocker);
  // A regular file where the parent folder should be makes creating the folder fail, and so enable
  // fails.
  std::ofstream(blocker) << "a file where the folder should be";
  AutostartEntry entry(blocker / "autostart", "app.vantello.desktop", "VANTELLO");
  EXPECT_FALSE(entry.enable("/opt/v/brennamor").ok());
  std::filesystem::remove_all(blocker);
}

}  // namespace
}  // namespace vantello
