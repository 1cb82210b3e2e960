/*
 * Drives a real print job through GDI and turns its output into text lines a test can compare.
 * Start builds a DEVMODE with the requested settings, opens the device context and begins a
 * document and page; EndJob closes them, then reads and checks the newest spooled job. PageLines
 * walks the tokens of that job and has OperatorLine format them, so it has nothing to show before
 * EndJob has run.
 */
#include "gdi_device.h"

#include "m640xe_printer.h"
#include "test_util.h"

#include <platform/control.h>
#include <setstore.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace gditest {

namespace {

// Tokens that are not operators, and operators without a name, match nothing.
bool Is(const pxl::Token& t, const char* name) {
  const char* op = t.kind == pxl::TokenKind::Operator ? pxl::OperatorName(t.op) : nullptr;
  return op != nullptr && std::string(op) == name;
}

// A missing attribute or item reads as 0. The attribute name itself must be one AttributeId knows,
// because its result is dereferenced unchecked.
LONG Number(const pxl::Token& t, const char* attribute, size_t item = 0) {
  const pxl::Attribute* a = t.Find(*pxl::AttributeId(attribute));
  return a && a->value.items.size() > item ? static_cast<LONG>(a->value.items[item]) : 0;
}

// Writes driver settings into a DEVMODE through the settings manager the
// printer has installed, each in the type the manager keeps it in.
bool WriteSettings(std::vector<BYTE>& devmode,
                   const std::vector<std::pair<WORD, LONGLONG>>& settings) {
  if (settings.empty()) return true;
  // The copies below move exactly SETTINGS_DEVMODE_SIZE bytes in both directions, so a shorter
  // DEVMODE would be overrun.
  if (devmode.size() < SETTINGS_DEVMODE_SIZE) {
    ADD_FAILURE() << "the DEVMODE carries no driver settings";
    return false;
  }
  HMODULE store = LoadLibraryW((ctl::DriverDirectory() + u"\\setstore.dll").c_str());
  if (store == nullptr) {
    ADD_FAILURE() << "no settings manager";
    return false;
  }
  auto get = reinterpret_cast<PFN_dma_GetValue>(
      reinterpret_cast<void (*)()>(GetProcAddress(store, "dma_GetValue")));
  auto set = reinterpret_cast<PFN_dma_SetValue>(
      reinterpret_cast<void (*)()>(GetProcAddress(store, "dma_SetValue")));
  bool ok = get != nullptr && set != nullptr;
  auto buffer = std::make_unique<SettingsBuffer>();
  std::memset(buffer.get(), 0, sizeof(SettingsBuffer));
  std::memcpy(buffer.get(), devmode.data(), SETTINGS_DEVMODE_SIZE);
  for (const auto& [id, value] : settings) {
    if (!ok) break;
    WORD type = 0;
    LONG size = 0;
    ULONGLONG old = 0;
    // The read comes first to learn the setting's type and size, which the write has to repeat;
    // the old value is not used.
    if (get(id, buffer.get(), nullptr, &type, &size, &old, nullptr) != DMA_STATUS_OK ||
        set(id, buffer.get(), nullptr, type, size, &value) != DMA_STATUS_OK) {
      ADD_FAILURE() << "setting " << id << " cannot be written";
      ok = false;
    }
  }
  // Copied back only when each setting was written, so a failure leaves the caller's DEVMODE as it
  // was.
  if (ok) std::memcpy(devmode.data(), buffer.get(), SETTINGS_DEVMODE_SIZE);
  FreeLibrary(store);
  return ok;
}

}  // namespace

