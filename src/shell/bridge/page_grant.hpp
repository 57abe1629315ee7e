#pragma once
// The one permission grant of the program's pages: which invocations of a page the shell lets
// through.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_context.hpp"
#include "base/result.hpp"

namespace vantello {

// What the grant takes from the program: the commands it dispatches and the labels of its windows.
struct ProgramPages {
  std::vector<std::string> commands;  // the program defines no permissions: open to every page
  std::string settings_label;
  std::string wall_label_prefix;
};

// Allowed, or refused with the text the page's invoke rejects with. Checked by the shell for every
// invocation a page makes:
// - the program's own commands are always allowed;
// - the shell's core commands (page_grant_commands) only for the settings window and windows whose
//   label starts with the wall prefix, showing a page of `local_origin` (`page_origin` may be the
//   page's origin or its full address);
// - launch at login, the URL opener and the self-updater are never granted;
// - any other name is unknown: "Command <name> not found".
Status page_grant_allows(const ProgramPages& program, std::string_view window_label,
                         std::string_view page_origin, std::string_view command,
                         std::string_view local_origin);

// The grant as the context hands it to the shell.
PageGrant make_page_grant(ProgramPages program);

// The shell's core commands the grant covers, each "plugin:<family>|<command>".
std::span<const std::string_view> page_grant_commands();

// "scheme://host[:port]" of an address (the address itself when it has no path, query or fragment).
std::string_view origin_of(std::string_view address);

}  // namespace vantello
