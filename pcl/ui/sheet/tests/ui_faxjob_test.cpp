// Direct-fax jobs through the platform's GDI with both libraries of the
// driver, on the M640xe's description compiled as a direct-fax model: the
// destinations stored with the document settings as the document sheet
// stores them, the fax settings in the DEVMODE, CreateDC, StartDoc, pages
// and EndDoc; the jobs read back from the spooler. On the M640xe as it is
// the fax road stays closed.
#include "ui_fixture.h"

#include "ddmid.h"
#include "job/esc_protocol.h"
#include "job/fax.h"
#include "pxl_reader.h"
#include "pxl_render.h"
#include "util/ui_services.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <optional>

namespace {

using ::testing::IsEmpty;
using ui_testing::UiTest;

// The fax settings the driver reads (no names of their own in ddmid.h).
constexpr WORD kCoverSheet = 376;
constexpr WORD kCoverTemplate = 377;
constexpr WORD kCoverCommonText = 1806;
constexpr WORD kCoverSenderName = 1820;
constexpr WORD kCoverTemplatePath = 1830;

struct Recipient {
  std::u16string number;
  std::u16string name;
};

// One printed document: GDI's answers and every spool job of the printer
// it made, the document's own first.
struct FaxPrint {
  int startDoc = 0;
  int endDoc = 0;
  std::vector<int> drawn;  // PatBlt's answer per page
  std::vector<ctl::SpooledJob> jobs;
};

// What one job holds, read by pxldump.
struct JobView {
  std::vector<std::string> problems;  // the full check's
  std::vector<std::string> pjl;       // PJL lines
  std::vector<std::string> ops;       // operator tokens
  std::string bytes;

  int Count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(ops.begin(), ops.end(), [&](const std::string& l) {
      return l.rfind(prefix, 0) == 0;
    }));
  }
  std::vector<std::string> FaxLines() const {
    std::vector<std::string> out;
    for (const std::string& l : pjl)
      if (l.find("@FANU=") != std::string::npos) out.push_back(l);
    return out;
  }
};

JobView View(const ctl::SpooledJob& job) {
  JobView v;
  v.bytes.assign(job.bytes.begin(), job.bytes.end());
  const pxl::Job read = pxl::ReadJob(job.bytes);
  for (const pxl::Problem& p : pxl::CheckJob(read, job.bytes)) v.problems.push_back(p.message);
  for (const pxl::Token& t : read.tokens) {
    if (t.kind == pxl::TokenKind::PjlLine) v.pjl.push_back(t.text);
    if (t.kind == pxl::TokenKind::Operator) v.ops.push_back(pxl::FormatToken(t));
  }
  return v;
}

class FaxGdiTest : public UiTest {
 protected:
  static constexpr const char16_t* kPlain = u"Plain M640xe";

  // The M640xe as it is (no direct fax) when false.
  virtual bool FaxModel() const { return true; }

