#include "shell/gtk/web_process_memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace vantello {
namespace {

// The toolkit ignores settings it cannot hold (a limit past its type, thresholds out of order) and
// keeps its defaults, which release nothing below a gigabyte; every screen must get usable ones.
TEST(WebProcessMemory, EveryScreenGetsSettingsTheToolkitTakes) {
  struct Case {
    const char* screens;
    std::uint64_t pixels;
    unsigned limit_mb;
  } cases[] = {
      {"no monitor known", 0, 200},
      {"one 1080p monitor", 1920ull * 1080, 300},
      {"two 1080p monitors", 2ull * 1920 * 1080, 400},
      {"two 4K monitors", 2ull * 3840 * 2160, 1000},
      {"more pixels than any screen", ~std::uint64_t{0}, 64 * 1024},
  };
  for (const auto& c : cases) {
    const WebProcessMemory memory = web_process_memory(c.pixels);
    EXPECT_EQ(memory.limit_mb, c.limit_mb) << c.screens;
    EXPECT_LT(0.0, memory.conservative) << c.screens;
    EXPECT_LT(memory.conservative, memory.strict) << c.screens;
    EXPECT_LT(memory.strict, 1.0) << c.screens;
    EXPECT_GT(memory.poll_seconds, 0.0) << c.screens;
  }
}

}  // namespace
}  // namespace vantello
