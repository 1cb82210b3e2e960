// Colour transforms of an A4 page at 600 dpi (4961 x 7016 pixels of 24-bit
// RGB, photo-like content): the driver's own profile transform (matrix and
// curves, and a 17-point grid) and the outside colour engine's conversion,
// each beside lcms2's own transform of the same page with the same profile
// timed in the same run. The counter time_vs_lcms2 is the ratio (below 1:
// faster than lcms2).
#include "render/clr_icc.h"

#include "icc_profiles.h"

#include <platform/control.h>
#include <platform/control/modules.h>
#include <platform/win32.h>

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kWidth = 4961, kHeight = 7016;  // A4 at 600 dpi
constexpr size_t kPixels = size_t{kWidth} * kHeight;

const std::vector<BYTE>& Page() {
  static const std::vector<BYTE> page = [] {
    std::vector<BYTE> p(kPixels * 3);
    std::uint32_t noise = 12345;
    for (DWORD y = 0; y < kHeight; ++y) {
      for (DWORD x = 0; x < kWidth; ++x) {
        BYTE* q = p.data() + 3 * (size_t{y} * kWidth + x);
        noise = noise * 1103515245u + 12345u;
        q[0] = static_cast<BYTE>((x / 19 + y / 7) + ((noise >> 16) & 7));
        q[1] = static_cast<BYTE>((x / 11) ^ (y / 13));
        q[2] = static_cast<BYTE>(y / 27 + ((noise >> 20) & 3));
      }
    }
    return p;
  }();
  return page;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// lcms2's own transform of the page from `from` to `to` (blue, green, red).
double LcmsSeconds(cmsHPROFILE from, cmsHPROFILE to, cmsUInt32Number intent) {
  cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_BGR_8, to, TYPE_BGR_8, intent, 0);
  std::vector<BYTE> out(kPixels * 3);
  const auto start = std::chrono::steady_clock::now();
  cmsDoTransform(t, Page().data(), out.data(), static_cast<cmsUInt32Number>(kPixels));
  const double seconds = Seconds(start);
  cmsDeleteTransform(t);
  return seconds;
}

// The profile into sRGB, by lcms2.
double LcmsIntoSrgb(const icctest::Bytes& profile) {
  cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  const double seconds = LcmsSeconds(in, srgb, INTENT_RELATIVE_COLORIMETRIC);
  cmsCloseProfile(in);
  cmsCloseProfile(srgb);
  return seconds;
}

void Report(benchmark::State& state, double lcms) {
  const double perPage = state.iterations() ? state.counters["seconds_per_page"] / state.iterations() : 0;
  state.counters["seconds_per_page"] = perPage;
  state.counters["lcms2_seconds_per_page"] = lcms;
  state.counters["time_vs_lcms2"] = lcms > 0 ? perPage / lcms : 0;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels));
}

void DriverTransform(benchmark::State& state, const icctest::Bytes& profile) {
  ColorTransform t{};
  if (clr_ParseIccProfile(&t, profile.data(), profile.size()) != 0) {
    state.SkipWithError("the profile was refused");
    return;
  }
  const double lcms = LcmsIntoSrgb(profile);
  std::vector<BYTE> out(kPixels * 3);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    clr_ApplyIccLut(&t, Page().data(), out.data(), static_cast<DWORD>(kPixels));
    seconds += Seconds(start);
    benchmark::DoNotOptimize(out.data());
  }
  clr_FreeIccLut(&t);
  state.counters["seconds_per_page"] = seconds;
  Report(state, lcms);
}

void BM_DriverMatrixTransform(benchmark::State& state) {
  DriverTransform(state, icctest::LcmsDisplayProfile(icctest::kWideGamut, 2.2));
}
BENCHMARK(BM_DriverMatrixTransform)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DriverGridTransform(benchmark::State& state) {
  icctest::Layout l;
  l.deviceClass = "scnr";
  l.connection = "Lab ";
  l.tags = {{"A2B0", icctest::LutTag(17, true, true)}, {"wtpt", icctest::XyzTag(0.9642, 1.0, 0.8249)}};
  DriverTransform(state, icctest::Build(l));
}
BENCHMARK(BM_DriverGridTransform)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outside colour engine (the stand-in module, loaded by name as the
// driver loads it) converting sRGB into the device profile of its
// parameter file, beside lcms2's transform between the same two.
void BM_OutsideEngineConvert(benchmark::State& state) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vorn-clr-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  ctl::Reset(root.string());
  const icctest::Bytes device = icctest::LcmsDisplayProfile(icctest::kWideGamut, 1.8);
  const std::u16string folder = u"C:\\Engine";
  const std::u16string library = ctl::InstallModule("vncolor", folder);
  const std::u16string parameters = folder + u"\\M640XE.TCV";
  std::ofstream(ctl::HostPath(parameters), std::ios::binary)
      .write(reinterpret_cast<const char*>(device.data()), static_cast<std::streamsize>(device.size()));
  HMODULE engine = library.empty() ? nullptr : LoadLibraryW(library.c_str());
  auto entry = [&](const char* name) { return reinterpret_cast<void (*)()>(GetProcAddress(engine, name)); };
  auto load = reinterpret_cast<DWORD (*)(LPCWSTR)>(entry("TCV_LoadTCV32"));
  auto begin = reinterpret_cast<WORD (*)(DWORD, BYTE)>(entry("TCV_CreateParam_Begin32"));
  auto create = reinterpret_cast<WORD (*)(DWORD, const BYTE*, WORD, WORD)>(entry("TCV_CreateParam32"));
  auto end = reinterpret_cast<WORD (*)(DWORD)>(entry("TCV_CreateParam_End32"));
  auto convert = reinterpret_cast<WORD (*)(DWORD, const BYTE*, BYTE*, WORD, WORD)>(entry("TCV_ColorConvert32"));
  auto free = reinterpret_cast<void (*)(DWORD)>(entry("TCV_FreeTCV32"));
  const DWORD handle = engine && load ? load(parameters.c_str()) : 0;
  if (handle == 0 || begin(handle, 2) != 0 ||
      create(handle, Page().data(), static_cast<WORD>(kWidth), static_cast<WORD>(kHeight)) != 0 ||
      end(handle) != 0) {
    state.SkipWithError("the engine did not start");
  } else {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE out = cmsOpenProfileFromMem(device.data(), static_cast<cmsUInt32Number>(device.size()));
    const double lcms = LcmsSeconds(srgb, out, INTENT_RELATIVE_COLORIMETRIC);
    cmsCloseProfile(srgb);
    cmsCloseProfile(out);
    std::vector<BYTE> converted(kPixels * 3);
    double seconds = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      convert(handle, Page().data(), converted.data(), static_cast<WORD>(kWidth), static_cast<WORD>(kHeight));
      seconds += Seconds(start);
      benchmark::DoNotOptimize(converted.data());
    }
    state.counters["seconds_per_page"] = seconds;
    Report(state, lcms);
  }
  if (handle) free(handle);
  if (engine) FreeLibrary(engine);
  ctl::Reset(root.string());
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_OutsideEngineConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
