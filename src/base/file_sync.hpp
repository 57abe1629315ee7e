#pragma once
// Pushing a written file to the disk, so a rename over the old one never exposes a file whose
// bytes exist only in the cache.

#include <cstdio>

namespace vantello {

// Flushes the stream's buffer and the system's cache of the file; false when either fails.
bool flush_to_disk(std::FILE* file);

}  // namespace vantello