  void SetUp() override {
    UiTest::SetUp();
    SYSTEMTIME noon{2026, 12, 1, 14, 12, 30, 5, 0};
    ctl::SetClock(noon);
    if (!FaxModel()) {
      InstallPrinter(/*withUi=*/true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx");
      return;
    }
    const std::filesystem::path staged = Root() / "staged" / "faxgdi";
    ASSERT_TRUE(ui_testing::StageModelVariant(staged, [](std::string& yaml) {
      const std::string from = "fax_capability: 0";
      const size_t at = yaml.find(from);
      ASSERT_NE(at, std::string::npos);
      yaml.replace(at, from.size(), "fax_capability: 1");
    }));
    InstallPrinter(/*withUi=*/true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx", kPrinter, staged);
  }

  // The job's settings: a cover sheet per recipient (from the template
  // when fromTemplate, else the driver's cover file), count recipients.
  std::unique_ptr<SettingsBuffer> FaxSettings(WORD count, bool fromTemplate = true) {
    auto settings = PrinterSettings();
    Set(settings.get(), DDMID_SEND_JOB_HEADERS, 1);
    Set(settings.get(), kCoverSheet, 1);
    Set(settings.get(), kCoverTemplate, fromTemplate ? 1 : 0);
    Set(settings.get(), DDMID_ONE_DESTINATION, 0);
    Set(settings.get(), DDMID_DESTINATION, count);
    Set(settings.get(), DDMID_FAX_NOT_DIRECT, 0);
    SetText(settings.get(), kCoverSenderName, u"Accounts Desk");
    SetText(settings.get(), kCoverTemplatePath, u"C:\\Covers\\Weekly.cov");
    return settings;
  }

  static void SetText(SettingsBuffer* settings, WORD ddmid, const std::u16string& text) {
    ULONGLONG slot = reinterpret_cast<ULONGLONG>(text.c_str());
    ASSERT_EQ(dm_SetValue(ddmid, settings, nullptr, VALTYPE_STRING,
                          LONG((text.size() + 1) * sizeof(char16_t)), &slot),
              0)
        << ddmid;
  }

  // Stores the recipients with the settings' extension in the printer's
  // store, as the document sheet saves its list: the sheet's keyed list
  // packed into the DFaxList of the settings blobs.
  void StoreRecipients(const std::vector<Recipient>& recipients, const SettingsBuffer& settings,
                       const std::u16string& subject = u"Quarterly figures") {
    DFaxSheetList sheet{};
    std::copy_n(subject.begin(), std::min<size_t>(subject.size(), 40), sheet.headerA);
    sheet.entries = ui_KeyedListCreate();
    ASSERT_NE(sheet.entries, nullptr);
    for (const Recipient& r : recipients) {
      auto* entry = static_cast<DFaxEntry*>(GlobalAlloc(GPTR, sizeof(DFaxEntry)));
      ASSERT_NE(entry, nullptr);
      std::copy_n(r.number.begin(), std::min<size_t>(r.number.size(), 128), entry->number);
      std::copy_n(r.name.begin(), std::min<size_t>(r.name.size(), 123), entry->name);
      ASSERT_TRUE(ui_KeyedListPush(sheet.entries, 0, 0xFFFF, entry));
    }
    const BOOL saved = fax_SaveDocumentBlobs(printer_, nullptr, BLOB_STORE_PRINTER, &sheet,
                                             settings.extension.bytes, nullptr, 0);
    fax_FreeSheetList(&sheet);
    ASSERT_TRUE(saved);
  }

  // The driver's cover file beside the driver: contents, or none.
  static void PutCoverFile(const std::optional<std::string>& contents) {
    const std::u16string path = ctl::DriverDirectory() + u"\\M640XEFX.CVR";
    DeleteFileW(path.c_str());
    if (!contents) return;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    ASSERT_TRUE(::WriteFile(h, contents->data(), static_cast<DWORD>(contents->size()), &wrote,
                            nullptr));
    CloseHandle(h);
  }

  // Prints `pages` pages (a black band each) with settings and reads back
  // the spool jobs the document made.
  FaxPrint Print(const SettingsBuffer* settings, int pages = 2,
                 const std::u16string& printer = kPrinter) {
    FaxPrint out;
    const size_t before = ctl::SpooledJobs(printer).size();
    HDC dc = CreateDCW(nullptr, printer.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(settings));
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr) return out;
    DOCINFOW doc{sizeof(DOCINFOW), u"Fax document", nullptr, nullptr, 0};
    out.startDoc = StartDocW(dc, &doc);
    if (out.startDoc > 0) {
      for (int page = 0; page < pages; ++page) {
        StartPage(dc);
        out.drawn.push_back(PatBlt(dc, 300, 300 + page * 400, 1200, 200, BLACKNESS));
        EndPage(dc);
      }
      out.endDoc = EndDoc(dc);
    }
    DeleteDC(dc);
    const auto jobs = ctl::SpooledJobs(printer);
    out.jobs.assign(jobs.begin() + static_cast<std::ptrdiff_t>(std::min(before, jobs.size())), jobs.end());
    return out;
  }
};

const std::vector<Recipient> kThree = {
    {u"5550101", u"Ada Lane"}, {u"5550102", u"Ben Moss"}, {u"5550103", u"Cy North"}};

constexpr double kDpi = 50;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The pages of a job drawn at kDpi; none when the renderer refuses it.
std::vector<pxl::RenderedPage> Render(const ctl::SpooledJob& job) {
  pxl::RenderOptions options;
  options.dpi = kDpi;
  pxl::Rendering r = pxl::RenderJob(job.bytes, options);
  EXPECT_THAT(r.problems, IsEmpty());
  return r.problems.empty() ? std::move(r.pages) : std::vector<pxl::RenderedPage>{};
}

// The box of the dark pixels inside a window of a page; left > right when
// there are none.
struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
Box DarkIn(const pxl::RenderedPage& page, int x0, int y0, int x1, int y1) {
  Box b;
  for (int y = std::max(y0, 0); y < std::min(y1, page.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, page.width); ++x) {
      if ((page.At(x, y) & 0xFF) > 0x80) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  return b;
}

// A text of the cover drawn at kDpi: its first character's cell begins
// at the row's place (0.1 mm) and stands 0.7 em (size in 0.1 point) on
// its baseline.
void ExpectCoverText(const pxl::RenderedPage& cover, int x, int y, int size, const char* what) {
  SCOPED_TRACE(what);
  const double left = x / 254.0 * kDpi, base = y / 254.0 * kDpi, height = 0.7 * size / 720.0 * kDpi;
  const Box b = DarkIn(cover, static_cast<int>(left) - 5, static_cast<int>(base - height) - 4,
                       static_cast<int>(left) + 125, static_cast<int>(base) + 3);
  EXPECT_NEAR(b.left, left, 1.5);
  EXPECT_NEAR(b.bottom, base, 1.5);
  EXPECT_NEAR(b.bottom - b.top, height, 2);
}

// The job a document makes for each way of sending it, all on one printer
// through pxlui and pxlgfx: every job complete, naming its destinations,
// with the cover sheet its recipients get and the document's pages.
TEST_F(FaxGdiTest, TheJobsOfAFaxDocument) {
  const struct {
    const char* name;
    bool coverEach;      // setting 376
    bool oneCoverForAll;  // setting 379
    bool coverOnly;       // setting 381
    std::vector<std::vector<int>> jobs;  // each job's destinations
    int pages;                           // pages per job, the cover included
    std::vector<int> coverFor;           // each job's cover's recipient, -1 none
  } cases[] = {
      {"a cover sheet per recipient", true, false, false, {{0}, {1}, {2}}, 3, {0, 1, 2}},
      {"one cover sheet for all", true, true, false, {{0, 1, 2}}, 3, {-1}},
      {"no cover sheet", false, false, false, {{0, 1, 2}}, 2, {-1}},
      {"the cover sheet only", true, false, true, {{}}, 1, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto settings = FaxSettings(3);
    Set(settings.get(), kCoverSheet, c.coverEach ? 1 : 0);
    Set(settings.get(), DDMID_ONE_DESTINATION, c.oneCoverForAll ? 1 : 0);
    Set(settings.get(), DDMID_FAX_NOT_DIRECT, c.coverOnly ? 1 : 0);
    SetText(settings.get(), kCoverCommonText, u"All branches");
    StoreRecipients(kThree, *settings);
    const FaxPrint printed = Print(settings.get());
    ASSERT_GT(printed.startDoc, 0);
    EXPECT_GT(printed.endDoc, 0);
    // Nothing of the document is drawn when only the cover sheet is sent.
    for (int drawn : printed.drawn) EXPECT_EQ(drawn != 0, !c.coverOnly);
    ASSERT_EQ(printed.jobs.size(), c.jobs.size());
    for (size_t i = 0; i < printed.jobs.size(); ++i) {
      SCOPED_TRACE("job " + std::to_string(i));
      const ctl::SpooledJob& job = printed.jobs[i];
      EXPECT_EQ(job.document, u"Fax document");
      EXPECT_TRUE(job.ended && !job.aborted);
      const JobView v = View(job);
      EXPECT_THAT(v.problems, IsEmpty());
      std::vector<std::string> lines;
      for (int d : c.jobs[i])
        lines.push_back("@PJL SET JOBATTR=\"@FANU=" + Narrow(kThree[d].number) + "{20}{30}\"");
      EXPECT_EQ(v.FaxLines(), lines);
      EXPECT_EQ(v.Count("BeginPage"), c.pages);
      // The cover names its recipient (the first one for a cover-only
      // job), or none with the common text.
      for (size_t r = 0; r < kThree.size(); ++r) {
        const bool his = c.coverFor[i] == static_cast<int>(r);
        EXPECT_EQ(v.bytes.find(Narrow(kThree[r].name)) != std::string::npos, his) << r;
      }
      EXPECT_EQ(v.bytes.find("All branches") != std::string::npos, c.coverEach && c.oneCoverForAll);
      EXPECT_EQ(v.bytes.find("Accounts Desk") != std::string::npos, c.coverEach);
    }
  }
}

// The pages as a printer puts them on paper: the cover's texts where the
// cover layout places them (the recipient's name, the sender's, the
// subject), and the document's pages exactly as the same document printed
// on the M640xe without fax.
TEST_F(FaxGdiTest, TheCoverAndTheDocumentAsPrinted) {
  auto settings = FaxSettings(2);
  StoreRecipients({kThree[0], kThree[1]}, *settings);
  const FaxPrint printed = Print(settings.get());
  ASSERT_EQ(printed.jobs.size(), 2u);
  // The plain printer's description takes the place of the fax one in the
  // driver's folder: it is installed once the fax jobs are made.
  InstallPrinter(/*withUi=*/true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx", kPlain);
  const FaxPrint plain = Print(settings.get(), 2, kPlain);
  ASSERT_EQ(plain.jobs.size(), 1u);
  const std::vector<pxl::RenderedPage> document = Render(plain.jobs[0]);
  ASSERT_EQ(document.size(), 2u);
  // The document's first band: 200 device dots high at 600 dpi.
  const Box band = DarkIn(document[0], 0, 0, document[0].width, document[0].height);
  EXPECT_NEAR(band.bottom - band.top + 1, 200 / 600.0 * kDpi, 1);
  for (size_t i = 0; i < printed.jobs.size(); ++i) {
    SCOPED_TRACE("job " + std::to_string(i));
    const std::vector<pxl::RenderedPage> pages = Render(printed.jobs[i]);
    ASSERT_EQ(pages.size(), 3u);
    const pxl::RenderedPage& cover = pages[0];
    EXPECT_THAT(cover.coverTemplates, ::testing::ElementsAre("Weekly"));
    EXPECT_GT(cover.coverTexts, 3);
    ExpectCoverText(cover, 680, 669, 145, "recipient");
    ExpectCoverText(cover, 680, 1010, 145, "sender");
    ExpectCoverText(cover, 680, 1640, 130, "subject");
    // Nothing drawn below the message's last line.
    EXPECT_LT(DarkIn(cover, 0, 0, cover.width, cover.height).bottom, 1744 / 254.0 * kDpi + 2);
    for (size_t p = 0; p < document.size(); ++p) {
      EXPECT_TRUE(pages[p + 1].pixels == document[p].pixels) << "page " << p + 1;
    }
  }
}

}  // namespace

namespace {

// The PJL commands of a job, each up to its value: what a destination's
// text could add to is this list.
std::vector<std::string> Commands(const JobView& v) {
  std::vector<std::string> out;
  for (const std::string& line : v.pjl) out.push_back(line.substr(0, line.find_first_of("=\"")));
  return out;
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const std::vector<Recipient> kHostile = {
    {u"12\r\n@PJL SET QTY=99", u"Line\nbreak"},
    {u"34\x1b%-12345X@PJL ENTER LANGUAGE=PCL", u"Esc\x1b" u"ape"},
    {u"56\"@PJL RDYMSG DISPLAY=\"x", u"Quote \" mark"},
};

// Numbers and names that would break a PJL line reach the header as one
// clean line each: the job holds exactly the commands of a job to plain
// numbers and no universal exit but its own two.
TEST_F(FaxGdiTest, DestinationsThatWouldBreakTheHeaderAddNoCommand) {
  auto settings = FaxSettings(3);
  Set(settings.get(), kCoverSheet, 0);
  StoreRecipients(kThree, *settings);
  const FaxPrint clean = Print(settings.get());
  StoreRecipients(kHostile, *settings);
  const FaxPrint hostile = Print(settings.get());
  ASSERT_EQ(clean.jobs.size(), 1u);
  ASSERT_EQ(hostile.jobs.size(), 1u);
  EXPECT_GT(hostile.endDoc, 0);
  const JobView c = View(clean.jobs[0]), h = View(hostile.jobs[0]);
  EXPECT_THAT(h.problems, IsEmpty());
  EXPECT_EQ(Commands(h), Commands(c));
  EXPECT_EQ(CountOf(h.bytes, "\x1b%-12345X"), 2u);
  EXPECT_THAT(h.FaxLines(), ::testing::ElementsAre("@PJL SET JOBATTR=\"@FANU=12  @PJL SET QTY=99{20}{30}\"",
                                                   "@PJL SET JOBATTR=\"@FANU=34 %-12345X@PJL ENTER LANGUAGE=PCL{20}{30}\"",
                                                   "@PJL SET JOBATTR=\"@FANU=56'@PJL RDYMSG DISPLAY='x{20}{30}\""));
}

}  // namespace

namespace {

// What each spool job of a printed document became.
std::string Fate(const ctl::SpooledJob& job) {
  if (job.aborted) return "aborted";
  if (!job.ended) return "open";
  return View(job).problems.empty() ? "complete" : "damaged";
}

// When a recipient's job fails, the document fails: GDI's spool job (the
// first recipient's) is given up at the end, the failed recipient's and
// every later one's own jobs are given up too, a job ended before the
// failure stays complete; none is left half written, and EndDoc fails.
TEST_F(FaxGdiTest, AFailedRecipientFailsTheDocumentWithoutHalfJobs) {
  const struct {
    const char* name;
    std::vector<Recipient> list;
    std::vector<std::string> fates;
  } cases[] = {
      // The cover fonts have no character for a control code in a name.
      {"a name the cover cannot show", {kThree[0], kHostile[1], kThree[2]},
       {"aborted", "aborted", "aborted"}},
      // Three recipients asked for, two stored.
      {"a list shorter than the count", {kThree[0], kThree[1]}, {"aborted", "complete", "aborted"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto settings = FaxSettings(3);
    StoreRecipients(c.list, *settings);
    const FaxPrint printed = Print(settings.get());
    EXPECT_LE(printed.endDoc, 0);
    std::vector<std::string> fates;
    for (const ctl::SpooledJob& job : printed.jobs) fates.push_back(Fate(job));
    EXPECT_EQ(fates, c.fates);
  }
}

// On the M640xe, which has no direct fax, the fax settings and a stored
// list change nothing: one ordinary job of the document's pages.
class NoFaxGdiTest : public FaxGdiTest {
 protected:
  bool FaxModel() const override { return false; }
};

TEST_F(NoFaxGdiTest, TheFaxRoadStaysClosed) {
  auto settings = FaxSettings(3);
  StoreRecipients(kThree, *settings);
  const FaxPrint printed = Print(settings.get());
  EXPECT_GT(printed.endDoc, 0);
  ASSERT_EQ(printed.jobs.size(), 1u);
  const JobView v = View(printed.jobs[0]);
  EXPECT_THAT(v.problems, IsEmpty());
  EXPECT_THAT(v.FaxLines(), IsEmpty());
  EXPECT_EQ(v.Count("PassThrough"), 0);
  EXPECT_EQ(v.Count("BeginPage"), 2);
  EXPECT_EQ(v.bytes.find("Ada Lane"), std::string::npos);
}

}  // namespace

namespace {

// The driver's cover file goes into each cover page unchanged, as data;
// a file that is missing or empty gives up every job of the document.
TEST_F(FaxGdiTest, TheDriversCoverFileOrNoJobAtAll) {
  const struct {
    const char* name;
    std::optional<std::string> file;
    std::vector<std::string> fates;
  } cases[] = {
      {"a cover file", std::string("CVR-1 form bytes"), {"complete", "complete"}},
      {"a cover file holding PJL", std::string("\x1b%-12345X@PJL SET QTY=9\r\n", 26), {"complete", "complete"}},
      {"no cover file", std::nullopt, {"aborted", "aborted"}},
      {"an empty cover file", std::string(), {"aborted", "aborted"}},
  };
  std::vector<std::string> plain;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PutCoverFile(c.file);
    auto settings = FaxSettings(2, /*fromTemplate=*/false);
    StoreRecipients({kThree[0], kThree[1]}, *settings);
    const FaxPrint printed = Print(settings.get());
    EXPECT_EQ(printed.endDoc > 0, c.fates[0] == "complete");
    std::vector<std::string> fates;
    for (const ctl::SpooledJob& job : printed.jobs) fates.push_back(Fate(job));
    EXPECT_EQ(fates, c.fates);
    if (fates != std::vector<std::string>{"complete", "complete"}) continue;
    for (const ctl::SpooledJob& job : printed.jobs) {
      const JobView v = View(job);
      EXPECT_NE(v.bytes.find(*c.file), std::string::npos);
      // The file's bytes are PassThrough data: no PJL line of their own.
      if (plain.empty()) plain = Commands(v);
      EXPECT_EQ(Commands(v), plain);
    }
  }
  PutCoverFile(std::nullopt);
}

}  // namespace
