/*
 * Implements the Calls interface with plain public fields, so a test can script each Win32 answer
 * and later check what was asked. Each override either reads a scripted field and copies it to its
 * out-parameter, or appends its arguments to a recording vector and returns a success flag. A test
 * sets the fields before the code under test runs and reads them afterwards. Nothing is reset
 * between calls, so every test case builds a fresh FakeWindow tree in a new FakeWin32. Vector
 * order decides which match find_window_ex returns first and the order in which enum_windows
 * visits windows.
 */
#pragma once
// A scripted Win32 call table: a small window tree, one monitor answer, power, languages and icons,
// recording what the code under test asked for.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/win32_calls.hpp"

namespace vantello::win32::testing {

// One entry of the scripted window tree. parent links it to another entry's handle, and windows
// that share a parent are siblings in vector order.
struct FakeWindow {
  Handle handle = 0;
  std::u16string class_name;
  Handle parent = 0;  // 0: a top-level window
};

// Arguments of one send_message_timeout call, kept in call order in sent; the result pointer is
// not recorded.
struct SentMessage {
  Handle window;
  std::uint32_t message;
  std::uintptr_t wparam;
  std::intptr_t lparam;
  std::uint32_t flags;
  std::uint32_t timeout_ms;
};

// Arguments of one set_window_pos call, appended to positions whether or not the call is set to
// succeed.
struct WindowPosition {
  Handle window;
  Handle insert_after;
  int x, y, cx, cy;
  std::uint32_t flags;
};

// Returned by set_parent when set_parent_succeeds holds; otherwise set_parent returns 0.
inline constexpr Handle desktop_window = 0xD0;
// Text of every last_error_text call, so tests can match whole failure messages.
inline constexpr char fake_error_text[] = "Access is denied.";

class FakeWin32 final : public Calls {
 public:
  // Desktop windows, top-level ones in z-order from the top.
  std::vector<FakeWindow> windows;
  // get_system_metrics answers from here by index; an unlisted index reads as 0.
  std::map<int, int> metrics;
  bool set_window_pos_succeeds = true;
  bool set_parent_succeeds = true;
  std::vector<SentMessage> sent;
  std::vector<WindowPosition> positions;
  std::vector<std::pair<Handle, Handle>> parents_set;

  // Foreground and power.
  long notification_result = 0;
  // Written to the out-parameter even when notification_result reports failure, so a test can
  // check that a failed query's state is ignored.
  int notification_state = 1;
  Handle foreground = 0;
  std::u16string foreground_class;
  std::optional<int> class_name_return;  // overrides the copied length when set
  // Empty makes get_window_rect fail; monitor_rect does the same for get_monitor_info, and power
  // for get_system_power_status.
  std::optional<Rect> window_rect;
  std::optional<Rect> monitor_rect;
  // Buffer lengths passed to get_class_name, one per call.
  std::vector<int> class_name_lengths_asked;
  std::vector<std::uint32_t> monitor_flags_asked;
  std::vector<std::uint32_t> monitor_info_sizes;
  std::optional<PowerStatus> power;

  // Languages: the multi-string GetUserPreferredUILanguages would fill, NUL-terminated pieces and a
  // final NUL; either call can be made to fail.
  std::u16string languages;
  // The first call is the size query with a null buffer; the second is the copy into the caller's
  // buffer.
  bool first_language_call_fails = false;
  bool second_language_call_fails = false;
  std::vector<std::uint32_t> language_flags;

  // Icon resources: bitmaps hold 32-bit pixels (blue, green, red, alpha) at the loaded size.
  Handle module = 0x400000;
  Handle icon = 0x1C0;
  // Copied out by get_icon_info; the icon test uses 0xB1 as the colour handle and 0xB2 as the
  // mask.
  IconBitmaps icon_bitmaps{0xB1, 0xB2};
  bool icon_info_succeeds = true;
  // Pixel bytes per bitmap handle, copied out by get_dib_bits.
  std::map<Handle, std::vector<std::uint8_t>> bitmap_pixels;
  // When set, get_dib_bits reports this line count instead of the requested height, so a test can
  // simulate a short read.
  std::optional<int> dib_lines_return;
  std::vector<std::pair<int, int>> icon_sizes_asked;
  std::vector<std::uint16_t> icon_ids_asked;
  std::vector<Handle> deleted_objects;
  std::vector<Handle> destroyed_icons;

