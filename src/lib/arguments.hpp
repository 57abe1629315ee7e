#pragma once
// Reads a page command's named arguments with the shell's error texts:
// "invalid args `<key>` for command `<command>`: <reader's message>".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "lib/config.hpp"

namespace vantello {

class Arguments {
 public:
  Arguments(const json::Value& args, std::string_view command) : args_(args), command_(command) {}

  // Required: a missing key gives "command <command> missing required key <key>" as the message.
  Result<std::string> text(std::string_view key) const;
  Result<std::uint8_t> u8(std::string_view key) const;

  // Optional: a missing key or null counts as absent.
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<std::optional<bool>> optional_bool(std::string_view key) const;
  Result<std::optional<std::vector<std::string>>> optional_text_list(std::string_view key) const;
  Result<std::optional<Perf>> optional_perf(std::string_view key) const;

 private:
  std::string invalid(std::string_view key, const std::string& message) const;
  const json::Value* present(std::string_view key) const;

  const json::Value& args_;
  std::string command_;
};

// The reader's messages for one value, shared by every command.
namespace value_reader {
Result<std::string> text(const json::Value& v);
Result<bool> boolean(const json::Value& v);
Result<std::uint8_t> u8(const json::Value& v);
Result<std::vector<std::string>> text_list(const json::Value& v);
}  // namespace value_reader

}  // namespace vantello
