#include "base/json_skip.hpp"

#include <vector>

#include "base/utf8.hpp"

namespace vantello::json {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

class Skipper {
 public:
  Skipper(std::string_view text, std::size_t from) : text_(text), pos_(from) {}

  std::optional<std::size_t> value() {
    // What each open array or object still waits for, innermost last.
    std::vector<char> closers;
    bool want_value = true;
    for (;;) {
      if (want_value) {
        if (eof()) return std::nullopt;
        const char c = text_[pos_];
        if (c == '[' || c == '{') {
          ++pos_;
          space();
          const char closer = c == '[' ? ']' : '}';
          if (!eof() && text_[pos_] == closer) {
            ++pos_;
            want_value = false;
            continue;
          }
          closers.push_back(closer);
          if (closer == '}' && !member_name()) return std::nullopt;
          continue;
        }
        if (!scalar()) return std::nullopt;
        want_value = false;
        continue;
      }
      if (closers.empty()) return pos_;
      space();
      if (eof()) return std::nullopt;
      const char c = text_[pos_++];
      if (c == closers.back()) {
        closers.pop_back();
      } else if (c == ',') {
        space();
        if (closers.back() == '}' && !member_name()) return std::nullopt;
        want_value = true;
      } else {
        return std::nullopt;
      }
    }
  }

  bool string() {
    if (eof() || text_[pos_] != '"') return false;
    ++pos_;
    for (;;) {
      if (eof()) return false;
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (eof()) return false;
      const char e = text_[pos_++];
      if (e == 'u') {
        for (int i = 0; i < 4; ++i) {
          if (eof() || !is_hex(text_[pos_])) return false;
          ++pos_;
        }
      } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' &&
                 e != 'r' && e != 't') {
        return false;
      }
    }
  }

  std::size_t position() const { return pos_; }

 private:
  bool eof() const { return pos_ >= text_.size(); }

  void space() {
    while (!eof() && is_space(text_[pos_])) ++pos_;
  }

  // A member's name and colon, leaving the position at its value.
  bool member_name() {
    if (!string()) return false;
    space();
    if (eof() || text_[pos_] != ':') return false;
    ++pos_;
    space();
    return true;
  }

  bool scalar() {
    const char c = text_[pos_];
    if (c == '"') return string();
    if (c == 't') return word("true");
    if (c == 'f') return word("false");
    if (c == 'n') return word("null");
    if (c == '-' || is_digit(c)) return number();
    return false;
  }

  bool word(std::string_view w) {
    if (text_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  bool digits() {
    if (eof() || !is_digit(text_[pos_])) return false;
    while (!eof() && is_digit(text_[pos_])) ++pos_;
    return true;
  }

  bool number() {
    if (text_[pos_] == '-') ++pos_;
    if (eof()) return false;
    if (text_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    if (!eof() && text_[pos_] == '.') {
      ++pos_;
      if (!digits()) return false;
    }
    if (!eof() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (!eof() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_;
};

}  // namespace

std::optional<std::size_t> skip_value(std::string_view text, std::size_t from) {
  return Skipper(text, from).value();
}

std::optional<std::size_t> skip_string(std::string_view text, std::size_t from) {
  Skipper skipper(text, from);
  if (!skipper.string()) return std::nullopt;
  return skipper.position();
}

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace vantello::json
