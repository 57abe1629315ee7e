#include "shell/gtk/activation.hpp"

#include "shell/gtk/single_instance.hpp"

namespace vantello {

void present_for_activation(GtkWindow* window, const std::string& activation_token) {
  if (activation_token.empty()) {
    gtk_window_present(window);
    return;
  }
  // Also ends the launcher's start-up notification, which the second copy left open.
  gtk_window_set_startup_id(window, activation_token.c_str());
  if (const auto time = startup_id_time(activation_token)) {
    gtk_window_present_with_time(window, *time);
  } else {
    gtk_window_present(window);
  }
}

}  // namespace vantello
