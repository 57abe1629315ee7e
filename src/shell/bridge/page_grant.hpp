#pragma once
// The one permission grant of the program's pages: which invocations of a page the shell lets
// through.

#include <span>
#include <string_view>

#include "base/result.hpp"

namespace vantello {

// Allowed, or refused with the text the page's invoke rejects with. Checked by the shell for every
// invocation a page makes:
// - the program's own commands (wall_data, apply_wallpaper, open_site) are always allowed;
// - the shell's core commands (page_grant_commands) only for windows labelled "settings" or
// "wall-..."
//   showing a page of `local_origin` (`page_origin` may be the page's origin or its full address);
// - launch at login, the URL opener and the self-updater are never granted;
// - any other name is unknown: "Command <name> not found".
Status page_grant_allows(std::string_view window_label, std::string_view page_origin,
                         std::string_view command, std::string_view local_origin);

// The shell's core commands the grant covers, each "plugin:<family>|<command>".
std::span<const std::string_view> page_grant_commands();

// The commands the program defines itself; they lie outside the permission system.
std::span<const std::string_view> program_commands();

// "scheme://host[:port]" of an address (the address itself when it has no path, query or fragment).
std::string_view origin_of(std::string_view address);

}  // namespace vantello
