#include "data/sorted_json.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string_view>
#include <system_error>
#include <vector>

namespace vantello {

namespace {

constexpr int kMaxDepth = 128;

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

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Validates and copies in one pass. The output never grows past the input: white space is dropped
// and tokens are copied as they stand, so the output buffer is sized once from the input.
class SortedWriter {
 public:
  explicit SortedWriter(const std::string& text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {
    out_.resize(text.size() + 8);
    o_ = out_.data();
  }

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

  void skip_space() {
    while (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t') ++p_;
  }

  // Tokens are short: a fixed 16-byte copy compiles to two moves where a sized copy is a call.
  // Safe because the output never runs ahead of the input.
  void copy_token(const char* from, std::size_t length) {
    if (length <= 16 && end_ - from >= 16) {
      std::memcpy(o_, from, 16);
    } else {
      std::memcpy(o_, from, length);
    }
    o_ += length;
  }

  bool error(const char* what) {
    what_ = what;
    error_at_ = p_;
    return false;
  }

  std::string message() const {
    std::size_t line = 1;
    const char* line_start = begin_;
    for (const char* q = begin_; q < error_at_; ++q) {
      if (*q == '\n') {
        ++line;
        line_start = q + 1;
      }
    }
    const std::size_t column = static_cast<std::size_t>(error_at_ - line_start) + 1;
    return std::string(what_) + " at line " + std::to_string(line) + " column " +
           std::to_string(column);
  }

  bool value(int depth) {
    switch (*p_) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': return string(nullptr);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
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
      case '9': return number();
      default: return error(at_end() ? "EOF while parsing a value" : "expected value");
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
      if (*p_ != '"') return error(at_end() ? "EOF while parsing an object" : "key must be a string");
      Member member;
      member.begin = static_cast<std::size_t>(o_ - out_.data());
      if (!string(&member.key)) return false;
      skip_space();
      if (*p_ != ':') return error(at_end() ? "EOF while parsing an object" : "expected `:`");
      ++p_;
      *o_++ = ':';
      skip_space();
      if (!value(depth)) return false;
      member.end = static_cast<std::size_t>(o_ - out_.data());
      if (members_.size() > first_member && !(members_.back().key < member.key)) in_order = false;
      members_.push_back(member);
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
  // last member of each key. Its members are already final text, so they move as whole spans.
  void reorder(std::size_t start, std::size_t first_member) {
    auto first = members_.begin() + static_cast<std::ptrdiff_t>(first_member);
    std::stable_sort(first, members_.end(),
                     [](const Member& a, const Member& b) { return a.key < b.key; });
    scratch_.clear();
    scratch_ += '{';
    for (auto it = first; it != members_.end(); ++it) {
      auto next = it + 1;
      if (next != members_.end() && next->key == it->key) continue;
      if (scratch_.size() > 1) scratch_ += ',';
      scratch_.append(out_.data() + it->begin, it->end - it->begin);
    }
    scratch_ += '}';
    std::memcpy(out_.data() + start, scratch_.data(), scratch_.size());
    o_ = out_.data() + start + scratch_.size();
  }

  // Copies one string token as it stands; for a key, also yields its unescaped text.
  bool string(std::string_view* key) {
    const char* token = p_;
    ++p_;
    bool escaped = false;
    for (;;) {
      while (end_ - p_ >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p_, 8);
        const std::uint64_t stop = string_stop_mask(word);
        if (stop == 0) {
          p_ += 8;
          continue;
        }
        p_ += __builtin_ctzll(stop) / 8;
        break;
      }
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
    copy_token(token, length);
    if (key) {
      std::string_view raw(token + 1, length - 2);
      *key = escaped ? unescape(raw) : raw;
    }
    return true;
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
      case 't': ++p_; return true;
      case 'u': break;
      default: return error(at_end() ? "EOF while parsing a string" : "invalid escape");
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
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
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
          append_utf8(cp, text);
          break;
        }
        default: text += kind; break;  // '"', '\\', '/'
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
      while (is_digit(*p_)) ++p_;
    } else {
      return error(at_end() ? "EOF while parsing a value" : "invalid number");
    }
    const std::ptrdiff_t integer_digits = p_ - integer;
    if (*p_ == '.') {
      ++p_;
      if (!is_digit(*p_)) return error(at_end() ? "EOF while parsing a value" : "invalid number");
      while (is_digit(*p_)) ++p_;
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

  // Underflow to zero is a value (as every JSON reader has it); only overflow is refused.
  static bool overflows_double(const char* first, const char* last) {
    double value = 0;
    if (std::from_chars(first, last, value).ec != std::errc::result_out_of_range) return false;
    // Out of range either way: the decimal exponent of the first non-zero digit tells which.
    std::int64_t integer_digits = 0, first_nonzero = -1, index = 0, exponent = 0;
    bool point = false;
    const char* q = first;
    if (*q == '-') ++q;
    for (; q < last && *q != 'e' && *q != 'E'; ++q) {
      if (*q == '.') {
        point = true;
        continue;
      }
      if (!point) ++integer_digits;
      if (*q != '0' && first_nonzero < 0) first_nonzero = index;
      ++index;
    }
    if (q < last) {
      ++q;
      const bool negative = *q == '-';
      if (*q == '+' || *q == '-') ++q;
      for (; q < last; ++q) {
        if (exponent < 1'000'000) exponent = exponent * 10 + (*q - '0');
      }
      if (negative) exponent = -exponent;
    }
    return integer_digits - first_nonzero - 1 + exponent > 0;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::string out_;
  char* o_;
  std::vector<Member> members_;
  std::deque<std::string> unescaped_keys_;
  std::string scratch_;
  const char* what_ = "";
  const char* error_at_ = nullptr;
};

}  // namespace

Result<std::string> sorted_compact_json(const std::string& text) {
  return SortedWriter(text).run();
}

}  // namespace vantello
