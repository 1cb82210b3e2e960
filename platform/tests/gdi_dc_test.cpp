// Printer device contexts driving a recording graphics library and a
// recording user-interface library: the order of the document events and
// driver calls, the objects the driver is handed, and the unwinding of a
// failed creation.
#include "gdi_recording.h"

#include <gmock/gmock.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using GdiPrinterTest = vorn::testing::GdiRecordingTest;

// A 24-bit DIB of 2x2 pixels whose first stored row is blue 0x11 and the
// second 0x22, so the row handed on shows the orientation.
struct Dib {
  // The header is followed by 16 bytes of pixels: a row of two 24-bit pixels takes 6 bytes and is
  // padded to 8. Bytes 0 and 3 are the blue parts of the first stored row, bytes 8 and 11 those of
  // the second.
  BITMAPINFO info{};
  BYTE bits[16] = {0x11, 0, 0, 0x11, 0, 0, 0, 0, 0x22, 0, 0, 0x22, 0, 0, 0, 0};
  // The sign of the height picks the orientation: positive stores the bottom row first, negative
  // the top row.
  explicit Dib(LONG height) {
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
  }
};

TEST_F(GdiPrinterTest, ADocumentRunsTheEventsAndDriverCallsInWindowsOrder) {
  HDC hdc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  // Taking the record also empties it, so each check in these tests sees only the calls made since
  // the last take.
  EXPECT_THAT(TakeNames(),
              ElementsAre("QUERYFILTER", "CREATEDCPRE", "DrvEnableDriver", "DrvEnablePDEV",
                          "DrvCompletePDEV", "DrvEnableSurface", "CREATEDCPOST"));
  DOCINFOW doc{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  auto lines = Take();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "event STARTDOCPRE dc doc=Report");
  // The job number that StartDocW returns must be the one the driver and the closing event were
  // given.
  EXPECT_EQ(lines[1], "DrvStartDoc Report job=" + std::to_string(job));
  EXPECT_EQ(lines[2], "event STARTDOCPOST dc job=" + std::to_string(job));
  ASSERT_EQ(StartPage(hdc), 1);
  EXPECT_THAT(TakeNames(), ElementsAre("STARTPAGE", "DrvStartPage"));
  ASSERT_EQ(EndPage(hdc), 1);
  EXPECT_THAT(TakeNames(), ElementsAre("ENDPAGE", "DrvSendPage"));
  ASSERT_EQ(EndDoc(hdc), 1);
  EXPECT_THAT(TakeNames(), ElementsAre("ENDDOCPRE", "DrvEndDoc", "ENDDOCPOST"));
  ASSERT_TRUE(DeleteDC(hdc));
  // Teardown mirrors creation: surface, then PDEV, then driver. The event goes out first, while
  // all three still exist.
  EXPECT_THAT(TakeNames(),
              ElementsAre("DELETEDC", "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"));
  ExpectNothingLeft();

  auto jobs = ctl::SpooledJobs(u"Rec");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].ended);
  EXPECT_EQ(jobs[0].document, u"Report");
  EXPECT_EQ(jobs[0].pages, 1u);
  // The single page sent leaves these bytes in the spooled job, and nothing else is added around
  // them.
  EXPECT_EQ(std::string(jobs[0].bytes.begin(), jobs[0].bytes.end()), "PAGE");
}

TEST_F(GdiPrinterTest, ThePdevIsMadeWithTheDevmodeTheUiLibraryReturned) {
  HDC hdc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  auto lines = Take();
  // The indexes below follow the order of creation: two events, four driver calls and the closing
  // event.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "event QUERYFILTER nodc");
  // out=8 is room for one 64-bit pointer, through which the library hands back its DEVMODE.
  EXPECT_THAT(lines[1], HasSubstr("nodc device=Rec in=32 out=8"));
  // copies=3 comes from the DEVMODE the library handed back. Without one the driver sees copies=1,
  // as the next test shows.
  EXPECT_EQ(lines[3], "DrvEnablePDEV copies=3 patterns=6 gdi=320 dev=312 printer");
  EXPECT_EQ(lines[4], "DrvCompletePDEV same");
  EXPECT_EQ(lines[6], "event CREATEDCPOST dc freed");
  DeleteDC(hdc);
}

