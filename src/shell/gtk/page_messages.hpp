#pragma once
// The envelopes a page's bridge object exchanges with the host, and the call that hands a host
// event to a page. The page half of this exchange is the bridge script.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace vantello {

inline constexpr std::string_view kBridgeHandlerName = "vantello";

// {"id": <positive integer>, "cmd": "<name>", "args": {...}}
struct PageCall {
  std::uint64_t id = 0;
  std::string command;
  json::Value args;  // always an object
};

// Strict: unknown or missing keys and wrong types are refused.
Result<PageCall> read_page_call(std::string_view envelope_json);

// {"id":..,"ok":true,"value":..} and {"id":..,"ok":false,"error":".."}
std::string resolved_envelope(std::uint64_t id, std::string_view value_json);
std::string rejected_envelope(std::uint64_t id, std::string_view error_text);

// The script a page runs to hand `payload_json` to its listeners of `event`.
std::string event_delivery_script(std::string_view event, std::string_view payload_json);

// "<scheme>://localhost", and whether an address lies on it.
std::string local_origin(std::string_view scheme);
bool is_on_origin(std::string_view address, std::string_view origin);

}  // namespace vantello
