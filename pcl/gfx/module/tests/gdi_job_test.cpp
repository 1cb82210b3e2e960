// pxlgfx driven by the platform's GDI on an installed M640xe: the table GDI
// gets, the device context's capabilities, and whole documents read back
// from the spooler and checked as pxldump checks them.
#include "gdi_fixture.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using gfxtest::GfxDeviceTest;
using gfxtest::kPrinter;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each refused case breaks one condition only. 0x1FFFF is one below the accepted 0x20000 and comes
// with a full-size record, while 15 bytes is one short of the 16 that two ULONGs and a 64-bit
// pointer take.
TEST_F(GfxDeviceTest, EnableDriverHandsOverTheTableAndRefusesOldEnginesAndShortRecords) {
  auto enable = Export<PFN_DrvEnableDriver>("DrvEnableDriver");
  ASSERT_NE(enable, nullptr);
  struct Case {
    const char* name;
    ULONG version;
    ULONG size;
  } refused[] = {{"engine just below", 0x1FFFF, sizeof(DRVENABLEDATA)},
                 {"15-byte record", 0x20000, 15}};
  for (const Case& c : refused) {
    // The marker values prove that a refused call leaves the caller's record untouched, and
    // clearing the last error proves that the code checked below was set by this very call.
    DRVENABLEDATA data{0xAAAA, 0xBBBB, nullptr};
    SetLastError(0);
    EXPECT_FALSE(enable(c.version, c.size, &data)) << c.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_DRIVER_LEVEL)) << c.name;
    EXPECT_EQ(data.iDriverVersion, 0xAAAAu) << c.name;
    EXPECT_EQ(data.c, 0xBBBBu) << c.name;
  }
  DRVENABLEDATA data{};
  ASSERT_TRUE(enable(DDI_DRIVER_VERSION_NT5_01, sizeof data, &data));
  EXPECT_EQ(data.iDriverVersion, 0x20000u);
  // A wrong count has to stop the test here, because the loop and the fixed rows 0 and 24 below
  // index the table without any further bounds check.
  ASSERT_EQ(data.c, 25u);
  std::vector<ULONG> indices;
  for (ULONG i = 0; i < data.c; ++i) {
    indices.push_back(data.pdrvfn[i].iFunc);
    EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << i;
  }
  // ElementsAre compares the order as well as the set. That lets the checks below tie a row to an
  // export by position: row 24 holds index 69 and row 0 holds index 0.
  EXPECT_THAT(indices, ElementsAre(0, 7, 1, 2, 3, 4, 18, 20, 19, 23, 26, 27, 28, 53, 32, 14, 15, 16,
                                   12, 33, 35, 24, 34, 37, 69));
  // Each row is the export of that name.
  EXPECT_EQ(data.pdrvfn[24].pfn,
            reinterpret_cast<PFN>(GetProcAddress(Module(), "DrvStretchBltROP")));
  EXPECT_EQ(data.pdrvfn[0].pfn, reinterpret_cast<PFN>(GetProcAddress(Module(), "DrvEnablePDEV")));
  // Glyphs come as bitmaps, whatever the font.
  EXPECT_EQ(Export<PFN_DrvGetGlyphMode>("DrvGetGlyphMode")(nullptr, nullptr), 1u);
  Export<PFN_DrvDisableDriver>("DrvDisableDriver")();
}

