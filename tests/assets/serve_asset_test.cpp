/*
 * Checks serve_asset, which answers a request address from an asset table with a status, body and
 * content type. The fixture table holds a root document, a page, scripts, a style sheet, an icon,
 * fonts, a few awkward names and one stream that does not decode. Each ServeCase states the body
 * and type expected for one request. A last test covers a table without /index.html.
 */
#include "assets/serve_asset.hpp"

#include <gtest/gtest.h>

#include "fixture_table.hpp"

namespace vantello {
namespace {

using testing::FixtureTable;
using testing::text_of;

constexpr std::string_view origin = "vantello://localhost";
// The root document redirects to en/wall.html, and it is also the body that answers every request
// no candidate matches.
constexpr std::string_view root_document =
    "<!doctype html><meta http-equiv=\"refresh\" content=\"0; "
    "url=en/wall.html\"><title>VANTELLO</title>";
constexpr std::string_view english_page =
    "<!DOCTYPE html>\n<html lang=\"en\"><title>en</title></html>";
// A body that sniffs as XML: only its extension may type it.
constexpr std::string_view icon =
    "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>";
// Built with an explicit length of 18 (4 + 4 + 10 bytes) so the zero bytes after "wOF2" stay part
// of the string.
const std::string font_800 = std::string("wOF2\0\1\0\0weight 800", 18);
const std::string font_900 = std::string("wOF2\0\1\0\0weight 900", 18);

// Built once and shared by every case. Each test builds its own AssetTable from it, since a table
// views the fixture's stored bytes.
const FixtureTable& fixture() {
  static const FixtureTable files = [] {
    FixtureTable t;
    t.file("/index.html", root_document)
        .file("/en/wall.html", english_page)
        .file("/wall.js", "'use strict';\nvar S = {};\n")
        .file("/vendor/three.min.js", "// threejs.org/license\n(function(){})();\n")
        .file("/site.css", "/* palette */\n:root { --bg: #080b10; }\n")
        .file("/img/icon.svg", icon)
        .file("/fonts/big-shoulders-display-latin-800-normal.woff2", font_800)
        .file("/fonts/big-shoulders-display-latin-900-normal.woff2", font_900)
        .file("/café.txt", "accents")
        .file("/100%.txt", "percent")
        .file("/data.json.html", "plain words")
        .stream("/broken.html", {0x1b, 0xff, 0x00, 0x12, 0x34})
        .file("/broken/index.html", "<p>the folder's page</p>");
    return t;
  }();
  return files;
}

struct ServeCase {
  std::string_view request;
  std::string_view expected_body;
  std::string_view expected_type;
};

std::ostream& operator<<(std::ostream& out, const ServeCase& c) {
  return out << '"' << c.request << '"';
}

class ServeAsset : public ::testing::TestWithParam<ServeCase> {};

TEST_P(ServeAsset, AnswersWithTheFileAndTypeOfTheRequest) {
  const auto& c = GetParam();
  auto table = fixture().table();
  auto response = serve_asset(table, c.request, origin);
  // Every case expects 200, even for unmatched paths, because the root document answers those.
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(text_of(response.body), c.expected_body);
  EXPECT_EQ(response.content_type, c.expected_type);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ServeAsset,
    ::testing::Values(
        // the root, however it is asked for
        ServeCase{"vantello://localhost", root_document, "text/html"},
        ServeCase{"vantello://localhost/", root_document, "text/html"},
        ServeCase{"vantello://localhost/?x=1#y", root_document, "text/html"},
        ServeCase{"/", root_document, "text/html"}, ServeCase{"", root_document, "text/html"},
        // query and fragment are ignored
        ServeCase{"vantello://localhost/en/wall.html", english_page, "text/html"},
        ServeCase{"vantello://localhost/en/wall.html?v=2#top", english_page, "text/html"},
        ServeCase{"vantello://localhost/en/wall.html#top?v=2", english_page, "text/html"},
        // the second candidate: path + ".html"
        ServeCase{"vantello://localhost/en/wall", english_page, "text/html"},
        ServeCase{"vantello://localhost/en/wall?p=s1&m=de_nuke", english_page, "text/html"},
        // one trailing "/" is dropped; the component that a second one leaves empty is skipped
        ServeCase{"vantello://localhost/en/wall.html/", english_page, "text/html"},
        ServeCase{"vantello://localhost/en/wall/", english_page, "text/html"},
        // percent-decoding comes before the lookup
        ServeCase{"vantello://localhost/en%2Fwall.html", english_page, "text/html"},
        ServeCase{"vantello://localhost/en%2fwall%2Ehtml", english_page, "text/html"},
        ServeCase{"vantello://localhost/caf%C3%A9.txt", "accents", "text/plain"},
        ServeCase{"vantello://localhost/100%.txt", "percent", "text/plain"},
        ServeCase{"vantello://localhost/100%25.txt", "percent", "text/plain"},
        // "." and empty components are left out of the key
        ServeCase{"vantello://localhost/en/./wall.html", english_page, "text/html"},
        ServeCase{"vantello://localhost/./en//wall.html", english_page, "text/html"},
        // no candidate: the root document, still typed from the path asked for
        ServeCase{"vantello://localhost/en", root_document, "text/html"},
        ServeCase{"vantello://localhost/en/", root_document, "text/html"},
        ServeCase{"vantello://localhost/missing.css", root_document, "text/html"},
        ServeCase{"vantello://localhost/%FF%FE", root_document, "text/html"},
        ServeCase{"vantello://localhost/../index.html", root_document, "text/html"},
        // a stream that does not decompress counts as missing: the next candidate answers
        ServeCase{"vantello://localhost/broken", "<p>the folder's page</p>", "text/html"},
        ServeCase{"vantello://localhost/broken.html", root_document, "text/html"},
        // scripts and styles by extension
        ServeCase{"vantello://localhost/wall.js", "'use strict';\nvar S = {};\n",
                  "text/javascript"},
        ServeCase{"vantello://localhost/vendor/three.min.js",
                  "// threejs.org/license\n(function(){})();\n", "text/javascript"},
        ServeCase{"vantello://localhost/site.css", "/* palette */\n:root { --bg: #080b10; }\n",
                  "text/css"},
        // the fonts through their signature, the icon by its extension alone
        ServeCase{"vantello://localhost/fonts/big-shoulders-display-latin-800-normal.woff2",
                  font_800, "application/font-woff"},
        ServeCase{"vantello://localhost/fonts/big-shoulders-display-latin-900-normal.woff2",
                  font_900, "application/font-woff"},
        ServeCase{"vantello://localhost/img/icon.svg", icon, "image/svg+xml"},
        ServeCase{"vantello://localhost/img/icon.svg?v=1", icon, "image/svg+xml"},
        // typed from what was asked for, not from the file that answered
        ServeCase{"vantello://localhost/data.json", "plain words", "application/json"}));

// Without /index.html there is no fallback document, so a miss answers 404 with an empty body.
TEST(ServeAsset, TableWithoutRootDocumentAnswersNotFound) {
  FixtureTable files;
  files.file("/wall.js", "var x;");
  auto table = files.table();
  auto response = serve_asset(table, "vantello://localhost/en/wall.html", origin);
  EXPECT_EQ(response.status, 404);
  EXPECT_TRUE(response.body.empty());
}

}  // namespace
}  // namespace vantello
