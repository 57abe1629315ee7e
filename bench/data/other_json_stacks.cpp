/*
 * Converts JSON text into compact text whose object keys ascend by byte, using boost, rapidjson,
 * simdjson or nlohmann. The first three parse into their library's tree and walk it recursively:
 * the members of each object are gathered, stable-sorted by key, and written, while strings and
 * numbers go through shared helpers (rapidjson uses its own Writer). After the sort, the rapidjson
 * and simdjson walks drop every member but the last of each repeated key; the boost walk writes
 * them all. nlohmann relies on its map order.
 */
#include "other_json_stacks.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <simdjson.h>
#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vantello::bench {

namespace {

bool needs_escape(char c) {
  // The cast keeps bytes at or above 0x80 from reading as negative, so UTF-8 passes through
  // unescaped.
  return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// Runs that need no escape, the usual case, go out as one append.
void write_escaped(std::string_view text, std::string& out) {
  out += '"';
  auto run = text.begin();
  // Each pass finds the next byte needing an escape and appends the run before it; a"b becomes
  // "a\"b".
  for (auto it = std::find_if(run, text.end(), needs_escape); it != text.end();
       it = std::find_if(run, text.end(), needs_escape)) {
    out.append(run, it);
    if (*it == '"' || *it == '\\') {
      out += '\\';
      out += *it;
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(*it));
      out += buffer;
    }
    run = it + 1;
  }
  out.append(run, text.end());
  out += '"';
}

template <class Number>
void write_number(Number value, std::string& out) {
  char buffer[32];
  // Without a precision argument, to_chars writes the shortest form that reads back to the same
  // value.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out.append(buffer, end);
  // A double written without a point would read back as an integer.
  if constexpr (std::is_floating_point_v<Number>) {
    // 3.0 prints as "3" and gains ".0"; 1e+20 already has an exponent and is left as it is.
    if (std::string_view(buffer, end - buffer).find_first_of(".eE") == std::string_view::npos) {
      out += ".0";
    }
  }
}

void write_boost(const boost::json::value& value, std::string& out) {
  switch (value.kind()) {
    case boost::json::kind::null:
      out += "null";
      break;
    case boost::json::kind::bool_:
      out += value.get_bool() ? "true" : "false";
      break;
    case boost::json::kind::int64:
      write_number(value.get_int64(), out);
      break;
    case boost::json::kind::uint64:
      write_number(value.get_uint64(), out);
      break;
    case boost::json::kind::double_:
      write_number(value.get_double(), out);
      break;
    case boost::json::kind::string:
      write_escaped(value.get_string(), out);
      break;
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
      // The stable sort keeps members with the same key in input order, and all of them are
      // written.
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
    auto name = [](const rapidjson::Value::Member* member) {
      return std::string_view(member->name.GetString(), member->name.GetStringLength());
    };
    std::stable_sort(members.begin(), members.end(),
                     [&](auto* a, auto* b) { return name(a) < name(b); });
    writer.StartObject();
    for (std::size_t i = 0; i < members.size(); ++i) {
      // The last member of a key wins, as in the map the page receives.
      if (i + 1 < members.size() && name(members[i + 1]) == name(members[i])) continue;
      writer.Key(members[i]->name.GetString(), members[i]->name.GetStringLength());
      write_rapidjson(members[i]->value, writer);
    }
    writer.EndObject();
  } else if (value.IsArray()) {
    writer.StartArray();
    for (const auto& item : value.GetArray()) write_rapidjson(item, writer);
    writer.EndArray();
  } else {
    // Scalars and strings go through rapidjson's Writer, which does their escaping and number
    // text.
    value.Accept(writer);
  }
}

void write_simdjson(simdjson::dom::element value, std::string& out) {
  switch (value.type()) {
    case simdjson::dom::element_type::NULL_VALUE:
      out += "null";
      break;
    case simdjson::dom::element_type::BOOL:
      out += bool(value) ? "true" : "false";
      break;
    case simdjson::dom::element_type::INT64:
      write_number(int64_t(value), out);
      break;
    case simdjson::dom::element_type::UINT64:
      write_number(uint64_t(value), out);
      break;
    case simdjson::dom::element_type::DOUBLE:
      write_number(double(value), out);
      break;
    case simdjson::dom::element_type::STRING:
      write_escaped(std::string_view(value), out);
      break;
    case simdjson::dom::element_type::ARRAY: {
      out += '[';
      bool first = true;
      for (simdjson::dom::element item : simdjson::dom::array(value)) {
        if (!first) out += ',';
        first = false;
        write_simdjson(item, out);
      }
      out += ']';
      break;
    }
    case simdjson::dom::element_type::OBJECT: {
      std::vector<simdjson::dom::key_value_pair> members;
      for (simdjson::dom::key_value_pair member : simdjson::dom::object(value)) {
        members.push_back(member);
      }
      std::stable_sort(members.begin(), members.end(),
                       [](const auto& a, const auto& b) { return a.key < b.key; });
      out += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        // The last member of a key wins, as in the map the page receives.
        if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
        // Skipped members mean i == 0 does not mark the first member written, so the comma is
        // decided by whether the brace was the last thing appended.
        if (out.back() != '{') out += ',';
        write_escaped(members[i].key, out);
        out += ':';
        write_simdjson(members[i].value, out);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

std::string simdjson_sorted(const std::string& text) {
  // One parser per thread, as simdjson advises: its buffers are reused from call to call.
  thread_local simdjson::dom::parser parser;
  simdjson::dom::element document;
  // Parse errors become runtime_error carrying simdjson's message.
  if (auto error = parser.parse(text).get(document)) {
    throw std::runtime_error(simdjson::error_message(error));
  }
  std::string out;
  // The input size is reserved up front as an estimate, since compact output is usually no longer
  // than the input.
  out.reserve(text.size());
  write_simdjson(document, out);
  return out;
}

std::string boost_json_sorted(const std::string& text) {
  boost::json::parse_options options;
  // A depth of 128 admits the 127 nested objects of the deepest shape.
  options.max_depth = 128;
  boost::json::value value = boost::json::parse(text, {}, options);
  std::string out;
  out.reserve(text.size());
  write_boost(value, out);
  return out;
}

std::string rapidjson_sorted(const std::string& text) {
  rapidjson::Document document;
  // Full precision makes doubles parse to the nearest value, and encoding validation rejects
  // ill-formed UTF-8.
  document.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag>(
      text.data(), text.size());
  if (document.HasParseError())
    throw std::runtime_error(rapidjson::GetParseError_En(document.GetParseError()));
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
