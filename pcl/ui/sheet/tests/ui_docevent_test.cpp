// The document events of pxlui as GDI sends them: the escapes each event
// sends, in order, with their blocks, and what a failing escape does.
#include "ddmid.h"
#include "ui_fixture.h"

#include <platform/control/msgbox.h>
#include <platform/control/sysinfo.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

// The library's own entry point, linked into this test.
extern "C" int WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in,
                                       ULONG outSize, PVOID out);

namespace {

using ui_testing::UiTest;

class DocEventTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter();
  }

  // One page printed on a fresh context; the answers of StartDocW,
  // StartPage, EndPage and EndDoc.
  struct JobAnswers {
    int startDoc, startPage, endPage, endDoc;
  };
  JobAnswers PrintOnePage(HDC dc, const char16_t* name = u"Quarterly report") {
    DOCINFOW info{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
    JobAnswers a{};
    a.startDoc = StartDocW(dc, &info);
    if (a.startDoc <= 0) return a;
    a.startPage = StartPage(dc);
    a.endPage = a.startPage > 0 ? EndPage(dc) : 0;
    a.endDoc = EndDoc(dc);
    return a;
  }
};

// The escapes of one whole job, in the order they are sent.
TEST_F(DocEventTest, OneJobSendsTheEscapesInOrder) {
  HDC dc = OpenDc();
  ASSERT_NE(dc, nullptr);
  const JobAnswers a = PrintOnePage(dc);
  EXPECT_GT(a.startDoc, 0);
  EXPECT_EQ(a.startPage, 1);
  EXPECT_EQ(a.endPage, 1);
  EXPECT_EQ(a.endDoc, 1);
  const std::vector<DWORD> codes = Codes();
  std::vector<DWORD> expected = {// STARTDOC
                                 DRVESC_DOC_EVENTS_ACTIVE, DRVESC_GET_SETTINGS,
                                 DRVESC_GET_JOB_OVERRIDES, DRVESC_QUERY_FAX_MODEL,
                                 DRVESC_SET_SETTINGS,
                                 // STARTDOCPOST
                                 DRVESC_QUERY_JOB_MODE, DRVESC_GET_SETTINGS};
  LONGLONG headers = 0;
  auto settings = PrinterSettings();
  ui_ReadSetting(DDMID_SEND_JOB_HEADERS, settings.get(), nullptr, &headers);
  if (headers != 0) expected.push_back(DRVESC_QUERY_FAX_MODEL);
  for (DWORD code : {DRVESC_SETTINGS_UPDATE, DRVESC_SET_PAPER_REGION, DRVESC_SET_DOCUMENT_NAME,
                     DRVESC_SET_SETTINGS, DRVESC_SET_PRINTER_SETTINGS, DRVESC_SET_JOB_INFO,
                     DRVESC_SET_JOB_OVERRIDES}) {
    expected.push_back(code);
  }
  if (headers != 0) expected.push_back(DRVESC_SET_PJL_HEADERS);
  for (DWORD code : {DRVESC_SETTINGS_UPDATE,
                     // STARTPAGE
                     DRVESC_GET_SETTINGS, DRVESC_SET_PAGE_MARGINS,
                     // ENDPAGE, ENDDOCPRE
                     DRVESC_QUERY_PAGE_MARKS, DRVESC_QUERY_PAGE_MARKS}) {
    expected.push_back(code);
  }
  EXPECT_EQ(codes, expected);
}

