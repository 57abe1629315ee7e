/*
 * Reads and compares Content-Length values as text: blanks at either end are trimmed, and only a
 * non-empty run of ASCII digits counts as a number.
 */
#include "net/declared_length.hpp"

#include <algorithm>

namespace vantello {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool all_digits(std::string_view value) {
  if (value.empty()) return false;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string_view trimmed_field_value(std::string_view value) {
  while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
  return value;
}

bool same_declared_length(std::string_view a, std::string_view b) {
  a = trimmed_field_value(a);
  b = trimmed_field_value(b);
  if (!all_digits(a) || !all_digits(b)) return a == b;
  // Compared as digit strings, so numbers past 64 bits compare exactly too.
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size() - 1));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size() - 1));
  return a == b;
}

DeclaredLength read_declared_length(std::string_view value, std::uint64_t limit) {
  value = trimmed_field_value(value);
  if (!all_digits(value)) return {};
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
