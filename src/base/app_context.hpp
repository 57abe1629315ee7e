#pragma once
// Everything the build fixes about the program: built once at start, read-only afterwards.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "base/rgba_image.hpp"
#include "base/semver.hpp"

namespace vantello {

struct BuiltInConfig {
  std::string product_name = "VANTELLO";
  std::string version;  // the build's version, filled in by the core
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

// Allowed, or refused with the text the page's invoke rejects with. Asked by the shell for every
// call a page makes, with the window's label, the page's address and the shell's local origin.
using PageGrant = std::function<Status(std::string_view window_label, std::string_view page_address,
                                       std::string_view command, std::string_view local_origin)>;

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

// The page files as the shell's local origin answers them.
struct PageFiles {
  // Pages come from "<scheme>://localhost/<page>".
  std::string scheme = "vantello";
  // Given the full requested address; safe from any thread.
  std::function<PageResponse(std::string_view address)> serve;
};

// The members after `package` come from pieces the core does not link (the embedded files, the
// bridge scripts, the grant); the program's context factory fills them in.
struct AppContext {
  BuiltInConfig config;
  // The self-updater's settings: {"endpoints": [...], "pubkey": "...", "windows": {"installMode":
  // ...}}
  json::Value update_settings;
  PackageInfo package;
  PageGrant page_grant;
  // Run in every page before its own scripts; they create the bridge object.
  std::vector<std::string> page_bridge_scripts;
  // Every window's default icon and the tray's image; nothing when the build had none.
  std::optional<RgbaImage> default_window_icon;
  PageFiles page_files;
};

}  // namespace vantello
