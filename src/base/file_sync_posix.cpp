/*
 * Flushes stdio's buffer, then the descriptor's cached data with fsync.
 */
#include "base/file_sync.hpp"

#include <unistd.h>

namespace vantello {

bool flush_to_disk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  return fsync(fileno(file)) == 0;
}

}  // namespace vantello
