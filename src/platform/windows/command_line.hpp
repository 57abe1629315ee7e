#pragma once
// Command lines for CreateProcessW, quoted so the child's argument parser gets each argument back.

#include <string>
#include <vector>

namespace vantello::win32 {

std::u16string quote_argument(std::u16string_view argument);
std::u16string command_line(const std::vector<std::u16string>& arguments);

}  // namespace vantello::win32
