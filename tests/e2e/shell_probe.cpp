// A small program on the GTK shell and the Linux platform with a stub page, so the end-to-end
// tests can drive the shell backend on its own: every report of the page and every shell event
// goes to standard output, one line each.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "lib/built_in_context.hpp"
#include "platform/linux/linux_platform.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace vantello {
namespace {

std::mutex out_lock;
void say(const std::string& line) {
  std::lock_guard guard(out_lock);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Probe {
  Shell* shell = nullptr;
  Platform* platform = nullptr;
  MenuItemHandle pause_item;
  bool paused = false;
  std::vector<Monitor> walls_built_for;

  void build_walls() {
    for (const auto& label : shell->window_labels()) {
      // As in the program: a window already gone needs nothing; the script checks what remains.
      if (label.starts_with("wall-")) (void)shell->destroy_window(label);
    }
    auto monitors = shell->monitors();
    walls_built_for = monitors ? *monitors : std::vector<Monitor>{};
    for (std::size_t n = 0; n < walls_built_for.size(); ++n) {
      const Monitor& m = walls_built_for[n];
      WindowDescription d;
      d.label = "wall-" + std::to_string(n);
      d.page = "probe.html";
      d.init_scripts = {"window.BR_INIT = {\"ui\":false,\"wall\":" + std::to_string(n) + "};"};
      d.title = "VANTELLO wallpaper";
      d.inner_size = {m.width / m.scale_factor, m.height / m.scale_factor};
      d.position = LogicalPosition{m.x / m.scale_factor, m.y / m.scale_factor};
      d.decorated = d.resizable = d.visible = d.focused = d.shadow = false;
      d.skip_taskbar = true;
      d.web_process_group = "wall";
      if (auto built = shell->build_window(d); !built) {
        say("BUILD-FAILED " + d.label + " " + built.error());
        continue;
      }
      auto native = shell->native_window(d.label);
      auto attached = native ? platform->attach_behind_icons(*native, {m.x, m.y, m.width, m.height})
                             : Status(fail(native.error()));
      say("WALL " + d.label + (attached ? " attached" : " not-attached " + attached.error()));
    }
    say("WALLS " + std::to_string(walls_built_for.size()));
  }

  Status setup() {
    TrayDescription tray;
    tray.id = "main";
    tray.tooltip = "VANTELLO";
    using K = MenuEntry::Kind;
    tray.menu = {{K::item, "pick", "Choose pro and map…"},
                 {K::item, "pause", "Pause wallpaper"},
                 {K::separator, "", ""},
                 {K::check, "autostart", "Start at login", true},
                 {K::item, "site", "Open vantello.app"},
                 {K::separator, "", ""},
                 {K::item, "quit", "Quit VANTELLO"}};
    tray.icon = RgbaImage{2, 2, std::vector<std::uint8_t>(16, 200)};
    tray.on_menu = [this](const std::string& id) {
      say("MENU " + id + (shell->on_main_thread() ? " main" : " other"));
      if (id == "pause") {
        paused = !paused;
        // The script reads the menu back, so a text that did not change shows there.
        (void)pause_item->set_text(paused ? "Resume wallpaper" : "Pause wallpaper");
      } else if (id == "quit") {
        shell->exit(0);
      }
    };
    auto items = shell->create_tray(std::move(tray));
    if (!items) return fail(items.error());
    pause_item = (*items)[1];
    std::thread([item = pause_item] {
      auto changed = item->set_text("from another thread");
      say(std::string("OFF-MAIN-TEXT ") + (changed ? "changed" : "refused"));
    }).join();

    WindowDescription settings;
    settings.label = "settings";
    settings.page = "probe.html";
    settings.init_scripts = {"window.BR_INIT = {\"ui\":true};"};
    settings.title = "VANTELLO probe";
    settings.inner_size = {640, 400};
    settings.min_inner_size = LogicalSize{320, 200};
    settings.centered = true;
    if (auto built = shell->build_window(settings); !built) return fail(built.error());
    build_walls();

    // Notices monitor changes from a thread of its own, as the program's watcher does.
    std::thread([this] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto now = shell->monitors();
        if (!now) continue;
        bool same = now->size() == walls_built_for.size();
        for (std::size_t i = 0; same && i < now->size(); ++i) {
          same = (*now)[i].x == walls_built_for[i].x && (*now)[i].width == walls_built_for[i].width;
        }
        // Fails only once the loop has ended, when the probe is ending anyway.
        if (!same) (void)shell->post_to_main([this] { build_walls(); });
      }
    }).detach();
    return Done{};
  }

