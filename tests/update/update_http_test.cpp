/*
 * Checks update_get against a local test site serving a plain file, a redirect to it, a redirect
 * with an empty Location and a missing path. Each case expects its final status and body. A body
 * limit one byte below the file's size yields the error "<url>: too large" instead of an answer.
 * Every request the site records must carry the given Accept and User-Agent headers.
 */
#include "update/update_http.hpp"

#include <gtest/gtest.h>

#include "test_server.hpp"

namespace vantello {
namespace {

using testing_support::TestSite;

TEST(UpdateHttp, AnswersFinalStatusesAndHoldsBodiesToTheirLimit) {
  TestSite site;
  site.answer([](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/moved") {
      response.status = 308;
      response.set_header("Location", "/file");
    } else if (request.path == "/nowhere") {
      response.status = 301;
      response.set_header("Location", "");
    } else if (request.path == "/file") {
      response.set_content("0123456789", "application/octet-stream");
    } else {
      response.status = 404;
    }
  });
  struct Case {
    const char* path;
    std::uint64_t max_body;
    long status;  // 0: a failure
    std::string body;
  };
  // The 10-byte file passes with max_body 10 and fails with 9, so a body exactly at the limit is
  // admitted. The 301 with an empty Location is expected back as the final answer, with an empty
  // body.
  const Case cases[] = {
      {"/file", 10, 200, "0123456789"}, {"/moved", 10, 200, "0123456789"}, {"/file", 9, 0, ""},
      {"/nowhere", 10, 301, ""},        {"/missing", 10, 404, ""},
  };
  for (const Case& c : cases) {
    auto answer =
        update_get(site.base() + c.path, "application/octet-stream", "VANTELLO-Updater/0.3.0",
                   std::chrono::seconds(5), c.max_body, UpdateRequestLimits{});
    if (c.status == 0) {
      ASSERT_FALSE(answer.ok()) << c.path;
      EXPECT_EQ(answer.error(), site.base() + c.path + ": too large");
      continue;
    }
    ASSERT_TRUE(answer.ok()) << c.path << ": " << answer.error();
    EXPECT_EQ(answer->status, c.status) << c.path;
    EXPECT_EQ(answer->body, c.body) << c.path;
  }
  // Every hop carries the updater's own headers.
  for (const auto& request : site.requests()) {
    EXPECT_EQ(request.headers.find("Accept")->second, "application/octet-stream") << request.path;
    EXPECT_EQ(request.headers.find("User-Agent")->second, "VANTELLO-Updater/0.3.0") << request.path;
  }
}

}  // namespace
}  // namespace vantello
