#pragma once
// The Win32 calls the Windows platform layer makes, as a table. The real table (win32_api.cpp) only
// exists in the Windows build; the algorithms above it are portable so tests can hand them a fake
// table and check every step on any system. Win32 types are reduced to the few fields we read.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantello::win32 {

// HWND, HMONITOR, HMODULE, HICON and HBITMAP alike; 0 is the null handle.
using Handle = std::uintptr_t;

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// MONITORINFO: cb_size is passed through, so it must be set before the call.
struct MonitorInfo {
  std::uint32_t cb_size = 0;
  Rect monitor;
  Rect work;
  std::uint32_t flags = 0;
};

// SYSTEM_POWER_STATUS.
struct PowerStatus {
  std::uint8_t ac_line_status = 0;
  std::uint8_t battery_flag = 0;
  std::uint8_t battery_life_percent = 0;
  std::uint8_t system_status_flag = 0;
  std::uint32_t battery_life_time = 0;
  std::uint32_t battery_full_life_time = 0;
};

// The two bitmaps of ICONINFO; the caller owns both.
struct IconBitmaps {
  Handle color = 0;
  Handle mask = 0;
};

// `system`: the system folder (System32), where Windows keeps its own programs.
enum class KnownFolder { roaming_app_data, local_app_data, system };

// Win32 error codes the algorithms tell apart.
inline constexpr long error_success = 0;
inline constexpr long error_file_not_found = 2;

class Calls {
 public:
  virtual ~Calls() = default;

  // kernel32: the calling thread's last error, as the system words it.
  virtual std::string last_error_text() = 0;
  virtual std::string error_text(long code) = 0;

  // user32: the desktop's window layer.
  virtual Handle find_window(std::u16string_view class_name) = 0;  // no window name
  virtual Handle find_window_ex(Handle parent, Handle child_after,
                                std::u16string_view class_name) = 0;
  virtual bool send_message_timeout(Handle window, std::uint32_t message, std::uintptr_t wparam,
                                    std::intptr_t lparam, std::uint32_t flags,
                                    std::uint32_t timeout_ms, std::uintptr_t* result) = 0;
  virtual bool enum_windows(const std::function<bool(Handle)>& visit) = 0;
  virtual Handle set_parent(Handle child, Handle parent) = 0;
  virtual int get_system_metrics(int index) = 0;
  virtual bool set_window_pos(Handle window, Handle insert_after, int x, int y, int cx, int cy,
                              std::uint32_t flags) = 0;

  // The foreground window and its monitor; shell32's notification state; power.
  virtual long query_user_notification_state(int* state) = 0;  // HRESULT
  virtual Handle get_foreground_window() = 0;
  virtual int get_class_name(Handle window, char16_t* buffer, int length) = 0;
  virtual bool get_window_rect(Handle window, Rect* rect) = 0;
  virtual Handle monitor_from_window(Handle window, std::uint32_t flags) = 0;
  virtual bool get_monitor_info(Handle monitor, MonitorInfo* info) = 0;
  virtual bool get_system_power_status(PowerStatus* status) = 0;

  // GetUserPreferredUILanguages: a null buffer asks for the needed length.
  virtual bool get_user_preferred_ui_languages(std::uint32_t flags, std::uint32_t* count,
                                               char16_t* buffer, std::uint32_t* length) = 0;

  // The program's own module, its icon resources and the bitmaps behind an icon.
  virtual Handle get_module_handle() = 0;
  virtual Handle load_icon(Handle module, std::uint16_t resource_id, int cx,
                           int cy) = 0;  // LoadImageW
  virtual bool get_icon_info(Handle icon, IconBitmaps* bitmaps) = 0;
  // GetDIBits as a top-down, 32 bits per pixel image of width x height; returns the lines read.
  virtual int get_dib_bits(Handle bitmap, int width, int height, std::uint8_t* pixels) = 0;
  virtual void delete_object(Handle object) = 0;
  virtual void destroy_icon(Handle icon) = 0;
  virtual std::u16string module_file_name() = 0;

  // SHGetKnownFolderPath.
  virtual std::optional<std::u16string> known_folder(KnownFolder folder) = 0;

  // Values of HKCU\Software\Microsoft\Windows\CurrentVersion\Run; each returns a Win32 error code.
  virtual long get_run_value(std::u16string_view name, std::u16string* value) = 0;
  virtual long set_run_value(std::u16string_view name, std::u16string_view value) = 0;
  virtual long delete_run_value(std::u16string_view name) = 0;

  // ShellExecuteW with the "open" verb.
  virtual bool shell_open(std::u16string_view target) = 0;
  // CreateProcessW with the program's full path as the application name, so no search order is
  // consulted; detached from this process; handles closed at once.
  virtual bool create_process(std::u16string application, std::u16string command_line) = 0;
};

}  // namespace vantello::win32
