#include "data/sorted_json.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VANTELLO_SSE2 1
#endif

#include "base/number_range.hpp"
#include "base/utf8.hpp"
#include "data/block_merge.hpp"

namespace vantello {

namespace {

constexpr int kMaxDepth = 128;
constexpr std::size_t kSmallObject = 1024;
// Large objects are reordered through a buffer of a sixteenth of their size, never less than this.
constexpr std::size_t kMinReorderBuffer = 64 * 1024;

// A reorder that would move more than this is left to an enclosing object, when there is one.
constexpr std::size_t kDeferredMove = 1 << 20;

// While an object is in order it needs no records of its members, which cost more than the text of
// a short member: past its first few, only members this large keep one, besides the last (the
// next key is compared with it). Should a member come out of order after all, the others are read
// back from the text, which costs no more than writing them did.
constexpr std::size_t kRecordedFirst = 16;
constexpr std::size_t kRecordedMember = 4096;

constexpr std::size_t kKeyInText = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kPlaced = std::numeric_limits<std::size_t>::max();

// One object member as already written to the output: `"key":value`. Offsets rather than pointers:
// the members of a large object move while it is reordered, and the key arena may grow.
struct Member {
  std::size_t begin;
  std::size_t end;
  // The unescaped key is the spelling itself, right after the opening quote, unless the spelling
  // has escapes: then it sits in the key arena from here.
  std::size_t key_at;
  std::size_t key_size;
};

struct Span {
  std::size_t begin;
  std::size_t end;
};

// An object left as it stands: [begin, end) of the text reads, in its final order, as the spans
// layout_[first_span, last_span).
struct Deferred {
  std::size_t begin;
  std::size_t end;
  std::size_t first_span;
  std::size_t last_span;
};

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Flags the first byte of an 8-byte word that a string scan must stop at: a quote, a backslash,
// a control character or the start of a multi-byte UTF-8 sequence. Bytes above the first flagged
// one may be flagged falsely; the first one is exact.
inline std::uint64_t string_stop_mask(std::uint64_t w) {
  const std::uint64_t quote = w ^ (kOnes * '"');
  const std::uint64_t backslash = w ^ (kOnes * '\\');
  const std::uint64_t zero_quote = (quote - kOnes) & ~quote;
  const std::uint64_t zero_backslash = (backslash - kOnes) & ~backslash;
  const std::uint64_t control = (w - kOnes * 0x20) & ~w;
  return (zero_quote | zero_backslash | control | w) & kHighs;
}

// Keys are short and mostly differ in their first bytes: comparing inline beats a call to memcmp.
inline bool key_less(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

// Copies `length` bytes to `to`, which lies before `from` or apart from it. Tokens and members
// are mostly short and a sized copy is a call: up to 64 bytes go as fixed-size moves instead,
// each read before the write that could reach it (the last, overlapping one is read first).
inline void move_forward(char* to, const char* from, std::size_t length) {
  auto pair = [&]<std::size_t Size>() {
    char head[Size], tail[Size];
    std::memcpy(head, from, Size);
    std::memcpy(tail, from + length - Size, Size);
    std::memcpy(to, head, Size);
    std::memcpy(to + length - Size, tail, Size);
  };
  if (length > 64) {
    std::memmove(to, from, length);
  } else if (length >= 16) {
    char tail[16];
    std::memcpy(tail, from + length - 16, 16);
    for (std::size_t i = 0; i + 16 <= length; i += 16) {
      char chunk[16];
      std::memcpy(chunk, from + i, 16);
      std::memcpy(to + i, chunk, 16);
    }
    std::memcpy(to + length - 16, tail, 16);
  } else if (length >= 8) {
    pair.template operator()<8>();
  } else if (length >= 4) {
    pair.template operator()<4>();
  } else {
    for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
  }
}

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Validates and copies in one pass, writing over the input it has already read: white space is
// dropped and tokens are copied as they stand, so the output never runs ahead of the input. Every
// pointer that must outlive a write (object keys) points into the output; error positions are
// input positions, and line starts are noted while skipping white space because the text before
// the error may already be overwritten.
class SortedWriter {
 public:
  explicit SortedWriter(std::string&& text)
      : out_(std::move(text)),
        p_(out_.data()),
        end_(out_.data() + out_.size()),
        o_(out_.data()),
        line_start_(out_.data()) {}

  Result<std::string> run() {
    skip_space();
    if (!value(0)) return fail(message());
    skip_space();
    if (p_ != end_) {
      error("trailing characters");
      return fail(message());
    }
    if (!deferred_.empty()) apply_deferred();
    out_.resize(static_cast<std::size_t>(o_ - out_.data()));
    return std::move(out_);
  }

 private:
  // The input is a std::string, so a NUL sits at end_: every scan stops there without a bounds
  // check, and a NUL before end_ is just an unexpected byte.
  bool at_end() const { return p_ == end_; }

  // Only white space can hold a line break: strings refuse raw control characters.
  void skip_space() {
    // A local cursor stays in a register; the member would be stored and reloaded every step.
    const char* p = p_;
    // Most calls find a token at once, or one space before it (after a colon, indented).
    if (static_cast<unsigned char>(*p) > ' ') return;
    if (*p == ' ' && static_cast<unsigned char>(p[1]) > ' ') {
      p_ = p + 1;
      return;
    }
    for (;;) {
#if defined(VANTELLO_SSE2)
      // Indented files put runs of spaces before most tokens.
      if (*p == ' ' && end_ - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto spaces = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
        p += std::countr_one(spaces);
        continue;
      }
#endif
      const char c = *p;
      if (static_cast<unsigned char>(c) > ' ') break;
      if (c == ' ' || c == '\t' || c == '\r') {
        ++p;
      } else if (c == '\n') {
        ++p;
        ++line_;
        line_start_ = p;
      } else {
        break;
      }
    }
    p_ = p;
  }

  // Where no white space has been dropped yet the token already stands in place.
  void copy_token(const char* from, std::size_t length) {
    if (o_ != from) move_forward(o_, from, length);
    o_ += length;
  }

  bool error(const char* what) {
    what_ = what;
    error_at_ = p_;
    return false;
  }

  std::string message() const {
    const std::size_t column = static_cast<std::size_t>(error_at_ - line_start_) + 1;
    return std::string(what_) + " at line " + std::to_string(line_) + " column " +
           std::to_string(column);
  }

  bool value(int depth) {
    switch (*p_) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return string(nullptr, nullptr);
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        return number();
      default:
        return error(at_end() ? "EOF while parsing a value" : "expected value");
    }
  }

  bool literal(std::string_view word) {
    // Stops at the first mismatch, so the NUL at the end is never passed.
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (p_[i] != word[i]) {
        p_ += i;
        return error(at_end() ? "EOF while parsing a value" : "expected ident");
      }
    }
    std::memcpy(o_, word.data(), word.size());
    o_ += word.size();
    p_ += word.size();
    return true;
  }

