#pragma once
// One update cycle: ask the endpoint for a release manifest and, when it offers a version above
// the running one, download, verify, and start its installer, then end the process. On a system
// that cannot start installers the cycle ends at the check.

#include <filesystem>
#include <functional>

#include "base/result.hpp"
#include "lib/app.hpp"
#include "update/update_http.hpp"

namespace vantello {

// true: installed (the installer started and the process was not ended); false: no update.
using CycleResult = Result<bool>;

// Ends the process at once with `code`, skipping static destructors: other threads still run.
void end_process_now(int code);

struct UpdaterOptions {
  UpdateRequestLimits limits;
  // The new folder for the installer is made inside this one; empty: the system's temporary folder.
  std::filesystem::path temp_root;
  std::function<void(int code)> end_process = end_process_now;
};

CycleResult check_and_install(App& app, const UpdaterOptions& options = {});

}  // namespace vantello
