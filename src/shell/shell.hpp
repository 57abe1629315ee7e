#pragma once
// The desktop web-view application shell as the host core sees it: windows by label, events to
// every page, main-thread jobs, monitors, the tray, exit and restart. Backends: shell/gtk (a real
// GTK + WebKitGTK shell) and tests/fakes (an in-memory shell for deterministic tests).
//
// Threads: unless a method says otherwise it must be called on the main thread. The methods marked
// "any thread" are safe from workers and the watcher.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_context.hpp"
#include "base/json.hpp"
#include "base/result.hpp"
#include "base/rgba_image.hpp"
#include "base/window_system.hpp"

namespace vantello {

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
};

// What a web-view window is built from. Sizes and positions are logical units (physical pixels
// divided by the monitor's scale factor).
struct WindowDescription {
  std::string label;
  std::string page;                       // embedded page path, e.g. "en/wall.html"
  std::vector<std::string> init_scripts;  // main frame only, before the page's scripts, every load
  std::string title;
  LogicalSize inner_size;
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalPosition> position;  // ignored when `centered`
  bool centered = false;                    // on the primary monitor
  bool decorated = true;
  bool resizable = true;
  bool visible = true;
  bool focused = true;
  bool skip_taskbar = false;
  bool shadow = true;
  // Windows naming the same group share one web process (one engine and script heap instead of
  // one each); a window without a group gets a process of its own.
  std::string web_process_group;
};

// A tray menu item whose text or check mark can change later. Main thread only.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual Status set_text(std::string_view text) = 0;
  virtual Status set_checked(bool checked) = 0;
};
using MenuItemHandle = std::shared_ptr<MenuItem>;

struct MenuEntry {
  enum class Kind { item, check, separator };
  Kind kind = Kind::item;
  std::string id;
  std::string text;
  bool checked = false;
};

struct TrayDescription {
  std::string id;
  std::string tooltip;
  std::vector<MenuEntry> menu;
  bool menu_on_left_click = true;
  std::optional<RgbaImage> icon;
  std::function<void(const std::string& item_id)> on_menu;  // main thread
};

// The answer to one page command; exactly one of the two is called, once, from any thread.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(std::string json_text) = 0;
  virtual void reject(std::string error_text) = 0;
};

struct CommandRequest {
  std::string name;
  json::Value args;  // always an object
  std::string window_label;
  std::shared_ptr<Responder> responder;
};

// Returns false when the command is unknown; the shell then rejects with "Command {} not found".
using CommandHandler = std::function<bool(CommandRequest&)>;
using SetupHook = std::function<Status()>;
using SecondStartCallback =
    std::function<void(const std::vector<std::string>& args, const std::string& working_dir)>;

// An exit request: without a code when the last window closed, with one when the program asked.
struct ExitRequest {
  std::optional<int> code;
};
enum class ExitDecision { allow, refuse };
using RunEventCallback = std::function<ExitDecision(const ExitRequest&)>;

using Job = std::function<void()>;

class Shell {
 public:
  virtual ~Shell() = default;

  // Windows.
  virtual Status build_window(const WindowDescription& description) = 0;
  virtual std::vector<std::string> window_labels() = 0;  // any thread
  virtual Status destroy_window(std::string_view label) = 0;
  virtual Status show_window(std::string_view label) = 0;
  virtual Status unminimize_window(std::string_view label) = 0;
  virtual Status focus_window(std::string_view label) = 0;
  virtual Result<NativeWindow> native_window(std::string_view label) = 0;

  // Sends `event` with a JSON payload to every page; listeners receive {payload}. Any thread.
  virtual Status emit(std::string_view event, std::string payload_json) = 0;

  // Main-thread jobs. Any thread. Posting fails once the loop can no longer take jobs.
  virtual Status post_to_main(Job job) = 0;
  virtual bool on_main_thread() const = 0;
  // Runs the job on the main thread and waits for it; at once when called there. Fails when the
  // job could not be posted or was dropped without running.
  Status run_on_main(Job job);

  // The monitor list in the system's order. Any thread: from another thread it is answered
  // through the main thread.
  virtual Result<std::vector<Monitor>> monitors() = 0;

  // Builds the tray icon; returns one handle per menu entry (null for separators).
  virtual Result<std::vector<MenuItemHandle>> create_tray(TrayDescription description) = 0;

  // Raises an exit request with this code; the run-event callback decides.
  virtual void exit(int code) = 0;
  // Starts this program again with the same arguments and ends this copy.
  virtual void restart() = 0;
  // The clean-up that precedes a normal quit (tray icon removed, single-instance guard released),
  // for a process about to end outside the event loop. Any thread; returns once it is done.
  virtual void clean_up_before_exit() = 0;
  // Gives back what `clean_up_before_exit` took (tray icon shown, guard held) when the process
  // did not end after all. Any thread; returns once it is done.
  virtual void restore_after_clean_up() = 0;

  // Enters the event loop; never returns. The setup hook runs once when the loop is ready.
  [[noreturn]] virtual void run(RunEventCallback on_run_event) = 0;
};

// Assembles the application. `build` initialises the single-instance guard first: a second copy
// hands its arguments and working directory to the first and ends with exit code 0 right there.
class ShellBuilder {
 public:
  virtual ~ShellBuilder() = default;
  virtual void on_second_start(SecondStartCallback callback) = 0;
  virtual void on_command(CommandHandler handler) = 0;
  virtual void on_setup(SetupHook hook) = 0;
  virtual Result<std::unique_ptr<Shell>> build(std::shared_ptr<const AppContext> context) = 0;
};

}  // namespace vantello
