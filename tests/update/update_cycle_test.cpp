/*
 * Drives check_and_install end to end against a local HTTP test site, with fake shell, platform
 * and runtime objects recording what the cycle does. The fixture makes a private temporary root
 * and routes the manifest path to a configurable status and body, with every other path served
 * from the files map. It builds a fresh App for each cycle, trusting the release key; the running
 * version is 0.3.0, as the cases and the User-Agent show. Tests check the outcome, the paths
 * requested, installer starts, shell calls, whether anything was written, and the codes passed to
 * the injected end_process.
 */
#include "update/update_cycle.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fake_platform.hpp"
#include "fake_shell.hpp"
#include "lib/built_in_context.hpp"
#include "manual_runtime.hpp"
#include "platform/linux/linux_platform.hpp"
#include "release_signing.hpp"
#include "test_server.hpp"
#include "zip_archive.hpp"

namespace vantello {
namespace {

using testing_support::closed_port;
using testing_support::other_key;
using testing_support::release_key;
using testing_support::TestSite;
using testing_support::zip_archive;

// Requests for this path are answered from manifest_status and manifest; every other path comes
// from files.
constexpr const char* kManifestPath = "/download/update.json";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes differ per version so a signature binds an installer to one version, and the leading MZ
// gets them recognised as an exe.
std::string installer_for(std::string_view version) {
  return "MZ installer " + std::string(version);
}

class UpdateCycle : public ::testing::Test {
 protected:
  // The test seed plus this object's address names the folder, so fixtures in one run, or runs
  // side by side, keep separate roots.
  UpdateCycle() {
    temp_root = std::filesystem::temp_directory_path() /
                ("vantello-update-test-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(temp_root);
    options.temp_root = temp_root;
    // The injected end records the code instead of ending the process, and notes whether clean-up
    // had already been called, so tests can check the order.
    options.end_process = [this](int code) {
      ended.push_back(code);
      cleaned_before_end = has_call("clean up");
    };
    site.answer([this](const httplib::Request& request, httplib::Response& response) {
      if (request.path == kManifestPath) {
        response.status = manifest_status;
        // A 204 answer carries no body, so no content is set.
        if (manifest_status != 204) response.set_content(manifest, "application/json");
        return;
      }
      auto file = files.find(request.path);
      if (file == files.end()) {
        response.status = 404;
        return;
      }
      response.set_content(file->second, "application/octet-stream");
    });
  }
  ~UpdateCycle() override {
    std::error_code ec;
    std::filesystem::remove_all(temp_root, ec);
  }

  // A fresh App per call means only the fixture's fakes, site and options carry over from one
  // cycle to the next.
  CycleResult run_cycle(std::string base, Platform& on) {
    App app(shell, on,
            std::make_shared<const AppContext>(build_app_context(base, release_key().public_key())),
            runtime, Services{});
    return check_and_install(app, options);
  }
  CycleResult run_cycle(std::string base) { return run_cycle(std::move(base), platform); }
  CycleResult run_cycle() { return run_cycle(site.base()); }

  bool has_call(std::string_view call) {
    for (const auto& c : shell.calls()) {
      if (c == call) return true;
    }
    return false;
  }
  std::vector<std::string> requested_paths() {
    std::vector<std::string> paths;
    for (const auto& r : site.requests()) paths.push_back(r.path);
    return paths;
  }
  // The cycle is given temp_root for its files, so an empty root means nothing reached the disk.
  bool nothing_written() { return std::filesystem::is_empty(temp_root); }

  // A manifest offering `version` at the top level, its installer at /dl/<name> signed for it.
  void offer(std::string_view version, std::string_view name, const std::string& bytes,
             const std::string& signature) {
    // Earlier files stay served unless cleared; the manifest is replaced outright and points at
    // this site's /dl/ path.
    files["/dl/" + std::string(name)] = bytes;
    manifest = R"({"version":")" + std::string(version) + R"(","url":")" + site.base() + "/dl/" +
               std::string(name) + R"(","signature":")" + signature + R"("})";
  }
  // The usual offer: setup.exe signed by the release key for the same version, so it passes
  // verification.
  void offer(std::string_view version, const std::string& bytes) {
    offer(version, "setup.exe", bytes,
          release_key().sign(bytes, "version:" + std::string(version)));
  }

  TestSite site;
  fakes::FakeShell shell;
  fakes::FakePlatform platform;
  fakes::ManualRuntime runtime;
  UpdaterOptions options;
  std::filesystem::path temp_root;
  // Status for manifest requests; 204 means no manifest body is sent.
  int manifest_status = 200;
  std::string manifest;
  std::map<std::string, std::string> files;
  // Codes passed to end_process, in order; empty means the cycle never ended the program.
  std::vector<int> ended;
  bool cleaned_before_end = false;
};