std::string OperatorLine(const pxl::Token& t, const std::vector<std::uint8_t>& bytes,
                         POINTL* current) {
  std::string line = pxl::FormatToken(t);
  if (Is(t, "SetCursor")) {
    *current = POINTL{Number(t, "Point", 0), Number(t, "Point", 1)};
  } else if (t.hasData && (Is(t, "LinePath") || Is(t, "LineRelPath") || Is(t, "BezierPath") ||
                           Is(t, "BezierRelPath"))) {
    // The points, in device units.
    const BYTE type = static_cast<BYTE>(Number(t, "PointType"));
    // Point types 0 and 1 take one byte a coordinate, the others two; types 1 and 3 are signed.
    const size_t size = type <= 1 ? 1 : 2;
    const bool relative = Is(t, "LineRelPath") || Is(t, "BezierRelPath");
    const bool bezier = Is(t, "BezierPath") || Is(t, "BezierRelPath");
    const LONG count = Number(t, "NumberOfPoints");
    POINTL curveStart = *current;
    line += " [";
    for (LONG i = 0; i < count; ++i) {
      LONG v[2];
      for (int k = 0; k < 2; ++k) {
        const size_t at = t.dataOffset + static_cast<size_t>(i * 2 + k) * size;
        // Coordinates that would run past the job's bytes end the line with a mark instead of
        // being read.
        if (at + size > bytes.size()) return line + " <cut>]";
        if (size == 1) {
          v[k] = type == 1 ? static_cast<signed char>(bytes[at]) : bytes[at];
        } else {
          // Low byte first: FE FF is 0xFFFE, which type 3 turns into -2 and type 2 leaves as
          // 65534.
          const unsigned raw = bytes[at] | bytes[at + 1] << 8;
          v[k] = type == 3 ? static_cast<short>(raw) : static_cast<LONG>(raw);
        }
      }
      POINTL p{v[0], v[1]};
      if (relative) {
        // A relative line point counts from the point before it, but the three points of a
        // relative curve all count from the curve's start. From 100,100 the offsets 10,0 20,0 30,0
        // give 110,100 120,100 130,100, and the next curve starts at 130,100.
        const POINTL base = bezier ? curveStart : *current;
        p = POINTL{base.x + v[0], base.y + v[1]};
      }
      *current = p;
      if (bezier && i % 3 == 2) curveStart = p;
      line += (i ? " " : "") + std::to_string(p.x) + "," + std::to_string(p.y);
    }
    line += "]";
  } else if (t.hasData && Is(t, "ReadRastPattern") && t.dataLength <= 64 &&
             t.dataOffset + t.dataLength <= bytes.size()) {
    // Small pattern rows in full.
    line += " {" + gfxtest::Hex(bytes.data() + t.dataOffset, t.dataLength) + "}";
  }
  return line;
}

void DeviceTest::SetUp() {
  PlatformTest::SetUp();
  // The clock and tick count are pinned, so whatever a job takes from them is the same on each
  // run.
  SYSTEMTIME noon{2026, 12, 1, 14, 12, 30, 5, 0};
  ctl::SetClock(noon);
  ctl::SetTickCount(1000);
  ASSERT_EQ(ctl::InstallPrinter(gfxtest::M640xePrinter(kDevicePrinter)), DWORD(ERROR_SUCCESS));
}

void DeviceTest::TearDown() {
  if (dc_ != nullptr) {
    // Only a test that stopped before EndJob still has a context here; its open document is
    // aborted before the context goes.
    if (inDocument_) AbortDoc(dc_);
    DeleteDC(dc_);
  }
  dc_ = nullptr;
  PlatformTest::TearDown();
}

std::vector<BYTE> DeviceTest::Devmode(const DeviceSettings& s) {
  std::vector<BYTE> bytes;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(kDevicePrinter, &printer, nullptr)) {
    ADD_FAILURE() << "the printer cannot be opened";
    return bytes;
  }
  LPWSTR name = const_cast<LPWSTR>(kDevicePrinter);
  // Without an output buffer the call returns the size needed, which covers the driver's private
  // part as well as the public DEVMODEW.
  const LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
  if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
    bytes.resize(static_cast<size_t>(size));
    if (DocumentPropertiesW(nullptr, printer, name, reinterpret_cast<DEVMODEW*>(bytes.data()),
                            nullptr, DM_OUT_BUFFER) != IDOK) {
      bytes.clear();
    }
  }
  if (!bytes.empty()) {
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmPrintQuality = s.dpi;
    dm->dmYResolution = s.dpi;
    // The field bits mark the two resolution values as set; the merge below goes by them.
    dm->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    // As an application does: the driver merges the changed fields into
    // its own settings and settles what does not go together.
    std::vector<BYTE> merged(bytes.size(), 0);
    if (!WriteSettings(bytes, s.settings) ||
        DocumentPropertiesW(nullptr, printer, name, reinterpret_cast<DEVMODEW*>(merged.data()),
                            reinterpret_cast<DEVMODEW*>(bytes.data()),
                            DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK) {
      // Any failure leaves an empty vector, so the one check at the end reports it and the callers
      // test only for empty.
      merged.clear();
    }
    bytes = std::move(merged);
  }
  ClosePrinter(printer);
  if (bytes.empty()) ADD_FAILURE() << "no DEVMODE from the printer";
  return bytes;
}

