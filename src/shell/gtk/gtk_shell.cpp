/*
 * Holds the parts of the GTK shell that need no window: building the shell's shared state, sending
 * events to pages, reading monitor geometry, creating the tray and taking over a second copy's
 * start. Toolkit calls run only on the main thread. `emit` and `monitors` check `on_main_thread`
 * first; from any other thread, `emit` posts its work to the shared `MainQueue`, and `monitors`
 * runs itself there and waits for the answer. Second starts arrive on the single-instance guard's
 * listening socket, which a GLib fd source watches, and they come back to the loop through the
 * same queue.
 */
#include "shell/gtk/gtk_shell.hpp"

#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>

#include "shell/gtk/gtk_shell_impl.hpp"
#include "shell/gtk/local_origin_scheme.hpp"
#include "shell/gtk/page_messages.hpp"

namespace vantello {

namespace {

// Returns an empty ref unless the buffer holds exactly width × height × 4 bytes: a 2×3 image needs
// 24, and any other count or a zero side gives no pixbuf, so windows keep the toolkit's default
// icon.
GObjectRef<GdkPixbuf> pixbuf_of(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != std::size_t{image.width} * image.height * 4) {
    return {};
  }
  // The pixels are copied into the bytes, and the pixbuf takes its own reference to them, which is
  // why this one is dropped just below; the row stride is four bytes per pixel.
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  auto pixbuf = GObjectRef<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(image.width),
                                int(image.height), int(image.width * 4)));
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

GtkShell::GtkShell(std::shared_ptr<const AppContext> context, ShellCallbacks callbacks,
                   SingleInstance guard)
    : context_(std::move(context)),
      callbacks_(std::move(callbacks)),
      origin_(local_origin(context_->page_files.scheme)),
      queue_(std::make_shared<MainQueue>()),
      fetched_(std::make_shared<FetchedAnswers>(origin_)),
      guard_(std::move(guard)) {
  if (context_->default_window_icon) window_icon_ = pixbuf_of(*context_->default_window_icon);
  // The watch is set up here, so second starts are taken as soon as the loop runs; the source
  // keeps `this` as its data.
  watch_second_starts();
  web_context_ = make_local_origin_context(context_->page_files, origin_, fetched_);
}

Status GtkShell::emit(std::string_view event, std::string payload_json) {
  // The payload is spliced into a script, so anything that is not JSON is refused before it
  // reaches a page.
  if (!json::parse(payload_json)) return fail("the event payload is not JSON");
  auto deliver = [this, name = std::string(event),
                  script = event_delivery_script(event, payload_json)] {
    // Only windows whose current document asked for this event get it; a freshly committed
    // document has an empty set.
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
  // From another thread, the returned status only says whether the job was queued, not whether any
  // page received it.
  return queue_->post(std::move(deliver));
}

Result<std::vector<Monitor>> GtkShell::monitors() {
  if (!on_main_thread()) {
    std::optional<Result<std::vector<Monitor>>> answer;
    // The call runs itself again on the main thread and waits; if that wait fails, `answer` stays
    // empty and the error is returned instead.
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
    // GDK geometry is in logical pixels, so it is multiplied by the scale factor (at least 1): a
    // 1920×1080 monitor at scale 2 is reported as 3840×2160 with scale 2.0.
    const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    list.push_back({area.x * scale, area.y * scale, std::uint32_t(area.width * scale),
                    std::uint32_t(area.height * scale), double(scale)});
  }
  return list;
}

Result<std::vector<MenuItemHandle>> GtkShell::create_tray(TrayDescription description) {
  if (tray_) return fail("the tray icon exists already");
  // The folder is named after the program identifier and this process id, so each running process
  // gets its own.
  const auto folder = std::filesystem::path(g_get_user_runtime_dir()) /
                      (context_->config.identifier + "-tray-" + std::to_string(getpid()));
  auto tray = Tray::create(std::move(description), folder, queue_);
  if (!tray) return fail(tray.error());
  tray_ = std::move(*tray);
  return tray_->items();
}

void GtkShell::watch_second_starts() {
  if (guard_.listening_socket() < 0) return;  // running unguarded
  second_starts_source_ = g_unix_fd_add(
      guard_.listening_socket(), G_IO_IN,
      [](gint, GIOCondition, gpointer data) -> gboolean {
        auto* shell = static_cast<GtkShell*>(data);
        // The connection is read off the main thread; only a complete start comes back here.
        shell->guard_.accept_one(
            [shell, queue = shell->queue_](std::shared_ptr<HandOver> hand_over) {
              // Fails only once the loop has ended, when this copy is ending anyway; the second
              // copy then ends when its wait for an answer runs out.
              (void)queue->post([shell, hand_over] { shell->take_second_start(*hand_over); });
            });
        // The watch continues while the guard still has a socket; once that socket is closed, the
        // source removes itself and clears its stored id.
        if (shell->guard_.listening_socket() >= 0) return G_SOURCE_CONTINUE;
        shell->second_starts_source_ = 0;
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkShell::take_second_start(HandOver& hand_over) {
  const SecondStart& start = hand_over.start();
  // The token is set only while the callback runs, so a window built or focused inside it is
  // presented with the second copy's token; clearing it keeps later calls from reusing it.
  activation_token_ = start.activation_token;
  if (callbacks_.second_start) callbacks_.second_start(start.args, start.working_dir);
  activation_token_.clear();
  // Confirmation comes last, after the callback has handled the start.
  hand_over.confirm();
}

}  // namespace vantello
