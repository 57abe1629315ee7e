/*
 * Tests read_release_manifest, download_for_this_build, is_absolute_url and fill_endpoint. A
 * manifest is accepted only as a whole. It needs a semantic version, taken from version or else
 * name, with leading lowercase v's stripped. Its optional dates and notes must be well formed, and
 * it needs either a top-level url and signature or a platforms object whose every entry is valid.
 * The download choice prefers the windows-x86_64-nsis key, then windows-x86_64, then the top-level
 * url when there are no platforms.
 */
#include <gtest/gtest.h>

#include "update/endpoint_address.hpp"
#include "update/release_manifest.hpp"

namespace vantello {
namespace {

// One complete platform entry (an absolute url plus a signature), reused wherever a valid entry is
// needed.
constexpr const char* kEntry = R"({"url":"https://dl.test/a.exe","signature":"c2ln"})";

// Wraps a platforms JSON value in a manifest with version 0.4.0 and no top-level url or signature,
// so validity rests on the platforms alone.
std::string with_platforms(const std::string& platforms) {
  return R"({"version":"0.4.0","platforms":)" + platforms + "}";
}

TEST(ReleaseManifest, AcceptsOrRejectsWholeManifests) {
  struct Case {
    std::string body;
    const char* version;  // nullptr: the manifest is rejected
  };
  // Accepted dates include a leap day, a leap second, a fraction and an offset. Null dates and
  // notes are allowed, and an empty platforms object passes even though there is no url. Rejected:
  // 29 February in a non-leap year, a date without time or zone, hour 24, and notes that are not
  // strings. An uppercase V prefix and a two-part version are also refused.
  const Case cases[] = {
      {R"({"version":"0.4.0","url":"https://dl.test/a.exe","signature":"s"})", "0.4.0"},
      {R"({"version":"vv0.4.0-rc.1+7","url":"https://dl.test/a","signature":"s"})", "0.4.0-rc.1+7"},
      {R"({"name":"v1.0.0","url":"https://dl.test/a","signature":"s"})", "1.0.0"},
      {R"({"version":"0.4.0","notes":"fixes","pub_date":"2024-02-29T23:59:60.5+05:30",
           "url":"https://dl.test/a","signature":"s"})",
       "0.4.0"},
      {R"({"version":"0.4.0","pub_date":null,"notes":null,"url":"https://dl.test/a","signature":"s"})",
       "0.4.0"},
      {with_platforms(std::string(R"({"linux-x86_64":)") + kEntry + "}"), "0.4.0"},
      {with_platforms("{}"), "0.4.0"},
      // Version.
      {R"({"url":"https://dl.test/a","signature":"s"})", nullptr},
      {R"({"version":"V0.4.0","url":"https://dl.test/a","signature":"s"})", nullptr},
      {R"({"version":"0.4","url":"https://dl.test/a","signature":"s"})", nullptr},
      {R"({"version":4,"url":"https://dl.test/a","signature":"s"})", nullptr},
      // Dates.
      {R"({"version":"0.4.0","pub_date":"2023-02-29T10:00:00Z","url":"https://dl.test/a","signature":"s"})",
       nullptr},
      {R"({"version":"0.4.0","pub_date":"2024-01-01","url":"https://dl.test/a","signature":"s"})",
       nullptr},
      {R"({"version":"0.4.0","pub_date":"2024-01-01T10:00:00","url":"https://dl.test/a","signature":"s"})",
       nullptr},
      {R"({"version":"0.4.0","pub_date":"2024-01-01T24:00:00Z","url":"https://dl.test/a","signature":"s"})",
       nullptr},
      {R"({"version":"0.4.0","notes":5,"url":"https://dl.test/a","signature":"s"})", nullptr},
      // Platform entries: every one must be well formed.
      {with_platforms(std::string(R"({"windows-x86_64":)") + kEntry +
                      R"(,"darwin-aarch64":{"url":"https://dl.test/b"}})"),
       nullptr},
      {with_platforms(R"({"windows-x86_64":{"url":"/relative.exe","signature":"s"}})"), nullptr},
      {with_platforms(R"({"windows-x86_64":"https://dl.test/a"})"), nullptr},
      {with_platforms("[]"), nullptr},
      // Without platforms, url and signature are both required, whatever the version.
      {R"({"version":"0.1.0"})", nullptr},
      {R"({"version":"0.4.0","url":"https://dl.test/a"})", nullptr},
      {R"({"version":"0.4.0","signature":"s"})", nullptr},
      {R"({"version":"0.4.0","url":"dl.test/a","signature":"s"})", nullptr},
      {R"(["0.4.0"])", nullptr},
      {"not json", nullptr},
  };
  for (const Case& tc : cases) {
    auto manifest = read_release_manifest(tc.body);
    if (!tc.version) {
      EXPECT_FALSE(manifest.ok()) << tc.body;
      continue;
    }
    ASSERT_TRUE(manifest.ok()) << tc.body << ": " << manifest.error();
    // text() gives the version without its leading v's, so "vv0.4.0-rc.1+7" reads back as
    // "0.4.0-rc.1+7".
    EXPECT_EQ(manifest->version.text(), tc.version) << tc.body;
  }
}

TEST(ReleaseManifest, PicksTheDownloadForThisBuild) {
  struct Case {
    std::string body;
    const char* url;  // nullptr: nothing for this build
  };
  // With both windows-x86_64 and windows-x86_64-nsis present, the nsis entry wins. A manifest with
  // only an msi key leaves nothing for this build, which is an error rather than a fallback to
  // that key.
  const Case cases[] = {
      {with_platforms(R"({"windows-x86_64":{"url":"https://dl.test/plain","signature":"p"},
                          "windows-x86_64-nsis":{"url":"https://dl.test/nsis","signature":"n"}})"),
       "https://dl.test/nsis"},
      {with_platforms(R"({"windows-x86_64":{"url":"https://dl.test/plain","signature":"p"}})"),
       "https://dl.test/plain"},
      {with_platforms(R"({"windows-x86_64-msi":{"url":"https://dl.test/msi","signature":"m"}})"),
       nullptr},
      {R"({"version":"0.4.0","url":"https://dl.test/top","signature":"t"})", "https://dl.test/top"},
  };
  for (const Case& tc : cases) {
    auto manifest = read_release_manifest(tc.body);
    // Every manifest here is valid, so any failure belongs to the choice step alone.
    ASSERT_TRUE(manifest.ok()) << manifest.error();
    auto download = download_for_this_build(*manifest);
    if (!tc.url) {
      EXPECT_FALSE(download.ok()) << tc.body;
      continue;
    }
    ASSERT_TRUE(download.ok()) << tc.body;
    EXPECT_EQ(download->url, tc.url);
  }
}

TEST(ReleaseManifest, AbsoluteUrls) {
  // Accepted: any scheme followed by a colon, including ones with no authority such as urn.
  // Rejected: no scheme, a scheme starting with a digit, an empty host after //, and a space in
  // the text.
  for (const char* good : {"https://dl.test/a.exe", "http://127.0.0.1:8080/x?y#z",
                           "https://user@host/", "file:///tmp/a", "urn:isbn:1"}) {
    EXPECT_TRUE(is_absolute_url(good)) << good;
  }
  for (const char* bad : {"", "/a.exe", "dl.test/a", "1http://x/", "https://", "https:///a",
                          "https://:80/", "https://dl.test/a b", "://x"}) {
    EXPECT_FALSE(is_absolute_url(bad)) << bad;
  }
}

TEST(EndpointAddress, FillsPlaceholdersInBothForms) {
  struct Case {
    const char* endpoint;
    const char* version;
    const char* expected;
  };
  // The placeholders {{target}}, {{arch}}, {{current_version}} and {{bundle_type}} are filled
  // whether written literally or percent-encoded, and every occurrence is filled. The version is
  // itself percent-encoded, so "+" becomes %2B. When only the version is set, target, arch and
  // bundle type come out as windows, x86_64 and nsis.
  const Case cases[] = {
      {"https://site.test/download/update.json", "0.3.0", "https://site.test/download/update.json"},
      {"https://s/{{target}}/{{arch}}/{{current_version}}?k={{bundle_type}}", "0.3.0",
       "https://s/windows/x86_64/0.3.0?k=nsis"},
      {"https://s/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D", "0.3.0",
       "https://s/windows-x86_64/0.3.0"},
      {"https://s/{{current_version}}", "0.3.0-rc.1+build.7", "https://s/0.3.0-rc.1%2Bbuild.7"},
      {"https://s/{{target}}{{target}}", "0.3.0", "https://s/windowswindows"},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(fill_endpoint(tc.endpoint, EndpointFacts{.current_version = tc.version}), tc.expected)
        << tc.endpoint;
  }
  // An explicit bundle_type replaces the nsis that the cases above get by default.
  EXPECT_EQ(fill_endpoint("x/{{bundle_type}}",
                          EndpointFacts{.current_version = "1.0.0", .bundle_type = "unknown"}),
            "x/unknown");
}

}  // namespace
}  // namespace vantello