// The blocks the events hand over.
TEST_F(DocEventTest, EventsHandOverTheirBlocks) {
  {
    std::lock_guard guard(rec_->lock);
    rec_->overrides = JobOverrideRecord{1, 2, 3, 0};
  }
  HDC dc = OpenDc();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(PrintOnePage(dc, u"Quarterly report").endDoc, 1);

  std::vector<BYTE> active = LastInput(DRVESC_DOC_EVENTS_ACTIVE);
  EXPECT_EQ(active, (std::vector<BYTE>{1, 0, 0, 0}));
  std::vector<BYTE> name = LastInput(DRVESC_SET_DOCUMENT_NAME);
  ASSERT_EQ(name.size(), ESC_DOCUMENT_NAME_BYTES);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name.data())), u"Quarterly report");
  // The overrides read at STARTDOC go back with the upload.
  std::vector<BYTE> overrides = LastInput(DRVESC_SET_JOB_OVERRIDES);
  ASSERT_EQ(overrides.size(), sizeof(JobOverrideRecord));
  JobOverrideRecord back{};
  std::memcpy(&back, overrides.data(), sizeof back);
  EXPECT_EQ(back.extensionEnabled, 1);
  EXPECT_EQ(back.colorOverride, 2);
  EXPECT_EQ(back.colorMode, 3);
  EXPECT_EQ(LastInput(DRVESC_SET_SETTINGS).size(), ESC_SETTINGS_BYTES);
  EXPECT_EQ(LastInput(DRVESC_SET_PRINTER_SETTINGS).size(), ESC_PRINTER_DATA_BYTES);
  EXPECT_EQ(LastInput(DRVESC_SET_JOB_INFO).size(), sizeof(JobInfoMarkBlock));
  std::vector<BYTE> region = LastInput(DRVESC_SET_PAPER_REGION);
  ASSERT_EQ(region.size(), 2u);
  EXPECT_TRUE(region[0] == 1 || region[0] == 2);
  // The two update markers: begin, then end.
  std::vector<std::vector<BYTE>> markers;
  for (const UiRecEscape& e : Escapes()) {
    if (e.code == DRVESC_SETTINGS_UPDATE) markers.push_back(e.in);
  }
  EXPECT_EQ(markers, (std::vector<std::vector<BYTE>>{{0, 0}, {1, 0}}));
  // No stored margins: 46 on every side.
  std::vector<BYTE> margins = LastInput(DRVESC_SET_PAGE_MARGINS);
  ASSERT_EQ(margins.size(), sizeof(PageMarginInfo));
  PageMarginInfo info{};
  std::memcpy(&info, margins.data(), sizeof info);
  EXPECT_EQ(info.margin[0], 46);
  EXPECT_EQ(info.margin[1], 46);
  EXPECT_EQ(info.margin[2], 46);
  EXPECT_EQ(info.margin[3], 46);
  // Ending the page and the document asks for the marks.
  std::vector<std::vector<BYTE>> queries;
  for (const UiRecEscape& e : Escapes()) {
    if (e.code == DRVESC_QUERY_PAGE_MARKS) queries.push_back(e.in);
  }
  EXPECT_EQ(queries, (std::vector<std::vector<BYTE>>{{0, 0, 0, 0}, {1, 0, 0, 0}}));
}

// Each page sends the margins of the paper the context holds at that page:
// pages of one paper share them, a page of another paper gets its own, and
// a following job works them out again.
TEST_F(DocEventTest, PageMarginsFollowThePaperOfEachPage) {
  HDC dc = OpenDc();
  ASSERT_NE(dc, nullptr);
  auto paperAt = [&](LONGLONG paper) {
    SettingsBuffer settings{};
    EXPECT_GT(ExtEscape(dc, DRVESC_GET_SETTINGS, 0, nullptr, static_cast<int>(ESC_SETTINGS_BYTES),
                        reinterpret_cast<LPSTR>(&settings)),
              0);
    Set(&settings, DDMID_PAPER_SIZE, paper);
    EXPECT_GT(ExtEscape(dc, DRVESC_SET_SETTINGS, static_cast<int>(ESC_SETTINGS_BYTES),
                        reinterpret_cast<LPCSTR>(&settings), 0, nullptr),
              0);
  };
  auto sentPaper = [&] {
    std::vector<BYTE> sent = LastInput(DRVESC_SET_PAGE_MARGINS);
    PageMarginInfo info{};
    EXPECT_EQ(sent.size(), sizeof info);
    if (sent.size() == sizeof info) std::memcpy(&info, sent.data(), sizeof info);
    EXPECT_EQ(info.margin[0], 46);
    return info.paperCode;
  };
  DOCINFOW doc{sizeof(DOCINFOW), u"Papers", nullptr, nullptr, 0};
  for (int job = 0; job < 2; ++job) {
    SCOPED_TRACE(job);
    ASSERT_GT(StartDocW(dc, &doc), 0);
    const struct {
      LONGLONG paper;
      WORD code;
    } pages[] = {{DMPAPER_A4, DMPAPER_A4}, {DMPAPER_A4, DMPAPER_A4}, {DMPAPER_LETTER, DMPAPER_LETTER},
                 {DMPAPER_A4, DMPAPER_A4}};
    for (const auto& page : pages) {
      paperAt(page.paper);
      ASSERT_EQ(StartPage(dc), 1);
      EXPECT_EQ(sentPaper(), page.code) << page.paper;
      ASSERT_EQ(EndPage(dc), 1);
    }
    ASSERT_EQ(EndDoc(dc), 1);
  }
  CloseDc(dc);
}

