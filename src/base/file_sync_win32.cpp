/*
 * Same contract as the POSIX build, using the C runtime's _commit.
 */
#include "base/file_sync.hpp"

#include <io.h>

namespace vantello {

bool flush_to_disk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  return _commit(_fileno(file)) == 0;
}

}  // namespace vantello
