/*
 * Checks a downloaded file against a minisign signature with libsodium. The key and the signature
 * each arrive as base64 of their whole text file; that text is split into lines, and its second
 * line is decoded again into a packed binary record. verify_minisign parses both records and
 * requires matching key ids. It then verifies the Ed25519 signature over the file or its hash,
 * verifies the global signature over the signature bytes plus the trusted comment, and last checks
 * any version field in that comment. Each helper returns a failure text instead of throwing, and
 * the first failure ends the check.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "update/release_manifest.hpp"

namespace vantello {

namespace {

// A packed key is 2 algorithm bytes, this 8-byte id and the key bytes; a packed signature is 2
// algorithm bytes, the id and the signature bytes. Their sizes are checked exactly against these
// sums.
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

struct PublicKey {
  std::array<unsigned char, kKeyIdBytes> key_id;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

// `prehashed` is set for the "ED" algorithm tag, and `global_signature` signs `signature` followed
// by `trusted_comment`.
struct Signature {
  bool prehashed = false;
  std::array<unsigned char, kKeyIdBytes> key_id;
  std::array<unsigned char, crypto_sign_BYTES> signature;
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature;
};

// The process aborts if libsodium cannot initialise, since no signature could be checked.
void ensure_sodium() {
  // sodium_init is safe to call more than once and from several threads.
  if (sodium_init() < 0) std::abort();
}

// The buffer holds the largest possible output: 8 characters give 9 bytes, of which at most 6 are
// used, and the string is then cut to the decoded length. Decoding must consume every character,
// so trailing whitespace or padding errors fail.
Result<std::string> from_base64(std::string_view text, std::string_view what) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return fail(std::string(what) + " is not base64");
  }
  out.resize(length);
  return out;
}

// One '\r' is dropped per line so CRLF files parse the same. A final newline adds no empty last
// line, but blank lines in the middle stay as empty entries: "a\n\nb" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Reads the first N bytes of `from` without a bounds check, so callers first check the exact
// packed length.
template <std::size_t N>
void copy_into(std::array<unsigned char, N>& to, std::string_view from) {
  for (std::size_t i = 0; i < N; ++i) to[i] = static_cast<unsigned char>(from[i]);
}

// Line one must be an untrusted comment and line two the packed key; only the "Ed" tag is accepted
// for keys.
Result<PublicKey> read_public_key(std::string_view base64) {
  auto file = from_base64(base64, "the public key");
  if (!file) return fail(file.error());
  const auto lines = lines_of(*file);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) {
    return fail("the public key is not a minisign public key");
  }
  auto packed = from_base64(lines[1], "the public key line");
  if (!packed) return fail(packed.error());
  if (packed->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES ||
      !packed->starts_with("Ed")) {
    return fail("the public key is not an Ed25519 minisign key");
  }
  PublicKey key;
  copy_into(key.key_id, std::string_view(*packed).substr(2));
  copy_into(key.key, std::string_view(*packed).substr(2 + kKeyIdBytes));
  return key;
}

// Four lines are needed: untrusted comment, packed signature, trusted comment and global
// signature.
Result<Signature> read_signature(std::string_view base64) {
  auto file = from_base64(base64, "the signature");
  if (!file) return fail(file.error());
  const auto lines = lines_of(*file);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return fail("the signature is not a minisign signature");
  }
  auto packed = from_base64(lines[1], "the signature line");
  if (!packed) return fail(packed.error());
  if (packed->size() != 2 + kKeyIdBytes + crypto_sign_BYTES ||
      !(packed->starts_with("Ed") || packed->starts_with("ED"))) {
    return fail("the signature is not an Ed25519 minisign signature");
  }
  auto global = from_base64(lines[3], "the global signature");
  if (!global) return fail(global.error());
  if (global->size() != crypto_sign_BYTES) return fail("the global signature has the wrong length");

  Signature signature;
  signature.prehashed = packed->starts_with("ED");
  copy_into(signature.key_id, std::string_view(*packed).substr(2));
  copy_into(signature.signature, std::string_view(*packed).substr(2 + kKeyIdBytes));
  // The comment is kept byte for byte after its prefix, because the global signature is checked
  // over exactly these bytes.
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  copy_into(signature.global_signature, *global);
  return signature;
}

Status check_version_field(std::string_view comment, const SemVer& release_version) {
  for (;;) {
    const std::size_t tab = comment.find('\t');
    const std::string_view field = comment.substr(0, tab);
    if (field.starts_with("version:")) {
      auto named = parse_release_version(field.substr(8));
      if (!named || compare_with_build(*named, release_version) != 0) {
        return fail("the signature names version " + std::string(field.substr(8)) + ", not " +
                    release_version.text());
      }
      return Done{};
    }
    if (tab == std::string_view::npos) return Done{};
    comment.remove_prefix(tab + 1);
  }
}

}  // namespace

Status verify_minisign(std::string_view file, std::string_view signature_base64,
                       std::string_view public_key_base64, const SemVer& release_version) {
  ensure_sodium();
  auto key = read_public_key(public_key_base64);
  if (!key) return fail(key.error());
  auto signature = read_signature(signature_base64);
  if (!signature) return fail(signature.error());
  // The id check comes before any signature work, so a key mismatch gives its own message.
  if (key->key_id != signature->key_id) {
    return fail("the installer was signed with another key");
  }

  const auto* data = reinterpret_cast<const unsigned char*>(file.data());
  std::size_t length = file.size();
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash;
  // "ED" signatures cover the 64-byte keyless generic hash of the file rather than the file
  // itself.
  if (signature->prehashed) {
    crypto_generichash(hash.data(), hash.size(), data, length, nullptr, 0);
    data = hash.data();
    length = hash.size();
  }
  if (crypto_sign_verify_detached(signature->signature.data(), data, length, key->key.data()) !=
      0) {
    return fail("the installer's signature does not verify");
  }

  // The comment is bound to this signature, so it cannot be moved onto another signed file.
  std::string global_message(signature->signature.begin(), signature->signature.end());
  global_message += signature->trusted_comment;
  if (crypto_sign_verify_detached(signature->global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(global_message.data()),
                                  global_message.size(), key->key.data()) != 0) {
    return fail("the signature's trusted comment does not verify");
  }
  // The version is read only after the global signature proves the comment authentic.
  return check_version_field(signature->trusted_comment, release_version);
}

}  // namespace vantello
