/*
 * Tests the helpers for messages between a page and the shell. `read_page_call` reads an id, cmd,
 * args envelope. `resolved_envelope` and `rejected_envelope` build JSON replies.
 * `event_delivery_script` builds the script that hands an event to the page. `local_origin` and
 * `is_on_origin` name and match the app's own origin.
 */
#include "shell/gtk/page_messages.hpp"

#include <gtest/gtest.h>

namespace vantello {
namespace {

TEST(PageMessages, ReadsEnvelopes) {
  auto call = read_page_call(R"({"id":7,"cmd":"wall_data","args":{"path":"index.json"}})");
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->id, 7u);
  EXPECT_EQ(call->command, "wall_data");
  EXPECT_EQ(json::write_compact(call->args), R"({"path":"index.json"})");
}

// Refusals show the rules: the id must be a positive integer, cmd a string, args an object, and no
// key may be extra or repeated.
TEST(PageMessages, RefusesMalformedEnvelopes) {
  const char* cases[] = {
      "",
      "[]",
      R"({"cmd":"x","args":{}})",
      R"({"id":0,"cmd":"x","args":{}})",
      R"({"id":-1,"cmd":"x","args":{}})",
      R"({"id":1.5,"cmd":"x","args":{}})",
      R"({"id":1,"args":{}})",
      R"({"id":1,"cmd":5,"args":{}})",
      R"({"id":1,"cmd":"x"})",
      R"({"id":1,"cmd":"x","args":[]})",
      R"({"id":1,"cmd":"x","args":{},"extra":1})",
      R"({"id":1,"cmd":"x","cmd":"y","args":{}})",
  };
  for (const char* text : cases) EXPECT_FALSE(read_page_call(text).ok()) << text;
}

TEST(PageMessages, ReplyEnvelopes) {
  // Reply keys come out sorted, and the value is inserted as raw JSON text.
  EXPECT_EQ(resolved_envelope(3, "null"), R"({"id":3,"ok":true,"value":null})");
  EXPECT_EQ(rejected_envelope(4, "Command \"x\" not found"),
            R"({"error":"Command \"x\" not found","id":4,"ok":false})");
}

TEST(PageMessages, EventScriptQuotesTheName) {
  EXPECT_EQ(event_delivery_script("wall:pause", "true"),
            R"(window.__vantelloEvent&&window.__vantelloEvent("wall:pause",true);)");
  // The name is written as a JSON string, so its quote is escaped and cannot end the call early.
  EXPECT_EQ(event_delivery_script("a\");alert(1);//", "1"),
            R"(window.__vantelloEvent&&window.__vantelloEvent("a\");alert(1);//",1);)");
}

TEST(PageMessages, LocalOrigin) {
  const std::string origin = local_origin("vantello");
  EXPECT_EQ(origin, "vantello://localhost");
  struct Case {
    const char* address;
    bool on;
  };
  // The address must be the origin itself or continue with a path or query; a longer host name
  // does not match.
  const Case cases[] = {
      {"vantello://localhost", true},
      {"vantello://localhost/en/wall.html", true},
      {"vantello://localhost?x", true},
      {"vantello://localhost.evil.example/", false},
      {"vantello://localhostx/", false},
      {"https://localhost/", false},
      {"about:blank", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_on_origin(c.address, origin), c.on) << c.address;
}

}  // namespace
}  // namespace vantello
