#pragma once
// The user's preferred interface languages as Windows lists them.

#include <string>
#include <vector>

#include "platform/windows/win32_calls.hpp"

namespace vantello::win32 {

// Language names (such as "zh-TW"), most preferred first; names that are not valid UTF-16 are
// left out, and a failed call gives an empty list.
std::vector<std::string> preferred_ui_languages(Calls& calls);

// Splits a NUL-separated multi-string, skipping empty and undecodable pieces.
std::vector<std::string> split_language_names(std::u16string_view buffer);

}  // namespace vantello::win32