  bool array(int depth) {
    if (depth > kMaxDepth) return error("recursion limit exceeded");
    ++p_;
    *o_++ = '[';
    skip_space();
    if (*p_ == ']') {
      ++p_;
      *o_++ = ']';
      return true;
    }
    for (;;) {
      if (!value(depth)) return false;
      skip_space();
      if (*p_ == ',') {
        ++p_;
        *o_++ = ',';
        skip_space();
        continue;
      }
      if (*p_ == ']') {
        ++p_;
        *o_++ = ']';
        return true;
      }
      return error(at_end() ? "EOF while parsing a list" : "expected `,` or `]`");
    }
  }

  bool object(int depth) {
    if (depth > kMaxDepth) return error("recursion limit exceeded");
    const std::size_t start = static_cast<std::size_t>(o_ - out_.data());
    ++p_;
    *o_++ = '{';
    skip_space();
    if (*p_ == '}') {
      ++p_;
      *o_++ = '}';
      return true;
    }
    const std::size_t first_member = members_.size();
    const std::size_t arena_size = key_arena_.size();
    bool in_order = true;
    bool records_left_out = false;
    for (;;) {
      if (*p_ != '"')
        return error(at_end() ? "EOF while parsing an object" : "key must be a string");
      // Kept in scalars and built in place: a Member assembled on the stack and then copied
      // whole stalls on reading back what was just stored in halves.
      const auto begin = static_cast<std::size_t>(o_ - out_.data());
      std::size_t key_at = 0, key_size = 0;
      if (!string(&key_at, &key_size)) return false;
      skip_space();
      if (*p_ != ':') return error(at_end() ? "EOF while parsing an object" : "expected `:`");
      ++p_;
      *o_++ = ':';
      skip_space();
      if (!value(depth)) return false;
      const auto end = static_cast<std::size_t>(o_ - out_.data());
      bool repeated = false;
      if (members_.size() > first_member) {
        const std::string_view previous = key_of(members_.back());
        const std::string_view key = key_of(begin, key_at, key_size);
        if (!key_less(previous, key)) {
          repeated = previous == key;
          if (!repeated && in_order) {
            if (records_left_out) recall_members(start, first_member);
            in_order = false;
          }
        }
      }
      if (repeated) {
        replace_previous(begin, end, key_at);
      } else {
        if (in_order && members_.size() - first_member > kRecordedFirst &&
            members_.back().end - members_.back().begin < kRecordedMember) {
          forget_last(key_at);
          records_left_out = true;
        }
        members_.emplace_back(begin, end, key_at, key_size);
      }
      skip_space();
      if (*p_ == ',') {
        ++p_;
        *o_++ = ',';
        skip_space();
        continue;
      }
      if (*p_ == '}') {
        ++p_;
        *o_++ = '}';
        break;
      }
      return error(at_end() ? "EOF while parsing an object" : "expected `,` or `}`");
    }
    if (!in_order) reorder(start, first_member, depth);
    members_.resize(first_member);
    key_arena_.resize(arena_size);
    return true;
  }

