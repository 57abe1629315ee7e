/*
 * Keeps windows, events, calls, posted jobs and tray items in memory, with each method guarded by
 * one mutex. The code under test gets a ForwardingShell from FakeShellBuilder::build, and every
 * call it makes lands on the test's FakeShell. Posted jobs wait in a queue until the test drains
 * them with run_jobs or pump_until. The program's callbacks (setup, second start, commands, run
 * events, tray menu) are copied out under the lock and called outside it, so they can call back
 * into the shell. FakeResponder counts every answer a command gives and wakes a waiting test.
 */
#include "fake_shell.hpp"

#include <algorithm>

namespace vantello::fakes {

Status FakeMenuItem::set_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  // The thread is recorded before the failure check, so refused changes also count for
  // changed_only_on.
  change_threads_.push_back(std::this_thread::get_id());
  if (fail_) return fail("menu item refused the change");
  entry_.text = std::string(text);
  return Done{};
}

Status FakeMenuItem::set_checked(bool checked) {
  std::lock_guard lock(mutex_);
  change_threads_.push_back(std::this_thread::get_id());
  if (fail_) return fail("menu item refused the change");
  entry_.checked = checked;
  return Done{};
}

std::string FakeMenuItem::id() const {
  std::lock_guard lock(mutex_);
  return entry_.id;
}

std::string FakeMenuItem::text() const {
  std::lock_guard lock(mutex_);
  return entry_.text;
}

bool FakeMenuItem::checked() const {
  std::lock_guard lock(mutex_);
  return entry_.checked;
}

bool FakeMenuItem::changed_only_on(std::thread::id main) const {
  std::lock_guard lock(mutex_);
  // all_of is true on an empty list, so an item that was never changed passes for any thread.
  return std::all_of(change_threads_.begin(), change_threads_.end(),
                     [&](std::thread::id t) { return t == main; });
}

void FakeMenuItem::fail_changes(bool fail) {
  std::lock_guard lock(mutex_);
  fail_ = fail;
}

// on_main_thread compares against this id, so the fake must be built on the thread that later
// drains jobs.
FakeShell::FakeShell() : main_thread(std::this_thread::get_id()) {}

Status FakeShell::missing(std::string_view label) {
  return fail("no window labelled " + std::string(label));
}

Status FakeShell::build_window(const WindowDescription& description) {
  std::lock_guard lock(mutex_);
  // The call is recorded even when the build then fails. Build failures are checked before
  // duplicate labels, so a label marked to fail reports the web-view error even if it already
  // exists.
  calls_.push_back("build " + description.label);
  if (build_failures_.contains(description.label)) return fail("the web view could not start");
  if (windows_.contains(description.label)) return fail("label already in use");
  FakeWindow w;
  w.description = description;
  // Handles count up from next_native_ and are used only by successful builds. Example: the first
  // build gets 0x1000, a failed build takes none, and the next success gets 0x1001.
  w.native = next_native_++;
  w.visible = description.visible;
  w.focused = description.focused;
  windows_.emplace(description.label, std::move(w));
  return Done{};
}

std::vector<std::string> FakeShell::window_labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  // std::map iterates in key order, so the labels come back sorted rather than in build order.
  for (const auto& [label, w] : windows_) labels.push_back(label);
  return labels;
}

Status FakeShell::destroy_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  calls_.push_back("destroy " + std::string(label));
  auto it = windows_.find(label);
  if (it == windows_.end()) return missing(label);
  windows_.erase(it);
  return Done{};
}

Status FakeShell::show_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  calls_.push_back("show " + std::string(label));
  auto it = windows_.find(label);
  if (it == windows_.end()) return missing(label);
  it->second.visible = true;
  return Done{};
}

Status FakeShell::unminimize_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  calls_.push_back("unminimize " + std::string(label));
  auto it = windows_.find(label);
  if (it == windows_.end()) return missing(label);
  it->second.minimized = false;
  return Done{};
}

