#pragma once
// The shell's answer to a web view's request on its local origin, from the page files.

#include <string>
#include <string_view>

#include "assets/asset_table.hpp"

namespace vantello {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  Bytes body;
};

// `request_address` is the full address as the web view asked for it (query and fragment included);
// `local_origin` (e.g. "vantello://localhost") is removed from its front. Answers 200 with the
// first of the path, the path + ".html", the path + "/index.html" and "/index.html" that the table
// holds. No other header belongs to the answer: the page runs without a content security policy.
// Only a table without "/index.html" can miss every candidate; that answer is a 404 with no body.
AssetResponse serve_asset(const AssetTable& table, std::string_view request_address,
                          std::string_view local_origin);

}  // namespace vantello