// The POST events answer every PRE event, whether or not the library
// handed a DEVMODE back; ResetDC hands the library the address of its
// DEVMODE pointer, as CREATEDCPOST and RESETDCPOST do.
TEST_F(GdiPrinterTest, PostEventsFollowEveryPreEvent) {
  for (const bool returns : {true, false}) {
    SCOPED_TRACE(returns ? "a DEVMODE handed back" : "none handed back");
    // The word "return" makes the recording library hand back no DEVMODE, while the events
    // themselves still succeed.
    Set("gdirec.fail", returns ? "" : "return");
    HDC hdc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    auto lines = Take();
    ASSERT_FALSE(lines.empty());
    // "freed" appears only when there was a DEVMODE to give back to the library.
    EXPECT_EQ(lines.back(), returns ? "event CREATEDCPOST dc freed" : "event CREATEDCPOST dc");
    ASSERT_EQ(ResetDCW(hdc, nullptr), hdc);
    lines = Take();
    // RESETDCPRE, six driver calls and RESETDCPOST.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.front(), "event RESETDCPRE dc in=8 out=8");
    EXPECT_EQ(lines.back(), returns ? "event RESETDCPOST dc freed" : "event RESETDCPOST dc");
    // The line after the first event is DrvEnablePDEV, and its copy count tells which DEVMODE the
    // new PDEV was made from.
    EXPECT_THAT(lines[1], HasSubstr(returns ? "copies=3" : "copies=1"));
    DeleteDC(hdc);
  }
  ExpectNothingLeft();
}

// QUERYFILTER comes before CREATEDCPRE, with room for every event: a
// library that lists its events gets only those; one that answers
// anything but success, or needs more room than it had, gets them all.
TEST_F(GdiPrinterTest, TheEventFilterChoosesTheEventsSent) {
  // The library frees at CREATEDCPOST the DEVMODE it hands back.
  const std::string listed = std::to_string(DOCUMENTEVENT_CREATEDCPRE) + "\n" +
                             std::to_string(DOCUMENTEVENT_CREATEDCPOST) + "\n" +
                             std::to_string(DOCUMENTEVENT_STARTPAGE) + "\n";
  std::string tooMany;
  // Forty entries against a room of 32. They all name STARTPAGE, so a list that was cut short
  // instead of dropped would show as STARTPAGE being the only event after QUERYFILTER.
  for (int i = 0; i < 40; ++i) tooMany += std::to_string(DOCUMENTEVENT_STARTPAGE) + "\n";
  const struct {
    const char* name;
    std::string filter;  // empty: no list
    std::vector<std::string> events;
  } cases[] = {
      {"no list", "",
       {"QUERYFILTER", "CREATEDCPRE", "CREATEDCPOST", "STARTDOCPRE", "STARTDOCPOST", "STARTPAGE",
        "ENDPAGE", "ENDDOCPRE", "ENDDOCPOST", "DELETEDC"}},
      {"three events", listed, {"QUERYFILTER", "CREATEDCPRE", "CREATEDCPOST", "STARTPAGE"}},
      {"more than the room", tooMany,
       {"QUERYFILTER", "CREATEDCPRE", "CREATEDCPOST", "STARTDOCPRE", "STARTDOCPOST", "STARTPAGE",
        "ENDPAGE", "ENDDOCPRE", "ENDDOCPOST", "DELETEDC"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Root() / "gdirec.filter");
    // The stream is a temporary, so the file is written and closed before CreateDCW runs. The row
    // without a list leaves no file at all.
    if (!c.filter.empty()) std::ofstream(Root() / "gdirec.filter") << c.filter;
    HDC hdc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), u"Filtered", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_EQ(StartPage(hdc), 1);
    ASSERT_EQ(EndPage(hdc), 1);
    ASSERT_EQ(EndDoc(hdc), 1);
    ASSERT_TRUE(DeleteDC(hdc));
    // Keeps only the events and cuts out their names. In "event ABORTDOC dc" the name starts at 6
    // and the next space is at 14, which gives 8 characters.
    std::vector<std::string> events;
    for (const std::string& line : Take())
      if (line.rfind("event ", 0) == 0) events.push_back(line.substr(6, line.find(' ', 6) - 6));
    EXPECT_EQ(events, c.events);
  }
  std::filesystem::remove(Root() / "gdirec.filter");
  std::ofstream(Root() / "gdirec.filter") << listed;
  HDC hdc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
  const auto lines = Take();
  ASSERT_FALSE(lines.empty());
  // The 144 bytes are four DWORD fields (16 bytes) followed by 32 DWORD event numbers (128 bytes).
  // No context exists yet, hence nodc.
  EXPECT_EQ(lines[0], "event QUERYFILTER nodc out=144 room=32");
  DeleteDC(hdc);
  ExpectNothingLeft();
}

