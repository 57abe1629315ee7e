/*
 * Makes minisign key pairs and signatures by running the minisign program through the shell in a
 * private temporary folder, and converts between bytes and base64 with libsodium. Each SigningKey
 * owns its folder. The constructor makes the folder and a passwordless key pair, sign writes the
 * bytes and reads the signature file back, and the destructor removes the folder. release_key and
 * other_key each build their key on first use and keep it until the program exits.
 */
#include "release_signing.hpp"

#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace vantello::testing_support {

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Wraps text in single quotes for the shell and writes each embedded quote as '\'' (close, escaped
// quote, reopen). Paths and comments with spaces or quotes therefore reach minisign as one word.
std::string shell_word(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

void run(const std::string& command) {
  // Input, output and errors are discarded, so a nonzero status is the only sign of failure, and
  // it becomes an exception.
  if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

}  // namespace

std::string to_base64(std::string_view bytes) {
  // The encoded length counts a terminating NUL, which the resize below drops.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

std::string from_base64(std::string_view text) {
  // Decoded data is never longer than its base64 text, so the text's size bounds the output, and
  // length then gives the true size.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("not base64");
  }
  out.resize(length);
  return out;
}

SigningKey::SigningKey() {
  std::random_device random;
  // Two random numbers name the folder, so the two keys in one run, or runs side by side, do not
  // share files.
  folder_ = std::filesystem::temp_directory_path() /
            ("vantello-signing-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(folder_);
  run(std::string(MINISIGN_PROGRAM) + " -G -W -p " + shell_word((folder_ / "key.pub").string()) +
      " -s " + shell_word((folder_ / "key.sec").string()));
  public_key_ = to_base64(read_file(folder_ / "key.pub"));
}

SigningKey::~SigningKey() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

std::string SigningKey::sign(std::string_view bytes, std::string_view trusted_comment,
                             bool legacy) const {
  const auto file = folder_ / "signed";
  const auto signature = folder_ / "signed.minisig";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
  // Removing the old signature first means the file read afterwards can only have come from this
  // run of minisign.
  std::filesystem::remove(signature);
  run(std::string(MINISIGN_PROGRAM) + " -S" + (legacy ? " -l" : "") + " -s " +
      shell_word((folder_ / "key.sec").string()) + " -m " + shell_word(file.string()) + " -x " +
      shell_word(signature.string()) + " -t " + shell_word(trusted_comment));
  return to_base64(read_file(signature));
}

const SigningKey& release_key() {
  // A function-local static is built on its first call and destroyed at exit, when its destructor
  // removes the key folder.
  static const SigningKey key;
  return key;
}

const SigningKey& other_key() {
  static const SigningKey key;
  return key;
}

}  // namespace vantello::testing_support
