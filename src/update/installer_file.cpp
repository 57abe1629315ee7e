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

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

Result<InstallerFile> installer_from_zip(const std::string& download) {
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
    const std::string_view ext = extension(name);
    if (ext != "exe" && ext != "msi") continue;

    InstallerFile file;
    file.kind = ext == "exe" ? InstallerKind::exe : InstallerKind::msi;
    file.file_name = std::string(name);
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
  if (download.starts_with("PK")) return installer_from_zip(download);
  return fail("the download is neither an installer nor an archive");
}

InstallerStart passive_start(InstallerKind kind, const std::filesystem::path& installer) {
  switch (kind) {
    case InstallerKind::msi:
      // Progress bar only; a reboot the package needs is asked for, never done unasked.
      return {"msiexec.exe", {"/i", installer.string(), "/passive", "/promptrestart"}};
    case InstallerKind::exe:
      break;
  }
  // Our installer's passive mode (progress only, no questions) and its switch to start the
  // program again once it has finished.
  return {installer, {"/P", "/R"}};
}

}  // namespace vantello
