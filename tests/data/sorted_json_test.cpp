#include <gtest/gtest.h>

#include <string>

#include "data/sorted_json.hpp"
#include "base/json.hpp"

namespace vantello {
namespace {

struct Accepted {
  std::string input;
  std::string output;
};

void PrintTo(const Accepted& c, std::ostream* os) { *os << c.input.substr(0, 60); }

class SortedJsonAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(SortedJsonAccepts, WritesCompactSortedText) {
  const auto& c = GetParam();
  auto text = sorted_compact_json(c.input);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, c.output);
  // The host's reference reader must see the same value in the input and in what we hand on.
  auto before = json::parse(c.input);
  auto after = json::parse(*text);
  ASSERT_TRUE(before.ok()) << before.error();
  ASSERT_TRUE(after.ok()) << after.error();
  EXPECT_EQ(json::write_compact(*before), json::write_compact(*after));
}

std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

INSTANTIATE_TEST_SUITE_P(
    Values, SortedJsonAccepts,
    testing::Values(
        Accepted{R"({"sid":1,"name":"n","team":"t","maps":[]})", R"({"maps":[],"name":"n","sid":1,"team":"t"})"},
        Accepted{" {\n \"b\" : [ 1 , { \"y\":1, \"x\":2 } ] ,\t\"a\":null }\r\n",
                 R"({"a":null,"b":[1,{"x":2,"y":1}]})"},
        Accepted{R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        Accepted{R"({"k":{"z":1},"k":{"y":2,"x":1}})", R"({"k":{"x":1,"y":2}})"},
        Accepted{R"({"b":1,"a":2,"b":3,"a":4})", R"({"a":4,"b":3})"},
        // Byte order of the UTF-8 text: upper case before lower, escapes compared unescaped.
        Accepted{R"({"b":1,"B":2,"\u00e9":3,"a":4,"\u0061b":5})", R"({"B":2,"a":4,"\u0061b":5,"b":1,"\u00e9":3})"},
        Accepted{R"({"é":1,"\u00e9":2})", R"({"\u00e9":2})"},
        Accepted{"[9223372036854775807,9223372036854775808,18446744073709551615,18446744073709551616]",
                 "[9223372036854775807,9223372036854775808,18446744073709551615,18446744073709551616]"},
        Accepted{"[-9223372036854775808,-9223372036854775809,-0,-0.0,1.0,1E2,1e-400,0.5e+3]",
                 "[-9223372036854775808,-9223372036854775809,-0,-0.0,1.0,1E2,1e-400,0.5e+3]"},
        Accepted{"[1.7976931348623157e308,0.00001e310,123e250]", "[1.7976931348623157e308,0.00001e310,123e250]"},
        Accepted{"\"a\\\"b\\\\c\\/d\\ud83d\\ude00\xf0\x9f\x98\x80\"", "\"a\\\"b\\\\c\\/d\\ud83d\\ude00\xf0\x9f\x98\x80\""},
        // Output is written over input already read: keys, long tokens and digit runs behind dropped
        // white space, and objects whose first or last members keep their place.
        Accepted{"[ \"abcdefghijklmnop\" ,  12345678901.25e-3 , {\n \"a long key, overwritten\" : 1 ,\n"
                 "  \"\\u0062\": [ \"x\" ] ,\"a\" :0} ]",
                 R"(["abcdefghijklmnop",12345678901.25e-3,{"a":0,"a long key, overwritten":1,"\u0062":["x"]}])"},
        Accepted{R"({"m":1,"a":2,"z":[1,2,3]})", R"({"a":2,"m":1,"z":[1,2,3]})"},
        Accepted{R"({"a":[0],"c":1,"b":2})", R"({"a":[0],"b":2,"c":1})"},
        Accepted{" 7 ", "7"}, Accepted{"true", "true"}, Accepted{"{}", "{}"}, Accepted{"[ ]", "[]"},
        Accepted{nested(128), nested(128)}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct Rejected {
  std::string input;
  std::string message;
};

void PrintTo(const Rejected& c, std::ostream* os) { *os << c.input.substr(0, 60); }

class SortedJsonRejects : public testing::TestWithParam<Rejected> {};

TEST_P(SortedJsonRejects, NamesWhatAndWhere) {
  const auto& c = GetParam();
  auto text = sorted_compact_json(c.input);
  ASSERT_FALSE(text.ok()) << *text;
  EXPECT_EQ(text.error(), c.message);
  EXPECT_FALSE(json::parse(c.input).ok()) << "the reference reader accepts it";
}

INSTANTIATE_TEST_SUITE_P(
    Values, SortedJsonRejects,
    testing::Values(
        Rejected{"", "EOF while parsing a value at line 1 column 1"},
        Rejected{"<!doctype html>", "expected value at line 1 column 1"},
        Rejected{"{\n  \"a\": 1,\n}", "key must be a string at line 3 column 1"},
        Rejected{"[\"abcdefghijklmnop\",\n  12345678,\n  1.5x]", "expected `,` or `]` at line 3 column 6"},
        Rejected{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        Rejected{"[1,]", "expected value at line 1 column 4"},
        Rejected{"{\"a\" 1}", "expected `:` at line 1 column 6"},
        Rejected{"[1] x", "trailing characters at line 1 column 5"},
        Rejected{"[1e400]", "number out of range at line 1 column 2"},
        Rejected{"-1e400", "number out of range at line 1 column 1"},
        Rejected{"1" + std::string(400, '0'), "number out of range at line 1 column 1"},
        Rejected{"01", "invalid number at line 1 column 2"},
        Rejected{"1.", "EOF while parsing a value at line 1 column 3"},
        Rejected{"-", "EOF while parsing a value at line 1 column 2"},
        Rejected{"+1", "expected value at line 1 column 1"},
        Rejected{"tru", "EOF while parsing a value at line 1 column 4"},
        Rejected{"nul ", "expected ident at line 1 column 4"},
        Rejected{"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        Rejected{"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        Rejected{"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 8"},
        Rejected{"\"\\x\"", "invalid escape at line 1 column 3"},
        Rejected{"\"\xc3\x28\"", "invalid unicode code point at line 1 column 2"},
        Rejected{"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
        Rejected{"\"abc", "EOF while parsing a string at line 1 column 5"},
        Rejected{std::string("[\0]", 3), "expected value at line 1 column 2"},
        Rejected{"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
        Rejected{nested(129), "recursion limit exceeded at line 1 column 129"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace vantello
