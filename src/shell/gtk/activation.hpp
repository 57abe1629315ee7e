#pragma once
// Bringing a window to the front for the user's action that started a second copy.

#include <gtk/gtk.h>

#include <string>

namespace vantello {

// Presents `window` with the launcher's token of that action: a window manager that refuses
// focus stealing lets a window come forward for a fresh user action, not for an old one of ours.
// Without a token the window is presented as usual.
void present_for_activation(GtkWindow* window, const std::string& activation_token);

}  // namespace vantello
