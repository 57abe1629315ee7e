// Cached data file to the text handed to the page, against other JSON stacks doing the same work.
// Besides speed, each benchmark reports `extra_mem`: the most heap one conversion holds beyond the
// file's own size, as a fraction of that size. Benchmarks are named shape/stack; a shape's files
// are made, and each stack's output checked, only when a benchmark of that shape runs, so
// --benchmark_filter=SHAPE runs one shape (and its twin) without the cost of the others.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <stdexcept>
#include <string_view>

#include "data/wall_data.hpp"
#include "key_order.hpp"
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
namespace synthetic = vantello::bench;
using synthetic::Order;

struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "data-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~Folder() { fs::remove_all(path); }
};

const fs::path& folder() {
  static Folder f;
  return f.path;
}

std::string read_whole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(fs::file_size(file), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

struct Shape {
  const char* name;
  std::string (*make)();
  // Seconds of conversions to time. On the shapes of 50 to 120 MB the slower stacks take seconds
  // for one conversion, already past half a second, so they run once while ours still runs a few
  // times; a second each, with the runs that estimate the count, would take the whole run past ten
  // minutes on a loaded machine.
  double min_time = 1.0;
};

constexpr std::size_t kMiB = 1 << 20;
constexpr std::size_t kEmptyKeyMembers = 64 * kMiB / 5;  // `"":0,`
constexpr std::size_t kKbMembers = 100'000;
constexpr std::size_t kEscapedObjects = 1'000'000;
constexpr std::size_t kBigString = 50 * kMiB;
constexpr double kBigShapeTime = 0.5;

const Shape shapes[] = {
    {"cloud_1MB", [] { return synthetic::point_cloud(1 * kMiB); }},
    {"index_2MB", [] { return synthetic::index_file(2 * kMiB); }},
    {"scene_50MB", [] { return synthetic::scene_file(50 * kMiB); }},
    {"repeated_empty_keys", [] { return synthetic::repeated_empty_keys(kEmptyKeyMembers); },
     kBigShapeTime},
    {"repeated_empty_keys_twin", [] { return synthetic::distinct_short_keys(kEmptyKeyMembers); },
     kBigShapeTime},
    {"reversed_kb_members",
     [] { return synthetic::reversed_kb_members(kKbMembers, Order::as_shaped); }, kBigShapeTime},
    {"reversed_kb_members_twin",
     [] { return synthetic::reversed_kb_members(kKbMembers, Order::ascending); }, kBigShapeTime},
    {"escaped_keys", [] { return synthetic::escaped_keys(kEscapedObjects, Order::as_shaped); },
     kBigShapeTime},
    {"escaped_keys_twin", [] { return synthetic::escaped_keys(kEscapedObjects, Order::ascending); },
     kBigShapeTime},
    {"nested_around_big", [] { return synthetic::nested_around_big(kBigString, Order::as_shaped); },
     kBigShapeTime},
    {"nested_around_big_twin",
     [] { return synthetic::nested_around_big(kBigString, Order::ascending); }, kBigShapeTime},
};

// Written on first use: the 50 MB and larger shapes take seconds to make.
const fs::path& file_of(const Shape& shape) {
  static std::map<std::string, fs::path> written;
  auto [at, added] =
      written.try_emplace(shape.name, folder() / (std::string(shape.name) + ".json"));
  if (added) std::ofstream(at->second, std::ios::binary) << shape.make();
  return at->second;
}

using Convert = std::string (*)(const fs::path&);

// Heap held at the worst moment of one conversion beyond the file's size, over the file's size.
// The result is dropped first, so a stack that keeps its output beside the input pays for both.
// Measured after a first conversion, as a page load after the first finds it: simdjson keeps its
// parser's buffers from call to call.
double extra_memory(const fs::path& file, Convert convert) {
  const auto size = static_cast<double>(fs::file_size(file));
  const auto before = heap_in_use.load();
  heap_peak = before;
  { benchmark::DoNotOptimize(convert(file).data()); }
  return (static_cast<double>(heap_peak.load() - before) - size) / size;
}

std::string ours(const fs::path& file) {
  auto text = vantello::read_cached_json(file);
  if (!text) throw std::runtime_error("refused the file");
  return std::move(*text);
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

// nlohmann's reading of the shape last asked for: benchmarks run shape by shape.
const std::string& expected_value(const Shape& shape) {
  static const Shape* of = nullptr;
  static std::string value;
  if (of != &shape) {
    value = vantello::bench::nlohmann_sorted(read_whole(file_of(shape)));
    of = &shape;
  }
  return value;
}

bool stack_disagreed = false;

struct Pair {
  const Shape& shape;
  const Stack& stack;
  bool checked = false;
  std::string cannot;  // why this stack cannot convert this shape at all
  double extra_mem = 0;
};

// Every stack must agree on the value before its speed means anything. One that cannot convert a
// shape at all (too deep, too big) is skipped for that shape alone.
void check(Pair& pair) {
  pair.checked = true;
  const fs::path& file = file_of(pair.shape);
  try {
    const std::string text = pair.stack.convert(file);
    if (!vantello::bench::keys_strictly_ascending(text)) {
      std::fprintf(stderr, "error: %s leaves keys out of order or repeated on %s\n",
                   pair.stack.name, pair.shape.name);
      stack_disagreed = true;
    }
    if (vantello::bench::nlohmann_sorted(text) != expected_value(pair.shape)) {
      std::fprintf(stderr, "note: %s disagrees on %s\n", pair.stack.name, pair.shape.name);
      // Boost.JSON 1.81 reads doubles only to within one unit in the last place; it is kept as
      // a speed reference but could not serve the page.
      if (std::string_view(pair.stack.name) != "boost_json") stack_disagreed = true;
    }
    pair.extra_mem = extra_memory(file, pair.stack.convert);
  } catch (const std::exception& e) {
    pair.cannot =
        std::string(pair.stack.name) + " cannot convert " + pair.shape.name + ": " + e.what();
    std::fprintf(stderr, "note: %s, skipped\n", pair.cannot.c_str());
  }
}

void run(benchmark::State& state, Pair& pair) {
  if (!pair.checked) check(pair);
  if (!pair.cannot.empty()) {
    state.SkipWithError(pair.cannot.c_str());
    return;
  }
  const fs::path& file = file_of(pair.shape);
  state.counters["extra_mem"] = pair.extra_mem;
  for (auto _ : state) {
    std::string text = pair.stack.convert(file);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}

void register_all() {
  static std::deque<Pair> pairs;
  for (const auto& shape : shapes) {
    for (const auto& stack : stacks) {
      Pair& pair = pairs.emplace_back(shape, stack);
      benchmark::RegisterBenchmark((std::string(shape.name) + "/" + stack.name).c_str(),
                                   [&pair](benchmark::State& state) { run(state, pair); })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(shape.min_time);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return stack_disagreed ? 1 : 0;
}
