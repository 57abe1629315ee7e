/*
 * Table-driven checks of content_type_for(path, body), which types a served file from the path
 * asked for and the opening bytes of its body. One parameterised test runs every TypeCase. The
 * first suite shows the order of the rules: a ".svg" extension, then byte signatures and text
 * openings, then the extension. The second suite covers extension lookup alone, using a body of
 * "x" that matches no signature.
 */
#include "assets/content_type.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantello {
namespace {

// path is what was asked for, body is the file's bytes, and expected is the exact type string
// content_type_for must return.
struct TypeCase {
  std::string_view path;
  std::string body;
  std::string_view expected;
};

// Prints the case in gtest failure messages, showing at most 14 body characters. Anything outside
// printable ASCII is shown as '.', so binary signatures stay readable in the log.
std::ostream& operator<<(std::ostream& out, const TypeCase& c) {
  std::string opening;
  for (char ch : c.body.substr(0, 14)) opening += (ch >= 0x20 && ch < 0x7F) ? ch : '.';
  return out << c.path << " '" << opening << "' -> " << c.expected;
}

class ContentType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentType, FollowsSvgThenSignatureThenExtension) {
  const auto& c = GetParam();
  // Views the body as unsigned bytes without copying, so c.body must outlive the call.
  std::span<const std::uint8_t> body(reinterpret_cast<const std::uint8_t*>(c.body.data()),
                                     c.body.size());
  EXPECT_EQ(content_type_for(c.path, body), c.expected) << c.path;
}

// Builds a body from byte values followed by a text tail, so a zero byte stays part of the
// std::string instead of ending it.
std::string bytes(std::initializer_list<int> values, std::string_view tail = {}) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  out += tail;
  return out;
}

// A zero-filled 300-byte body with a name at offset 0 and "ustar" at offset 257. The path "a.bin"
// gives no extension hint, so the expected application/x-tar can only come from this layout.
std::string tar_body() {
  std::string body(300, '\0');
  body.replace(0, 8, "file.txt");
  body.replace(257, 5, "ustar");
  return body;
}

