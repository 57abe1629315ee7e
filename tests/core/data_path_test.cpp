/*
 * Checks the rule is_valid_data_path applies to data file names, and how replay_file_name composes
 * a name. replay_file_name does no checking of its own, so some names it builds fail the rule.
 */
#include "data/data_path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantello {
namespace {

TEST(DataPath, NameRule) {
  // 194 letters plus the five bytes of ".json" make 199 bytes, the longest accepted. One more
  // letter is rejected.
  const std::string long_name = std::string(194, 'a') + ".json";  // 199 bytes
  const std::pair<std::string, bool> cases[] = {
      {"index.json", true},
      {"cloud/de_dust2.json", true},
      {"p/s1mple_1/de_mirage.json", true},
      {"s/match-42/round_7.json", true},
      {".json", true},
      {"./index.json", true},
      {"p//m.json", true},
      {long_name, true},
      {"a" + long_name, false},  // 200 bytes
      {"", false},
      {"json", false},
      {"a.js", false},
      {"index.JSON", false},
      {"index.json ", false},
      {"/index.json", false},
      {"../index.json", false},
      {"p/a..b/m.json", false},
      {"p\\a.json", false},
      {"c:a.json", false},
      {"a%2e.json", false},
      {"a?.json", false},
      {"a#.json", false},
      {"a@b.json", false},
      {"a b.json", false},
      {"caf\xC3\xA9.json", false},
      {std::string("a\0b.json", 8), false},
      {"a\tb.json", false},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(is_valid_data_path(name), ok) << name;
}

// The page asks for exactly this name, so a choice the host accepts is one the data service serves.
TEST(DataPath, ReplayFileOfAChoice) {
  struct Case {
    std::string_view sid, map, name;
  };
  const Case cases[] = {
      {"s1mple_1", "de_mirage", "p/s1mple_1/de_mirage.json"},
      {"", "", "p//.json"},
      {"..", "m", "p/../m.json"},
  };
  for (const auto& c : cases) EXPECT_EQ(replay_file_name(c.sid, c.map), c.name);
}

}  // namespace
}  // namespace vantello