  std::string_view key_of(std::size_t begin, std::size_t key_at, std::size_t key_size) const {
    if (key_at == kKeyInText) return {out_.data() + begin + 1, key_size};
    return {key_arena_.data() + key_at, key_size};
  }
  std::string_view key_of(const Member& member) const {
    return key_of(member.begin, member.key_at, member.key_size);
  }

  // A key repeated right after itself: the later member wins, so it takes the earlier one's place
  // at once and leaves no record (a file repeating one key millions of times stays one member).
  void replace_previous(std::size_t begin, std::size_t end, std::size_t key_at) {
    Member& previous = members_.back();
    char* const text = out_.data();
    const std::size_t length = end - begin;
    move_forward(text + previous.begin, text + begin, length);
    o_ = text + previous.begin + length;
    if (!deferred_.empty() && deferred_.back().begin > previous.begin)
      move_deferred(previous.begin, begin);
    previous.end = previous.begin + length;
    // A later unescaped copy is the arena's last one (keys inside the values were dropped when
    // their objects closed), so the earlier copy serves instead; an earlier copy no longer needed
    // goes when nothing was added after it (keys read back from the text may have been).
    if (previous.key_at != kKeyInText) {
      if (key_at != kKeyInText) {
        key_arena_.resize(key_at);
        key_at = previous.key_at;
      } else if (previous.key_at + previous.key_size == key_arena_.size()) {
        key_arena_.resize(previous.key_at);
      }
    }
    previous.key_at = key_at;
  }

  // Drops the record of the last member of an object in order, before the next one's (whose key,
  // when unescaped, is the arena's last copy, right after the dropped member's own).
  void forget_last(std::size_t& key_at) {
    const Member last = members_.back();
    members_.pop_back();
    if (last.key_at == kKeyInText) return;
    if (key_at == kKeyInText) {
      key_arena_.resize(last.key_at);
    } else {
      key_arena_.erase(last.key_at, key_at - last.key_at);
      key_at = last.key_at;
    }
  }

  // Makes the records of the object at `start` whole again from the text between those kept.
  [[gnu::noinline]] void recall_members(std::size_t start, std::size_t first_member) {
    recalled_.assign(members_.begin() + static_cast<std::ptrdiff_t>(first_member), members_.end());
    members_.resize(first_member);
    std::size_t at = start + 1;
    for (const Member& kept : recalled_) {
      while (at < kept.begin) {
        members_.push_back(read_member(at));
        at = members_.back().end + 1;
      }
      members_.push_back(kept);
      at = kept.end + 1;
    }
  }

  // The member at `begin` of this writer's own output, valid compact text followed by a comma.
  Member read_member(std::size_t begin) {
    const char* const text = out_.data();
    std::size_t at = begin + 1;
    bool escaped = false;
    for (; text[at] != '"'; ++at) {
      if (text[at] == '\\') {
        escaped = true;
        ++at;
      }
    }
    Member member{begin, 0, kKeyInText, at - begin - 1};
    if (escaped) {
      member.key_at = key_arena_.size();
      unescape(std::string_view(text + begin + 1, member.key_size));
      member.key_size = key_arena_.size() - member.key_at;
    }
    int depth = 0;
    for (at += 2; depth > 0 || text[at] != ','; ++at) {
      const char c = text[at];
      if (c == '"') {
        for (++at; text[at] != '"'; ++at) {
          if (text[at] == '\\') ++at;
        }
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        --depth;
      }
    }
    member.end = at;
    return member;
  }

