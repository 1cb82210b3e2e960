// A PostScript printer installed on the test's system root: the core's two
// modules, the M640xe's PPD and a plug-in list naming what the test wants.
#pragma once

#include <platform/control.h>
#include <platform/control/pscore.h>
#include <platform/control/ui.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <host_tools.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace pscore::testing {

inline constexpr char16_t kPrinter[] = u"Vorn PS Test";

// The tree and list-box controls of the common UI's tree page.
inline constexpr int kTreeControl = 0x3101;
inline constexpr int kListControl = 0x3104;

// Selects, on a tree page, the line that shows `name`.
inline void PickTreeItem(HWND page, const char16_t* name) {
  HWND tree = ctl::FindControl(page, kTreeControl);
  const auto view = ctl::ReadControl(tree);
  for (size_t i = 0; i < view.items.size(); ++i)
    if (view.items[i].find(name) != std::u16string::npos) ctl::SelectItem(tree, static_cast<int>(i));
}

// The recording plug-ins' log, one call a line.
inline std::vector<std::string> RecplugLog(const std::filesystem::path& root) {
  std::ifstream in(root / "recplug.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class PsPrinterTest : public vorn::testing::PlatformTest {
 protected:
  // Installs the printer; `list` is the text of its plug-in list, `modules`
  // the modules installed beside the driver, `ppd_name` the PPD's installed
  // file name (its own when empty).
  void Install(const std::string& list, const char* ppd = "M640XE.PPD",
               const std::vector<std::string>& modules = {"pscore_recplug"},
               const std::u16string& ppd_name = {}) {
    const std::filesystem::path ini = Root() / "plugins.ini";
    std::ofstream(ini) << list;
    ctl::PrinterSetup setup;
    setup.name = kPrinter;
    setup.driver_name = u"Vorn PS Test Driver";
    setup.driver.module = "pscore";
    setup.config.module = "pscoreui";
    setup.data.source = ModuleDir() / ppd;
    setup.data.name = ppd_name;
    setup.dependent.push_back({{}, ini, u"PSTEST.INI"});
    for (const std::string& module : modules) {
      ctl::DriverFile file;
      file.module = module;
      setup.dependent.push_back(file);
    }
    ASSERT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
  }

  // Ghostscript renders `postscript` without error into exactly `pages`
  // pages, each like poppler's render of that page of `pdf`.
  void ExpectRendersLikePdf(const std::string& postscript, const std::string& pdf, int pages) {
    using vorn::testing::CommandRun;
    using vorn::testing::Picture;
    const std::filesystem::path ps = Root() / "job.ps";
    std::ofstream(ps, std::ios::binary) << postscript;
    const std::string dpi = "100";
    const CommandRun gs = vorn::testing::RunCommand(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + dpi + " -sOutputFile='" +
        (Root() / "gs-%d.ppm").string() + "' '" + ps.string() + "'");
    ASSERT_EQ(gs.status, 0) << gs.output;
    const CommandRun poppler = vorn::testing::RunCommand(
        "pdftoppm -r " + dpi + " -f 1 -l " + std::to_string(pages) + " '" + pdf + "' '" +
        (Root() / "pdf").string() + "'");
    ASSERT_EQ(poppler.status, 0) << poppler.output;
    for (int page = 1; page <= pages; ++page) {
      SCOPED_TRACE(page);
      const Picture ours = vorn::testing::ReadPpm(Root() / ("gs-" + std::to_string(page) + ".ppm"));
      const Picture theirs = vorn::testing::ReadPpm(Root() / ("pdf-" + std::to_string(page) + ".ppm"));
      ASSERT_FALSE(ours.Empty());
      ASSERT_FALSE(theirs.Empty());
      // The renderers round the page's size to whole pixels each their way.
      ASSERT_LE(std::abs(ours.width - theirs.width), 2);
      ASSERT_LE(std::abs(ours.height - theirs.height), 2);
      const vorn::testing::Agreement a = vorn::testing::ComparePictures(ours, theirs);
      EXPECT_LT(a.Fraction(), 0.005) << a.differing << " of " << a.compared << " pixels differ";
    }
    EXPECT_FALSE(std::filesystem::exists(Root() / ("gs-" + std::to_string(pages + 1) + ".ppm")));
  }

  // The printer's default DEVMODE as the core builds it.
  std::vector<BYTE> Devmode(short paper = 0) {
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> devmode(size > 0 ? static_cast<size_t>(size) : 0);
    if (size > 0) {
      EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr,
                                    reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                                    DM_OUT_BUFFER),
                IDOK);
    }
    if (paper != 0 && !devmode.empty()) {
      auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
      dm->dmPaperSize = paper;
      dm->dmFields |= DM_PAPERSIZE;
      std::vector<BYTE> merged(devmode.size());
      EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr,
                                    reinterpret_cast<DEVMODEW*>(merged.data()), dm,
                                    DM_IN_BUFFER | DM_OUT_BUFFER),
                IDOK);
      devmode = merged;
    }
    ClosePrinter(printer);
    return devmode;
  }

  // Prints pages of a PDF the way an application does through the core;
  // `started` runs on the device context right after StartDoc (as the
  // document events do at STARTDOCPOST); `given` replaces the default
  // DEVMODE. Answers the job's bytes, or an empty vector with the problem
  // in *error.
  std::vector<BYTE> Print(const std::string& pdf, const std::vector<int>& pages,
                          std::string* error, double scale = 1.0, short paper = 0,
                          const std::function<bool(HDC)>& started = {},
                          const std::vector<BYTE>* given = nullptr) {
    std::vector<BYTE> devmode = given != nullptr ? *given : Devmode(paper);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr,
                       devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()));
    if (dc == nullptr) {
      *error = "CreateDC: " + ctl::PsCoreProblem();
      return {};
    }
    DOCINFOW doc{sizeof(DOCINFOW), u"test.pdf", nullptr, nullptr, 0};
    bool ok = StartDocW(dc, &doc) > 0;
    if (ok && started) ok = started(dc);
    for (int page : pages) {
      if (!ok) break;
      std::vector<char> record(sizeof(ctl::PsPdfPage) + pdf.size());
      ctl::PsPdfPage head{static_cast<DWORD>(record.size()), static_cast<DWORD>(page), 0, 0, scale, 0, 0};
      std::memcpy(record.data(), &head, sizeof head);
      std::memcpy(record.data() + sizeof head, pdf.data(), pdf.size());
      ok = StartPage(dc) > 0 &&
           ExtEscape(dc, ctl::kPsDrawPdfPage, static_cast<int>(record.size()), record.data(), 0,
                     nullptr) > 0 &&
           EndPage(dc) > 0;
    }
    if (ok) ok = EndDoc(dc) > 0;
    if (!ok) {
      *error = "job: " + ctl::PsCoreProblem();
      AbortDoc(dc);
    }
    DeleteDC(dc);
    if (!ok) return {};
    auto jobs = ctl::SpooledJobs(kPrinter);
    if (jobs.empty()) {
      *error = "no job";
      return {};
    }
    return jobs.back().bytes;
  }
};

}  // namespace pscore::testing
