/*
 * Assembles the program: program_services binds wall-data downloads to the built-in site beside
 * the cache folder and update loop, and run hands the Linux platform, built from the built-in
 * identity, and the GTK shell to run_app.
 */
#include "app/run.hpp"

#include "app/program_context.hpp"
#include "data/wall_data.hpp"
#include "lib/built_in_context.hpp"
#include "lib/run.hpp"
#include "platform/linux/linux_platform.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "update/update_loop.hpp"

namespace vantello {

Services program_services() {
  Services services;
  services.cache_folder = wall_cache_folder;
  services.fetch_wall_data = [](const std::filesystem::path& folder, std::string_view name) {
    return fetch_wall_data(folder, name, DataSource{.site = std::string(built_in_site())});
  };
  services.update_loop = [](App& app) { update_loop(app); };
  return services;
}

void run() {
  const BuiltInConfig built_in;
  LinuxPlatformSettings platform_settings;
  platform_settings.identifier = built_in.identifier;
  platform_settings.product_name = built_in.product_name;
  auto platform = make_linux_platform(std::move(platform_settings));
  auto builder = make_gtk_shell_builder();
  static ThreadPoolRuntime runtime;
  // The context builder is passed uncalled, for run_app to invoke.
  run_app(*builder, *platform, build_program_context, runtime, program_services());
}

}  // namespace vantello
