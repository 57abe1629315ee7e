#include "app/program_context.hpp"

#include "assets/default_window_icon.hpp"
#include "assets/embedded_assets.hpp"
#include "assets/serve_asset.hpp"
#include "lib/built_in_context.hpp"
#include "shell/bridge/page_bridge_scripts.hpp"
#include "shell/bridge/page_grant.hpp"
#include "shell/gtk/page_messages.hpp"

namespace vantello {

AppContext build_program_context() {
  AppContext context = build_app_context();
  context.page_grant = page_grant_allows;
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