// A context reads its printer's description once, when it is made: its
// job goes through to the end with the files gone from the driver folder
// meanwhile, and a context made without them cannot be made.
TEST_F(DocEventTest, AContextKeepsTheDescriptionItWasMadeWith) {
  HDC dc = OpenDc();
  ASSERT_NE(dc, nullptr);
  const std::filesystem::path folder = ctl::HostPath(ctl::DriverDirectory());
  for (const char* name : {"M640XE.DDD", "M640XE.DDC"})
    std::filesystem::rename(folder / name, folder / (std::string(name) + ".away"));
  const JobAnswers a = PrintOnePage(dc);
  EXPECT_GT(a.startDoc, 0);
  EXPECT_EQ(a.startPage, 1);
  EXPECT_EQ(a.endPage, 1);
  EXPECT_EQ(a.endDoc, 1);
  EXPECT_EQ(LastInput(DRVESC_SET_PAGE_MARGINS).size(), sizeof(PageMarginInfo));
  EXPECT_EQ(OpenDc(), nullptr);
  for (const char* name : {"M640XE.DDD", "M640XE.DDC"})
    std::filesystem::rename(folder / (std::string(name) + ".away"), folder / name);
  CloseDc(dc);
}

// Each escape failing once: which call fails, and that the upload still
// sends every step and its end marker.
TEST_F(DocEventTest, FailingEscapes) {
  enum Fails { kNothing, kStartDoc, kStartPage };
  struct Case {
    DWORD code;
    Fails fails;
  } const cases[] = {
      {DRVESC_DOC_EVENTS_ACTIVE, kStartDoc}, {DRVESC_GET_SETTINGS, kStartDoc},
      {DRVESC_GET_JOB_OVERRIDES, kStartDoc}, {DRVESC_QUERY_FAX_MODEL, kStartDoc},
      {DRVESC_SET_SETTINGS, kStartDoc},      {DRVESC_QUERY_JOB_MODE, kStartDoc},
      {DRVESC_SETTINGS_UPDATE, kStartDoc},   {DRVESC_SET_PAPER_REGION, kStartDoc},
      {DRVESC_SET_DOCUMENT_NAME, kStartDoc}, {DRVESC_SET_PRINTER_SETTINGS, kStartDoc},
      {DRVESC_SET_JOB_INFO, kStartDoc},      {DRVESC_SET_JOB_OVERRIDES, kStartDoc},
      {DRVESC_SET_PAGE_MARGINS, kStartPage}, {DRVESC_QUERY_PAGE_MARKS, kNothing},
  };
  const std::vector<DWORD> uploadSteps = {DRVESC_SET_PAPER_REGION, DRVESC_SET_DOCUMENT_NAME,
                                          DRVESC_SET_SETTINGS,     DRVESC_SET_PRINTER_SETTINGS,
                                          DRVESC_SET_JOB_INFO,     DRVESC_SET_JOB_OVERRIDES};
  for (const Case& c : cases) {
    rec_->Reset();
    {
      std::lock_guard guard(rec_->lock);
      rec_->failCode = c.code;
      rec_->failCount = 1;
    }
    HDC dc = OpenDc();
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
    const int started = StartDocW(dc, &info);
    EXPECT_EQ(started <= 0, c.fails == kStartDoc) << std::hex << c.code;
    if (started > 0) {
      EXPECT_EQ(StartPage(dc) <= 0, c.fails == kStartPage) << std::hex << c.code;
      EndDoc(dc);
    }
    const std::vector<DWORD> codes = Codes();
    const bool uploadReached = std::count(codes.begin(), codes.end(), DRVESC_QUERY_JOB_MODE) != 0 &&
                               c.code != DRVESC_QUERY_JOB_MODE;
    if (uploadReached) {
      for (DWORD step : uploadSteps) {
        EXPECT_NE(std::find(codes.begin(), codes.end(), step), codes.end())
            << std::hex << c.code << " " << step;
      }
      EXPECT_EQ(std::count(codes.begin(), codes.end(), DRVESC_SETTINGS_UPDATE), 2)
          << std::hex << c.code;
    }
    CloseDc(dc);
  }
}

