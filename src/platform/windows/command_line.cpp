/*
 * Builds one command line from separate arguments, joined by single spaces, quoting each argument
 * only when it needs it.
 */
#include "platform/windows/command_line.hpp"

namespace vantello::win32 {

std::u16string quote_argument(std::u16string_view argument) {
  // Arguments without blanks or quotes pass unchanged; an empty argument still gets quotes so that
  // it is not lost.
  if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == std::u16string_view::npos) {
    return std::u16string(argument);
  }
  // Backslashes are literal except before a quote, where they escape in pairs.
  std::u16string quoted = u"\"";
  std::size_t backslashes = 0;
  for (const char16_t unit : argument) {
    if (unit == u'\\') {
      ++backslashes;
      continue;
    }
    if (unit == u'"') {
      // Example: in a\"b the one backslash before the quote becomes three, then the quote, so the
      // parser reads back a backslash and a quote.
      quoted.append(backslashes * 2 + 1, u'\\');
    } else {
      quoted.append(backslashes, u'\\');
    }
    backslashes = 0;
    quoted += unit;
  }
  quoted.append(backslashes * 2, u'\\');
  quoted += u'"';
  return quoted;
}

std::u16string command_line(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  for (const auto& argument : arguments) {
    if (!line.empty()) line += u' ';
    line += quote_argument(argument);
  }
  return line;
}

}  // namespace vantello::win32