// Running 0.3.0, a manifest offering an equal, older or pre-release version is no update, even
// when no entry fits this build. A newer one with no entry for this build fails. Malformed
// manifests and error statuses fail before any download.
TEST_F(UpdateCycle, DecidesFromTheManifest) {
  const std::string signed_040 = release_key().sign(installer_for("0.4.0"), "version:0.4.0");
  // A platform entry served by this site. It always carries the signature for 0.4.0 over
  // installer_for("0.4.0"), so the url alone differs.
  auto entry = [&](std::string_view name) {
    return R"({"url":")" + site.base() + "/dl/" + std::string(name) + R"(","signature":")" +
           signed_040 + R"("})";
  };
  auto with_platforms = [](std::string_view version, const std::string& platforms) {
    return R"({"version":")" + std::string(version) + R"(","platforms":)" + platforms + "}";
  };
  struct Case {
    const char* name;
    int status;
    std::string body;
    const char* outcome;   // "none", "failure" or "installed"
    const char* download;  // the installer path asked for, if any
  };
  const Case cases[] = {
      {"204", 204, "", "none", nullptr},
      {"equal", 200, R"({"version":"0.3.0","url":"https://dl.test/a","signature":"s"})", "none",
       nullptr},
      {"equal with v", 200, R"({"version":"v0.3.0","url":"https://dl.test/a","signature":"s"})",
       "none", nullptr},
      {"older", 200, R"({"version":"0.2.9","url":"https://dl.test/a","signature":"s"})", "none",
       nullptr},
      {"pre-release of the running version", 200,
       R"({"version":"0.3.0-beta","url":"https://dl.test/a","signature":"s"})", "none", nullptr},
      {"equal, only another platform", 200,
       with_platforms("0.3.0", R"({"windows-x86_64-msi":)" + entry("msi") + "}"), "none", nullptr},
      {"newer, only another platform", 200,
       with_platforms("0.4.0", R"({"windows-x86_64-msi":)" + entry("msi") + "}"), "failure",
       nullptr},
      {"neither platforms nor url", 200, R"({"version":"0.2.0","signature":"s"})", "failure",
       nullptr},
      {"bad pub_date", 200,
       R"({"version":"0.2.0","pub_date":"yesterday","url":"https://dl.test/a","signature":"s"})",
       "failure", nullptr},
      {"not JSON", 200, "<html>", "failure", nullptr},
      {"404", 404, "", "failure", nullptr},
      {"500", 500, "", "failure", nullptr},
      {"both platform keys", 200,
       with_platforms("v0.4.0", R"({"windows-x86_64":)" + entry("plain") +
                                    R"(,"windows-x86_64-nsis":)" + entry("nsis") + "}"),
       "installed", "/dl/nsis"},
      {"plain platform key", 200,
       with_platforms("0.4.0", R"({"windows-x86_64":)" + entry("plain") + "}"), "installed",
       "/dl/plain"},
      {"top-level url", 200,
       R"({"version":"v0.4.0","url":")" + site.base() + R"(/dl/top","signature":")" + signed_040 +
           R"("})",
       "installed", "/dl/top"},
  };
  // All three installer paths serve the same 0.4.0 bytes the shared signature covers.
  files = {{"/dl/nsis", installer_for("0.4.0")},
           {"/dl/plain", installer_for("0.4.0")},
           {"/dl/top", installer_for("0.4.0")}};
  for (const Case& tc : cases) {
    manifest_status = tc.status;
    manifest = tc.body;
    // The site and the platform keep records across cases, so counts are taken first and only the
    // new tail is compared.
    const std::size_t seen = site.requests().size();
    const std::size_t starts = platform.installer_starts().size();
    auto result = run_cycle();
    // A result holds either an error or a bool that is true when an installer was started.
    const std::string outcome = !result.ok() ? "failure" : *result ? "installed" : "none";
    EXPECT_EQ(outcome, tc.outcome) << tc.name << (result.ok() ? "" : ": " + result.error());
    auto paths = requested_paths();
    std::vector<std::string> expected{kManifestPath};
    if (tc.download) expected.push_back(tc.download);
    EXPECT_EQ(std::vector<std::string>(paths.begin() + static_cast<long>(seen), paths.end()),
              expected)
        << tc.name;
    EXPECT_EQ(platform.installer_starts().size() - starts, tc.download ? 1u : 0u) << tc.name;
  }
}

// A v-prefixed version, a patch bump and the build-metadata version 0.3.0+1 are each expected to
// count as newer than the running 0.3.0.
TEST_F(UpdateCycle, ThreeVersionsAboveTheRunningOneAreUpdates) {
  for (const char* version : {"v0.4.0", "0.3.1", "0.3.0+1"}) {
    offer(version, installer_for(version));
    auto result = run_cycle();
    ASSERT_TRUE(result.ok()) << version << ": " << result.error();
    EXPECT_TRUE(*result) << version;
  }
}