// STARTDOCPOST succeeds only when every step does: tickets that cannot be
// built stop the job before the upload; headers that cannot be built fail
// it after an upload that still sends every step.
TEST_F(DocEventTest, AFailedStepOfTheUploadFailsTheJob) {
  struct Case {
    const char* name;
    DWORD faxModel;
    bool tickets;
    bool starts;
    int updateMarkers;
  } const cases[] = {
      {"tickets for no destination", 1, true, false, 0},
      {"headers for no destination", 1, false, false, 2},
      {"tickets of a job without fax", 0, true, true, 2},
  };
  for (const Case& c : cases) {
    rec_->Reset();
    {
      std::lock_guard guard(rec_->lock);
      rec_->faxModel = c.faxModel;
    }
    auto settings = PrinterSettings();
    Set(settings.get(), DDMID_SEND_JOB_HEADERS, 1);
    Set(settings.get(), DDMID_JOB_TICKET, c.tickets ? 1 : 0);
    SetPrinterSetting(DDMID_JOB_TICKET_SUPPORT, c.tickets ? 1 : 0);
    Set(settings.get(), DDMID_ONE_DESTINATION, 0);  // every destination, and there is none
    Set(settings.get(), DDMID_DESTINATION, 0);
    HDC dc = OpenDc(settings.get());
    ASSERT_NE(dc, nullptr) << c.name;
    DOCINFOW info{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
    const int started = StartDocW(dc, &info);
    EXPECT_EQ(started > 0, c.starts) << c.name;
    if (started > 0) EndDoc(dc);
    const std::vector<DWORD> codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), DRVESC_SETTINGS_UPDATE), c.updateMarkers)
        << c.name;
    CloseDc(dc);
  }
}

// CREATEDCPRE hands GDI the printer's validated DEVMODE, with the page
// margins behind it when setting 387 is on.
TEST_F(DocEventTest, CreateDcAppendsThePageMarginsWhenTheyAreOn) {
  for (LONGLONG on : {0, 1}) {
    rec_->Reset();
    auto settings = PrinterSettings();
    Set(settings.get(), DDMID_USER_MARGINS_ON, on);
    HDC dc = OpenDc(settings.get());
    ASSERT_NE(dc, nullptr) << on;
    const auto calls = Calls();
    ASSERT_FALSE(calls.empty());
    if (on == 0) {
      EXPECT_EQ(calls[0], "DrvEnablePDEV size=1532");
    } else {
      const LONGLONG paper = Get(settings.get(), DDMID_PAPER_SIZE);
      // dmDriverExtra grew by the 10 bytes of margins behind the DEVMODE.
      EXPECT_EQ(calls[0],
                "DrvEnablePDEV size=1542 margins=" + std::to_string(paper) + ",46,46,46,46");
    }
    CloseDc(dc);
  }
}

