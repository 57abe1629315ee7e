#pragma once

namespace vantello {

// The whole program: assembles the GTK shell, the Linux platform, the page files and the data
// service, then hands the main thread to the event loop. Never returns.
[[noreturn]] void run();

}  // namespace vantello
