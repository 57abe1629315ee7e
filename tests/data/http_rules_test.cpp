/*
 * Tests three network-free rules: reading one Content-Length value against a byte limit, deciding
 * whether two repeated values are one length, and choosing the step a status and Location lead to.
 * Each test walks a table and checks every field, so cases also fix what fields hold when nothing
 * is accepted.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/declared_length.hpp"
#include "net/redirect_rule.hpp"

namespace vantello {
namespace {

// 64 MiB, 67108864 bytes, so "67108865" is the first value over it.
constexpr std::uint64_t kLimit = 64ull * 1024 * 1024;

TEST(DeclaredLength, OnlyDigitsAreALengthAndAnythingAboveTheLimitIsTooLarge) {
  using V = DeclaredLength::Verdict;
  struct Case {
    const char* value;
    std::uint64_t limit;
    V verdict;
    std::uint64_t bytes;
  };
  // White space and CR LF around the digits are trimmed and leading zeros ignored; bytes stays 0
  // unless the verdict is fits. Values past 2^63 or 2^64 must come out too_large rather than wrap,
  // and under a ~0ull limit the largest 64-bit value fits while one more does not. Signs, hex,
  // inner spaces and lists are malformed.
  const Case cases[] = {
      {"0", kLimit, V::fits, 0},
      {" 67108864\r\n", kLimit, V::fits, kLimit},
      {"67108865", kLimit, V::too_large, 0},
      {"000000000000000000000000000042", kLimit, V::fits, 42},
      // libcurl reads these as "no length": they must not slip past the limit.
      {"9223372036854775808", kLimit, V::too_large, 0},
      {"18446744073709551616", kLimit, V::too_large, 0},
      {"999999999999999999999999999999", kLimit, V::too_large, 0},
      {"18446744073709551615", ~0ull, V::fits, ~0ull},
      {"18446744073709551616", ~0ull, V::too_large, 0},
      {"7", 5, V::too_large, 0},
      {"", kLimit, V::malformed, 0},
      {" \r\n", kLimit, V::malformed, 0},
      {"12abc", kLimit, V::malformed, 0},
      {"-1", kLimit, V::malformed, 0},
      {"+5", kLimit, V::malformed, 0},
      {"0x10", kLimit, V::malformed, 0},
      {"1 2", kLimit, V::malformed, 0},
      {"10, 10", kLimit, V::malformed, 0},
  };
  for (const Case& c : cases) {
    const DeclaredLength got = read_declared_length(c.value, c.limit);
    EXPECT_EQ(got.verdict, c.verdict) << '"' << c.value << '"';
    EXPECT_EQ(got.bytes, c.bytes) << '"' << c.value << '"';
  }
}

TEST(DeclaredLength, RepeatedValuesAreOneLengthWhenTheirNumbersAre) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {" 10\r\n", "10", true},
      {"\t010 ", "  10\r\n", true},
      {"0", "000", true},
      {"99999999999999999999999", "0099999999999999999999999", true},
      {"99999999999999999999999", "99999999999999999999998", false},
      {"10", "11", false},
      {"10", "1 0", false},
      {"10", "", false},
      {"10x", " 10x\r\n", true},
  };
  // Each pair is checked in both orders, so the rule must be symmetric; numbers wider than 64 bits
  // still compare by value, and two malformed values match when their trimmed text does.
  for (const Case& c : cases) {
    EXPECT_EQ(same_declared_length(c.a, c.b), c.same) << '"' << c.a << "\" \"" << c.b << '"';
    EXPECT_EQ(same_declared_length(c.b, c.a), c.same) << '"' << c.b << "\" \"" << c.a << '"';
  }
}

TEST(RedirectRule, FollowsOnlyTheFiveRedirectsToHttpOrHttps) {
  using K = RedirectStep::Kind;
  struct Case {
    const char* current;
    long status;
    const char* location;
    int followed;
    K kind;
    const char* target;
  };
  const char* site = "https://site.test/wall/data/a.json";
  // Relative locations resolve against the current URL ("b.json" replaces the last segment,
  // "//cdn.test/d" keeps its scheme), spaces are trimmed and the scheme lowercased. With 9
  // redirects already followed one more is taken; at 10 the step is too_many. target stays empty
  // for every kind but follow.
  const Case cases[] = {
      {site, 301, "/b.json", 0, K::follow, "https://site.test/b.json"},
      {site, 302, "b.json", 0, K::follow, "https://site.test/wall/data/b.json"},
      {site, 303, " https://other.test/c ", 0, K::follow, "https://other.test/c"},
      {site, 307, "//cdn.test/d", 0, K::follow, "https://cdn.test/d"},
      {"http://site.test/a", 308, "HTTP://cdn.test/e", 0, K::follow, "http://cdn.test/e"},
      {"http://site.test/a", 302, "https://site.test/a", 0, K::follow, "https://site.test/a"},
      {"http://site.test/a", 302, "http://site.test/b", 0, K::follow, "http://site.test/b"},
      // Whatever is asked for, data file or installer: nothing that came over TLS leaves it.
      {site, 302, "http://site.test/a", 0, K::https_to_http, ""},
      {site, 308, "HTTP://cdn.test/e", 0, K::https_to_http, ""},
      {"HTTPS://site.test/a", 301, "http://site.test/a", 0, K::https_to_http, ""},
      {site, 302, "/b.json", 9, K::follow, "https://site.test/b.json"},
      {site, 302, "/b.json", 10, K::too_many, ""},
      // No usable Location: the answer stands as it is.
      {site, 301, "", 0, K::final_answer, ""},
      {site, 301, " \r\n", 0, K::final_answer, ""},
      {site, 302, "ftp://site.test/a", 0, K::final_answer, ""},
      {site, 302, "file:///etc/passwd", 0, K::final_answer, ""},
      {site, 302, "http://[::1", 0, K::final_answer, ""},
      // Other statuses are final whatever their Location.
      {site, 300, "/b.json", 0, K::final_answer, ""},
      {site, 304, "/b.json", 0, K::final_answer, ""},
      {site, 305, "/b.json", 0, K::final_answer, ""},
      {site, 306, "/b.json", 0, K::final_answer, ""},
      {site, 200, "/b.json", 0, K::final_answer, ""},
      {site, 201, "/b.json", 0, K::final_answer, ""},
  };
  for (const Case& c : cases) {
    // Only 301, 302, 303, 307 and 308 move on; an empty, non-HTTP or unparsable Location makes the
    // reply final.
    const RedirectStep step = next_step(c.current, c.status, c.location, c.followed);
    EXPECT_EQ(step.kind, c.kind) << c.current << " " << c.status << " " << c.location;
    EXPECT_EQ(step.target, c.target) << c.current << " " << c.status << " " << c.location;
  }
}

}  // namespace
}  // namespace vantello