  // Rewrites the object that starts at `start` with its members sorted by key, keeping only the
  // last member of each key.
  void reorder(std::size_t start, std::size_t first_member, int depth) {
    const std::size_t length = static_cast<std::size_t>(o_ - out_.data()) - start;
    if (length <= kSmallObject) {
      reorder_small(start, first_member);
      return;
    }
    reorder_large(start, first_member, depth, length);
  }

  // Kept out of line: inlined into the parser, the rare large objects' code crowded the registers
  // of the common path (a tenth more instructions on a file of numbers).
  [[gnu::noinline]] void reorder_large(std::size_t start, std::size_t first_member, int depth,
                                       std::size_t length) {
    sort_large(first_member);
    // Moving the object's text would leave the layouts deferred inside it pointing nowhere.
    if (!deferred_.empty() && deferred_.back().begin > start) {
      defer(start, first_member);
      return;
    }
    const std::size_t buffer_size = std::max(kMinReorderBuffer, length / 16);
    const Member* const members = members_.data() + first_member;
    auto size_of = [&](std::size_t n) { return members[n].end - members[n].begin; };
    std::size_t largest = order_.front();
    for (std::size_t n : order_) {
      if (size_of(n) > size_of(largest)) largest = n;
    }
    if (length - size_of(largest) > buffer_size) {
      ends_.resize(members_.size() - first_member);
      for (std::size_t n = 0; n < ends_.size(); ++n) ends_[n] = members[n].end;
      // Runs of a thirty-second of the object: their sorting copy, with the member records,
      // stays near a tenth of the object.
      const std::size_t end = merge_members_in_blocks(out_.data(), start + 1, ends_, order_,
                                                      std::max(kMinReorderBuffer, length / 32));
      out_[end] = '}';
      o_ = out_.data() + end + 1;
      return;
    }
    std::size_t largest_at = start + 1;
    for (std::size_t n = 0; order_[n] != largest; ++n) largest_at += size_of(order_[n]) + 1;
    // Nested objects each out of order around one large member would move it once per level:
    // an enclosing object takes their layouts into its own and the text moves once at the end.
    if (depth > 1 && size_of(largest) >= kDeferredMove && largest_at != members[largest].begin) {
      defer(start, first_member);
      return;
    }
    reorder_around_largest(start, first_member, largest, largest_at);
  }

  void reorder_small(std::size_t start, std::size_t first_member) {
    auto first = members_.begin() + static_cast<std::ptrdiff_t>(first_member);
    const auto last = members_.end();
    const auto by_key = [this](const Member& a, const Member& b) {
      return key_less(key_of(a), key_of(b));
    };
    if (last - first <= 16) {
      // Most objects are small: an insertion sort is stable and needs no buffer.
      for (auto it = first + 1; it < last; ++it) {
        const Member member = *it;
        auto hole = it;
        for (; hole != first && by_key(member, *(hole - 1)); --hole) *hole = *(hole - 1);
        *hole = member;
      }
    } else {
      std::stable_sort(first, last, by_key);
    }
    // Equal keys keep file order, so the last of each run is the one to keep: deduplicating from
    // the back keeps it and gathers the survivors at the end, in order.
    first = std::unique(std::make_reverse_iterator(last), std::make_reverse_iterator(first),
                        [this](const Member& a, const Member& b) { return key_of(a) == key_of(b); })
                .base();
    // The object is copied aside whole, then written back in order.
    char* const text = out_.data();
    const std::size_t length = static_cast<std::size_t>(o_ - text) - start;
    char* const copy = small_object_.data();
    std::memcpy(copy, text + start, length);
    char* to = text + start + 1;
    for (auto it = first; it != last; ++it) {
      if (it != first) *to++ = ',';
      move_forward(to, copy + (it->begin - start), it->end - it->begin);
      to += it->end - it->begin;
    }
    *to++ = '}';
    o_ = to;
  }