TEST_F(DocEventTest, UploadWithoutAStartedDocumentAndUnknownEvents) {
  HDC dc = OpenDc();
  HMODULE ui = GetModuleHandleW(u"pxlui.dll");
  ASSERT_NE(dc, nullptr);
  ASSERT_NE(ui, nullptr);
  auto event = reinterpret_cast<PFN_DrvDocumentEvent>(
      reinterpret_cast<void (*)()>(GetProcAddress(ui, "DrvDocumentEvent")));
  ASSERT_NE(event, nullptr);
  HANDLE other = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &other, nullptr));
  // No state for this printer handle: STARTDOCPOST fails.
  EXPECT_EQ(event(other, dc, DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr), -1);
  EXPECT_EQ(event(other, nullptr, DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr), -1);
  EXPECT_EQ(event(nullptr, dc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr), -1);
  EXPECT_EQ(event(other, dc, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(event(other, dc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr), 1) << "no marks due";
  ClosePrinter(other);
}

// Two contexts of one printer on two threads, each printing jobs of its
// own: every job gets its own name and complete upload.
TEST_F(DocEventTest, ConcurrentJobsOnTwoContexts) {
  constexpr int kJobs = 6;
  auto run = [this](const char16_t* name, HDC dc, bool* ok) {
    *ok = true;
    for (int i = 0; i < kJobs; ++i) {
      DOCINFOW info{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
      if (StartDocW(dc, &info) <= 0 || StartPage(dc) <= 0 || EndPage(dc) <= 0 || EndDoc(dc) <= 0)
        *ok = false;
    }
  };
  HDC first = OpenDc();
  HDC second = OpenDc();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  bool ok1 = false, ok2 = false;
  std::thread a(run, u"first", first, &ok1);
  std::thread b(run, u"second", second, &ok2);
  a.join();
  b.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
  // Per context, every document name sent is its own.
  std::map<const void*, std::set<std::u16string>> names;
  std::map<const void*, int> uploads;
  for (const UiRecEscape& e : Escapes()) {
    if (e.code == DRVESC_SET_DOCUMENT_NAME) {
      names[e.pdev].insert(reinterpret_cast<const char16_t*>(e.in.data()));
      ++uploads[e.pdev];
    }
  }
  ASSERT_EQ(names.size(), 2u);
  for (const auto& [pdev, set] : names) {
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(uploads[pdev], kJobs);
  }
  CloseDc(first);
  CloseDc(second);
  // Contexts made and deleted on many threads at once.
  std::vector<std::thread> threads;
  std::atomic<int> made{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&made] {
      for (int i = 0; i < 3; ++i) {
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
        if (dc != nullptr) {
          ++made;
          DeleteDC(dc);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(made.load(), 12);
}

// A job for a printer shared over the network asks first when setting 336
// says so; OK sends the confirmation with the upload, Cancel stops the job.
class SharedPrinterTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(true, PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK);
  }
};

TEST_F(SharedPrinterTest, AsksBeforePrinting) {
  auto settings = PrinterSettings();
  Set(settings.get(), DDMID_STORE_IN_PRINTER, 1);
  for (int answer : {IDOK, IDCANCEL}) {
    rec_->Reset();
    ctl::ClearMessageBoxCalls();
    ctl::QueueMessageBoxAnswer(answer);
    HDC dc = OpenDc(settings.get());
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
    const int started = StartDocW(dc, &info);
    const auto boxes = ctl::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u) << answer;
    EXPECT_EQ(boxes[0].type, UINT(MB_OKCANCEL | MB_ICONWARNING));
    const std::vector<DWORD> codes = Codes();
    if (answer == IDOK) {
      EXPECT_GT(started, 0);
      EXPECT_EQ(LastInput(DRVESC_SET_CONFIRMED), (std::vector<BYTE>{1, 0, 0, 0}));
      EndDoc(dc);
    } else {
      EXPECT_LE(started, 0);
      EXPECT_EQ(std::count(codes.begin(), codes.end(), DRVESC_SETTINGS_UPDATE), 0);
    }
    CloseDc(dc);
  }
}

// ResetDC between pages sends the upload again, also when RESETDCPRE
// hands GDI no DEVMODE of its own (page margins on, for a paper the model
// has no paper code for).
TEST_F(DocEventTest, ResetRepeatsTheUpload) {
  const struct {
    const char* name;
    LONGLONG marginsOn;
    LONGLONG paper;
  } cases[] = {
      {"the printer's settings", 0, 0},
      {"margins on a paper without a code", 1, DMPAPER_TABLOID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto settings = PrinterSettings();
    if (c.paper != 0) Set(settings.get(), DDMID_PAPER_SIZE, c.paper);
    Set(settings.get(), DDMID_USER_MARGINS_ON, c.marginsOn);
    HDC dc = OpenDc(settings.get());
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ClearRecord();
    ASSERT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(settings.get())), dc);
    const std::vector<DWORD> codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), DRVESC_SETTINGS_UPDATE), 2);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), DRVESC_SET_DOCUMENT_NAME), 1);
    EndDoc(dc);
    CloseDc(dc);
  }
}

