/*
 * Implements Calls over the real Win32 functions. Each method converts its portable arguments,
 * such as char16_t text, Handle values and the Rect, MonitorInfo and PowerStatus records, into
 * Windows types, makes the call, and converts the answer back. The registry methods all work on
 * the Run key under HKEY_CURRENT_USER. make_win32_calls hands out one instance as a Calls.
 */
#include "platform/windows/win32_api.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: the shell headers rely on its definitions.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/windows/utf16.hpp"

namespace vantello::win32 {

namespace {

constexpr wchar_t run_key_path[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// wchar_t is 16 bits on Windows, so copying unit by unit leaves the UTF-16 text unchanged.
std::wstring wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}
// Handles and Windows handle pointers convert both ways by reinterpret_cast; the template argument
// names the handle's struct, such as HWND__ for a window.
template <class T>
T* as(Handle handle) {
  return reinterpret_cast<T*>(handle);
}
template <class T>
Handle handle_of(T* pointer) {
  return reinterpret_cast<Handle>(pointer);
}

// The system allocates the message buffer, and it is freed with LocalFree. Trailing line breaks
// and spaces are trimmed. A code with no text yields "error " followed by the number.
std::string system_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (length > 0 && buffer != nullptr) text.assign(buffer, buffer + length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
    text.pop_back();
  if (text.empty()) return "error " + std::to_string(code);
  return utf8_lossy(text);
}

// EnumWindows callback: the LPARAM is the address of the std::function given to enum_windows,
// which lives through the whole synchronous enumeration, and returning FALSE stops the
// enumeration.
BOOL CALLBACK visit_window(HWND window, LPARAM context) {
  const auto& visit = *reinterpret_cast<const std::function<bool(Handle)>*>(context);
  return visit(handle_of(window)) ? TRUE : FALSE;
}

class Win32Api final : public Calls {
 public:
  std::string last_error_text() override { return system_text(GetLastError()); }
  std::string error_text(long code) override { return system_text(static_cast<DWORD>(code)); }

  Handle find_window(std::u16string_view class_name) override {
    return handle_of(FindWindowW(wide(class_name).c_str(), nullptr));
  }
  Handle find_window_ex(Handle parent, Handle child_after,
                        std::u16string_view class_name) override {
    return handle_of(FindWindowExW(as<HWND__>(parent), as<HWND__>(child_after),
                                   wide(class_name).c_str(), nullptr));
  }
  // The answer is written out even when the send fails or times out; the return value only says
  // whether SendMessageTimeoutW returned nonzero.
  bool send_message_timeout(Handle window, std::uint32_t message, std::uintptr_t wparam,
                            std::intptr_t lparam, std::uint32_t flags, std::uint32_t timeout_ms,
                            std::uintptr_t* result) override {
    DWORD_PTR answer = 0;
    const LRESULT sent =
        SendMessageTimeoutW(as<HWND__>(window), message, static_cast<WPARAM>(wparam),
                            static_cast<LPARAM>(lparam), flags, timeout_ms, &answer);
    *result = answer;
    return sent != 0;
  }
  // The visitor is passed by address through LPARAM and unwrapped again in visit_window.
  bool enum_windows(const std::function<bool(Handle)>& visit) override {
    return EnumWindows(visit_window, reinterpret_cast<LPARAM>(&visit)) != FALSE;
  }
  Handle set_parent(Handle child, Handle parent) override {
    return handle_of(SetParent(as<HWND__>(child), as<HWND__>(parent)));
  }
  int get_system_metrics(int index) override { return GetSystemMetrics(index); }
  bool set_window_pos(Handle window, Handle insert_after, int x, int y, int cx, int cy,
                      std::uint32_t flags) override {
    return SetWindowPos(as<HWND__>(window), as<HWND__>(insert_after), x, y, cx, cy, flags) != FALSE;
  }

  // The state is written even when the query fails, so callers must check the returned HRESULT
  // first.
  long query_user_notification_state(int* state) override {
    QUERY_USER_NOTIFICATION_STATE answer{};
    const HRESULT result = SHQueryUserNotificationState(&answer);
    *state = static_cast<int>(answer);
    return result;
  }
  Handle get_foreground_window() override { return handle_of(GetForegroundWindow()); }
  int get_class_name(Handle window, char16_t* buffer, int length) override {
    return GetClassNameW(as<HWND__>(window), reinterpret_cast<wchar_t*>(buffer), length);
  }
  bool get_window_rect(Handle window, Rect* rect) override {
    RECT area{};
    if (!GetWindowRect(as<HWND__>(window), &area)) return false;
    *rect = {area.left, area.top, area.right, area.bottom};
    return true;
  }
  Handle monitor_from_window(Handle window, std::uint32_t flags) override {
    return handle_of(MonitorFromWindow(as<HWND__>(window), flags));
  }
  // The caller's cb_size is passed on as cbSize, and both the monitor and work rectangles and the
  // flags are copied back.
  bool get_monitor_info(Handle monitor, MonitorInfo* info) override {
    MONITORINFO answer{};
    answer.cbSize = info->cb_size;
    if (!GetMonitorInfoW(as<HMONITOR__>(monitor), &answer)) return false;
    info->monitor = {answer.rcMonitor.left, answer.rcMonitor.top, answer.rcMonitor.right,
                     answer.rcMonitor.bottom};
    info->work = {answer.rcWork.left, answer.rcWork.top, answer.rcWork.right, answer.rcWork.bottom};
    info->flags = answer.dwFlags;
    return true;
  }
  // On success the fields are copied in the order PowerStatus declares them.
  bool get_system_power_status(PowerStatus* status) override {
    SYSTEM_POWER_STATUS answer{};
    if (!GetSystemPowerStatus(&answer)) return false;
    *status = {answer.ACLineStatus, answer.BatteryFlag,     answer.BatteryLifePercent,
               answer.Reserved1,    answer.BatteryLifeTime, answer.BatteryFullLifeTime};
    return true;
  }

