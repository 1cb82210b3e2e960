// A PostScript printer installed on the test's system root: the core's two
// modules, the M640xe's PPD and a plug-in list naming what the test wants.
#pragma once

#include <platform/control.h>
#include <platform/control/pscore.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pscore::testing {

inline constexpr char16_t kPrinter[] = u"Vorn PS Test";

class PsPrinterTest : public vorn::testing::PlatformTest {
 protected:
  // Installs the printer; `list` is the text of its plug-in list, `modules`
  // the modules installed beside the driver.
  void Install(const std::string& list, const char* ppd = "M640XE.PPD",
               const std::vector<std::string>& modules = {"pscore_recplug"}) {
    const std::filesystem::path ini = Root() / "plugins.ini";
    std::ofstream(ini) << list;
    ctl::PrinterSetup setup;
    setup.name = kPrinter;
    setup.driver_name = u"Vorn PS Test Driver";
    setup.driver.module = "pscore";
    setup.config.module = "pscoreui";
    setup.data.source = ModuleDir() / ppd;
    setup.dependent.push_back({{}, ini, u"PSTEST.INI"});
    for (const std::string& module : modules) {
      ctl::DriverFile file;
      file.module = module;
      setup.dependent.push_back(file);
    }
    ASSERT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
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

  // Prints pages of a PDF the way an application does through the core.
  // Answers the job's bytes, or an empty vector with the problem in *error.
  std::vector<BYTE> Print(const std::string& pdf, const std::vector<int>& pages,
                          std::string* error, double scale = 1.0, short paper = 0) {
    std::vector<BYTE> devmode = Devmode(paper);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr,
                       devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()));
    if (dc == nullptr) {
      *error = "CreateDC: " + ctl::PsCoreProblem();
      return {};
    }
    DOCINFOW doc{sizeof(DOCINFOW), u"test.pdf", nullptr, nullptr, 0};
    bool ok = StartDocW(dc, &doc) > 0;
    for (int page : pages) {
      if (!ok) break;
      std::vector<char> record(sizeof(ctl::PsPdfPage) + pdf.size());
      ctl::PsPdfPage head{static_cast<DWORD>(record.size()), static_cast<DWORD>(page), 0, 0, scale};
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
