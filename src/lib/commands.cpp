/*
 * Handles the page commands. dispatch_command matches the request's name against a fixed table and
 * either runs the handler on the calling main thread or moves the whole request into a detached
 * runtime task, wrapped so that a throw rejects that call. apply_wallpaper checks the chosen
 * replay, narrows the arguments into the stored Config, saves it and may switch launch at login.
 * It then either sends `wall:set` to the existing walls or posts a rebuild, and re-applies the
 * pause. Each handler answers through the request's responder.
 */
#include "lib/commands.hpp"

#include <algorithm>
#include <array>

#include "data/data_path.hpp"
#include "lib/arguments.hpp"
#include "lib/autostart.hpp"
#include "lib/page_init.hpp"
#include "lib/pause.hpp"
#include "lib/runtime.hpp"
#include "lib/settings_file.hpp"
#include "lib/walls.hpp"

namespace vantello {

namespace {

// Names a page may hide; any other name in the `hide` argument is dropped.
constexpr std::array<std::string_view, 7> kHideable = {"cloud", "hist",  "cone", "grid",
                                                       "spin",  "clock", "plate"};

// Gives `value` when it is one of `accepted`, else `fallback`; for example quality "ultra" checked
// against low/mid/high gives "mid".
template <std::size_t N>
std::string_view accepted_or(std::string_view value,
                             const std::array<std::string_view, N>& accepted,
                             std::string_view fallback) {
  return std::find(accepted.begin(), accepted.end(), value) != accepted.end() ? value : fallback;
}

// The result follows kHideable's order, not the page's, and lists each name at most once:
// {"grid","x","cloud","grid"} gives {"cloud","grid"}.
std::vector<std::string> narrow_hide(const std::vector<std::string>& asked) {
  std::vector<std::string> kept;
  for (std::string_view name : kHideable) {
    if (std::find(asked.begin(), asked.end(), name) != asked.end()) kept.emplace_back(name);
  }
  return kept;
}

// Applies the arguments to the record; true when the quality text changed.
bool narrow_into(Config& config, const ApplyArgs& args) {
  config.sid = args.sid;
  config.map = args.map;
  // Speed 0 becomes 1 and anything above 8 is clamped, so 12 gives 8.
  config.speed = args.speed == 0 ? 1 : std::min<std::uint8_t>(args.speed, 8);
  // Applying a choice always unpauses.
  config.paused = false;
  // Any view other than "all", including an unknown one, is stored as "solo".
  if (args.view) config.view = *args.view == "all" ? "all" : "solo";
  if (args.fire) config.fire = *args.fire;
  if (args.util) config.util = *args.util;
  if (args.hud) config.hud = *args.hud;
  if (args.hide) config.hide = narrow_hide(*args.hide);
  // Without `perf`, fps, quality, battery and full keep their stored values, and the quality
  // counts as unchanged.
  if (!args.perf) return false;
  const Perf& perf = *args.perf;
  // Only 15, 30 and 60 are kept; 45 gives 30.
  config.fps = (perf.fps == 15 || perf.fps == 30 || perf.fps == 60) ? perf.fps : 30;
  const std::string quality(accepted_or<3>(perf.quality, {"low", "mid", "high"}, "mid"));
  // Compared before the stored quality is overwritten; a change makes apply_wallpaper rebuild the
  // walls instead of updating them.
  const bool quality_changed = quality != config.quality;
  config.quality = quality;
  config.battery = std::string(accepted_or<3>(perf.battery, {"same", "save", "pause"}, "save"));
  config.full = perf.full;
  return quality_changed;
}

// Built from the record after narrowing, so the page sees the clamped speed and the filtered hide
// list; sid and map come from the arguments, which narrow_into stored unchanged.
json::Value wall_set_payload(const Config& stored, const ApplyArgs& args) {
  json::Array hide;
  for (const auto& name : stored.hide) hide.emplace_back(name);
  return json::Object{
      {"fire", stored.fire},  {"hud", stored.hud},
      {"map", args.map},      {"q", perf_json(stored)},
      {"sid", args.sid},      {"speed", static_cast<unsigned>(stored.speed)},
      {"util", stored.util},  {"view", stored.view},
      {"x", std::move(hide)},
  };
}

void refresh_autostart_mark(App& app) {
  // With an empty handle there is no tray mark to update.
  MenuItemHandle item = app.state().autostart_item.get();
  if (!item) return;
  // Asked on the calling thread, so the main thread only sets the check.
  const bool enabled = is_autostart_enabled(app);
  // Dropped: the mark is only a look; the main thread refuses jobs only once the loop has ended.
  (void)app.shell.run_on_main([&] { (void)item->set_checked(enabled); });
}

// A throw inside a call's task or job rejects that call; the program and the other calls go on.
Task rejecting_on_throw(const std::shared_ptr<Responder>& responder, Task job) {
  return contained(std::move(job),
                   [responder](std::string text) { responder->reject(std::move(text)); });
}

// Success resolves with the JSON text null.
void answer(Responder& responder, const Status& status) {
  if (status)
    responder.resolve("null");
  else
    responder.reject(status.error());
}

void run_apply_wallpaper(App& app, const CommandRequest& request) {
  // Argument errors reject before anything is stored or saved.
  auto args = read_apply_args(request.args);
  if (!args) return request.responder->reject(args.error());
  answer(*request.responder, apply_wallpaper(app, *args));
}

void run_wall_data(App& app, const CommandRequest& request) {
  auto path = Arguments(request.args, "wall_data").text("path");
  if (!path) return request.responder->reject(path.error());
  std::optional<std::filesystem::path> folder;
  // An unset folder service and a service that finds no folder both end in "unknown path".
  if (app.services.cache_folder) {
    folder = app.services.cache_folder(app.platform.local_app_data(), app.identifier());
  }
  if (!folder) return request.responder->reject("unknown path");
  // The job answers the page itself, so no worker waits while it runs.
  app.runtime.spawn_blocking(rejecting_on_throw(
      request.responder, [fetch = app.services.fetch_wall_data, folder = std::move(*folder),
                          name = std::move(*path), responder = request.responder] {
        // The captured copy of the fetch service may be empty.
        if (!fetch) return responder->reject("the data service is not available");
        auto data = fetch(folder, name);
        if (data)
          responder->resolve(std::move(*data));
        else
          responder->reject(data.error());
      }));
}

void run_open_site(App& app, const CommandRequest& request) {
  auto path = Arguments(request.args, "open_site").text("path");
  if (!path) return request.responder->reject(path.error());
  answer(*request.responder, open_site(app, *path));
}

// open_site runs where the shell hands it over; the other two go to runtime workers.
constexpr std::array<PageCommand, 3> kPageCommands = {{
    {"apply_wallpaper", CommandThread::worker, run_apply_wallpaper},
    {"wall_data", CommandThread::worker, run_wall_data},
    {"open_site", CommandThread::main, run_open_site},
}};

}  // namespace

Result<ApplyArgs> read_apply_args(const json::Value& json_args) {
  const Arguments in(json_args, "apply_wallpaper");
  ApplyArgs out;
// Stops at the first reader that fails and returns its text unchanged; on success the value is
// moved into the matching field.
#define VANTELLO_READ(field, reader, key) \
  if (auto r = in.reader(key); !r)        \
    return fail(r.error());               \
  else                                    \
    out.field = std::move(r).value();
  VANTELLO_READ(sid, text, "sid")
  VANTELLO_READ(map, text, "map")
  VANTELLO_READ(speed, u8, "speed")
  VANTELLO_READ(view, optional_text, "view")
  VANTELLO_READ(fire, optional_bool, "fire")
  VANTELLO_READ(util, optional_bool, "util")
  VANTELLO_READ(hud, optional_bool, "hud")
  VANTELLO_READ(hide, optional_text_list, "hide")
  VANTELLO_READ(perf, optional_perf, "perf")
  VANTELLO_READ(autostart, optional_bool, "autostart")
#undef VANTELLO_READ
  return out;
}

Status apply_wallpaper(App& app, const ApplyArgs& args) {
  // Nothing is stored unless sid and map form a valid replay file name.
  if (!is_valid_data_path(replay_file_name(args.sid, args.map))) return fail("bad choice");
  const bool walls_exist = wall_windows_exist(app);

  AppState& state = app.state();
  bool quality_changed = false;
  // Narrowing and saving happen in one `with` call; the copy it returns is what the payload is
  // built from afterwards.
  const Config stored = state.config.with([&](Config& config) {
    quality_changed = narrow_into(config, args);
    save_settings(app, config);
    return config;
  });

  if (args.autostart) {
    set_autostart(app, *args.autostart);
    refresh_autostart_mark(app);
  }

  Status posted = Done{};
  // Existing walls with an unchanged quality are updated by event; no walls or a new quality means
  // a rebuild on the main thread.
  if (walls_exist && !quality_changed) {
    // Dropped: the choice is stored and saved already; the next rebuild starts pages with it.
    (void)app.shell.emit("wall:set", json::write_compact(wall_set_payload(stored, args)));
  } else {
    posted = app.shell.post_to_main(create_walls_job(app));
  }
  // Runs whether or not the rebuild could be posted.
  apply_pause_state(app);
  if (!posted) return fail("runtime error: " + posted.error());
  return Done{};
}

Status open_site(App& app, std::string_view path) {
  // The path must start with one slash and hold no "//" anywhere: "/a//b" and "//host" are
  // refused.
  if (path.empty() || path.front() != '/' || path.find("//") != std::string_view::npos) {
    return fail("bad path");
  }
  return app.platform.open_url(app.site() + std::string(path));
}

std::span<const PageCommand> page_commands() {
  return kPageCommands;
}

bool dispatch_command(App& app, CommandRequest& request) {
  for (const PageCommand& command : kPageCommands) {
    if (command.name != request.name) continue;
    if (command.thread == CommandThread::main) {
      command.run(app, request);
    } else {
      // Copied before `request` is moved into the task, which leaves the request empty.
      auto responder = request.responder;
      app.runtime.spawn(rejecting_on_throw(
          responder,
          [&app, run = command.run, request = std::move(request)] { run(app, request); }));
    }
    return true;
  }
  // Unknown names leave the request untouched.
  return false;
}

}  // namespace vantello
