/*
 * Tests preferred_ui_languages, which calls get_user_preferred_ui_languages twice and returns the
 * pieces of the multi-string as UTF-8. Each case puts a raw buffer into a fresh FakeWin32, then
 * checks the names and that both calls passed flags 8.
 */
#include "platform/windows/ui_languages.hpp"

#include <gtest/gtest.h>

#include "fake_win32.hpp"

namespace vantello::win32 {
namespace {

using testing::FakeWin32;
using Names = std::vector<std::string>;

TEST(PreferredUiLanguages, SplitsTheMultiStringAndSkipsWhatCannotBeRead) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::u16string buffer;
    Names languages;
  } cases[] = {
      {"two names", u"zh-TW\0en-US\0\0"s, {"zh-TW", "en-US"}},
      {"empty list", u"\0"s, {}},
      {"nothing at all", u""s, {}},
      {"empty pieces in between", u"\0\0fr-FR\0\0de\0\0"s, {"fr-FR", "de"}},
      {"an unpaired surrogate drops its piece only", u"zh-\xD800TW\0ja-JP\0\0"s, {"ja-JP"}},
      {"a lone low surrogate too", u"\xDC00\0en-GB\0\0"s, {"en-GB"}},
      {"a paired surrogate is kept", u"x-\xD83D\xDE00\0\0"s, {"x-\xF0\x9F\x98\x80"}},
      {"no final NUL", u"en-US"s, {"en-US"}},
  };
  for (const auto& c : cases) {
    FakeWin32 calls;
    calls.languages = c.buffer;
    EXPECT_EQ(preferred_ui_languages(calls), c.languages) << c.name;
    EXPECT_EQ(calls.language_flags, (std::vector<std::uint32_t>{8, 8})) << c.name;
  }
}

// A failed size query and a failed copy both give an empty list, never a partial one.
TEST(PreferredUiLanguages, EitherFailedCallGivesNoLanguages) {
  for (const bool first : {true, false}) {
    FakeWin32 calls;
    // The explicit length 7 keeps both trailing NULs.
    calls.languages = std::u16string(u"zh-TW\0\0", 7);
    calls.first_language_call_fails = first;
    calls.second_language_call_fails = !first;
    EXPECT_EQ(preferred_ui_languages(calls), Names{}) << (first ? "first" : "second");
  }
}

}  // namespace
}  // namespace vantello::win32