// Here the body decides: a signature or text opening wins over the extension, except on ".svg"
// paths, which stay image/svg+xml. Text openings may follow leading blanks and ignore letter case,
// as "<HeAd>" shows. The last group holds near matches such as "<pre>", "<bodyx>" and a cut-off
// doctype, which fall through to the extension's type.
INSTANTIATE_TEST_SUITE_P(
    Signatures, ContentType,
    ::testing::Values(
        // ".svg" is typed by its extension whatever the body holds
        TypeCase{"img/icon.svg", "<!DOCTYPE html><svg/>", "image/svg+xml"},
        TypeCase{"img/mark.svg", "wOF2....", "image/svg+xml"},
        // fonts
        TypeCase{"f.woff2", "wOF2\x00\x01", "application/font-woff"},
        TypeCase{"f.woff", "wOFF\x00\x01", "application/font-woff"},
        TypeCase{"f.ttf", bytes({0, 1, 0, 0, 0}), "application/font-sfnt"},
        TypeCase{"f.otf", "OTTO\x00", "application/font-sfnt"},
        // a signature beats the extension
        TypeCase{"a.txt", bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), "image/png"},
        TypeCase{"a.css", bytes({0xFF, 0xD8, 0xFF, 0xE0}), "image/jpeg"},
        TypeCase{"a.js", "GIF89a", "image/gif"},
        TypeCase{"a.bin", bytes({0x7F, 'E', 'L', 'F', 2}), "application/x-executable"},
        TypeCase{"a.bin", bytes({0, 'a', 's', 'm', 1, 0, 0, 0}), "application/wasm"},
        TypeCase{"a.bin", bytes({'R', 'I', 'F', 'F', 0x10, 0, 0, 0}, "WEBPVP8 "), "image/webp"},
        TypeCase{"a.bin", bytes({'R', 'I', 'F', 'F', 0x10, 0, 0, 0}, "WAVEfmt "), "audio/x-wav"},
        TypeCase{"a.bin", "ID3\x04", "audio/mpeg"}, TypeCase{"a.bin", "OggS\x00", "audio/ogg"},
        TypeCase{"a.mp4", bytes({0, 0, 0, 0x18}, "ftypisom"), "video/mp4"},
        TypeCase{"a.bin", bytes({0, 0, 0, 0x18}, "ftypqt  "), "video/quicktime"},
        TypeCase{"a.bin", bytes({0x1A, 0x45, 0xDF, 0xA3}, "....B\x82\x84webm"), "video/webm"},
        TypeCase{"a.bin", bytes({0x1A, 0x45, 0xDF, 0xA3}, "....matroska"), "video/x-matroska"},
        TypeCase{"a.bin", "%PDF-1.7", "application/pdf"},
        TypeCase{"a.bin", bytes({0x1F, 0x8B, 0x08, 0}), "application/gzip"},
        TypeCase{"a.bin", bytes({'P', 'K', 3, 4}, "................"), "application/zip"},
        TypeCase{"a.bin", bytes({'P', 'K', 3, 4}, "..[Content_Types].xml..word/document.xml"),
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        TypeCase{"a.bin", bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}),
                 "application/x-ole-storage"},
        TypeCase{"a.bin", tar_body(), "application/x-tar"},
        // openings of texts
        TypeCase{"a.js", "<!DOCTYPE html>", "text/html"},
        TypeCase{"a.js", " \n\t<html lang=\"en\">", "text/html"},
        TypeCase{"page", "<HeAd>", "text/html"}, TypeCase{"a.js", "<p>text</p>", "text/html"},
        TypeCase{"a.js", "<!-- comment -->", "text/html"},
        TypeCase{"a.txt", "<?xml version=\"1.0\"?>", "text/xml"},
        TypeCase{"run", "#!/bin/sh\necho", "text/x-shellscript"},
        // almost an opening: the tag must end in a blank or ">"
        TypeCase{"a.js", "<pre>", "text/javascript"}, TypeCase{"a.css", "<bodyx>", "text/css"},
        TypeCase{"a.txt", "<!DOCTYPE htm", "text/plain"}));

// Here the body matches nothing, so the extension alone decides. Matching is case-sensitive, and
// unknown extensions fall back to text/html. The last cases show a path with no '.' compared whole
// ("js" is typed as script), a '.' inside a folder name giving no known type, and an empty body,
// which matches no signature.
INSTANTIATE_TEST_SUITE_P(
    Extensions, ContentType,
    ::testing::Values(
        TypeCase{"a.bin", "x", "application/octet-stream"}, TypeCase{"a.css", "x", "text/css"},
        TypeCase{"a.less", "x", "text/css"}, TypeCase{"a.sass", "x", "text/css"},
        TypeCase{"a.styl", "x", "text/css"}, TypeCase{"a.csv", "x", "text/csv"},
        TypeCase{"a.html", "x", "text/html"}, TypeCase{"a.ico", "x", "image/vnd.microsoft.icon"},
        TypeCase{"a.js", "x", "text/javascript"},
        TypeCase{"vendor/three.min.mjs", "x", "text/javascript"},
        TypeCase{"a.json", "x", "application/json"},
        TypeCase{"a.jsonld", "x", "application/ld+json"}, TypeCase{"a.mp4", "x", "video/mp4"},
        TypeCase{"a.rtf", "x", "application/rtf"}, TypeCase{"a.txt", "x", "text/plain"},
        // case matters; unknown extensions, woff2 included, fall back to "text/html"
        TypeCase{"a.CSS", "x", "text/html"}, TypeCase{"f.woff2", "not a font", "text/html"},
        TypeCase{"a.png", "not an image", "text/html"}, TypeCase{"en/wall", "x", "text/html"},
        // without a ".", the whole path is compared
        TypeCase{"js", "x", "text/javascript"}, TypeCase{"en.d/wall", "x", "text/html"},
        TypeCase{"a.txt", "", "text/plain"}));

}  // namespace
}  // namespace vantello
