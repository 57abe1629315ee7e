// Cost of answering one request for the largest page file, as packed (brotli) and, for comparison,
// had the files been packed with gzip -9.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "assets/content_type.hpp"
#include "assets/embedded_assets.hpp"
#include "assets/request_path.hpp"
#include "assets/serve_asset.hpp"

namespace vantello {
namespace {

// Requests are built as this origin followed by the asset path, and serve_asset and requested_path
// both get the origin, so the path is taken back out of the full address.
constexpr std::string_view origin = "vantello://localhost";
constexpr std::string_view largest = "/vendor/three.min.js";

// Level 9 with windowBits 15 + 16, which asks zlib for a gzip wrapper rather than a raw zlib
// stream; out is sized by deflateBound, so one Z_FINISH call writes the whole stream, and out is
// then cut back to total_out.
Bytes gzip9(const Bytes& bytes) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, bytes.size()));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Same shape as the brotli path: the whole file inflated anew into one buffer sized up front, here
// from the size that gzip's trailer carries.
std::optional<Bytes> gunzip(const Bytes& packed) {
  z_stream stream{};
  // 18 bytes is the smallest gzip stream: a 10-byte header and an 8-byte trailer; windowBits 15 +
  // 16 accepts gzip only.
  if (packed.size() < 18 || inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
  // The last four bytes hold the decoded size little-endian, modulo 2^32; trailer bytes 00 10 02
  // 00 give 0x021000, which is 135168.
  const auto* trailer = packed.data() + packed.size() - 4;
  Bytes out(std::size_t(trailer[0]) | std::size_t(trailer[1]) << 8 | std::size_t(trailer[2]) << 16 |
            std::size_t(trailer[3]) << 24);
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    // If the trailer size is too small, a full buffer grows to 2n + 1 before the next call; the +
    // 1 lets a buffer sized zero grow at all.
    if (stream.total_out == out.size()) out.resize(out.size() * 2 + 1);
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
    status = inflate(&stream, Z_NO_FLUSH);
  }
  out.resize(stream.total_out);
  inflateEnd(&stream);
  // A truncated or corrupt stream leaves inflate short of Z_STREAM_END and yields nullopt; the
  // stream is released before that check either way.
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

// Totals for the whole table, reported by both benchmarks so their outputs line up.
void add_totals(benchmark::State& state) {
  auto totals = embedded_asset_totals();
  state.counters["table_files"] = static_cast<double>(totals.files);
  state.counters["table_stored_bytes"] = static_cast<double>(totals.stored_bytes);
  state.counters["table_decoded_bytes"] = static_cast<double>(totals.decoded_bytes);
}

void serve_largest_brotli(benchmark::State& state) {
  const auto& table = embedded_asset_table();
  // stored is the packed form held in the table; its size becomes file_stored_bytes.
  auto stored = table.stored(largest);
  if (!stored)
    return state.SkipWithError("the table has no /vendor/three.min.js: build page_vendor first");
  const std::string address = std::string(origin) + std::string(largest);
  std::size_t decoded = 0;
  for (auto _ : state) {
    auto response = serve_asset(table, address, origin);
    // The decoded size is taken inside the loop, so the body length from the last request is the
    // one reported.
    decoded = response.body.size();
    benchmark::DoNotOptimize(response);
  }
  state.counters["file_stored_bytes"] = static_cast<double>(stored->size());
  state.counters["file_decoded_bytes"] = static_cast<double>(decoded);
  add_totals(state);
}

void serve_largest_gzip9(benchmark::State& state) {
  const auto& table = embedded_asset_table();
  // lookup yields the decoded bytes; this benchmark packs them itself.
  auto original = table.lookup(largest);
  if (!original)
    return state.SkipWithError("the table has no /vendor/three.min.js: build page_vendor first");
  const Bytes packed = gzip9(*original);
  std::size_t table_gzip_bytes = 0;
  // Every file is packed with gzip -9 before the timed loop, so only the per-request steps below
  // are timed.
  for (auto key : table.keys()) table_gzip_bytes += gzip9(*table.lookup(key)).size();
  const std::string address = std::string(origin) + std::string(largest);
  for (auto _ : state) {
    // The same steps as serve_asset, with the gzip stream in place of the table lookup.
    auto path = requested_path(address, origin);
    auto body = gunzip(packed);
    auto type = content_type_for(path, *body);
    benchmark::DoNotOptimize(body);
    benchmark::DoNotOptimize(type);
  }
  state.counters["file_stored_bytes"] = static_cast<double>(packed.size());
  state.counters["file_decoded_bytes"] = static_cast<double>(original->size());
  state.counters["table_gzip9_bytes"] = static_cast<double>(table_gzip_bytes);
  add_totals(state);
}

BENCHMARK(serve_largest_brotli)->Unit(benchmark::kMicrosecond);
BENCHMARK(serve_largest_gzip9)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantello

BENCHMARK_MAIN();
