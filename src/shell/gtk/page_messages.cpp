/*
 * Parses a page's call envelope strictly, builds the answer envelopes and event script sent back
 * to the page, and tests addresses against the local origin.
 */
#include "shell/gtk/page_messages.hpp"

namespace vantello {

Result<PageCall> read_page_call(std::string_view envelope_json) {
  auto parsed = json::parse(envelope_json);
  if (!parsed) return fail("invalid message: " + parsed.error());
  if (!parsed->is_object()) return fail("invalid message: expected an object");
  PageCall call;
  bool has_id = false, has_command = false, has_args = false;
  for (const auto& [key, value] : parsed->as_object()) {
    // A repeated key fails every branch's first-time check and lands in the unexpected-key error.
    if (key == "id" && !has_id) {
      if (!value.is_unsigned() || value.as_unsigned() == 0)
        return fail("invalid message: `id` must be a positive integer");
      call.id = value.as_unsigned();
      has_id = true;
    } else if (key == "cmd" && !has_command) {
      if (!value.is_string()) return fail("invalid message: `cmd` must be a string");
      call.command = value.as_string();
      has_command = true;
    } else if (key == "args" && !has_args) {
      if (!value.is_object()) return fail("invalid message: `args` must be an object");
      call.args = value;
      has_args = true;
    } else {
      return fail("invalid message: unexpected key `" + key + "`");
    }
  }
  if (!has_id || !has_command || !has_args)
    return fail("invalid message: `id`, `cmd` and `args` are required");
  return call;
}

std::string resolved_envelope(std::uint64_t id, std::string_view value_json) {
  // The value is inserted as given, unescaped, so it must already be JSON text.
  return "{\"id\":" + std::to_string(id) + ",\"ok\":true,\"value\":" + std::string(value_json) +
         "}";
}

std::string rejected_envelope(std::uint64_t id, std::string_view error_text) {
  std::string text = "{\"error\":";
  // The error text is escaped as a JSON string, so any text yields a valid envelope.
  json::write_string(error_text, text);
  text += ",\"id\":" + std::to_string(id) + ",\"ok\":false}";
  return text;
}

std::string event_delivery_script(std::string_view event, std::string_view payload_json) {
  // The guard lets a page without the event hook ignore the delivery instead of throwing.
  std::string script = "window.__vantelloEvent&&window.__vantelloEvent(";
  json::write_string(event, script);
  script += ',';
  script += payload_json;
  script += ");";
  return script;
}

std::string local_origin(std::string_view scheme) {
  return std::string(scheme) + "://localhost";
}

bool is_on_origin(std::string_view address, std::string_view origin) {
  if (!address.starts_with(origin)) return false;
  const auto rest = address.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace vantello
