#include "lib/built_in_context.hpp"

#include <cstdlib>

#include "base/build_info.hpp"

namespace vantello {

AppContext build_app_context(std::string_view site, std::string_view update_pubkey) {
  AppContext context;
  context.config.version = std::string(kProgramVersion);
  context.config.site = std::string(site);
  while (context.config.site.ends_with('/')) context.config.site.pop_back();

  context.update_settings = json::Object{
      {"endpoints", json::Array{context.config.site + "/download/update.json"}},
      {"pubkey", std::string(update_pubkey)},
      {"windows", json::Object{{"installMode", "passive"}}},
  };

  auto version = parse_semver(context.config.version);
  // The version is a constant of this source; failing to parse it is a build fault, not a runtime
  // one.
  if (!version) std::abort();
  context.package = PackageInfo{
      .name = context.config.product_name,
      .version = *version,
      .authors = "",
      .description = "VANTELLO desktop: pro movement live wallpaper",
      .program_name = std::string(kProgramName),
  };
  return context;
}

}  // namespace vantello
