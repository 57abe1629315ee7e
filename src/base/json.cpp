/*
 * Reads and writes the JSON Value tree. parse runs a one-shot recursive-descent Parser over a
 * string_view; the Parser tracks a byte position and stops at the first error, whose message
 * carries a line and column. Arrays and objects count a depth against options.max_depth. Objects
 * keep members in text order with duplicates included, and both find and write_compact let the
 * last duplicate win. The writers emit compact text with object keys sorted, integers kept as
 * integers and doubles always written with a fraction or exponent.
 */
#include "base/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "base/number_range.hpp"
#include "base/utf8.hpp"

namespace vantello::json {

// Searches from the back so a key written twice resolves to its last value, as write_compact does;
// non-objects also give nullptr.
const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const auto& members = as_object();
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

namespace {

// Used once per text: pos_ only moves forward, and message_ holds the error that made a parse step
// return false.
class Parser {
 public:
  Parser(std::string_view text, ParseOptions options) : text_(text), options_(options) {}

  // Only whitespace may surround the top-level value; "1 2" fails as trailing characters.
  Result<Value> run() {
    skip_space();
    Value value;
    if (!parse_value(value, 0)) return fail(message_);
    skip_space();
    if (pos_ != text_.size()) return fail(at("trailing characters"));
    return value;
  }

 private:
  std::string at(std::string_view what) const {
    // Line and column of the last byte read, counted from 1; column 0 before the first byte.
    std::size_t line = 1, column = 0;
    // Counts bytes, not characters, so a multi-byte UTF-8 letter adds more than one column.
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    return std::string(what) + " at line " + std::to_string(line) + " column " +
           std::to_string(column);
  }

  // Always returns false so failure sites can return it directly; the position is taken from pos_
  // at that moment.
  bool error(std::string_view what) {
    message_ = at(what);
    return false;
  }

  bool eof() const { return pos_ >= text_.size(); }
  // No bounds check: every caller tests eof first.
  char peek() const { return text_[pos_]; }

