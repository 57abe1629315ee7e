#include "other_json_stacks.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vantello::bench {

namespace {

void write_escaped(std::string_view text, std::string& out) {
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
      out += buffer;
    } else {
      out += c;
    }
  }
  out += '"';
}

template <class Number>
void write_number(Number value, std::string& out) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out.append(buffer, end);
}

void write_boost(const boost::json::value& value, std::string& out) {
  switch (value.kind()) {
    case boost::json::kind::null: out += "null"; break;
    case boost::json::kind::bool_: out += value.get_bool() ? "true" : "false"; break;
    case boost::json::kind::int64: write_number(value.get_int64(), out); break;
    case boost::json::kind::uint64: write_number(value.get_uint64(), out); break;
    case boost::json::kind::double_: write_number(value.get_double(), out); break;
    case boost::json::kind::string: write_escaped(value.get_string(), out); break;
    case boost::json::kind::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value.get_array()) {
        if (!first) out += ',';
        first = false;
        write_boost(item, out);
      }
      out += ']';
      break;
    }
    case boost::json::kind::object: {
      std::vector<const boost::json::key_value_pair*> members;
      for (const auto& member : value.get_object()) members.push_back(&member);
      std::stable_sort(members.begin(), members.end(),
                       [](auto* a, auto* b) { return a->key() < b->key(); });
      out += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i) out += ',';
        write_escaped(members[i]->key(), out);
        out += ':';
        write_boost(members[i]->value(), out);
      }
      out += '}';
      break;
    }
  }
}

template <class Writer>
void write_rapidjson(const rapidjson::Value& value, Writer& writer) {
  if (value.IsObject()) {
    std::vector<const rapidjson::Value::Member*> members;
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) members.push_back(&*it);
    std::stable_sort(members.begin(), members.end(), [](auto* a, auto* b) {
      return std::string_view(a->name.GetString(), a->name.GetStringLength()) <
             std::string_view(b->name.GetString(), b->name.GetStringLength());
    });
    writer.StartObject();
    for (auto* member : members) {
      writer.Key(member->name.GetString(), member->name.GetStringLength());
      write_rapidjson(member->value, writer);
    }
    writer.EndObject();
  } else if (value.IsArray()) {
    writer.StartArray();
    for (const auto& item : value.GetArray()) write_rapidjson(item, writer);
    writer.EndArray();
  } else {
    value.Accept(writer);
  }
}

}  // namespace

std::string boost_json_sorted(const std::string& text) {
  boost::json::parse_options options;
  options.max_depth = 128;
  boost::json::value value = boost::json::parse(text, {}, options);
  std::string out;
  out.reserve(text.size());
  write_boost(value, out);
  return out;
}

std::string rapidjson_sorted(const std::string& text) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag>(
      text.data(), text.size());
  if (document.HasParseError()) throw std::runtime_error(rapidjson::GetParseError_En(document.GetParseError()));
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  write_rapidjson(document, writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string nlohmann_sorted(const std::string& text) {
  // Its default object is a std::map, so the compact dump is already in key order.
  return nlohmann::json::parse(text).dump();
}

}  // namespace vantello::bench
