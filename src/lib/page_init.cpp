/*
 * Builds the script that seeds a page with the stored choices. page_init_script writes the record
 * and the run-state flags as one compact JSON object assigned to `window.BR_INIT`. perf_json gives
 * the performance part, which the `wall:set` payload also uses.
 */
#include "lib/page_init.hpp"

namespace vantello {

namespace {

// An absent text becomes JSON null, not an empty string.
json::Value optional_text(const std::optional<std::string>& text) {
  if (text) return json::Value(*text);
  return json::Value(nullptr);
}

json::Value text_list(const std::vector<std::string>& texts) {
  json::Array items;
  for (const auto& t : texts) items.emplace_back(t);
  return items;
}

}  // namespace

json::Value perf_json(const Config& c) {
  return json::Object{
      {"battery", c.battery},
      {"fps", static_cast<unsigned>(c.fps)},
      {"full", c.full},
      {"quality", c.quality},
  };
}

// `ui`, `paused`, `autostart` and `batt` come from the caller; paused here need not match the
// record's own flag.
std::string page_init_script(const Config& c, bool ui, bool paused, bool autostart, bool batt) {
  json::Value init = json::Object{
      {"p", optional_text(c.sid)},
      {"m", optional_text(c.map)},
      {"s", static_cast<unsigned>(c.speed)},
      {"ui", ui},
      {"paused", paused},
      {"v", c.view},
      {"f", c.fire},
      {"u", c.util},
      {"h", c.hud},
      {"auto", autostart},
      {"x", text_list(c.hide)},
      {"q", perf_json(c)},
      {"batt", batt},
  };
  return "window.BR_INIT = " + json::write_compact(init) + ";";
}

}  // namespace vantello
