/*
 * Checks the asset table compiled into the program against the built page folder at
 * VANTELLO_DIST_DIR. The first test walks dist/ and demands a one-to-one match of keys and
 * decompressed bytes, plus agreeing totals. The second recomputes each recorded script digest with
 * libsodium. The third serves every listed page file through serve_asset and checks status, type
 * and body.
 */
#include "assets/embedded_assets.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "assets/serve_asset.hpp"

namespace vantello {
namespace {

namespace fs = std::filesystem;
const fs::path dist_dir = VANTELLO_DIST_DIR;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The page's files and the type each is served with when asked for by its own key.
const std::map<std::string, std::string> page_files = {
    {"/index.html", "text/html"},
    {"/en/wall.html", "text/html"},
    {"/zh-cn/wall.html", "text/html"},
    {"/zh-tw/wall.html", "text/html"},
    {"/wall.js", "text/javascript"},
    {"/hud.js", "text/javascript"},
    {"/vendor/three.min.js", "text/javascript"},
    {"/wall.css", "text/css"},
    {"/site.css", "text/css"},
    {"/img/icon.svg", "image/svg+xml"},
    {"/img/mark.svg", "image/svg+xml"},
    {"/fonts/big-shoulders-display-latin-800-normal.woff2", "application/font-woff"},
    {"/fonts/big-shoulders-display-latin-900-normal.woff2", "application/font-woff"},
};

TEST(EmbeddedAssets, EveryFileOfThePageFolderIsPackedAsItIs) {
  const auto& table = embedded_asset_table();
  std::size_t files = 0, decoded = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dist_dir)) {
    if (!entry.is_regular_file()) continue;
    // Keys are the path below dist/ with forward slashes and a leading '/', e.g. dist/en/wall.html
    // becomes /en/wall.html.
    auto key = "/" + entry.path().lexically_relative(dist_dir).generic_string();
    auto bytes = table.lookup(key);
    ASSERT_TRUE(bytes) << key << " is in dist/ but not in the table: rebuild";
    EXPECT_EQ(text_of(*bytes), read_file(entry.path())) << key;
    ++files;
    decoded += bytes->size();
  }
  // Equal counts, together with the loop above, prove that the table and dist/ hold the same set
  // of files, not merely that every file in dist/ is covered.
  EXPECT_EQ(table.size(), files) << "the table holds files that dist/ no longer has: rebuild";
  EXPECT_EQ(embedded_asset_totals().files, files);
  EXPECT_EQ(embedded_asset_totals().decoded_bytes, decoded);
}

TEST(EmbeddedAssets, DigestsAreThoseOfThePackedScripts) {
  // sodium_init must succeed before any other libsodium call; a negative result stops the test.
  ASSERT_GE(sodium_init(), 0);
  const auto& table = embedded_asset_table();
  for (const auto& digest : embedded_asset_digests()) {
    auto bytes = table.lookup(digest.key);
    ASSERT_TRUE(bytes) << digest.key;
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, bytes->data(), bytes->size());
    // Sized by libsodium's macro for a SHA-256 hash in standard base64, including the terminating
    // zero, so sodium_bin2base64 has room for the whole text.
    char text[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
    // A digest is expected as "sha256-" followed by the standard base64 of the hash of the
    // decompressed file.
    EXPECT_EQ(digest.sha256, std::string("sha256-") + text) << digest.key;
  }
  // For each of these scripts, a digest must be recorded exactly when the table holds the script
  // under that key: neither one without the other.
  for (auto key : {"/wall.js", "/hud.js", "/vendor/three.min.js"}) {
    bool packed = table.stored(key).has_value();
    bool digested = false;
    for (const auto& digest : embedded_asset_digests()) digested |= digest.key == key;
    EXPECT_EQ(packed, digested) << key;
  }
}

TEST(EmbeddedAssets, HoldsThePageFilesServedWithTheirTypes) {
  std::string missing;
  for (const auto& [key, type] : page_files)
    if (!fs::exists(dist_dir / key.substr(1))) missing += " " + key;
  // The test is skipped, not failed, when any listed file is absent from dist/, and the message
  // names each absent key.
  if (!missing.empty()) GTEST_SKIP() << "dist/ lacks page files:" << missing;

  const auto& table = embedded_asset_table();
  // The table must hold exactly these files and nothing else.
  EXPECT_EQ(table.size(), page_files.size());
  for (const auto& [key, type] : page_files) {
    auto response = serve_asset(table, "vantello://localhost" + key, "vantello://localhost");
    EXPECT_EQ(response.status, 200) << key;
    EXPECT_EQ(response.content_type, type) << key;
    EXPECT_EQ(text_of(response.body), read_file(dist_dir / key.substr(1))) << key;
  }
  // The windows load the language pages by relative address; the root document answers everything
  // else.
  auto root = serve_asset(table, "vantello://localhost/", "vantello://localhost");
  // Asking for the bare root answers with index.html, and that document must point at the English
  // page.
  EXPECT_EQ(text_of(root.body), read_file(dist_dir / "index.html"));
  EXPECT_NE(text_of(root.body).find("en/wall.html"), std::string::npos);
}

}  // namespace
}  // namespace vantello
