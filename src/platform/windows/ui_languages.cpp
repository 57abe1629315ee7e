/*
 * Reads the user's preferred UI languages with two calls, one for the size and one to fill the
 * buffer, then splits the NUL-separated result into UTF-8 names.
 */
#include "platform/windows/ui_languages.hpp"

#include "platform/windows/utf16.hpp"

namespace vantello::win32 {

namespace {
constexpr std::uint32_t mui_language_name = 8;
}  // namespace

std::vector<std::string> split_language_names(std::u16string_view buffer) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The <= lets the piece after the last NUL, or a buffer with no NUL at all, still be read.
  // Example: "en-US\0fr-FR\0\0" gives en-US and fr-FR, and the empty pieces are skipped.
  while (start <= buffer.size()) {
    std::size_t end = buffer.find(u'\0', start);
    if (end == std::u16string_view::npos) end = buffer.size();
    const auto piece = buffer.substr(start, end - start);
    if (!piece.empty()) {
      if (auto name = utf8_strict(piece)) names.push_back(std::move(*name));
    }
    start = end + 1;
  }
  return names;
}

std::vector<std::string> preferred_ui_languages(Calls& calls) {
  std::uint32_t count = 0;
  std::uint32_t length = 0;
  if (!calls.get_user_preferred_ui_languages(mui_language_name, &count, nullptr, &length))
    return {};
  // The first call reported the needed length in UTF-16 units; the second fills a buffer of
  // exactly that size.
  std::u16string buffer(length, u'\0');
  if (!calls.get_user_preferred_ui_languages(mui_language_name, &count, buffer.data(), &length))
    return {};
  // Shrinks the buffer to the units the second call reported, if there are fewer.
  if (length < buffer.size()) buffer.resize(length);
  return split_language_names(buffer);
}

}  // namespace vantello::win32
