#include "synthetic_data.hpp"

#include <cstdio>
#include <random>

namespace vantello::bench {

namespace {

std::string fixed(double value, int decimals) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// Player names mix plain ASCII with letters a writer escapes as \uXXXX.
std::string escaped_name(std::mt19937_64& random, int pro) {
  static const char* const pieces[] = {"\\u00e9", "\\u00f8",        "\\u0161", "\\u4e2d", "\\u0416",
                                       "\\u00df", "\\ud83d\\udd25", "x",       "z",       "k"};
  std::string name = "pl";
  for (int i = 0; i < 3; ++i) name += pieces[random() % std::size(pieces)];
  return name + std::to_string(pro);
}

std::string base64(std::mt19937_64& random, std::size_t length) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out(length, '=');
  for (std::size_t i = 0; i + 2 < length; ++i) out[i] = alphabet[random() % 64];
  return out;
}

}  // namespace

std::string point_cloud(std::size_t bytes) {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> coordinate(-4000.0, 4000.0);
  std::uniform_real_distribution<double> height(-300.0, 600.0);
  std::string out = R"({"map":"de_synthetic","scale":1.0,"points":[)";
  bool first = true;
  while (out.size() < bytes) {
    if (!first) out += ',';
    first = false;
    out += '[' + fixed(coordinate(random), 1) + ',' + fixed(coordinate(random), 1) + ',' +
           fixed(height(random), 1) + ']';
  }
  out += "]}";
  return out;
}

std::string index_file(std::size_t bytes) {
  std::mt19937_64 random(2);
  const char* maps[] = {"de_ancient", "de_anubis", "de_inferno",
                        "de_mirage",  "de_nuke",   "de_vertigo"};
  std::string out = "{\n  \"version\": 3,\n  \"pros\": [\n";
  for (int pro = 0; out.size() < bytes; ++pro) {
    if (pro) out += ",\n";
    out += "    {\n      \"sid\": \"7656119" + std::to_string(800000000 + random() % 100000000) +
           "\",\n      \"name\": \"" + escaped_name(random, pro) + "\",\n      \"team\": \"team" +
           std::to_string(random() % 64) + "\",\n      \"maps\": [\n";
    for (int m = 0; m < 6; ++m) {
      if (m) out += ",\n";
      out += "        {\n          \"map\": \"" + std::string(maps[m]) +
             "\",\n          \"rounds\": " + std::to_string(random() % 400) +
             ",\n          \"kills\": " + std::to_string(random() % 900) +
             ",\n          \"adr\": " + fixed(40 + (random() % 8000) / 100.0, 2) +
             ",\n          \"at\": \"2024-0" + std::to_string(1 + random() % 9) + "-1" +
             std::to_string(random() % 10) + "\"\n        }";
    }
    out += "\n      ],\n      \"country\": \"" +
           std::string(1, static_cast<char>('a' + random() % 26)) + "x\"\n    }";
  }
  out += "\n  ],\n  \"generated\": \"2024-09-01T00:00:00Z\"\n}\n";
  return out;
}

std::string scene_file(std::size_t bytes) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> coordinate(-4000.0, 4000.0);
  std::string out = R"({"version":2,"rounds":[)";
  for (int round = 0; out.size() < bytes; ++round) {
    if (round) out += ',';
    out += "{\"winner\":\"ct\",\"tick\":64,\"players\":[";
    for (int p = 0; p < 10; ++p) {
      if (p) out += ',';
      out += "{\"side\":\"" + std::string(p < 5 ? "ct" : "t") + "\",\"id\":" + std::to_string(p) +
             ",\"track\":\"" + base64(random, 3072) + "\",\"name\":\"p" + std::to_string(p) +
             "\",\"hp\":" + std::to_string(random() % 101) + ",\"at\":[" +
             fixed(coordinate(random), 2) + ',' + fixed(coordinate(random), 2) + "]}";
    }
    out += "],\"n\":" + std::to_string(round) +
           ",\"kills\":[{\"t\":" + std::to_string(random() % 7000) +
           ",\"weapon\":\"ak47\",\"headshot\":true}]" + ",\"bomb\":null}";
  }
  out += R"(],"map":"de_mirage","match":"synthetic","alias":"m1"})";
  return out;
}

