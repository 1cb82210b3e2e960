// Fixture of the PJL tests: the settings manager bound, a printer with a
// user form for user paper slot 0, a fixed clock and user, the job-string
// library installed under the name the test descriptions give it, and
// descriptions compiled from YAML.
#pragma once

#include "ddd_fixture.h"

#include "job/pjl.h"

#include <platform/control/registry.h>
#include <platform/control/spool.h>
#include <platform/control/sysinfo.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace pjl_testing {

using ddd_testing::DescriptionTest;
using ddd_testing::Header;

inline constexpr char kUel[] = "\x1B%-12345X";
// The comment lines of every header composed at the fixture's clock for
// the document "Report".
inline const std::string kComments =
    "@PJL COMMENT DATE=03/05/2026\n@PJL COMMENT TIME=14:07:09\n@PJL COMMENT DNAME=Report\n";

struct Composed {
  INT status = 0;
  std::string text;
};

class PjlTest : public DescriptionTest {
 protected:
  void SetUp() override {
    DescriptionTest::SetUp();
    ASSERT_TRUE(LoadStore());
    ctl::PrinterSetup setup;
    setup.name = u"M640xe";
    setup.driver_name = u"Vorn Color Laser M640xe PCL XL";
    ASSERT_EQ(ctl::InstallPrinter(setup), DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(OpenPrinterW(u"M640xe", &printer_, nullptr));
    // User paper slot 0 of 210.4 x 297.6 mm, under the name the driver
    // gives that slot.
    WCHAR name[UTL_USER_PAPER_NAME_CHARS + 1] = {};
    ASSERT_TRUE(utl_MakeUserPaperName(0, name));
    FORM_INFO_1W form{FORM_USER, name, {210400, 297600}, {0, 0, 210400, 297600}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form)));
    ctl::SetTimeZoneBias(0);
    ctl::SetClock(SYSTEMTIME{2026, 3, 4, 5, 14, 7, 9, 0});
    ctl::SetUserName(u"alice");
    std::memset(settings_.get(), 0, sizeof(SettingsBuffer));
    std::memset(printerData_.get(), 0, sizeof(PrinterData));
    context_.settings = settings_.get();
    context_.printerData = printerData_.get();
    context_.documentName = u"Report";
    context_.printerHandle = printer_;
  }

  void TearDown() override {
    if (library_ != nullptr) FreeLibrary(library_);
    if (printer_ != nullptr) ClosePrinter(printer_);
    DescriptionTest::TearDown();
  }

  // Opens a description of the given attributes and PJL records.
  void Describe(const std::string& attributes, const std::string& records,
                unsigned format = 0x500) {
    ddd_ClosePair(&model, &companion);
    std::string source = Header(format) + "attributes: {" + attributes + "}\n";
    if (!records.empty()) source += "pjl:\n" + records;
    ASSERT_EQ(Open(source), DDD_OK) << source;
  }

  Composed Compose(DWORD capacity = 8192) {
    std::vector<char> buffer(capacity + 1, '\x7F');
    Composed c;
    c.status = pjl_ComposeHeader(&model, &companion, &context_, buffer.data(), capacity);
    EXPECT_EQ(buffer[capacity], '\x7F') << "written past the capacity";
    c.text = std::string(buffer.data());
    if (c.status >= 0) {
      EXPECT_EQ(static_cast<size_t>(c.status), c.text.size());
    }
    return c;
  }

  // The header's lines after the comment lines; checks the exit and the
  // date and time lines before them.
  std::string Records(const Composed& c) {
    const std::string head = kUel + kComments.substr(0, kComments.find("DNAME="));
    EXPECT_EQ(c.text.substr(0, head.size()), head);
    const size_t end = c.text.find('\n', head.size());
    return end == std::string::npos ? std::string() : c.text.substr(end + 1);
  }

  // Setting writers through the settings manager; the case tables call
  // them and fill the context.
 public:
  void Set(WORD ddmid, WORD type, LONG size, ULONGLONG value) {
    ASSERT_EQ(dm_SetValue(ddmid, settings_.get(), printerData_.get(), type, size, &value),
              DMA_STATUS_OK)
        << "setting " << ddmid;
  }
  void SetShort(WORD ddmid, SHORT v) { Set(ddmid, VALTYPE_SHORT, 2, static_cast<WORD>(v)); }
  void SetWord(WORD ddmid, WORD v) { Set(ddmid, VALTYPE_WORD, 2, v); }
  void SetByte(WORD ddmid, BYTE v) { Set(ddmid, VALTYPE_BYTE, 1, v); }
  void SetBool(WORD ddmid, bool v) { Set(ddmid, VALTYPE_BOOL, 4, v ? 1 : 0); }
  void SetDword(WORD ddmid, DWORD v) { Set(ddmid, VALTYPE_DWORD, 4, v); }
  void SetText(WORD ddmid, const std::u16string& text) {
    texts_.push_back(std::make_unique<std::u16string>(text));
    const char16_t* p = texts_.back()->c_str();
    ULONGLONG value = 0;
    std::memcpy(&value, &p, sizeof p);
    Set(ddmid, VALTYPE_STRING, static_cast<LONG>((text.size() + 1) * sizeof(WCHAR)), value);
  }

  // Installs the job-string library (or its variant) as the file the
  // descriptions name, and keeps it loaded so its call record survives
  // the composer's release.
  void InstallLibrary(const char* module = "jobstr") {
    ASSERT_FALSE(ctl::InstallModule(module, u"C:\\Drivers", u"vnjobstr.dll").empty());
    library_ = LoadLibraryW(u"C:\\Drivers\\vnjobstr.dll");
    ASSERT_NE(library_, nullptr);
    Call<void (*)()>("JobStrReset")();
  }

  std::string LibraryCalls() {
    char log[4096] = {};
    Call<int (*)(char*, int)>("JobStrCallLog")(log, sizeof log);
    return log;
  }

  template <typename Fn>
  Fn Call(const char* name) {
    FARPROC proc = GetProcAddress(library_, name);
    EXPECT_NE(proc, nullptr) << name;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
  }

  HANDLE printer_ = nullptr;
  HMODULE library_ = nullptr;
  std::unique_ptr<SettingsBuffer> settings_ = std::make_unique<SettingsBuffer>();
  std::unique_ptr<PrinterData> printerData_ = std::make_unique<PrinterData>();
  std::vector<std::unique_ptr<std::u16string>> texts_;
  PjlJobContext context_{};
};

// The lines of a text, each without its LF; a last line without LF is
// kept as it is.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace pjl_testing
