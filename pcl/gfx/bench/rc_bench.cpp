// Throughput of the lossless row encoders on rows of a 600-dpi A4 page:
// 4,960 gray bytes or 14,880 RGB bytes per row, over four kinds of content.
// Reports bytes per second of raw rows and the encoded/raw ratio.
#include "xl/rc_rows.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

enum Content { kBlank, kText, kGradient, kNoise };

constexpr int kRows = 64;  // one image block

// A block of rows of the given content; rows follow each other as they
// would on a page, so delta row sees realistic vertical change.
std::vector<std::vector<BYTE>> MakeBlock(Content content, std::size_t width) {
  std::mt19937 rng(1234);
  std::vector<std::vector<BYTE>> rows(kRows, std::vector<BYTE>(width, 0xFF));
  for (int r = 0; r < kRows; ++r) {
    std::vector<BYTE>& row = rows[r];
    switch (content) {
      case kBlank:
        break;
      case kText:
        // Lines of glyph strokes: short dark runs on white, changing from
        // row to row inside a text line, white between text lines.
        if (r % 32 < 24) {
          for (std::size_t x = 0; x < width; x += 12 + rng() % 20) {
            std::size_t run = 1 + rng() % 6;
            for (std::size_t k = 0; k < run && x + k < width; ++k) row[x + k] = 0x10;
          }
        }
        break;
      case kGradient:
        for (std::size_t x = 0; x < width; ++x)
          row[x] = static_cast<BYTE>((x * 255 / width + r / 4) & 0xFF);
        break;
      case kNoise:
        for (BYTE& b : row) b = static_cast<BYTE>(rng());
        break;
    }
  }
  return rows;
}

void BM_RleRows(benchmark::State& state) {
  const auto content = static_cast<Content>(state.range(0));
  const auto width = static_cast<std::size_t>(state.range(1));
  auto rows = MakeBlock(content, width);
  std::vector<BYTE> out(rc_RleBound(static_cast<DWORD>(width)));
  std::size_t encoded = 0, raw = 0;
  for (auto _ : state) {
    for (const auto& row : rows) {
      encoded += rc_RleEncode(out.data(), row.data(), static_cast<WORD>(width));
      raw += width;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(raw));
  state.counters["ratio"] = raw ? static_cast<double>(encoded) / static_cast<double>(raw) : 0;
}

void BM_DeltaRows(benchmark::State& state) {
  const auto content = static_cast<Content>(state.range(0));
  const auto width = static_cast<DWORD>(state.range(1));
  auto rows = MakeBlock(content, width);
  std::vector<BYTE> out(rc_DeltaRowBound(width));
  std::vector<BYTE> seed(width);
  std::size_t encoded = 0, raw = 0;
  for (auto _ : state) {
    std::fill(seed.begin(), seed.end(), 0);  // every block starts from a zero seed
    for (const auto& row : rows) {
      DWORD total = 0;
      BYTE* end = rc_AppendDeltaRow(out.data(), row.data(), seed.data(), width, &total);
      benchmark::DoNotOptimize(end);
      encoded += total;
      raw += width;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(raw));
  state.counters["ratio"] = raw ? static_cast<double>(encoded) / static_cast<double>(raw) : 0;
}

void Args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"content", "width"});
  for (int content : {kBlank, kText, kGradient, kNoise}) {
    for (int width : {4960, 14880}) b->Args({content, width});
  }
}

BENCHMARK(BM_RleRows)->Apply(Args);
BENCHMARK(BM_DeltaRows)->Apply(Args);

}  // namespace
