/*
 * Turns command arguments from a JSON object into typed values. value_reader functions check one
 * value's type and range, and Arguments methods look up a key, run a reader and prefix any error
 * with the key and command name. Required keys fail when absent, while the optional readers treat
 * a missing or null key as no value.
 */
#include "lib/arguments.hpp"

namespace vantello {

namespace value_reader {

namespace {
std::string invalid_type(const json::Value& v, std::string_view expected) {
  return "invalid type: " + json::describe(v) + ", expected " + std::string(expected);
}
}  // namespace

Result<std::string> text(const json::Value& v) {
  if (v.is_string()) return v.as_string();
  return fail(invalid_type(v, "a string"));
}

Result<bool> boolean(const json::Value& v) {
  if (v.is_bool()) return v.as_bool();
  return fail(invalid_type(v, "a boolean"));
}

Result<std::uint8_t> u8(const json::Value& v) {
  // Only unsigned values up to 255 pass. An integer the first test rejects gets the value error
  // rather than the type error.
  if (v.is_unsigned() && v.as_unsigned() <= 255) return static_cast<std::uint8_t>(v.as_unsigned());
  if (v.is_integer()) return fail("invalid value: " + json::describe(v) + ", expected u8");
  return fail(invalid_type(v, "u8"));
}

Result<std::vector<std::string>> text_list(const json::Value& v) {
  if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
  std::vector<std::string> texts;
  for (const auto& item : v.as_array()) {
    auto t = text(item);
    // The first non-string item fails the whole list with that item's type error, which names no
    // position.
    if (!t) return fail(t.error());
    texts.push_back(std::move(*t));
  }
  return texts;
}

}  // namespace value_reader

// For key "name" in command "x" this gives "invalid args `name` for command `x`: " followed by the
// message.
std::string Arguments::invalid(std::string_view key, const std::string& message) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + message;
}

const json::Value* Arguments::present(std::string_view key) const {
  const json::Value* v = args_.find(key);
  return v && !v->is_null() ? v : nullptr;
}

namespace {

template <class T, class Read>
Result<T> required(const json::Value& args, std::string_view key, Read read,
                   const std::string& command, auto invalid) {
  // This uses find, not present, so a null under a required key reaches the reader and fails as a
  // wrong type instead of counting as missing.
  const json::Value* v = args.find(key);
  if (!v) {
    return fail(invalid(key, "command " + command + " missing required key " + std::string(key)));
  }
  auto r = read(*v);
  if (!r) return fail(invalid(key, r.error()));
  return std::move(r).value();
}

}  // namespace

Result<std::string> Arguments::text(std::string_view key) const {
  return required<std::string>(args_, key, value_reader::text, command_,
                               [this](auto k, auto m) { return invalid(k, m); });
}

Result<std::uint8_t> Arguments::u8(std::string_view key) const {
  return required<std::uint8_t>(args_, key, value_reader::u8, command_,
                                [this](auto k, auto m) { return invalid(k, m); });
}

Result<std::optional<std::string>> Arguments::optional_text(std::string_view key) const {
  const json::Value* v = present(key);
  if (!v) return std::optional<std::string>{};
  auto r = value_reader::text(*v);
  if (!r) return fail(invalid(key, r.error()));
  return std::optional<std::string>{std::move(*r)};
}

Result<std::optional<bool>> Arguments::optional_bool(std::string_view key) const {
  const json::Value* v = present(key);
  if (!v) return std::optional<bool>{};
  auto r = value_reader::boolean(*v);
  if (!r) return fail(invalid(key, r.error()));
  return std::optional<bool>{*r};
}

Result<std::optional<std::vector<std::string>>> Arguments::optional_text_list(
    std::string_view key) const {
  const json::Value* v = present(key);
  if (!v) return std::optional<std::vector<std::string>>{};
  auto r = value_reader::text_list(*v);
  if (!r) return fail(invalid(key, r.error()));
  return std::optional<std::vector<std::string>>{std::move(*r)};
}

Result<std::optional<Perf>> Arguments::optional_perf(std::string_view key) const {
  // Unlike the other optional readers, the raw lookup goes to read_perf unfiltered, so a missing
  // key arrives as a null pointer and a null value arrives as it is.
  auto r = read_perf(args_.find(key));
  if (!r) return fail(invalid(key, r.error()));
  return std::move(r).value();
}

}  // namespace vantello
