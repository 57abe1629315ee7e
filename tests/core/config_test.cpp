#include "lib/config.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"

namespace vantello {
namespace {

using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

TEST(ConfigReader, UnusableTextGivesTheDefaultsWhole) {
  const char* cases[] = {
      "",
      " \n\t ",
      "null",
      "5",
      "\"text\"",
      "\xEF\xBB\xBF{\"speed\": 5}",
      R"({"speed": 256})",
      R"({"speed": -1})",
      R"({"speed": 2.0})",
      R"({"speed": "2"})",
      R"({"speed": 5, "fps": 30, "fps": 60})",
      R"({"view": null})",
      R"({"paused": 1})",
      R"({"hide": ["cloud", 3]})",
      R"({"hide": "cloud"})",
      R"({"sid": 5})",
      R"({"speed": 5} x)",
      R"({"speed": 5}})",
      R"(["s", "m", 2, null, false, "solo", true, true, true, [], 30, "mid", "save", true, 1])",
      R"(["s", "m", 300])",
      "{\"sid\": \"\xC3\x28\"}",
      // Unknown members are stepped over, but only when they are JSON at all.
      R"({"speed": 5, "junk": [1,]})",
      R"({"speed": 5, "junk": "\q"})",
      R"({"speed": 5, "junk": "\u12"})",
      R"({"speed": 5, "junk": {"a"}})",
      R"({"speed": 5, "junk": [[]})",
      R"({"speed": 5, "junk": 01})",
      R"({"speed": 5, "junk": .5})",
      R"({"speed": 5, "junk": tru})",
      "{\"speed\": 5, \"junk\": \"a\x01\"}",
      "{\"speed\": 5, \"junk\": \"\xED\xA0\x80\"}",
      R"({"speed": 5,})",
      R"({"speed": 5 "fps": 30})",
      R"(["s",])",
  };
  for (const char* text : cases) {
    EXPECT_EQ(parse_config(text), Config{}) << text;
  }
}

TEST(ConfigReader, AcceptedForms) {
  struct Case {
    const char* text;
    std::function<void(Config&)> expect;
  };
  const Case cases[] = {
      {R"({"speed": 5})", [](Config& c) { c.speed = 5; }},
      {R"({"speed": 0})", [](Config& c) { c.speed = 0; }},
      {R"({"sid": null, "map": "m"})", [](Config& c) { c.map = "m"; }},
      {R"({"Speed": 9, "extra": {"a": [1, {"b": null}]}, "more": [[]], "fps": 60})",
       [](Config& c) { c.fps = 60; }},
      {R"(["s", "m", 3])", [](Config& c) { c.sid = "s", c.map = "m", c.speed = 3; }},
      {R"([])", [](Config&) {}},
      {" {\"quality\": \"ultra\", \"view\": \"odd\", \"lang\": \"\"}\r\n",
       [](Config& c) { c.quality = "ultra", c.view = "odd", c.lang = ""; }},
      {R"(["s", "m", 8, "zh-tw", true, "all", false, false, false, ["zzz"], 0, "low", "pause", false])",
       [](Config& c) {
         c = Config{"s",   "m",   8,       "zh-tw", true,  "all",   false,
                    false, false, {"zzz"}, 0,       "low", "pause", false};
       }},
  };
  for (const auto& tc : cases) {
    Config expected;
    tc.expect(expected);
    EXPECT_EQ(parse_config(tc.text), expected) << tc.text;
  }
}

TEST(ConfigReader, UnknownMembersAreSkippedWhateverValueTheyHold) {
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const std::string deeper = std::string(100'000, '[') + std::string(100'000, ']');
  const std::string deep_objects = [] {
    std::string text;
    for (int i = 0; i < 5'000; ++i) text += "{\"k\":";
    return text + "0" + std::string(5'000, '}');
  }();
  const std::string cases[] = {
      R"({"speed":5,"junk":1e400})",
      R"({"speed":5,"junk":-0.9e310})",
      R"({"speed":5,"junk":"\ud800"})",
      R"({"speed":5,"junk":["\udc00x", {"\ud83d": 1}]})",
      R"({"\udfff":1,"speed":5})",
      R"({"junk":)" + deep + R"(,"speed":5})",
      R"({"speed":5,"junk":)" + deeper + "}",
      R"({"speed":5,"junk":)" + deep_objects + "}",
      "{\"speed\":5,\"junk\":{\"\xE4\xB8\xAD\":[true,false,null,-0,0.5e-3,\"\\/\\b\"]}}",
  };
  Config expected;
  expected.speed = 5;
  for (const auto& text : cases) {
    EXPECT_EQ(parse_config(text), expected) << text.substr(0, 80);
  }
}

TEST(ConfigWriter, ExactBytes) {
  EXPECT_EQ(config_file_text(Config{}),
            "{\n"
            "  \"sid\": null,\n"
            "  \"map\": null,\n"
            "  \"speed\": 2,\n"
            "  \"lang\": null,\n"
            "  \"paused\": false,\n"
            "  \"view\": \"solo\",\n"
            "  \"fire\": true,\n"
            "  \"util\": true,\n"
            "  \"hud\": true,\n"
            "  \"hide\": [],\n"
            "  \"fps\": 30,\n"
            "  \"quality\": \"mid\",\n"
            "  \"battery\": \"save\",\n"
            "  \"full\": true\n"
            "}");
  Config c;
  c.sid = "a\"b\\c\td\x01\x1f\b\f\n\r";
  c.map = "\xE4\xB8\xAD\xC3\xA9";
  c.hide = {"cloud", "plate"};
  c.speed = 255;
  c.fps = 0;
  const std::string text = config_file_text(c);
  EXPECT_NE(text.find("  \"sid\": \"a\\\"b\\\\c\\td\\u0001\\u001f\\b\\f\\n\\r\",\n"),
            std::string::npos);
  EXPECT_NE(text.find("  \"map\": \"\xE4\xB8\xAD\xC3\xA9\",\n"), std::string::npos);
  EXPECT_NE(text.find("  \"hide\": [\n    \"cloud\",\n    \"plate\"\n  ],\n"), std::string::npos);
  EXPECT_NE(text.find("  \"speed\": 255,\n"), std::string::npos);
  EXPECT_NE(text.find("  \"fps\": 0,\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n}"));
}

TEST(ConfigFile, SaveAndReadRoundTrip) {
  TempDir dir;
  const auto path = dir.path() / "a" / "b" / "config.json";
  Config c;
  c.sid = "quote\" backslash\\ tab\t";
  c.map = "\xE5\x9C\xB0\xE5\x9B\xBE \xC3\xA9\xF0\x9F\x98\x80";
  c.lang = "zh-tw";
  c.hide = {"x\"y", "\xC3\xA9"};
  c.view = "all";
  ASSERT_TRUE(save_config(path, c).ok());
  EXPECT_EQ(read_text(path), config_file_text(c));
  EXPECT_EQ(load_config(path), c);
}

TEST(ConfigFile, MissingOrUnknownGivesDefaultsAndNoFile) {
  TempDir dir;
  EXPECT_EQ(load_config(std::nullopt), Config{});
  EXPECT_EQ(load_config(dir.path() / "none.json"), Config{});
  EXPECT_FALSE(save_config(std::nullopt, Config{}).ok());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.json"));
}

TEST(ConfigFile, InterruptedSaveLeavesTheOldFile) {
  TempDir dir;
  const auto path = dir.path() / "config.json";
  Config old;
  old.speed = 3;
  ASSERT_TRUE(save_config(path, old).ok());
  Config next;
  next.speed = 7;
  auto staged = stage_config(path, next);  // the process ends before the rename
  ASSERT_TRUE(staged.ok());
  EXPECT_NE(*staged, path);
  EXPECT_EQ(load_config(path), old);
  EXPECT_EQ(read_text(path), config_file_text(old));
  ASSERT_TRUE(save_config(path, next).ok());  // the next save replaces both
  EXPECT_EQ(load_config(path), next);
}

TEST(ConfigFile, SaveKeepsTheFileItReplaces) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> before;  // makes config.json and its surroundings
    std::function<void(const fs::path& dir)> check;   // after a save of speed 7
  };
  Config next;
  next.speed = 7;
  const std::string saved = config_file_text(next);
  const Case cases[] = {
      {"a link is written through and stays a link",
       [](const fs::path& dir) {
         fs::create_directories(dir / "real");
         write_text(dir / "real" / "settings.json", "{}");
         fs::create_symlink("real/settings.json", dir / "config.json");
       },
       [&](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "config.json")));
         EXPECT_EQ(read_text(dir / "real" / "settings.json"), saved);
         EXPECT_FALSE(fs::exists(dir / "config.json.tmp"));
         EXPECT_FALSE(fs::exists(dir / "real" / "settings.json.tmp"));
       }},
      {"a link to a link that leads nowhere yet",
       [](const fs::path& dir) {
         fs::create_symlink(dir / "second", dir / "config.json");
         fs::create_symlink("sub/final.json", dir / "second");
       },
       [&](const fs::path& dir) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "config.json")));
         EXPECT_EQ(read_text(dir / "sub" / "final.json"), saved);
       }},
      {"the permission bits stay",
       [](const fs::path& dir) {
         write_text(dir / "config.json", "{}");
         fs::permissions(dir / "config.json", fs::perms::owner_read | fs::perms::owner_write);
       },
       [&](const fs::path& dir) {
         EXPECT_EQ(fs::status(dir / "config.json").permissions(),
                   fs::perms::owner_read | fs::perms::owner_write);
         EXPECT_EQ(read_text(dir / "config.json"), saved);
       }},
      {"a stale temporary file that is a link is not written through",
       [](const fs::path& dir) {
         write_text(dir / "config.json", "{}");
         write_text(dir / "victim", "keep");
         fs::create_symlink(dir / "victim", dir / "config.json.tmp");
       },
       [&](const fs::path& dir) {
         EXPECT_EQ(read_text(dir / "victim"), "keep");
         EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir / "config.json")));
         EXPECT_EQ(read_text(dir / "config.json"), saved);
       }},
      {"a stale read-only temporary file is overwritten",
       [](const fs::path& dir) {
         write_text(dir / "config.json.tmp", std::string(4096, 'x'));
         fs::permissions(dir / "config.json.tmp", fs::perms::owner_read);
       },
       [&](const fs::path& dir) {
         EXPECT_EQ(read_text(dir / "config.json"), saved);
         EXPECT_FALSE(fs::exists(dir / "config.json.tmp"));
       }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TempDir dir;
    tc.before(dir.path());
    ASSERT_TRUE(save_config(dir.path() / "config.json", next).ok());
    tc.check(dir.path());
    EXPECT_EQ(load_config(dir.path() / "config.json"), next);
  }
}

