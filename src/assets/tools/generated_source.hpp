#pragma once
// Helpers shared by the build tools that turn files into C++ sources.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>

namespace vantello::build_tools {

inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes as adjacent string literals of escaped bytes: compiles far faster than a brace list.
inline void write_byte_literal(std::ostream& out, std::span<const std::uint8_t> bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  if (bytes.empty()) out << "\"\"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 64 == 0) out << (i ? "\"\n    \"" : "\n    \"");
    out << "\\x" << hex[bytes[i] >> 4] << hex[bytes[i] & 15];
  }
  if (!bytes.empty()) out << '"';
}

// Rewrites `path` only when its text changes, so an unchanged page does not recompile anything.
inline bool write_if_changed(const std::filesystem::path& path, const std::string& text) {
  if (auto old = read_file(path); old && *old == text) return true;
  std::filesystem::create_directories(path.parent_path());
  auto temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace vantello::build_tools
