/*
 * Builds and reads the text of a desktop entry for launch at login. Writing quotes the executable
 * path by the Exec rules in two passes; reading scans the [Desktop Entry] group line by line for
 * the two keys that turn an entry off.
 */
#include "platform/linux/autostart_entry.hpp"

#include <vector>

namespace vantello {

namespace {

// Strips spaces and tabs from both ends and a carriage return from the end, so CRLF lines parse
// like LF ones.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::string quote_exec_argument(std::string_view argument) {
  // Inside double quotes the Exec rules escape these four with a backslash; a literal "%" is "%%".
  std::string quoted = "\"";
  for (char c : argument) {
    // For example /opt/a$b becomes "/opt/a\$b" after this loop and "/opt/a\\$b" once the next loop
    // doubles the backslash.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The Exec value is also a string value, whose own escape doubles every backslash.
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

Result<std::string> autostart_entry_text(std::string_view name,
                                         const std::filesystem::path& executable) {
  const std::string path = executable.string();
  // The explicit length 3 keeps the NUL in the set; built from the bare literal the view would
  // stop before it.
  if (path.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos) {
    return fail("the executable path cannot be written into a desktop entry");
  }
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=";
  text += name;
  text += "\nExec=";
  text += quote_exec_argument(path);
  // The flag follows the quoted path unquoted, as a second argument.
  text += " --autostart\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

bool autostart_entry_enabled(std::string_view text) {
  bool in_main_group = false;
  // Starts true, so an entry with neither key counts as on; each key can only turn it off, so
  // Hidden=true followed by Hidden=false stays off.
  bool enabled = true;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    // A last line without a newline takes the whole rest and ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Keys in any other group are skipped until another [Desktop Entry] header.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    // Values are compared exactly, so Hidden=True leaves the entry on.
    if (key == "Hidden") enabled = enabled && value != "true";
    if (key == "X-GNOME-Autostart-enabled") enabled = enabled && value != "false";
  }
  return enabled;
}

}  // namespace vantello
