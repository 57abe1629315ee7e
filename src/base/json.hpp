#pragma once
// The host's own JSON value: strict parsing, members kept in file order (duplicates included, so a
// reader can refuse them), and compact writing with keys in ascending byte order.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace vantello::json {

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;

class Value {
 public:
  // Non-negative integer tokens that fit are held as Unsigned, negative ones as Signed; every
  // other number (fraction, exponent, out of 64-bit range) as Double.
  using Unsigned = std::uint64_t;
  using Signed = std::int64_t;
  using Storage =
      std::variant<std::nullptr_t, bool, Unsigned, Signed, double, std::string, Array, Object>;

  Value() : v_(nullptr) {}
  Value(std::nullptr_t) : v_(nullptr) {}
  Value(bool b) : v_(b) {}
  Value(int i) : Value(static_cast<Signed>(i)) {}
  Value(unsigned i) : v_(static_cast<Unsigned>(i)) {}
  Value(Unsigned i) : v_(i) {}
  Value(Signed i) {
    if (i >= 0)
      v_ = static_cast<Unsigned>(i);
    else
      v_ = i;
  }
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(v_); }
  bool is_bool() const { return std::holds_alternative<bool>(v_); }
  bool is_unsigned() const { return std::holds_alternative<Unsigned>(v_); }
  bool is_signed() const { return std::holds_alternative<Signed>(v_); }
  bool is_integer() const { return is_unsigned() || is_signed(); }
  bool is_double() const { return std::holds_alternative<double>(v_); }
  bool is_string() const { return std::holds_alternative<std::string>(v_); }
  bool is_array() const { return std::holds_alternative<Array>(v_); }
  bool is_object() const { return std::holds_alternative<Object>(v_); }

  bool as_bool() const { return std::get<bool>(v_); }
  Unsigned as_unsigned() const { return std::get<Unsigned>(v_); }
  Signed as_signed() const { return std::get<Signed>(v_); }
  double as_double() const { return std::get<double>(v_); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }

  // Map semantics: the last member with this key wins, as in every JSON map reader.
  const Value* find(std::string_view key) const;

  const Storage& storage() const { return v_; }
  friend bool operator==(const Value&, const Value&) = default;

 private:
  Storage v_;
};

struct ParseOptions {
  int max_depth = 128;
};

// Exactly one value with only JSON white space around it. Errors name line and column.
Result<Value> parse(std::string_view text, ParseOptions options = {});

// Compact text, object keys in ascending byte order, one member per key (the last one).
std::string write_compact(const Value& value);
void write_compact(const Value& value, std::string& out);
void write_string(std::string_view text, std::string& out);

// How a reader names a value it did not expect: "integer `5`", "string \"x\"", "null", ...
std::string describe(const Value& value);

}  // namespace vantello::json
