#pragma once
// The effective pause: the user's pause, or a full-screen application in front (when asked), or
// battery power (when asked).

#include "lib/app.hpp"

namespace vantello {

// The only place that holds two AppState locks: config, and inside it fullscreen then on_battery.
bool effective_paused(AppState& state);

// Sends `wall:pause` with the effective pause to every window and sets the tray pause item's text
// from the user's pause alone. Any thread; from another thread it waits for the main thread.
void apply_pause_state(App& app);

}  // namespace vantello
