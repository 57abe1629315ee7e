#include "lib/autostart.hpp"

namespace vantello {

bool is_autostart_enabled(App& app) {
  auto enabled = app.platform.is_autostart_enabled();
  return enabled.ok() && *enabled;
}

void set_autostart(App& app, bool on) {
  // Dropped: the tray's mark reads the service's own answer afterwards, so a failure shows there.
  (void)(on ? app.platform.enable_autostart() : app.platform.disable_autostart());
}

}  // namespace vantello
