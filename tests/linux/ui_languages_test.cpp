/*
 * Checks that languages_from_locale_names maps an ordered list of locale names to language tags.
 * The territory becomes a hyphenated suffix and encodings and @-modifiers drop away. Repeats
 * collapse, order is kept, and C or POSIX yield nothing.
 */
#include "platform/linux/ui_languages.hpp"

#include <gtest/gtest.h>

namespace vantello {
namespace {

TEST(UiLanguages, FromLocaleNames) {
  using List = std::vector<std::string>;
  struct Case {
    List names;
    List languages;
  };
  const Case cases[] = {
      {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {"en-US", "en"}},
      {{"zh_TW.UTF-8", "zh_TW", "zh.UTF-8", "zh", "C"}, {"zh-TW", "zh"}},
      {{"zh_CN", "en_GB", "en", "C"}, {"zh-CN", "en-GB", "en"}},
      {{"sr_RS@latin", "sr_RS", "sr@latin", "sr", "C"}, {"sr-RS", "sr"}},
      {{"C"}, {}},
      {{"POSIX", "C"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(languages_from_locale_names(c.names), c.languages);
}

}  // namespace
}  // namespace vantello
