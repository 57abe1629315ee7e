#pragma once
// The shell's own `plugin:event|...` commands: a page asks to hear an event, stops hearing it, or
// sends one to every window. The page's bridge keeps the handlers; the shell only remembers which
// events a document asked for. No toolkit here, so the rules are checked without a display.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "shell/shell.hpp"

namespace vantello {

inline constexpr std::string_view kShellCommandPrefix = "plugin:";

// Sends `payload_json` as `event` to every window that listens to it.
using EventSender = std::function<Status(std::string_view event, std::string payload_json)>;

// Answers `command` (one starting with `kShellCommandPrefix`) through `responder`; `listened` is
// the calling document's set of events.
void handle_event_command(std::string_view command, const json::Value& args,
                          std::set<std::string>& listened, const EventSender& send,
                          Responder& responder);

}  // namespace vantello
