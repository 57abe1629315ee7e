#pragma once
// The GTK 3 + WebKitGTK 4.1 shell. No toolkit type appears here: callers hand it the page
// services (how the local origin answers, the bridge scripts, the page grant) as plain functions.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

namespace vantello {

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

struct PageServices {
  // Pages come from "<scheme>://localhost/<page>".
  std::string scheme = "vantello";
  std::function<PageResponse(std::string_view address)> serve;
  // Run in every page before its own scripts; they create the bridge object.
  std::vector<std::string> bridge_scripts;
  // Asked for every call a page makes: allowed, or refused with the text the page receives.
  std::function<Status(std::string_view label, std::string_view page_address, std::string_view command,
                       std::string_view local_origin)>
      grant;
  std::optional<RgbaImage> window_icon;
};

std::unique_ptr<ShellBuilder> make_gtk_shell_builder(PageServices services);

}  // namespace vantello
