#include "shell/gtk/gtk_shell.hpp"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <spawn.h>
#include <unistd.h>
#include <webkit2/webkit2.h>
// Xlib defines Status as a macro; ours is a type.
#undef Status

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "shell/gtk/activation.hpp"
#include "shell/gtk/main_queue.hpp"
#include "shell/gtk/page_messages.hpp"
#include "shell/gtk/page_responder.hpp"
#include "shell/gtk/single_instance.hpp"
#include "shell/gtk/tray.hpp"

extern char** environ;

namespace vantello {

namespace {

class GtkShell;

struct WebWindow {
  GtkShell* shell = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  // Events the current document listens to; a new document starts with none.
  std::set<std::string> listened;
};

struct Callbacks {
  SecondStartCallback second_start;
  CommandHandler command;
  SetupHook setup;
};

GdkPixbuf* pixbuf_of(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != std::size_t{image.width} * image.height * 4) {
    return nullptr;
  }
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(image.width),
                                int(image.height), int(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

class GtkShell final : public Shell {
 public:
  GtkShell(std::shared_ptr<const AppContext> context, Callbacks callbacks, SingleInstance guard)
      : context_(std::move(context)),
        callbacks_(std::move(callbacks)),
        origin_(local_origin(context_->page_files.scheme)),
        queue_(std::make_shared<MainQueue>()),
        guard_(std::move(guard)) {
    if (context_->default_window_icon) window_icon_ = pixbuf_of(*context_->default_window_icon);
    watch_second_starts();
    make_web_context();
  }

  // Windows.
  Status build_window(const WindowDescription& description) override;
  std::vector<std::string> window_labels() override {
    std::lock_guard guard(labels_lock_);
    return labels_;
  }
  Status destroy_window(std::string_view label) override {
    WebWindow* entry = find(label);
    if (entry == nullptr) return fail("no window labelled " + std::string(label));
    gtk_widget_destroy(entry->window);  // its destroy handler frees the label at once
    return Done{};
  }
  Status show_window(std::string_view label) override {
    WebWindow* entry = find(label);
    if (entry == nullptr) return fail("no window labelled " + std::string(label));
    gtk_widget_show(entry->window);
    return Done{};
  }
  Status unminimize_window(std::string_view label) override {
    WebWindow* entry = find(label);
    if (entry == nullptr) return fail("no window labelled " + std::string(label));
    gtk_window_deiconify(GTK_WINDOW(entry->window));
    return Done{};
  }
  Status focus_window(std::string_view label) override {
    WebWindow* entry = find(label);
    if (entry == nullptr) return fail("no window labelled " + std::string(label));
    present_for_activation(GTK_WINDOW(entry->window), activation_token_);
    gtk_widget_grab_focus(GTK_WIDGET(entry->view));
    return Done{};
  }
  Result<NativeWindow> native_window(std::string_view label) override {
    WebWindow* entry = find(label);
    if (entry == nullptr) return fail("no window labelled " + std::string(label));
    gtk_widget_realize(entry->window);
    GdkWindow* native = gtk_widget_get_window(entry->window);
    if (native == nullptr || !GDK_IS_X11_WINDOW(native))
      return fail("the window has no X11 handle");
    return static_cast<NativeWindow>(GDK_WINDOW_XID(native));
  }

  Status emit(std::string_view event, std::string payload_json) override {
    if (!json::parse(payload_json)) return fail("the event payload is not JSON");
    auto deliver = [this, name = std::string(event),
                    script = event_delivery_script(event, payload_json)] {
      for (auto& [label, entry] : windows_) {
        if (!entry->listened.contains(name)) continue;
        webkit_web_view_evaluate_javascript(entry->view, script.c_str(), gssize(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
      }
    };
    if (on_main_thread()) {
      deliver();
      return Done{};
    }
    return queue_->post(std::move(deliver));
  }

  Status post_to_main(Job job) override { return queue_->post(std::move(job)); }
  bool on_main_thread() const override { return queue_->on_main_thread(); }

  Result<std::vector<Monitor>> monitors() override {
    if (!on_main_thread()) {
      std::optional<Result<std::vector<Monitor>>> answer;
      auto waited = run_on_main([&] { answer.emplace(monitors()); });
      if (!waited) return fail(waited.error());
      return std::move(*answer);
    }
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return fail("no display");
    std::vector<Monitor> list;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle area{};
      gdk_monitor_get_geometry(monitor, &area);
      const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
      list.push_back({area.x * scale, area.y * scale, std::uint32_t(area.width * scale),
                      std::uint32_t(area.height * scale), double(scale)});
    }
    return list;
  }

  Result<std::vector<MenuItemHandle>> create_tray(TrayDescription description) override {
    if (tray_) return fail("the tray icon exists already");
    const auto folder = std::filesystem::path(g_get_user_runtime_dir()) /
                        (context_->config.identifier + "-tray-" + std::to_string(getpid()));
    auto tray = Tray::create(std::move(description), folder, queue_);
    if (!tray) return fail(tray.error());
    tray_ = std::move(*tray);
    return tray_->items();
  }

  void exit(int code) override {
    if (on_main_thread()) {
      raise_exit_request(code);
      return;
    }
    (void)queue_->post([this, code] { raise_exit_request(code); });
  }

  void restart() override {
    if (!on_main_thread()) {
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

  void clean_up_before_exit() override {
    // Dropped: a loop that takes no jobs any more is ending, and its own end cleans up.
    (void)run_on_main([this] { clean_up(); });
  }

  void restore_after_clean_up() override {
    // Dropped: a loop that takes no jobs any more is ending, so there is nothing to restore.
    (void)run_on_main([this] {
      // A tray that cannot come back leaves the program as one whose tray could not be built.
      if (tray_) (void)tray_->show_again();
      if (guard_.hold_again()) watch_second_starts();
    });
  }

  [[noreturn]] void run(RunEventCallback on_run_event) override {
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

  // Called from GTK signal handlers.
  void forget_window(WebWindow* entry);
  gboolean on_page_message(WebWindow* entry, JSCValue* value, WebKitScriptMessageReply* reply);
  bool allows_navigation(const char* address) const {
    return address != nullptr && is_on_origin(address, origin_);
  }
  void answer_scheme_request(WebKitURISchemeRequest* request);

 private:
  WebWindow* find(std::string_view label) {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second.get();
  }

  void update_labels() {
    std::vector<std::string> labels;
    for (const auto& [label, entry] : windows_) labels.push_back(label);
    std::lock_guard guard(labels_lock_);
    labels_ = std::move(labels);
  }

  void watch_second_starts() {
    if (guard_.listening_socket() < 0) return;  // running unguarded
    second_starts_source_ = g_unix_fd_add(
        guard_.listening_socket(), G_IO_IN,
        [](gint, GIOCondition, gpointer data) -> gboolean {
          auto* shell = static_cast<GtkShell*>(data);
          // The connection is read off the main thread; only a complete start comes back here.
          shell->guard_.accept_one(
              [shell, queue = shell->queue_](std::shared_ptr<HandOver> hand_over) {
                (void)queue->post([shell, hand_over] { shell->take_second_start(*hand_over); });
              });
          if (shell->guard_.listening_socket() >= 0) return G_SOURCE_CONTINUE;
          shell->second_starts_source_ = 0;
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void take_second_start(HandOver& hand_over) {
    const SecondStart& start = hand_over.start();
    activation_token_ = start.activation_token;
    if (callbacks_.second_start) callbacks_.second_start(start.args, start.working_dir);
    activation_token_.clear();
    hand_over.confirm();
  }

  void make_web_context();
  void handle_shell_command(WebWindow* entry, const std::string& command, const json::Value& args,
                            const std::shared_ptr<Responder>& responder);

  void raise_exit_request(std::optional<int> code) {
    if (ending_) return;
    const ExitDecision decision = run_event_ ? run_event_(ExitRequest{code}) : ExitDecision::allow;
    if (decision == ExitDecision::allow) end_loop(code.value_or(0));
  }

  void clean_up() {
    if (tray_) tray_->withdraw();  // takes the item off the session bus and removes its icon file
    release_guard();
  }

  void release_guard() {
    // The socket goes with its watch; a later hold of the name gets a watch of its own.
    if (second_starts_source_ != 0) g_source_remove(second_starts_source_);
    second_starts_source_ = 0;
    guard_.release();
  }

  void end_loop(int code) {
    if (ending_) return;
    ending_ = true;
    exit_code_ = code;
    queue_->close();
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  [[noreturn]] void finish(int code) {
    ending_ = true;
    queue_->close();
    clean_up();
    std::fflush(stdout);
    std::fflush(stderr);
    // Worker threads may still run; static destructors must not race them.
    std::_Exit(code);
  }

  std::shared_ptr<const AppContext> context_;
  Callbacks callbacks_;
  std::string origin_;
  std::shared_ptr<MainQueue> queue_;
  SingleInstance guard_;
  guint second_starts_source_ = 0;
  // The second copy's token while its start is being taken, so the window it brings up may come
  // to the front.
  std::string activation_token_;
  WebKitWebContext* web_context_ = nullptr;
  GdkPixbuf* window_icon_ = nullptr;
  std::map<std::string, std::unique_ptr<WebWindow>> windows_;
  std::mutex labels_lock_;
  std::vector<std::string> labels_;
  std::unique_ptr<Tray> tray_;
  RunEventCallback run_event_;
  bool ending_ = false;
  int exit_code_ = 0;
};

void GtkShell::make_web_context() {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  web_context_ = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, nullptr));
  g_object_unref(data);
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(
      web_context_, context_->page_files.scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        static_cast<GtkShell*>(data)->answer_scheme_request(request);
      },
      this, nullptr);
  // Secure: the local origin is a secure context. CORS-enabled: fetch and absolute paths work.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security,
                                                        context_->page_files.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              context_->page_files.scheme.c_str());
}

void GtkShell::answer_scheme_request(WebKitURISchemeRequest* request) {
  const char* address = webkit_uri_scheme_request_get_uri(request);
  const auto& serve = context_->page_files.serve;
  PageResponse answer =
      serve ? serve(address ? address : "") : PageResponse{404, "text/plain", "no page files"};
  const gsize size = answer.body.size();
  GBytes* bytes = g_bytes_new_take(g_memdup2(answer.body.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(size));
  webkit_uri_scheme_response_set_status(response, guint(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin_.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

Status GtkShell::build_window(const WindowDescription& d) {
  if (ending_) return fail("the program is ending");
  if (find(d.label) != nullptr) return fail("a window labelled " + d.label + " exists already");

  auto entry = std::make_unique<WebWindow>();
  entry->shell = this;
  entry->label = d.label;

  entry->content = webkit_user_content_manager_new();
  auto add_script = [&](const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(entry->content, script);
    webkit_user_script_unref(script);
  };
  for (const auto& source : context_->page_bridge_scripts) add_script(source);
  for (const auto& source : d.init_scripts) add_script(source);
  const std::string signal =
      "script-message-with-reply-received::" + std::string(kBridgeHandlerName);
  g_signal_connect(entry->content, signal.c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                     auto* window = static_cast<WebWindow*>(data);
                     return window->shell->on_page_message(window, value, reply);
                   }),
                   entry.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(
      entry->content, std::string(kBridgeHandlerName).c_str(), nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
#ifdef VANTELLO_TEST_RENDERING
  // Test machines draw in software; the accelerated path costs several cores there.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif
  entry->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                             "user-content-manager", entry->content, "settings",
                                             settings, nullptr));
  g_object_unref(settings);
  g_signal_connect(entry->view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_COMMITTED)
                       static_cast<WebWindow*>(data)->listened.clear();
                   }),
                   entry.get());
  g_signal_connect(
      entry->view, "decide-policy",
      G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                     gpointer data) -> gboolean {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
          return FALSE;
        }
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const bool stays =
            type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            static_cast<GtkShell*>(data)->allows_navigation(webkit_uri_request_get_uri(request));
        if (stays) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }),
      this);

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  entry->window = GTK_WIDGET(window);
  gtk_window_set_title(window, d.title.c_str());
  gtk_window_set_decorated(window, d.decorated);
  gtk_window_set_resizable(window, d.resizable);
  gtk_window_set_skip_taskbar_hint(window, d.skip_taskbar);
  if (window_icon_ != nullptr) gtk_window_set_icon(window, window_icon_);
  if (!d.focused) {
    gtk_window_set_focus_on_map(window, FALSE);
  }
  const int width = std::max(1, int(std::lround(d.inner_size.width)));
  const int height = std::max(1, int(std::lround(d.inner_size.height)));
  gtk_window_set_default_size(window, width, height);
  if (!d.resizable) gtk_widget_set_size_request(GTK_WIDGET(entry->view), width, height);
  if (d.min_inner_size) {
    GdkGeometry geometry{};
    geometry.min_width = int(std::lround(d.min_inner_size->width));
    geometry.min_height = int(std::lround(d.min_inner_size->height));
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(entry->view));

  if (d.centered) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (primary == nullptr && gdk_display_get_n_monitors(display) > 0)
      primary = gdk_display_get_monitor(display, 0);
    if (primary != nullptr) {
      GdkRectangle area{};
      gdk_monitor_get_geometry(primary, &area);
      gtk_window_move(window, area.x + (area.width - width) / 2,
                      area.y + (area.height - height) / 2);
    }
  } else if (d.position) {
    gtk_window_move(window, int(std::floor(d.position->x)), int(std::floor(d.position->y)));
  }

  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* entry = static_cast<WebWindow*>(data);
                     entry->shell->forget_window(entry);
                   }),
                   entry.get());

  WebWindow* raw = entry.get();
  windows_.emplace(d.label, std::move(entry));
  update_labels();

  const std::string address = origin_ + "/" + d.page;
  webkit_web_view_load_uri(raw->view, address.c_str());
  gtk_widget_show(GTK_WIDGET(raw->view));
  if (d.visible) {
    if (d.focused)
      present_for_activation(window, activation_token_);
    else
      gtk_widget_show(GTK_WIDGET(window));
    if (d.focused) gtk_widget_grab_focus(GTK_WIDGET(raw->view));
  } else {
    gtk_widget_realize(GTK_WIDGET(window));
  }
  return Done{};
}

