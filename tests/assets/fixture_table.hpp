#pragma once
// A small asset table built in memory, so serving rules are checked against files the test chooses.

#include <brotli/encode.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.hpp"

namespace vantello::testing {

inline Bytes brotli_compress(std::string_view text) {
  Bytes out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                        text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        out.data());
  out.resize(size);
  return out;
}

inline std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class FixtureTable {
 public:
  // A file stored the way the packer stores it.
  FixtureTable& file(std::string key, std::string_view content, std::size_t size_hint = 0) {
    return stream(std::move(key), brotli_compress(content), size_hint);
  }

  // Bytes stored as they are, e.g. a stream that does not decompress.
  FixtureTable& stream(std::string key, Bytes stored, std::size_t size_hint = 0) {
    keys_.push_back(std::move(key));
    streams_.push_back(std::move(stored));
    hints_.push_back(size_hint);
    return *this;
  }

  AssetTable table() const {
    std::vector<AssetEntry> entries;
    for (std::size_t i = 0; i < keys_.size(); ++i)
      entries.push_back({keys_[i], streams_[i], hints_[i]});
    return AssetTable(entries);
  }

 private:
  std::deque<std::string> keys_;  // deques keep the viewed storage in place as entries are added
  std::deque<Bytes> streams_;
  std::deque<std::size_t> hints_;
};

}  // namespace vantello::testing
