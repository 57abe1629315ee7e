/*
 * Tests verify_minisign against real signatures made by the helper keys. A signature passes only
 * if it decodes, was made by the given public key over exactly these bytes, and carries an
 * untouched trusted comment. That comment's first version field, if it has one, must equal release
 * 0.4.0, build metadata included. Both hash-signed and legacy whole-file signatures are accepted.
 */
#include "update/minisign.hpp"

#include <gtest/gtest.h>

#include "release_signing.hpp"

namespace vantello {
namespace {

using testing_support::from_base64;
using testing_support::other_key;
using testing_support::release_key;
using testing_support::to_base64;

// The release every case is checked against. Leading v's in the comment's version are tolerated,
// but "0.4.0+2" is refused because its build metadata differs.
const SemVer kRelease = parse_semver("0.4.0").value();
constexpr std::string_view kFile = "MZ installer bytes";

// The signature file with its trusted comment line replaced, global signature kept.
std::string with_trusted_comment(const std::string& signature, std::string_view comment) {
  std::string file = from_base64(signature);
  // The +1 starts the replacement at the line itself rather than at the newline before it. Only
  // that line's text changes, so the global signature, which covers the old comment, no longer
  // matches.
  const std::size_t start = file.find("\ntrusted comment: ") + 1;
  const std::size_t end = file.find('\n', start);
  file.replace(start, end - start, "trusted comment: " + std::string(comment));
  return to_base64(file);
}

TEST(Minisign, AcceptsOnlyWhatTheKeySignedForThisVersion) {
  struct Case {
    const char* name;
    std::string file;
    std::string signature;
    std::string public_key;
    bool ok;
  };
  // One good signature is shared by the cases that vary the file, key or comment, so each differs
  // from a valid case in one thing only.
  const std::string good = release_key().sign(kFile, "version:0.4.0");
  // "trusted comment changed" adds only a trailing space, which is already enough for verification
  // to fail.
  const Case cases[] = {
      {"hashed", std::string(kFile), good, release_key().public_key(), true},
      {"legacy", std::string(kFile), release_key().sign(kFile, "version:0.4.0", true),
       release_key().public_key(), true},
      {"version among fields", std::string(kFile),
       release_key().sign(kFile, "timestamp:1700000000\tfile:setup.exe\tversion:vv0.4.0"),
       release_key().public_key(), true},
      {"no version field", std::string(kFile), release_key().sign(kFile, "timestamp:1700000000"),
       release_key().public_key(), true},
      {"only the first version field counts", std::string(kFile),
       release_key().sign(kFile, "version:0.4.0\tversion:9.9.9"), release_key().public_key(), true},
      {"other version", std::string(kFile), release_key().sign(kFile, "version:0.3.9"),
       release_key().public_key(), false},
      {"unparsable version", std::string(kFile), release_key().sign(kFile, "version:latest"),
       release_key().public_key(), false},
      {"other build metadata", std::string(kFile), release_key().sign(kFile, "version:0.4.0+2"),
       release_key().public_key(), false},
      {"changed file", std::string(kFile) + "!", good, release_key().public_key(), false},
      {"other key", std::string(kFile), other_key().sign(kFile, "version:0.4.0"),
       release_key().public_key(), false},
      {"trusted comment changed", std::string(kFile), with_trusted_comment(good, "version:0.4.0 "),
       release_key().public_key(), false},
      {"signature not base64", std::string(kFile), "***", release_key().public_key(), false},
      {"signature not a minisign file", std::string(kFile), to_base64("hello\nworld\n"),
       release_key().public_key(), false},
      {"key not base64", std::string(kFile), good, "%%%", false},
      {"key not a minisign key", std::string(kFile), good,
       to_base64("untrusted comment: x\nAAAA\n"), false},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(verify_minisign(tc.file, tc.signature, tc.public_key, kRelease).ok(), tc.ok)
        << tc.name;
  }
}

TEST(Minisign, PublicKeyTextHasTheBuiltInLength) {
  EXPECT_EQ(release_key().public_key().size(), 152u);
}

}  // namespace
}  // namespace vantello