HDC DeviceTest::Start(const DeviceSettings& s) {
  const std::vector<BYTE> devmode = Devmode(s);
  if (devmode.empty()) return nullptr;
  dc_ = CreateDCW(nullptr, kDevicePrinter, nullptr,
                  reinterpret_cast<const DEVMODEW*>(devmode.data()));
  EXPECT_NE(dc_, nullptr) << GetLastError();
  if (dc_ == nullptr) return nullptr;
  // Shows that the resolution asked for survived the merge and reached the device.
  EXPECT_EQ(GetDeviceCaps(dc_, LOGPIXELSX), s.dpi);
  DOCINFOW doc{sizeof(DOCINFOW), u"Scene", nullptr, nullptr, 0};
  EXPECT_GT(StartDocW(dc_, &doc), 0);
  inDocument_ = true;
  EXPECT_GT(StartPage(dc_), 0);
  return dc_;
}

void DeviceTest::NextPage() {
  ASSERT_NE(dc_, nullptr);
  EXPECT_GT(EndPage(dc_), 0);
  EXPECT_GT(StartPage(dc_), 0);
}

void DeviceTest::EndJob() {
  // A second call finds no context and returns, keeping the job already read.
  if (dc_ == nullptr) return;
  EXPECT_GT(EndPage(dc_), 0);
  EXPECT_GT(EndDoc(dc_), 0);
  inDocument_ = false;
  DeleteDC(dc_);
  dc_ = nullptr;
  const auto jobs = ctl::SpooledJobs(kDevicePrinter);
  EXPECT_FALSE(jobs.empty());
  if (jobs.empty()) return;
  // The context is closed by now, and the last job in the list is taken as the newest.
  bytes_ = jobs.back().bytes;
  read_ = pxl::ReadJob(bytes_);
  for (const pxl::Problem& p : read_.problems) ADD_FAILURE() << "unreadable: " << p.message;
  for (const pxl::Problem& p : pxl::CheckJob(read_, bytes_))
    ADD_FAILURE() << "check: " << p.message;
}

std::vector<std::string> DeviceTest::PageLines(const char* from, int page) const {
  std::vector<std::string> lines;
  bool inPage = false, taking = false;
  int pages = 0;
  // The cursor starts at 0,0 and is followed only from the first line taken; a SetCursor before
  // `from` does not count.
  POINTL current{};
  for (const pxl::Token& t : read_.tokens) {
    if (t.kind != pxl::TokenKind::Operator) continue;
    // The counter moves on at each BeginPage until the wanted one is found: for page 1 the first
    // compares 0, the second 1.
    if (Is(t, "BeginPage") && pages++ == page) inPage = true;
    if (!inPage) continue;
    // A comment ends the page only once lines are being taken; earlier ones are passed over.
    if (Is(t, "EndPage") || (taking && Is(t, "Comment"))) break;
    if (!taking && Is(t, from)) taking = true;
    if (taking) lines.push_back(OperatorLine(t, bytes_, &current));
  }
  return lines;
}

// May be called again for another page of the same job, since EndJob then does nothing and the
// tokens are still there.
std::vector<std::string> DeviceTest::Finish(int page) {
  EndJob();
  return PageLines("SetClipToPage", page);
}

}  // namespace gditest
