#include "data/block_merge.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace vantello {

namespace {

// Small enough that the blocks a merge holds beside the text (about one per run) cost little,
// large enough that each copy is a long one.
constexpr std::size_t kBlock = 16 * 1024;
constexpr std::size_t kNone = SIZE_MAX;

struct Run {
  std::size_t begin;
  std::size_t end;
  std::size_t read;  // everything before this has been taken into the merge
};

class BlockMerge {
 public:
  BlockMerge(char* text, std::size_t region, std::span<const std::size_t> ends,
             std::span<const std::size_t> order)
      : text_(text),
        region_(region),
        region_end_(ends.back()),
        region_blocks_((region_end_ - region + kBlock - 1) / kBlock),
        ends_(ends),
        order_(order) {}

  std::size_t run(std::size_t chunk_limit) {
    sort_runs(chunk_limit);
    merge();
    return put_in_place();
  }

 private:
  std::size_t begin_of(std::size_t member) const {
    return member == 0 ? region_ : ends_[member - 1] + 1;
  }
  std::size_t size_of(std::size_t member) const { return ends_[member] - begin_of(member); }

  // Each run of members that fits in the chunk limit (or one larger member) is rewritten as its
  // members in the final order, through a copy of itself; one already so stays as it is.
  void sort_runs(std::size_t chunk_limit) {
    const std::size_t count = ends_.size();
    chunk_of_.resize(count);
    std::vector<std::size_t> first_of_chunk;
    for (std::size_t first = 0; first < count;) {
      std::size_t last = first + 1;
      while (last < count && ends_[last] - begin_of(first) <= chunk_limit) ++last;
      std::fill(chunk_of_.begin() + static_cast<std::ptrdiff_t>(first),
                chunk_of_.begin() + static_cast<std::ptrdiff_t>(last),
                static_cast<std::uint32_t>(first_of_chunk.size()));
      first_of_chunk.push_back(first);
      first = last;
    }
    first_of_chunk.push_back(count);
    const std::size_t chunks = first_of_chunk.size() - 1;

    // The members kept, grouped by chunk, each group in the final order.
    std::vector<std::size_t> group_at(chunks + 1, 0);
    for (std::size_t member : order_) ++group_at[chunk_of_[member] + 1];
    std::partial_sum(group_at.begin(), group_at.end(), group_at.begin());
    std::vector<std::size_t> grouped(order_.size());
    std::vector<std::size_t> next(group_at.begin(), group_at.end() - 1);
    for (std::size_t member : order_) grouped[next[chunk_of_[member]]++] = member;

    moved_to_.resize(count);
    std::string copy;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
      const std::size_t first = first_of_chunk[chunk], last = first_of_chunk[chunk + 1];
      const std::size_t* const kept = grouped.data() + group_at[chunk];
      const std::size_t kept_count = group_at[chunk + 1] - group_at[chunk];
      const std::size_t begin = begin_of(first);
      bool as_it_stands = kept_count == last - first;
      for (std::size_t i = 0; as_it_stands && i < kept_count; ++i)
        as_it_stands = kept[i] == first + i;
      if (as_it_stands) {
        for (std::size_t member = first; member < last; ++member)
          moved_to_[member] = begin_of(member);
        runs_.push_back({begin, ends_[last - 1], begin});
        continue;
      }
      copy.assign(text_ + begin, ends_[last - 1] - begin);
      std::size_t at = begin;
      for (std::size_t i = 0; i < kept_count; ++i) {
        if (i != 0) text_[at++] = ',';
        const std::size_t member = kept[i];
        std::memcpy(text_ + at, copy.data() + (begin_of(member) - begin), size_of(member));
        moved_to_[member] = at;
        at += size_of(member);
      }
      runs_.push_back({begin, at, begin});
    }
  }

  // Takes the members in the final order from the heads of their runs into blocks of the region
  // the runs no longer need (or spare ones), so nothing not yet read is ever written over.
  void merge() {
    unread_.assign(region_blocks_, 0);
    for (const Run& run : runs_) count_unread(run.begin, run.end, true);
    for (std::size_t block = 0; block < region_blocks_; ++block) {
      if (unread_[block] == 0 && whole(block)) free_.push_back(block);
    }
    bool first = true;
    for (std::size_t member : order_) {
      if (!first) write(",", 1);
      first = false;
      Run& run = runs_[chunk_of_[member]];
      const std::size_t end = moved_to_[member] + size_of(member);
      // Piece by piece, so that a member larger than a block frees its own blocks as it goes.
      for (std::size_t at = moved_to_[member]; at < end;) {
        const std::size_t piece = std::min(end - at, kBlock);
        write(text_ + at, piece);
        at += piece;
        read_up_to(run, at);
      }
      read_up_to(run, std::min(end + 1, run.end));  // its comma
    }
  }

