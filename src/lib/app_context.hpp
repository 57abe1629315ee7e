#pragma once
// Everything the build fixes about the program: built once at start, read-only afterwards.

#include <string>
#include <string_view>

#include "lib/json.hpp"
#include "lib/semver.hpp"

namespace vantello {

// Values baked in by the build settings VANTELLO_SITE and VANTELLO_UPDATE_PUBKEY.
std::string_view built_in_site();
std::string_view built_in_update_pubkey();

struct BuiltInConfig {
  std::string product_name = "VANTELLO";
  std::string version = "0.3.0";
  std::string identifier = "app.vantello.desktop";
  // The site's base address (an origin, no trailing slash); data, updates and links derive from it.
  std::string site;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string program_name;
};

struct AppContext {
  BuiltInConfig config;
  // The self-updater's settings: {"endpoints": [...], "pubkey": "...", "windows": {"installMode": ...}}
  json::Value update_settings;
  PackageInfo package;
};

// `site` and `update_pubkey` default to the build settings; tests point them elsewhere.
AppContext build_app_context(std::string_view site = built_in_site(),
                             std::string_view update_pubkey = built_in_update_pubkey());

}  // namespace vantello
