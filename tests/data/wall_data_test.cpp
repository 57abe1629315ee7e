/*
 * Tests fetch_wall_data against loopback servers. A fixture gives each test a fresh temporary root
 * and a cache folder beneath it, and helpers seed cached copies with chosen modification times and
 * set what a TestSite answers. Each test then checks the returned value or error text, the
 * requests the site saw, and what remains in the cache. Parameterized suites cover freshness
 * limits and the fallback to stale copies. Other tests use RawSite for malformed or stalled
 * replies, and fetch_guarded runs the job on its own thread so that hangs on special files do not
 * stop the whole run.
 */
#include "data/wall_data.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>

#include "test_server.hpp"

namespace vantello {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::closed_port;
using testing_support::RawSite;
using testing_support::TestSite;

// The two values differ, so a test can tell whether a result came from the cached copy or from the
// site.
constexpr const char* kCachedValue = R"({"from":"cache"})";
constexpr const char* kSiteValue = R"({"from":"site"})";

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Reads every byte; a missing file yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WallData : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in the buffer itself, so pattern becomes the name of the unique
    // folder it created.
    std::string pattern = (fs::temp_directory_path() / "wall-data-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The cache folder is not created here; cache() and the job under test create it when they
    // need it.
    cache_ = root_ / "app.vantello.desktop" / "wall";
  }
  void TearDown() override { fs::remove_all(root_); }

  // With these 1 s values, StalledAnswersEndAtTheLimits expects a stall to end after at least 1 s
  // and in less than 2 s.
  DataSource source(const std::string& site) const { return {site, 1s, 1s}; }

  // A cached copy last written `age` ago (a negative age lies in the future).
  void cache(const std::string& name, const std::string& text, std::chrono::seconds age) {
    const fs::path file = cache_ / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    // Setting the time to now minus age gives the copy exactly that age; for example, -3'600s
    // dates it an hour into the future.
    fs::last_write_time(file, std::chrono::file_clock::now() - age);
  }

  void serve(TestSite& site, int status, std::string body) {
    // status and body are captured by value, because the handler runs later on the server thread.
    site.answer([status, body](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content(body, "application/json");
    });
  }

  fs::path root_;
  fs::path cache_;
};

TEST(WallCacheFolder, JoinsLocalFolderIdentifierAndWall) {
  // Without a local folder there is no cache folder at all.
  EXPECT_EQ(wall_cache_folder(std::nullopt, "app.vantello.desktop"), std::nullopt);
  EXPECT_EQ(wall_cache_folder(fs::path("/home/u/.local/share"), "app.vantello.desktop"),
            fs::path("/home/u/.local/share/app.vantello.desktop/wall"));
}

struct Freshness {
  std::string requested;
  std::string cached_as;
  std::chrono::seconds age;
  bool from_cache;
};

// gtest uses PrintTo to show the case in failure messages.
void PrintTo(const Freshness& c, std::ostream* os) {
  *os << c.requested << " aged " << c.age.count() << " s";
}

class WallDataFreshness : public WallData, public testing::WithParamInterface<Freshness> {};

// The limits sit at the boundaries. index.json is still served from the cache at 21'599 s but
// fetched again at 21'600 s (six hours). The cloud/ name keeps its copy up to 604'799 s and is
// fetched at 604'800 s (seven days).
TEST_P(WallDataFreshness, ServesCacheOnlyWhileFresh) {
  const auto& c = GetParam();
  TestSite site;
  serve(site, 200, kSiteValue);
  cache(c.cached_as, kCachedValue, c.age);
  auto value = fetch_wall_data(cache_, c.requested, source(site.base()));
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(*value, c.from_cache ? kCachedValue : kSiteValue);
  // A fresh copy means no request reaches the site at all.
  EXPECT_EQ(site.requests().size(), c.from_cache ? 0u : 1u);
  if (!c.from_cache) {
    // The request path uses the cached name, so "./index.json" is requested as
    // /wall/data/index.json.
    EXPECT_EQ(site.requests()[0].path, "/wall/data/" + c.cached_as);
    // A download overwrites the stale copy with the site's body.
    EXPECT_EQ(read_file(cache_ / c.cached_as), kSiteValue);
  }
}

