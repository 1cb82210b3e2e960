// A 600-dpi A4 page of bitmap rows through StretchDIBits, GDI and the real
// pxlgfx to the finished spool job, as a raster printing program sends it
// (bands of 24-bit rows): pages per second and bytes per page for photo,
// text-like and flat content, uncompressed, lossless and JPEG, beside a memcpy
// of the same page in the same run as the reference. Peak resident size
// is reported per case.
#include "settings/cat.h"
#include "ddmid.h"
#include "description/dm.h"

#include <platform/control.h>
#include <platform/control/modules.h>
#include <platform/control/spool.h>
#include <platform/win32.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr char16_t kPrinter[] = u"Bench M640xe";
constexpr LONG kWidth = 4760, kHeight = 6800, kBand = 256;  // the printable part of A4 at 600 dpi

enum Content { kPhoto, kText, kFlat };

// One band of the page in the chosen content, 24-bit bottom-up rows.
std::vector<BYTE> MakePage(Content content) {
  const size_t stride = (static_cast<size_t>(kWidth) * 3 + 3) & ~size_t{3};
  std::vector<BYTE> page(stride * kHeight, 0xFF);
  std::uint32_t noise = 12345;
  for (LONG y = 0; y < kHeight; ++y) {
    BYTE* row = page.data() + stride * static_cast<size_t>(y);
    for (LONG x = 0; x < kWidth; ++x) {
      BYTE* p = row + 3 * static_cast<size_t>(x);
      switch (content) {
        case kPhoto:
          noise = noise * 1103515245u + 12345u;
          p[0] = static_cast<BYTE>((x / 19 + y / 7) + ((noise >> 16) & 7));
          p[1] = static_cast<BYTE>((x / 11) ^ (y / 13));
          p[2] = static_cast<BYTE>(y / 27 + ((noise >> 20) & 3));
          break;
        case kText:
          // Lines of glyph-like black strokes on white.
          if ((y % 100) < 60 && (x % 40) < 28 && ((x / 4 + y / 6) % 3) != 0) p[0] = p[1] = p[2] = 0;
          break;
        case kFlat:
          p[0] = 0x30;
          p[1] = 0x80;
          p[2] = 0xC0;
          break;
      }
    }
  }
  return page;
}

