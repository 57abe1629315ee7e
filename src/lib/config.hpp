#pragma once
// The user's choices (`Config`) and the settings file `config.json` that stores them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace vantello {

struct Config {
  std::optional<std::string> sid;
  std::optional<std::string> map;
  std::uint8_t speed = 2;
  std::optional<std::string> lang;
  bool paused = false;
  std::string view = "solo";
  bool fire = true;
  bool util = true;
  bool hud = true;
  std::vector<std::string> hide;
  std::uint8_t fps = 30;
  std::string quality = "mid";
  std::string battery = "save";
  bool full = true;

  friend bool operator==(const Config&, const Config&) = default;
};

// The performance part of the choices, as the settings page sends it.
struct Perf {
  std::uint8_t fps = 0;
  std::string quality;
  std::string battery;
  bool full = false;

  friend bool operator==(const Perf&, const Perf&) = default;
};

inline constexpr std::string_view kSettingsFileName = "config.json";

// The whole record from the file's text; any fault gives the default record as a whole.
Config parse_config(std::string_view text);

// The exact bytes the settings file holds for a record.
std::string config_file_text(const Config& config);

// Reading never fails, never waits and never writes: a missing, unreadable or unusable file gives
// the defaults, and so does anything at the name but a regular file of a settings file's size.
Config load_config(const std::optional<std::filesystem::path>& path);

// Writes through a temporary file of its own in the same folder renamed over the old one, so an
// interrupted save never leaves a truncated file and two saves at once never share one. A file that
// is a symbolic link is saved to its target (the link stays), and the file keeps its permission
// bits. Failures are reported but callers may ignore them.
Status save_config(const std::optional<std::filesystem::path>& path, const Config& config);

// The page's `perf` argument: absent or null gives no Perf; a fault gives the reader's message.
Result<std::optional<Perf>> read_perf(const json::Value* value);

// The first half of a save: the new text written and flushed beside the file (the file a link
// leads to), not yet in place.
Result<std::filesystem::path> stage_config(const std::filesystem::path& path, const Config& config);

}  // namespace vantello
