#pragma once
// The setup hook: runs once on the main thread when the event loop is ready.

#include "lib/app.hpp"

namespace vantello {

// Reads the settings, registers AppState, builds the tray, opens the first window and starts the
// update and watcher threads. Fails only when the tray cannot be built.
Status setup(App& app);

}  // namespace vantello
