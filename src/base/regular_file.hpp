#pragma once
// Whole files under names that anything may have taken meanwhile (a folder, a pipe, a device, a
// link, a half-written file of another writer): read only what is a plain file, and write only
// into a file this call created itself.

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace vantello {

inline constexpr std::size_t kAnySize = std::numeric_limits<std::size_t>::max();

// The bytes of the file at `path` when it is a regular file of at most `limit` bytes; nothing when
// it is missing, anything else (a folder, a pipe, a device: none is waited on, and only what looked
// like a plain file is opened), larger, or a read fails. A file that grows while it is read is
// still read whole, or refused once it passes the limit.
std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::size_t limit = kAnySize);

struct NewFileOptions {
  // Permission bits the file has before any byte is in it (Windows keeps only whether the owner
  // may write); without, those of any new file.
  std::optional<std::filesystem::perms> mode;
  // The bytes are on the disk, not only in the system's cache, before the call returns.
  bool to_disk = false;
};

// Writes `bytes` into a new file named like `like`, with a tag of its own before the extension:
// the process's id and a random part nobody can guess ("config.json.tmp" gives
// "config.json.<process>.<random>.tmp"). The file is created exclusively and never through a
// link, so nothing another writer has or a link points at is written; a name found taken is
// passed over for another. Returns the new file's path; after a failure nothing of it is left.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& like,
                                             std::string_view bytes, NewFileOptions options = {});

}  // namespace vantello
