// The real Win32 call table, run under wine. Wine has no shell desktop, so the attachment test
// builds its own Progman, icon view and WorkerW windows and attaches a window to them.
// Wine's FindWindowExW only looks past a child-after window of the class it searches for, so the
// layout in which Progman itself holds the icon view is checked against the fake table only.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/build_info.hpp"
#include "platform/windows/desktop_attachment.hpp"
#include "platform/windows/foreground.hpp"
#include "platform/windows/ui_languages.hpp"
#include "platform/windows/win32_api.hpp"
#include "platform/windows/window_icon.hpp"
#include "platform/windows/windows_platform.hpp"

namespace vantello {
namespace {

// Every 0x052C message any test window receives, as wparam and lparam pairs; each Desktop clears
// it, and the tests compare it with the expected pairs.
std::vector<std::pair<WPARAM, LPARAM>> progman_messages;

// Creates a 640 by 480 window of a class registered by register_class; a null result is what the
// attachment test checks for the wallpaper.
HWND make_window(const wchar_t* class_name, HWND parent, DWORD style) {
  return CreateWindowExW(0, class_name, L"", style, 0, 0, 640, 480, parent, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// What the shell does on the first 0x052C message: the icon view moves into a new WorkerW, and an
// empty WorkerW follows that one in z-order, behind the icons.
struct ShellResponse {
  // True only for the shell_spawns_workerw layout, so the other layouts never grow extra WorkerW
  // windows.
  bool spawn = false;
  HWND icon_view = nullptr;
  HWND holder = nullptr;
  HWND behind = nullptr;
} shell_response;

// Window procedure for every test class. It logs each 0x052C message, and only while spawn is set
// and no holder exists yet does it imitate the shell. Everything, including that message, still
// goes on to DefWindowProcW.
LRESULT CALLBACK desktop_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == 0x052C) {
    progman_messages.emplace_back(wparam, lparam);
    // Checking holder makes the spawn happen once, so the second message of an attachment creates
    // nothing more.
    if (shell_response.spawn && shell_response.holder == nullptr) {
      // A newly created top-level window goes above earlier ones, so creating behind before holder
      // leaves behind next after holder in z-order.
      shell_response.behind = make_window(L"WorkerW", nullptr, WS_POPUP | WS_VISIBLE);
      shell_response.holder = make_window(L"WorkerW", nullptr, WS_POPUP | WS_VISIBLE);
      SetParent(shell_response.icon_view, shell_response.holder);
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Registers a class that uses desktop_procedure. Registering a name again fails and the result is
// ignored, so each Desktop and each test can register the same names freely.
void register_class(const wchar_t* name) {
  WNDCLASSW description{};
  description.lpfnWndProc = desktop_procedure;
  description.hInstance = GetModuleHandleW(nullptr);
  description.lpszClassName = name;
  RegisterClassW(&description);
}

// Passes an HWND to the call table by reinterpreting its pointer value as the table's handle type.
win32::Handle handle(HWND window) {
  return reinterpret_cast<win32::Handle>(window);
}

// shell_spawns_workerw imitates the shell's reply to the message, workerw_inside_progman gives
// Progman a hidden WorkerW child, and progman_only leaves Progman holding just the icon view.
enum class Layout { shell_spawns_workerw, workerw_inside_progman, progman_only };

// Builds one window arrangement and destroys it at scope end, resetting the shared shell_response
// so that successive desktops do not see each other's windows.
struct Desktop {
  HWND progman = nullptr;
  HWND icon_view = nullptr;
  HWND inner_workerw = nullptr;
  HWND wallpaper = nullptr;

  // Progman and the wallpaper are top-level popups and the icon view is a visible child of
  // Progman. The wallpaper starts hidden, so the visibility check after attachment means
  // something.
  explicit Desktop(Layout layout) {
    for (const wchar_t* name : {L"Progman", L"WorkerW", L"SHELLDLL_DefView", L"VantelloTestWall"}) {
      register_class(name);
    }
    progman = make_window(L"Progman", nullptr, WS_POPUP | WS_VISIBLE);
    icon_view = make_window(L"SHELLDLL_DefView", progman, WS_CHILD | WS_VISIBLE);
    if (layout == Layout::workerw_inside_progman)
      inner_workerw = make_window(L"WorkerW", progman, WS_CHILD);
    wallpaper = make_window(L"VantelloTestWall", nullptr, WS_POPUP);
    shell_response = {layout == Layout::shell_spawns_workerw, icon_view, nullptr, nullptr};
    progman_messages.clear();
  }
  ~Desktop() {
    // Destroying Progman also destroys its children, the icon view and any inner WorkerW. An icon
    // view moved into holder is destroyed with holder.
    for (HWND window : {wallpaper, shell_response.behind, shell_response.holder, progman}) {
      if (window != nullptr) DestroyWindow(window);
    }
    shell_response = {};
  }
};

TEST(Win32Attachment, JoinsTheWorkerWBehindTheIconsAtVirtualScreenCoordinates) {
  Desktop desktop(Layout::shell_spawns_workerw);
  ASSERT_NE(desktop.wallpaper, nullptr);
  auto calls = win32::make_win32_calls();
  // The target rectangle is offset from the virtual screen origin by 40 and 30, so inside its new
  // parent the wallpaper should sit at 40, 30.
  const int origin_x = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int origin_y = GetSystemMetrics(SM_YVIRTUALSCREEN);

  auto attached = win32::attach_behind_icons(*calls, handle(desktop.wallpaper),
                                             {origin_x + 40, origin_y + 30, 320, 200});
  ASSERT_TRUE(attached.ok()) << attached.error();

  // Exactly two messages reach Progman, in this order.
  EXPECT_EQ(progman_messages, (std::vector<std::pair<WPARAM, LPARAM>>{{0x0D, 1}, {0, 0}}));
  ASSERT_NE(shell_response.behind, nullptr);
  EXPECT_EQ(GetAncestor(desktop.wallpaper, GA_PARENT), shell_response.behind);
  EXPECT_TRUE(GetWindowLongW(desktop.wallpaper, GWL_STYLE) & WS_VISIBLE);
  RECT inside{};
  GetWindowRect(desktop.wallpaper, &inside);
  // Maps both corners of the screen rectangle into behind's client coordinates; the count 2 treats
  // the RECT as two POINTs.
  MapWindowPoints(HWND_DESKTOP, shell_response.behind, reinterpret_cast<POINT*>(&inside), 2);
  EXPECT_EQ(inside.left, 40);
  EXPECT_EQ(inside.top, 30);
  EXPECT_EQ(inside.right - inside.left, 320);
  EXPECT_EQ(inside.bottom - inside.top, 200);
}

// Each block owns its own Desktop, so the first one is torn down before the second is built.
// Neither spawns a WorkerW, so the search falls back first to Progman's WorkerW child and then to
// Progman itself.
TEST(Win32Attachment, FallsBackToAWorkerWInsideProgmanThenToProgman) {
  {
    Desktop desktop(Layout::workerw_inside_progman);
    auto calls = win32::make_win32_calls();
    ASSERT_TRUE(
        win32::attach_behind_icons(*calls, handle(desktop.wallpaper), {0, 0, 320, 200}).ok());
    EXPECT_EQ(GetAncestor(desktop.wallpaper, GA_PARENT), desktop.inner_workerw);
  }
  {
    Desktop desktop(Layout::progman_only);
    auto calls = win32::make_win32_calls();
    ASSERT_TRUE(
        win32::attach_behind_icons(*calls, handle(desktop.wallpaper), {0, 0, 320, 200}).ok());
    EXPECT_EQ(GetAncestor(desktop.wallpaper, GA_PARENT), desktop.progman);
  }
}

// Without a Desktop no Progman window exists, so the error must be "Progman: " followed by some
// system text, and no message may be sent.
TEST(Win32Attachment, WithoutProgmanNothingIsSentAndTheErrorSaysSo) {
  register_class(L"VantelloTestWall");
  HWND wallpaper = make_window(L"VantelloTestWall", nullptr, WS_POPUP);
  progman_messages.clear();
  auto calls = win32::make_win32_calls();
  auto attached = win32::attach_behind_icons(*calls, handle(wallpaper), {0, 0, 320, 200});
  ASSERT_FALSE(attached.ok());
  // rfind from position 0 can only match at the start, so this is a prefix check.
  EXPECT_EQ(attached.error().rfind("Progman: ", 0), 0u) << attached.error();
  EXPECT_GT(attached.error().size(), std::string("Progman: ").size());
  EXPECT_TRUE(progman_messages.empty());
  DestroyWindow(wallpaper);
}

// A visible popup of exactly the monitor's size counts as fullscreen. One pixel narrower does not
// count, and neither does a full-size window of class WorkerW.
TEST(Win32Foreground, AWindowCoveringItsMonitorCountsUnlessItIsTheDesktop) {
  for (const wchar_t* name : {L"VantelloTestGame", L"WorkerW"}) register_class(name);
  MONITORINFO primary{};
  primary.cbSize = sizeof(primary);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary));
  const RECT& screen = primary.rcMonitor;
  struct Case {
    const wchar_t* class_name;
    int short_by;
    bool fullscreen;
  } cases[] = {
      {L"VantelloTestGame", 0, true}, {L"VantelloTestGame", 1, false}, {L"WorkerW", 0, false}};
  auto calls = win32::make_win32_calls();
  for (const auto& c : cases) {
    HWND window =
        CreateWindowExW(0, c.class_name, L"", WS_POPUP | WS_VISIBLE, screen.left, screen.top,
                        screen.right - screen.left - c.short_by, screen.bottom - screen.top,
                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(window);
    // is_fullscreen_foreground reads the foreground window, so the test first confirms that the
    // new window holds it.
    ASSERT_EQ(GetForegroundWindow(), window);
    EXPECT_EQ(win32::is_fullscreen_foreground(*calls), c.fullscreen) << c.short_by;
    DestroyWindow(window);
  }
}

TEST(Win32System, PowerLanguagesAndFoldersAnswer) {
  auto calls = win32::make_win32_calls();
  win32::PowerStatus power;
  ASSERT_TRUE(calls->get_system_power_status(&power));
  // Only these three values are accepted from the power status call.
  EXPECT_TRUE(power.ac_line_status == 0 || power.ac_line_status == 1 ||
              power.ac_line_status == 255);

  const auto languages = win32::preferred_ui_languages(*calls);
  ASSERT_FALSE(languages.empty());
  EXPECT_EQ(languages.front(), "zh-TW") << "the run sets LC_ALL=zh_TW.UTF-8";

  auto platform = make_windows_platform(win32::make_win32_calls(), "VANTELLO");
  const auto roaming = platform->roaming_app_data();
  const auto local = platform->local_app_data();
  ASSERT_TRUE(roaming && local);
  // Only the last path component is checked, because the folders above it depend on the user
  // profile.
  EXPECT_EQ(roaming->filename(), "Roaming");
  EXPECT_EQ(local->filename(), "Local");
}

TEST(Win32System, LaunchAtLoginWritesTheRunValue) {
  auto platform = make_windows_platform(win32::make_win32_calls(), "VANTELLO");
  // Disabling first gives a known start, and disabling again at the end leaves the Run value
  // removed.
  ASSERT_TRUE(platform->disable_autostart().ok());
  EXPECT_EQ(platform->is_autostart_enabled().value(), false);
  ASSERT_TRUE(platform->enable_autostart().ok());
  EXPECT_EQ(platform->is_autostart_enabled().value(), true);

  wchar_t value[1024] = {};
  DWORD bytes = sizeof(value);
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                         L"VANTELLO", RRF_RT_REG_SZ, nullptr, value, &bytes),
            ERROR_SUCCESS);
  wchar_t executable[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, executable, MAX_PATH);
  // The stored command is the quoted path of this test executable followed by --autostart, so a
  // path with spaces stays one argument.
  EXPECT_EQ(std::wstring(value), L"\"" + std::wstring(executable) + L"\" --autostart");

  ASSERT_TRUE(platform->disable_autostart().ok());
  EXPECT_EQ(platform->is_autostart_enabled().value(), false);
}

TEST(Win32System, StartsAProgramAndReportsAMissingOne) {
  auto platform = make_windows_platform(win32::make_win32_calls(), "VANTELLO");
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const std::filesystem::path cmd = std::filesystem::path(system) / "cmd.exe";
  // cmd.exe with /c "exit 0" starts and ends at once. A missing program's error must contain its
  // file name followed by ": ".
  EXPECT_TRUE(platform->start_installer(cmd, {"/c", "exit 0"}).ok());
  auto missing = platform->start_installer(std::filesystem::path(system) / "no such setup.exe", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("no such setup.exe: "), std::string::npos) << missing.error();

  // Packages go to Windows Installer in this folder, by full path.
  auto calls = win32::make_win32_calls();
  const auto folder = calls->known_folder(win32::KnownFolder::system);
  ASSERT_TRUE(folder);
  // _wcsicmp ignores case, so the two ways of asking for the system folder may differ in letter
  // case.
  EXPECT_EQ(_wcsicmp(std::wstring(folder->begin(), folder->end()).c_str(), system), 0);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(*folder) / "msiexec.exe"));
}