TEST_F(GdiPrinterTest, AbortAndDeleteWithAnOpenDocument) {
  HDC hdc = Open();
  DOCINFOW doc{sizeof(DOCINFOW), u"Gone", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  ASSERT_EQ(StartPage(hdc), 1);
  // Drops the lines of starting the document and page, so that only those of the abort are left to
  // check.
  Take();
  ASSERT_EQ(AbortDoc(hdc), 1);
  auto lines = Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "event ABORTDOC dc");
  // The 1 is the abort flag of DrvEndDoc. No DrvSendPage comes before it, although a page was
  // open.
  EXPECT_EQ(lines[1], "DrvEndDoc 1");
  EXPECT_EQ(EndPage(hdc), SP_ERROR);  // the document is gone

  // DeleteDC in the middle of a document aborts it first.
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  Take();
  ASSERT_TRUE(DeleteDC(hdc));
  // The abort has to come before DELETEDC and the teardown, while the driver still has a surface
  // to end the document on.
  EXPECT_THAT(TakeNames(), ElementsAre("ABORTDOC", "DrvEndDoc", "DELETEDC", "DrvDisableSurface",
                                       "DrvDisablePDEV", "DrvDisableDriver"));
  for (const auto& job : ctl::SpooledJobs(u"Rec")) EXPECT_TRUE(job.aborted);
  ExpectNothingLeft();
}

TEST_F(GdiPrinterTest, ResetMakesANewPdevBetweenPages) {
  HDC hdc = Open();
  DOCINFOW doc{sizeof(DOCINFOW), u"Two", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  ASSERT_EQ(StartPage(hdc), 1);
  // The refusal must leave the open page usable, as the EndPage after it succeeds.
  EXPECT_EQ(ResetDCW(hdc, nullptr), nullptr);  // not inside a page
  ASSERT_EQ(EndPage(hdc), 1);
  Take();
  ASSERT_EQ(ResetDCW(hdc, nullptr), hdc);
  // The new PDEV is made and DrvResetPDEV called with the old one still in place. Only then are
  // the old surface and PDEV given up, so a refusal can fall back on them. The driver itself stays
  // enabled throughout.
  EXPECT_THAT(TakeNames(), ElementsAre("RESETDCPRE", "DrvEnablePDEV", "DrvCompletePDEV",
                                       "DrvResetPDEV", "DrvDisableSurface", "DrvDisablePDEV",
                                       "DrvEnableSurface", "RESETDCPOST"));
  // The document goes on with the new PDEV.
  ASSERT_EQ(StartPage(hdc), 1);
  ASSERT_EQ(EndPage(hdc), 1);
  ASSERT_EQ(EndDoc(hdc), 1);
  Take();

  // A refused reset keeps the old PDEV working.
  Set("gdirec.fail", "DrvResetPDEV");
  EXPECT_EQ(ResetDCW(hdc, nullptr), nullptr);
  // Here DrvDisablePDEV takes away the new PDEV. No surface is disabled or enabled, because the
  // old one stays in use, and RESETDCPOST still answers the PRE event.
  EXPECT_THAT(TakeNames(), ElementsAre("RESETDCPRE", "DrvEnablePDEV", "DrvCompletePDEV",
                                       "DrvResetPDEV", "DrvDisablePDEV", "RESETDCPOST"));
  EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 200);
  DeleteDC(hdc);
  ExpectNothingLeft();
}

