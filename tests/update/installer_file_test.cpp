/*
 * Tests installer_from_download, which takes downloaded bytes and a fallback base name and returns
 * the installer to write (its kind, file name and bytes) or an error. A raw download is recognised
 * by its leading bytes and named from the fallback plus the kind's extension. A zip archive yields
 * its first entry whose last extension is exe or msi in any case, with its folders stripped.
 * Archive names that would not stay a plain Windows file name are replaced by the fallback name.
 * passive_start is checked for the program and arguments each kind is started with.
 */
#include "update/installer_file.hpp"

#include <gtest/gtest.h>

#include "zip_archive.hpp"

namespace vantello {
namespace {

using testing_support::zip_archive;

// A download that begins with the eight leading bytes these tests expect to mark an msi package,
// followed by arbitrary text.
const std::string kMsi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "package";

TEST(InstallerFile, RecognisesKindsByFirstBytes) {
  struct Case {
    const char* name;
    std::string download;
    const char* file_name;  // nullptr: refused
    InstallerKind kind;
    std::string bytes;
  };
  // Refused cases still fill kind and bytes, but the loop never reads them. In "zip without
  // installer", "setup.exe/" is a folder entry, so a name ending in a slash does not count as an
  // installer.
  const Case cases[] = {
      {"executable", "MZ-rest", "VANTELLO-0.4.0.exe", InstallerKind::exe, "MZ-rest"},
      {"msi", kMsi, "VANTELLO-0.4.0.msi", InstallerKind::msi, kMsi},
      {"zip with exe",
       zip_archive({{"readme.txt", "hi"}, {"bin/Setup 0.4.0.exe", "MZexe"}, {"b.msi", "msi"}}),
       "Setup 0.4.0.exe", InstallerKind::exe, "MZexe"},
      {"zip with msi first", zip_archive({{"x.msi", kMsi}, {"y.exe", "MZ"}}), "x.msi",
       InstallerKind::msi, kMsi},
      // Windows names ignore case, and so does the test of the last extension.
      {"extension in capitals", zip_archive({{"readme.txt", "hi"}, {"SETUP.EXE", "MZ"}}),
       "SETUP.EXE", InstallerKind::exe, "MZ"},
      {"package in capitals", zip_archive({{"SETUP.MSI", kMsi}}), "SETUP.MSI", InstallerKind::msi,
       kMsi},
      {"first installer in any case", zip_archive({{"Setup.Exe", "MZs"}, {"b.msi", kMsi}}),
       "Setup.Exe", InstallerKind::exe, "MZs"},
      {"only the last extension counts",
       zip_archive({{"b.exe.sig", "s"}, {"c.EXE.txt", "t"}, {"A.eXe", "MZ"}, {"c.exe", "MZc"}}),
       "A.eXe", InstallerKind::exe, "MZ"},
      {"archive folders never reach the disk", zip_archive({{"../../evil.exe", "MZe"}}), "evil.exe",
       InstallerKind::exe, "MZe"},
      {"zip without installer", zip_archive({{"readme.txt", "hi"}, {"setup.exe/", ""}}), nullptr,
       InstallerKind::exe, ""},
      {"broken zip", "PK\x03\x04 not really", nullptr, InstallerKind::exe, ""},
      {"unknown kind", "#!/bin/sh\n", nullptr, InstallerKind::exe, ""},
      {"empty", "", nullptr, InstallerKind::exe, ""},
  };
  for (const Case& tc : cases) {
    // The second argument is the fallback: a raw exe download comes back named
    // "VANTELLO-0.4.0.exe", which is the fallback plus the extension of the recognised kind.
    auto file = installer_from_download(tc.download, "VANTELLO-0.4.0");
    if (!tc.file_name) {
      EXPECT_FALSE(file.ok()) << tc.name;
      continue;
    }
    // ASSERT stops this case on failure, so the dereferences below run only on a successful
    // result.
    ASSERT_TRUE(file.ok()) << tc.name << ": " << file.error();
    EXPECT_EQ(file->file_name, tc.file_name) << tc.name;
    EXPECT_EQ(file->kind, tc.kind) << tc.name;
    EXPECT_EQ(file->bytes, tc.bytes) << tc.name;
  }
}

TEST(InstallerFile, ArchiveNamesThatWouldNotStayAPlainFileAreReplaced) {
  struct Case {
    const char* entry;
    const char* file_name;
  };
  // Drive prefixes, colon streams, reserved device names (in any case, with a trailing space, or
  // with digits 1 to 9) and characters Windows forbids all fall back to "VANTELLO-0.4.0" plus the
  // extension. Look-alikes such as console and COM10, and non-ASCII names, pass through unchanged.
  const Case cases[] = {
      {"Setup 0.4.0.exe", "Setup 0.4.0.exe"},
      {"D:setup.exe", "VANTELLO-0.4.0.exe"},
      {"dir\\C:evil.msi", "VANTELLO-0.4.0.msi"},
      {"setup.exe:stream.exe", "VANTELLO-0.4.0.exe"},
      {"CON.exe", "VANTELLO-0.4.0.exe"},
      {"CON.EXE", "VANTELLO-0.4.0.exe"},
      {"aux.Msi", "VANTELLO-0.4.0.msi"},
      {"nul.msi", "VANTELLO-0.4.0.msi"},
      {"Com1.exe", "VANTELLO-0.4.0.exe"},
      {"LPT9 .exe", "VANTELLO-0.4.0.exe"},
      {"COM\xC2\xB9.exe", "VANTELLO-0.4.0.exe"},
      {"console.exe", "console.exe"},
      {"COM10.exe", "COM10.exe"},
      {"set?up.exe", "VANTELLO-0.4.0.exe"},
      {"set\tup.exe", "VANTELLO-0.4.0.exe"},
      {"a<b>.exe", "VANTELLO-0.4.0.exe"},
      {"pipe|.exe", "VANTELLO-0.4.0.exe"},
      {"\xE5\xAE\x89\xE8\xA3\x85.exe", "\xE5\xAE\x89\xE8\xA3\x85.exe"},
  };
  for (const Case& tc : cases) {
    // Every entry holds "MZ", yet names ending in .msi fall back to a .msi name, so inside an
    // archive the kind follows the entry's extension.
    auto file = installer_from_download(zip_archive({{tc.entry, "MZ"}}), "VANTELLO-0.4.0");
    ASSERT_TRUE(file.ok()) << tc.entry << ": " << file.error();
    EXPECT_EQ(file->file_name, tc.file_name) << tc.entry;
  }
}

TEST(InstallerFile, StartsEachKindInPassiveMode) {
  const std::filesystem::path path = "/tmp/u/setup.exe";
  // An exe is run directly with the two flags /P and /R. The msi case below also names the package
  // itself as the program.
  auto exe = passive_start(InstallerKind::exe, path);
  EXPECT_EQ(exe.program, path);
  EXPECT_EQ(exe.args, (std::vector<std::string>{"/P", "/R"}));
  // The platform, not the cycle, finds Windows Installer: the cycle names the package itself.
  auto msi = passive_start(InstallerKind::msi, "/tmp/u/setup.msi");
  EXPECT_EQ(msi.program, "/tmp/u/setup.msi");
  EXPECT_EQ(msi.args, (std::vector<std::string>{"/passive", "/promptrestart"}));
}

}  // namespace
}  // namespace vantello
