#include "lib/config.hpp"

#include "base/json_skip.hpp"
#include "base/regular_file.hpp"
#include "lib/arguments.hpp"

#include <algorithm>
#include <array>
#include <system_error>

namespace vantello {

namespace {

enum class Field {
  sid,
  map,
  speed,
  lang,
  paused,
  view,
  fire,
  util,
  hud,
  hide,
  fps,
  quality,
  battery,
  full
};

constexpr std::array<std::string_view, 14> kFieldNames = {
    "sid",  "map", "speed", "lang", "paused",  "view",    "fire",
    "util", "hud", "hide",  "fps",  "quality", "battery", "full"};

std::optional<Field> field_named(std::string_view key) {
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    if (kFieldNames[i] == key) return static_cast<Field>(i);
  }
  return std::nullopt;
}

// Only a non-negative integer token without sign, fraction or exponent fits an 8-bit field.
std::optional<std::uint8_t> as_u8(const json::Value& v) {
  if (!v.is_unsigned() || v.as_unsigned() > 255) return std::nullopt;
  return static_cast<std::uint8_t>(v.as_unsigned());
}

bool set_optional_text(std::optional<std::string>& slot, const json::Value& v) {
  if (v.is_null()) {
    slot.reset();
    return true;
  }
  if (!v.is_string()) return false;
  slot = v.as_string();
  return true;
}

bool set_text(std::string& slot, const json::Value& v) {
  if (!v.is_string()) return false;
  slot = v.as_string();
  return true;
}

bool set_bool(bool& slot, const json::Value& v) {
  if (!v.is_bool()) return false;
  slot = v.as_bool();
  return true;
}

bool set_u8(std::uint8_t& slot, const json::Value& v) {
  auto n = as_u8(v);
  if (!n) return false;
  slot = *n;
  return true;
}

bool set_field(Config& c, Field f, const json::Value& v) {
  switch (f) {
    case Field::sid:
      return set_optional_text(c.sid, v);
    case Field::map:
      return set_optional_text(c.map, v);
    case Field::speed:
      return set_u8(c.speed, v);
    case Field::lang:
      return set_optional_text(c.lang, v);
    case Field::paused:
      return set_bool(c.paused, v);
    case Field::view:
      return set_text(c.view, v);
    case Field::fire:
      return set_bool(c.fire, v);
    case Field::util:
      return set_bool(c.util, v);
    case Field::hud:
      return set_bool(c.hud, v);
    case Field::hide: {
      if (!v.is_array()) return false;
      std::vector<std::string> names;
      for (const auto& item : v.as_array()) {
        if (!item.is_string()) return false;
        names.push_back(item.as_string());
      }
      c.hide = std::move(names);
      return true;
    }
    case Field::fps:
      return set_u8(c.fps, v);
    case Field::quality:
      return set_text(c.quality, v);
    case Field::battery:
      return set_text(c.battery, v);
    case Field::full:
      return set_bool(c.full, v);
  }
  return false;
}

// Where the reader stands in the file's text. Unknown members are stepped over by grammar alone;
// only the values of the 14 fields are read, each by the strict JSON reader.
class RecordText {
 public:
  explicit RecordText(std::string_view text) : text_(text) {}

  std::optional<Config> read() {
    space();
    if (eof()) return std::nullopt;
    std::optional<Config> record;
    if (text_[pos_] == '{')
      record = object();
    else if (text_[pos_] == '[')
      record = array();
    if (!record) return std::nullopt;
    space();
    if (!eof()) return std::nullopt;
    return record;
  }