// A failure at any step of CreateDCW fails it and undoes every step taken.
TEST_F(GdiPrinterTest, AFailedCreationUnwindsEveryStep) {
  struct Case {
    const char* fail;
    // The full record of the failed call: the steps up to the failing one, then the undoing of
    // those that had succeeded, in reverse. A step that failed is not undone itself, so
    // DrvEnablePDEV failing brings DrvDisableDriver but no DrvDisablePDEV.
    std::vector<std::string> calls;
  };
  // clang-format off
  const Case cases[] = {
      {"CREATEDCPRE", {"QUERYFILTER", "CREATEDCPRE"}},
      {"DrvEnableDriver", {"QUERYFILTER", "CREATEDCPRE", "DrvEnableDriver", "CREATEDCPOST"}},
      {"DrvEnablePDEV",
       {"QUERYFILTER", "CREATEDCPRE", "DrvEnableDriver", "DrvEnablePDEV", "DrvDisableDriver", "CREATEDCPOST"}},
      {"DrvEnableSurface",
       {"QUERYFILTER", "CREATEDCPRE", "DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface",
        "DrvDisablePDEV", "DrvDisableDriver", "CREATEDCPOST"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail);
    Set("gdirec.fail", c.fail);
    EXPECT_EQ(CreateDCW(nullptr, u"Rec", nullptr, nullptr), nullptr);
    const std::vector<std::string> lines = Take();
    std::vector<std::string> names;
    for (const std::string& line : lines) {
      // Takes the "event " prefix off so that events and driver calls are both named by their
      // first word.
      const std::string rest = line.rfind("event ", 0) == 0 ? line.substr(6) : line;
      names.push_back(rest.substr(0, rest.find(' ')));
    }
    EXPECT_THAT(names, ::testing::ElementsAreArray(c.calls));
    // The context was never made: CREATEDCPOST comes without it, and with
    // the DEVMODE the library handed back, for it to free.
    if (c.calls.back() == "CREATEDCPOST") {
      EXPECT_EQ(lines.back(), "event CREATEDCPOST nodc freed");
    }
    ExpectNothingLeft();
  }
  // An unknown printer has its own error, even with the last row's failure setting still in force.
  EXPECT_EQ(CreateDCW(nullptr, u"Nobody", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(GdiPrinterTest, DocumentEventFailuresStopTheCallBeforeTheDriver) {
  HDC hdc = Open();
  DOCINFOW doc{sizeof(DOCINFOW), u"No", nullptr, nullptr, 0};
  Set("gdirec.fail", "STARTDOCPRE");
  EXPECT_EQ(StartDocW(hdc, &doc), SP_ERROR);
  // The refusal comes before the driver hears of the document, and no job is left in the spooler
  // either.
  EXPECT_THAT(TakeNames(), ElementsAre("STARTDOCPRE"));
  EXPECT_TRUE(ctl::SpooledJobs(u"Rec").empty());

  // STARTDOCPOST refusing ends the job it started as aborted.
  Set("gdirec.fail", "STARTDOCPOST");
  EXPECT_EQ(StartDocW(hdc, &doc), SP_ERROR);
  // The driver has already started the document when STARTDOCPOST refuses, so it also needs
  // DrvEndDoc to finish it.
  EXPECT_THAT(TakeNames(), ElementsAre("STARTDOCPRE", "DrvStartDoc", "STARTDOCPOST", "DrvEndDoc"));
  auto jobs = ctl::SpooledJobs(u"Rec");
  // One job in all: the start refused at STARTDOCPRE made none.
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].aborted);
  // With the start refused no document is open, so a page cannot begin.
  EXPECT_EQ(StartPage(hdc), SP_ERROR);
  DeleteDC(hdc);
}

TEST_F(GdiPrinterTest, DeviceCapsComeFromTheDriversGdiInfo) {
  HDC hdc = Open();
  // clang-format off
  const struct {
    int index;
    int value;
  } rows[] = {{TECHNOLOGY, DT_RASPRINTER}, {HORZSIZE, 17},       {HORZRES, 200},         {VERTRES, 100},
              {BITSPIXEL, 24},             {LOGPIXELSX, 300},    {PHYSICALWIDTH, 224},   {PHYSICALHEIGHT, 126},
              {PHYSICALOFFSETX, 12},       {PHYSICALOFFSETY, 13}, {DRIVERVERSION, 0x400}};
  // The values fit together: 200 pixels at 300 per inch are 16.9 mm, given as 17. The physical
  // width of 224 is 200 plus an offset of 12 on both sides, and the height of 126 is 100 plus
  // twice 13.
  for (const auto& row : rows) EXPECT_EQ(GetDeviceCaps(hdc, row.index), row.value) << row.index;
  DeleteDC(hdc);
}

TEST_F(GdiPrinterTest, EscapesReachTheDriverWithTheirTrueSizes) {
  HDC hdc = Open();
  char technology[16] = {};
  EXPECT_EQ(ExtEscape(hdc, GETTECHNOLOGY, 0, nullptr, sizeof(technology), technology), 1);
  EXPECT_STREQ(technology, "REC");
  int copies = 5, answer = 0;
  // Escape has no parameter for the size of the output, yet the driver must be told one: here the
  // 4 bytes of an int, shown as out=4 below.
  EXPECT_EQ(Escape(hdc, SETCOPYCOUNT, sizeof(copies), reinterpret_cast<LPCSTR>(&copies), &answer), 7);
  const char block[3] = {1, 2, 3};
  // 0x5002 is the 20482 of the record. A code unknown to GDI still reaches the driver with its
  // exact input size.
  EXPECT_EQ(ExtEscape(hdc, 0x5002, sizeof(block), block, 0, nullptr), 7);
  // A negative size is refused before anything is sent, so the list below holds three pairs of
  // lines for four calls.
  EXPECT_EQ(ExtEscape(hdc, 0x5002, -1, block, 0, nullptr), -1);
  EXPECT_THAT(Take(), ElementsAre("event ESCAPE dc code=20 in=0", "DrvEscape 20 in=0 out=16",
                                  "event ESCAPE dc code=17 in=4", "DrvEscape 17 in=4 out=4",
                                  "event ESCAPE dc code=20482 in=3", "DrvEscape 20482 in=3 out=0"));
  DeleteDC(hdc);
}

TEST_F(GdiPrinterTest, DibsReachTheDriverTheRightWayUp) {
  HDC hdc = Open();
  // A bottom-up DIB stores its lowest row first: the top row handed on is
  // the second stored one; a top-down DIB's top row is its first.
  Dib bottom_up(2), top_down(-2);
  // The result counts the scan lines taken from the DIB, not those drawn.
  ASSERT_EQ(StretchDIBits(hdc, 10, 20, 2, 2, 0, 0, 2, 2, bottom_up.bits, &bottom_up.info, DIB_RGB_COLORS, SRCCOPY), 2);
  ASSERT_EQ(StretchDIBits(hdc, 10, 20, 2, 2, 0, 0, 2, 2, top_down.bits, &top_down.info, DIB_RGB_COLORS, SRCCOPY), 2);
  auto calls = TakeCalls("DrvCopyBits");
  ASSERT_EQ(calls.size(), 2u);
  // The rectangle excludes its right and bottom edges: 10+2 and 20+2 give 12,22. Both calls start
  // at src=0,0, so the orientation shows only in the top and bottom bytes.
  EXPECT_THAT(calls[0], HasSubstr("rect=10,20,12,22 src=0,0 source=type=0 fmt=5 size=2x2 top=22 bottom=11"));
  EXPECT_THAT(calls[1], HasSubstr("source=type=0 fmt=5 size=2x2 top=11 bottom=22"));
  // 24-bit DIB pixels are already in the device's BGR layout.
  EXPECT_THAT(calls[0], HasSubstr("xlate=fl=1 src=8 dst=8"));
  // One source row, from the bottom of a bottom-up DIB.
  ASSERT_EQ(StretchDIBits(hdc, 0, 0, 2, 1, 0, 0, 2, 1, bottom_up.bits, &bottom_up.info, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_THAT(TakeCalls("DrvCopyBits"), ElementsAre(HasSubstr("src=0,1 ")));
  DeleteDC(hdc);
}

TEST_F(GdiPrinterTest, IndexedDibsCarryTheirColourTableInTheXlate) {
  HDC hdc = Open();
  struct {
    // One row of eight pixels at 1 bit each, with a colour table of two entries right behind the
    // header.
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 8, 1, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    // An RGBQUAD holds blue, green, red in that order, so the 0xFF in third place is red.
    RGBQUAD colors[2] = {{0x00, 0x00, 0xFF, 0}, {0x00, 0xFF, 0x00, 0}};  // red, green
  } info;
  // 0x55 is 01010101, so the pixels alternate between the two colours. Three bytes pad the row to
  // four.
  const BYTE bits[4] = {0x55, 0, 0, 0};
  ASSERT_EQ(StretchDIBits(hdc, 0, 0, 8, 1, 0, 0, 8, 1, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                          SRCCOPY),
            1);
  // Index 0 is red and index 1 green, as 0x00RRGGBB for the BGR device.
  EXPECT_THAT(TakeCalls("DrvCopyBits"), ElementsAre(HasSubstr("xlate=fl=2 src=1 dst=8 x0=FF0000 x1=FF00")));
  DeleteDC(hdc);
}

TEST_F(GdiPrinterTest, SixteenBitDibsTranslateTheirComponentsToDeviceColours) {
  HDC hdc = Open();
  struct Case {
    const char* name;
    DWORD compression;
    // Used only with BI_BITFIELDS, where the masks follow the header directly. BI_RGB at 16 bits
    // means 5-5-5 and needs none.
    DWORD masks[3];
    const char* xlate;  // the translation of 0x7C1F
  };
  // clang-format on
  const Case cases[] = {
      {"5-5-5 without masks", BI_RGB, {0, 0, 0}, "x7C1F=FF00FF"},
      {"5-6-5 masks", BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, "x7C1F=7B82FF"},
  };
  for (const Case& c : cases) {
    struct {
      BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 2, 1, 1, 16, 0, 0, 0, 0, 0, 0};
      DWORD masks[3];
    } info;
    info.header.biCompression = c.compression;
    std::copy(c.masks, c.masks + 3, info.masks);
    // Little-endian, so the first pixel is 0x7C1F and the second 0.
    const BYTE bits[4] = {0x1F, 0x7C, 0, 0};
    ASSERT_EQ(StretchDIBits(hdc, 0, 0, 2, 1, 0, 0, 2, 1, bits, reinterpret_cast<BITMAPINFO*>(&info),
                            DIB_RGB_COLORS, SRCCOPY),
              1)
        << c.name;
    // As 5-5-5, 0x7C1F is red 31, green 0, blue 31, which gives FF00FF. As 5-6-5 the same bits are
    // red 15, green 32, blue 31. Widened to 8 bits these become 7B, 82 and FF.
    EXPECT_THAT(TakeCalls("DrvCopyBits"), ElementsAre(HasSubstr(c.xlate))) << c.name;
  }
  DeleteDC(hdc);
}

TEST_F(GdiPrinterTest, BlitsAreRoutedByRopAndSize) {
  // The calls in the table refer to this picture, so it has to outlive the loop.
  Dib dib(2);
  struct Case {
    const char* name;
    const char* hooks;  // empty: the recording driver's default
    std::function<void(HDC)> call;
    // The start of the one line expected. A ternary raster code appears with its byte doubled:
    // SRCAND (0x88) as 8888, PATCOPY (0xF0) as F0F0. A mirrored stretch keeps its swapped edges, 4
    // before 0, while a pattern fill with negative sizes is put in order first.
    std::string driver_call;
  };
  // clang-format off
  const Case cases[] = {
      {"same size copy", "", [&](HDC h) { StretchDIBits(h, 0, 0, 2, 2, 0, 0, 2, 2, dib.bits, &dib.info, 0, SRCCOPY); },
       "DrvCopyBits rect=0,0,2,2"},
      {"scaled copy", "", [&](HDC h) { StretchDIBits(h, 0, 0, 4, 6, 0, 0, 2, 2, dib.bits, &dib.info, 0, SRCCOPY); },
       "DrvStretchBlt rect=0,0,4,6 srcrect=0,0,2,2"},
      {"mirrored copy", "", [&](HDC h) { StretchDIBits(h, 4, 0, -4, 2, 0, 0, 2, 2, dib.bits, &dib.info, 0, SRCCOPY); },
       "DrvStretchBlt rect=4,0,0,2"},
      {"scaled rop", "", [&](HDC h) { StretchDIBits(h, 0, 0, 4, 4, 0, 0, 2, 2, dib.bits, &dib.info, 0, SRCAND); },
       "DrvStretchBltROP rop=8888 rect=0,0,4,4"},
      {"same size rop", "", [&](HDC h) { StretchDIBits(h, 1, 1, 2, 2, 0, 0, 2, 2, dib.bits, &dib.info, 0, SRCPAINT); },
       "DrvBitBlt rop=EEEE rect=1,1,3,3 src=0,0"},
      {"set bits", "", [&](HDC h) { SetDIBitsToDevice(h, 5, 6, 2, 2, 0, 0, 0, 2, dib.bits, &dib.info, 0); },
       "DrvCopyBits rect=5,6,7,8"},
      {"pattern", "", [&](HDC h) { PatBlt(h, 0, 0, 8, 9, PATCOPY); }, "DrvBitBlt rop=F0F0 rect=0,0,8,9 src=-"},
      {"inverted pattern", "", [&](HDC h) { PatBlt(h, 8, 9, -8, -9, BLACKNESS); },
       "DrvBitBlt rop=0 rect=0,0,8,9 src=- source=none"},
      {"copy without copybits", "1", [&](HDC h) {
         // With these hooks the driver offers no DrvCopyBits, so a plain copy arrives as DrvBitBlt
         // with the copy code CCCC.
         StretchDIBits(h, 0, 0, 2, 2, 0, 0, 2, 2, dib.bits, &dib.info, 0, SRCCOPY);
       },
       "DrvBitBlt rop=CCCC rect=0,0,2,2"},
      {"scaled copy without stretch", "1", [&](HDC h) {
         // DrvBitBlt cannot scale, so the 2x2 picture has to be stretched beforehand: the driver
         // gets a source that already measures 4x4.
         StretchDIBits(h, 0, 0, 4, 4, 0, 0, 2, 2, dib.bits, &dib.info, 0, SRCCOPY);
       },
       "DrvBitBlt rop=CCCC rect=0,0,4,4 src=0,0 source=type=0 fmt=5 size=4x4"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before Open, so that the context is created with this row's hooks.
    Set("gdirec.hooks", c.hooks);
    HDC hdc = Open();
    c.call(hdc);
    auto lines = Take();
    // One line exactly: a blit must not be split up or sent through two entry points.
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests whether the line starts with the expected text, so details after
    // it may vary.
    EXPECT_EQ(lines[0].rfind(c.driver_call, 0), 0u) << lines[0];
    DeleteDC(hdc);
    Take();
  }
}

TEST_F(GdiPrinterTest, ClipRegionsReachTheDriverAsTrivialRectOrComplex) {
  HDC hdc = Open();
  ASSERT_TRUE(PatBlt(hdc, 10, 10, 20, 20, BLACKNESS));
  HRGN rect = CreateRectRgn(0, 0, 15, 100);
  // The context works with a copy of the region, so changing `rect` further down has no effect
  // until it is selected again.
  ASSERT_EQ(SelectClipRgn(hdc, rect), SIMPLEREGION);
  ASSERT_TRUE(PatBlt(hdc, 10, 10, 20, 20, BLACKNESS));
  HRGN other = CreateRectRgn(20, 0, 25, 100);
  // The gap from 15 to 20 keeps the two parts from joining into one rectangle.
  ASSERT_EQ(CombineRgn(rect, rect, other, RGN_OR), COMPLEXREGION);
  ASSERT_EQ(SelectClipRgn(hdc, rect), COMPLEXREGION);
  ASSERT_TRUE(PatBlt(hdc, 10, 10, 20, 20, BLACKNESS));
  // A clip holding the whole drawing is no clip at all.
  ASSERT_TRUE(PatBlt(hdc, 1, 1, 5, 5, BLACKNESS));
  // Nothing visible: the driver is not called.
  ASSERT_TRUE(PatBlt(hdc, 40, 40, 5, 5, BLACKNESS));
  auto calls = TakeCalls("DrvBitBlt");
  // Five fills but four calls, because the last lies wholly outside the clip. It still reports
  // success.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_THAT(calls[0], HasSubstr("clip=trivial[10,10,30,30]"));
  EXPECT_THAT(calls[1], HasSubstr("clip=rect[10,10,15,30]"));
  // The bounds and both rectangles are cut to the drawing: the fill spans 10 to 30, so the first
  // part runs from 10 to 15 and the second from 20 to 25.
  EXPECT_THAT(calls[2], HasSubstr("clip=complex[10,10,25,30] 10,10,15,30 20,10,25,30"));
  EXPECT_THAT(calls[3], HasSubstr("clip=trivial[1,1,6,6]"));
  DeleteObject(rect);
  DeleteObject(other);
  DeleteDC(hdc);
}

TEST_F(GdiPrinterTest, BrushesReachTheDriverSolidOrRealizedOnDemand) {
  HDC hdc = Open();
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(hdc, red);
  ASSERT_TRUE(PatBlt(hdc, 0, 0, 4, 4, PATCOPY));
  // The same red in two layouts: FF0000 is the device colour as 0x00RRGGBB, FF the COLORREF, which
  // has red in its lowest byte.
  EXPECT_THAT(TakeCalls("DrvBitBlt"), ElementsAre(HasSubstr("brush=solid=FF0000 color=FF")));

  // A hatch brush: index 0 is its colour, index 1 the background colour;
  // realised once and reused while nothing changes.
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
  SetBkColor(hdc, RGB(0, 255, 0));
  SelectObject(hdc, hatch);
  ASSERT_TRUE(PatBlt(hdc, 0, 0, 4, 4, PATCOPY));
  ASSERT_TRUE(PatBlt(hdc, 4, 4, 4, 4, PATCOPY));
  auto lines = Take();
  // One realisation and two fills: the second fill reuses what the first had made.
  ASSERT_EQ(lines.size(), 3u);
  // EF is 11101111, so the cross is drawn by the 0 bits. They take the brush colour, blue (x0=FF),
  // and the 1 bits the background, green (x1=FF00).
  EXPECT_EQ(lines[0],
            "DrvRealizeBrush hatch=4 pattern=type=0 fmt=1 size=8x8 top=EF bottom=EF xlate=fl=2 "
            "src=1 dst=8 x0=FF "
            "x1=FF00 xFF0000=0");
  // FFFFFFFF stands for "no solid colour" and tells the driver to use the realised brush instead.
  EXPECT_THAT(lines[1], HasSubstr("brush=solid=FFFFFFFF color=FFFFFFFF rbrush=1"));
  EXPECT_THAT(lines[2], HasSubstr("rbrush=1"));
  // A new background colour makes a new realisation.
  SetBkColor(hdc, RGB(0, 0, 0));
  ASSERT_TRUE(PatBlt(hdc, 0, 0, 4, 4, PATCOPY));
  lines = Take();
  ASSERT_EQ(lines.size(), 2u);
  // The background colour is part of the realisation, so black in its place makes the old one
  // useless.
  EXPECT_THAT(lines[0], HasSubstr("x0=FF x1=0 "));
  EXPECT_THAT(lines[1], HasSubstr("rbrush=2"));
  // Deleting the selected brush leaves the context drawing with it.
  EXPECT_TRUE(DeleteObject(hatch));
  ASSERT_TRUE(PatBlt(hdc, 0, 0, 4, 4, PATCOPY));
  // The same number as before the deletion: the realisation lives on with the context's use of the
  // brush.
  EXPECT_THAT(TakeCalls("DrvBitBlt"), ElementsAre(HasSubstr("rbrush=2")));
  DeleteObject(red);
  DeleteDC(hdc);
  ExpectNothingLeft();
}

TEST_F(GdiPrinterTest, MonochromePatternBrushesUseTheirColourTable) {
  HDC hdc = Open();
  // CreateDIBPatternBrushPt takes one block of memory, so the header, the colours and the rows
  // have to follow each other without a gap.
  struct {
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 8, 8, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    RGBQUAD colors[2] = {{0x10, 0x20, 0x30, 0}, {0x40, 0x50, 0x60, 0}};
    // Eight 1-bit pixels fill one byte, and the DWORD pads the row to four. The value lands in the
    // first byte on a little-endian machine.
    DWORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  } packed;
  HBRUSH pattern = CreateDIBPatternBrushPt(&packed, DIB_RGB_COLORS);
  ASSERT_NE(pattern, nullptr);
  SelectObject(hdc, pattern);
  ASSERT_TRUE(PatBlt(hdc, 0, 0, 4, 4, PATCOPY));
  auto lines = Take();
  ASSERT_EQ(lines.size(), 2u);
  // The height is positive, so the last stored row, 0x55, is the top one.
  EXPECT_THAT(lines[0], HasSubstr("hatch=6 pattern=type=0 fmt=1 size=8x8 top=55 bottom=AA"));
  // The colours are stored blue first: 10, 20, 30 becomes 302010. They come from the table and not
  // from the text and background colours of the context.
  EXPECT_THAT(lines[0], HasSubstr("x0=302010 x1=605040"));
  DeleteObject(pattern);
  DeleteDC(hdc);
}

TEST_F(GdiPrinterTest, SpoolerCallsGoThroughTheUiLibrary) {
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Rec", &printer, nullptr));
  Take();
  const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
  // The driver keeps 8 bytes of its own behind the public DEVMODEW, so a buffer of
  // sizeof(DEVMODEW) would be too small.
  EXPECT_EQ(size, static_cast<LONG>(sizeof(DEVMODEW) + 8));
  std::vector<BYTE> out(static_cast<size_t>(size));
  DEVMODEW in{};
  in.dmSize = sizeof(DEVMODEW);
  in.dmCopies = 4;
  auto* dm = reinterpret_cast<DEVMODEW*>(out.data());
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, dm, &in, DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(dm->dmCopies, 4);
  // Two calls by the test give three lines, because the second call asks for the size again before
  // it fills the buffer. Mode 10 is DM_IN_BUFFER (8) with DM_OUT_BUFFER (2), and cbout=228 is the
  // full size with the 8 extra bytes.
  EXPECT_THAT(
      Take(),
      ElementsAre("DrvDocumentPropertySheets nosheet size=48 mode=0 cbout=0 name=Rec",
                  "DrvDocumentPropertySheets nosheet size=48 mode=0 cbout=0 name=Rec",
                  "DrvDocumentPropertySheets nosheet size=48 mode=10 cbout=228 name=Rec in out"));
  ClosePrinter(printer);

  EXPECT_EQ(DeviceCapabilitiesW(u"Rec", u"LPT1:", DC_COPIES, nullptr, nullptr), 99);
  EXPECT_EQ(DeviceCapabilitiesW(u"Rec", u"LPT1:", DC_BINS, nullptr, nullptr), -1);
  // The codes are DC_COPIES (18) and DC_BINS (6). The -1 for the bins is the library's own answer,
  // since that call does reach it.
  EXPECT_THAT(Take(), ElementsAre("DrvDeviceCapabilities 18 device=Rec",
                                  "DrvDeviceCapabilities 6 device=Rec"));
  EXPECT_EQ(DeviceCapabilitiesW(u"Nobody", nullptr, DC_COPIES, nullptr, nullptr), -1);

  InstallRecorder(u"Second");
}

}  // namespace
