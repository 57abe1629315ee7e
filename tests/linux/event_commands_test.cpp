/*
 * Tests `handle_event_command`, which answers a page's event commands through a `Responder`. It is
 * given the parsed JSON args, a set of listened event names and a send callback. The fixture's
 * `run` records every send in `sent`, can make sends fail through `send_failure`, and returns the
 * `Answer` the handler filled. The cases cover listen and unlisten bookkeeping, refusal of
 * commands without a string `event`, emit payload forwarding, and unknown commands.
 */
#include "shell/gtk/event_commands.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vantello {
namespace {

// Only the call the handler made is filled, so a test can check both that one side is set and that
// the other stays empty.
struct Answer : Responder {
  std::optional<std::string> resolved;
  std::optional<std::string> rejected;
  void resolve(std::string json_text) override { resolved = std::move(json_text); }
  void reject(std::string error_text) override { rejected = std::move(error_text); }
};

struct Sent {
  std::string event;
  std::string payload;
};

// State lives for the whole test, so `listened` and `sent` build up across several `run` calls.
struct EventCommands : ::testing::Test {
  std::set<std::string> listened;
  std::vector<Sent> sent;
  std::optional<std::string> send_failure;

  // The args must be valid JSON because they are dereferenced after the check.
  Answer run(std::string_view command, std::string_view args_json) {
    auto args = json::parse(args_json);
    EXPECT_TRUE(args.ok()) << args_json;
    Answer answer;
    handle_event_command(
        command, *args, listened,
        [this](std::string_view event, std::string payload) -> Status {
          // The send is recorded before `send_failure` is looked at, so a failing emit still shows
          // up in `sent`.
          sent.push_back({std::string(event), std::move(payload)});
          if (send_failure) return fail(*send_failure);
          return Done{};
        },
        answer);
    return answer;
  }
};

TEST_F(EventCommands, ListenRemembersTheEventAndAnswersTheHandlerId) {
  auto answer = run("plugin:event|listen", R"({"event":"wall:set","handler":7})");
  // The numeric handler comes back as its JSON text, here "7".
  EXPECT_EQ(answer.resolved, "7");
  EXPECT_EQ(listened, std::set<std::string>{"wall:set"});
  // A handler that is no id still registers the event.
  EXPECT_EQ(run("plugin:event|listen", R"({"event":"wall:pause","handler":"x"})").resolved, "null");
  EXPECT_EQ(run("plugin:event|listen", R"({"event":"wall:power"})").resolved, "null");
  EXPECT_EQ(listened.size(), 3u);
  // Unlisten answers but keeps the event: the page's bridge stops calling the handler itself.
  EXPECT_EQ(run("plugin:event|unlisten", R"({"event":"wall:set","eventId":7})").resolved, "null");
  EXPECT_TRUE(listened.contains("wall:set"));
  EXPECT_TRUE(sent.empty());
}

// An `event` that is absent, a number or null counts as missing. The error names the command
// without its "plugin:" prefix.
TEST_F(EventCommands, EventCommandsWithoutANamedEventAreRefused) {
  const struct {
    const char* command;
    const char* args;
    const char* error;
  } cases[] = {
      {"plugin:event|listen", R"({"handler":1})",
       "invalid args `event` for command `event|listen`: command event|listen missing required key "
       "event"},
      {"plugin:event|unlisten", R"({"event":3})",
       "invalid args `event` for command `event|unlisten`: command event|unlisten missing required "
       "key event"},
      {"plugin:event|emit", R"({"event":null,"payload":1})",
       "invalid args `event` for command `event|emit`: command event|emit missing required key "
       "event"},
  };
  for (const auto& c : cases) {
    auto answer = run(c.command, c.args);
    EXPECT_EQ(answer.rejected, c.error) << c.command;
    EXPECT_FALSE(answer.resolved) << c.command;
  }
  EXPECT_TRUE(listened.empty());
  EXPECT_TRUE(sent.empty());
}

TEST_F(EventCommands, EmitSendsThePayloadToTheWindows) {
  EXPECT_EQ(run("plugin:event|emit", R"({"event":"a","payload":{"b":2,"a":[1]}})").resolved,
            "null");
  EXPECT_EQ(run("plugin:event|emit_to", R"({"event":"c","target":"wall-0"})").resolved, "null");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].event, "a");
  // The payload is rewritten compactly with object keys sorted, so {"b":2,"a":[1]} is sent as
  // {"a":[1],"b":2}.
  EXPECT_EQ(sent[0].payload, R"({"a":[1],"b":2})");
  EXPECT_EQ(sent[1].event, "c");
  // A missing payload is sent as the JSON text "null".
  EXPECT_EQ(sent[1].payload, "null");

  send_failure = "the event payload is not JSON";
  // The send callback's failure text becomes the rejection text unchanged.
  EXPECT_EQ(run("plugin:event|emit", R"({"event":"a"})").rejected, "the event payload is not JSON");
}

TEST_F(EventCommands, OtherShellCommandsAreNotFound) {
  // The not-found message quotes the full command as given, even the bare "plugin:".
  for (const char* command : {"plugin:event|bogus", "plugin:window|close", "plugin:"}) {
    EXPECT_EQ(run(command, R"({"event":"a"})").rejected,
              "Command " + std::string(command) + " not found");
  }
  EXPECT_TRUE(listened.empty());
  EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace vantello
