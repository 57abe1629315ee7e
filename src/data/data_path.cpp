/*
 * Builds replay file names and checks data file names against a short set of allowed characters, a
 * length range and a fixed extension.
 */
#include "data/data_path.hpp"

namespace vantello {

namespace {

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '/' || c == '_';
}

}  // namespace

std::string replay_file_name(std::string_view sid, std::string_view map) {
  std::string name = "p/";
  name += sid;
  name += '/';
  name += map;
  name += ".json";
  return name;
}

bool is_valid_data_path(std::string_view name) {
  if (name.size() < 5 || name.size() > 199) return false;
  if (!name.ends_with(".json")) return false;
  if (name.front() == '/') return false;
  // Two dots anywhere are refused, so no ".." segment can reach a parent folder.
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    if (!is_name_char(c)) return false;
  }
  return true;
}

}  // namespace vantello
