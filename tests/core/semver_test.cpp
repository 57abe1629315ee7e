/*
 * Checks the version parser and its two orderings, then the fixed application context.
 * parse_semver must accept only strict major.minor.patch strings with an optional pre-release and
 * build part. compare ranks by precedence and ignores build metadata, while compare_with_build
 * uses the build part only to break ties. The last tests pin the values build_app_context produces
 * and how it normalises the site address.
 */
#include "base/semver.hpp"

#include <gtest/gtest.h>

#include "lib/built_in_context.hpp"

namespace vantello {
namespace {

TEST(SemVer, Parsing) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The rejected inputs cover two or four numeric parts, a leading zero in a core number, a
  // numeric pre-release part with a leading zero, an empty pre-release after the hyphen, a letter
  // prefix, a non-numeric patch and the empty string.
  for (const Case& tc :
       {Case{"0.3.0", true}, Case{"1.2.3-beta.1+build.5", true}, Case{"10.20.30", true},
        Case{"1.2", false}, Case{"1.2.3.4", false}, Case{"01.2.3", false}, Case{"1.2.3-01", false},
        Case{"1.2.3-", false}, Case{"v1.2.3", false}, Case{"1.2.x", false}, Case{"", false}}) {
    EXPECT_EQ(parse_semver(tc.text).ok(), tc.ok) << tc.text;
  }
  // value() is called only on a string the table above expects to parse. text() must rebuild
  // exactly the same string from the parts.
  auto v = parse_semver("1.2.3-beta.1+build.5").value();
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 2u);
  EXPECT_EQ(v.patch, 3u);
  EXPECT_EQ(v.pre, "beta.1");
  EXPECT_EQ(v.build, "build.5");
  EXPECT_EQ(v.text(), "1.2.3-beta.1+build.5");
}

TEST(SemVer, PrecedenceIsAscending) {
  // Each neighbour pair shows one rule. A pre-release ranks below its release, numbers compare as
  // numbers (beta.2 < beta.11, 0.3.1 < 0.10.0), a numeric part ranks below a word (alpha.1 <
  // alpha.beta), and with an equal prefix the longer list wins (alpha < alpha.1).
  const char* ordered[] = {"0.3.0",      "0.3.1-alpha",  "0.3.1-alpha.1", "0.3.1-alpha.beta",
                           "0.3.1-beta", "0.3.1-beta.2", "0.3.1-beta.11", "0.3.1-rc.1",
                           "0.3.1",      "0.10.0",       "1.0.0"};
  // Checking every adjacent pair in both directions tests that the ordering is antisymmetric, not
  // just that one side is negative.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    auto a = parse_semver(ordered[i]).value(), b = parse_semver(ordered[i + 1]).value();
    EXPECT_TRUE(compare(a, b) < 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_TRUE(compare(b, a) > 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Different build metadata on otherwise equal versions gives 0, so compare drops the build part
  // entirely.
  EXPECT_TRUE(compare(parse_semver("1.0.0+a").value(), parse_semver("1.0.0+b").value()) == 0);
}

TEST(SemVer, BuildMetadataBreaksTiesAfterPrecedence) {
  // Precedence still comes first, since rc.1+z sorts below plain 0.3.0. An empty build sorts
  // lowest. "2" before "02" rules out plain text order, "02" before "10" keeps numeric order, "10"
  // before "10.1" prefers the shorter list, and numeric parts come before the word parts "a" and
  // "b".
  const char* ordered[] = {"0.3.0-rc.1+z", "0.3.0",   "0.3.0+2", "0.3.0+02", "0.3.0+10",
                           "0.3.0+10.1",   "0.3.0+a", "0.3.0+b", "0.3.1"};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    auto a = parse_semver(ordered[i]).value(), b = parse_semver(ordered[i + 1]).value();
    EXPECT_TRUE(compare_with_build(a, b) < 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_TRUE(compare_with_build(b, a) > 0) << ordered[i + 1] << " > " << ordered[i];
  }
  EXPECT_TRUE(compare_with_build(parse_semver("1.0.0+x.7").value(),
                                 parse_semver("1.0.0+x.7").value()) == 0);
}

TEST(BuiltInContext, FixedValues) {
  const AppContext c = build_app_context();
  EXPECT_EQ(c.config.product_name, "VANTELLO");
  EXPECT_EQ(c.config.identifier, "app.vantello.desktop");
  // With no trailing slash on the site, the endpoint below joins with exactly one slash.
  EXPECT_FALSE(c.config.site.ends_with('/'));
  ASSERT_TRUE(c.update_settings.find("endpoints"));
  EXPECT_EQ(json::write_compact(*c.update_settings.find("endpoints")),
            "[\"" + c.config.site + "/download/update.json\"]");
  const json::Value* pubkey = c.update_settings.find("pubkey");
  ASSERT_TRUE(pubkey && pubkey->is_string());
  // Only the length of the public key is checked, not its content.
  EXPECT_EQ(pubkey->as_string().size(), 152u);
  EXPECT_EQ(json::write_compact(*c.update_settings.find("windows")),
            R"({"installMode":"passive"})");
  EXPECT_EQ(c.package.name, "VANTELLO");
  EXPECT_EQ(c.package.version.major, 0u);
  EXPECT_EQ(c.package.version.minor, 3u);
  EXPECT_EQ(c.package.version.patch, 0u);
  EXPECT_TRUE(c.package.version.pre.empty());
  EXPECT_EQ(c.package.authors, "");
  EXPECT_EQ(c.package.description, "VANTELLO desktop: pro movement live wallpaper");
  EXPECT_EQ(c.package.program_name, "brennamor");
}

TEST(BuiltInContext, SiteIsTrimmedOfTrailingSlashes) {
  // Both trailing slashes are removed, not just one, before the endpoint path is appended.
  const AppContext c = build_app_context("http://127.0.0.1:8000//", "K");
  EXPECT_EQ(c.config.site, "http://127.0.0.1:8000");
  EXPECT_EQ(json::write_compact(*c.update_settings.find("endpoints")),
            R"(["http://127.0.0.1:8000/download/update.json"])");
}

}  // namespace
}  // namespace vantello
