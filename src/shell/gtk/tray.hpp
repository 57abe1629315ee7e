#pragma once
// The tray icon: a StatusNotifier item (libayatana-appindicator) with its menu.

#include <filesystem>
#include <memory>
#include <vector>

#include "shell/gtk/main_queue.hpp"
#include "shell/shell.hpp"

namespace vantello {

class Tray {
 public:
  // Main thread. `icon_folder` receives the icon image, since the item hands hosts a file name.
  static Result<std::unique_ptr<Tray>> create(TrayDescription description,
                                              const std::filesystem::path& icon_folder,
                                              std::shared_ptr<MainQueue> queue);
  ~Tray();  // removes the item from the session and its icon file

  const std::vector<MenuItemHandle>& items() const { return items_; }

 private:
  Tray() = default;
  struct Native;
  std::unique_ptr<Native> native_;
  std::vector<MenuItemHandle> items_;
  std::filesystem::path icon_folder_;
};

}  // namespace vantello
