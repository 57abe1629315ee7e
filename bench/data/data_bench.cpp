// Cached data file to the text handed to the page, against other JSON stacks doing the same work.
// Besides speed, each benchmark reports `extra_mem`: the most heap one conversion holds beyond the
// file's own size, as a fraction of that size.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string_view>

#include "data/wall_data.hpp"
#include "other_json_stacks.hpp"
#include "synthetic_data.hpp"

namespace {

std::atomic<std::int64_t> heap_in_use{0};
std::atomic<std::int64_t> heap_peak{0};

void* counted(void* p) {
  if (!p) throw std::bad_alloc();
  const auto now = heap_in_use += static_cast<std::int64_t>(malloc_usable_size(p));
  auto peak = heap_peak.load();
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void uncounted(void* p) {
  if (!p) return;
  heap_in_use -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  return counted(std::malloc(size ? size : 1));
}
void* operator new[](std::size_t size) {
  return counted(std::malloc(size ? size : 1));
}
void* operator new(std::size_t size, std::align_val_t align) {
  return counted(std::aligned_alloc(
      static_cast<std::size_t>(align),
      (size + static_cast<std::size_t>(align) - 1) & ~(static_cast<std::size_t>(align) - 1)));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return operator new(size, align);
}
void operator delete(void* p) noexcept {
  uncounted(p);
}
void operator delete[](void* p) noexcept {
  uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
  uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  uncounted(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  uncounted(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  uncounted(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  uncounted(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  uncounted(p);
}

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

using Convert = std::string (*)(const fs::path&);

// Heap held at the worst moment of one conversion beyond the file's size, over the file's size.
// The result is dropped first, so a stack that keeps its output beside the input pays for both.
double extra_memory(const fs::path& file, Convert convert) {
  const auto size = static_cast<double>(fs::file_size(file));
  const auto before = heap_in_use.load();
  heap_peak = before;
  { benchmark::DoNotOptimize(convert(file).data()); }
  return (static_cast<double>(heap_peak.load() - before) - size) / size;
}

void run(benchmark::State& state, const fs::path& file, Convert convert) {
  const auto size = fs::file_size(file);
  state.counters["extra_mem"] = extra_memory(file, convert);
  for (auto _ : state) {
    std::string text = convert(file);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

std::string ours(const fs::path& file) {
  return *vantello::read_cached_json(file);
}
std::string with_simdjson(const fs::path& file) {
  return vantello::bench::simdjson_sorted(read_whole(file));
}
std::string with_boost(const fs::path& file) {
  return vantello::bench::boost_json_sorted(read_whole(file));
}
std::string with_rapidjson(const fs::path& file) {
  return vantello::bench::rapidjson_sorted(read_whole(file));
}
std::string with_nlohmann(const fs::path& file) {
  return vantello::bench::nlohmann_sorted(read_whole(file));
}

struct Stack {
  const char* name;
  Convert convert;
};
const Stack stacks[] = {{"ours", ours},
                        {"simdjson", with_simdjson},
                        {"boost_json", with_boost},
                        {"rapidjson", with_rapidjson},
                        {"nlohmann", with_nlohmann}};

struct Shape {
  const char* name;
  const fs::path& file;
};

void register_all() {
  const Shape shapes[] = {
      {"cloud_1MB", files().cloud}, {"index_2MB", files().index}, {"scene_50MB", files().scene}};
  for (const auto& shape : shapes) {
    for (const auto& stack : stacks) {
      const fs::path file = shape.file;
      auto convert = stack.convert;
      benchmark::RegisterBenchmark(
          (std::string(shape.name) + "/" + stack.name).c_str(),
          [file, convert](benchmark::State& state) { run(state, file, convert); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Every stack must agree on the value before its speed means anything.
  for (const fs::path& file : {files().cloud, files().index, files().scene}) {
    const std::string expected = vantello::bench::nlohmann_sorted(read_whole(file));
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
