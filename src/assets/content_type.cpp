/*
 * Picks the content type a page file is served with. content_type_for lets an ".svg" path go by
 * its extension. Otherwise it walks the signatures table in order and takes the first type whose
 * test matches the body's leading bytes, then falls back to the extension table, which answers
 * "text/html" for anything it lacks. Every test first checks that the body is long enough, so
 * empty or short bodies match nothing rather than being read past their end.
 */
#include "assets/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>

namespace vantello {
namespace {

using Body = std::span<const std::uint8_t>;

// Bytes are compared as unsigned, so a magic char such as "\xFF" matches the body byte 0xFF
// whatever the signedness of char; a body shorter than offset plus magic length is simply no
// match.
bool has_at(Body body, std::size_t offset, std::string_view magic) {
  if (body.size() < offset + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), body.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

bool starts(Body body, std::string_view magic) {
  return has_at(body, 0, magic);
}

// Only the first min(limit, size) bytes are searched and the needle must end inside them: with
// limit 64 and a 40-byte body, the search covers 40 bytes.
bool contains_within(Body body, std::size_t limit, std::string_view needle) {
  auto end = body.begin() + static_cast<std::ptrdiff_t>(std::min(limit, body.size()));
  return std::search(body.begin(), end, needle.begin(), needle.end(), [](std::uint8_t b, char n) {
           return b == static_cast<std::uint8_t>(n);
         }) != end;
}

// ISO base media files: "ftyp" at 4 and the major brand at 8.
bool ftyp_brand(Body body, std::initializer_list<std::string_view> brands) {
  // The box size in the first four bytes is not checked, and only the major brand counts;
  // compatible brands later in the box are ignored.
  if (!has_at(body, 4, "ftyp")) return false;
  for (auto brand : brands)
    if (has_at(body, 8, brand)) return true;
  return false;
}

// The form code sits at offset 8, after "RIFF" and a four-byte length that is not checked.
bool riff(Body body, std::string_view form) {
  return starts(body, "RIFF") && has_at(body, 8, form);
}

// Needs at least two bytes and checks only those two, not the rest of a frame header.
bool mpeg_audio_frame(Body body) {
  return body.size() >= 2 && body[0] == 0xFF &&
         (body[1] == 0xFB || body[1] == 0xF3 || body[1] == 0xF2);
}

bool zip(Body body) {
  return starts(body, "PK\x03\x04") || starts(body, std::string_view("PK\x05\x06", 4)) ||
         starts(body, "PK\x07\x08");
}

// Office Open XML packages name their main part folder early in the archive.
bool office_package(Body body, std::string_view folder) {
  // Both searches are bounded windows at the archive's start, so a package naming its folder past
  // 8192 bytes falls to a later entry such as the plain zip one.
  return starts(body, "PK\x03\x04") && contains_within(body, 4096, "[Content_Types].xml") &&
         contains_within(body, 8192, folder);
}

// The vertical tab is not counted as blank.
bool is_space(std::uint8_t b) {
  return b == ' ' || b == '\t' || b == '\n' || b == '\f' || b == '\r';
}

// An HTML opening as browsers sniff it: after blanks, one of the usual first tags in any case,
// followed by a blank or ">" ("<!--" needs nothing after it).
bool html_opening(Body body) {
  // clang-format off
  static constexpr std::array<std::string_view, 17> openings = {
      "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1",   "<DIV", "<FONT", "<TABLE",
      "<A",             "<STYLE", "<TITLE", "<B",     "<BODY",   "<BR", "<P",   "<!--"};
  // clang-format on
  std::size_t at = 0;
  while (at < body.size() && is_space(body[at])) ++at;
  // Openings are tried in list order and a failed one only moves on: for "<body>", "<B" matches
  // the first two bytes but is followed by "O", so the loop goes on to "<BODY", which is followed
  // by ">". The body byte is uppercased and every opening is uppercase, so case does not matter.
  for (auto opening : openings) {
    if (body.size() < at + opening.size()) continue;
    bool same =
        std::equal(opening.begin(), opening.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char o, std::uint8_t b) { return o == std::toupper(b); });
    if (!same) continue;
    if (opening == "<!--") return true;
    std::size_t after = at + opening.size();
    // A body that ends right after the opening, such as "<html" alone, has no following byte and
    // is not HTML here.
    if (after < body.size() && (body[after] == ' ' || body[after] == '>')) return true;
  }
  return false;
}

// A plain function pointer lets the captureless lambdas and the named tests share one constexpr
// table.
struct Signature {
  bool (*matches)(Body);
  std::string_view type;
};

// Checked in order; more specific forms (an office package, a WebM file) come before the container
// they share a magic number with.
// clang-format off
constexpr Signature signatures[] = {
    // executables
    {[](Body b) { return starts(b, "\x7F\x45\x4C\x46"); }, "application/x-executable"},
    {[](Body b) { return starts(b, "MZ"); }, "application/vnd.microsoft.portable-executable"},
    {[](Body b) {
       return starts(b, "\xFE\xED\xFA\xCE") || starts(b, "\xFE\xED\xFA\xCF") || starts(b, "\xCE\xFA\xED\xFE") ||
              starts(b, "\xCF\xFA\xED\xFE") || starts(b, "\xCA\xFE\xBA\xBE");
     },
     "application/x-mach-binary"},
    {[](Body b) { return starts(b, std::string_view("\0asm", 4)); }, "application/wasm"},
    {[](Body b) { return starts(b, "dex\n"); }, "application/vnd.android.dex"},
    // images
    {[](Body b) { return starts(b, "\xFF\xD8\xFF"); }, "image/jpeg"},
    {[](Body b) { return starts(b, "\x89PNG\r\n\x1A\n"); }, "image/png"},
    {[](Body b) { return starts(b, "GIF87a") || starts(b, "GIF89a"); }, "image/gif"},
    {[](Body b) { return riff(b, "WEBP"); }, "image/webp"},
    {[](Body b) { return starts(b, std::string_view("II*\0", 4)) || starts(b, std::string_view("MM\0*", 4)); },
     "image/tiff"},
    {[](Body b) { return starts(b, "BM") && b.size() >= 14; }, "image/bmp"},
    {[](Body b) { return starts(b, std::string_view("\0\0\1\0", 4)); }, "image/vnd.microsoft.icon"},
    {[](Body b) { return starts(b, "8BPS"); }, "image/vnd.adobe.photoshop"},
    {[](Body b) { return ftyp_brand(b, {"avif", "avis"}); }, "image/avif"},
    {[](Body b) { return ftyp_brand(b, {"heic", "heix", "mif1", "msf1"}); }, "image/heif"},
    {[](Body b) {
       return starts(b, "\xFF\x0A") || starts(b, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12));
     },
     "image/jxl"},
    // audio
    {[](Body b) { return starts(b, "ID3") || mpeg_audio_frame(b); }, "audio/mpeg"},
    {[](Body b) { return starts(b, "fLaC"); }, "audio/x-flac"},
    {[](Body b) { return starts(b, "OggS"); }, "audio/ogg"},
    {[](Body b) { return riff(b, "WAVE"); }, "audio/x-wav"},
    {[](Body b) { return starts(b, "MThd"); }, "audio/midi"},
    {[](Body b) { return starts(b, "FORM") && has_at(b, 8, "AIFF"); }, "audio/x-aiff"},
    {[](Body b) { return starts(b, "#!AMR"); }, "audio/amr"},
    {[](Body b) { return ftyp_brand(b, {"M4A "}); }, "audio/m4a"},
    // video
    {[](Body b) { return ftyp_brand(b, {"qt  "}); }, "video/quicktime"},
    {[](Body b) {
       // With only the major brand compared, a file whose brand is in none of the ftyp lists
       // sniffs as nothing here and is typed by its extension.
       return ftyp_brand(b, {"isom", "iso2", "mp41", "mp42", "avc1", "dash", "M4V ", "MSNV", "3gp5", "F4V "});
     },
     "video/mp4"},
    {[](Body b) { return starts(b, "\x1A\x45\xDF\xA3") && contains_within(b, 64, "webm"); }, "video/webm"},
    {[](Body b) { return starts(b, "\x1A\x45\xDF\xA3"); }, "video/x-matroska"},
    {[](Body b) { return riff(b, "AVI "); }, "video/x-msvideo"},
    {[](Body b) { return starts(b, "FLV\x01"); }, "video/x-flv"},
    {[](Body b) {
       return starts(b, std::string_view("\0\0\1\xBA", 4)) || starts(b, std::string_view("\0\0\1\xB3", 4));
     },
     "video/mpeg"},
    // fonts
    {[](Body b) { return starts(b, "wOFF"); }, "application/font-woff"},
    {[](Body b) { return starts(b, "wOF2"); }, "application/font-woff"},
    {[](Body b) { return starts(b, std::string_view("\0\1\0\0\0", 5)) || starts(b, "OTTO"); },
     "application/font-sfnt"},
    // office documents
    {[](Body b) { return office_package(b, "word/"); },
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {[](Body b) { return office_package(b, "xl/"); },
     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {[](Body b) { return office_package(b, "ppt/"); },
     "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {[](Body b) { return starts(b, "PK\x03\x04") && has_at(b, 30, "mimetypeapplication/epub+zip"); },
     "application/epub+zip"},
    {[](Body b) { return starts(b, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }, "application/x-ole-storage"},
    {[](Body b) { return starts(b, "{\\rtf"); }, "application/rtf"},
    {[](Body b) { return starts(b, "%PDF-"); }, "application/pdf"},
    // archives
    {zip, "application/zip"},
    {[](Body b) { return starts(b, "\x1F\x8B\x08"); }, "application/gzip"},
    {[](Body b) { return starts(b, "BZh"); }, "application/x-bzip2"},
    {[](Body b) { return starts(b, "7z\xBC\xAF\x27\x1C"); }, "application/x-7z-compressed"},
    {[](Body b) { return starts(b, "Rar!\x1A\x07"); }, "application/vnd.rar"},
    {[](Body b) { return starts(b, std::string_view("\xFD\x37\x7A\x58\x5A\x00", 6)); }, "application/x-xz"},
    {[](Body b) { return starts(b, "\x28\xB5\x2F\xFD"); }, "application/zstd"},
    {[](Body b) { return starts(b, "\x04\x22\x4D\x18"); }, "application/x-lz4"},
    {[](Body b) { return has_at(b, 257, "ustar"); }, "application/x-tar"},
    // texts
    {html_opening, "text/html"},
    {[](Body b) { return starts(b, "<?xml "); }, "text/xml"},
    {[](Body b) { return starts(b, "#!"); }, "text/x-shellscript"},
};
// clang-format on

struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

// Matched exactly and case-sensitively: an extension "CSS" is not found and falls to "text/html".
constexpr ExtensionType extension_types[] = {
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
};

}  // namespace

// First match wins, so an entry shadows any later one that would also match; the empty view means
// none matched.
std::string_view sniff_content_type(std::span<const std::uint8_t> body) {
  for (const auto& signature : signatures)
    if (signature.matches(body)) return signature.type;
  return {};
}

std::string_view content_type_by_extension(std::string_view path) {
  auto dot = path.rfind('.');
  // Only the last dot counts, even in a folder name: "/v1.2/readme" yields "2/readme", and
  // "/en/LICENSE" with no dot compares the whole path; both end as "text/html".
  std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const auto& entry : extension_types)
    if (entry.extension == extension) return entry.type;
  return "text/html";
}

std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> body) {
  // An SVG file that begins with "<?xml " would otherwise sniff as "text/xml", so this extension
  // is decided before the body is looked at.
  if (path.ends_with(".svg")) return content_type_by_extension(path);
  // The body outranks every other extension: a ".js" file starting with "#!" is served as
  // "text/x-shellscript", and one starting with "<!--" as "text/html".
  if (auto sniffed = sniff_content_type(body); !sniffed.empty()) return sniffed;
  return content_type_by_extension(path);
}

}  // namespace vantello
