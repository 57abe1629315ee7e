/*
 * Decides whether a page's invocation passes by checking in a fixed order: the program's own
 * commands, the withheld families, the core command list, the window label, then the page origin.
 * The first test that decides ends the check. A program command passes before anything else is
 * looked at. A withheld command is refused with the feature's name, not as unknown.
 * make_page_grant wraps the check in a callable that owns its ProgramPages, and
 * page_grant_commands exposes the same core list the check searches.
 */
#include "shell/bridge/page_grant.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace vantello {
namespace {

// The core default set: every family's default commands, nothing of the plugins.
constexpr std::array<std::string_view, 92> core_commands = {
    // app
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:app|shell_version",
    // event
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    // image
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    // menu
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    // path
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    // resources
    "plugin:resources|close",
    // tray
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    // webview
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // window
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|theme",
    "plugin:window|title",
};

// A command prefix refused outright, with the words the refusal uses for it.
struct WithheldFamily {
  std::string_view prefix;
  std::string_view what;
};

// Nothing of these is granted, whatever the window or the page.
constexpr std::array<WithheldFamily, 3> withheld_families = {{
    {"plugin:autostart|", "launch at login"},
    {"plugin:opener|", "the URL opener"},
    {"plugin:updater|", "the self-updater"},
}};

// The settings window must match exactly, while wall windows need only begin with the prefix: with
// a prefix of "wall-", both "wall-0" and "wall-1" pass.
bool granted_window(const ProgramPages& program, std::string_view label) {
  return label == program.settings_label || label.starts_with(program.wall_label_prefix);
}

template <std::size_t N>
bool holds(const std::array<std::string_view, N>& names, std::string_view name) {
  // Linear search over the whole list; nothing relies on its order.
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string_view origin_of(std::string_view address) {
  auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return address;
  auto end = address.find_first_of("/?#", scheme_end + 3);
  return address.substr(0, end);
}

Status page_grant_allows(const ProgramPages& program, std::string_view window_label,
                         std::string_view page_origin, std::string_view command,
                         std::string_view local_origin) {
  // A copy, used only to build the refusal texts.
  const std::string name(command);
  if (std::find(program.commands.begin(), program.commands.end(), command) !=
      program.commands.end())
    return Done{};
  // Checked before the core list, so "plugin:opener|open_url" is refused as a withheld feature
  // rather than as an unknown name.
  for (const auto& family : withheld_families) {
    if (command.starts_with(family.prefix))
      return fail(name + " not allowed: " + std::string(family.what) + " is not granted to pages");
  }
  if (!holds(core_commands, command)) return fail("Command " + name + " not found");
  if (!granted_window(program, window_label))
    return fail(name + " not allowed on window `" + std::string(window_label) + "`");
  auto origin = origin_of(page_origin);
  // An empty origin is refused even when `local_origin` is empty too. Both sides go through
  // origin_of, so a full address and a bare origin compare alike.
  if (origin.empty() || origin != origin_of(local_origin))
    return fail(name + " not allowed for pages from `" + std::string(origin) + "`");
  return Done{};
}

std::span<const std::string_view> page_grant_commands() {
  // The span views the static array, so it stays valid for the life of the program.
  return core_commands;
}

PageGrant make_page_grant(ProgramPages program) {
  // The lambda owns the moved ProgramPages, so the grant does not depend on the caller keeping its
  // copy.
  return [program = std::move(program)](std::string_view window_label, std::string_view page_origin,
                                        std::string_view command, std::string_view local_origin) {
    return page_grant_allows(program, window_label, page_origin, command, local_origin);
  };
}

}  // namespace vantello
