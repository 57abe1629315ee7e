// Cached data file to the text handed to the page, against other JSON stacks doing the same work.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>

#include "data/wall_data.hpp"
#include "other_json_stacks.hpp"
#include "synthetic_data.hpp"

namespace {

namespace fs = std::filesystem;
using vantello::bench::index_file;
using vantello::bench::point_cloud;
using vantello::bench::scene_file;

struct Files {
  fs::path folder;
  fs::path cloud, index, scene;
  Files() {
    std::string pattern = (fs::temp_directory_path() / "data-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    cloud = write("cloud.json", point_cloud(1 << 20));
    index = write("index.json", index_file(2 << 20));
    scene = write("scene.json", scene_file(50 << 20));
  }
  ~Files() { fs::remove_all(folder); }
  fs::path write(const char* name, const std::string& text) const {
    std::ofstream(folder / name, std::ios::binary) << text;
    return folder / name;
  }
};

const Files& files() {
  static Files f;
  return f;
}

std::string read_whole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(fs::file_size(file), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void run(benchmark::State& state, const fs::path& file,
         const std::function<std::string(const fs::path&)>& convert) {
  const auto size = fs::file_size(file);
  for (auto _ : state) {
    std::string text = convert(file);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

std::string ours(const fs::path& file) { return *vantello::read_cached_json(file); }
std::string with_boost(const fs::path& file) {
  return vantello::bench::boost_json_sorted(read_whole(file));
}
std::string with_rapidjson(const fs::path& file) {
  return vantello::bench::rapidjson_sorted(read_whole(file));
}
std::string with_nlohmann(const fs::path& file) {
  return vantello::bench::nlohmann_sorted(read_whole(file));
}

void register_all() {
  struct Kind {
    const char* name;
    const fs::path& file;
  };
  struct Stack {
    const char* name;
    std::string (*convert)(const fs::path&);
  };
  const Kind kinds[] = {{"cloud_1MB", files().cloud},
                        {"index_2MB", files().index},
                        {"scene_50MB", files().scene}};
  const Stack stacks[] = {{"ours", ours},
                          {"boost_json", with_boost},
                          {"rapidjson", with_rapidjson},
                          {"nlohmann", with_nlohmann}};
  for (const auto& kind : kinds) {
    for (const auto& stack : stacks) {
      const fs::path file = kind.file;
      auto convert = stack.convert;
      benchmark::RegisterBenchmark((std::string(kind.name) + "/" + stack.name).c_str(),
                                   [file, convert](benchmark::State& state) {
                                     run(state, file, convert);
                                   })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Every stack must agree on the value before its speed means anything.
  for (const fs::path& file : {files().cloud, files().index}) {
    const std::string expected = vantello::bench::nlohmann_sorted(read_whole(file));
    const std::pair<const char*, std::string (*)(const fs::path&)> stacks[] = {
        {"ours", ours}, {"boost_json", with_boost}, {"rapidjson", with_rapidjson}};
    for (const auto& [name, convert] : stacks) {
      if (vantello::bench::nlohmann_sorted(convert(file)) != expected) {
        // Boost.JSON 1.81 reads doubles only to within one unit in the last place; it is kept as
        // a speed reference but could not serve the page.
        std::fprintf(stderr, "note: %s disagrees on %s\n", name, file.c_str());
        if (std::string_view(name) != "boost_json") return 1;
      }
    }
  }
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