  // Leaves in order_ the indexes (from first_member) of the members to keep, in key order: the
  // last of each key. The records stay in file order, which is also their order in the text.
  void sort_large(std::size_t first_member) {
    const Member* const members = members_.data() + first_member;
    order_.resize(members_.size() - first_member);
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    // Ties go by file order, so equal keys end up as they came.
    std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      const std::string_view key_a = key_of(members[a]), key_b = key_of(members[b]);
      if (key_less(key_a, key_b)) return true;
      return !key_less(key_b, key_a) && a < b;
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < order_.size(); ++i) {
      if (i + 1 < order_.size() && key_of(members[order_[i]]) == key_of(members[order_[i + 1]])) {
        members_[first_member + order_[i]].begin = kPlaced;  // dropped: its text is a hole now
        continue;
      }
      order_[kept++] = order_[i];
    }
    order_.resize(kept);
  }

  // An object is mostly its largest member (a recording, a list of rounds): that one moves
  // straight to its new place and the others, small beside it, through the scratch buffer.
  void reorder_around_largest(std::size_t start, std::size_t first_member, std::size_t largest,
                              std::size_t largest_at) {
    char* const text = out_.data();
    const Member* const members = members_.data() + first_member;
    scratch_.clear();
    for (std::size_t n = 0; n < order_.size(); ++n) {
      if (n != 0) scratch_ += ',';
      const Member& member = members[order_[n]];
      if (order_[n] == largest) continue;
      scratch_.append(text + member.begin, member.end - member.begin);
    }
    const std::size_t before = largest_at - start - 1;
    const Member& biggest = members[largest];
    const std::size_t largest_size = biggest.end - biggest.begin;
    if (largest_at != biggest.begin)
      std::memmove(text + largest_at, text + biggest.begin, largest_size);
    std::memcpy(text + start + 1, scratch_.data(), before);
    char* after = text + largest_at + largest_size;
    std::memcpy(after, scratch_.data() + before, scratch_.size() - before);
    after += scratch_.size() - before;
    *after++ = '}';
    o_ = after;
  }

  // Each member takes the byte after it (its comma, or the closing brace) as the separator that
  // follows it in the new order: the object becomes units that only need to change places.
  void members_to_units(std::size_t first_member) {
    char* const text = out_.data();
    Member* const members = members_.data() + first_member;
    for (std::size_t n = 0; n < order_.size(); ++n) {
      Member& member = members[order_[n]];
      text[member.end++] = n + 1 < order_.size() ? ',' : '}';
    }
  }

  // Rewrites [place, region_end) as `units` (in text order, each `[begin, end)`) in the order
  // order_ lists them, without a copy of the region: each pass takes the next units into a buffer,
  // packs those not yet placed toward the region's end (closing the holes the taken ones left) and
  // writes the buffer behind those already placed. A unit larger than the buffer is rotated into
  // place instead. Passes number about size / buffer, so the bytes moved stay a small multiple of
  // the region. Bytes of no unit (members dropped for a later one of their key) are squeezed out.
  // Returns the end of the rewritten text.
  std::size_t rewrite_in_passes(Span* units, std::size_t count, std::size_t place,
                                std::size_t region_end, std::size_t buffer_size) {
    char* const text = out_.data();
    // Grown once, not doubled past the bound, and only as far as the units that pass through it.
    std::size_t buffered = 0;
    for (std::size_t n : order_) {
      const std::size_t size = units[n].end - units[n].begin;
      if (size <= buffer_size) buffered += size;
    }
    scratch_.reserve(std::min(buffered, buffer_size));
    for (std::size_t next = 0; next < order_.size();) {
      Span& head = units[order_[next]];
      const std::size_t head_begin = head.begin;
      const std::size_t head_size = head.end - head.begin;
      if (head_size > buffer_size) {
        head.begin = kPlaced;
        std::rotate(text + place, text + head_begin, text + head_begin + head_size);
        for (std::size_t i = 0; i < count; ++i) {
          if (units[i].begin == kPlaced || units[i].begin > head_begin) continue;
          units[i].begin += head_size;
          units[i].end += head_size;
        }
        place += head_size;
        ++next;
        continue;
      }
      scratch_.clear();
      for (; next < order_.size(); ++next) {
        Span& unit = units[order_[next]];
        if (scratch_.size() + (unit.end - unit.begin) > buffer_size) break;
        scratch_.append(text + unit.begin, unit.end - unit.begin);
        unit.begin = kPlaced;
      }
      std::size_t packed = region_end;
      for (std::size_t i = count; i-- > 0;) {
        Span& unit = units[i];
        if (unit.begin == kPlaced) continue;
        const std::size_t size = unit.end - unit.begin;
        packed -= size;
        if (packed != unit.begin) std::memmove(text + packed, text + unit.begin, size);
        unit.begin = packed;
        unit.end = packed + size;
      }
      std::memcpy(text + place, scratch_.data(), scratch_.size());
      place += scratch_.size();
    }
    return place;
  }