  // length is in and out: on entry it is the buffer size in units, and on return it is the units
  // written or needed. count receives the number of languages.
  bool get_user_preferred_ui_languages(std::uint32_t flags, std::uint32_t* count, char16_t* buffer,
                                       std::uint32_t* length) override {
    ULONG languages = 0;
    ULONG units = *length;
    const BOOL ok =
        GetUserPreferredUILanguages(flags, &languages, reinterpret_cast<wchar_t*>(buffer), &units);
    *count = languages;
    *length = units;
    return ok != FALSE;
  }

  // A null module name gives the executable's own module, whose icon resources load_icon reads.
  Handle get_module_handle() override { return handle_of(GetModuleHandleW(nullptr)); }
  // The numeric id goes through MAKEINTRESOURCEW, and LoadImageW scales the icon to cx by cy.
  Handle load_icon(Handle module, std::uint16_t resource_id, int cx, int cy) override {
    return handle_of(
        LoadImageW(as<HINSTANCE__>(module), MAKEINTRESOURCEW(resource_id), IMAGE_ICON, cx, cy, 0));
  }
  // The color and mask bitmaps that GetIconInfo creates are handed to the caller as Handles.
  bool get_icon_info(Handle icon, IconBitmaps* bitmaps) override {
    ICONINFO info{};
    if (!GetIconInfo(as<HICON__>(icon), &info)) return false;
    *bitmaps = {handle_of(info.hbmColor), handle_of(info.hbmMask)};
    return true;
  }
  // Copies a bitmap's pixels as 32-bit rows through a screen device context, which is released
  // right after. It returns the number of scan lines copied, which is 0 on failure.
  int get_dib_bits(Handle bitmap, int width, int height, std::uint8_t* pixels) override {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;  // negative: rows top-down
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    const int lines = GetDIBits(screen, as<HBITMAP__>(bitmap), 0, static_cast<UINT>(height), pixels,
                                &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return lines;
  }
  void delete_object(Handle object) override { DeleteObject(reinterpret_cast<HGDIOBJ>(object)); }
  void destroy_icon(Handle icon) override { DestroyIcon(as<HICON__>(icon)); }
  std::u16string module_file_name() override {
    // Starts at MAX_PATH and doubles while the name fills the whole buffer, since a result equal
    // to the size means it was cut short; 0 means failure and yields empty text.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD copied =
          GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (copied == 0) return {};
      if (copied < path.size()) return std::u16string(path.begin(), path.begin() + copied);
      path.resize(path.size() * 2);
    }
  }

  std::optional<std::u16string> known_folder(KnownFolder folder) override {
    // Any folder other than the two application-data folders maps to the system folder.
    const KNOWNFOLDERID& id = folder == KnownFolder::roaming_app_data ? FOLDERID_RoamingAppData
                              : folder == KnownFolder::local_app_data ? FOLDERID_LocalAppData
                                                                      : FOLDERID_System;
    wchar_t* path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::optional<std::u16string> answer;
    if (SUCCEEDED(result) && path != nullptr) answer.emplace(path, path + wcslen(path));
    // The buffer from SHGetKnownFolderPath is freed whether or not the call succeeded.
    CoTaskMemFree(path);
    return answer;
  }

  long get_run_value(std::u16string_view name, std::u16string* value) override {
    DWORD bytes = 0;
    const std::wstring value_name = wide(name);
    // The first call passes no buffer and only learns the size in bytes, terminator included.
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, run_key_path, value_name.c_str(),
                                  RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
    if (status != ERROR_SUCCESS) return status;
    // One unit more than reported leaves room for a terminator even if the stored string has none.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = RegGetValueW(HKEY_CURRENT_USER, run_key_path, value_name.c_str(), RRF_RT_REG_SZ,
                          nullptr, text.data(), &bytes);
    if (status != ERROR_SUCCESS) return status;
    // The value is cut at the first NUL so the terminator is not part of it.
    text.resize(wcsnlen(text.c_str(), text.size()));
    value->assign(text.begin(), text.end());
    return ERROR_SUCCESS;
  }
  long set_run_value(std::u16string_view name, std::u16string_view value) override {
    HKEY key = nullptr;
    // Opens the Run key with write access only, creating the key if it is missing.
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, run_key_path, 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    const std::wstring text = wide(value);
    status = RegSetValueExW(key, wide(name).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status;
  }
  long delete_run_value(std::u16string_view name) override {
    // Deleting a missing value gives the file-not-found code, which disable_autostart accepts as
    // success.
    return RegDeleteKeyValueW(HKEY_CURRENT_USER, run_key_path, wide(name).c_str());
  }

  bool shell_open(std::u16string_view target) override {
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values up to 32 are error codes; the documented way to read them is as an integer.
    return reinterpret_cast<INT_PTR>(result) > 32;
  }
  bool create_process(std::u16string application, std::u16string command_line) override {
    const std::wstring program = wide(application);
    // CreateProcessW may write into the command-line buffer, so it gets a mutable copy.
    std::wstring line = wide(command_line);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // Handles are not inherited, and the child starts in a new process group.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                        &startup, &process)) {
      return false;
    }
    // Both handles are closed at once: the child keeps running, and this process neither waits for
    // it nor keeps any hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  }
};

}  // namespace

std::unique_ptr<Calls> make_win32_calls() {
  return std::make_unique<Win32Api>();
}

}  // namespace vantello::win32