  bool command(CommandRequest& request) {
    if (request.name == "report") {
      const json::Value* what = request.args.find("what");
      const json::Value* data = request.args.find("data");
      say("REPORT " + request.window_label + " " + (what ? what->as_string() : "?") + " " +
          (data ? json::write_compact(*data) : "null"));
      if (what && what->as_string() == "listening") {
        // Sent from another thread: events and answers are marshalled to the main thread.
        // The script waits for the page to report the ping; a lost one fails it there.
        std::thread([this] { (void)shell->emit("probe:ping", R"({"n":1})"); }).detach();
      }
      request.responder->resolve("null");
      return true;
    }
    if (request.name == "later") {
      std::thread([responder = request.responder, args = request.args] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        responder->resolve(json::write_compact(args));
      }).detach();
      return true;
    }
    return false;
  }
};

}  // namespace
}  // namespace vantello

int main(int argc, char** argv) {
  using namespace vantello;
  if (argc < 3) {
    std::fprintf(stderr, "usage: shell_probe <probe.html> <bridge.js> [args...]\n");
    return 2;
  }
  const std::string page = read_file(argv[1]);
  auto context = std::make_shared<AppContext>(build_app_context());
  context->config.identifier = "app.vantello.probe";
  context->page_files.serve = [page](std::string_view address) {
    const bool probe = address.find("/probe.html") != std::string_view::npos;
    return probe ? PageResponse{200, "text/html", page}
                 : PageResponse{404, "text/plain", "missing"};
  };
  context->page_bridge_scripts = {read_file(argv[2])};
  context->page_grant = [](std::string_view, std::string_view address, std::string_view command,
                           std::string_view origin) -> Status {
    if (command.starts_with("plugin:event|") && address.starts_with(origin)) return Done{};
    if (command.starts_with("plugin:")) return fail(std::string(command) + " not allowed");
    return Done{};
  };
  LinuxPlatformSettings platform_settings;
  platform_settings.identifier = "app.vantello.probe";
  platform_settings.product_name = "PROBE";
  auto platform = make_linux_platform(std::move(platform_settings));
  auto builder = make_gtk_shell_builder();
  Probe probe;
  probe.platform = platform.get();
  builder->on_second_start([&probe](const std::vector<std::string>& args, const std::string& cwd) {
    std::string line = "SECOND-START";
    for (const auto& a : args) line += " " + a;
    say(line + " cwd=" + cwd);
    // As the updater does when its installer cannot start: clean up from another thread, then,
    // once the script has looked (it creates the named file), take everything back.
    for (const auto& a : args) {
      if (!a.starts_with("--update-fails=")) continue;
      std::thread([shell = probe.shell, marker = a.substr(15)] {
        shell->clean_up_before_exit();
        say("CLEANED-UP");
        for (int i = 0; i < 300 && !std::ifstream(marker); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shell->restore_after_clean_up();
        say("RESTORED");
      }).detach();
    }
  });
  builder->on_command([&probe](CommandRequest& request) { return probe.command(request); });
  builder->on_setup([&probe] { return probe.setup(); });
  auto shell = builder->build(context);
  if (!shell) {
    std::fprintf(stderr, "error while building the probe: %s\n", shell.error().c_str());
    return 1;
  }
  probe.shell = shell->get();
  say("STARTED");
  (*shell)->run([](const ExitRequest& request) {
    say(request.code ? "EXIT-REQUEST " + std::to_string(*request.code)
                     : std::string("EXIT-REQUEST none"));
    return request.code ? ExitDecision::allow : ExitDecision::refuse;
  });
}
