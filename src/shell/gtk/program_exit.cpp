// Ending the program: an exit request the core may refuse, a restart that starts a new copy, and
// the clean-up both share.
#include <spawn.h>

#include <cstdio>
#include <cstdlib>

#include "shell/gtk/gtk_shell_impl.hpp"

extern char** environ;

namespace vantello {

void GtkShell::exit(int code) {
  if (on_main_thread()) {
    raise_exit_request(code);
    return;
  }
  // Fails only once the loop has ended, when the program is ending already.
  (void)queue_->post([this, code] { raise_exit_request(code); });
}

void GtkShell::restart() {
  if (!on_main_thread()) {
    // Fails only once the loop has ended, when the program is ending already.
    (void)queue_->post([this] { restart(); });
    return;
  }
  // The next copy must find the name free, or it would hand itself over to this one.
  release_guard();
  SecondStart start = this_start();
  std::vector<std::string> owned{"/proc/self/exe"};
  owned.insert(owned.end(), start.args.begin(), start.args.end());
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "VANTELLO: the restart could not start a new copy\n");
  }
  end_loop(0);
}

void GtkShell::clean_up_before_exit() {
  // Fails only once the loop has ended; `finish` then cleans up itself before the process ends.
  (void)run_on_main([this] { clean_up(); });
}

void GtkShell::restore_after_clean_up() {
  // Dropped: a loop that takes no jobs any more is ending, so there is nothing to restore.
  (void)run_on_main([this] {
    // A tray that cannot come back leaves the program as one whose tray could not be built.
    if (tray_) (void)tray_->show_again();
    if (guard_.hold_again()) watch_second_starts();
  });
}

void GtkShell::run(RunEventCallback on_run_event) {
  run_event_ = std::move(on_run_event);
  if (callbacks_.setup) {
    auto ready = callbacks_.setup();
    if (!ready) {
      std::fprintf(stderr, "error while running VANTELLO: %s\n", ready.error().c_str());
      finish(1);
    }
  }
  if (!ending_) gtk_main();
  finish(exit_code_);
}

void GtkShell::raise_exit_request(std::optional<int> code) {
  if (ending_) return;
  const ExitDecision decision = run_event_ ? run_event_(ExitRequest{code}) : ExitDecision::allow;
  if (decision == ExitDecision::allow) end_loop(code.value_or(0));
}

void GtkShell::clean_up() {
  if (tray_) tray_->withdraw();  // takes the item off the session bus and removes its icon file
  release_guard();
}

void GtkShell::release_guard() {
  // The socket goes with its watch; a later hold of the name gets a watch of its own.
  if (second_starts_source_ != 0) g_source_remove(second_starts_source_);
  second_starts_source_ = 0;
  guard_.release();
}

void GtkShell::end_loop(int code) {
  if (ending_) return;
  ending_ = true;
  exit_code_ = code;
  queue_->close();
  if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkShell::finish(int code) {
  ending_ = true;
  queue_->close();
  clean_up();
  std::fflush(stdout);
  std::fflush(stderr);
  // Worker threads may still run; static destructors must not race them.
  std::_Exit(code);
}

}  // namespace vantello