TEST(ConfigFile, UnwritableFolderIsReported) {
  TempDir dir;
  write_text(dir.path() / "file", "x");
  EXPECT_FALSE(save_config(dir.path() / "file" / "config.json", Config{}).ok());
}

TEST(PerfReader, ValuesAndTexts) {
  struct Case {
    const char* json;  // nullptr: no value at all
    std::optional<Perf> perf;
    const char* error;
  };
  const Case cases[] = {
      {nullptr, std::nullopt, nullptr},
      {"null", std::nullopt, nullptr},
      {R"({"fps":30,"quality":"mid","battery":"save"})", std::nullopt, "missing field `full`"},
      {R"({"quality":"mid"})", std::nullopt, "missing field `fps`"},
      {R"([30,"mid"])", std::nullopt, "invalid length 2, expected struct Perf with 4 elements"},
      {R"([30,"mid","save",true,1])", std::nullopt,
       "invalid length 5, expected fewer elements in array"},
      {R"([30,5])", std::nullopt, "invalid type: integer `5`, expected a string"},
      {R"({"fps":300,"quality":"mid","battery":"save","full":true})", std::nullopt,
       "invalid value: integer `300`, expected u8"},
      {R"({"fps":-3,"quality":"mid","battery":"save","full":true})", std::nullopt,
       "invalid value: integer `-3`, expected u8"},
      {R"({"fps":2.5,"quality":"mid","battery":"save","full":true})", std::nullopt,
       "invalid type: floating point `2.5`, expected u8"},
      {R"({"fps":30,"quality":"mid","battery":"save","full":"yes"})", std::nullopt,
       "invalid type: string \"yes\", expected a boolean"},
      // Entries are examined in key order: `battery` before `fps`.
      {R"({"fps":"x","quality":"mid","battery":7,"full":true})", std::nullopt,
       "invalid type: integer `7`, expected a string"},
      {"true", std::nullopt, "invalid type: boolean `true`, expected struct Perf"},
      {"\"fast\"", std::nullopt, "invalid type: string \"fast\", expected struct Perf"},
      {R"({"fps":60,"quality":"high","battery":"same","full":false,"extra":[1]})",
       Perf{60, "high", "same", false}, nullptr},
      {R"([15,"low","pause",true])", Perf{15, "low", "pause", true}, nullptr},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.json ? tc.json : "(absent)");
    std::optional<json::Value> value;
    if (tc.json) value = json::parse(tc.json).value();
    auto read = read_perf(value ? &*value : nullptr);
    if (tc.error) {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), tc.error);
    } else {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(*read, tc.perf);
    }
  }
}

}  // namespace
}  // namespace vantello
