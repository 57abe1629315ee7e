#pragma once
// The tray icon: a StatusNotifier item (libayatana-appindicator) with its menu.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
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

  // Main thread. Takes the item off the session and removes its icon file; the menu and its
  // handles stay, so `show_again` brings back the same entries as they were last set.
  void withdraw();
  Status show_again();

 private:
  Tray() = default;
  Status show();
  struct Native;
  std::unique_ptr<Native> native_;
  std::vector<MenuItemHandle> items_;
  std::string id_;
  std::string tooltip_;
  std::optional<RgbaImage> icon_;
  std::filesystem::path wanted_icon_folder_;
  std::filesystem::path icon_folder_;  // set while an icon file is written there
};

}  // namespace vantello
