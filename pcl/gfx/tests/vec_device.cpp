#include "vec_device.h"

#include "vec_fixture.h"

#include <platform/control.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace vectest {

namespace {

constexpr char16_t kPrinter[] = u"Office M640xe";
const std::filesystem::path kBuilt = VORN_MODULE_DIR;

bool Is(const pxl::Token& t, const char* name) {
  const char* op = t.kind == pxl::TokenKind::Operator ? pxl::OperatorName(t.op) : nullptr;
  return op != nullptr && std::string(op) == name;
}

// The printer's own DEVMODE, through the printer's user-interface module,
// with the resolution set.
std::vector<BYTE> Devmode(short dpi) {
  std::vector<BYTE> bytes;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(kPrinter, &printer, nullptr)) return bytes;
  const LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0);
  if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
    bytes.resize(static_cast<size_t>(size));
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    if (DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), dm, nullptr, DM_OUT_BUFFER) == IDOK) {
      dm->dmPrintQuality = dpi;
      dm->dmYResolution = dpi;
      dm->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    } else {
      bytes.clear();
    }
  }
  ClosePrinter(printer);
  return bytes;
}

}  // namespace

void DeviceTest::SetUp() {
  PlatformTest::SetUp();
  SYSTEMTIME noon{2026, 12, 1, 14, 12, 30, 5, 0};
  ctl::SetClock(noon);
  ctl::SetTickCount(1000);
  ctl::PrinterSetup setup;
  setup.name = kPrinter;
  setup.driver_name = u"Vorn M640xe PCL XL";
  setup.driver = {"pxlgfx", {}, u"pxlgfx.dll"};
  setup.config = {"pxlui", {}, u"pxlui.dll"};
  setup.data = {{}, kBuilt / "M640XE.DDD", u"M640XE.DDD"};
  setup.dependent.push_back({{}, kBuilt / "M640XE.DDC", {}});
  setup.dependent.push_back({"setstore", {}, u"setstore.dll"});
  setup.dependent.push_back({"pxlres", {}, u"pxlres.dll"});
  setup.dependent.push_back({"m640xers", {}, u"m640xers.dll"});
  setup.dependent.push_back({"jobstr", {}, u"vnjobstr.dll"});
  ASSERT_EQ(ctl::InstallPrinter(setup), DWORD(ERROR_SUCCESS));
}

void DeviceTest::TearDown() {
  if (dc_ != nullptr) {
    if (pageOpen_) AbortDoc(dc_);
    DeleteDC(dc_);
  }
  dc_ = nullptr;
  PlatformTest::TearDown();
}

HDC DeviceTest::Start(short dpi) {
  const std::vector<BYTE> devmode = Devmode(dpi);
  EXPECT_FALSE(devmode.empty()) << "no DEVMODE from the printer";
  dc_ = CreateDCW(nullptr, kPrinter, nullptr, devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
  EXPECT_NE(dc_, nullptr) << GetLastError();
  if (dc_ == nullptr) return nullptr;
  EXPECT_EQ(GetDeviceCaps(dc_, LOGPIXELSX), dpi);
  DOCINFOW doc{sizeof(DOCINFOW), u"Vector scene", nullptr, nullptr, 0};
  EXPECT_GT(StartDocW(dc_, &doc), 0);
  EXPECT_GT(StartPage(dc_), 0);
  pageOpen_ = true;
  return dc_;
}

std::vector<std::string> DeviceTest::Finish() {
  std::vector<std::string> lines;
  if (dc_ == nullptr) return lines;
  EXPECT_GT(EndPage(dc_), 0);
  EXPECT_GT(EndDoc(dc_), 0);
  pageOpen_ = false;
  DeleteDC(dc_);
  dc_ = nullptr;
  const auto jobs = ctl::SpooledJobs(kPrinter);
  EXPECT_FALSE(jobs.empty());
  if (jobs.empty()) return lines;
  bytes_ = jobs.back().bytes;
  const pxl::Job read = pxl::ReadJob(bytes_);
  for (const pxl::Problem& p : read.problems) ADD_FAILURE() << "unreadable: " << p.message;
  for (const pxl::Problem& p : pxl::CheckJob(read, bytes_)) ADD_FAILURE() << "check: " << p.message;
  bool inPage = false, drawing = false;
  POINTL current{};
  for (const pxl::Token& t : read.tokens) {
    if (t.kind != pxl::TokenKind::Operator) continue;
    if (Is(t, "BeginPage")) inPage = true;
    if (!inPage) continue;
    // The page's own end: the job's comment on the logical page, then EndPage.
    if (Is(t, "EndPage") || (drawing && Is(t, "Comment"))) break;
    if (!drawing && Is(t, "SetClipToPage")) drawing = true;
    if (drawing) lines.push_back(OperatorLine(t, bytes_, &current));
  }
  return lines;
}

}  // namespace vectest
