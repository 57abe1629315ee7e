#pragma once
// How much memory the web process of the windows may hold before the toolkit releases what it
// keeps: caches, freed allocator pages and, past the strict threshold, JavaScript garbage.
//
// Left to its defaults, the toolkit starts releasing at a third of the machine's memory (at most
// 3 GB), so a wallpaper that runs for days keeps every page its allocators ever touched: on two
// 1080p monitors the web process grew by about 150 MiB in its first half hour and stayed there,
// in bare web views just as in the program. A limit sized to what the windows draw keeps it near
// what the pages use.

#include <cstdint>

namespace vantello {

struct WebProcessMemory {
  unsigned limit_mb = 0;
  double conservative = 0;  // fractions of the limit
  double strict = 0;
  double poll_seconds = 0;

  friend bool operator==(const WebProcessMemory&, const WebProcessMemory&) = default;
};

// The settings for windows that cover `screen_pixels` device pixels in all.
WebProcessMemory web_process_memory(std::uint64_t screen_pixels);

}  // namespace vantello