  // Leaves the object as it stands and notes its final layout, as spans of the text, for an
  // enclosing object to take into its own or for the end to apply.
  void defer(std::size_t start, std::size_t first_member) {
    members_to_units(first_member);
    const Member* const members = members_.data() + first_member;
    std::size_t inner = deferred_.size();
    while (inner > 0 && deferred_[inner - 1].begin > start) --inner;
    const std::size_t inner_spans =
        inner < deferred_.size() ? deferred_[inner].first_span : layout_.size();
    const std::size_t first_span = layout_.size();
    append_span(start, start + 1, first_span);
    for (std::size_t n : order_) append_layout(members[n].begin, members[n].end, inner, first_span);
    // The layouts inside are part of this one now.
    layout_.erase(layout_.begin() + static_cast<std::ptrdiff_t>(inner_spans),
                  layout_.begin() + static_cast<std::ptrdiff_t>(first_span));
    deferred_.resize(inner);
    const auto end = static_cast<std::size_t>(o_ - out_.data());
    deferred_.push_back({start, end, inner_spans, layout_.size()});
  }

  // Appends the final layout of the text [begin, end): as it stands, but for the deferred layouts
  // from deferred_[from] on that lie in it.
  void append_layout(std::size_t begin, std::size_t end, std::size_t from, std::size_t floor) {
    auto it = std::lower_bound(
        deferred_.begin() + static_cast<std::ptrdiff_t>(from), deferred_.end(), begin,
        [](const Deferred& deferred, std::size_t at) { return deferred.begin < at; });
    for (; it != deferred_.end() && it->begin < end; ++it) {
      append_span(begin, it->begin, floor);
      for (std::size_t k = it->first_span; k < it->last_span; ++k) {
        const Span span = layout_[k];
        append_span(span.begin, span.end, floor);
      }
      begin = it->end;
    }
    append_span(begin, end, floor);
  }

  // Spans that follow each other in the text become one; never one from before `floor`.
  void append_span(std::size_t begin, std::size_t end, std::size_t floor) {
    if (begin == end) return;
    if (layout_.size() > floor && layout_.back().end == begin) {
      layout_.back().end = end;
      return;
    }
    layout_.push_back({begin, end});
  }

  // A member dropped for the repeat of its key takes the deferred layouts in it along; those in
  // the repeat move with its text.
  void move_deferred(std::size_t dropped_begin, std::size_t begin) {
    std::size_t first = deferred_.size();
    while (first > 0 && deferred_[first - 1].begin > dropped_begin) --first;
    std::size_t kept = first;
    while (kept < deferred_.size() && deferred_[kept].begin < begin) ++kept;
    if (kept > first) {
      const std::size_t from = deferred_[first].first_span;
      const std::size_t to = kept < deferred_.size() ? deferred_[kept].first_span : layout_.size();
      layout_.erase(layout_.begin() + static_cast<std::ptrdiff_t>(from),
                    layout_.begin() + static_cast<std::ptrdiff_t>(to));
      deferred_.erase(deferred_.begin() + static_cast<std::ptrdiff_t>(first),
                      deferred_.begin() + static_cast<std::ptrdiff_t>(kept));
      for (std::size_t i = first; i < deferred_.size(); ++i) {
        deferred_[i].first_span -= to - from;
        deferred_[i].last_span -= to - from;
      }
    }
    const std::size_t shift = begin - dropped_begin;
    for (std::size_t i = first; i < deferred_.size(); ++i) {
      Deferred& deferred = deferred_[i];
      deferred.begin -= shift;
      deferred.end -= shift;
      for (std::size_t k = deferred.first_span; k < deferred.last_span; ++k) {
        layout_[k].begin -= shift;
        layout_[k].end -= shift;
      }
    }
  }