  // Moves the written blocks to their places in the region, the i-th to the region's i-th block,
  // each once: a written block found where another belongs is set aside, the chain of blocks
  // behind it follows, and it goes where the chain ends.
  std::size_t put_in_place() {
    const std::size_t blocks = slot_of_block_.size();
    auto size_of_block = [&](std::size_t block) { return block + 1 == blocks ? filled_ : kBlock; };
    std::vector<std::size_t> block_in_slot(region_blocks_ + spares_.size(), kNone);
    for (std::size_t block = 0; block < blocks; ++block)
      block_in_slot[slot_of_block_[block]] = block;
    std::unique_ptr<char[]> aside;
    for (std::size_t block = 0; block < blocks; ++block) {
      if (slot_of_block_[block] == block) continue;
      const std::size_t evicted = block_in_slot[block];
      if (evicted != kNone) {
        if (!aside) aside = std::make_unique<char[]>(kBlock);
        std::memcpy(aside.get(), slot(block), size_of_block(evicted));
      }
      for (std::size_t place = block;;) {
        const std::size_t from = slot_of_block_[place];
        std::memcpy(slot(place), slot(from), size_of_block(place));
        slot_of_block_[place] = place;
        block_in_slot[place] = place;
        block_in_slot[from] = kNone;
        if (evicted == kNone) break;
        if (from == evicted || from >= blocks) {
          std::memcpy(slot(from), aside.get(), size_of_block(evicted));
          slot_of_block_[evicted] = from;
          block_in_slot[from] = evicted;
          break;
        }
        place = from;
      }
    }
    return region_ + (blocks - 1) * kBlock + filled_;
  }

  // Only whole blocks take written ones: the region's last may be shorter.
  bool whole(std::size_t block) const { return region_ + (block + 1) * kBlock <= region_end_; }

  char* slot(std::size_t index) {
    return index < region_blocks_ ? text_ + region_ + index * kBlock
                                  : spares_[index - region_blocks_].get();
  }

  void count_unread(std::size_t begin, std::size_t end, bool add) {
    while (begin < end) {
      const std::size_t block = (begin - region_) / kBlock;
      const std::size_t block_end = std::min(end, region_ + (block + 1) * kBlock);
      if (add) {
        unread_[block] += block_end - begin;
      } else if ((unread_[block] -= block_end - begin) == 0 && whole(block)) {
        free_.push_back(block);
      }
      begin = block_end;
    }
  }

  void read_up_to(Run& run, std::size_t at) {
    count_unread(run.read, at, false);
    run.read = at;
  }

  void write(const char* from, std::size_t size) {
    while (size > 0) {
      if (slot_of_block_.empty() || filled_ == kBlock) {
        slot_of_block_.push_back(free_slot());
        filled_ = 0;
      }
      const std::size_t part = std::min(size, kBlock - filled_);
      std::memcpy(slot(slot_of_block_.back()) + filled_, from, part);
      filled_ += part;
      from += part;
      size -= part;
    }
  }

  // The runs' heads free blocks about as fast as the merge fills them; spares cover the blocks
  // the runs have only partly read.
  std::size_t free_slot() {
    if (!free_.empty()) {
      const std::size_t block = free_.back();
      free_.pop_back();
      return block;
    }
    spares_.push_back(std::make_unique<char[]>(kBlock));
    return region_blocks_ + spares_.size() - 1;
  }

  char* const text_;
  const std::size_t region_;
  const std::size_t region_end_;
  const std::size_t region_blocks_;
  const std::span<const std::size_t> ends_;
  const std::span<const std::size_t> order_;
  std::vector<std::uint32_t> chunk_of_;
  std::vector<std::size_t> moved_to_;  // where each kept member begins once its run is sorted
  std::vector<Run> runs_;
  std::vector<std::size_t> unread_;  // bytes of runs not yet read, per block of the region
  std::vector<std::size_t> free_;
  std::vector<std::unique_ptr<char[]>> spares_;
  std::vector<std::size_t> slot_of_block_;  // where each written block is
  std::size_t filled_ = 0;                  // bytes in the last written block
};

}  // namespace

std::size_t merge_members_in_blocks(char* text, std::size_t region,
                                    std::span<const std::size_t> ends,
                                    std::span<const std::size_t> order, std::size_t chunk_limit) {
  return BlockMerge(text, region, ends, order).run(chunk_limit);
}

}  // namespace vantello