std::string repeated_empty_keys(std::size_t members) {
  std::string out = "{";
  out.reserve(members * 5 + 1);
  for (std::size_t i = 0; i < members; ++i) out += i ? R"(,"":0)" : R"("":0)";
  return out + '}';
}

// As many members rather than as many bytes: the writer's work is per member, so the twin differs
// only by the sort and the dropping of repeats. An array of zeros of the same length would skip
// the keys' bookkeeping too, and distinct keys in the same bytes would be half as many members.
std::string distinct_short_keys(std::size_t members) {
  // In ascending byte order, so that counting up in it spells ascending keys: four of them name
  // 62^4 members, more than the shape needs.
  static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  constexpr std::size_t base = sizeof digits - 1;
  std::string out = "{";
  out.reserve(members * 9 + 1);
  for (std::size_t i = 0; i < members; ++i) {
    if (i) out += ',';
    out += '"';
    for (std::size_t place = base * base * base; place; place /= base) {
      out += digits[i / place % base];
    }
    out += "\":0";
  }
  return out + '}';
}

std::string reversed_kb_members(std::size_t members, Order order) {
  std::mt19937_64 random(4);
  // Values are slices of one pool: the member at `i` holds the same text in both orders.
  const std::string pool = base64(random, 1024 + 64);
  std::string out = "{";
  out.reserve(members * 1020 + 1);
  for (std::size_t n = 0; n < members; ++n) {
    const std::size_t i = order == Order::ascending ? n : members - 1 - n;
    char key[24];
    std::snprintf(key, sizeof key, "m%06zu", i);
    if (n) out += ',';
    out += '"' + std::string(key) + "\":\"";
    out.append(pool, i % 64, 1000);
    out += '"';
  }
  return out + '}';
}

// Keys order by their unescaped bytes: "\u00e9quipe" (é, 0xC3) sorts after every ASCII key and
// "\u006bills" ("kills") after "id", though both spellings start with a backslash, which sorts
// before every letter. A writer ordering the spelling would get both shapes wrong.
std::string escaped_keys(std::size_t objects, Order order) {
  const bool ascending = order == Order::ascending;
  std::string out = "[";
  out.reserve(objects * 48 + 2);
  for (std::size_t i = 0; i < objects; ++i) {
    if (i) out += ',';
    const std::string id = "\"id\":" + std::to_string(i);
    const std::string kills = std::to_string(i * 7 % 41);
    if (i % 2 == 0) {
      const std::string team = R"("\u00e9quipe":"t)" + std::to_string(i % 64) + '"';
      out += ascending ? '{' + id + R"(,"kills":)" + kills + ',' + team + '}'
                       : '{' + team + R"(,"kills":)" + kills + ',' + id + '}';
    } else {
      const std::string escaped_kills = R"("\u006bills":)" + kills;
      out +=
          ascending ? '{' + id + ',' + escaped_kills + '}' : '{' + escaped_kills + ',' + id + '}';
    }
  }
  return out + ']';
}

std::string nested_around_big(std::size_t string_bytes, Order order) {
  constexpr int levels = 127;
  std::mt19937_64 random(5);
  const bool ascending = order == Order::ascending;
  std::string out;
  out.reserve(string_bytes + levels * 16);
  for (int level = 0; level < levels; ++level) out += ascending ? R"({"a":1,"z":)" : R"({"z":)";
  out += '"' + base64(random, string_bytes) + '"';
  for (int level = 0; level < levels; ++level) out += ascending ? "}" : R"(,"a":1})";
  return out;
}

}  // namespace vantello::bench