  // Folders, Run key, processes.
  std::map<KnownFolder, std::u16string> folders;
  std::map<std::u16string, std::u16string> run_values;
  // Any value other than error_success makes all three Run key calls return it unchanged, before
  // run_values is touched.
  long run_key_error = error_success;
  // Returned by module_file_name; the platform test expects it quoted inside the Run value.
  std::u16string executable = u"C:\\Program Files\\VANTELLO\\brennamor.exe";
  bool shell_open_succeeds = true;
  std::vector<std::u16string> opened;
  bool create_process_succeeds = true;
  std::vector<std::u16string> applications;
  std::vector<std::u16string> command_lines;

  std::string last_error_text() override { return fake_error_text; }
  std::string error_text(long code) override { return "error " + std::to_string(code); }

  Handle find_window(std::u16string_view class_name) override {
    // Searches only top-level windows, by passing parent 0 and starting at the first sibling.
    return find_window_ex(0, 0, class_name);
  }
  Handle find_window_ex(Handle parent, Handle child_after,
                        std::u16string_view class_name) override {
    // Matching starts after child_after, or at once when it is 0. Example: with siblings A, B, C
    // and child_after B, only C is checked. If child_after is not among the siblings, the search
    // never starts and returns 0.
    bool started = child_after == 0;
    for (const auto& window : windows) {
      if (window.parent != parent) continue;
      if (!started) {
        started = window.handle == child_after;
        continue;
      }
      // Class names compare exactly, case included.
      if (window.class_name == class_name) return window.handle;
    }
    return 0;
  }
  bool send_message_timeout(Handle window, std::uint32_t message, std::uintptr_t wparam,
                            std::intptr_t lparam, std::uint32_t flags, std::uint32_t timeout_ms,
                            std::uintptr_t* result) override {
    // The call is recorded before it answers; every call succeeds with a result of 0.
    sent.push_back({window, message, wparam, lparam, flags, timeout_ms});
    *result = 0;
    return true;
  }
  bool enum_windows(const std::function<bool(Handle)>& visit) override {
    for (const auto& window : windows) {
      // Only windows with parent 0 are visited, in vector order. A false from visit stops the
      // walk, yet the call still reports success.
      if (window.parent == 0 && !visit(window.handle)) break;
    }
    return true;
  }
  Handle set_parent(Handle child, Handle parent) override {
    // Recorded even when set to fail.
    parents_set.emplace_back(child, parent);
    return set_parent_succeeds ? desktop_window : 0;
  }
  int get_system_metrics(int index) override {
    auto found = metrics.find(index);
    return found == metrics.end() ? 0 : found->second;
  }
  bool set_window_pos(Handle window, Handle insert_after, int x, int y, int cx, int cy,
                      std::uint32_t flags) override {
    positions.push_back({window, insert_after, x, y, cx, cy, flags});
    return set_window_pos_succeeds;
  }

  long query_user_notification_state(int* state) override {
    *state = notification_state;
    return notification_result;
  }
  Handle get_foreground_window() override { return foreground; }
  // Copies at most length characters and writes no terminator. Example: for class Progman with
  // length 64 it copies 7 and returns 7, unless class_name_return overrides that. An override lets
  // a test report a count that disagrees with what was copied.
  int get_class_name(Handle, char16_t* buffer, int length) override {
    class_name_lengths_asked.push_back(length);
    const int copied = std::min<int>(length, static_cast<int>(foreground_class.size()));
    std::copy_n(foreground_class.begin(), copied, buffer);
    return class_name_return.value_or(copied);
  }
  bool get_window_rect(Handle, Rect* rect) override {
    if (!window_rect) return false;
    *rect = *window_rect;
    return true;
  }
  Handle monitor_from_window(Handle, std::uint32_t flags) override {
    monitor_flags_asked.push_back(flags);
    // Every window maps to the same monitor handle; only the requested flags are kept.
    return 0x10001;
  }
  bool get_monitor_info(Handle, MonitorInfo* info) override {
    monitor_info_sizes.push_back(info->cb_size);
    // The size is recorded first, so a test sees it even when the call fails. Any size other than
    // 40 is refused. The monitor area and the work area get the same rectangle.
    if (!monitor_rect || info->cb_size != 40) return false;
    info->monitor = *monitor_rect;
    info->work = *monitor_rect;
    return true;
  }
  bool get_system_power_status(PowerStatus* status) override {
    if (!power) return false;
    *status = *power;
    return true;
  }

