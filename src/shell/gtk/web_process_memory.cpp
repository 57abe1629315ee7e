#include "shell/gtk/web_process_memory.hpp"

#include <algorithm>

namespace vantello {

namespace {

// What the process holds without any window, and what each megapixel of wallpaper adds at the
// default quality (drawing, multisampled and display buffers): two 1080p monitors come to about
// 300 MiB once released, three quarters of the 400 MB these give them.
constexpr std::uint64_t kBaseMb = 200;
constexpr std::uint64_t kMbPerMegapixel = 50;
// The toolkit refuses limits it cannot hold in its own type; far beyond any screen.
constexpr std::uint64_t kMostMb = 64 * 1024;

}  // namespace

WebProcessMemory web_process_memory(std::uint64_t screen_pixels) {
  // Whole megapixels, capped before the product so that no pixel count can overflow it.
  const std::uint64_t megapixels = std::min(screen_pixels / 1'000'000, kMostMb / kMbPerMegapixel);
  const std::uint64_t limit = std::min(kMostMb, kBaseMb + megapixels * kMbPerMegapixel);
  // Non-critical releases (caches, freed pages) from half the limit on, every ten seconds; the
  // critical one (a full JavaScript collection and dropped compiled code) only near the limit.
  return {static_cast<unsigned>(limit), 0.5, 0.95, 10.0};
}

}  // namespace vantello
