#include "net/declared_length.hpp"

namespace vantello {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

DeclaredLength read_declared_length(std::string_view value, std::uint64_t limit) {
  while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
  if (value.empty()) return {};
  for (char c : value) {
    if (c < '0' || c > '9') return {};
  }
  std::uint64_t bytes = 0;
  for (char c : value) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before each step, so no value overflows however long the digit run.
    if (digit > limit || bytes > (limit - digit) / 10)
      return {DeclaredLength::Verdict::too_large, 0};
    bytes = bytes * 10 + digit;
  }
  return {DeclaredLength::Verdict::fits, bytes};
}

}  // namespace vantello