Status FakeShell::focus_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  calls_.push_back("focus " + std::string(label));
  auto it = windows_.find(label);
  if (it == windows_.end()) return missing(label);
  it->second.focused = true;
  return Done{};
}

Result<NativeWindow> FakeShell::native_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  // A forced failure wins over a missing or present window, and no call is recorded for this
  // query.
  if (native_failures_.contains(label)) return fail("no native handle");
  auto it = windows_.find(label);
  if (it == windows_.end()) return fail("no window labelled " + std::string(label));
  return it->second.native;
}

Status FakeShell::emit(std::string_view event, std::string payload_json) {
  std::lock_guard lock(mutex_);
  events_.emplace_back(std::string(event), std::move(payload_json));
  return Done{};
}

// A failing post drops the job without queueing it. The lock is released before notify_all, so a
// woken pump_until can take the mutex at once.
Status FakeShell::post_to_main(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (post_failure_) return fail(*post_failure_);
    jobs_.push_back(std::move(job));
  }
  posted_.notify_all();
  return Done{};
}

bool FakeShell::on_main_thread() const {
  return std::this_thread::get_id() == main_thread;
}

Result<std::vector<Monitor>> FakeShell::monitors() {
  std::lock_guard lock(mutex_);
  // Every query is counted, failures included. Scripted answers are used first, one per call.
  // Example: with {A, nullopt} scripted, the first call returns A, the second fails, and the third
  // falls back to fail_monitors or the set list.
  ++monitor_queries_;
  if (!scripted_monitors_.empty()) {
    auto answer = std::move(scripted_monitors_.front());
    scripted_monitors_.pop_front();
    if (!answer) return fail("no monitor list");
    return std::move(*answer);
  }
  if (monitors_fail_) return fail("no monitor list");
  return monitors_;
}

Result<std::vector<MenuItemHandle>> FakeShell::create_tray(TrayDescription description) {
  std::lock_guard lock(mutex_);
  if (tray_failure_) return fail(*tray_failure_);
  std::vector<MenuItemHandle> handles;
  for (const auto& entry : description.menu) {
    // Separators get a null handle, so the handles stay index-aligned with description.menu. Items
    // from earlier create_tray calls stay in tray_items_.
    if (entry.kind == MenuEntry::Kind::separator) {
      handles.push_back(nullptr);
      continue;
    }
    auto item = std::make_shared<FakeMenuItem>(entry);
    tray_items_.push_back(item);
    handles.push_back(item);
  }
  tray_ = std::move(description);
  return handles;
}

// This only records the code; nothing is stopped.
void FakeShell::exit(int code) {
  std::lock_guard lock(mutex_);
  exit_codes_.push_back(code);
}

void FakeShell::restart() {
  std::lock_guard lock(mutex_);
  calls_.push_back("restart");
}

void FakeShell::clean_up_before_exit() {
  std::lock_guard lock(mutex_);
  calls_.push_back("clean up");
}

void FakeShell::restore_after_clean_up() {
  std::lock_guard lock(mutex_);
  calls_.push_back("restore after clean up");
}

void FakeShell::run(RunEventCallback on_run_event) {
  // Setup and the loop body are copied under the lock and run outside it, so both can call the
  // shell. A setup failure is stored for setup_error() rather than raised. Every path ends in the
  // throw, or in an exception from setup or the loop.
  SetupHook setup;
  std::function<void()> loop;
  {
    std::lock_guard lock(mutex_);
    on_run_event_ = std::move(on_run_event);
    run_entered_ = true;
    setup = setup_;
    loop = while_running_;
  }
  if (setup) {
    auto done = setup();
    if (!done) {
      std::lock_guard lock(mutex_);
      setup_error_ = done.error();
    }
  }
  if (loop) loop();
  throw EventLoopEntered{};
}

void FakeShell::while_running(std::function<void()> body) {
  std::lock_guard lock(mutex_);
  while_running_ = std::move(body);
}

