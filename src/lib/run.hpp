#pragma once
// From process entry to the event loop, against any shell backend and platform.

#include <cstddef>
#include <functional>

#include "lib/app.hpp"

namespace vantello {

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// An exit request without a code (the last window closed) is refused; one with a code is let
// through, so the program lives in the tray until it is asked to quit.
ExitDecision run_event_policy(const ExitRequest& request);

using ContextFactory = std::function<AppContext()>;

// Installs the second-start callback, the command dispatcher and the setup hook, builds the
// context on a thread with an 8 MiB stack, builds the shell and enters its event loop. A failed
// build prints "error while building VANTELLO: <error>" and exits with 1.
[[noreturn]] void run_app(ShellBuilder& builder, Platform& platform,
                          const ContextFactory& make_context, Runtime& runtime, Services services);

}  // namespace vantello
