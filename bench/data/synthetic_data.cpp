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
  const char* maps[] = {"de_ancient", "de_anubis", "de_inferno", "de_mirage", "de_nuke", "de_vertigo"};
  std::string out = "{\"version\":3,\"pros\":[\n";
  for (int pro = 0; out.size() < bytes; ++pro) {
    if (pro) out += ",\n";
    out += "  {\"sid\": \"7656119" + std::to_string(800000000 + random() % 100000000) +
           "\", \"name\": \"player" + std::to_string(pro) + "\", \"team\": \"team" +
           std::to_string(random() % 64) + "\", \"maps\": [";
    for (int m = 0; m < 6; ++m) {
      if (m) out += ", ";
      out += "{\"map\": \"" + std::string(maps[m]) + "\", \"rounds\": " +
             std::to_string(random() % 400) + ", \"kills\": " + std::to_string(random() % 900) +
             ", \"adr\": " + fixed(40 + (random() % 8000) / 100.0, 2) + ", \"at\": \"2024-0" +
             std::to_string(1 + random() % 9) + "-1" + std::to_string(random() % 10) + "\"}";
    }
    out += "], \"country\": \"" + std::string(1, static_cast<char>('a' + random() % 26)) + "x\"}";
  }
  out += "\n]}";
  return out;
}

std::string scene_file(std::size_t bytes) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> coordinate(-4000.0, 4000.0);
  std::string out = R"({"match":"synthetic","map":"de_mirage","rounds":[)";
  for (int round = 0; out.size() < bytes; ++round) {
    if (round) out += ',';
    out += "{\"n\":" + std::to_string(round) + ",\"winner\":\"ct\",\"tick\":64,\"players\":[";
    for (int p = 0; p < 10; ++p) {
      if (p) out += ',';
      out += "{\"id\":" + std::to_string(p) + ",\"side\":\"" + (p < 5 ? "ct" : "t") +
             "\",\"frames\":[";
      for (int f = 0; f < 120; ++f) {
        if (f) out += ',';
        out += '[' + fixed(coordinate(random), 2) + ',' + fixed(coordinate(random), 2) + ',' +
               fixed((random() % 6000) / 10.0 - 200, 2) + ',' + std::to_string(random() % 360) +
               ',' + std::to_string(random() % 101) + ']';
      }
      out += "],\"events\":[{\"t\":" + std::to_string(random() % 7000) +
             ",\"kind\":\"kill\",\"weapon\":\"ak47\",\"headshot\":true}]}";
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

}  // namespace vantello::bench
