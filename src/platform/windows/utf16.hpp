#pragma once
// UTF-16 as Win32 hands it out, and back.

#include <optional>
#include <string>
#include <string_view>

namespace vantello::win32 {

// Unpaired surrogates become U+FFFD.
std::string utf8_lossy(std::u16string_view text);
// Nothing when the text holds an unpaired surrogate.
std::optional<std::string> utf8_strict(std::u16string_view text);
// Invalid UTF-8 bytes become U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);

}  // namespace vantello::win32
