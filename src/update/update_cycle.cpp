/*
 * Runs one self-update pass. make_updater pulls the endpoint, key and identity from the app's
 * settings and package information, and check fetches and reads the manifest. check_and_install
 * then downloads the installer, verifies its minisign signature against the offered version,
 * writes it into a fresh temporary folder and starts it. The first failed step ends the pass with
 * its text. The shell is cleaned up before the start; a failed start undoes that and deletes the
 * folder, and a successful one calls options.end_process.
 */
#include "update/update_cycle.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "update/endpoint_address.hpp"
#include "update/installer_file.hpp"
#include "update/minisign.hpp"
#include "update/release_manifest.hpp"

namespace vantello {

namespace {

// What the cycle needs from `UpdateSettings` and the package information.
struct Updater {
  std::string endpoint;
  std::string public_key;
  std::string user_agent;
  SemVer running;
  std::string product;
};

// Only the first `endpoints` entry is used, and it must be text. A missing `windows` object or
// `installMode` counts as passive.
Result<Updater> make_updater(const AppContext& context) {
  const json::Value& settings = context.update_settings;
  if (!settings.is_object()) return fail("the updater settings are not an object");
  const json::Value* endpoints = settings.find("endpoints");
  if (!endpoints || !endpoints->is_array() || endpoints->as_array().empty() ||
      !endpoints->as_array().front().is_string()) {
    return fail("the updater has no endpoint");
  }
  const json::Value* pubkey = settings.find("pubkey");
  if (!pubkey || !pubkey->is_string()) return fail("the updater has no public key");
  const json::Value* windows = settings.find("windows");
  const json::Value* mode =
      windows && windows->is_object() ? windows->find("installMode") : nullptr;
  // Passive is the only install mode this program starts its installers in.
  if (mode && !(mode->is_string() && mode->as_string() == "passive")) {
    return fail("the updater's install mode is not passive");
  }
  const PackageInfo& package = context.package;
  return Updater{
      .endpoint = fill_endpoint(endpoints->as_array().front().as_string(),
                                EndpointFacts{.current_version = package.version.text()}),
      .public_key = pubkey->as_string(),
      .user_agent = package.name + "-Updater/" + package.version.text(),
      .running = package.version,
      .product = package.name,
  };
}

struct Offer {
  SemVer version;
  ReleaseDownload download;
};

// An offer, nothing (no update) or a failure.
Result<std::optional<Offer>> check(const Updater& updater, const UpdateRequestLimits& limits) {
  auto answer = update_get(updater.endpoint, "application/json", updater.user_agent,
                           limits.manifest, limits.manifest_bytes, limits);
  if (!answer) return fail(answer.error());
  // 204 is checked before the 2xx range, so it means no update rather than an empty manifest.
  if (answer->status == 204) return std::optional<Offer>();
  if (answer->status < 200 || answer->status > 299) {
    return fail("the update endpoint answered with status " + std::to_string(answer->status));
  }
  auto manifest = read_release_manifest(answer->body);
  if (!manifest) return fail(manifest.error());
  // Only a strictly newer version is offered: running 1.4.0 and a manifest "v1.4.0" compare equal,
  // so nothing is offered. The platform lookup comes after this, so a missing platform fails only
  // when a newer version exists.
  if (compare_with_build(manifest->version, updater.running) <= 0) return std::optional<Offer>();
  auto download = download_for_this_build(*manifest);
  if (!download) return fail(download.error());
  return std::optional<Offer>(Offer{manifest->version, std::move(*download)});
}

Result<std::string> download(const Updater& updater, const std::string& url,
                             const UpdateRequestLimits& limits) {
  // The whole installer, up to `download_bytes`, is held in memory for verification.
  auto answer = update_get(url, "application/octet-stream", updater.user_agent, limits.download,
                           limits.download_bytes, limits);
  if (!answer) return fail(answer.error());
  if (answer->status < 200 || answer->status > 299) {
    return fail("the download answered with status " + std::to_string(answer->status));
  }
  return std::move(answer->body);
}

// An empty root means the system temporary folder. A false result with no error means the name
// exists, so another random name is tried, up to 16 times; any real error stops at once.
Result<std::filesystem::path> new_temporary_folder(std::filesystem::path root) {
  std::error_code ec;
  if (root.empty()) root = std::filesystem::temp_directory_path(ec);
  if (ec) return fail("no temporary folder: " + ec.message());
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[40];
    // The 16-character prefix plus at most 16 hex digits fits in 40 bytes.
    std::snprintf(name, sizeof name, "vantello-update-%08x%08x", random(), random());
    std::filesystem::path folder = root / name;
    if (std::filesystem::create_directory(folder, ec)) return folder;
    if (ec) return fail("cannot make " + folder.string() + ": " + ec.message());
  }
  return fail("cannot make a new temporary folder in " + root.string());
}

Result<std::filesystem::path> write_installer(const InstallerFile& installer,
                                              const std::filesystem::path& root) {
  auto folder = new_temporary_folder(root);
  if (!folder) return fail(folder.error());
  // `file_name` is a bare name, so the installer lands inside the new folder.
  const std::filesystem::path path = *folder / installer.file_name;
  std::ofstream out(path, std::ios::binary);
  out.write(installer.bytes.data(), static_cast<std::streamsize>(installer.bytes.size()));
  out.close();
  // The state is checked after close so a failed flush is caught, and the folder is removed so no
  // partial installer stays.
  if (!out) {
    std::error_code ec;
    std::filesystem::remove_all(*folder, ec);
    return fail("cannot write " + path.string());
  }
  return path;
}

}  // namespace

void end_process_now(int code) {
  // _Exit flushes nothing itself, so all C streams are flushed first.
  std::fflush(nullptr);
  std::_Exit(code);
}

CycleResult check_and_install(App& app, const UpdaterOptions& options) {
  auto updater = make_updater(*app.context);
  if (!updater) return fail(updater.error());

  auto offer = check(*updater, options.limits);
  if (!offer) return fail(offer.error());
  // false means no update was offered.
  if (!*offer) return false;
  const Offer& release = **offer;
  // Where no installer can start, the download would only spend bandwidth, and the clean-up for
  // the start would take the tray item and the guard away for nothing.
  if (!app.platform.can_start_installers()) {
    return fail("version " + release.version.text() +
                " is offered, but this system cannot start its installer");
  }

  auto file = download(*updater, release.download.url, options.limits);
  if (!file) return fail(file.error());
  // Only verified bytes reach installer_from_download. Passing the offered version makes a
  // signature that names another version fail.
  auto verified =
      verify_minisign(*file, release.download.signature, updater->public_key, release.version);
  if (!verified) return fail(verified.error());

  auto installer =
      installer_from_download(std::move(*file), updater->product + "-" + release.version.text());
  if (!installer) return fail(installer.error());
  auto path = write_installer(*installer, options.temp_root);
  if (!path) return fail(path.error());

  // The installer must find the tray icon gone and the single-instance guard free, so the
  // clean-up comes first; when the start fails the program runs on and takes both back.
  const InstallerStart start = passive_start(installer->kind, *path);
  app.shell.clean_up_before_exit();
  auto started = app.platform.start_installer(start.program, start.args);
  if (!started) {
    app.shell.restore_after_clean_up();
    std::error_code ec;
    // The parent is the folder new_temporary_folder made for this installer.
    std::filesystem::remove_all(path->parent_path(), ec);
    return fail(started.error());
  }
  // With the default end_process_now this call does not return; true is returned only when a
  // supplied end_process returns.
  options.end_process(0);
  return true;
}

}  // namespace vantello
