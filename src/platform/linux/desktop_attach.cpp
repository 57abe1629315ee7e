#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// Xlib defines Status as a macro; ours is a type.
#undef Status

#include <cmath>

#include "platform/linux/x11_desktop.hpp"

namespace vantello {

Status attach_x11_window_behind_icons(NativeWindow window, const MonitorRect& rect) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return fail("no X11 display");
  GdkWindow* gdk_window = gdk_x11_window_lookup_for_display(display, static_cast<Window>(window));
  if (gdk_window == nullptr) return fail("the window has no X11 handle");
  gpointer widget = nullptr;
  gdk_window_get_user_data(gdk_window, &widget);
  if (widget == nullptr || !GTK_IS_WINDOW(widget))
    return fail("the X11 window is not a top-level window");
  GtkWindow* top = GTK_WINDOW(widget);

  // The desktop type is what window managers and compositors keep under everything else, on every
  // workspace and out of task lists; the explicit hints cover managers that read only those.
  gtk_window_set_type_hint(top, GDK_WINDOW_TYPE_HINT_DESKTOP);
  gtk_window_set_keep_below(top, TRUE);
  gtk_window_stick(top);
  gtk_window_set_skip_taskbar_hint(top, TRUE);
  gtk_window_set_skip_pager_hint(top, TRUE);
  gtk_window_set_accept_focus(top, FALSE);

  // GDK places windows in its own units: physical pixels divided by its one global scale.
  const int scale = std::max(1, gdk_window_get_scale_factor(gdk_window));
  const int width = std::max(1, static_cast<int>(std::lround(rect.width / double(scale))));
  const int height = std::max(1, static_cast<int>(std::lround(rect.height / double(scale))));
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(top)))
    gtk_widget_set_size_request(child, width, height);
  gtk_window_move(top, static_cast<int>(std::floor(rect.left / double(scale))),
                  static_cast<int>(std::floor(rect.top / double(scale))));
  gtk_window_resize(top, width, height);
  gtk_widget_show_all(GTK_WIDGET(top));
  // Without a window manager nothing orders desktop windows below the others; do it ourselves.
  gdk_window_lower(gdk_window);
  return Done{};
}

}  // namespace vantello