TEST_F(UpdateCycle, CleansUpThenStartsTheVerifiedInstallerAndEnds) {
  offer("0.4.0", installer_for("0.4.0"));
  std::vector<std::string> calls_at_start;
  // Snapshots the shell calls at the moment of the start, to show that clean-up came first and
  // nothing else did.
  platform.on_installer_start = [&] { calls_at_start = shell.calls(); };
  auto result = run_cycle();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(*result);  // only because the injected end returns
  // One end, with code 0, after the successful start.
  EXPECT_EQ(ended, std::vector<int>{0});
  EXPECT_TRUE(cleaned_before_end);
  EXPECT_EQ(calls_at_start, std::vector<std::string>{"clean up"});  // the installer finds it done
  EXPECT_FALSE(has_call("restore after clean up"));

  auto starts = platform.installer_starts();
  ASSERT_EQ(starts.size(), 1u);
  // program_existed shows the installer file was on disk when it was started.
  EXPECT_TRUE(starts[0].program_existed);
  EXPECT_EQ(starts[0].program.filename(), "VANTELLO-0.4.0.exe");
  // The installer sits in a folder one level below temp_root. As a raw exe it is named from the
  // fallback base for version 0.4.0.
  EXPECT_EQ(starts[0].program.parent_path().parent_path(), temp_root);
  EXPECT_EQ(read_file(starts[0].program), installer_for("0.4.0"));
  EXPECT_EQ(starts[0].args, (std::vector<std::string>{"/P", "/R"}));

  auto requests = site.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The manifest is asked for as JSON and the installer as octet-stream; both requests carry the
  // updater's name with the running version.
  const char* accepts[] = {"application/json", "application/octet-stream"};
  for (std::size_t i = 0; i < 2; ++i) {
    auto header = [&](const char* name) {
      auto it = requests[i].headers.find(name);
      return it == requests[i].headers.end() ? std::string() : it->second;
    };
    EXPECT_EQ(header("Accept"), accepts[i]);
    EXPECT_EQ(header("User-Agent"), "VANTELLO-Updater/0.3.0");
  }
  // No exit code went through the shell; the ending came only from end_process.
  EXPECT_TRUE(shell.exit_codes().empty());
}

TEST_F(UpdateCycle, InstallsFromArchivesAndPackages) {
  // The same leading bytes the installer file tests use for an msi package, followed by text.
  const std::string msi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + " package";
  const std::string zipped =
      zip_archive({{"notes.txt", "n"}, {"VANTELLO_0.4.0_x64-setup.exe", "MZ zipped"}});
  offer("0.4.0", zipped);
  ASSERT_TRUE(run_cycle().ok());
  offer("0.4.0", msi);
  ASSERT_TRUE(run_cycle().ok());

  // The zipped installer keeps its entry name, while the msi download gets a .msi name; both start
  // with their unpacked bytes.
  auto starts = platform.installer_starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].program.filename(), "VANTELLO_0.4.0_x64-setup.exe");
  EXPECT_EQ(read_file(starts[0].program), "MZ zipped");
  EXPECT_EQ(starts[1].program.extension(), ".msi");
  EXPECT_EQ(read_file(starts[1].program), msi);
  // Each successful start ends the program with code 0.
  EXPECT_EQ(ended, (std::vector<int>{0, 0}));
}

TEST_F(UpdateCycle, RefusesWithoutWritingOrStartingAnything) {
  const std::string bytes = installer_for("0.4.0");
  struct Case {
    const char* name;
    std::string bytes;
    std::string signature;
    bool serve = true;
  };
  // Each refusal (wrong key, wrong version, other bytes, missing file, an archive without an
  // installer, unknown bytes) must fail before anything is written.
  const Case cases[] = {
      {"signed with another key", bytes, other_key().sign(bytes, "version:0.4.0")},
      {"signed for another version", bytes, release_key().sign(bytes, "version:0.3.9")},
      {"not signed for these bytes", bytes, release_key().sign(bytes + "x", "version:0.4.0")},
      {"download missing", bytes, release_key().sign(bytes, "version:0.4.0"), false},
      {"zip without installer", zip_archive({{"setup.txt", "t"}}),
       release_key().sign(zip_archive({{"setup.txt", "t"}}), "version:0.4.0")},
      {"unknown kind", "ELF", release_key().sign("ELF", "version:0.4.0")},
  };
  for (const Case& tc : cases) {
    // Cleared each time so a file served for an earlier case cannot satisfy this one.
    files.clear();
    offer("0.4.0", "setup.exe", tc.bytes, tc.signature);
    // Clearing after the offer leaves a manifest whose installer url answers 404.
    if (!tc.serve) files.clear();
    EXPECT_FALSE(run_cycle().ok()) << tc.name;
    EXPECT_TRUE(nothing_written()) << tc.name;
  }
  // A refused installer is fetched again by the next cycle.
  offer("0.4.0", "setup.exe", bytes, other_key().sign(bytes, "version:0.4.0"));
  // Two new requests (manifest and installer) show that nothing from the refused attempt is kept
  // to skip the download.
  const std::size_t before = requested_paths().size();
  EXPECT_FALSE(run_cycle().ok());
  EXPECT_EQ(requested_paths().size() - before, 2u);

  EXPECT_TRUE(platform.installer_starts().empty());
  EXPECT_TRUE(ended.empty());
  // Clean-up happens only on the way to a start, so refusals never reach it.
  EXPECT_FALSE(has_call("clean up"));
}