  // Applies the layouts still deferred when the value ends, all in one rewrite of the text.
  void apply_deferred() {
    const auto end = static_cast<std::size_t>(o_ - out_.data());
    const std::size_t first_span = layout_.size();
    append_layout(0, end, 0, first_span);
    std::vector<Span> units(layout_.begin() + static_cast<std::ptrdiff_t>(first_span),
                            layout_.end());
    layout_ = {};
    deferred_ = {};
    // Units go in text order; order_ names them in their final order.
    std::vector<std::size_t> by_place(units.size());
    std::iota(by_place.begin(), by_place.end(), std::size_t{0});
    std::sort(by_place.begin(), by_place.end(),
              [&](std::size_t a, std::size_t b) { return units[a].begin < units[b].begin; });
    order_.resize(units.size());
    std::vector<Span> placed(units.size());
    for (std::size_t i = 0; i < by_place.size(); ++i) {
      placed[i] = units[by_place[i]];
      order_[by_place[i]] = i;
    }
    units = {};
    by_place = {};
    o_ = out_.data() + rewrite_in_passes(placed.data(), placed.size(), 0, end,
                                         std::max(kMinReorderBuffer, end / 16));
  }

  // Copies one string token as it stands; for a key, also yields where its unescaped text is (see
  // Member).
  bool string(std::size_t* key_at, std::size_t* key_size) {
    const char* token = p_;
    ++p_;
    bool escaped = false;
    for (;;) {
      skip_plain_string_bytes();
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c == '\\') {
        escaped = true;
        if (!escape()) return false;
      } else if (c < 0x20) {
        return error(at_end() ? "EOF while parsing a string"
                              : "control character (\\u0000-\\u001F) found while parsing a string");
      } else if (c >= 0x80) {
        if (!utf8_sequence()) return false;
      } else {
        ++p_;
      }
    }
    ++p_;
    const std::size_t length = static_cast<std::size_t>(p_ - token);
    const char* copy = o_;
    copy_token(token, length);
    if (key_at) {
      if (escaped) {
        *key_at = key_arena_.size();
        unescape(std::string_view(copy + 1, length - 2));
        *key_size = key_arena_.size() - *key_at;
      } else {
        *key_at = kKeyInText;
        *key_size = length - 2;
      }
    }
    return true;
  }

  // Long runs of plain ASCII are the common case inside strings (base64 recordings, names):
  // passes over them 32 bytes a step and stops at the first byte that needs a closer look.
  void skip_plain_string_bytes() {
    const char* p = p_;
#if defined(VANTELLO_SSE2)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Signed bytes: below 0x20 is a control character, negative is a byte of 0x80 or above.
    const __m128i space = _mm_set1_epi8(0x20);
    auto stops = [&](__m128i bytes) {
      const __m128i hit =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                       _mm_cmplt_epi8(bytes, space));
      return static_cast<std::uint32_t>(_mm_movemask_epi8(hit));
    };
    while (end_ - p >= 32) {
      const auto* at = reinterpret_cast<const __m128i*>(p);
      const std::uint32_t low = stops(_mm_loadu_si128(at));
      const std::uint32_t high = stops(_mm_loadu_si128(at + 1));
      const std::uint32_t mask = low | (high << 16);
      if (mask != 0) {
        p_ = p + std::countr_zero(mask);
        return;
      }
      p += 32;
    }
