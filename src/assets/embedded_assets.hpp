#pragma once
// The page files packed into this program by the build (from dist/).

#include <cstddef>
#include <span>
#include <string_view>

#include "assets/asset_table.hpp"

namespace vantello {

struct AssetDigest {
  std::string_view key;
  std::string_view sha256;  // "sha256-" + base64, the form a content security policy would quote
};

struct AssetTotals {
  std::size_t files = 0;
  std::size_t stored_bytes = 0;
  std::size_t decoded_bytes = 0;
};

// Built on first use (thread-safe) over the program's static data; constant afterwards.
const AssetTable& embedded_asset_table();

// Digests of the page's script files that the build found (/wall.js, /hud.js,
// /vendor/three.min.js). Nothing reads them while the pages run without a content security policy.
std::span<const AssetDigest> embedded_asset_digests();

AssetTotals embedded_asset_totals();

}  // namespace vantello