void FakeShell::install(SecondStartCallback second_start, CommandHandler commands,
                        SetupHook setup) {
  std::lock_guard lock(mutex_);
  second_start_ = std::move(second_start);
  commands_ = std::move(commands);
  setup_ = std::move(setup);
}

void FakeShell::set_monitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void FakeShell::fail_monitors(bool fail) {
  std::lock_guard lock(mutex_);
  monitors_fail_ = fail;
}

void FakeShell::script_monitors(std::vector<std::optional<std::vector<Monitor>>> answers) {
  std::lock_guard lock(mutex_);
  scripted_monitors_.assign(answers.begin(), answers.end());
}

void FakeShell::fail_build(std::string label) {
  std::lock_guard lock(mutex_);
  build_failures_.insert(std::move(label));
}

void FakeShell::clear_build_failures() {
  std::lock_guard lock(mutex_);
  build_failures_.clear();
}

void FakeShell::fail_native(std::string label) {
  std::lock_guard lock(mutex_);
  native_failures_.insert(std::move(label));
}

void FakeShell::fail_posts(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  post_failure_ = std::move(message);
}

void FakeShell::fail_tray(std::string message) {
  std::lock_guard lock(mutex_);
  tray_failure_ = std::move(message);
}

void FakeShell::minimize(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  it->second.minimized = true;
  it->second.focused = false;
}

std::size_t FakeShell::pending_jobs() {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

bool FakeShell::run_next_job() {
  // The job is moved out and run outside the lock, so it can post more jobs, which run_jobs then
  // picks up in the same pass.
  Job job;
  {
    std::lock_guard lock(mutex_);
    if (jobs_.empty()) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
  }
  job();
  return true;
}

std::size_t FakeShell::run_jobs() {
  std::size_t n = 0;
  while (run_next_job()) ++n;
  return n;
}

bool FakeShell::pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // Each round drains the queue, checks done, then waits for a post for at most 5 ms or until the
  // deadline. The 5 ms cap rechecks done even when nothing is posted, for example when another
  // thread changes state. Past the deadline it returns done() once more, so a condition met at the
  // last moment still counts.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    run_jobs();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    if (!posted_.wait_until(
            lock,
            std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
            [&] { return !jobs_.empty(); }) &&
        std::chrono::steady_clock::now() >= deadline) {
      return done();
    }
  }
}

void FakeShell::second_start(std::vector<std::string> args, std::string working_dir) {
  SecondStartCallback callback;
  {
    std::lock_guard lock(mutex_);
    callback = second_start_;
  }
  if (callback) callback(args, working_dir);
}

bool FakeShell::invoke(CommandRequest& request) {
  CommandHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = commands_;
  }
  // Without an installed handler the command counts as not found.
  return handler && handler(request);
}

ExitDecision FakeShell::request_exit(std::optional<int> code) {
  RunEventCallback callback;
  {
    std::lock_guard lock(mutex_);
    callback = on_run_event_;
  }
  // The callback is called without a check, so run must already have stored it.
  return callback(ExitRequest{code});
}

void FakeShell::select_tray_item(const std::string& id) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(mutex_);
    // With no tray, or a tray without on_menu, the selection does nothing.
    if (tray_) handler = tray_->on_menu;
  }
  if (handler) handler(id);
}

std::optional<FakeWindow> FakeShell::window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> FakeShell::calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::pair<std::string, std::string>> FakeShell::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<int> FakeShell::exit_codes() {
  std::lock_guard lock(mutex_);
  return exit_codes_;
}

std::optional<TrayDescription> FakeShell::tray() {
  std::lock_guard lock(mutex_);
  return tray_;
}

std::shared_ptr<FakeMenuItem> FakeShell::tray_item(std::string_view id) {
  std::lock_guard lock(mutex_);
  // This is a linear search returning the first item with the id, or nullptr. Separators never get
  // items, so they can never match.
  for (const auto& item : tray_items_) {
    if (item->id() == id) return item;
  }
  return nullptr;
}