TEST_F(UpdateCycle, AnInstallerThatCannotStartLeavesTheProgramRunning) {
  // The fake platform fails the start with this message, and the cycle is expected to return it as
  // its error.
  platform.installer_error = "the system refused";
  offer("0.4.0", installer_for("0.4.0"));
  auto result = run_cycle();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "the system refused");
  EXPECT_TRUE(ended.empty());
  // Cleaned up for the start, then whole again: tray icon back and guard held.
  EXPECT_EQ(shell.calls(), (std::vector<std::string>{"clean up", "restore after clean up"}));
  // The failed start leaves temp_root empty, so the downloaded installer did not stay behind.
  EXPECT_TRUE(nothing_written());

  // The next cycle downloads and tries again.
  platform.installer_error.reset();
  EXPECT_TRUE(run_cycle().ok());
  EXPECT_EQ(platform.installer_starts().size(), 2u);
  // Four requests in all: the second cycle fetched the manifest and installer again rather than
  // reusing the first download.
  EXPECT_EQ(requested_paths().size(), 4u);
}

TEST_F(UpdateCycle, AnOfferEndsAtTheCheckWhereNoInstallerCanStart) {
  fakes::FakePlatform cannot;
  cannot.installers_start = false;
  // The real Linux platform is expected to behave like the fake that cannot start installers.
  auto linux_platform = make_linux_platform({.identifier = "app.vantello.test",
                                             .product_name = "TEST",
                                             .autostart_folder = temp_root / "autostart"});
  struct Case {
    const char* name;
    Platform& platform;
    bool installs;
  };
  const Case cases[] = {
      {"a system that cannot start installers", cannot, false},
      {"the Linux platform", *linux_platform, false},
      {"a system that can, as Windows", platform, true},
  };
  offer("0.4.0", installer_for("0.4.0"));
  // Each case follows the previous ones, so requests and shell calls are counted before the cycle
  // and only the new ones are compared.
  for (const Case& tc : cases) {
    const std::size_t seen = requested_paths().size();
    const std::size_t calls = shell.calls().size();
    auto result = run_cycle(site.base(), tc.platform);
    auto paths = requested_paths();
    paths.erase(paths.begin(), paths.begin() + static_cast<long>(seen));
    if (tc.installs) {
      EXPECT_TRUE(result.ok()) << tc.name;
      EXPECT_EQ(paths, (std::vector<std::string>{kManifestPath, "/dl/setup.exe"})) << tc.name;
      // One new shell call: the clean-up before the start.
      EXPECT_EQ(shell.calls().size(), calls + 1) << tc.name;  // cleaned up for the start
      continue;
    }
    // Checked, and nothing more: no download, the tray item and the guard left alone.
    EXPECT_FALSE(result.ok()) << tc.name;
    EXPECT_EQ(paths, std::vector<std::string>{kManifestPath}) << tc.name;
    EXPECT_EQ(shell.calls().size(), calls) << tc.name;
    EXPECT_TRUE(nothing_written()) << tc.name;
    EXPECT_TRUE(ended.empty()) << tc.name;
  }
  EXPECT_TRUE(cannot.installer_starts().empty());
}

TEST_F(UpdateCycle, UnreachableOrStalledPeersFail) {
  // A port with nothing listening must make the cycle fail.
  auto down = run_cycle("http://127.0.0.1:" + std::to_string(closed_port()));
  EXPECT_FALSE(down.ok());

  // A 300 ms manifest limit against a site that waits 1.5 s before answering, so the cycle must
  // give up before the answer arrives.
  options.limits.manifest = std::chrono::milliseconds(300);
  TestSite stalled;
  stalled.answer([](const httplib::Request&, httplib::Response& response) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    response.set_content("{}", "application/json");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(run_cycle(stalled.base()).ok());
  // 1.4 s leaves room above the 300 ms limit yet stays below the 1.5 s stall, so a cycle that
  // waited for the answer fails here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
}

}  // namespace
}  // namespace vantello