#endif
    while (end_ - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const std::uint64_t stop = string_stop_mask(word);
      if (stop != 0) {
        p_ = p + std::countr_zero(stop) / 8;
        return;
      }
      p += 8;
    }
    p_ = p;
  }

  bool escape() {
    ++p_;
    switch (*p_) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        ++p_;
        return true;
      case 'u':
        break;
      default:
        return error(at_end() ? "EOF while parsing a string" : "invalid escape");
    }
    ++p_;
    int unit = 0;
    if (!hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return error("lone leading surrogate in hex escape");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (p_[0] != '\\' || p_[1] != 'u') return error("unexpected end of hex escape");
      p_ += 2;
      int low = 0;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return error("lone leading surrogate in hex escape");
    }
    return true;
  }

  bool hex4(int& unit) {
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(*p_);
      if (digit < 0) return error(at_end() ? "EOF while parsing a string" : "invalid escape");
      unit = unit * 16 + digit;
      ++p_;
    }
    return true;
  }

  // Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
  bool utf8_sequence() {
    const auto* s = reinterpret_cast<const unsigned char*>(p_);
    auto cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    std::size_t length = 0;
    if (s[0] >= 0xC2 && s[0] <= 0xDF) {
      length = cont(s[1]) ? 2 : 0;
    } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
      const unsigned char low = s[0] == 0xE0 ? 0xA0 : 0x80;
      const unsigned char high = s[0] == 0xED ? 0x9F : 0xBF;
      length = (s[1] >= low && s[1] <= high && cont(s[2])) ? 3 : 0;
    } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
      const unsigned char low = s[0] == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = s[0] == 0xF4 ? 0x8F : 0xBF;
      length = (s[1] >= low && s[1] <= high && cont(s[2]) && cont(s[3])) ? 4 : 0;
    }
    if (length == 0) return error("invalid unicode code point");
    p_ += length;
    return true;
  }

  // Keys with escapes are rare; their unescaped text lives in the arena until their object closes.
  void unescape(std::string_view raw) {
    std::string& text = key_arena_;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        text += raw[i];
        continue;
      }
      const char kind = raw[++i];
      switch (kind) {
        case 'b':
          text += '\b';
          break;
        case 'f':
          text += '\f';
          break;
        case 'n':
          text += '\n';
          break;
        case 'r':
          text += '\r';
          break;
        case 't':
          text += '\t';
          break;
        case 'u': {
          auto read4 = [&](std::size_t at) {
            std::uint32_t unit = 0;
            for (std::size_t k = 0; k < 4; ++k) unit = unit * 16 + hex_value(raw[at + k]);
            return unit;
          };
          std::uint32_t cp = read4(i + 1);
          i += 4;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (read4(i + 3) - 0xDC00);
            i += 6;
          }
          append_utf8(text, cp);
          break;
        }
        default:
          text += kind;
          break;  // '"', '\\', '/'
      }
    }
  }

  bool number() {
    const char* token = p_;
    if (*p_ == '-') ++p_;
    const char* integer = p_;
    if (*p_ == '0') {
      ++p_;
      if (is_digit(*p_)) return error("invalid number");
    } else if (is_digit(*p_)) {
      skip_digits();
    } else {
      return error(at_end() ? "EOF while parsing a value" : "invalid number");
    }
    const std::ptrdiff_t integer_digits = p_ - integer;
    if (*p_ == '.') {
      ++p_;
      if (!is_digit(*p_)) return error(at_end() ? "EOF while parsing a value" : "invalid number");
      skip_digits();
    }
    std::int64_t exponent = 0;
    if (*p_ == 'e' || *p_ == 'E') {
      ++p_;
      bool negative = false;
      if (*p_ == '+' || *p_ == '-') negative = *p_++ == '-';
      if (!is_digit(*p_)) return error(at_end() ? "EOF while parsing a value" : "invalid number");
      while (is_digit(*p_)) {
        if (exponent < 1'000'000) exponent = exponent * 10 + (*p_ - '0');
        ++p_;
      }
      if (negative) exponent = -exponent;
    }
    // Below 10^300 no number can overflow a double; only longer spellings need the exact check.
    if (integer_digits + exponent > 300 && overflows_double(token, p_)) {
      p_ = token;
      return error("number out of range");
    }
    copy_token(token, static_cast<std::size_t>(p_ - token));
    return true;
  }

  void skip_digits() {
    while (is_digit(*p_)) ++p_;
  }

  // Underflow to zero is a value (as every JSON reader has it); only overflow is refused.
  static bool overflows_double(const char* first, const char* last) {
    double value = 0;
    if (std::from_chars(first, last, value).ec != std::errc::result_out_of_range) return false;
    return exceeds_double_range(std::string_view(first, static_cast<std::size_t>(last - first)));
  }

  std::string out_;
  const char* p_;
  const char* end_;
  char* o_;
  std::size_t line_ = 1;
  const char* line_start_;
  std::vector<Member> members_;
  std::vector<Member>
      recalled_;  // the records an object in order kept, while the rest are read back
  std::string key_arena_;
  std::vector<std::size_t> order_;  // of a large object's members, while it is reordered
  std::vector<std::size_t> ends_;   // of a large object's members, while they are merged
  std::vector<Deferred> deferred_;  // in text order, none inside another
  std::vector<Span> layout_;
  std::string scratch_;
  // A member rather than a local: objects nest 128 deep and the writer may run on a small stack.
  std::array<char, kSmallObject> small_object_;
  const char* what_ = "";
  const char* error_at_ = nullptr;
};

}  // namespace

Result<std::string> sorted_compact_json(std::string text) {
  return SortedWriter(std::move(text)).run();
}

}  // namespace vantello