// The -3'600s case shows that a copy dated in the future counts as stale.
INSTANTIATE_TEST_SUITE_P(
    Ages, WallDataFreshness,
    testing::Values(Freshness{"index.json", "index.json", 21'599s, true},
                    Freshness{"index.json", "index.json", 21'600s, false},
                    Freshness{"cloud/de_dust2.json", "cloud/de_dust2.json", 604'799s, true},
                    Freshness{"cloud/de_dust2.json", "cloud/de_dust2.json", 604'800s, false},
                    Freshness{"index.json", "index.json", -3'600s, false},
                    // The same file as "index.json", held to the longer limit.
                    Freshness{"./index.json", "index.json", 21'600s, true},
                    Freshness{"./index.json", "index.json", 604'800s, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct Fallback {
  std::string label;
  int status;  // 0: nothing listens
  std::string body;
  std::optional<std::string> cached;  // written 30 days ago
  std::string expected;               // a value, or an error text (prefix for "network: ")
  bool error;
};

void PrintTo(const Fallback& c, std::ostream* os) {
  *os << c.label;
}

class WallDataFallback : public WallData, public testing::WithParamInterface<Fallback> {};

// Copies are 30 days old, which is past every freshness limit in the Ages cases, so any value
// taken from them here is a fallback.
TEST_P(WallDataFallback, FallsBackToAnyCachedCopyExceptForBadJson) {
  const auto& c = GetParam();
  TestSite site;
  serve(site, c.status, c.body);
  if (c.cached) cache("index.json", *c.cached, 30 * 24h);
  // Status 0 sends the job to a closed port, so the connection is refused.
  const std::string base =
      c.status == 0 ? "http://127.0.0.1:" + std::to_string(closed_port()) : site.base();
  auto value = fetch_wall_data(cache_, "index.json", source(base));
  if (c.error) {
    ASSERT_FALSE(value.ok()) << *value;
    // Only a prefix is compared, because network errors continue with text from the HTTP library.
    EXPECT_EQ(value.error().substr(0, c.expected.size()), c.expected);
    // The error must stay on one line even when the body has one, as in "<html>\n</html>".
    EXPECT_EQ(value.error().find('\n'), std::string::npos);
  } else {
    ASSERT_TRUE(value.ok()) << value.error();
    EXPECT_EQ(*value, c.expected);
  }
  if (c.cached) {
    EXPECT_EQ(read_file(cache_ / "index.json"), *c.cached);  // never touched
  }
}

// A refused connection or a 404 falls back to an old copy. A 200 with unparsable JSON does not
// fall back, and neither does a refused connection when the copy itself is not valid JSON.
INSTANTIATE_TEST_SUITE_P(
    Failures, WallDataFallback,
    testing::Values(Fallback{"NotFoundWithCopy", 404, "", kCachedValue, kCachedValue, false},
                    Fallback{"NotFoundWithoutCopy", 404, "", std::nullopt,
                             "index.json: HTTP 404 Not Found", true},
                    Fallback{"ServerError", 503, "", std::nullopt,
                             "index.json: HTTP 503 Service Unavailable", true},
                    Fallback{"UnknownStatus", 599, "", std::nullopt,
                             "index.json: HTTP 599 <unknown status code>", true},
                    Fallback{"NoContent", 204, "", std::nullopt,
                             "index.json: EOF while parsing a value at line 1 column 1", true},
                    Fallback{"MarkupWithCopy", 200, "<html>\n</html>", kCachedValue,
                             "index.json: expected value at line 1 column 1", true},
                    Fallback{"RefusedWithCopy", 0, "", kCachedValue, kCachedValue, false},
                    Fallback{"RefusedWithoutCopy", 0, "", std::nullopt, "network: ", true},
                    Fallback{"RefusedWithBrokenCopy", 0, "", std::string("{\"a\":"),
                             "network: ", true}),
    [](const auto& info) { return info.param.label; });

TEST_F(WallData, RefusesBadNamesBeforeTouchingAnything) {
  TestSite site;
  serve(site, 200, kSiteValue);
  // The list covers a parent step, an absolute path, an uppercase extension, a space and a colon.
  for (const std::string name :
       {"../x.json", "/index.json", "index.JSON", "a b.json", "a:b.json"}) {
    auto value = fetch_wall_data(cache_, name, source(site.base()));
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.error(), "bad path: " + name);
  }
  EXPECT_TRUE(site.requests().empty());
  // A rejected name creates no folders.
  EXPECT_FALSE(fs::exists(root_ / "app.vantello.desktop"));
}

TEST_F(WallData, SendsPlainGetWithOwnAgentAndSharesConnections) {
  TestSite site;
  site.answer([](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/wall/data/old.json") {
      response.status = 302;
      response.set_header("Location", "/wall/data/new.json");
      return;
    }
    response.set_content("[1]", "application/json");
  });
  for (const char* name : {"a.json", "old.json", "b.json"}) {
    auto value = fetch_wall_data(cache_, name, source(site.base()));
    ASSERT_TRUE(value.ok()) << value.error();
    EXPECT_EQ(*value, "[1]");
  }
  const auto seen = site.requests();
  // Three names make four requests, because old.json is redirected and its follow-up to new.json
  // is the third.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2].path, "/wall/data/new.json");
  for (const auto& request : seen) {
    EXPECT_EQ(request.headers.find("User-Agent")->second, "VANTELLO-Desktop/0.3.0");
    EXPECT_EQ(request.headers.find("Accept")->second, "*/*");
    EXPECT_EQ(request.headers.count("Accept-Encoding"), 0u);
    EXPECT_EQ(request.headers.count("Cookie"), 0u);
    // The same client port on every request shows that a single connection was reused.
    EXPECT_EQ(request.remote_port, seen[0].remote_port) << "a new connection per request";
  }
  // The copy is stored under the name asked for, not under the redirect target.
  EXPECT_EQ(read_file(cache_ / "old.json"), "[1]");
}

TEST_F(WallData, DeclaredLengthIsCheckedBeforeTheBody) {
  // 64 MiB. A declared length equal to the limit passes the size check and then fails only as a
  // network error when the body ends early; one byte more is too large. 9223372036854775808 is
  // 2^63, one past the largest signed 64-bit value, and the 30-digit value overflows any integer.
  // "7x" is not a number at all and ends in a network error.
  const std::string limit = std::to_string(64ull * 1024 * 1024);
  struct Case {
    std::string declared;
    std::string error;  // a prefix for "network: "
  };
  // Each declares its length, sends a few bytes and hangs up.
  const Case cases[] = {
      {limit, "network: "},
      {std::to_string(64ull * 1024 * 1024 + 1), "big.json: too large"},
      {"9223372036854775808", "big.json: too large"},
      {"999999999999999999999999999999", "big.json: too large"},
      {"7x", "network: "},
  };
  for (const Case& c : cases) {
    RawSite site("HTTP/1.1 200 OK\r\nContent-Length: " + c.declared + "\r\n\r\n[1,2,3]", 0ms);
    auto value = fetch_wall_data(cache_, "big.json", source(site.base()));
    ASSERT_FALSE(value.ok()) << c.declared << ": " << *value;
    EXPECT_EQ(value.error().substr(0, c.error.size()), c.error) << c.declared;
  }
  cache("big.json", kCachedValue, 30 * 24h);
  // A declaration that is too large still falls back to an existing copy.
  RawSite site("HTTP/1.1 200 OK\r\nContent-Length: 999999999999999999999999999999\r\n\r\n[1]", 0ms);
  auto value = fetch_wall_data(cache_, "big.json", source(site.base()));
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(*value, kCachedValue);
}

TEST_F(WallData, OnlyTheFiveRedirectsAreFollowedAndOnlyTenTimes) {
  struct Case {
    int status;
    std::string location;  // "" sends an empty Location
    std::string expected;  // a value, or the error
  };
  const Case cases[] = {
      {301, "/ok", "[1]"},
      {302, "/ok", "[1]"},
      {303, "/ok", "[1]"},
      {307, "/ok", "[1]"},
      {308, "/ok", "[1]"},
      {301, "", "r.json: HTTP 301 Moved Permanently"},
      {302, "ftp://127.0.0.1/ok", "r.json: HTTP 302 Found"},
      {300, "/ok", "r.json: HTTP 300 Multiple Choices"},
      {304, "/ok", "r.json: HTTP 304 Not Modified"},
      {305, "/ok", "r.json: HTTP 305 Use Proxy"},
      {302, "/hop/9", "[1]"},
      {302, "/hop/10",
       "network: Number of redirects hit maximum amount: Maximum (10) redirects followed"},
  };
  // The handler reads the row on the server thread while the loop below changes it, so the pointer
  // is atomic.
  std::atomic<const Case*> row{nullptr};
  TestSite site;
  site.answer([&row](const httplib::Request& request, httplib::Response& response) {
    const Case& c = *row.load();
    if (request.path == "/wall/data/r.json") {
      response.status = c.status;
      response.set_header("Location", c.location);
    } else if (request.path.starts_with("/hop/")) {
      // "/hop/<n>" redirects n more times before "/ok", so "/hop/9" makes ten in all.
      const int left = std::stoi(request.path.substr(5)) - 1;
      response.status = 302;
      response.set_header("Location", left == 0 ? "/ok" : "/hop/" + std::to_string(left));
    } else {
      response.set_content("[1]", "application/json");
    }
  });
  for (const Case& c : cases) {
    row = &c;
    fs::remove_all(cache_);  // no earlier row's copy to serve
    auto value = fetch_wall_data(cache_, "r.json", source(site.base()));
    // A value and an error text are compared against the same expected string, so each row can
    // expect either.
    EXPECT_EQ(value.ok() ? *value : value.error(), c.expected) << c.status << " " << c.location;
  }
}

// 200'000 six-byte items plus the brackets make 1'200'003 bytes. With no Content-Length, the end
// of the body is known only when the server closes the connection.
TEST_F(WallData, BodyOfUndeclaredLengthIsReadWhole) {
  std::string body = "[";
  for (int i = 0; i < 200'000; ++i) body += "12345,";
  body += "0]";
  RawSite site("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, 0ms);
  auto value = fetch_wall_data(cache_, "long.json", source(site.base()));
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(*value, body);
}

TEST_F(WallData, StalledAnswersEndAtTheLimits) {
  struct Stall {
    std::string reply;
    std::string error;
  };
  for (const Stall& stall :
       {Stall{"", "network: operation timed out while waiting for the response"},
        Stall{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[1,",
              "network: operation timed out while reading the body"}}) {
    // The server closes after 1.5 s. An error between 1 s and 2 s therefore comes from the job's
    // own 1 s limits, not from the hang-up.
    RawSite site(stall.reply, 1500ms);
    const auto start = std::chrono::steady_clock::now();
    auto value = fetch_wall_data(cache_, "slow.json", source(site.base()));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(value.error(), stall.error);
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 2s);
  }
}

TEST_F(WallData, BrokenBodyFallsBackToTheCopy) {
  // A body that declares 100 bytes but sends 3 is broken. Without a copy this is a network error;
  // with a copy, the copy is served.
  RawSite site("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[1,", 0ms);
  auto without = fetch_wall_data(cache_, "cut.json", source(site.base()));
  ASSERT_FALSE(without.ok());
  EXPECT_EQ(without.error().substr(0, 9), "network: ");
  cache("cut.json", kCachedValue, 30 * 24h);
  auto with = fetch_wall_data(cache_, "cut.json", source(site.base()));
  ASSERT_TRUE(with.ok()) << with.error();
  EXPECT_EQ(*with, kCachedValue);
}

// The job's answer as "value <text>" or "error <text>". The job runs on a thread of its own: one
// that throws fails the case rather than the run, and one that hangs opening a pipe for reading is
// given writers until it lets go, then reported.
std::string fetch_guarded(const fs::path& cache, const std::string& name,
                          const DataSource& source) {
  // The lambda captures by reference. Every path out of the function waits for the job through
  // get(), so the references outlive it.
  auto job = std::async(std::launch::async, [&]() -> std::string {
    try {
      auto got = fetch_wall_data(cache, name, source);
      return got.ok() ? "value " + *got : "error " + got.error();
    } catch (const std::exception& e) {
      return std::string("threw ") + e.what();
    }
  });
  if (job.wait_for(10s) == std::future_status::ready) return job.get();
  // A non-blocking open for writing on a FIFO succeeds only while a reader is waiting. Each
  // success completes the job's blocked open for reading, and the writer is closed right away.
  while (job.wait_for(100ms) != std::future_status::ready) {
    const int writer = ::open((cache / name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  return "blocked, then " + job.get();
}

TEST_F(WallData, AnEntryThatIsNotARegularFileIsNoCachedCopy) {
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;
  };
  // Each kind of entry is tried with a site answering 200 and with one answering 404.
  const Case cases[] = {
      {"folder", [](const fs::path& f) { fs::create_directories(f / "x.json"); }},
      {"pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      // Opens, but every read fails: address 0 of a process is never mapped.
      {"read fails", [](const fs::path& f) { fs::create_symlink("/proc/self/mem", f); }},
      {"dangling link", [](const fs::path& f) { fs::create_symlink(f.string() + ".gone", f); }},
  };
  TestSite site;
  for (const Case& c : cases) {
    for (const int status : {200, 404}) {
      fs::remove_all(cache_);
      fs::create_directories(cache_ / "m");
      c.make(cache_ / "m" / "e.json");
      serve(site, status, kSiteValue);
      // The site's request log grows across cases, so the count is taken before each fetch.
      const auto asked = site.requests().size();
      // A 200 is served and replaces the entry. A 404 is an error, because none of these entries
      // counts as a cached copy.
      EXPECT_EQ(fetch_guarded(cache_, "m/e.json", source(site.base())),
                status == 200 ? std::string("value ") + kSiteValue
                              : std::string("error m/e.json: HTTP 404 Not Found"))
          << c.label << ", site answers " << status;
      EXPECT_EQ(site.requests().size(), asked + 1) << c.label << ", site answers " << status;
      // A store that could not replace the entry leaves nothing of its own behind.
      for (const auto& entry : fs::directory_iterator(cache_ / "m")) {
        EXPECT_EQ(entry.path().filename(), "e.json") << c.label << ", site answers " << status;
      }
    }
  }
}

TEST_F(WallData, ANameWhoseCopyBecameAFolderIsDownloaded) {
  TestSite site;
  serve(site, 200, "[6]");
  EXPECT_EQ(fetch_guarded(cache_, "ok6.json/x.json", source(site.base())), "value [6]");
  EXPECT_EQ(fetch_guarded(cache_, "ok6.json", source(site.base())), "value [6]");
  serve(site, 503, "");
  // With the site failing, the folder is not offered as a copy, so the error comes through.
  EXPECT_EQ(fetch_guarded(cache_, "ok6.json", source(site.base())),
            "error ok6.json: HTTP 503 Service Unavailable");
  EXPECT_EQ(site.requests().size(), 3u);
  // The folder and the file inside it are left as they were.
  EXPECT_EQ(read_file(cache_ / "ok6.json" / "x.json"), "[6]");
}

TEST_F(WallData, UnwritableCacheStillServesEveryDownload) {
  TestSite site;
  serve(site, 200, "{\"b\":1,\"a\":2}");
  std::ofstream(root_ / "file") << "x";
  // A folder cannot be created beneath a regular file, so storing always fails here.
  const fs::path cache_under_file = root_ / "file" / "wall";
  for (int call = 0; call < 2; ++call) {
    auto value = fetch_wall_data(cache_under_file, "index.json", source(site.base()));
    ASSERT_TRUE(value.ok()) << value.error();
    // The returned value is rewritten in compact form with its keys sorted, even though nothing is
    // stored.
    EXPECT_EQ(*value, "{\"a\":2,\"b\":1}");
  }
  // Two calls make two requests, because no copy could be kept.
  EXPECT_EQ(site.requests().size(), 2u);
}

TEST_F(WallData, StoresTheBodyAsReceived) {
  TestSite site;
  const std::string body = "{ \"z\": 1,\n  \"a\": [1.50, -0] }\n";
  serve(site, 200, body);
  for (const char* name : {".json", "s/m1/r//2.json"}) {
    auto value = fetch_wall_data(cache_, name, source(site.base()));
    ASSERT_TRUE(value.ok()) << value.error();
    // The value is rewritten compactly with sorted keys, while numbers keep their written form
    // ("1.50", "-0").
    EXPECT_EQ(*value, R"({"a":[1.50,-0],"z":1})");
    // The stored copy keeps the body's exact bytes, whitespace included.
    EXPECT_EQ(read_file(cache_ / name), body);
  }
  for (const auto& entry : fs::recursive_directory_iterator(cache_)) {
    // No leftover .part file may stay in the cache after a successful store.
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  }
}

TEST_F(WallData, ConcurrentRequestsForOneMissingFileEachGetTheirOwnAndTheCopyIsOneWhole) {
  TestSite site;
  // Same length, different bytes: a mixed copy would hold parts of both.
  std::string bodies[2];
  // Each item is "{\"k\":0}," or "{\"k\":1}," (8 bytes each), so the two bodies have equal length.
  for (int b = 0; b < 2; ++b) {
    bodies[b] = "[";
    for (int i = 0; i < 100'000; ++i) bodies[b] += "{\"k\":" + std::to_string(b) + "},";
    bodies[b] += "0]";
  }
  std::mutex mutex;
  std::condition_variable both_arrived;
  int arrived = 0;
  // Each call waits up to 900 ms for the other request, so the two downloads overlap. The arrival
  // order picks the body: the first arrival gets bodies[0], the second bodies[1].
  site.answer([&](const httplib::Request&, httplib::Response& response) {
    std::unique_lock lock(mutex);
    const int mine = arrived++;
    both_arrived.notify_all();
    both_arrived.wait_for(lock, 900ms, [&] { return arrived >= 2; });
    response.set_content(bodies[mine % 2], "application/json");
  });
  // Both results start as failures and are overwritten by the threads.
  Result<std::string> first = fail("not run"), second = fail("not run");
  std::thread a([&] { first = fetch_wall_data(cache_, "p/1/m.json", source(site.base())); });
  std::thread b([&] { second = fetch_wall_data(cache_, "p/1/m.json", source(site.base())); });
  a.join();
  b.join();
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  // Each caller gets its own download rather than the other's.
  EXPECT_NE(*first, *second);
  for (const std::string* got : {&*first, &*second}) {
    EXPECT_TRUE(*got == bodies[0] || *got == bodies[1]);
  }
  EXPECT_EQ(site.requests().size(), 2u);
  const std::string copy = read_file(cache_ / "p/1/m.json");
  // Whichever store finished last, the copy must be one whole body, never a mix of the two.
  EXPECT_TRUE(copy == bodies[0] || copy == bodies[1]) << copy.substr(0, 40);
}

}  // namespace
}  // namespace vantello
