#pragma once
// The host's end of the page commands: `apply_wallpaper`, `open_site` and `wall_data`.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "lib/app.hpp"
#include "lib/config.hpp"

namespace vantello {

struct ApplyArgs {
  std::string sid;
  std::string map;
  std::uint8_t speed = 0;
  std::optional<std::string> view;
  std::optional<bool> fire;
  std::optional<bool> util;
  std::optional<bool> hud;
  std::optional<std::vector<std::string>> hide;
  std::optional<Perf> perf;
  std::optional<bool> autostart;
};

// Read in declared order; the first failing argument decides the text.
Result<ApplyArgs> read_apply_args(const json::Value& args);

// Stores the choice, saves it, then either sends `wall:set` or posts a rebuild, and re-applies the
// pause. Runs on a runtime worker (it waits for the main thread for the tray).
Status apply_wallpaper(App& app, const ApplyArgs& args);

// Opens site + path in the default browser.
Status open_site(App& app, std::string_view path);

// Where a command runs: on the main thread, where the shell hands it over, or moved whole into a
// detached task on the runtime's workers.
enum class CommandThread { main, worker };

struct PageCommand {
  std::string_view name;
  CommandThread thread;
  void (*run)(App& app, const CommandRequest& request);  // answers the request's responder
};

// Every command a page may invoke; `dispatch_command` knows no other, and the program's page grant
// is made from these names.
std::span<const PageCommand> page_commands();

// Called by the shell on the main thread for every page command; false for unknown names.
bool dispatch_command(App& app, CommandRequest& request);

}  // namespace vantello
