#pragma once
// What a verified download is: a Windows executable, an MSI package, or a zip archive carrying one.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace vantello {

enum class InstallerKind { exe, msi };

struct InstallerFile {
  InstallerKind kind = InstallerKind::exe;
  std::string file_name;  // a bare name, never a path
  std::string bytes;
};

// `stem` names a bare executable or package. From an archive, the first entry whose extension is
// "exe" or "msi" in any case is the installer; it keeps its own file name when that name stays a
// plain file in the folder it is written to on Windows, and is `stem` with ".exe" or ".msi"
// otherwise.
Result<InstallerFile> installer_from_download(std::string download, std::string_view stem);

// The program to start and its arguments, in passive mode.
struct InstallerStart {
  std::filesystem::path program;
  std::vector<std::string> args;
};
InstallerStart passive_start(InstallerKind kind, const std::filesystem::path& installer);

}  // namespace vantello