 private:
  bool eof() const { return pos_ >= text_.size(); }
  void space() {
    while (!eof() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                      text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool take(char c) {
    space();
    if (eof() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // The text of the value that starts here, after white space; the position moves past it.
  std::optional<std::string_view> value_text() {
    space();
    const auto end = json::skip_value(text_, pos_);
    if (!end) return std::nullopt;
    const std::string_view value = text_.substr(pos_, *end - pos_);
    pos_ = *end;
    return value;
  }

  static bool read_field(Config& c, Field f, std::string_view value_text) {
    auto value = json::parse(value_text);
    return value && set_field(c, f, *value);
  }

  std::optional<Config> object() {
    ++pos_;  // '{'
    Config c;
    std::array<bool, kFieldNames.size()> seen{};
    if (take('}')) return c;
    do {
      space();
      const auto key_end = json::skip_string(text_, pos_);
      if (!key_end) return std::nullopt;
      // A name that does not decode (a lone surrogate escape) cannot be a field's name.
      auto key = json::parse(text_.substr(pos_, *key_end - pos_));
      pos_ = *key_end;
      if (!take(':')) return std::nullopt;
      const auto value = value_text();
      if (!value) return std::nullopt;
      const auto f = key ? field_named(key->as_string()) : std::nullopt;
      if (!f) continue;
      auto& field_seen = seen[static_cast<std::size_t>(*f)];
      if (field_seen || !read_field(c, *f, *value)) return std::nullopt;
      field_seen = true;
    } while (take(','));
    if (!take('}')) return std::nullopt;
    return c;
  }

  std::optional<Config> array() {
    ++pos_;  // '['
    Config c;
    if (take(']')) return c;
    std::size_t index = 0;
    do {
      const auto value = value_text();
      if (!value || index == kFieldNames.size()) return std::nullopt;
      if (!read_field(c, static_cast<Field>(index), *value)) return std::nullopt;
      ++index;
    } while (take(','));
    if (!take(']')) return std::nullopt;
    return c;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

void put_optional(std::string& out, const std::optional<std::string>& text) {
  if (text)
    json::write_string(*text, out);
  else
    out += "null";
}

void put_bool(std::string& out, bool b) {
  out += b ? "true" : "false";
}

// A settings file is a few hundred bytes. A megabyte leaves any file a person writes by hand far
// inside, and keeps what a wrong file (a log, an image) can cost at start-up to a blink.
constexpr std::size_t kMaxSettingsBytes = 1u << 20;

}  // namespace

Config parse_config(std::string_view text) {
  if (!json::is_utf8(text)) return Config{};
  return RecordText(text).read().value_or(Config{});
}

std::string config_file_text(const Config& c) {
  std::string out = "{";
  auto key = [&](std::string_view name) {
    if (out.size() > 1) out += ',';
    out += "\n  \"";
    out += name;
    out += "\": ";
  };
  key("sid"), put_optional(out, c.sid);
  key("map"), put_optional(out, c.map);
  key("speed"), out += std::to_string(c.speed);
  key("lang"), put_optional(out, c.lang);
  key("paused"), put_bool(out, c.paused);
  key("view"), json::write_string(c.view, out);
  key("fire"), put_bool(out, c.fire);
  key("util"), put_bool(out, c.util);
  key("hud"), put_bool(out, c.hud);
  key("hide");
  if (c.hide.empty()) {
    out += "[]";
  } else {
    out += '[';
    for (std::size_t i = 0; i < c.hide.size(); ++i) {
      if (i) out += ',';
      out += "\n    ";
      json::write_string(c.hide[i], out);
    }
    out += "\n  ]";
  }
  key("fps"), out += std::to_string(c.fps);
  key("quality"), json::write_string(c.quality, out);
  key("battery"), json::write_string(c.battery, out);
  key("full"), put_bool(out, c.full);
  out += "\n}";
  return out;
}

Config load_config(const std::optional<std::filesystem::path>& path) {
  if (!path) return Config{};
  auto text = read_regular_file(*path, kMaxSettingsBytes);
  if (!text) return Config{};
  return parse_config(*text);
}

namespace {

// A settings file that is a symbolic link stays one: the save goes to the file it leads to, and
// the replacement is made beside that file so the rename stays on its file system.
std::filesystem::path file_behind_links(std::filesystem::path path) {
  std::error_code ec;
  for (int hops = 0; hops < 40; ++hops) {  // a loop of links ends somewhere
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) break;
    auto next = std::filesystem::read_symlink(path, ec);
    if (ec) break;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

}  // namespace

Result<std::filesystem::path> stage_config(const std::filesystem::path& path,
                                           const Config& config) {
  const auto target = file_behind_links(path);
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  // What an interrupted save left under the one name saves used to stage under goes; removing
  // a name never writes through it, and where it cannot go it stays out of the way.
  auto stale = target;
  stale += ".tmp";
  std::filesystem::remove(stale, ec);
  // The replacement keeps the access the user gave the file, before any of the text is in it.
  std::optional<std::filesystem::perms> mode;
  const auto existing = std::filesystem::status(target, ec);
  if (!ec && std::filesystem::exists(existing)) mode = existing.permissions();
  // Staged under that name with a tag of its own: "config.json.<process>.<random>.tmp".
  return write_new_file(stale, config_file_text(config), {.mode = mode, .to_disk = true});
}

Status save_config(const std::optional<std::filesystem::path>& path, const Config& config) {
  if (!path) return fail("no settings folder");
  const auto target = file_behind_links(*path);
  auto staged = stage_config(target, config);
  if (!staged) return fail(staged.error());
  std::error_code ec;
  std::filesystem::rename(*staged, target, ec);
  if (ec) {
    std::filesystem::remove(*staged, ec);
    return fail("cannot replace " + target.string());
  }
  return Done{};
}

namespace {

// Reads one Perf field by position (0 fps, 1 quality, 2 battery, 3 full).
Status read_perf_field(Perf& perf, std::size_t index, const json::Value& v) {
  switch (index) {
    case 0: {
      auto r = value_reader::u8(v);
      if (!r) return fail(r.error());
      perf.fps = *r;
      break;
    }
    case 1:
    case 2: {
      auto r = value_reader::text(v);
      if (!r) return fail(r.error());
      (index == 1 ? perf.quality : perf.battery) = *r;
      break;
    }
    default: {
      auto r = value_reader::boolean(v);
      if (!r) return fail(r.error());
      perf.full = *r;
    }
  }
  return Done{};
}

constexpr std::array<std::string_view, 4> kPerfFields = {"fps", "quality", "battery", "full"};

}  // namespace

Result<std::optional<Perf>> read_perf(const json::Value* value) {
  if (!value || value->is_null()) return std::optional<Perf>{};
  Perf perf;
  if (value->is_object()) {
    // Entries are read in ascending key order, one per key (the last wins), like any JSON map.
    std::vector<const json::Member*> entries;
    for (const auto& m : value->as_object()) entries.push_back(&m);
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const json::Member* a, const json::Member* b) { return a->first < b->first; });
    std::array<bool, 4> seen{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i + 1 < entries.size() && entries[i + 1]->first == entries[i]->first) continue;
      auto field = std::find(kPerfFields.begin(), kPerfFields.end(), entries[i]->first);
      if (field == kPerfFields.end()) continue;
      auto index = static_cast<std::size_t>(field - kPerfFields.begin());
      auto read = read_perf_field(perf, index, entries[i]->second);
      if (!read) return fail(read.error());
      seen[index] = true;
    }
    for (std::size_t i = 0; i < kPerfFields.size(); ++i) {
      if (!seen[i]) return fail("missing field `" + std::string(kPerfFields[i]) + "`");
    }
    return std::optional<Perf>{perf};
  }
  if (value->is_array()) {
    const auto& items = value->as_array();
    for (std::size_t i = 0; i < items.size() && i < kPerfFields.size(); ++i) {
      auto read = read_perf_field(perf, i, items[i]);
      if (!read) return fail(read.error());
    }
    if (items.size() < kPerfFields.size()) {
      return fail("invalid length " + std::to_string(items.size()) +
                  ", expected struct Perf with 4 elements");
    }
    if (items.size() > kPerfFields.size()) {
      return fail("invalid length " + std::to_string(items.size()) +
                  ", expected fewer elements in array");
    }
    return std::optional<Perf>{perf};
  }
  return fail("invalid type: " + json::describe(*value) + ", expected struct Perf");
}

}  // namespace vantello
