// Whole jobs through the job engine: 1, 10 and 100 pages, blank or with a
// rectangle each, replayed by the scenario front end into a spool job of
// an installed printer. Reports pages per second and the process's peak
// resident size; the engine keeps no more than the current side in memory,
// so the peak must not grow with the page count (recorded sides live in
// the work file).
#include "description/ddd_db.h"
#include "description/dm.h"
#include "scn_run.h"

#include <dddc.h>
#include <platform/control.h>
#include <platform/control/modules.h>
#include <platform/control/spool.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr const char* kDescription =
    R"(header: {version: "B V:1.0.0", format: 0x1600, model: Bench Model}
attributes: {pjl_header_size: 4096}
pjl:
  - {id: 4, ddmid: 0, conditions: [], command: "@PJL ENTER LANGUAGE=", value: "PCLXL"}
pairs:
  - {id: 3, label: a4, first: [2100, 2970], second: [2100, 2970]}
papers:
  - {id: 9, name: A4, size: a4, printable: a4, margins: a4, media_code: 2, fit_mode: 1}
source_tables:
  - {id: 7, name: Auto, pair: a4, code: 1, duplex: 1}
)";

// A system root with one installed printer and the settings manager bound.
class Bench {
 public:
  Bench() {
    root_ = std::filesystem::temp_directory_path() / ("vorn-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    ctl::Reset(root_.string());
    dddc::Output out;
    std::string error;
    if (!dddc::Compile(kDescription, "", out, error)) return;
    const std::filesystem::path model = root_ / "bench.ddd";
    std::ofstream(model, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.model.data()),
               static_cast<std::streamsize>(out.model.size()));
    ctl::PrinterSetup setup;
    setup.name = u"Bench";
    setup.driver_name = u"Vorn M640xe PCL XL";
    setup.config = {"pcl_testhost", {}, u"host.dll"};
    setup.data = {{}, model, u"BENCH.DDD"};
    if (ctl::InstallPrinter(setup) != ERROR_SUCCESS) return;
    ctl::InstallModule("setstore", ctl::DriverDirectory(), u"teststore.dll");
    host_ = LoadLibraryW((ctl::DriverDirectory() + u"\\host.dll").c_str());
    if (!host_) return;
    dm_InitModulePaths(host_, nullptr);
    if (!dm_LoadStore(host_)) return;
    OpenPrinterW(const_cast<LPWSTR>(u"Bench"), &printer_, nullptr);
    db_ = ddd_OpenForPrinter(printer_);
  }
  ~Bench() {
    if (db_) ddd_CloseDb(db_);
    if (printer_) ClosePrinter(printer_);
    dm_UnloadStore();
    dm_ResetModulePaths();
    if (host_) FreeLibrary(host_);
    ctl::Reset(root_.string());
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  bool Ready() const { return db_ != nullptr; }
  void Drop(DWORD job) {
    if (job == 0) return;
    SetJobW(printer_, job, 0, nullptr, JOB_CONTROL_DELETE);
    ctl::RemoveSpooledJob(job);
  }
  ScnDevice Device() { return ScnDevice{printer_, db_->model, db_->companion, &printerData_}; }

 private:
  std::filesystem::path root_;
  HMODULE host_ = nullptr;
  HANDLE printer_ = nullptr;
  DescriptionDb* db_ = nullptr;
  PrinterData printerData_{};
};

Scenario Pages(int pages, bool rectangle, int colorMode) {
  std::string text = "Setting 270 " + std::to_string(colorMode) + "\nStartDoc Bench\n";
  for (int i = 0; i < pages; ++i) {
    text += "StartPage\n";
    if (rectangle) text += "Rect 600 600 2400 1800 rgb 200 0 0\n";
    text += "SendPage\n";
  }
  text += "EndDoc\n";
  Scenario s;
  std::string error;
  scn_Parse({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, &s, &error);
  return s;
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_Job(benchmark::State& state) {
  static Bench bench;
  if (!bench.Ready()) {
    state.SkipWithError("no printer could be installed");
    return;
  }
  const int pages = static_cast<int>(state.range(0));
  const Scenario scenario = Pages(pages, state.range(1) != 0, static_cast<int>(state.range(2)));
  for (auto _ : state) {
    ScnOutcome outcome;
    {
      ScnRunner runner(bench.Device());
      runner.Run(scenario, &outcome);
      benchmark::DoNotOptimize(outcome.results.data());
    }
    // Every job the spool keeps is looked at when the next one starts:
    // jobs left from earlier runs would make each run slower than the last.
    state.PauseTiming();
    bench.Drop(outcome.jobId);
    const auto failed = std::find_if(outcome.results.begin(), outcome.results.end(),
                                     [](int result) { return result != 0; });
    state.ResumeTiming();
    if (failed != outcome.results.end()) {
      const std::string message =
          "call " + std::to_string(failed - outcome.results.begin() + 1) + " of the job failed";
      state.SkipWithError(message.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * pages);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakKb());
}

// Pages, rectangle (0 blank, 1 drawn), colour mode (2 colour, 0 automatic:
// every side goes through the work file).
BENCHMARK(BM_Job)->ArgsProduct({{1, 10, 100}, {0, 1}, {2, 0}})->Unit(benchmark::kMillisecond);

}  // namespace
