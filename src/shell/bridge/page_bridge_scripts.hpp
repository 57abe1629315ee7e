#pragma once
// The scripts the shell runs at the start of every page, before the page's own scripts, in this
// order: the page bridge object window.VTHost (invoke, listen), then its launch-at-login,
// URL-opener and self-updater namespaces.

#include <span>
#include <string_view>

namespace vantello {

std::span<const std::string_view> page_bridge_scripts();

}  // namespace vantello
