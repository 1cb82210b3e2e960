// JPEG band compression of a 600-dpi A4 RGB page (4,960 x 7,016 pixels) in
// bands of 64 rows, for photo-like, text-like and flat content. Reports the
// page's raw bytes per second and the bytes the page costs (JPEG where it is
// kept, the band as it is elsewhere). The same page goes through cjpeg at the
// same quality, baseline and fast integer DCT, once, as the reference: its
// bytes and seconds per page are reported beside ours (cjpeg's file has one
// set of tables for the page, ours one per band).
#include "xl/rc_jpeg.h"

#include <platform/control.h>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr WORD kWidth = 4960;
constexpr int kPageRows = 7016;
constexpr WORD kBandRows = 64;

enum Content { kPhoto, kText, kFlat };

std::vector<BYTE> MakePage(Content content) {
  std::vector<BYTE> page(static_cast<size_t>(kWidth) * kPageRows * 3, 0xFF);
  std::mt19937 rng(99);
  for (int y = 0; y < kPageRows; ++y) {
    BYTE* row = page.data() + static_cast<size_t>(y) * kWidth * 3;
    switch (content) {
      case kPhoto:
        for (int x = 0; x < kWidth; ++x) {
          for (int c = 0; c < 3; ++c) {
            const double v = 128 +
                             90 * std::sin((x + 40 * c) / 97.0) * std::cos((y - 30 * c) / 131.0) +
                             static_cast<double>(rng() % 16);
            row[x * 3 + c] = static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
          }
        }
        break;
      case kText:
        if (y % 48 < 34) {
          for (int x = 0; x < kWidth; x += 10 + static_cast<int>(rng() % 18)) {
            const int run = 1 + static_cast<int>(rng() % 5);
            for (int k = 0; k < run && x + k < kWidth; ++k)
              row[(x + k) * 3] = row[(x + k) * 3 + 1] = row[(x + k) * 3 + 2] = 0x20;
          }
        }
        break;
      case kFlat:
        for (int x = 0; x < kWidth; ++x) {
          row[x * 3] = 40;
          row[x * 3 + 1] = x < kWidth / 2 ? 120 : 200;
          row[x * 3 + 2] = 220;
        }
        break;
    }
  }
  return page;
}

class WorkFile {
 public:
  WorkFile() {
    root_ =
        std::filesystem::temp_directory_path() / ("vorn-jpeg-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    ctl::Reset(root_.string());
    out_InitTempFile(&work_.file, FALSE, nullptr);
    work_.imageCompression = IMG_COMPRESS_JPEG;
  }
  ~WorkFile() {
    out_DeleteTempFile(&work_.file);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ImageWork* Get() { return &work_; }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
  ImageWork work_{};
};

// cjpeg over the page as a PPM file: {bytes, seconds}; {0, 0} without cjpeg.
std::pair<double, double> Reference(const std::vector<BYTE>& page,
                                    const std::filesystem::path& folder) {
  const auto ppm = folder / "page.ppm";
  const auto jpg = folder / "page.jpg";
  {
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << kWidth << " " << kPageRows << "\n255\n";
    out.write(reinterpret_cast<const char*>(page.data()),
              static_cast<std::streamsize>(page.size()));
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execlp("cjpeg", "cjpeg", "-quality", "83", "-baseline", "-dct", "fast", "-outfile", jpg.c_str(),
           ppm.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return {0, 0};
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::error_code ec;
  const auto size = std::filesystem::file_size(jpg, ec);
  return {ec ? 0.0 : static_cast<double>(size), seconds};
}

void BM_JpegPage(benchmark::State& state) {
  const auto content = static_cast<Content>(state.range(0));
  const std::vector<BYTE> page = MakePage(content);
  WorkFile work;
  std::vector<BYTE> band(static_cast<size_t>(kWidth) * kBandRows * 3);
  double pageBytes = 0;
  for (auto _ : state) {
    pageBytes = 0;
    for (int y = 0; y < kPageRows; y += kBandRows) {
      const auto rows = static_cast<WORD>(std::min<int>(kBandRows, kPageRows - y));
      const size_t bytes = static_cast<size_t>(kWidth) * rows * 3;
      std::copy_n(page.data() + static_cast<size_t>(y) * kWidth * 3, bytes, band.data());
      BYTE format = IMG_FORMAT_RGB24, mode = IMG_COMPRESS_NONE;
      auto count = static_cast<DWORD>(bytes);
      rc_JpegCompressBand(work.Get(), &format, kWidth, rows, &mode, &count, band.data());
      pageBytes += count;
    }
    benchmark::DoNotOptimize(band.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(page.size()));
  state.counters["bytes_per_page"] = pageBytes;
  const auto [refBytes, refSeconds] = Reference(page, work.Root());
  state.counters["cjpeg_bytes_per_page"] = refBytes;
  state.counters["cjpeg_seconds_per_page"] = refSeconds;
  state.counters["bytes_vs_cjpeg"] = refBytes > 0 ? pageBytes / refBytes : 0;
}

BENCHMARK(BM_JpegPage)
    ->Arg(kPhoto)
    ->Arg(kText)
    ->Arg(kFlat)
    ->ArgNames({"content"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
