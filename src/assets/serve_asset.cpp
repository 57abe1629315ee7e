#include "assets/serve_asset.hpp"

#include <array>

#include "assets/content_type.hpp"
#include "assets/request_path.hpp"

namespace vantello {

AssetResponse serve_asset(const AssetTable& table, std::string_view request_address,
                          std::string_view local_origin) {
  const std::string path = requested_path(request_address, local_origin);
  const std::array<std::string, 4> candidates = {path, path + ".html", path + "/index.html",
                                                 "index.html"};
  for (const auto& candidate : candidates) {
    auto body = table.lookup(asset_key(candidate));
    if (!body) continue;
    // Typed by what was asked for, not by the candidate that answered: "/en" served from
    // "/index.html" is still decided from "en" (and the body's HTML opening).
    std::string content_type(content_type_for(path, *body));
    return AssetResponse{200, std::move(content_type), std::move(*body)};
  }
  return AssetResponse{404, "text/plain", {}};
}

}  // namespace vantello
