#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_context.hpp"
#include "harness.hpp"
#include "lib/commands.hpp"

namespace vantello {
namespace {

using testing_support::Harness;

// The dispatcher and the program's page grant read one table: a command is dispatched exactly
// when every page, in any window and from any address, is granted it; names close to ours are
// neither. The thread column decides whether the shell's main thread answers or a worker does.
TEST(CommandTable, DispatchAndGrantAgreeForEveryName) {
  const AppContext context = build_program_context();
  const std::string origin = context.page_files.scheme + "://localhost";

  std::vector<std::string> names;
  for (const PageCommand& command : page_commands()) names.emplace_back(command.name);
  const std::size_t dispatched_names = names.size();
  for (const char* near :
       {"Apply_Wallpaper", "apply_wallpaper ", "wall-data", "open_sites", "WALL_DATA", ""})
    names.emplace_back(near);

  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    SCOPED_TRACE("command `" + name + "`");
    Harness h;
    App& app = h.with_state();
    auto responder = std::make_shared<fakes::FakeResponder>();
    CommandRequest request{name, json::Object{}, "settings", responder};
    const bool dispatched = dispatch_command(app, request);
    EXPECT_EQ(dispatched, i < dispatched_names);
    if (dispatched) {
      const bool on_worker = page_commands()[i].thread == CommandThread::worker;
      EXPECT_EQ(h.runtime.pending_tasks(), on_worker ? 1u : 0u);
      EXPECT_EQ(responder->answered(), !on_worker);
    }

    for (const char* label : {"settings", "wall-0", "wall-12", "probe"}) {
      for (const std::string& page :
           {origin + "/en/wall.html", std::string("https://elsewhere.test/")}) {
        EXPECT_EQ(context.page_grant(label, page, name, origin).ok(), dispatched)
            << label << " " << page;
      }
    }
  }
}

}  // namespace
}  // namespace vantello
