#pragma once
// Small files read and replaced whole, where the name may hold anything a user or another user
// put there: a folder, a pipe, a device, a link.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace vantello {

// The bytes of a regular file of at most `limit` bytes. Anything else at the name (nothing, a
// folder, a pipe, a device, a larger file) or a failed read gives nothing; nothing here waits on
// a writer or reads without end.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit);

// A new file open for writing beside `file`, named "<file's name>.<process>.<random>.tmp" so no
// other save takes the same name. It is created exclusively and never through a link. With `mode`,
// its permission bits are set on the open file before anything is written; without, it gets
// those of any new file.
struct NewFile {
  std::FILE* file = nullptr;
  std::filesystem::path path;
};
Result<NewFile> create_file_beside(const std::filesystem::path& file,
                                   std::optional<std::filesystem::perms> mode);

}  // namespace vantello
