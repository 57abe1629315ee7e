/*
 * Keeps one Run value per product. Enabling writes the quoted command, disabling deletes the
 * value, and the check only asks whether the value exists, whatever it holds.
 */
#include "platform/windows/autostart.hpp"

namespace vantello::win32 {

// Example: the executable C:\v.exe gives "C:\v.exe" --autostart, with the quotes, so a path with
// spaces stays one token.
std::u16string autostart_command(std::u16string_view executable) {
  std::u16string command = u"\"";
  command += executable;
  command += u"\" --autostart";
  return command;
}

Result<bool> is_autostart_enabled(Calls& calls, std::u16string_view value_name) {
  std::u16string value;
  const long code = calls.get_run_value(value_name, &value);
  if (code == error_success) return true;
  if (code == error_file_not_found) return false;
  return fail("Run key: " + calls.error_text(code));
}

Status enable_autostart(Calls& calls, std::u16string_view value_name,
                        std::u16string_view executable) {
  const long code = calls.set_run_value(value_name, autostart_command(executable));
  if (code != error_success) return fail("Run key: " + calls.error_text(code));
  return Done{};
}

// A value that is already missing counts as disabled, so disabling twice succeeds.
Status disable_autostart(Calls& calls, std::u16string_view value_name) {
  const long code = calls.delete_run_value(value_name);
  if (code != error_success && code != error_file_not_found)
    return fail("Run key: " + calls.error_text(code));
  return Done{};
}

}  // namespace vantello::win32