// RESETDCPRE carries the address of the DEVMODE pointer ResetDC was given,
// and the DEVMODE handed back is the one it validated; a CREATEDCPOST
// without a context (GDI could not make it) frees the state CREATEDCPRE
// made, since no DELETEDC follows.
TEST_F(DocEventTest, PreAndPostEventsTakeTheSystemsBlocks) {
  auto settings = PrinterSettings();
  Set(settings.get(), DDMID_COPIES, 4);
  const DEVMODEW* asked = reinterpret_cast<const DEVMODEW*>(settings.get());
  PDEVMODEW returned = nullptr;
  ASSERT_EQ(DrvDocumentEvent(printer_, nullptr, DOCUMENTEVENT_RESETDCPRE, sizeof asked, &asked,
                             sizeof returned, &returned),
            1);
  ASSERT_NE(returned, nullptr);
  EXPECT_EQ(returned->dmCopies, 4);
  GlobalFree(returned);  // RESETDCPOST would free it, with the context's upload

  const DWORD before = ui_CountDocStates();
  DOCEVENT_CREATEDCPRE pre{nullptr, const_cast<LPWSTR>(kPrinter),
                           reinterpret_cast<PDEVMODEW>(settings.get()), FALSE};
  returned = nullptr;
  ASSERT_EQ(DrvDocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre,
                             sizeof returned, &returned),
            1);
  EXPECT_EQ(ui_CountDocStates(), before + 1);
  EXPECT_EQ(DrvDocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof returned,
                             &returned, 0, nullptr),
            1);
  EXPECT_EQ(ui_CountDocStates(), before);
}

// STARTDOC takes the settings extension from the transfer file named by
// setting 374 only when it is one the driver made; any other path falls
// back to the store setting 439 names.
TEST_F(DocEventTest, ExtensionComesOnlyFromTheDriversOwnTransferFile) {
  constexpr WORD kMarker = 1795;  // a text of the extension
  auto withMarker = [this](const char16_t* text) {
    auto s = PrinterSettings();
    ULONGLONG slot = reinterpret_cast<ULONGLONG>(text);
    EXPECT_EQ(dm_SetValue(kMarker, s.get(), nullptr, VALTYPE_STRING,
                          LONG((std::char_traits<char16_t>::length(text) + 1) * 2), &slot),
              0);
    return s;
  };
  // The per-user store holds "store", the driver's own file "file".
  auto stored = withMarker(u"store");
  ASSERT_TRUE(blob_SaveSettingsBlobs(printer_, nullptr, BLOB_STORE_USER, nullptr, 0,
                                     stored->extension.bytes, nullptr, 0));
  WCHAR own[MAX_PATH] = {};
  ASSERT_TRUE(blob_CreateTransferFile(own));
  auto fromFile = withMarker(u"file");
  ASSERT_TRUE(
      blob_SaveSettingsBlobs(printer_, own, 0, nullptr, 0, fromFile->extension.bytes, nullptr, 0));
  // The same bytes under a name the driver did not make.
  const std::u16string foreign = u"C:\\Windows\\Temp\\settings.tmp";
  CreateDirectoryW(u"C:\\Windows\\Temp", nullptr);
  ASSERT_TRUE(CopyFileW(own, foreign.c_str(), FALSE));

  struct Case {
    const char* name;
    std::u16string path;
    std::u16string marker;
  } const cases[] = {
      {"own transfer file", own, u"file"},
      {"no path", u"", u"store"},
      {"a file the driver did not make", foreign, u"store"},
      {"a pipe", u"\\\\.\\PIPE\\settings", u"store"},
  };
  for (const Case& c : cases) {
    rec_->Reset();
    auto settings = PrinterSettings();
    ULONGLONG slot = reinterpret_cast<ULONGLONG>(c.path.c_str());
    ASSERT_EQ(dm_SetValue(DDMID_TRANSFER_FILE, settings.get(), nullptr, VALTYPE_STRING,
                          LONG((c.path.size() + 1) * 2), &slot),
              0);
    Set(settings.get(), DDMID_EXTENSION_IN_USER_STORE, 1);
    HDC dc = OpenDc(settings.get());
    ASSERT_NE(dc, nullptr) << c.name;
    DOCINFOW info{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0) << c.name;
    std::vector<BYTE> sent;
    for (const UiRecEscape& e : Escapes()) {
      if (e.code == DRVESC_SET_SETTINGS) {
        sent = e.in;
        break;
      }
    }
    ASSERT_EQ(sent.size(), sizeof(SettingsBuffer)) << c.name;
    auto* back = reinterpret_cast<SettingsBuffer*>(sent.data());
    EXPECT_EQ(std::u16string(ui_ReadText(kMarker, back, nullptr)), c.marker) << c.name;
    EndDoc(dc);
    CloseDc(dc);
  }
}

}  // namespace