  bool get_user_preferred_ui_languages(std::uint32_t flags, std::uint32_t* count, char16_t* buffer,
                                       std::uint32_t* length) override {
    language_flags.push_back(flags);
    // needed counts every char16_t, terminators included, and count is the number of NULs.
    // Example: u"zh-TW\0\0" gives needed 7 and count 2.
    const auto needed = static_cast<std::uint32_t>(languages.size());
    *count = static_cast<std::uint32_t>(std::count(languages.begin(), languages.end(), u'\0'));
    // A null buffer is the size query: it reports needed and fails only when
    // first_language_call_fails is set.
    if (buffer == nullptr) {
      *length = needed;
      return !first_language_call_fails;
    }
    // The copy fails when told to or when the caller's length is below needed, and the buffer is
    // then left untouched.
    if (second_language_call_fails || *length < needed) return false;
    std::copy(languages.begin(), languages.end(), buffer);
    *length = needed;
    return true;
  }

  Handle get_module_handle() override { return module; }
  // Records the id and size asked for, and returns icon whatever module was given.
  Handle load_icon(Handle, std::uint16_t resource_id, int cx, int cy) override {
    icon_ids_asked.push_back(resource_id);
    icon_sizes_asked.emplace_back(cx, cy);
    return icon;
  }
  bool get_icon_info(Handle, IconBitmaps* bitmaps) override {
    if (!icon_info_succeeds) return false;
    *bitmaps = icon_bitmaps;
    return true;
  }
  int get_dib_bits(Handle bitmap, int width, int height, std::uint8_t* pixels) override {
    // operator[] makes an unknown handle read as an empty vector, so nothing is copied. At most
    // width*height*4 bytes are copied; a 2x2 request copies up to 16.
    const auto& source = bitmap_pixels[bitmap];
    std::copy_n(source.begin(),
                std::min<std::size_t>(source.size(), std::size_t(width) * height * 4), pixels);
    // The reported line count defaults to the requested height; a smaller dib_lines_return signals
    // a partial read.
    return dib_lines_return.value_or(height);
  }
  // Releases are only recorded, in call order, so tests can compare which handles were freed.
  void delete_object(Handle object) override { deleted_objects.push_back(object); }
  void destroy_icon(Handle destroyed) override { destroyed_icons.push_back(destroyed); }
  std::u16string module_file_name() override { return executable; }

  // A folder absent from the map yields nullopt; an empty string is returned as given.
  std::optional<std::u16string> known_folder(KnownFolder folder) override {
    auto found = folders.find(folder);
    if (found == folders.end()) return std::nullopt;
    return found->second;
  }

  long get_run_value(std::u16string_view name, std::u16string* value) override {
    if (run_key_error != error_success) return run_key_error;
    auto found = run_values.find(std::u16string(name));
    // A missing name reports error_file_not_found.
    if (found == run_values.end()) return error_file_not_found;
    *value = found->second;
    return error_success;
  }
  long set_run_value(std::u16string_view name, std::u16string_view value) override {
    if (run_key_error != error_success) return run_key_error;
    // Overwrites any existing value of the same name.
    run_values[std::u16string(name)] = std::u16string(value);
    return error_success;
  }
  long delete_run_value(std::u16string_view name) override {
    if (run_key_error != error_success) return run_key_error;
    // erase returns 1 only when the name existed, so a second delete reports error_file_not_found.
    return run_values.erase(std::u16string(name)) == 1 ? error_success : error_file_not_found;
  }

  bool shell_open(std::u16string_view target) override {
    opened.emplace_back(target);
    return shell_open_succeeds;
  }
  // The application and the command line go into parallel vectors, one entry each per call,
  // whether or not the call succeeds.
  bool create_process(std::u16string application, std::u16string command_line) override {
    applications.push_back(std::move(application));
    command_lines.push_back(std::move(command_line));
    return create_process_succeeds;
  }
};

}  // namespace vantello::win32::testing
