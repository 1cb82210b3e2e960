// Fixture of the module tests: pxlgfx installed for an M640xe (with its
// description, the settings manager, the resource containers and the
// job-string library, and pxlui as its user-interface library when asked),
// driven through the platform's GDI, and the spooled job read back and
// checked as pxldump checks it.
#pragma once

#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"
#include "tests/m640xe_printer.h"
#include "pxl_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace gfxtest {

inline constexpr char16_t kPrinter[] = u"Office M640xe";

class GfxDeviceTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    SYSTEMTIME noon{2026, 12, 1, 14, 12, 30, 5, 0};
    ctl::SetClock(noon);
    ctl::SetTickCount(1000);
    Install(true, withUi_);
  }

  void TearDown() override {
    if (gfx_ != nullptr) FreeLibrary(gfx_);
    PlatformTest::TearDown();
  }

  // The printer with pxlgfx, its description and the modules it loads by
  // name; without the settings manager when told, with pxlui when asked.
  void Install(bool withStore, bool withUi = false) {
    ASSERT_EQ(ctl::InstallPrinter(M640xePrinter(kPrinter, withStore, withUi)),
              DWORD(ERROR_SUCCESS));
  }

  HMODULE Module() {
    if (gfx_ == nullptr) gfx_ = LoadLibraryW((ctl::DriverDirectory() + u"\\pxlgfx.dll").c_str());
    EXPECT_NE(gfx_, nullptr);
    return gfx_;
  }

  template <typename F>
  F Export(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(Module(), name)));
  }

  static HDC Open(const DEVMODEW* devmode = nullptr) {
    return CreateDCW(nullptr, kPrinter, nullptr, devmode);
  }

  // The newest spool job of the printer, read and checked.
  struct Job {
    ctl::SpooledJob spooled;
    pxl::Job read;
    std::vector<pxl::Problem> problems;
    // The operators named op, as pxldump prints them.
    std::vector<std::string> Lines(const char* op) const {
      std::vector<std::string> lines;
      for (const pxl::Token& t : read.tokens) {
        const char* name = t.kind == pxl::TokenKind::Operator ? pxl::OperatorName(t.op) : nullptr;
        if (name != nullptr && std::string(name) == op) lines.push_back(pxl::FormatToken(t));
      }
      return lines;
    }
    int Count(const char* op) const {
      int n = 0;
      for (const pxl::Token& t : read.tokens) {
        const char* name = t.kind == pxl::TokenKind::Operator ? pxl::OperatorName(t.op) : nullptr;
        n += name != nullptr && std::string(name) == op;
      }
      return n;
    }
  };
  static Job TheJob() {
    Job job;
    auto jobs = ctl::SpooledJobs(kPrinter);
    EXPECT_FALSE(jobs.empty());
    if (jobs.empty()) return job;
    job.spooled = jobs.back();
    job.read = pxl::ReadJob(job.spooled.bytes);
    if (!job.spooled.bytes.empty()) job.problems = pxl::CheckJob(job.read, job.spooled.bytes);
    return job;
  }

  static void ExpectNothingLeft() {
    const ctl::GdiEngineCounts counts = ctl::GdiLiveObjects();
    EXPECT_EQ(counts.surfaces, 0u);
    EXPECT_EQ(counts.palettes, 0u);
    EXPECT_EQ(counts.devices, 0u);
  }

  // Runs a document of `pages` pages, each drawn with one white PatBlt
  // when `draw` is set.
  static void PrintPages(HDC hdc, int pages, bool draw) {
    DOCINFOW doc{sizeof(DOCINFOW), u"Blank", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    for (int i = 0; i < pages; ++i) {
      ASSERT_EQ(StartPage(hdc), 1);
      if (draw) PatBlt(hdc, 0, 0, 100, 100, WHITENESS);
      ASSERT_EQ(EndPage(hdc), 1);
    }
    ASSERT_EQ(EndDoc(hdc), 1);
  }

  HMODULE gfx_ = nullptr;
  // Set by a derived fixture before SetUp: pxlui is the printer UI library.
  bool withUi_ = false;
};

}  // namespace gfxtest
