#include "update/installer_file.hpp"

#include <gtest/gtest.h>

#include "zip_archive.hpp"

namespace vantello {
namespace {

using testing_support::zip_archive;

const std::string kMsi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "package";

TEST(InstallerFile, RecognisesKindsByFirstBytes) {
  struct Case {
    const char* name;
    std::string download;
    const char* file_name;  // nullptr: refused
    InstallerKind kind;
    std::string bytes;
  };
  const Case cases[] = {
      {"executable", "MZ-rest", "VANTELLO-0.4.0.exe", InstallerKind::exe, "MZ-rest"},
      {"msi", kMsi, "VANTELLO-0.4.0.msi", InstallerKind::msi, kMsi},
      {"zip with exe",
       zip_archive({{"readme.txt", "hi"}, {"bin/Setup 0.4.0.exe", "MZexe"}, {"b.msi", "msi"}}),
       "Setup 0.4.0.exe", InstallerKind::exe, "MZexe"},
      {"zip with msi first", zip_archive({{"x.msi", kMsi}, {"y.exe", "MZ"}}), "x.msi",
       InstallerKind::msi, kMsi},
      {"extension compared exactly", zip_archive({{"A.EXE", "MZ"}, {"b.exe.sig", "s"}, {"c.exe", "MZc"}}),
       "c.exe", InstallerKind::exe, "MZc"},
      {"archive folders never reach the disk", zip_archive({{"../../evil.exe", "MZe"}}), "evil.exe",
       InstallerKind::exe, "MZe"},
      {"zip without installer", zip_archive({{"readme.txt", "hi"}, {"setup.exe/", ""}}), nullptr,
       InstallerKind::exe, ""},
      {"broken zip", "PK\x03\x04 not really", nullptr, InstallerKind::exe, ""},
      {"unknown kind", "#!/bin/sh\n", nullptr, InstallerKind::exe, ""},
      {"empty", "", nullptr, InstallerKind::exe, ""},
  };
  for (const Case& tc : cases) {
    auto file = installer_from_download(tc.download, "VANTELLO-0.4.0");
    if (!tc.file_name) {
      EXPECT_FALSE(file.ok()) << tc.name;
      continue;
    }
    ASSERT_TRUE(file.ok()) << tc.name << ": " << file.error();
    EXPECT_EQ(file->file_name, tc.file_name) << tc.name;
    EXPECT_EQ(file->kind, tc.kind) << tc.name;
    EXPECT_EQ(file->bytes, tc.bytes) << tc.name;
  }
}

TEST(InstallerFile, StartsEachKindInPassiveMode) {
  const std::filesystem::path path = "/tmp/u/setup.exe";
  auto exe = passive_start(InstallerKind::exe, path);
  EXPECT_EQ(exe.program, path);
  EXPECT_EQ(exe.args, (std::vector<std::string>{"/P", "/R"}));
  auto msi = passive_start(InstallerKind::msi, "/tmp/u/setup.msi");
  EXPECT_EQ(msi.program, "msiexec.exe");
  EXPECT_EQ(msi.args,
            (std::vector<std::string>{"/i", "/tmp/u/setup.msi", "/passive", "/promptrestart"}));
}

}  // namespace
}  // namespace vantello
