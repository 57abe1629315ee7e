/*
 * Builds a tray item from a description: a GTK menu whose entries are wrapped in `GtkMenuEntry`
 * handles, then an AppIndicator that shows an icon written as a PNG into a folder. The menu is
 * sunk into one owned reference in `create` and kept until the destructor, so `withdraw` and
 * `show_again` only drop and rebuild the indicator and its icon file around the same menu. Every
 * activation closure shares one `on_menu` callback and carries its own entry id.
 */
#include "shell/gtk/tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <system_error>

namespace vantello {

namespace {

// A menu entry whose changes the user sees at once. GTK objects belong to the main thread.
class GtkMenuEntry final : public MenuItem {
 public:
  GtkMenuEntry(GtkWidget* widget, std::shared_ptr<MainQueue> queue, gulong activate_handler)
      : widget_(GTK_WIDGET(g_object_ref(widget))),
        queue_(std::move(queue)),
        handler_(activate_handler) {}
  // The constructor took its own reference on the widget, beside the one the menu holds, so the
  // widget outlives the handle's use even if the menu drops it first.
  ~GtkMenuEntry() override {
    // The last handle may go on any thread; the widget must be released on the main one.
    if (queue_->on_main_thread())
      g_object_unref(widget_);
    else if (GtkWidget* w = widget_; !queue_->post([w] { g_object_unref(w); })) { /* process ends */
    }
  }

  Status set_text(std::string_view text) override {
    if (!queue_->on_main_thread()) return fail("menu items change only on the main thread");
    gtk_menu_item_set_label(GTK_MENU_ITEM(widget_), std::string(text).c_str());
    return Done{};
  }

  Status set_checked(bool checked) override {
    if (!queue_->on_main_thread()) return fail("menu items change only on the main thread");
    // Plain items have no mark, so only entries built as check items accept this call.
    if (!GTK_IS_CHECK_MENU_ITEM(widget_)) return fail("not a check item");
    // Setting the mark activates the item in GTK; that must not reach the menu handler.
    g_signal_handler_block(widget_, handler_);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget_), checked);
    g_signal_handler_unblock(widget_, handler_);
    return Done{};
  }

 private:
  GtkWidget* widget_;
  std::shared_ptr<MainQueue> queue_;
  gulong handler_;
};

struct MenuActivation {
  std::string id;
  std::shared_ptr<std::function<void(const std::string&)>> on_menu;
};

// Rows are packed four bytes per pixel, so a 22x22 icon needs exactly 1936 bytes; anything else is
// refused before GdkPixbuf reads the buffer.
Status write_icon(const RgbaImage& icon, const std::filesystem::path& file) {
  if (icon.width == 0 || icon.height == 0 ||
      icon.pixels.size() != std::size_t{icon.width} * icon.height * 4) {
    return fail("the tray image has no pixels");
  }
  // The pixbuf borrows `icon.pixels` without copying and has no destroy function, so it is
  // released before this function returns.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(icon.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, int(icon.width),
                               int(icon.height), int(icon.width * 4), nullptr, nullptr);
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string message = error ? error->message : "cannot write the tray image";
    g_clear_error(&error);
    return fail(message);
  }
  return Done{};
}

}  // namespace

struct Tray::Native {
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
};

Result<std::unique_ptr<Tray>> Tray::create(TrayDescription description,
                                           const std::filesystem::path& icon_folder,
                                           std::shared_ptr<MainQueue> queue) {
  std::unique_ptr<Tray> tray(new Tray);
  tray->native_ = std::make_unique<Native>();
  auto on_menu =
      std::make_shared<std::function<void(const std::string&)>>(std::move(description.on_menu));

  GtkWidget* menu = gtk_menu_new();
  // `g_object_ref_sink` turns the menu's floating reference into one this tray owns and releases
  // in its destructor.
  tray->native_->menu = GTK_WIDGET(g_object_ref_sink(menu));
  for (const auto& entry : description.menu) {
    if (entry.kind == MenuEntry::Kind::separator) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
      tray->items_.push_back(nullptr);
      continue;
    }
    GtkWidget* item = nullptr;
    if (entry.kind == MenuEntry::Kind::check) {
      item = gtk_check_menu_item_new_with_label(entry.text.c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
    } else {
      item = gtk_menu_item_new_with_label(entry.text.c_str());
    }
    const gulong handler = g_signal_connect_data(
        item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
          auto* activation = static_cast<MenuActivation*>(data);
          // An empty callback is skipped, so a description without `on_menu` still builds a
          // working menu.
          if (*activation->on_menu) (*activation->on_menu)(activation->id);
        }),
        new MenuActivation{entry.id, on_menu},
        [](gpointer data, GClosure*) { delete static_cast<MenuActivation*>(data); },
        GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    // Separators push a null handle, keeping `items_` index for index with `description.menu`.
    tray->items_.push_back(std::make_shared<GtkMenuEntry>(item, queue, handler));
  }
  gtk_widget_show_all(menu);

  tray->id_ = std::move(description.id);
  tray->tooltip_ = std::move(description.tooltip);
  tray->icon_ = std::move(description.icon);
  tray->wanted_icon_folder_ = icon_folder;
  // If showing fails, the unique_ptr drops the tray, and its destructor releases the menu built
  // above.
  auto shown = tray->show();
  if (!shown) return fail(shown.error());
  return tray;
}

Status Tray::show() {
  // Showing again while an indicator exists changes nothing.
  if (native_->indicator) return Done{};
  // Used when there is no icon or it could not be written; `icon_folder_` then stays empty, so no
  // theme path is set and `withdraw` removes no folder.
  std::string icon_name = "image-missing";
  if (icon_) {
    std::error_code error;
    std::filesystem::create_directories(wanted_icon_folder_, error);
    if (!error && write_icon(*icon_, wanted_icon_folder_ / "tray.png")) {
      icon_folder_ = wanted_icon_folder_;
      icon_name = "tray";
    }
  }
  AppIndicator* indicator =
      app_indicator_new(id_.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (indicator == nullptr) return fail("the tray icon cannot be created");
  native_->indicator = indicator;
  // The theme path lets the name "tray" resolve to the `tray.png` written above.
  if (!icon_folder_.empty()) {
    app_indicator_set_icon_theme_path(indicator, icon_folder_.c_str());
    app_indicator_set_icon_full(indicator, icon_name.c_str(), tooltip_.c_str());
  }
  // StatusNotifier items have no tooltip of their own; hosts show the title in its place.
  app_indicator_set_title(indicator, tooltip_.c_str());
  // The item is exported as a menu, which hosts open on either button.
  app_indicator_set_menu(indicator, GTK_MENU(native_->menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return Done{};
}

Status Tray::show_again() {
  return show();
}

void Tray::withdraw() {
  if (native_ && native_->indicator) {
    // The status is set to passive before the reference is dropped, taking the item off the
    // session.
    app_indicator_set_status(native_->indicator, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(native_->indicator);
    native_->indicator = nullptr;
  }
  if (!icon_folder_.empty()) {
    std::error_code error;
    // Errors are ignored; the path is cleared either way, so a later `show` writes the icon
    // afresh.
    std::filesystem::remove_all(icon_folder_, error);
    icon_folder_.clear();
  }
}

Tray::~Tray() {
  withdraw();
  // The menu outlives every withdraw and is released only here, after the indicator that referred
  // to it.
  if (native_ && native_->menu) g_object_unref(native_->menu);
}

}  // namespace vantello
