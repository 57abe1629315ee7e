#include "base/semver.hpp"

#include <charconv>
#include <vector>

namespace vantello {

namespace {

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated identifiers, none empty; numeric ones without leading zeros when `strict_numbers`.
bool valid_identifiers(std::string_view s, bool strict_numbers) {
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    std::string_view part = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (part.empty()) return false;
    for (char c : part) {
      if (!is_identifier_char(c)) return false;
    }
    if (strict_numbers && is_digits(part) && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? s.npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

}  // namespace

std::string SemVer::text() const {
  std::string t = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) t += "-" + pre;
  if (!build.empty()) t += "+" + build;
  return t;
}

Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view rest = text;
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(v.build, false))
      return fail("invalid build metadata in " + std::string(text));
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(v.pre, true)) return fail("invalid pre-release in " + std::string(text));
    rest = rest.substr(0, dash);
  }
  auto numbers = split_dots(rest);
  if (numbers.size() != 3) return fail("expected major.minor.patch in " + std::string(text));
  std::uint64_t* slots[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto n = numbers[i];
    if (!is_digits(n) || (n.size() > 1 && n[0] == '0')) {
      return fail("invalid version number in " + std::string(text));
    }
    auto r = std::from_chars(n.data(), n.data() + n.size(), *slots[i]);
    if (r.ec != std::errc()) return fail("version number too large in " + std::string(text));
  }
  return v;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();
  auto pa = split_dots(a.pre), pb = split_dots(b.pre);
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    bool na = is_digits(pa[i]), nb = is_digits(pb[i]);
    if (na && nb) {
      if (auto c = pa[i].size() <=> pb[i].size(); c != 0) return c;  // no leading zeros
      if (auto c = pa[i].compare(pb[i]) <=> 0; c != 0) return c;
    } else if (na != nb) {
      return na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = pa[i].compare(pb[i]) <=> 0; c != 0) {
      return c;
    }
  }
  return pa.size() <=> pb.size();
}

}  // namespace vantello

namespace vantello {

std::strong_ordering compare_with_build(const SemVer& a, const SemVer& b) {
  if (auto c = compare(a, b); c != 0) return c;
  if (a.build.empty() || b.build.empty()) return b.build.empty() <=> a.build.empty();
  auto ba = split_dots(a.build), bb = split_dots(b.build);
  for (std::size_t i = 0; i < ba.size() && i < bb.size(); ++i) {
    const bool na = is_digits(ba[i]), nb = is_digits(bb[i]);
    if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
    if (na) {
      // Build numbers may carry leading zeros: equal values rank by their written length.
      auto va = ba[i].substr(std::min(ba[i].find_first_not_of('0'), ba[i].size()));
      auto vb = bb[i].substr(std::min(bb[i].find_first_not_of('0'), bb[i].size()));
      if (auto c = va.size() <=> vb.size(); c != 0) return c;
      if (auto c = va.compare(vb) <=> 0; c != 0) return c;
      if (auto c = ba[i].size() <=> bb[i].size(); c != 0) return c;
    } else if (auto c = ba[i].compare(bb[i]) <=> 0; c != 0) {
      return c;
    }
  }
  return ba.size() <=> bb.size();
}

}  // namespace vantello
