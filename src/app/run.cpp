#include "app/run.hpp"

#include "assets/default_window_icon.hpp"
#include "assets/embedded_assets.hpp"
#include "assets/serve_asset.hpp"
#include "data/wall_data.hpp"
#include "lib/run.hpp"
#include "platform/linux/linux_platform.hpp"
#include "shell/bridge/page_bridge_scripts.hpp"
#include "shell/bridge/page_grant.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/page_messages.hpp"
#include "update/update_loop.hpp"

namespace vantello {

namespace {

PageServices page_services() {
  PageServices services;
  services.serve = [origin = local_origin(services.scheme)](std::string_view address) {
    AssetResponse answer = serve_asset(embedded_asset_table(), address, origin);
    return PageResponse{answer.status, std::move(answer.content_type),
                        std::string(answer.body.begin(), answer.body.end())};
  };
  for (std::string_view script : page_bridge_scripts()) services.bridge_scripts.emplace_back(script);
  services.grant = page_grant_allows;
  services.window_icon = default_window_icon();
  return services;
}

}  // namespace

void run() {
  const BuiltInConfig built_in;
  LinuxPlatformSettings platform_settings;
  platform_settings.identifier = built_in.identifier;
  platform_settings.product_name = built_in.product_name;
  auto platform = make_linux_platform(std::move(platform_settings));
  auto builder = make_gtk_shell_builder(page_services());
  static ThreadPoolRuntime runtime;
  Services services;
  services.cache_folder = wall_cache_folder;
  services.fetch_wall_data = [](const std::filesystem::path& folder, std::string_view name) {
    return fetch_wall_data(folder, name, DataSource{.site = std::string(built_in_site())});
  };
  services.update_loop = [](App& app) { update_loop(app); };
  run_app(*builder, *platform, [] { return build_app_context(); }, runtime, std::move(services));
}

}  // namespace vantello
