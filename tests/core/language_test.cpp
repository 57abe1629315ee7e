/*
 * Checks how the interface language is chosen, which shell texts go with each language code, and
 * how host_of extracts a host. Config.lang wins only when it is exactly one of the three known
 * codes. Otherwise only the first preferred system language decides.
 */
#include "lib/language.hpp"

#include <gtest/gtest.h>

namespace vantello {
namespace {

TEST(UiLanguage, OverrideThenFirstPreferredLanguage) {
  struct Case {
    std::optional<std::string> lang;
    std::vector<std::string> preferred;
    std::string_view code;
  };
  // An unknown lang such as "ZH-TW", "de" or "" gives "en" directly; it does not fall back to the
  // preferred list. For the preferred language, case and '_' versus '-' do not matter. Any TW, HK
  // or MO region, or the Hant script, gives zh-tw, so "zh-Hans-TW" maps to zh-tw. Any other zh
  // gives zh-cn. Only the first entry counts, so "en-US" ahead of "zh-CN" gives "en".
  const Case cases[] = {
      {"zh-tw", {"en-US"}, "zh-tw"},
      {"zh-cn", {"zh-TW"}, "zh-cn"},
      {"en", {"zh-TW"}, "en"},
      {"ZH-TW", {"zh-TW"}, "en"},
      {"de", {"zh-CN"}, "en"},
      {"", {"zh-CN"}, "en"},
      {std::nullopt, {"zh-TW"}, "zh-tw"},
      {std::nullopt, {"zh-HK"}, "zh-tw"},
      {std::nullopt, {"zh-MO"}, "zh-tw"},
      {std::nullopt, {"zh-Hant-CN"}, "zh-tw"},
      {std::nullopt, {"zh-Hans-TW"}, "zh-tw"},
      {std::nullopt, {"zh_TW"}, "zh-tw"},
      {std::nullopt, {"ZH-tw"}, "zh-tw"},
      {std::nullopt, {"zh-CN"}, "zh-cn"},
      {std::nullopt, {"zh-SG"}, "zh-cn"},
      {std::nullopt, {"zh-Hans"}, "zh-cn"},
      {std::nullopt, {"zh"}, "zh-cn"},
      {std::nullopt, {"en-US"}, "en"},
      {std::nullopt, {"ja-JP"}, "en"},
      {std::nullopt, {"fr"}, "en"},
      {std::nullopt, {"z"}, "en"},
      {std::nullopt, {"en-US", "zh-CN"}, "en"},
      {std::nullopt, {}, "en"},
      {std::nullopt, {""}, "en"},
  };
  for (const auto& tc : cases) {
    Config c;
    c.lang = tc.lang;
    EXPECT_EQ(ui_language(c, tc.preferred), tc.code)
        << tc.lang.value_or("(none)") << " / " << (tc.preferred.empty() ? "" : tc.preferred[0]);
  }
}

TEST(ShellTexts, SetChosenByExactCode) {
  struct Case {
    std::string_view code;
    std::string_view pause, resume, title;
  };
  // Only the exact lowercase codes select the Chinese sets. "zh-CN" and "" fall back to English.
  const Case cases[] = {
      {"zh-tw", "暫停桌布", "繼續播放", "VANTELLO 動態桌布"},
      {"zh-cn", "暂停壁纸", "继续播放", "VANTELLO 动态壁纸"},
      {"en", "Pause wallpaper", "Resume wallpaper", "VANTELLO Live Wallpaper"},
      {"zh-CN", "Pause wallpaper", "Resume wallpaper", "VANTELLO Live Wallpaper"},
      {"", "Pause wallpaper", "Resume wallpaper", "VANTELLO Live Wallpaper"},
  };
  for (const auto& tc : cases) {
    const ShellTexts t = shell_texts(tc.code, "https://vantello.app");
    EXPECT_EQ(t.pause_text, tc.pause) << tc.code;
    EXPECT_EQ(t.resume_text, tc.resume) << tc.code;
    EXPECT_EQ(t.title, tc.title) << tc.code;
  }
  EXPECT_EQ(shell_texts("en", "https://vantello.app").site_text, "Open vantello.app");
  // The site text is "Open " followed by host_of of the site, so the scheme and port are dropped.
  EXPECT_EQ(shell_texts("en", "http://127.0.0.1:8123").site_text, "Open 127.0.0.1");
}

TEST(HostOf, AddressForms) {
  // host_of strips the scheme, user part, port, path, query and fragment. Brackets around an IPv6
  // address stay, and text with no scheme is returned whole.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"https://vantello.app", "vantello.app"}, {"https://vantello.app/path?q#f", "vantello.app"},
      {"http://user@host:8080/", "host"},       {"http://[::1]:9000", "[::1]"},
      {"vantello.app", "vantello.app"},
  };
  for (const auto& [address, host] : cases) EXPECT_EQ(host_of(address), host) << address;
}

}  // namespace
}  // namespace vantello
