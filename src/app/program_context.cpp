#include "app/program_context.hpp"

#include "assets/default_window_icon.hpp"
#include "assets/embedded_assets.hpp"
#include "assets/serve_asset.hpp"
#include "lib/built_in_context.hpp"
#include "lib/commands.hpp"
#include "lib/settings_window.hpp"
#include "lib/walls.hpp"
#include "shell/bridge/page_bridge_scripts.hpp"
#include "shell/bridge/page_grant.hpp"
#include "shell/gtk/page_messages.hpp"

namespace vantello {

namespace {

// The grant follows the dispatcher's table and the core's window labels, so neither can drift.
ProgramPages program_pages() {
  ProgramPages pages{.commands = {},
                     .settings_label = std::string(kSettingsLabel),
                     .wall_label_prefix = std::string(kWallLabelPrefix)};
  for (const PageCommand& command : page_commands()) pages.commands.emplace_back(command.name);
  return pages;
}

}  // namespace

AppContext build_program_context() {
  AppContext context = build_app_context();
  context.page_grant = make_page_grant(program_pages());
  for (std::string_view script : page_bridge_scripts())
    context.page_bridge_scripts.emplace_back(script);
  context.default_window_icon = default_window_icon();
  // The table is made here rather than on the first request, which would come on the main thread.
  const AssetTable& table = embedded_asset_table();
  context.page_files.serve =
      [&table, origin = local_origin(context.page_files.scheme)](std::string_view address) {
        AssetResponse answer = serve_asset(table, address, origin);
        return PageResponse{answer.status, std::move(answer.content_type),
                            std::string(answer.body.begin(), answer.body.end())};
      };
  return context;
}

}  // namespace vantello