class GdiBench {
 public:
  GdiBench() {
    root_ =
        std::filesystem::temp_directory_path() / ("vorn-img-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    ctl::Reset(root_.string());
    const std::filesystem::path built = VORN_MODULE_DIR;
    ctl::PrinterSetup setup;
    setup.name = kPrinter;
    setup.driver_name = u"Vorn M640xe PCL XL";
    setup.driver = {"pxlgfx", {}, u"pxlgfx.dll"};
    setup.config = {"pcl_testhost", {}, u"host.dll"};
    setup.data = {{}, built / "M640XE.DDD", u"M640XE.DDD"};
    setup.dependent.push_back({{}, built / "M640XE.DDC", {}});
    setup.dependent.push_back({"setstore", {}, u"setstore.dll"});
    setup.dependent.push_back({"pxlres", {}, u"pxlres.dll"});
    setup.dependent.push_back({"m640xers", {}, u"m640xers.dll"});
    // The job-string library the model's PJL header takes its job attributes from.
    setup.dependent.push_back({"jobstr", {}, u"vnjobstr.dll"});
    if (ctl::InstallPrinter(setup) != ERROR_SUCCESS) return;
    ctl::InstallModule("setstore", ctl::DriverDirectory(), u"teststore.dll");
    host_ = LoadLibraryW((ctl::DriverDirectory() + u"\\host.dll").c_str());
    if (!host_) return;
    dm_InitModulePaths(host_, nullptr);
    ready_ = dm_LoadStore(host_);
  }
  ~GdiBench() {
    dm_UnloadStore();
    dm_ResetModulePaths();
    if (host_) FreeLibrary(host_);
    ctl::Reset(root_.string());
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  bool Ready() const { return ready_; }

  // The default DEVMODE with image compression 0 (none), 1 (lossless) or
  // 2 (JPEG).
  std::vector<BYTE> Devmode(LONGLONG compression) {
    std::vector<BYTE> bytes(SETTINGS_DEVMODE_SIZE);
    LONG size = static_cast<LONG>(SETTINGS_DEVMODE_SIZE);
    cat_ConvertDevMode(kPrinter, nullptr, reinterpret_cast<DEVMODEW*>(bytes.data()), &size,
                       CAT_CDM_DRIVER_DEFAULT);
    auto* settings = reinterpret_cast<SettingsBuffer*>(bytes.data());
    WORD type = 0;
    LONG length = 0;
    ULONGLONG old = 0;
    if (dm_GetValue(DDMID_IMAGE_COMPRESSION, settings, nullptr, &type, &length, &old) == 0) {
      const ULONGLONG slot = static_cast<ULONGLONG>(compression);
      dm_SetValue(DDMID_IMAGE_COMPRESSION, settings, nullptr, type, length, &slot);
    }
    return bytes;
  }

 private:
  std::filesystem::path root_;
  HMODULE host_ = nullptr;
  bool ready_ = false;
};

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Prints one page; answers the bytes of its job, which is then dropped
// from the spool (only its size is read back: the page's cost is the
// driver's, not the read-back's).
size_t PrintPage(const std::vector<BYTE>& devmode, const std::vector<BYTE>& page) {
  HDC hdc =
      CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
  if (!hdc) return 0;
  DOCINFOW doc{sizeof(DOCINFOW), u"Bench page", nullptr, nullptr, 0};
  const int id = StartDocW(hdc, &doc);
  StartPage(hdc);
  const size_t stride = (static_cast<size_t>(kWidth) * 3 + 3) & ~size_t{3};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = kBand;  // bottom-up bands
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  for (LONG top = 0; top < kHeight; top += kBand) {
    const LONG rows = top + kBand <= kHeight ? kBand : kHeight - top;
    info.bmiHeader.biHeight = rows;
    // The band's rows, stored bottom row first.
    const BYTE* bits = page.data() + stride * static_cast<size_t>(kHeight - top - rows);
    StretchDIBits(hdc, 0, top, kWidth, rows, 0, 0, kWidth, rows, bits, &info, DIB_RGB_COLORS,
                  SRCCOPY);
  }
  EndPage(hdc);
  EndDoc(hdc);
  DeleteDC(hdc);
  if (id <= 0) return 0;
  ctl::SpooledJob job;
  const size_t size = ctl::FindSpooledJob(static_cast<DWORD>(id), job) ? job.size : 0;
  HANDLE printer = nullptr;
  if (OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr)) {
    SetJobW(printer, static_cast<DWORD>(id), 0, nullptr, JOB_CONTROL_DELETE);
    ClosePrinter(printer);
  }
  ctl::RemoveSpooledJob(static_cast<DWORD>(id));
  return size;
}

void BM_StretchDIBitsPage(benchmark::State& state) {
  static GdiBench bench;
  if (!bench.Ready()) {
    state.SkipWithError("no printer could be installed");
    return;
  }
  const std::vector<BYTE> page = MakePage(static_cast<Content>(state.range(0)));
  const std::vector<BYTE> devmode = bench.Devmode(state.range(1));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = PrintPage(devmode, page);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes_per_page"] = static_cast<double>(bytes);
  state.counters["page_bytes"] = static_cast<double>(page.size());
  state.counters["peak_rss_kb"] = static_cast<double>(PeakKb());
}

void BM_MemcpyPage(benchmark::State& state) {
  const std::vector<BYTE> page = MakePage(kFlat);
  std::vector<BYTE> copy(page.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), page.data(), page.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["page_bytes"] = static_cast<double>(page.size());
}

// Content (0 photo, 1 text-like, 2 flat) x image compression (0 none,
// 1 lossless, 2 JPEG).
BENCHMARK(BM_StretchDIBitsPage)
    ->ArgsProduct({{kPhoto, kText, kFlat}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPage)->Unit(benchmark::kMillisecond);

}  // namespace
