/*
 * Checks json::parse's strictness, how numbers keep their kind, how duplicate members are handled,
 * the byte-sorted compact writer, describe's texts and the depth limit. json::parse rejects
 * several inputs that the config reader still skips inside unknown members.
 */
#include "base/json.hpp"

#include <gtest/gtest.h>

namespace vantello {
namespace {

// Rejected inputs include a leading byte-order mark, a raw tab inside a string, lone surrogate
// escapes, malformed UTF-8 sequences, and a number that overflows a double.
TEST(Json, StrictParsing) {
  const std::pair<const char*, bool> cases[] = {
      {"{}", true},
      {" [1, -2, 3.5, 1e3, true, null, \"x\"] ", true},
      {"\"\\ud83d\\ude00\"", true},
      {"", false},
      {"{", false},
      {"[1,]", false},
      {"{\"a\":1,}", false},
      {"01", false},
      {"1.", false},
      {"-", false},
      {"+1", false},
      {"NaN", false},
      {"'x'", false},
      {"\"\\x\"", false},
      {"\"a\tb\"", false},
      {"\"\\udc00\"", false},
      {"\"\\ud800\"", false},
      {"1 2", false},
      {"\xEF\xBB\xBF{}", false},
      {"\"\xC0\xAF\"", false},
      {"\"\xED\xA0\x80\"", false},
      {"1e999", false},
      {"tru", false},
      {"{1:2}", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(json::parse(text).ok(), ok) << text;
}

// An integer up to 2^64-1 stays unsigned and a negative one down to -2^63 stays signed, while 2^64
// becomes a double. -0 and 2.0 are doubles, and 1e-400 underflows but is still accepted as a
// double, unlike 1e999.
TEST(Json, NumbersKeepTheirKind) {
  auto v =
      json::parse(
          "[18446744073709551615, -9223372036854775808, 18446744073709551616, -0, 2.0, 1e-400]")
          .value();
  const auto& a = v.as_array();
  EXPECT_TRUE(a[0].is_unsigned());
  EXPECT_EQ(a[0].as_unsigned(), 18446744073709551615ull);
  EXPECT_TRUE(a[1].is_signed());
  EXPECT_TRUE(a[2].is_double());
  EXPECT_TRUE(a[3].is_double());
  EXPECT_TRUE(a[4].is_double());
  EXPECT_TRUE(a[5].is_double());
}

// The parsed object keeps all three entries in input order. find returns the last entry for a key.
// The writer emits one entry per key, with the last value, in sorted order.
TEST(Json, MembersKeptInOrderWithDuplicatesAndLastWins) {
  auto v = json::parse(R"({"b":1,"a":2,"b":3})").value();
  ASSERT_EQ(v.as_object().size(), 3u);
  EXPECT_EQ(v.as_object()[0].first, "b");
  EXPECT_EQ(v.find("b")->as_unsigned(), 3u);
  EXPECT_EQ(v.find("c"), nullptr);
  EXPECT_EQ(json::write_compact(v), R"({"a":2,"b":3})");
}

// Keys are ordered by byte value, so "B" (0x42) comes before "a" (0x61). Non-ASCII text is written
// raw, while newline and quote are escaped.
TEST(Json, CompactWritingSortsKeysByBytes) {
  auto v =
      json::parse(
          R"({"sid":"x","name":{"z":[1,2.5,-3],"B":null,"a":true},"team":"\u00e9\n\"","maps":[]})")
          .value();
  EXPECT_EQ(json::write_compact(v),
            "{\"maps\":[],\"name\":{\"B\":null,\"a\":true,\"z\":[1,2.5,-3]},\"sid\":\"x\",\"team\":"
            "\"\xC3\xA9\\n\\\"\"}");
  EXPECT_EQ(json::write_compact(json::Value("\x01\x7f/")), "\"\\u0001\x7f/\"");
}

TEST(Json, Describe) {
  const std::pair<const char*, const char*> cases[] = {
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"2.5", "floating point `2.5`"},
      {"2.0", "floating point `2.0`"},
      {"\"x\"", "string \"x\""},
      {"true", "boolean `true`"},
      {"null", "null"},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& [text, description] : cases) {
    EXPECT_EQ(json::describe(json::parse(text).value()), description) << text;
  }
}

// The default depth limit rejects 200 nested arrays, and raising max_depth to 256 accepts them.
TEST(Json, DepthLimit) {
  std::string deep(200, '[');
  deep += std::string(200, ']');
  EXPECT_FALSE(json::parse(deep).ok());
  EXPECT_TRUE(json::parse(deep, {.max_depth = 256}).ok());
}

}  // namespace
}  // namespace vantello
