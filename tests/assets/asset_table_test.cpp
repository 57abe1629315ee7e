/*
 * Checks AssetTable::lookup against tables built in memory by FixtureTable. Stored files come back
 * decompressed. Absent keys give nothing, and so do streams that are cut short, carry bytes after
 * their end, are not brotli at all, or are empty. The second test covers empty and large files,
 * and shows that the per-entry size hint never changes the bytes returned.
 */
#include "assets/asset_table.hpp"

#include <gtest/gtest.h>

#include <random>

#include "fixture_table.hpp"

namespace vantello {
namespace {

using testing::brotli_compress;
using testing::FixtureTable;
using testing::text_of;

// Appends one zero byte after a complete stream. Lookup must refuse it, so data after the stream's
// end is not ignored.
Bytes with_trailing_byte(Bytes stream) {
  stream.push_back(0);
  return stream;
}

// Keeps the first half, e.g. a 40-byte stream becomes 20 bytes, so the decoder runs out of input
// before the stream ends.
Bytes cut_short(Bytes stream) {
  stream.resize(stream.size() / 2);
  return stream;
}

TEST(AssetTable, LookupGivesNothingForAbsentKeysAndBrokenStreams) {
  const std::string text(5000, 'x');
  FixtureTable files;
  files.file("/ok.txt", "fine")
      .stream("/truncated.txt", cut_short(brotli_compress(text + "tail")))
      .stream("/trailing.txt", with_trailing_byte(brotli_compress(text)))
      .stream("/garbage.txt", {0xde, 0xad, 0xbe, 0xef})
      .stream("/empty-stream.txt", {});
  auto table = files.table();

  ASSERT_TRUE(table.lookup("/ok.txt"));
  EXPECT_EQ(text_of(*table.lookup("/ok.txt")), "fine");
  // Keys are matched exactly: a different case or a missing leading slash gives nothing.
  for (auto key : {"/absent.txt", "/OK.txt", "ok.txt", "/truncated.txt", "/trailing.txt",
                   "/garbage.txt", "/empty-stream.txt"})
    EXPECT_FALSE(table.lookup(key)) << key;
}

TEST(AssetTable, LookupRoundTripsEmptyAndLargeFiles) {
  // Incompressible data forces the output buffer to grow past its first guess.
  std::string noise(3 << 20, '\0');
  // A fixed seed makes the 3 MiB of noise the same on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (auto& c : noise) c = static_cast<char>(random());
  FixtureTable files;
  // A wrong size hint only costs time: the stream decides what the file holds.
  files.file("/empty", "")
      .file("/noise", noise)
      .file("/hint-short", noise, 10)
      .file("/hint-long", "short text", 1 << 20)
      .file("/hint-exact", noise, noise.size());
  auto table = files.table();
  ASSERT_TRUE(table.lookup("/empty"));
  EXPECT_TRUE(table.lookup("/empty")->empty());
  for (auto key : {"/noise", "/hint-short", "/hint-exact"}) {
    ASSERT_TRUE(table.lookup(key)) << key;
    EXPECT_EQ(text_of(*table.lookup(key)), noise) << key;
  }
  ASSERT_TRUE(table.lookup("/hint-long"));
  EXPECT_EQ(text_of(*table.lookup("/hint-long")), "short text");
}

}  // namespace
}  // namespace vantello