TEST(Win32Resources, TheApplicationIconLoadsWithItsTransparency) {
  auto calls = win32::make_win32_calls();
  auto icon = win32::default_window_icon(*calls);
  ASSERT_TRUE(icon.ok()) << icon.error();
  const auto side = static_cast<std::uint32_t>(GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(icon->width, side);
  EXPECT_EQ(icon->height, static_cast<std::uint32_t>(GetSystemMetrics(SM_CYICON)));
  // Pixels take four bytes each, with alpha as the fourth, so a 32 by 32 icon needs 32 * 32 * 4 =
  // 4096 bytes.
  ASSERT_EQ(icon->pixels.size(), std::size_t(icon->width) * icon->height * 4);
  auto alpha = [&](std::uint32_t x, std::uint32_t y) {
    return icon->pixels[(y * icon->width + x) * 4 + 3];
  };
  // A fully transparent corner and an opaque centre show that the alpha channel survived loading.
  EXPECT_EQ(alpha(0, 0), 0) << "rounded corner";
  EXPECT_EQ(alpha(icon->width / 2, icon->height / 2), 255) << "centre";
}

std::wstring version_string(const std::vector<char>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr)
    return L"<none>";
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(Win32Resources, VersionBlockAndManifest) {
  wchar_t executable[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, executable, MAX_PATH);
  const DWORD size = GetFileVersionInfoSizeW(executable, nullptr);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(executable, 0, size, block.data()));
  // Widened character by character, which matches only while the version text is plain ASCII.
  const std::wstring version(vantello::kProgramVersion.begin(), vantello::kProgramVersion.end());
  const std::pair<const wchar_t*, std::wstring> expected[] = {
      {L"CompanyName", L"vantello"}, {L"FileDescription", L"VANTELLO"},
      {L"ProductName", L"VANTELLO"}, {L"FileVersion", version},
      {L"ProductVersion", version},
  };
  for (const auto& [name, value] : expected) {
    EXPECT_EQ(version_string(block, name), value) << std::string(name, name + wcslen(name));
  }

  // Resource id 1 of type 24 must exist, and its text must name the common-controls assembly at
  // the version shown.
  HRSRC manifest = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  const auto* text = static_cast<const char*>(LockResource(LoadResource(nullptr, manifest)));
  const std::string body(text, SizeofResource(nullptr, manifest));
  EXPECT_NE(body.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);

  HRSRC group = FindResourceW(nullptr, MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(14));
  ASSERT_NE(group, nullptr);
  // GRPICONDIR: reserved, type, count, then 14-byte entries starting with width and height.
  const auto* directory =
      static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, group)));
  std::vector<int> sides;
  // The count is a little-endian 16-bit value. With 6 entries they start at bytes 6, 20, 34, 48,
  // 62 and 76, and only each entry's width byte is read.
  const int count = directory[4] | (directory[5] << 8);
  for (int i = 0; i < count; ++i) {
    const int side = directory[6 + 14 * i];
    // One byte cannot hold 256, so a stored 0 is read as 256.
    sides.push_back(side == 0 ? 256 : side);
  }
  EXPECT_EQ(sides, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

}  // namespace
}  // namespace vantello
