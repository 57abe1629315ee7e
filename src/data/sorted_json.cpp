#include "data/sorted_json.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VANTELLO_SSE2 1
#endif

#include "base/number_range.hpp"
#include "base/utf8.hpp"

namespace vantello {

namespace {

constexpr int kMaxDepth = 128;
constexpr std::size_t kSmallObject = 1024;

// One object member as already written to the output: `"key":value`.
struct Member {
  std::string_view key;  // unescaped, for ordering
  std::size_t begin;
  std::size_t end;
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
        return string(nullptr);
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
    bool in_order = true;
    for (;;) {
      if (*p_ != '"')
        return error(at_end() ? "EOF while parsing an object" : "key must be a string");
      // Kept in scalars and built in place: a Member assembled on the stack and then copied
      // whole stalls on reading back what was just stored in halves.
      const auto begin = static_cast<std::size_t>(o_ - out_.data());
      std::string_view key;
      if (!string(&key)) return false;
      skip_space();
      if (*p_ != ':') return error(at_end() ? "EOF while parsing an object" : "expected `:`");
      ++p_;
      *o_++ = ':';
      skip_space();
      if (!value(depth)) return false;
      const auto end = static_cast<std::size_t>(o_ - out_.data());
      if (members_.size() > first_member && !key_less(members_.back().key, key)) in_order = false;
      members_.emplace_back(key, begin, end);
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
    if (!in_order) reorder(start, first_member);
    members_.resize(first_member);
    return true;
  }

  // Rewrites the object that starts at `start` with its members sorted by key, keeping only the
  // last member of each key. Its members are already final text, so they move as whole spans: the
  // largest one straight to its new place, the others through a scratch buffer. An object is
  // mostly its largest member (a recording, a list of rounds), so the scratch stays small and the
  // bulk of the text moves once per reordered level.
  void reorder(std::size_t start, std::size_t first_member) {
    auto first = members_.begin() + static_cast<std::ptrdiff_t>(first_member);
    const auto last = members_.end();
    const auto by_key = [](const Member& a, const Member& b) { return key_less(a.key, b.key); };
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
                        [](const Member& a, const Member& b) { return a.key == b.key; })
                .base();
    char* const text = out_.data();
    const std::size_t length = static_cast<std::size_t>(o_ - text) - start;
    if (length <= kSmallObject) {
      // The common small object is copied aside whole, then written back in order.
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
      return;
    }
    auto largest = first;
    for (auto it = first; it != last; ++it) {
      if (it->end - it->begin > largest->end - largest->begin) largest = it;
    }
    scratch_.clear();
    std::size_t largest_at = start + 1;
    for (auto it = first; it != last; ++it) {
      if (it != first) scratch_ += ',';
      if (it == largest) {
        largest_at += scratch_.size();
        continue;
      }
      scratch_.append(text + it->begin, it->end - it->begin);
    }
    const std::size_t before = largest_at - start - 1;
    const std::size_t largest_size = largest->end - largest->begin;
    if (largest_at != largest->begin)
      std::memmove(text + largest_at, text + largest->begin, largest_size);
    std::memcpy(text + start + 1, scratch_.data(), before);
    char* after = text + largest_at + largest_size;
    std::memcpy(after, scratch_.data() + before, scratch_.size() - before);
    after += scratch_.size() - before;
    *after++ = '}';
    o_ = after;
  }

  // Copies one string token as it stands; for a key, also yields its unescaped text.
  bool string(std::string_view* key) {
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
    if (key) {
      std::string_view raw(copy + 1, length - 2);
      *key = escaped ? unescape(raw) : raw;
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

  // Keys with escapes are rare; their unescaped text lives until the writer is done.
  std::string_view unescape(std::string_view raw) {
    std::string& text = unescaped_keys_.emplace_back();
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
    return text;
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
  std::deque<std::string> unescaped_keys_;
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
