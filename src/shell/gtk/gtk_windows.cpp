// Web-view windows: building one from its description, the calls on a window by label, and
// forgetting a window the toolkit destroyed.
#include <gdk/gdkx.h>
// Xlib defines Status as a macro; ours is a type.
#undef Status

#include <cmath>

#include "shell/gtk/activation.hpp"
#include "shell/gtk/gtk_shell_impl.hpp"
#include "shell/gtk/local_origin_scheme.hpp"
#include "shell/gtk/page_messages.hpp"

namespace vantello {

namespace {

// Each script goes into the top frame only, at document start, so it runs before the page's own
// scripts in every new document; the content manager keeps its own reference, so this one is
// released.
void add_user_script(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// Only navigations that stay on the local origin; no new windows.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer shell) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Any other decision, such as a response decision, is left to WebKit's default handling.
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  // Requests for a new window are always refused, and a navigation is allowed only onto the local
  // origin. For a link to an outside address, the decision is ignored and TRUE is returned, so the
  // page stays where it is; returning FALSE lets WebKit proceed.
  const bool stays =
      type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      static_cast<GtkShell*>(shell)->allows_navigation(webkit_uri_request_get_uri(request));
  if (stays) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// `related`: a view whose web process this one shares, or null for a process of its own.
WebKitWebView* make_view(WebWindow& entry, WebKitWebContext* web_context, WebKitWebView* related) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
#ifdef VANTELLO_TEST_RENDERING
  // Test machines draw in software; the accelerated path costs several cores there.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif
  // A related view joins that view's web process and its context; otherwise the view uses the
  // shared local-origin context. Either way it gets the window's own content manager.
  auto* view = WEBKIT_WEB_VIEW(
      related != nullptr
          ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                         entry.content.get(), "settings", settings, nullptr)
          : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                         entry.content.get(), "settings", settings, nullptr));
  // The view holds its own reference to the settings.
  g_object_unref(settings);
  // These two handlers carry the entry itself as data; `forget_window` disconnects them before the
  // entry is freed.
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto* window = static_cast<WebWindow*>(data);
                     // Only a commit matters here: it marks the start of a new document.
                     if (event == WEBKIT_LOAD_COMMITTED)
                       window->shell->on_document_committed(window);
                   }),
                   &entry);
  g_signal_connect(
      view, "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
        auto* window = static_cast<WebWindow*>(data);
        window->shell->on_web_process_ended(window);
      }),
      &entry);
  // The policy handler gets the shell, not the entry, since it only asks whether an address is
  // allowed.
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), entry.shell);
  return view;
}

// Centering wins over an explicit position. It uses the primary monitor, or else the first one: a
// 1920-wide monitor at x=0 with an 800-wide window gives x=560. With neither option set, the
// window manager places the window.
void place(GtkWindow* window, const WindowDescription& d, int width, int height) {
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
    // Fractional positions are floored, so -0.5 becomes -1.
    gtk_window_move(window, int(std::floor(d.position->x)), int(std::floor(d.position->y)));
  }
}

}  // namespace

Status GtkShell::build_window(const WindowDescription& d) {
  // Once the program is ending, no new window is built; labels must be unique.
  if (ending_) return fail("the program is ending");
  if (find(d.label) != nullptr) return fail("a window labelled " + d.label + " exists already");

  auto entry = std::make_unique<WebWindow>();
  entry->shell = this;
  entry->label = d.label;

  // Each window has its own content manager. The shared bridge scripts are added before the
  // window's own init scripts, so they are injected first.
  entry->content = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (const auto& source : context_->page_bridge_scripts)
    add_user_script(entry->content.get(), source);
  for (const auto& source : d.init_scripts) add_user_script(entry->content.get(), source);
  // The detailed signal name limits this handler to messages sent to the bridge handler.
  const std::string signal =
      "script-message-with-reply-received::" + std::string(kBridgeHandlerName);
  g_signal_connect(entry->content.get(), signal.c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                     auto* window = static_cast<WebWindow*>(data);
                     return window->shell->on_page_message(window, value, reply);
                   }),
                   entry.get());
  // A null world name registers the handler in the default script world.
  webkit_user_content_manager_register_script_message_handler_with_reply(
      entry->content.get(), std::string(kBridgeHandlerName).c_str(), nullptr);

  // The address is kept so the page can be loaded again after its web process dies.
  entry->address = origin_ + "/" + d.page;
  entry->web_process_group = d.web_process_group;
  WebKitWebView* related = nullptr;
  // When several windows share the group, the last one in label order wins; an empty group always
  // gets a process of its own.
  for (const auto& [label, other] : windows_) {
    if (!d.web_process_group.empty() && other->web_process_group == d.web_process_group)
      related = other->view;
  }
  entry->view = make_view(*entry, web_context_.get(), related);
  // The view is named and a load is begun before anything is loaded, so the scheme handler can
  // tell which window asks and whose answers it may take.
  name_view_window(entry->view, entry->label);
  entry->load = fetched_->begin_load(entry->label);

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  entry->window = GTK_WIDGET(window);
  gtk_window_set_title(window, d.title.c_str());
  gtk_window_set_decorated(window, d.decorated);
  gtk_window_set_resizable(window, d.resizable);
  gtk_window_set_skip_taskbar_hint(window, d.skip_taskbar);
  if (window_icon_) gtk_window_set_icon(window, window_icon_.get());
  if (!d.focused) gtk_window_set_focus_on_map(window, FALSE);
  // Sizes are rounded and held to at least 1: a width of 0.4 rounds to 0 and becomes 1.
  const int width = std::max(1, int(std::lround(d.inner_size.width)));
  const int height = std::max(1, int(std::lround(d.inner_size.height)));
  gtk_window_set_default_size(window, width, height);
  // For a window that cannot be resized, a size request on the view pins the content at that size.
  if (!d.resizable) gtk_widget_set_size_request(GTK_WIDGET(entry->view), width, height);
  if (d.min_inner_size) {
    GdkGeometry geometry{};
    geometry.min_width = int(std::lround(d.min_inner_size->width));
    geometry.min_height = int(std::lround(d.min_inner_size->height));
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(entry->view));
  place(window, d, width, height);

  // The destroy handler is the only place an entry is forgotten; the map owns the entry until
  // then, so the raw pointer stays valid.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* entry = static_cast<WebWindow*>(data);
                     entry->shell->forget_window(entry);
                   }),
                   entry.get());

  WebWindow* raw = entry.get();
  // The entry goes into the map, and the label copy is refreshed, before the page loads or shows,
  // so `find` and `window_labels` already see it.
  windows_.emplace(d.label, std::move(entry));
  update_labels();

  webkit_web_view_load_uri(raw->view, raw->address.c_str());
  gtk_widget_show(GTK_WIDGET(raw->view));
  // A focused window is presented with the current activation token. An unfocused one is shown
  // without taking focus, since focus-on-map was turned off. A hidden one is only realized, so
  // `native_window` can still find an X11 window.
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
  // The handlers that carry the entry are disconnected first, so no later signal from the view or
  // the content manager reaches the freed entry.
  g_signal_handlers_disconnect_by_data(entry->content.get(), entry);
  g_signal_handlers_disconnect_by_data(entry->view, entry);
  fetched_->forget(entry->label);
  windows_.erase(entry->label);  // frees entry
  update_labels();
  // Once the last window is gone, an exit request is queued. The job checks again, because a
  // window may be built before it runs.
  if (windows_.empty() && !ending_) {
    // Raised from the loop, never from inside the code that destroyed the window. The post fails
    // only once the loop has ended, when the process is ending anyway.
    (void)queue_->post([this] {
      if (windows_.empty()) raise_exit_request(std::nullopt);
    });
  }
}