TEST_F(GfxDeviceTest, QueryDriverInfoAnswersUserModeOnly) {
  using Query = BOOL (*)(DWORD, PVOID, DWORD, PDWORD);
  auto query = Export<Query>("DrvQueryDriverInfo");
  ASSERT_NE(query, nullptr);
  DWORD value = 0;
  DWORD needed = 0;
  SetLastError(0);
  // Three bytes is one short of the DWORD answer. The call must fail and still report the four
  // bytes needed, so a caller can retry with the right size, as the next call does.
  EXPECT_FALSE(query(DRVQUERY_USERMODE, &value, 3, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, 4u);
  EXPECT_TRUE(query(DRVQUERY_USERMODE, &value, 4, &needed));
  EXPECT_EQ(value, 1u);
  // The buffer is large enough this time, so only the unknown query code can cause the failure.
  // The last error is not cleared first, but the one left from above would be a different code.
  EXPECT_FALSE(query(2, &value, 4, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(GfxDeviceTest, ADeviceContextOnThePrintersOwnDevmodeReportsTheA4Page) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr) << GetLastError();
  // A4 at 600 dpi with 4.2 mm margins on every edge.
  EXPECT_EQ(GetDeviceCaps(hdc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSX), 600);
  // 210 mm x 600 / 25.4 = 4960.6, rounded to 4961. In the same way 297 mm gives 7016 and the 4.2
  // mm margin gives 99.
  EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALWIDTH), 4961);
  EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALHEIGHT), 7016);
  EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALOFFSETX), 99);
  EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALOFFSETY), 99);
  // Computed from the millimetres and not from the rounded pixels: 201.6 x 600 / 25.4 = 4762.2,
  // whereas 4961 - 2 x 99 would give 4763.
  EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 4762);  // the printable 201.6 mm
  EXPECT_EQ(GetDeviceCaps(hdc, HORZSIZE), 210 - 8);
  EXPECT_TRUE(DeleteDC(hdc));
  ExpectNothingLeft();
}

TEST_F(GfxDeviceTest, EveryPageMakesOnePageDrawnOrNot) {
  // Both passes print to the same printer. TheJob takes the newest spool job, so each pass judges
  // its own output.
  for (const bool draw : {true, false}) {
    SCOPED_TRACE(draw ? "one PatBlt per page" : "nothing drawn");
    HDC hdc = Open();
    ASSERT_NE(hdc, nullptr) << GetLastError();
    PrintPages(hdc, 2, draw);
    EXPECT_TRUE(DeleteDC(hdc));
    ExpectNothingLeft();
    const Job job = TheJob();
    EXPECT_TRUE(job.spooled.ended);
    EXPECT_FALSE(job.spooled.aborted);
    // TheJob runs the checker only on a job that has bytes, so an empty job would show no problems
    // and must be ruled out before the list is tested.
    ASSERT_FALSE(job.spooled.bytes.empty());
    EXPECT_THAT(job.problems, IsEmpty());
    EXPECT_EQ(job.Count("BeginSession"), 1);
    EXPECT_EQ(job.Count("BeginPage"), 2);
    EXPECT_EQ(job.Count("EndPage"), 2);
    EXPECT_EQ(job.Count("EndSession"), 1);
  }
}

// The spooler job still starts and ends normally; only its content is empty. That is why the bytes
// are tested directly and not the problem list.
TEST_F(GfxDeviceTest, ADocumentWithoutPagesWritesNothing) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr) << GetLastError();
  PrintPages(hdc, 0, false);
  EXPECT_TRUE(DeleteDC(hdc));
  const Job job = TheJob();
  EXPECT_TRUE(job.spooled.ended);
  EXPECT_THAT(job.spooled.bytes, IsEmpty());
  ExpectNothingLeft();
}