std::size_t FakeShell::monitor_queries() {
  std::lock_guard lock(mutex_);
  return monitor_queries_;
}

std::optional<std::string> FakeShell::setup_error() {
  std::lock_guard lock(mutex_);
  return setup_error_;
}

bool FakeShell::run_entered() {
  std::lock_guard lock(mutex_);
  return run_entered_;
}

namespace {

// The shell the code under test owns; it forwards to the test's FakeShell, which outlives it.
class ForwardingShell final : public Shell {
 public:
  explicit ForwardingShell(FakeShell& target) : t_(target) {}
  Status build_window(const WindowDescription& d) override { return t_.build_window(d); }
  std::vector<std::string> window_labels() override { return t_.window_labels(); }
  Status destroy_window(std::string_view l) override { return t_.destroy_window(l); }
  Status show_window(std::string_view l) override { return t_.show_window(l); }
  Status unminimize_window(std::string_view l) override { return t_.unminimize_window(l); }
  Status focus_window(std::string_view l) override { return t_.focus_window(l); }
  Result<NativeWindow> native_window(std::string_view l) override { return t_.native_window(l); }
  Status emit(std::string_view e, std::string p) override { return t_.emit(e, std::move(p)); }
  Status post_to_main(Job j) override { return t_.post_to_main(std::move(j)); }
  bool on_main_thread() const override { return t_.on_main_thread(); }
  Result<std::vector<Monitor>> monitors() override { return t_.monitors(); }
  Result<std::vector<MenuItemHandle>> create_tray(TrayDescription d) override {
    return t_.create_tray(std::move(d));
  }
  void exit(int code) override { t_.exit(code); }
  void restart() override { t_.restart(); }
  void clean_up_before_exit() override { t_.clean_up_before_exit(); }
  void restore_after_clean_up() override { t_.restore_after_clean_up(); }
  // The EventLoopEntered thrown by FakeShell::run passes through here to the caller.
  [[noreturn]] void run(RunEventCallback cb) override { t_.run(std::move(cb)); }

 private:
  FakeShell& t_;
};

}  // namespace

Result<std::unique_ptr<Shell>> FakeShellBuilder::build(std::shared_ptr<const AppContext> context) {
  context_ = std::move(context);
  // This is recorded before the failure check and context_ is stored first, so both are visible
  // even when build fails. A failed build does not install the callbacks into the shell.
  complete_at_build_ = second_start_ && commands_ && setup_;
  if (build_failure_) return fail(*build_failure_);
  shell_.install(second_start_, commands_, setup_);
  return std::unique_ptr<Shell>(std::make_unique<ForwardingShell>(shell_));
}

void FakeResponder::resolve(std::string json_text) {
  {
    std::lock_guard lock(mutex_);
    // Every answer is counted, so a command that both resolves and rejects shows answers() == 2
    // and keeps both texts.
    ++answers_;
    resolved_ = std::move(json_text);
  }
  done_.notify_all();
}

void FakeResponder::reject(std::string error_text) {
  {
    std::lock_guard lock(mutex_);
    ++answers_;
    rejected_ = std::move(error_text);
  }
  done_.notify_all();
}

bool FakeResponder::answered() {
  std::lock_guard lock(mutex_);
  return answers_ > 0;
}

bool FakeResponder::wait(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The predicate returns true at once if an answer already came, and false only when the limit
  // passes with none.
  return done_.wait_for(lock, limit, [&] { return answers_ > 0; });
}

std::optional<std::string> FakeResponder::resolved() {
  std::lock_guard lock(mutex_);
  return resolved_;
}

std::optional<std::string> FakeResponder::rejected() {
  std::lock_guard lock(mutex_);
  return rejected_;
}

int FakeResponder::answers() {
  std::lock_guard lock(mutex_);
  return answers_;
}

}  // namespace vantello::fakes