void GtkShell::on_document_committed(WebWindow* entry) {
  // A new document starts with no events and a new load, so answers kept for the old document
  // cannot be fetched by the new one.
  entry->listened.clear();
  entry->load = fetched_->begin_load(entry->label);
}

// A crashed web process takes every window of its page down with it; each comes back with a fresh
// document rather than staying black.
void GtkShell::on_web_process_ended(WebWindow* entry) {
  // While the program is ending, a dead web process is not reloaded.
  if (ending_) return;
  entry->listened.clear();
  entry->load = fetched_->begin_load(entry->label);
  webkit_web_view_load_uri(entry->view, entry->address.c_str());
}

std::vector<std::string> GtkShell::window_labels() {
  // The lock guards only the label copy, so this reads a snapshot without touching `windows_`.
  std::lock_guard guard(labels_lock_);
  return labels_;
}

Status GtkShell::destroy_window(std::string_view label) {
  WebWindow* entry = find(label);
  if (entry == nullptr) return fail("no window labelled " + std::string(label));
  // Destruction is synchronous: `forget_window` has freed the entry before this returns, so
  // `entry` must not be used after this line.
  gtk_widget_destroy(entry->window);  // its destroy handler frees the label at once
  return Done{};
}

Status GtkShell::show_window(std::string_view label) {
  WebWindow* entry = find(label);
  if (entry == nullptr) return fail("no window labelled " + std::string(label));
  gtk_widget_show(entry->window);
  return Done{};
}

Status GtkShell::unminimize_window(std::string_view label) {
  WebWindow* entry = find(label);
  if (entry == nullptr) return fail("no window labelled " + std::string(label));
  gtk_window_deiconify(GTK_WINDOW(entry->window));
  return Done{};
}

Status GtkShell::focus_window(std::string_view label) {
  WebWindow* entry = find(label);
  if (entry == nullptr) return fail("no window labelled " + std::string(label));
  present_for_activation(GTK_WINDOW(entry->window), activation_token_);
  gtk_widget_grab_focus(GTK_WIDGET(entry->view));
  return Done{};
}

Result<NativeWindow> GtkShell::native_window(std::string_view label) {
  WebWindow* entry = find(label);
  if (entry == nullptr) return fail("no window labelled " + std::string(label));
  // Realizing ensures a GdkWindow exists even for a window that was never shown.
  gtk_widget_realize(entry->window);
  GdkWindow* native = gtk_widget_get_window(entry->window);
  if (native == nullptr || !GDK_IS_X11_WINDOW(native)) return fail("the window has no X11 handle");
  return static_cast<NativeWindow>(GDK_WINDOW_XID(native));
}

bool GtkShell::allows_navigation(const char* address) const {
  // A request with no address is refused.
  return address != nullptr && is_on_origin(address, origin_);
}

WebWindow* GtkShell::find(std::string_view label) {
  // The map's key is `std::string`, so the view is copied before the lookup.
  auto it = windows_.find(std::string(label));
  return it == windows_.end() ? nullptr : it->second.get();
}

// The list is built outside the lock, in the map's sorted label order, and swapped in under it, so
// the lock is held only for the move.
void GtkShell::update_labels() {
  std::vector<std::string> labels;
  for (const auto& [label, entry] : windows_) labels.push_back(label);
  std::lock_guard guard(labels_lock_);
  labels_ = std::move(labels);
}

}  // namespace vantello
