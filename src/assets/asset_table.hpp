#pragma once
// The page files built into the program: each one a brotli stream, found by its path below the page
// folder.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantello {

using Bytes = std::vector<std::uint8_t>;

struct AssetEntry {
  std::string_view key;  // "/" + path relative to the page folder, e.g. "/en/wall.html"
  std::span<const std::uint8_t> brotli;
  // The file's size when known (0 when not): lets a lookup allocate once, which halves its cost for
  // the largest file. The stream decides what the file holds.
  std::size_t decoded_size = 0;
};

// Views over storage the caller keeps alive (static data of the program, or a test's fixture).
class AssetTable {
 public:
  AssetTable() = default;
  explicit AssetTable(std::span<const AssetEntry> entries);

  // The file's bytes, decompressed anew on every call; nothing when the key is absent or its stream
  // does not decompress. Nothing decompressed is kept.
  std::optional<Bytes> lookup(std::string_view key) const;

  // The stream as stored under `key`.
  std::optional<std::span<const std::uint8_t>> stored(std::string_view key) const;

  std::vector<std::string_view> keys() const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<std::string_view, AssetEntry> entries_;
};

// One complete brotli stream to its bytes; a truncated stream, trailing bytes or corrupt data give
// nothing. `expected_size` (0 when unknown) only sizes the first allocation.
std::optional<Bytes> brotli_decompress(std::span<const std::uint8_t> stream,
                                       std::size_t expected_size = 0);

}  // namespace vantello
