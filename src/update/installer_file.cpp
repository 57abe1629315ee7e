#include "update/installer_file.hpp"

#include <zip.h>

#include <memory>

namespace vantello {

namespace {

constexpr std::string_view kCompoundFile = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// The archive's own folders are dropped: only the last part of an entry name is ever written.
std::string_view base_name(std::string_view entry) {
  const std::size_t slash = entry.find_last_of("/\\");
  return slash == std::string_view::npos ? entry : entry.substr(slash + 1);
}

std::string_view extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Windows opens a device, not a file, for these names whatever extension follows them.
bool is_device_name(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
    if (equals_ignoring_case(stem, device)) return true;
  }
  for (std::string_view port : {"com", "lpt"}) {
    if (stem.size() < 4 || !equals_ignoring_case(stem.substr(0, 3), port)) continue;
    const std::string_view number = stem.substr(3);
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
    if (number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3") return true;  // ¹ ² ³
  }
  return false;
}

// Whether the name stays a plain file inside the folder it is written to on Windows: no drive or
// stream (":"), no character Windows refuses in a name, no trailing dot or blank (which Windows
// drops, changing the name), no device.
bool is_safe_file_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F ||
        std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
      return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !is_device_name(name);
}

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

Result<InstallerFile> installer_from_zip(const std::string& download, std::string_view stem) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(download.data(), download.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return fail("the archive cannot be opened");
  }
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    zip_source_free(source);
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail("the archive cannot be read: " + reason);
  }
  zip_error_fini(&error);

  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw_name = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
    if (!raw_name) continue;
    const std::string_view name = base_name(raw_name);
    // Windows names ignore case: "SETUP.EXE" is an installer as much as "setup.exe".
    const std::string_view ext = extension(name);
    const bool exe = equals_ignoring_case(ext, "exe");
    if (!exe && !equals_ignoring_case(ext, "msi")) continue;

    InstallerFile file;
    file.kind = exe ? InstallerKind::exe : InstallerKind::msi;
    // The archive names the file; a name that would not stay a plain file in our folder is
    // replaced by ours, keeping the kind.
    file.file_name =
        is_safe_file_name(name) ? std::string(name) : std::string(stem) + (exe ? ".exe" : ".msi");
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), index, 0, &stat) != 0) {
      return fail("the archive entry " + file.file_name + " cannot be read");
    }
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), index, 0));
    if (!entry) return fail("the archive entry " + file.file_name + " cannot be read");
    if (stat.valid & ZIP_STAT_SIZE) file.bytes.reserve(static_cast<std::size_t>(stat.size));
    char buffer[1 << 16];
    for (;;) {
      const zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
      if (got < 0) return fail("the archive entry " + file.file_name + " is damaged");
      if (got == 0) break;
      file.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return file;
  }
  return fail("the archive holds no installer");
}

}  // namespace

Result<InstallerFile> installer_from_download(std::string download, std::string_view stem) {
  if (download.starts_with("MZ")) {
    return InstallerFile{InstallerKind::exe, std::string(stem) + ".exe", std::move(download)};
  }
  if (download.starts_with(kCompoundFile)) {
    return InstallerFile{InstallerKind::msi, std::string(stem) + ".msi", std::move(download)};
  }
  if (download.starts_with("PK")) return installer_from_zip(download, stem);
  return fail("the download is neither an installer nor an archive");
}

InstallerStart passive_start(InstallerKind kind, const std::filesystem::path& installer) {
  switch (kind) {
    case InstallerKind::msi:
      // The platform runs a package through the system's Windows Installer. Progress bar only; a
      // reboot the package needs is asked for, never done unasked.
      return {installer, {"/passive", "/promptrestart"}};
    case InstallerKind::exe:
      break;
  }
  // Our installer's passive mode (progress only, no questions) and its switch to start the
  // program again once it has finished.
  return {installer, {"/P", "/R"}};
}

}  // namespace vantello