TEST_F(GfxDeviceTest, AnAbortedDocumentEndsNoJobAndLeavesNothing) {
  for (const bool deleteInstead : {false, true}) {
    SCOPED_TRACE(deleteInstead ? "DeleteDC in the document" : "AbortDoc");
    HDC hdc = Open();
    ASSERT_NE(hdc, nullptr) << GetLastError();
    DOCINFOW doc{sizeof(DOCINFOW), u"Gone", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_EQ(StartPage(hdc), 1);
    PatBlt(hdc, 0, 0, 100, 100, WHITENESS);
    ASSERT_EQ(EndPage(hdc), 1);
    // The second page stays open on purpose, so the document is dropped with one page finished and
    // another half drawn.
    ASSERT_EQ(StartPage(hdc), 1);
    PatBlt(hdc, 0, 0, 100, 100, WHITENESS);
    if (!deleteInstead) {
      EXPECT_EQ(AbortDoc(hdc), 1);
    }
    EXPECT_TRUE(DeleteDC(hdc));
    ExpectNothingLeft();
    // A job that had been closed normally would be listed without the aborted mark and fail here.
    for (const ctl::SpooledJob& job : ctl::SpooledJobs(kPrinter)) EXPECT_TRUE(job.aborted);
  }
}

TEST_F(GfxDeviceTest, AResetBetweenPagesGoesOnWithTheSameJobOnTheNewPaper) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr) << GetLastError();
  DOCINFOW doc{sizeof(DOCINFOW), u"Turned", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  ASSERT_EQ(StartPage(hdc), 1);
  PatBlt(hdc, 0, 0, 100, 100, WHITENESS);
  ASSERT_EQ(EndPage(hdc), 1);
  DEVMODEW landscape{};
  landscape.dmSize = sizeof landscape;
  landscape.dmSpecVersion = 0x401;
  // Only the members flagged here count in a DEVMODE, so the reset asks for a new orientation and
  // paper and leaves the rest of the zeroed record without meaning.
  landscape.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  landscape.dmPaperSize = DMPAPER_LETTER;
  // GDI accepts a reset only between pages, hence its place after EndPage and before the next
  // StartPage. Success gives back the same handle.
  ASSERT_EQ(ResetDCW(hdc, &landscape), hdc);
  EXPECT_GT(GetDeviceCaps(hdc, PHYSICALWIDTH), GetDeviceCaps(hdc, PHYSICALHEIGHT));
  ASSERT_EQ(StartPage(hdc), 1);
  PatBlt(hdc, 0, 0, 100, 100, WHITENESS);
  ASSERT_EQ(EndPage(hdc), 1);
  ASSERT_EQ(EndDoc(hdc), 1);
  EXPECT_TRUE(DeleteDC(hdc));
  ExpectNothingLeft();
  const Job job = TheJob();
  EXPECT_TRUE(job.spooled.ended);
  EXPECT_THAT(job.problems, IsEmpty());
  // A single session over two papers shows that the running job was carried over the reset and not
  // closed and begun again.
  EXPECT_EQ(job.Count("BeginSession"), 1);
  const std::vector<std::string> pages = job.Lines("BeginPage");
  ASSERT_EQ(pages.size(), 2u);
  // Media are always fed portrait; the page matrix turns a landscape page.
  EXPECT_THAT(pages[0], ::testing::HasSubstr("eA4Paper"));
  EXPECT_THAT(pages[1], ::testing::HasSubstr("eLetterPaper"));
}

TEST_F(GfxDeviceTest, TracedExportsWriteTheirLinesOnlyWhenTracingIsOn) {
  const std::u16string log = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";
  auto readLog = [&] {
    std::ifstream in(ctl::HostPath(log), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  EXPECT_TRUE(DeleteDC(hdc));
  // A log file that does not exist also reads as an empty string, so this holds whether or not the
  // file was created.
  EXPECT_EQ(readLog(), "");

  // The temporary stream is closed at the end of this statement, so the settings are on disk
  // before the next device context is opened.
  std::ofstream(ctl::HostPath(ctl::DriverDirectory() + u"\\pxldrv.cfg"))
      << "[DEFAULT]\r\nLog=0x3\r\n";
  hdc = Open();
  ASSERT_NE(hdc, nullptr);
  EXPECT_TRUE(DeleteDC(hdc));
  const std::string text = readLog();
  // Each text is looked for on its own, without regard to order. The returned value is cut off
  // after 0x because it can differ from run to run. The DrvDisableDriver line must already be
  // there once DeleteDC has returned.
  for (const char* line :
       {"IN <<DrvEnablePDEV", "OUT>>DrvEnablePDEV RetValue = 0x", "IN <<DrvEnableSurface",
        "OUT>>DrvCompletePDEV", "OUT>>DrvDisablePDEV", "OUT>>DrvDisableDriver"}) {
    EXPECT_THAT(text, ::testing::HasSubstr(line));
  }
}

TEST_F(GfxDeviceTest, WithoutTheSettingsManagerNoDeviceContextIsMade) {
  // SetUp has already installed the printer with the settings manager, and removing the printer
  // leaves that library in the driver directory. Both must go before the new installation, or the
  // old copy could still be loaded.
  ASSERT_TRUE(ctl::RemovePrinter(kPrinter));
  ASSERT_TRUE(DeleteFileW((ctl::DriverDirectory() + u"\\setstore.dll").c_str()));
  Install(false);
  EXPECT_EQ(Open(), nullptr);
  // A refused device context must also give back whatever was created before the failure.
  ExpectNothingLeft();
}

}  // namespace
