#pragma once
// The GTK shell's state, shared by the files that implement it: gtk_shell.cpp (what needs no
// window), gtk_windows.cpp (building and forgetting windows), page_calls.cpp (a page's calls),
// program_exit.cpp (exit and restart) and gtk_shell_builder.cpp.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/gtk/fetched_answers.hpp"
#include "shell/gtk/gobject_ref.hpp"
#include "shell/gtk/main_queue.hpp"
#include "shell/gtk/single_instance.hpp"
#include "shell/gtk/tray.hpp"
#include "shell/shell.hpp"

namespace vantello {

class GtkShell;

struct WebWindow {
  GtkShell* shell = nullptr;
  std::string label;
  std::string address;  // of its page
  std::string web_process_group;
  GtkWidget* window = nullptr;    // owned by the toolkit until it is destroyed
  WebKitWebView* view = nullptr;  // owned by the window
  GObjectRef<WebKitUserContentManager> content;
  // Events the current document listens to; a new document starts with none.
  std::set<std::string> listened;
  // The current document, which alone may fetch the big answers kept for it.
  FetchedAnswers::Load load = 0;
};

struct ShellCallbacks {
  SecondStartCallback second_start;
  CommandHandler command;
  SetupHook setup;
};

class GtkShell final : public Shell {
 public:
  GtkShell(std::shared_ptr<const AppContext> context, ShellCallbacks callbacks,
           SingleInstance guard);

  // Windows (gtk_windows.cpp).
  Status build_window(const WindowDescription& description) override;
  std::vector<std::string> window_labels() override;
  Status destroy_window(std::string_view label) override;
  Status show_window(std::string_view label) override;
  Status unminimize_window(std::string_view label) override;
  Status focus_window(std::string_view label) override;
  Result<NativeWindow> native_window(std::string_view label) override;

  Status emit(std::string_view event, std::string payload_json) override;
  Status post_to_main(Job job) override { return queue_->post(std::move(job)); }
  bool on_main_thread() const override { return queue_->on_main_thread(); }
  Result<std::vector<Monitor>> monitors() override;
  Result<std::vector<MenuItemHandle>> create_tray(TrayDescription description) override;

  // Exit and restart (program_exit.cpp).
  void exit(int code) override;
  void restart() override;
  void clean_up_before_exit() override;
  void restore_after_clean_up() override;
  [[noreturn]] void run(RunEventCallback on_run_event) override;

  // Called from GTK signal handlers.
  void forget_window(WebWindow* entry);
  void on_document_committed(WebWindow* entry);
  void on_web_process_ended(WebWindow* entry);
  gboolean on_page_message(WebWindow* entry, JSCValue* value, WebKitScriptMessageReply* reply);
  bool allows_navigation(const char* address) const;

 private:
  WebWindow* find(std::string_view label);
  void update_labels();
  void watch_second_starts();
  void take_second_start(HandOver& hand_over);

  void raise_exit_request(std::optional<int> code);
  void clean_up();
  void release_guard();
  void end_loop(int code);
  [[noreturn]] void finish(int code);

  std::shared_ptr<const AppContext> context_;
  ShellCallbacks callbacks_;
  std::string origin_;
  std::shared_ptr<MainQueue> queue_;
  std::shared_ptr<FetchedAnswers> fetched_;
  SingleInstance guard_;
  guint second_starts_source_ = 0;
  // The second copy's token while its start is being taken, so the window it brings up may come
  // to the front.
  std::string activation_token_;
  GObjectRef<WebKitWebContext> web_context_;
  GObjectRef<GdkPixbuf> window_icon_;
  std::map<std::string, std::unique_ptr<WebWindow>> windows_;
  std::mutex labels_lock_;
  std::vector<std::string> labels_;
  std::unique_ptr<Tray> tray_;
  RunEventCallback run_event_;
  bool ending_ = false;
  int exit_code_ = 0;
};

}  // namespace vantello
