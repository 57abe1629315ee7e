#pragma once
// An in-memory shell: records windows, events, tray changes, posted jobs and exit requests, and
// runs posted jobs only when the test says. The thread that constructs it is its main thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/shell.hpp"

namespace vantello::fakes {

class FakeMenuItem final : public MenuItem {
 public:
  explicit FakeMenuItem(MenuEntry entry) : entry_(std::move(entry)) {}
  Status set_text(std::string_view text) override;
  Status set_checked(bool checked) override;

  std::string id() const;
  std::string text() const;
  bool checked() const;
  // Whether every change so far ran on the thread that built the shell.
  bool changed_only_on(std::thread::id main) const;
  void fail_changes(bool fail);

 private:
  mutable std::mutex mutex_;
  MenuEntry entry_;
  std::vector<std::thread::id> change_threads_;
  bool fail_ = false;
};

struct FakeWindow {
  WindowDescription description;
  NativeWindow native = 0;
  bool visible = false;
  bool minimized = false;
  bool focused = false;
};

// Thrown by `run` once setup has run: the test's stand-in for an event loop that never returns.
struct EventLoopEntered {};

class FakeShell final : public Shell {
 public:
  FakeShell();

  // Shell.
  Status build_window(const WindowDescription& description) override;
  std::vector<std::string> window_labels() override;
  Status destroy_window(std::string_view label) override;
  Status show_window(std::string_view label) override;
  Status unminimize_window(std::string_view label) override;
  Status focus_window(std::string_view label) override;
  Result<NativeWindow> native_window(std::string_view label) override;
  Status emit(std::string_view event, std::string payload_json) override;
  Status post_to_main(Job job) override;
  bool on_main_thread() const override;
  Result<std::vector<Monitor>> monitors() override;
  Result<std::vector<MenuItemHandle>> create_tray(TrayDescription description) override;
  void exit(int code) override;
  void restart() override;
  void clean_up_before_exit() override;
  void restore_after_clean_up() override;
  [[noreturn]] void run(RunEventCallback on_run_event) override;

  // What the builder hands over; `run` calls `setup`.
  void install(SecondStartCallback second_start, CommandHandler commands, SetupHook setup);
  // What happens inside the event loop after setup, before `run` throws EventLoopEntered.
  void while_running(std::function<void()> body);

  // Test controls.
  void set_monitors(std::vector<Monitor> monitors);
  void fail_monitors(bool fail);
  // The next answers of `monitors`, in order (nullopt: the list cannot be had); then the set list.
  void script_monitors(std::vector<std::optional<std::vector<Monitor>>> answers);
  void fail_build(std::string label);
  void clear_build_failures();
  void fail_native(std::string label);
  void fail_posts(std::optional<std::string> message);  // nullopt: posting works again
  void fail_tray(std::string message);
  void minimize(std::string_view label);

  // Posted jobs, run on the calling thread (the test's main thread).
  std::size_t pending_jobs();
  bool run_next_job();
  std::size_t run_jobs();  // until the queue is empty, jobs posted meanwhile included
  // Runs jobs as they are posted until `done` holds; false on time-out.
  bool pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));

  // The shell's side of the program's callbacks.
  void second_start(std::vector<std::string> args = {}, std::string working_dir = "/");
  bool invoke(CommandRequest& request);  // false: "Command {} not found"
  ExitDecision request_exit(std::optional<int> code);
  void select_tray_item(const std::string& id);

  // Records.
  std::optional<FakeWindow> window(std::string_view label);
  // "build settings", "focus settings", "destroy wall-0", "restart", "clean up", ...
  std::vector<std::string> calls();
  std::vector<std::pair<std::string, std::string>> events();
  std::vector<int> exit_codes();
  std::optional<TrayDescription> tray();
  std::shared_ptr<FakeMenuItem> tray_item(std::string_view id);
  std::size_t monitor_queries();
  std::optional<std::string> setup_error();
  bool run_entered();

  const std::thread::id main_thread;

 private:
  Status missing(std::string_view label);

  std::mutex mutex_;
  std::condition_variable posted_;
  std::map<std::string, FakeWindow, std::less<>> windows_;
  std::vector<std::string> calls_;
  std::vector<std::pair<std::string, std::string>> events_;
  std::deque<Job> jobs_;
  std::vector<Monitor> monitors_;
  bool monitors_fail_ = false;
  std::deque<std::optional<std::vector<Monitor>>> scripted_monitors_;
  std::size_t monitor_queries_ = 0;
  std::set<std::string, std::less<>> build_failures_, native_failures_;
  std::optional<std::string> post_failure_, tray_failure_;
  std::vector<int> exit_codes_;
  std::optional<TrayDescription> tray_;
  std::vector<std::shared_ptr<FakeMenuItem>> tray_items_;
  NativeWindow next_native_ = 0x1000;
  SecondStartCallback second_start_;
  CommandHandler commands_;
  SetupHook setup_;
  RunEventCallback on_run_event_;
  std::function<void()> while_running_;
  std::optional<std::string> setup_error_;
  bool run_entered_ = false;
};

// Hands the test's FakeShell to the code under test; `build` can be made to fail.
class FakeShellBuilder final : public ShellBuilder {
 public:
  explicit FakeShellBuilder(FakeShell& shell) : shell_(shell) {}
  void on_second_start(SecondStartCallback callback) override {
    second_start_ = std::move(callback);
  }
  void on_command(CommandHandler handler) override { commands_ = std::move(handler); }
  void on_setup(SetupHook hook) override { setup_ = std::move(hook); }
  Result<std::unique_ptr<Shell>> build(std::shared_ptr<const AppContext> context) override;

  void fail_build(std::string message) { build_failure_ = std::move(message); }
  std::shared_ptr<const AppContext> built_context() const { return context_; }
  // Which of the callbacks had been installed when `build` was called.
  bool complete_at_build() const { return complete_at_build_; }

 private:
  FakeShell& shell_;
  SecondStartCallback second_start_;
  CommandHandler commands_;
  SetupHook setup_;
  std::optional<std::string> build_failure_;
  std::shared_ptr<const AppContext> context_;
  bool complete_at_build_ = false;
};

// Records the one answer a command gets and lets the test wait for it.
class FakeResponder final : public Responder {
 public:
  void resolve(std::string json_text) override;
  void reject(std::string error_text) override;

  bool answered();
  bool wait(std::chrono::milliseconds limit = std::chrono::seconds(10));
  std::optional<std::string> resolved();
  std::optional<std::string> rejected();
  int answers();

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<std::string> resolved_, rejected_;
  int answers_ = 0;
};

}  // namespace vantello::fakes
