/*
 * Tests the shared HTTP client against local servers: a raw one that answers with fixed bytes, so
 * heads no library would send can be tried, and a handler-based one for ordinary replies and
 * redirects. Each case sends a request through shared_http_client().get and checks the outcome,
 * the body and the network error text.
 */
#include "net/http_client.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "test_server.hpp"

namespace vantello {
namespace {

using namespace std::chrono_literals;
using testing_support::RawSite;
using testing_support::TestSite;
using Outcome = HttpResponse::Outcome;

// Two-second waits make a stalled server fail the case instead of hanging it; max_body is the byte
// limit the client holds the body to.
HttpRequest request_to(const std::string& url, std::uint64_t max_body) {
  HttpRequest request;
  request.url = url;
  request.limits.headers = 2s;
  request.limits.body = 2s;
  request.limits.max_body = max_body;
  return request;
}

TEST(HttpClient, BodiesAreHeldToTheLimitWithOrWithoutADeclaredLength) {
  struct Case {
    const char* label;
    std::string head;  // the reply's head, up to the blank line
    std::size_t body_size;
    Outcome outcome;
  };
  // With a limit of 1000, a declared 1001 is refused from the head, while an undeclared body can
  // only be caught by counting what arrives; a 30-digit length is too large, not malformed.
  const Case cases[] = {
      {"declared at the limit", "Content-Length: 1000\r\n", 1000, Outcome::body},
      {"declared past the limit", "Content-Length: 1001\r\n", 1001, Outcome::too_large},
      {"undeclared at the limit", "Connection: close\r\n", 1000, Outcome::body},
      {"undeclared past the limit", "Connection: close\r\n", 1001, Outcome::too_large},
      {"undeclared far past the limit", "Connection: close\r\n", 300'000, Outcome::too_large},
      {"30 digits", "Content-Length: 999999999999999999999999999999\r\n", 10, Outcome::too_large},
      {"malformed", "Content-Length: 10x\r\n", 10, Outcome::network},
      {"two lengths", "Content-Length: 10\r\nContent-Length: 11\r\n", 10, Outcome::network},
  };
  for (const Case& c : cases) {
    const std::string body(c.body_size, '7');
    RawSite site("HTTP/1.1 200 OK\r\n" + c.head + "\r\n" + body, 0ms);
    const HttpResponse got = shared_http_client().get(request_to(site.base() + "/x", 1000));
    EXPECT_EQ(got.outcome, c.outcome) << c.label << ": " << got.network_error;
    // Any outcome but body leaves the body empty, so nothing partial is handed back.
    EXPECT_EQ(got.body, c.outcome == Outcome::body ? body : "") << c.label;
  }
}

TEST(HttpClient, ARepeatedLengthCountsByItsNumber) {
  struct Case {
    std::string head;
    std::string error;  // empty: the body arrives
  };
  // Copies are compared by number, so spacing, tabs, the name's case and leading zeros ("0010")
  // don't matter; the error quotes the first two differing values, and two identical malformed
  // copies still fail as malformed.
  const Case cases[] = {
      {"Content-Length: 10\r\nContent-Length: 10\r\n", ""},
      {"Content-Length: 10\r\nContent-Length:10\r\n", ""},
      {"Content-Length:\t10 \r\ncontent-length:  0010\r\n", ""},
      {"Content-Length: 10\r\nContent-Length: 11\r\n",
       "conflicting Content-Length values: 10 and 11"},
      {"Content-Length: 10\r\nContent-Length: 10\r\nContent-Length: 1 0\r\n",
       "conflicting Content-Length values: 10 and 1 0"},
      {"Content-Length: 10x\r\nContent-Length: 10x\r\n", "malformed Content-Length: 10x"},
  };
  const std::string body(10, '7');
  for (const Case& c : cases) {
    RawSite site("HTTP/1.1 200 OK\r\n" + c.head + "\r\n" + body, 0ms);
    const HttpResponse got = shared_http_client().get(request_to(site.base() + "/x", 1000));
    EXPECT_EQ(got.outcome, c.error.empty() ? Outcome::body : Outcome::network) << c.head;
    EXPECT_EQ(got.network_error, c.error) << c.head;
    EXPECT_EQ(got.body, c.error.empty() ? body : "") << c.head;
  }
}

TEST(HttpClient, AThrowInsideATransferEndsItAsANetworkFailure) {
  // A length no string can hold, under a limit that lets it through: making room throws inside
  // libcurl's header callback.
  RawSite site("HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551000\r\n\r\n[1]", 0ms);
  // ~0ull lifts the limit to the largest 64-bit value, so this length passes the check and only
  // making room for it fails.
  const HttpResponse got = shared_http_client().get(request_to(site.base() + "/x", ~0ull));
  EXPECT_EQ(got.outcome, Outcome::network);
  // rfind at position 0 checks only that the message starts with this prefix.
  EXPECT_EQ(got.network_error.rfind("transfer aborted: ", 0), 0u) << got.network_error;
  // The client is still whole.
  TestSite after;
  after.answer(
      [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
  EXPECT_EQ(shared_http_client().get(request_to(after.base() + "/y", 1000)).body, "ok");
}

TEST(HttpClient, ManyThreadsShareTheClient) {
  TestSite site;
  site.answer([](const httplib::Request& request, httplib::Response& response) {
    // "/hop7" answers 307 to "/end7", so odd rounds follow a redirect yet must still end with
    // "/end" plus the thread's index.
    if (request.path.starts_with("/hop")) {
      response.status = 307;
      response.set_header("Location", "/end" + request.path.substr(4));
      return;
    }
    response.set_content(request.path, "text/plain");
  });
  constexpr int kThreads = 16;
  std::vector<std::string> bodies(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round) {
        const std::string path = (round % 2 ? "/hop" : "/end") + std::to_string(i);
        HttpResponse got = shared_http_client().get(request_to(site.base() + path, 1000));
        // Each thread writes only its own slot, and only on a mismatch, keeping the body and error
        // so the failure shows what arrived.
        if (got.body != "/end" + std::to_string(i)) bodies[i] = got.body + got.network_error;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(bodies[i], "") << "thread " << i;
}

}  // namespace
}  // namespace vantello
