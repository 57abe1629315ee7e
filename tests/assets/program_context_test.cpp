/*
 * Checks that build_program_context fills the AppContext with the same bridge scripts, default
 * window icon, page grant and page-serving function that the asset and bridge modules provide on
 * their own.
 */
#include "app/program_context.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/default_window_icon.hpp"
#include "shell/bridge/page_bridge_scripts.hpp"

namespace vantello {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shell takes everything about the pages from the context alone, so the context must carry it.
TEST(ProgramContext, CarriesGrantScriptsIconAndPageFiles) {
  const AppContext context = build_program_context();

  ASSERT_EQ(context.page_bridge_scripts.size(), page_bridge_scripts().size());
  for (std::size_t i = 0; i < context.page_bridge_scripts.size(); ++i) {
    EXPECT_EQ(context.page_bridge_scripts[i], page_bridge_scripts()[i]) << i;
  }

  ASSERT_TRUE(context.default_window_icon.has_value());
  EXPECT_EQ(context.default_window_icon->pixels, default_window_icon()->pixels);

  ASSERT_TRUE(context.page_grant);
  // The origin is built from the context's own scheme, so the test follows whatever scheme
  // page_files declares.
  const std::string origin = context.page_files.scheme + "://localhost";
  struct Case {
    const char* label;
    std::string address;
    const char* command;
    bool allowed;
  };
  // A sample of the grant: plugin commands need one of our windows and our origin, autostart is
  // refused even then, and a program command such as wall_data passes from any window and address.
  for (const Case& tc :
       {Case{"settings", origin + "/en/wall.html", "plugin:event|listen", true},
        Case{"wall-1", origin + "/en/wall.html", "plugin:event|listen", true},
        Case{"wall-1", "https://elsewhere.test/", "plugin:event|listen", false},
        Case{"settings", origin + "/en/wall.html", "plugin:autostart|enable", false},
        Case{"other", "https://elsewhere.test/", "wall_data", true}}) {
    EXPECT_EQ(context.page_grant(tc.label, tc.address, tc.command, origin).ok(), tc.allowed)
        << tc.label << " " << tc.address << " " << tc.command;
  }

  ASSERT_TRUE(context.page_files.serve);
  // A query and fragment in the address must not stop the page from being found.
  const PageResponse page = context.page_files.serve(origin + "/en/wall.html?sid=1#x");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html");
  // The body must equal the built file in dist/ byte for byte.
  EXPECT_EQ(page.body, read_file(std::filesystem::path(VANTELLO_DIST_DIR) / "en/wall.html"));
}

}  // namespace
}  // namespace vantello
