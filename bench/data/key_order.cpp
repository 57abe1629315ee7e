/*
 * Checks that every object's keys strictly ascend by running nlohmann's SAX parser over the text.
 * One entry on a stack of open objects holds the last key seen in that object, so nested objects
 * are compared only against their own siblings. The first key that is out of order, and any parse
 * error, clears ascending and stops the parse.
 */
#include "key_order.hpp"

#include <nlohmann/json.hpp>
#include <vector>

namespace vantello::bench {

namespace {

using Json = nlohmann::json;

class KeyOrder final : public nlohmann::json_sax<Json> {
 public:
  bool ascending = true;

  bool start_object(std::size_t) override {
    open_.push_back({});
    return true;
  }
  bool key(string_t& key) override {
    Object& object = open_.back();
    // std::string compares as unsigned bytes, the order the page expects.
    if (object.has_key && !(object.last_key < key)) ascending = false;
    object.has_key = true;
    object.last_key = key;
    return ascending;
  }
  bool end_object() override {
    open_.pop_back();
    return true;
  }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // Text that does not parse counts as not ascending.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    ascending = false;
    return false;
  }

 private:
  struct Object {
    bool has_key = false;
    std::string last_key;
  };
  std::vector<Object> open_;
};

}  // namespace

bool keys_strictly_ascending(const std::string& json) {
  KeyOrder order;
  // sax_parse returns false once a handler stops it, so a key out of order and a parse error both
  // give false.
  return Json::sax_parse(json, &order) && order.ascending;
}

}  // namespace vantello::bench
