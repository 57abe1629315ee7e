#pragma once
// The body of the update thread: a cycle 45 s after start, then one 6 hours after each cycle ends.

#include <chrono>
#include <functional>

#include "lib/app.hpp"
#include "update/update_cycle.hpp"

namespace vantello {

inline constexpr std::chrono::seconds kFirstUpdateDelay{45};
inline constexpr std::chrono::seconds kUpdateInterval{21'600};

using UpdateCycle = std::function<CycleResult(App&)>;

// Never returns. Each cycle runs on the runtime's blocking pool while this thread waits for it.
void update_loop(App& app, const UpdateCycle& cycle);
void update_loop(App& app);

}  // namespace vantello
