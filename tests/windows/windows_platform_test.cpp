/*
 * Tests the Windows Platform that make_windows_platform builds over a FakeWin32, plus the
 * quote_argument and UTF-16 helpers. make_platform hands ownership of the fake to the platform and
 * keeps a raw pointer, so a test can script and inspect the fake while the platform uses it. The
 * cases cover the autostart Run value, known folders, opening addresses, starting installers and
 * the wording of failures.
 */
#include "platform/windows/windows_platform.hpp"

#include <gtest/gtest.h>

#include "fake_win32.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/utf16.hpp"

namespace vantello {
namespace {

using win32::testing::FakeWin32;

struct Harness {
  // Owned by platform, and valid only while platform lives.
  FakeWin32* calls;
  std::unique_ptr<Platform> platform;
};

Harness make_platform() {
  auto calls = std::make_unique<FakeWin32>();
  // The pointer is taken before the move, because calls is empty afterwards.
  auto* raw = calls.get();
  return {raw, make_windows_platform(std::move(calls), "VANTELLO")};
}

TEST(WindowsPlatform, LaunchAtLoginIsTheProductsRunValue) {
  auto [calls, platform] = make_platform();
  EXPECT_EQ(platform->is_autostart_enabled().value(), false);
  ASSERT_TRUE(platform->enable_autostart().ok());
  // The value is the quoted executable path followed by --autostart, stored under the name passed
  // to make_windows_platform.
  EXPECT_EQ(calls->run_values.at(u"VANTELLO"),
            u"\"C:\\Program Files\\VANTELLO\\brennamor.exe\" --autostart");
  EXPECT_EQ(platform->is_autostart_enabled().value(), true);
  ASSERT_TRUE(platform->disable_autostart().ok());
  EXPECT_TRUE(calls->run_values.empty());
  // Deleting an absent value makes the fake return error_file_not_found, and the platform still
  // reports success.
  EXPECT_TRUE(platform->disable_autostart().ok()) << "turning off what is off is no failure";
}

TEST(WindowsPlatform, RunKeyFailuresAreReported) {
  auto [calls, platform] = make_platform();
  calls->run_key_error = 5;
  // Each failure is "Run key: " followed by error_text, which the fake renders as "error 5".
  EXPECT_EQ(platform->is_autostart_enabled().error(), "Run key: error 5");
  EXPECT_EQ(platform->enable_autostart().error(), "Run key: error 5");
  EXPECT_EQ(platform->disable_autostart().error(), "Run key: error 5");
}

TEST(WindowsPlatform, KnownFoldersOnlyWhenTheSystemNamesThem) {
  auto [calls, platform] = make_platform();
  // No folders are scripted yet, so the answer is nullopt.
  EXPECT_FALSE(platform->roaming_app_data());
  calls->folders[win32::KnownFolder::roaming_app_data] = u"C:\\Users\\\x00E9va\\AppData\\Roaming";
  calls->folders[win32::KnownFolder::local_app_data] = u"";
  EXPECT_EQ(platform->roaming_app_data()->u16string(), u"C:\\Users\\\x00E9va\\AppData\\Roaming");
  // An empty path counts as no folder.
  EXPECT_FALSE(platform->local_app_data());
}

TEST(WindowsPlatform, OpensAddressesAndStartsInstallers) {
  auto [calls, platform] = make_platform();
  // The UTF-8 address is converted to UTF-16 before shell_open, so the two bytes C3 A9 become the
  // single unit U+00E9.
  ASSERT_TRUE(platform->open_url("https://vantello.app/p?q=\xC3\xA9").ok());
  EXPECT_EQ(calls->opened, std::vector<std::u16string>{u"https://vantello.app/p?q=\x00E9"});

  // Every program by its full path: a package through the system folder's Windows Installer.
  EXPECT_TRUE(platform->can_start_installers());  // so an offered update is downloaded here
  calls->folders[win32::KnownFolder::system] = u"C:\\Windows\\system32";
  // An .exe starts itself and is quoted when its path has a space. An .MSI, matched regardless of
  // case, runs msiexec.exe from the system folder with /i and the package path.
  ASSERT_TRUE(
      platform->start_installer(std::u16string(u"C:\\Temp dir\\setup.exe"), {"/P", "/R"}).ok());
  ASSERT_TRUE(platform->start_installer(std::u16string(u"C:\\Temp\\setup.MSI"), {"/passive"}).ok());
  EXPECT_EQ(calls->applications,
            (std::vector<std::u16string>{u"C:\\Temp dir\\setup.exe",
                                         u"C:\\Windows\\system32\\msiexec.exe"}));
  EXPECT_EQ(calls->command_lines,
            (std::vector<std::u16string>{
                u"\"C:\\Temp dir\\setup.exe\" /P /R",
                u"C:\\Windows\\system32\\msiexec.exe /i C:\\Temp\\setup.MSI /passive"}));

  // Without the system folder no msiexec.exe is looked for anywhere else.
  calls->folders.erase(win32::KnownFolder::system);
  EXPECT_FALSE(platform->start_installer(std::u16string(u"C:\\Temp\\setup.msi"), {}).ok());
  // The failed start never reached create_process, so there are still two command lines.
  EXPECT_EQ(calls->command_lines.size(), 2u);

  calls->shell_open_succeeds = false;
  calls->create_process_succeeds = false;
  // Each failure joins a prefix with last_error_text: ShellExecuteW for addresses, and the
  // installer path for starts.
  EXPECT_EQ(platform->open_url("https://vantello.app").error(), "ShellExecuteW: Access is denied.");
  EXPECT_EQ(platform->start_installer(std::u16string(u"C:\\setup.exe"), {}).error(),
            "C:\\setup.exe: Access is denied.");
}

TEST(CommandLine, EveryArgumentComesBackWhole) {
  struct Case {
    std::u16string argument;
    std::u16string quoted;
  } cases[] = {
      {u"plain", u"plain"},
      {u"", u"\"\""},
      {u"two words", u"\"two words\""},
      {u"C:\\path\\", u"C:\\path\\"},
      {u"C:\\my dir\\", u"\"C:\\my dir\\\\\""},
      {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
      {u"a\\\"b", u"\"a\\\\\\\"b\""},
      {u"tab\there", u"\"tab\there\""},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::quote_argument(c.argument), c.quoted);
}

// utf8_lossy replaces each unpaired surrogate with U+FFFD, whose UTF-8 is EF BF BD, and
// utf8_strict rejects such strings. In the other direction, invalid UTF-8 such as a stray FF or a
// truncated C3 also becomes U+FFFD.
TEST(Utf16, ConvertsBothWays) {
  struct Case {
    std::u16string wide;
    std::string lossy;
    bool valid;
  } cases[] = {
      {u"abc", "abc", true},
      {u"\x00E9\x4E2D", "\xC3\xA9\xE4\xB8\xAD", true},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", true},
      {u"a\xD83D", "a\xEF\xBF\xBD", false},
      {u"\xDE00z", "\xEF\xBF\xBDz", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32::utf8_lossy(c.wide), c.lossy);
    EXPECT_EQ(win32::utf8_strict(c.wide).has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(win32::utf16_from_utf8(c.lossy), c.wide);
    }
  }
  EXPECT_EQ(win32::utf16_from_utf8("a\xFF"
                                   "b\xC3"),
            u"a\xFFFD"
            u"b\xFFFD");
}

}  // namespace
}  // namespace vantello