void GtkShell::forget_window(WebWindow* entry) {
  g_signal_handlers_disconnect_by_data(entry->content, entry);
  g_signal_handlers_disconnect_by_data(entry->view, entry);
  g_object_unref(entry->content);
  windows_.erase(entry->label);  // frees entry
  update_labels();
  if (windows_.empty() && !ending_) {
    // Raised from the loop, never from inside the code that destroyed the window.
    (void)queue_->post([this] {
      if (windows_.empty()) raise_exit_request(std::nullopt);
    });
  }
}

gboolean GtkShell::on_page_message(WebWindow* entry, JSCValue* value,
                                   WebKitScriptMessageReply* reply) {
  gchar* text = jsc_value_to_json(value, 0);
  auto call = read_page_call(text != nullptr ? text : "");
  g_free(text);
  if (!call) {
    webkit_script_message_reply_return_error_message(reply, call.error().c_str());
    return TRUE;
  }
  auto responder =
      std::make_shared<PageResponder>(call->id, reply, jsc_value_get_context(value), queue_);
  const char* address = webkit_web_view_get_uri(entry->view);
  const auto& grant = context_->page_grant;
  auto allowed = grant ? grant(entry->label, address ? address : "", call->command, origin_)
                       : Status(fail(call->command + " not allowed"));
  if (!allowed) {
    responder->reject(allowed.error());
    return TRUE;
  }
  if (call->command.starts_with("plugin:")) {
    handle_shell_command(entry, call->command, call->args, responder);
    return TRUE;
  }
  CommandRequest request{call->command, std::move(call->args), entry->label, responder};
  const bool handled = callbacks_.command && callbacks_.command(request);
  if (!handled) responder->reject("Command " + call->command + " not found");
  return TRUE;
}

