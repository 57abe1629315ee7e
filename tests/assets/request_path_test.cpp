/*
 * Table-driven checks of the three steps that turn a request address into an asset key.
 * percent_decode_lossy decodes percent escapes. requested_path drops the origin, the query, the
 * fragment and one trailing slash. asset_key then builds the lookup key from the path's
 * components.
 */
#include "assets/request_path.hpp"

#include <gtest/gtest.h>

namespace vantello {
namespace {

struct TextCase {
  std::string_view input;
  std::string_view expected;
};

// Quotes the input so empty inputs and trailing blanks are visible in failure messages.
std::ostream& operator<<(std::ostream& out, const TextCase& c) {
  return out << '"' << c.input << '"';
}

class PercentDecode : public ::testing::TestWithParam<TextCase> {};

TEST_P(PercentDecode, DecodesThenReplacesInvalidUtf8) {
  EXPECT_EQ(percent_decode_lossy(GetParam().input), GetParam().expected);
}

// A '%' not followed by two hex digits is kept as it is, e.g. "%zz%41" gives "%zzA". Decoded bytes
// that are not valid UTF-8 become U+FFFD, encoded EF BF BD. A truncated but otherwise valid
// sequence such as %E4%B8 becomes a single replacement, while overlong or out-of-range sequences
// such as %C0%AF give one replacement per byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercentDecode,
    ::testing::Values(TextCase{"plain", "plain"}, TextCase{"%41%62", "Ab"},
                      TextCase{"%2f%2F", "//"}, TextCase{"%", "%"}, TextCase{"%4", "%4"},
                      TextCase{"a%4", "a%4"}, TextCase{"%zz%41", "%zzA"}, TextCase{"%%41", "%A"},
                      TextCase{"%E4%B8%AD", "\xE4\xB8\xAD"},
                      TextCase{"\xE4\xB8\xAD", "\xE4\xB8\xAD"},
                      // each maximal invalid subsequence becomes one U+FFFD
                      TextCase{"%FF", "\xEF\xBF\xBD"}, TextCase{"%E4%B8", "\xEF\xBF\xBD"},
                      TextCase{"%E4%B8a",
                               "\xEF\xBF\xBD"
                               "a"},
                      TextCase{"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
                      TextCase{"%F0%9F%98", "\xEF\xBF\xBD"},
                      TextCase{"%80x",
                               "\xEF\xBF\xBD"
                               "x"}));

class RequestedPath : public ::testing::TestWithParam<TextCase> {};

TEST_P(RequestedPath, StripsOriginQueryAndOneTrailingSlash) {
  EXPECT_EQ(requested_path(GetParam().input, "vantello://localhost"), GetParam().expected);
}

// A bare origin or a lone "/" maps to index.html, while "//" loses only one slash and leaves an
// empty path. The path is percent-decoded, so %2F gives "/". Input without the origin keeps its
// path, minus one leading slash.
INSTANTIATE_TEST_SUITE_P(Cases, RequestedPath,
                         ::testing::Values(TextCase{"vantello://localhost", "index.html"},
                                           TextCase{"vantello://localhost/", "index.html"},
                                           TextCase{"vantello://localhost//", ""},
                                           TextCase{"vantello://localhost/a//", "a/"},
                                           TextCase{"vantello://localhost/a?b/c#d", "a"},
                                           TextCase{"vantello://localhost/%2F", "/"},
                                           TextCase{"/en/wall.html", "en/wall.html"},
                                           TextCase{"en/wall.html", "en/wall.html"}));

class AssetKey : public ::testing::TestWithParam<TextCase> {};

TEST_P(AssetKey, JoinsComponentsLeavingOutEmptyAndDot) {
  EXPECT_EQ(asset_key(GetParam().input), GetParam().expected);
}

// Empty and "." components are dropped, but ".." is kept as it stands, e.g. "a/../b" gives
// "/a/../b". No components at all give "/".
INSTANTIATE_TEST_SUITE_P(Cases, AssetKey,
                         ::testing::Values(TextCase{"index.html", "/index.html"},
                                           TextCase{"en/wall.html", "/en/wall.html"},
                                           TextCase{"./en//./wall.html/", "/en/wall.html"},
                                           TextCase{"a/../b", "/a/../b"}, TextCase{"..", "/.."},
                                           TextCase{"", "/"}, TextCase{".", "/"}));

}  // namespace
}  // namespace vantello
