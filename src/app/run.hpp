#pragma once

#include "lib/app.hpp"

namespace vantello {

// The services the program runs with: the data cache and download of the built-in site, and the
// self-update loop as the update thread's body; sleeping and thread starting are the defaults.
Services program_services();

// The whole program: assembles the GTK shell, the Linux platform, the page files and the data
// service, then hands the main thread to the event loop. Never returns.
[[noreturn]] void run();

}  // namespace vantello
