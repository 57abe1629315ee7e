#pragma once
// Puts the members of a large JSON object in a new order in place, with a little memory beside
// the text instead of a copy of it.

#include <cstddef>
#include <span>

namespace vantello {

// `text[region, ...)` holds members separated by single commas; member n ends at `ends[n]` (the
// first starts at `region`, each next one right after the comma). Rewrites it as the members
// `order` lists, joined by commas; members left out of `order` are dropped. Returns the end of
// the rewritten members.
//
// Runs of members that fit in `chunk_limit` bytes are sorted first, each through a copy of
// itself; the sorted runs are then merged into blocks freed as the runs are read, and the blocks
// put in place at the end. The bytes moved stay a small multiple of the region, and the memory
// beside it is the chunk copy and a block or two per run.
std::size_t merge_members_in_blocks(char* text, std::size_t region,
                                    std::span<const std::size_t> ends,
                                    std::span<const std::size_t> order, std::size_t chunk_limit);

}  // namespace vantello