void GtkShell::handle_shell_command(WebWindow* entry, const std::string& command,
                                    const json::Value& args,
                                    const std::shared_ptr<Responder>& responder) {
  const json::Value* event = args.find("event");
  const bool named = event != nullptr && event->is_string();
  const std::string family_command = command.substr(std::string_view("plugin:").size());
  if (command.starts_with("plugin:event|") && !named) {
    responder->reject("invalid args `event` for command `" + family_command + "`: command " +
                      family_command + " missing required key event");
    return;
  }
  // The page's bridge keeps the handlers; the host only remembers which events a document asked
  // for.
  if (command == "plugin:event|listen") {
    entry->listened.insert(event->as_string());
    const json::Value* handler = args.find("handler");
    responder->resolve(handler != nullptr && handler->is_unsigned() ? json::write_compact(*handler)
                                                                    : "null");
    return;
  }
  if (command == "plugin:event|unlisten") {
    responder->resolve("null");
    return;
  }
  if (command == "plugin:event|emit" || command == "plugin:event|emit_to") {
    const json::Value* payload = args.find("payload");
    auto sent = emit(event->as_string(), payload ? json::write_compact(*payload) : "null");
    if (sent)
      responder->resolve("null");
    else
      responder->reject(sent.error());
    return;
  }
  responder->reject("Command " + command + " not found");
}

class GtkShellBuilder final : public ShellBuilder {
 public:
  void on_second_start(SecondStartCallback callback) override {
    callbacks_.second_start = std::move(callback);
  }
  void on_command(CommandHandler handler) override { callbacks_.command = std::move(handler); }
  void on_setup(SetupHook hook) override { callbacks_.setup = std::move(hook); }

  Result<std::unique_ptr<Shell>> build(std::shared_ptr<const AppContext> context) override {
    // First of all: a second copy hands over and ends here, before any toolkit, thread or file.
    auto guard = SingleInstance::acquire(context->config.identifier, this_start());
    if (!guard) return fail(guard.error());
    if (!guard->has_value()) {
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(0);
    }
    g_set_prgname(context->package.program_name.c_str());
    g_set_application_name(context->config.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return fail("an X11 display is needed");
    return std::unique_ptr<Shell>(
        new GtkShell(std::move(context), std::move(callbacks_), std::move(**guard)));
  }

 private:
  Callbacks callbacks_;
};

}  // namespace

std::unique_ptr<ShellBuilder> make_gtk_shell_builder() {
  return std::make_unique<GtkShellBuilder>();
}

}  // namespace vantello
