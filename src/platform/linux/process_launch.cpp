/*
 * Opens an address through GIO's default handler and turns a failure into a failed Status.
 */
#include "platform/linux/process_launch.hpp"

#include <gio/gio.h>

namespace vantello {

Status open_with_default_handler(std::string_view url) {
  const std::string address(url);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
    // Copied before g_clear_error frees the error; a failure that sets no error gets a message of
    // its own.
    std::string message = error != nullptr ? error->message : "no handler for " + address;
    g_clear_error(&error);
    return fail(message);
  }
  return Done{};
}

}  // namespace vantello