  // Only the four JSON whitespace bytes; comments are not skipped.
  void skip_space() {
    while (!eof()) {
      char c = peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  bool literal(std::string_view word, Value value, Value& out) {
    if (text_.substr(pos_, word.size()) != word) {
      // Steps past the first byte so the column points at it: "nul" reports column 1.
      ++pos_;
      return error("expected value");
    }
    pos_ += word.size();
    out = std::move(value);
    return true;
  }

  bool parse_value(Value& out, int depth) {
    if (eof()) return error("EOF while parsing a value");
    // Dispatches on the first byte alone; 'n', 't' and 'f' commit to their literal, so "nope"
    // fails without trying anything else.
    switch (peek()) {
      case 'n':
        return literal("null", nullptr, out);
      case 't':
        return literal("true", true, out);
      case 'f':
        return literal("false", false, out);
      case '"': {
        std::string s;
        if (!parse_string(s)) return false;
        out = std::move(s);
        return true;
      }
      case '[':
        return parse_array(out, depth + 1);
      case '{':
        return parse_object(out, depth + 1);
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parse_number(out);
        ++pos_;
        return error("expected value");
    }
  }

  bool parse_array(Value& out, int depth) {
    // Checked before '[' is consumed. With max_depth 1, the outer list of "[[1]]" has depth 1 and
    // passes, while the inner one has depth 2 and fails.
    if (depth > options_.max_depth) return error("recursion limit exceeded");
    ++pos_;  // '['
    Array items;
    skip_space();
    // The empty list is handled first so the loop can demand a value after every comma; "[1,]"
    // fails with expected value.
    if (!eof() && peek() == ']') {
      ++pos_;
      out = std::move(items);
      return true;
    }
    for (;;) {
      skip_space();
      Value item;
      if (!parse_value(item, depth)) return false;
      items.push_back(std::move(item));
      skip_space();
      if (eof()) return error("EOF while parsing a list");
      // The separator is consumed before it is judged, so the error column lands on the bad byte.
      char c = text_[pos_++];
      if (c == ']') break;
      if (c != ',') return error("expected `,` or `]`");
    }
    out = std::move(items);
    return true;
  }

  bool parse_object(Value& out, int depth) {
    if (depth > options_.max_depth) return error("recursion limit exceeded");
    ++pos_;  // '{'
    Object members;
    skip_space();
    if (!eof() && peek() == '}') {
      ++pos_;
      out = std::move(members);
      return true;
    }
    for (;;) {
      skip_space();
      if (eof()) return error("EOF while parsing an object");
      // Unquoted and single-quoted keys are refused here.
      if (peek() != '"') {
        ++pos_;
        return error("key must be a string");
      }
      std::string key;
      if (!parse_string(key)) return false;
      skip_space();
      if (eof()) return error("EOF while parsing an object");
      if (text_[pos_++] != ':') return error("expected `:`");
      skip_space();
      Value item;
      if (!parse_value(item, depth)) return false;
      // Duplicates are appended, not merged; readers of the Object decide which one counts.
      members.emplace_back(std::move(key), std::move(item));
      skip_space();
      if (eof()) return error("EOF while parsing an object");
      char c = text_[pos_++];
      if (c == '}') break;
      if (c != ',') return error("expected `,` or `}`");
    }
    out = std::move(members);
    return true;
  }

  // Exactly four hex digits, most significant first: "00e9" gives 0xE9.
  bool hex4(unsigned& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (eof()) return error("EOF while parsing a string");
      char c = text_[pos_++];
      unsigned d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return error("invalid escape");
      out = out * 16 + d;
    }
    return true;
  }

  bool parse_string(std::string& out) {
    ++pos_;  // opening quote
    for (;;) {
      // Appends the longest run of plain ASCII at once; only a quote, a backslash, a control byte
      // or a non-ASCII byte stops it.
      std::size_t run = pos_;
      while (run < text_.size()) {
        unsigned char c = static_cast<unsigned char>(text_[run]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++run;
      }
      out.append(text_.data() + pos_, run - pos_);
      pos_ = run;
      if (eof()) return error("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) {
        ++pos_;
        return error("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c >= 0x80) {
        // Non-ASCII bytes are copied only as a whole sequence of the measured length; a length of
        // 0 ends the parse.
        const std::size_t n = utf8_sequence_length(text_, pos_);
        if (n == 0) {
          ++pos_;
          return error("invalid unicode code point");
        }
        out.append(text_.data() + pos_, n);
        pos_ += n;
        continue;
      }
      // Backslash escape.
      ++pos_;
      if (eof()) return error("EOF while parsing a string");
      char e = text_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned cp;
          if (!hex4(cp)) return false;
          // A code point from DC00 to DFFF cannot start a pair.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return error("lone leading surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u") return error("unexpected end of hex escape");
            pos_ += 2;
            unsigned low;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return error("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, cp);
          break;
        }
        default:
          return error("invalid escape");
      }
    }
  }

  // Checks the JSON grammar by hand before any conversion, so leading zeros, a bare '.' and an
  // exponent without digits are refused first.
  bool parse_number(Value& out) {
    std::size_t start = pos_;
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++pos_;
    }
    auto digit = [&] { return !eof() && peek() >= '0' && peek() <= '9'; };
    if (!digit()) return error("invalid number");
    // A leading 0 may not be followed by a digit: "012" is refused while "0.5" passes.
    if (peek() == '0') {
      ++pos_;
      if (digit()) return error("invalid number");
    } else {
      while (digit()) ++pos_;
    }
    bool integral = true;
    if (!eof() && peek() == '.') {
      integral = false;
      ++pos_;
      if (!digit()) return error("invalid number");
      while (digit()) ++pos_;
    }
    if (!eof() && (peek() == 'e' || peek() == 'E')) {
      integral = false;
      ++pos_;
      if (!eof() && (peek() == '+' || peek() == '-')) ++pos_;
      if (!digit()) return error("invalid number");
      while (digit()) ++pos_;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    // Integers try the exact integer types first; a value too large for them fails in from_chars
    // and falls through to double.
    if (integral) {
      if (negative) {
        Value::Signed i;
        auto r = std::from_chars(first, last, i);
        // "-0" keeps its sign as a double: the text wrote a sign, which an integer cannot keep.
        if (r.ec == std::errc() && r.ptr == last && i != 0) {
          out = i;
          return true;
        }
      } else {
        Value::Unsigned u;
        auto r = std::from_chars(first, last, u);
        if (r.ec == std::errc() && r.ptr == last) {
          out = u;
          return true;
        }
      }
    }
    double d;
    auto r = std::from_chars(first, last, d);
    if (r.ec == std::errc::result_out_of_range) {
      // Too small to represent is a fine zero; too large is not a number a double can carry.
      if (exceeds_double_range(std::string_view(first, static_cast<std::size_t>(last - first)))) {
        return error("number out of range");
      }
      // Underflow keeps the written sign: "-1e-400" gives -0.0.
      out = negative ? -0.0 : 0.0;
      return true;
    }
    // Refuses a partial conversion or a non-finite result.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(d)) {
      return error("number out of range");
    }
    out = d;
    return true;
  }

  std::string_view text_;
  ParseOptions options_;
  std::size_t pos_ = 0;
  std::string message_;
};

// to_chars gives the shortest form that converts back exactly; ".0" is added when the text looks
// integral, so 3.0 becomes "3.0" and parses back as a double rather than an integer.
void write_double(double d, std::string& out) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view s(buf, r.ptr - buf);
  out += s;
  if (s.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

}  // namespace

Result<Value> parse(std::string_view text, ParseOptions options) {
  return Parser(text, options).run();
}

void write_string(std::string_view text, std::string& out) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Flushes the plain run before this byte's escape; the next run starts after it.
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  // Appends the plain run after the last escaped byte, or the whole text when nothing needed
  // escaping.
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

// Arrays keep their order, while objects are written sorted by key bytes, so distinct keys in any
// order give the same text.
void write_compact(const Value& value, std::string& out) {
  struct Writer {
    std::string& out;
    void operator()(std::nullptr_t) { out += "null"; }
    void operator()(bool b) { out += b ? "true" : "false"; }
    void operator()(Value::Unsigned u) { out += std::to_string(u); }
    void operator()(Value::Signed i) { out += std::to_string(i); }
    void operator()(double d) { write_double(d, out); }
    void operator()(const std::string& s) { write_string(s, out); }
    void operator()(const Array& a) {
      out += '[';
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i) out += ',';
        write_compact(a[i], out);
      }
      out += ']';
    }
    void operator()(const Object& o) {
      // Stable sort keeps file order among equal keys, so the last of them is the one written.
      std::vector<const Member*> sorted;
      sorted.reserve(o.size());
      for (const auto& m : o) sorted.push_back(&m);
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const Member* a, const Member* b) { return a->first < b->first; });
      out += '{';
      bool first = true;
      for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Skips each entry whose neighbour has the same key, so only the last of a group is
        // written: {"a":1,"a":2} writes {"a":2}.
        if (i + 1 < sorted.size() && sorted[i + 1]->first == sorted[i]->first) continue;
        if (!first) out += ',';
        first = false;
        write_string(sorted[i]->first, out);
        out += ':';
        write_compact(sorted[i]->second, out);
      }
      out += '}';
    }
  };
  std::visit(Writer{out}, value.storage());
}

std::string write_compact(const Value& value) {
  std::string out;
  write_compact(value, out);
  return out;
}

// Containers give only their kind, never their contents; strings come quoted and escaped as by
// write_string.
std::string describe(const Value& value) {
  struct Describer {
    std::string operator()(std::nullptr_t) { return "null"; }
    std::string operator()(bool b) {
      return std::string("boolean `") + (b ? "true" : "false") + "`";
    }
    std::string operator()(Value::Unsigned u) { return "integer `" + std::to_string(u) + "`"; }
    std::string operator()(Value::Signed i) { return "integer `" + std::to_string(i) + "`"; }
    std::string operator()(double d) {
      std::string s;
      write_double(d, s);
      return "floating point `" + s + "`";
    }
    std::string operator()(const std::string& s) {
      std::string quoted;
      write_string(s, quoted);
      return "string " + quoted;
    }
    std::string operator()(const Array&) { return "sequence"; }
    std::string operator()(const Object&) { return "map"; }
  };
  return std::visit(Describer{}, value.storage());
}

}  // namespace vantello::json
