#pragma once
// A minisign key pair made with the minisign program in a fresh folder, and signatures from it, in
// the base64 forms the updater reads.

#include <filesystem>
#include <string>
#include <string_view>

namespace vantello::testing_support {

std::string to_base64(std::string_view bytes);
std::string from_base64(std::string_view text);

class SigningKey {
 public:
  SigningKey();
  ~SigningKey();
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  // Base64 of the public-key file.
  const std::string& public_key() const { return public_key_; }
  // Base64 of the signature file of `bytes`; `legacy` signs the file itself instead of its hash.
  std::string sign(std::string_view bytes, std::string_view trusted_comment,
                   bool legacy = false) const;

 private:
  std::filesystem::path folder_;
  std::string public_key_;
};

// The key releases are signed with, and an unrelated one. Each is made once per test program:
// making a key runs the minisign program.
const SigningKey& release_key();
const SigningKey& other_key();

}  // namespace vantello::testing_support
