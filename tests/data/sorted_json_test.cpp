#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "data/sorted_json.hpp"

namespace vantello {
namespace {

struct Accepted {
  std::string input;
  std::string output;
};

void PrintTo(const Accepted& c, std::ostream* os) {
  *os << c.input.substr(0, 60);
}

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
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

INSTANTIATE_TEST_SUITE_P(
    Values, SortedJsonAccepts,
    testing::Values(
        Accepted{R"({"sid":1,"name":"n","team":"t","maps":[]})",
                 R"({"maps":[],"name":"n","sid":1,"team":"t"})"},
        Accepted{" {\n \"b\" : [ 1 , { \"y\":1, \"x\":2 } ] ,\t\"a\":null }\r\n",
                 R"({"a":null,"b":[1,{"x":2,"y":1}]})"},
        Accepted{R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        Accepted{R"({"k":{"z":1},"k":{"y":2,"x":1}})", R"({"k":{"x":1,"y":2}})"},
        Accepted{R"({"b":1,"a":2,"b":3,"a":4})", R"({"a":4,"b":3})"},
        // Byte order of the UTF-8 text: upper case before lower, escapes compared unescaped.
        Accepted{R"({"b":1,"B":2,"\u00e9":3,"a":4,"\u0061b":5})",
                 R"({"B":2,"a":4,"\u0061b":5,"b":1,"\u00e9":3})"},
        Accepted{R"({"é":1,"\u00e9":2})", R"({"\u00e9":2})"},
        Accepted{
            "[9223372036854775807,9223372036854775808,18446744073709551615,18446744073709551616]",
            "[9223372036854775807,9223372036854775808,18446744073709551615,18446744073709551616]"},
        Accepted{"[-9223372036854775808,-9223372036854775809,-0,-0.0,1.0,1E2,1e-400,0.5e+3]",
                 "[-9223372036854775808,-9223372036854775809,-0,-0.0,1.0,1E2,1e-400,0.5e+3]"},
        Accepted{"[1.7976931348623157e308,0.00001e310,123e250]",
                 "[1.7976931348623157e308,0.00001e310,123e250]"},
        Accepted{"\"a\\\"b\\\\c\\/d\\ud83d\\ude00\xf0\x9f\x98\x80\"",
                 "\"a\\\"b\\\\c\\/d\\ud83d\\ude00\xf0\x9f\x98\x80\""},
        // Output is written over input already read: keys, long tokens and digit runs behind
        // dropped white space, and objects whose first or last members keep their place.
        Accepted{
            "[ \"abcdefghijklmnop\" ,  12345678901.25e-3 , {\n \"a long key, overwritten\" : 1 ,\n"
            "  \"\\u0062\": [ \"x\" ] ,\"a\" :0} ]",
            R"(["abcdefghijklmnop",12345678901.25e-3,{"a":0,"a long key, overwritten":1,"\u0062":["x"]}])"},
        Accepted{R"({"m":1,"a":2,"z":[1,2,3]})", R"({"a":2,"m":1,"z":[1,2,3]})"},
        Accepted{R"({"a":[0],"c":1,"b":2})", R"({"a":[0],"b":2,"c":1})"}, Accepted{" 7 ", "7"},
        Accepted{"true", "true"}, Accepted{"{}", "{}"}, Accepted{"[ ]", "[]"},
        Accepted{nested(128), nested(128)}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct Rejected {
  std::string input;
  std::string message;
};

void PrintTo(const Rejected& c, std::ostream* os) {
  *os << c.input.substr(0, 60);
}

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
        Rejected{"[\"abcdefghijklmnop\",\n  12345678,\n  1.5x]",
                 "expected `,` or `]` at line 3 column 6"},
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
        Rejected{
            "\"a\x01\"",
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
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

// Both readers of ours must draw the line between a number too large for a double (refused) and
// one too small (zero of its sign) at the same place, whatever the spelling.
TEST(JsonReaders, AgreeOnNumbersBeyondTheDoubleRange) {
  struct Case {
    std::string text;
    bool accepted;
    double value;  // when accepted
  };
  const std::string ones_then_zeros = "1" + std::string(310, '0');
  const Case cases[] = {
      {"0.1e405", false, 0},
      {"-0.9e310", false, 0},
      {ones_then_zeros + "e-1", false, 0},
      {"1e309", false, 0},
      {"0.00001e310", true, 1e305},
      {ones_then_zeros + "e-20", true, 1e290},
      {"1e-400", true, 0.0},
      {"-1e-400", true, -0.0},
      {"0." + std::string(400, '0') + "1e50", true, 0.0},
      {"123" + std::string(400, '0') + "e-800", true, 0.0},
      {"0e999999", true, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    auto core = json::parse(c.text);
    auto data = sorted_compact_json(c.text);
    ASSERT_EQ(core.ok(), c.accepted);
    ASSERT_EQ(data.ok(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(data.error(), "number out of range at line 1 column 1");
      continue;
    }
    EXPECT_EQ(*data, c.text);
    ASSERT_TRUE(core->is_double());
    EXPECT_EQ(core->as_double(), c.value);
    EXPECT_EQ(std::signbit(core->as_double()), std::signbit(c.value));
  }
}

// Random documents whose expected text is built beside them: members shuffled around members of
// very different sizes, earlier duplicates of a key (spelled alike or not), white space between
// every token, strings long enough for the wide scan with a stop byte at every offset. Now and
// then an object too large to copy aside (reordered through a bounded buffer, some of its
// members larger than that buffer), or out-of-order objects nested around one large member.
class DocumentMaker {
 public:
  explicit DocumentMaker(unsigned seed) : random_(seed) {}

  // Returns the file text and the text the page must receive.
  std::pair<std::string, std::string> value(int depth) {
    if (depth < 2 && below(60) == 0) return below(2) ? wide_object(depth) : nested_around(depth);
    const auto pick = below(depth > 4 ? 3 : 6);
    if (pick == 4) return array(depth);
    if (pick == 5) return object(depth);
    const std::string token = pick == 0 ? number() : pick == 1 ? string() : literal();
    return {token, token};
  }

 private:
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

  std::string space() {
    static const char* const kinds[] = {"", "", " ", "\n  ", "\t", "\r\n    "};
    return kinds[below(std::size(kinds))];
  }

  std::string number() {
    static const char* const spellings[] = {"0",
                                            "-0",
                                            "7",
                                            "-12",
                                            "3.25",
                                            "1e5",
                                            "-2.5E-3",
                                            "0.1e+2",
                                            "18446744073709551616",
                                            "123456789012",
                                            "1e-400"};
    return spellings[below(std::size(spellings))];
  }

  std::string literal() {
    static const char* const words[] = {"true", "false", "null"};
    return words[below(std::size(words))];
  }

  std::string string(std::size_t extra_length = 0) {
    static const std::size_t lengths[] = {0, 3, 15, 31, 32, 33, 70, 600, 5000};
    static const char* const odd[] = {"\\\"", "\\n", "\\u00e9", "\xc3\xa9", "\xf0\x9f\x98\x80",
                                      "\\\\"};
    std::string text = "\"";
    const std::size_t length = lengths[below(std::size(lengths))] + extra_length;
    const std::size_t odd_at = below(length + 1);
    for (std::size_t i = 0; i < length; ++i) {
      if (i == odd_at) text += odd[below(std::size(odd))];
      text += static_cast<char>('a' + below(26));
    }
    return text + "\"";
  }

  std::pair<std::string, std::string> array(int depth) {
    std::string in = "[" + space(), out = "[";
    const std::size_t count = below(5);
    for (std::size_t i = 0; i < count; ++i) {
      auto [item_in, item_out] = value(depth + 1);
      in += (i ? "," + space() : "") + item_in + space();
      out += (i ? "," : "") + item_out;
    }
    return {in + "]", out + "]"};
  }

  // Members in order of their unescaped keys, the last one of each key.
  static std::string sorted_members(const std::map<std::string, std::string>& kept) {
    std::string out = "{";
    for (const auto& [sort_key, text] : kept) out += (out.size() > 1 ? "," : "") + text;
    return out + "}";
  }

  std::pair<std::string, std::string> object(int depth) {
    // Two spellings and the unescaped text both sort by.
    struct Key {
      const char* spellings[2];
      const char* sort_key;
    };
    static const Key keys[] = {{{"a", "\\u0061"}, "a"},
                               {{"b", "b"}, "b"},
                               {{"B", "B"}, "B"},
                               {{"ab", "ab"}, "ab"},
                               {{"\\u0061c", "ac"}, "ac"},
                               {{"z", "z"}, "z"},
                               {{"\xc3\xa9", "\\u00e9"}, "\xc3\xa9"},
                               {{"id", "id"}, "id"},
                               {{"track", "track"}, "track"},
                               {{"\\n", "\\u000a"}, "\n"}};
    std::vector<std::size_t> chosen(std::size(keys));
    for (std::size_t i = 0; i < chosen.size(); ++i) chosen[i] = i;
    std::shuffle(chosen.begin(), chosen.end(), random_);
    chosen.resize(below(7));
    std::map<std::string, std::string> kept;
    std::string in = "{" + space();
    bool first = true;
    auto add = [&](const char* spelling, const std::string& value_text) {
      in += (first ? "" : "," + space()) + "\"" + spelling + "\"" + space() + ":" + space() +
            value_text + space();
      first = false;
    };
    for (std::size_t key : chosen) {
      // An earlier duplicate, dropped.
      if (below(5) == 0) add(keys[key].spellings[below(2)], value(depth + 1).first);
      const char* spelling = keys[key].spellings[below(2)];
      auto [member_in, member_out] = value(depth + 1);
      add(spelling, member_in);
      kept[keys[key].sort_key] = "\"" + std::string(spelling) + "\":" + member_out;
    }
    return {in + "}", sorted_members(kept)};
  }

  // Hundreds of members under a wider key set, some keys repeated right after themselves or
  // further on, some spelled with escapes, and now and then one member larger than the buffer.
  std::pair<std::string, std::string> wide_object(int depth) {
    std::map<std::string, std::string> kept;
    std::string in = "{";
    const std::size_t count = 100 + below(1500);
    // Now and then a long run of keys in order first: such a run keeps records of only some of
    // its members, and one key out of order after it has the others read back from the text.
    std::vector<std::string> run(below(2) ? below(count) : 0);
    for (auto& key : run) key = "k" + std::to_string(below(count));
    std::sort(run.begin(), run.end());
    for (std::size_t i = 0; i < count; ++i) {
      const std::string sort_key = i < run.size() ? run[i] : "k" + std::to_string(below(count));
      const std::size_t repeats = below(8) == 0 ? 2 : 1;
      for (std::size_t r = 0; r < repeats; ++r) {
        const std::string spelling = below(4) == 0 ? "\\u006b" + sort_key.substr(1) : sort_key;
        const std::string text = string(below(300) == 0 ? 100 * 1024 : 0);
        const auto [value_in, value_out] = below(4) == 0 ? value(depth + 1) : std::pair{text, text};
        in += (in.size() > 1 ? "," + space() : "") + "\"" + spelling + "\":" + space() + value_in;
        kept[sort_key] = "\"" + spelling + "\":" + value_out;
      }
    }
    return {in + "}", sorted_members(kept)};
  }

  // Objects nested around one member large enough that moving it once per level would cost:
  // out of order around it, in order, in a list, after an earlier member of the same key that is
  // itself such an object, or before a later repeat of a small key.
  std::pair<std::string, std::string> nested_around(int depth) {
    constexpr std::size_t kLarge = 1 << 20;
    const std::string big = string(kLarge + below(300 * 1024));
    std::string in = big, out = big;
    for (std::size_t level = 1 + below(6); level > 0; --level) {
      const auto [small_in, small_out] = value(depth + 5);
      const std::string sorted = "{\"a\":" + small_out + ",\"z\":" + out + "}";
      switch (below(5)) {
        case 0:
          in = "[" + space() + in + "]";
          out = "[" + out + "]";
          continue;
        case 1:
          in = "{\"a\":" + small_in + "," + space() + "\"z\":" + in + "}";
          break;
        case 2:
          in = "{\"z\":{\"z\":" + string(kLarge) + ",\"a\":0}," + space() + "\"z\":" + in +
               ",\"a\":" + small_in + "}";
          break;
        case 3:
          in = "{\"a\":0,\"z\":" + in + "," + space() + "\"a\":" + small_in + "}";
          break;
        default:
          in = "{\"z\":" + space() + in + "," + space() + "\"a\":" + small_in + "}";
          break;
      }
      out = sorted;
    }
    return {in, out};
  }

  std::mt19937 random_;
};

TEST(SortedJson, RandomDocumentsMatchTheirExpectedText) {
  DocumentMaker maker(20240917);
  for (int round = 0; round < 3000; ++round) {
    auto [input, expected] = maker.value(0);
    auto text = sorted_compact_json(input);
    ASSERT_TRUE(text.ok()) << text.error() << "\n" << input;
    ASSERT_EQ(*text, expected) << input;
  }
}

}  // namespace
}  // namespace vantello
