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

}  // namespace vantello::bench
