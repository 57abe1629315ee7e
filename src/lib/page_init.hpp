#pragma once
// The start-up object every page finds as `window.BR_INIT` before its own scripts run.

#include <string>

#include "base/json.hpp"
#include "lib/config.hpp"

namespace vantello {

// {"battery","fps","full","quality"} as stored; also the `q` of `wall:set`.
json::Value perf_json(const Config& config);

// "window.BR_INIT = " + compact JSON of the start-up object + ";". Values are copied as stored.
std::string page_init_script(const Config& config, bool ui, bool paused, bool autostart, bool batt);

}  // namespace vantello
