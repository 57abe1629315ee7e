#pragma once
// Whole files under names that anything may have taken meanwhile (a folder, a pipe, a device, a
// half-written file of another writer): read only what is a plain file, and write only into a
// file this call created itself.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantello {

// The bytes of the file at `path` when it is a regular file; nothing when it is missing, anything
// else (a pipe is refused at once, never waited on), or a read fails.
std::optional<std::string> read_regular_file(const std::filesystem::path& path);

enum class NewFile {
  written,
  name_taken,  // something of that name exists; it was left alone
  failed,      // nothing of ours is left behind
};

// Creates `path` as a new file and writes `bytes` to it; never opens a file that already exists.
NewFile write_new_file(const std::filesystem::path& path, std::string_view bytes);

// This process's id, for names that no other running process uses.
unsigned long process_id();

}  // namespace vantello
