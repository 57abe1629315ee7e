// Build tool: packs every file below the page folder into a C++ source holding the asset table.
// Usage: vantello_pack_assets <page folder> <output .cpp>

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/generated_source.hpp"

namespace fs = std::filesystem;
using namespace vantello::build_tools;

namespace {

// Scripts whose digests the build keeps beside the table.
const std::set<std::string> digested_keys = {"/wall.js", "/hud.js", "/vendor/three.min.js"};

struct PackedFile {
  std::string key;
  std::size_t decoded_size = 0;
  std::vector<std::uint8_t> brotli;
  std::string digest;  // empty unless the key is one of digested_keys
};

std::optional<std::vector<std::uint8_t>> compress(const std::string& bytes) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             &size, out.data()))
    return std::nullopt;
  out.resize(size);
  return out;
}

std::string sha256_base64(const std::string& bytes) {
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char text[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
  return std::string("sha256-") + text;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string generated_source(const std::vector<PackedFile>& files) {
  std::size_t stored = 0, decoded = 0;
  for (const auto& file : files) {
    stored += file.brotli.size();
    decoded += file.decoded_size;
  }
  std::ostringstream out;
  out << "// Generated from the page folder by vantello_pack_assets at build time. Do not edit.\n"
         "#include \"assets/embedded_assets.hpp\"\n\n"
         "namespace vantello {\nnamespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "// " << files[i].key << ": " << files[i].brotli.size() << " bytes stored for "
        << files[i].decoded_size << "\nconst char stream_" << i << "[] =";
    write_byte_literal(out, files[i].brotli);
    out << ";\n\n";
  }
  out << "template <std::size_t N>\nstd::span<const std::uint8_t> bytes_of(const char "
         "(&literal)[N]) {\n"
         "  return {reinterpret_cast<const std::uint8_t*>(literal), N - 1};\n}\n\n";
  out << "const AssetDigest digests[] = {\n";
  std::size_t digest_count = 0;
  for (const auto& file : files) {
    if (file.digest.empty()) continue;
    out << "    {\"" << escaped(file.key) << "\", \"" << file.digest << "\"},\n";
    ++digest_count;
  }
  if (digest_count == 0) out << "    {\"\", \"\"},\n";
  out << "};\n\n}  // namespace\n\n";

  out << "const AssetTable& embedded_asset_table() {\n";
  if (files.empty()) {
    out << "  static const AssetTable table;\n";
  } else {
    out << "  static const AssetEntry entries[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i)
      out << "      {\"" << escaped(files[i].key) << "\", bytes_of(stream_" << i << "), "
          << files[i].decoded_size << "},\n";
    out << "  };\n  static const AssetTable table{std::span<const AssetEntry>(entries)};\n";
  }
  out << "  return table;\n}\n\n";
  out << "std::span<const AssetDigest> embedded_asset_digests() {\n  return std::span<const "
         "AssetDigest>(digests, "
      << digest_count << ");\n}\n\n";
  out << "AssetTotals embedded_asset_totals() { return {" << files.size() << ", " << stored << ", "
      << decoded << "}; }\n\n}  // namespace vantello\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <page folder> <output.cpp>\n", argv[0]);
    return 2;
  }
  if (sodium_init() < 0) {
    std::fprintf(stderr, "libsodium failed to start\n");
    return 1;
  }
  const fs::path root = argv[1];
  std::vector<fs::path> paths;
  std::error_code error;
  if (fs::is_directory(root, error)) {
    for (auto it = fs::recursive_directory_iterator(
             root, fs::directory_options::follow_directory_symlink, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file()) paths.push_back(it->path());
    }
  }
  if (error) {
    std::fprintf(stderr, "cannot list %s: %s\n", root.c_str(), error.message().c_str());
    return 1;
  }

  std::vector<std::future<std::optional<PackedFile>>> jobs;
  for (const auto& path : paths) {
    jobs.push_back(std::async(std::launch::async, [&root, path]() -> std::optional<PackedFile> {
      auto bytes = read_file(path);
      if (!bytes) return std::nullopt;
      auto brotli = compress(*bytes);
      if (!brotli) return std::nullopt;
      PackedFile file;
      file.key = "/" + path.lexically_relative(root).generic_string();
      file.decoded_size = bytes->size();
      file.brotli = std::move(*brotli);
      if (digested_keys.count(file.key)) file.digest = sha256_base64(*bytes);
      return file;
    }));
  }
  std::vector<PackedFile> files;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    auto file = jobs[i].get();
    if (!file) {
      std::fprintf(stderr, "cannot pack %s\n", paths[i].c_str());
      return 1;
    }
    files.push_back(std::move(*file));
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });

  if (!write_if_changed(argv[2], generated_source(files))) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  std::size_t stored = 0, decoded = 0;
  for (const auto& file : files) {
    stored += file.brotli.size();
    decoded += file.decoded_size;
  }
  std::printf("page files: %zu packed, %zu bytes stored for %zu bytes of content\n", files.size(),
              stored, decoded);
  for (const auto& file : files)
    if (!file.digest.empty()) std::printf("  %s %s\n", file.key.c_str(), file.digest.c_str());
  return 0;
}
