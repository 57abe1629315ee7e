#pragma once
// Launch at login as the program sees it: asked afresh each time, never remembered.

#include "lib/app.hpp"

namespace vantello {

// False when the service says off and when it reports any error.
bool is_autostart_enabled(App& app);
// The service's error is dropped; callers read the state again to show it.
void set_autostart(App& app, bool on);

}  // namespace vantello
