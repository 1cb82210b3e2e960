// A PDF printed through the core with no plug-in, and with the recording
// plug-in pair: the job's framing and structure, Ghostscript's render of it
// beside poppler's, the plug-ins' calls in the core's order, and refusals
// that leave no job.
#include "ps_fixture.h"
#include "ps_model.h"
#include "ps_ppd.h"

#include <host_tools.h>

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pscore::testing {
namespace {

using ::testing::HasSubstr;
using vorn::testing::Agreement;
using vorn::testing::CommandRun;
using vorn::testing::ComparePictures;
using vorn::testing::Picture;
using vorn::testing::ReadPpm;
using vorn::testing::RunCommand;

const char kSample[] = PSCORE_SAMPLE_PDF;

std::string Text(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The PostScript part of a job: what lies between the PJL framing.
std::string PostScriptOf(const std::string& job) {
  const size_t begin = job.find("%!PS-Adobe-3.0");
  const size_t end = job.rfind("%%EOF\n");
  if (begin == std::string::npos || end == std::string::npos) return {};
  return job.substr(begin, end + 6 - begin);
}

class PsPrint : public PsPrinterTest {};

TEST_F(PsPrint, WithoutPluginsTheJobIsFramedInThePpdsJobControlAndRendersLikeThePdf) {
  Install("[OEMFiles]\n");
  std::string error;
  const std::vector<BYTE> job = Print(kSample, {0, 1}, &error, 1.0, DMPAPER_A4);
  ASSERT_FALSE(job.empty()) << error;
  const std::string text = Text(job);
  EXPECT_EQ(
      text.rfind("\x1b%-12345X@PJL JOB\n@PJL ENTER LANGUAGE = POSTSCRIPT\n%!PS-Adobe-3.0\n", 0),
      0u);
  EXPECT_THAT(text, HasSubstr("%%EOF\n\x1b%-12345X@PJL EOJ\n\x1b%-12345X"));
  EXPECT_EQ(text.substr(text.size() - 9), "\x1b%-12345X");
  // Document structure: two pages, the setup carries the selected options.
  EXPECT_THAT(text, HasSubstr("%%Page: 1 1\n"));
  EXPECT_THAT(text, HasSubstr("%%Page: 2 2\n"));
  EXPECT_THAT(text, HasSubstr("%%Trailer\n%%Pages: 2\n%%EOF\n"));
  EXPECT_THAT(text, HasSubstr("%%BeginFeature: *PageSize A4\n<</PageSize [595 842] "
                              "/ImagingBBox null>> setpagedevice\n%%EndFeature\n"));
  EXPECT_THAT(text, HasSubstr("%%BeginFeature: *Duplex None\n"));
  EXPECT_EQ(text.find("*Option1"), std::string::npos) << "installed options are no job code";

  // Ghostscript renders the PostScript without error, page for page like
  // poppler's render of the PDF.
  ExpectRendersLikePdf(PostScriptOf(text), kSample, 2);
}

TEST_F(PsPrint, PluginPairSeesEveryCallInTheCoresOrder) {
  Install("[OEMFiles]\nOEMConfigFile1=pscore_recplug.dll\nOEMDriverFile1=pscore_recplug.dll\n");
  std::string error;
  const std::vector<BYTE> job = Print(kSample, {0}, &error);
  ASSERT_FALSE(job.empty()) << error;
  const std::string text = Text(job);
  // A rendering plug-in frames the job itself: the core writes no job control.
  EXPECT_EQ(text.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  EXPECT_THAT(text, HasSubstr("%%BeginSetup\n%RecPlug 16 PageSize Letter\n"));
  EXPECT_THAT(text, HasSubstr("%%BeginPageSetup\n%RecPlug 101 PageSize Letter\n"));

  const std::vector<std::string> expected = {"ps PublishDriverInterface IPrintCorePS2",
                                             "ps GetInfo 1",
                                             "ps GetInfo 2",
                                             "ps EnableDriver",
                                             "ps DevMode 1 printer",
                                             "ps DevMode 2 printer out",
                                             "ps DevMode 4 printer out in",
                                             "ps GetPDEVAdjustment 1 4233",
                                             "ps EnablePDEV devmode part printer",
                                             "ui DocumentEvent 5",
                                             "ps HookDrvStartDoc 1",
                                             "ui DocumentEvent 13",
                                             "ps HookDrvEscape hand-over hand-over",
                                             "ps Command 1",
                                             "ps Command 2",
                                             "ps Command 11",
                                             "ps Command 16",
                                             "ps Command 17",
                                             "ps Command 101",
                                             "ps Command 102",
                                             "ps HookDrvSendPage",
                                             "ps Command 105",
                                             "ps Command 103",
                                             "ps HookDrvEndDoc 0",
                                             "ps Command 18",
                                             "ps Command 19",
                                             "ps Command 20",
                                             "ps DisablePDEV",
                                             "ps DisableDriver"};
  const std::vector<std::string> calls = RecplugLog(Root());
  size_t at = 0;
  for (const std::string& line : calls)
    if (at < expected.size() && line == expected[at]) ++at;
  EXPECT_EQ(at, expected.size()) << "first call not seen in order: "
                                 << (at < expected.size() ? expected[at] : "") << "\nlog:\n"
                                 << ::testing::PrintToString(calls);
  // The UI side built the DEVMODE the same way before the job.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ui PublishDriverInterface IPrintCoreUI2"),
            calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ui DevMode 2 printer out"), calls.end());
}

// The record announcing the pages a job draws: its head, the pages, the path.
std::vector<char> Announcement(const std::vector<DWORD>& pages, const std::string& path,
                               DWORD count, long size_change = 0) {
  std::vector<char> record(sizeof(ctl::PsPdfPages) + pages.size() * sizeof(DWORD) + path.size());
  const ctl::PsPdfPages head{static_cast<DWORD>(record.size() + size_change), count};
  std::memcpy(record.data(), &head, sizeof head);
  if (!pages.empty()) std::memcpy(record.data() + sizeof head, pages.data(), pages.size() * 4);
  std::memcpy(record.data() + sizeof head + pages.size() * 4, path.data(), path.size());
  return record;
}

// The record drawing page `page` of the PDF at `path`.
std::vector<char> PageRecord(const std::string& path, DWORD page, double x = 0, double scale = 1,
                             DWORD turn = 0) {
  std::vector<char> record(sizeof(ctl::PsPdfPage) + path.size());
  const ctl::PsPdfPage head{static_cast<DWORD>(record.size()), page, x, 0, scale, turn, 0};
  std::memcpy(record.data(), &head, sizeof head);
  std::memcpy(record.data() + sizeof head, path.data(), path.size());
  return record;
}

int Announce(HDC dc, std::vector<char> record) {
  return ExtEscape(dc, ctl::kPsPreparePdfPages, static_cast<int>(record.size()), record.data(), 0,
                   nullptr);
}

// The host hears of each page the core draws, before it is drawn: the
// announced pages in their order when they are announced (and not again
// when the job takes them), a page drawn alone when it is drawn; with the
// hook taken away it hears nothing.
TEST_F(PsPrint, TheHostHearsOfEachPageBeforeTheCoreDrawsIt) {
  Install("[OEMFiles]\n");
  std::vector<DWORD> heard, whenAnnounced;
  ctl::SetPsPageHook([&heard](DWORD page) { heard.push_back(page); });
  std::string error;
  ASSERT_FALSE(Print(kSample, {1, 0}, &error, 1.0, DMPAPER_A4,
                     [&](HDC dc) {
                       const bool announced = Announce(dc, Announcement({1, 0}, kSample, 2)) == 1;
                       whenAnnounced = heard;
                       return announced;
                     })
                   .empty())
      << error;
  EXPECT_EQ(whenAnnounced, (std::vector<DWORD>{1, 0}));
  EXPECT_EQ(heard, (std::vector<DWORD>{1, 0}));
  heard.clear();
  ASSERT_FALSE(Print(kSample, {1}, &error).empty()) << error;
  EXPECT_EQ(heard, (std::vector<DWORD>{1}));
  ctl::SetPsPageHook(nullptr);
  heard.clear();
  ASSERT_FALSE(Print(kSample, {0}, &error).empty()) << error;
  EXPECT_TRUE(heard.empty());
}

// Pages announced before the first page are drawn in one go: their fonts
// stand in the job's setup, once, and the pages draw from them; what the
// core cannot take is refused and leaves the job as it was.
TEST_F(PsPrint, AnnouncedPagesBringTheirResourcesToTheSetupOnce) {
  Install("[OEMFiles]\n");
  const std::string sample = kSample;
  // clang-format off
  const struct {
    const char* what;
    std::vector<char> record;
    int answer;
  } cases[] = {
      {"both pages",                  Announcement({0, 1}, sample, 2), 1},
      {"a page twice",                Announcement({1, 0, 1}, sample, 3), 1},
      {"size not the record's",       Announcement({0, 1}, sample, 2, 1), -1},
      {"no page",                     Announcement({}, sample, 0), -1},
      {"pages running into the path", Announcement({0, 1}, sample, 200), -1},
      {"no path",                     Announcement({0, 1}, "", 2), -1},
      {"a count that wraps",          Announcement({0, 1}, sample, 0x40000002), -1},
      {"a page the PDF lacks",        Announcement({0, 7}, sample, 2), -1},
      {"not a PDF",                   Announcement({0}, "/nonexistent.pdf", 1), -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int answer = 0;
    std::string error;
    const std::vector<BYTE> job = Print(kSample, {0, 1}, &error, 1.0, DMPAPER_A4, [&](HDC dc) {
      answer = Announce(dc, c.record);
      return true;
    });
    EXPECT_EQ(answer, c.answer);
    ASSERT_FALSE(job.empty()) << error;
    const std::string text = PostScriptOf(Text(job));
    const size_t pages = text.find("%%Page: 1 1\n");
    ASSERT_NE(pages, std::string::npos);
    if (c.answer == 1) {
      EXPECT_THAT(text.substr(0, pages), HasSubstr("%%BeginResource: font"));
      EXPECT_EQ(text.find("%%BeginResource: font", pages), std::string::npos);
      ExpectRendersLikePdf(text, kSample, 2);
    } else {
      EXPECT_EQ(text.substr(0, pages).find("%%BeginResource: font"), std::string::npos);
    }
  }
  // Once the first page is begun, the setup is written: too late.
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"test.pdf", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(Announce(dc, Announcement({0}, sample, 1)), -1);
  AbortDoc(dc);
  DeleteDC(dc);
}

// A page placement the core cannot draw is refused: a turn other than a
// quarter, a scale that is no size, a place that is no number.
TEST_F(PsPrint, PlacementsThatAreNoPlaceAreRefused) {
  Install("[OEMFiles]\n");
  const std::string sample = kSample;
  // clang-format off
  const struct {
    const char* what;
    double x, scale;
    DWORD turn;
    int answer;
  } cases[] = {
      {"upright",              0, 1, 0, 1},
      {"a quarter clockwise",  0, 0.5, 90, 1},
      {"a quarter the other way", 10, 2, 270, 1},
      {"half a turn",          0, 1, 180, -1},
      {"an eighth",            0, 1, 45, -1},
      {"no size",              0, 0, 0, -1},
      {"a negative size",      0, -1, 0, -1},
      {"a size beyond any",    0, 1e9, 0, -1},
      {"no place",             std::nan(""), 1, 0, -1},
      {"an endless place",     HUGE_VAL, 1, 0, -1},
  };
  // clang-format on
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"test.pdf", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char> record = PageRecord(sample, 0, c.x, c.scale, c.turn);
    EXPECT_EQ(ExtEscape(dc, ctl::kPsDrawPdfPage, static_cast<int>(record.size()), record.data(), 0,
                        nullptr),
              c.answer);
  }
  AbortDoc(dc);
  DeleteDC(dc);
}

// A PDF of A4 pages, each filled with one colour ("r g b" fill colours).
std::string ColouredPagesPdf(const std::vector<std::string>& colours) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const std::string& colour : colours) {
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    const std::string content = colour + " rg 0 0 595 842 re f";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                      std::to_string(objects.size() + 2) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(colours.size()) + " >>";
  std::string pdf = "%PDF-1.4\n";
  std::string xref = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t i = 0; i < objects.size(); ++i) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
    xref += entry;
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t start = pdf.size();
  return pdf + xref + "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
}

// Pages per sheet and the page order chosen in the core's settings: the
// core lays the pages out on each sheet in a grid, the sheet turned when
// that holds them larger, left to right and top to bottom; the last sheet
// shows at the end of the job however few pages it holds; back to front,
// the sheets come out last first. Each sheet seen in Ghostscript's
// render at the centres of its cells (r, g, b, k for black, w for white).
TEST_F(PsPrint, PagesPerSheetAndPageOrderAreCarriedOutByTheCore) {
  Install("[OEMFiles]\n");
  const std::string pdf = (std::filesystem::path(Root()) / "colours.pdf").string();
  std::ofstream(pdf, std::ios::binary)
      << ColouredPagesPdf({"1 0 0", "0 1 0", "0 0 1", "0 0 0", "1 0 0"});
  std::string error;
  std::optional<Ppd> ppd = LoadPpd((ModuleDir() / "M640XE.PPD").string(), &error);
  ASSERT_TRUE(ppd) << error;
  // clang-format off
  const struct {
    const char* per_sheet;
    const char* order;
    int pages;
    // Per sheet, what its cells' centres show: for 4, the quarters from
    // the top left; for 2, the lower and upper half of the upright sheet
    // (the sheet is turned: its first page lies at the paper's bottom).
    std::vector<std::string> sheets;
  } cases[] = {
      {"1", "FrontToBack", 2, {"rrrr", "gggg"}},
      {"4", "FrontToBack", 5, {"rgbk", "rwww"}},
      {"2", "FrontToBack", 3, {"rg", "bw"}},
      {"1", "BackToFront", 3, {"bbbb", "gggg", "rrrr"}},
      {"4", "BackToFront", 5, {"rwww", "rgbk"}},
      // A booklet of eight pages, three blank, in signature order: sides
      // of two pages, their first page on the sheet's lower half.
      {"Booklet", "FrontToBack", 5, {"wr", "gw", "wb", "kr"}},
      {"Booklet", "BackToFront", 5, {"kr", "wb", "gw", "wr"}},
      {"Booklet", "FrontToBack", 1, {"wr", "ww"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.per_sheet) + " " + c.order);
    std::vector<BYTE> devmode = Devmode(DMPAPER_A4);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    FeatureModel model(*ppd);
    model.FromDevmode(dm);
    ASSERT_TRUE(model.Set("%PagePerSheet", c.per_sheet));
    ASSERT_TRUE(model.Set("%PageOrder", c.order));
    model.ToDevmode(dm);
    std::vector<int> pages;
    for (int i = 0; i < c.pages; ++i) pages.push_back(i);
    const std::vector<BYTE> job = Print(pdf, pages, &error, 1.0, 0, {}, &devmode);
    ASSERT_FALSE(job.empty()) << error;
    const std::string text = PostScriptOf(Text(job));
    EXPECT_THAT(text, HasSubstr("%%Pages: " + std::to_string(c.sheets.size()) + "\n"));
    EXPECT_THAT(text, HasSubstr(std::string("%%PageOrder: ") +
                                (std::string(c.order) == "BackToFront" ? "Descend" : "Ascend")));
    std::ofstream(Root() / "job.ps", std::ios::binary) << text;
    std::filesystem::remove_all(Root() / "sheets");
    std::filesystem::create_directories(Root() / "sheets");
    const CommandRun gs = RunCommand(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r20 "
        "-sOutputFile='" +
        (Root() / "sheets" / "%d.ppm").string() + "' '" + (Root() / "job.ps").string() + "'");
    ASSERT_EQ(gs.status, 0) << gs.output;
    for (size_t sheet = 0; sheet < c.sheets.size(); ++sheet) {
      SCOPED_TRACE(sheet + 1);
      const Picture seen = ReadPpm(Root() / "sheets" / (std::to_string(sheet + 1) + ".ppm"));
      ASSERT_FALSE(seen.Empty());
      const auto at = [&](double x, double y) {
        const std::uint32_t px =
            seen.At(static_cast<int>(x * seen.width), static_cast<int>(y * seen.height));
        switch (px) {
          case 0xFF0000:
            return 'r';
          case 0x00FF00:
            return 'g';
          case 0x0000FF:
            return 'b';
          case 0x000000:
            return 'k';
          case 0xFFFFFF:
            return 'w';
          default:
            return '?';
        }
      };
      const std::string cells =
          std::string(c.per_sheet) == "2" || std::string(c.per_sheet) == "Booklet"
              ? std::string{at(0.5, 0.75), at(0.5, 0.25)}
              : std::string{at(0.25, 0.25), at(0.75, 0.25), at(0.25, 0.75), at(0.75, 0.75)};
      EXPECT_EQ(cells, c.sheets[sheet]);
    }
    EXPECT_FALSE(std::filesystem::exists(Root() / "sheets" /
                                         (std::to_string(c.sheets.size() + 1) + ".ppm")));
  }
}

// A device context reset between pages keeps what the job holds: the
// pages it announced (their fonts in the setup are not drawn again) and
// the sheets held back to front, which all come out, last first.
TEST_F(PsPrint, AResetBetweenPagesKeepsTheAnnouncedPagesAndTheHeldSheets) {
  Install("[OEMFiles]\n");
  const std::string pdf = (std::filesystem::path(Root()) / "colours.pdf").string();
  std::ofstream(pdf, std::ios::binary) << ColouredPagesPdf({"1 0 0", "0 1 0", "0 0 1"});
  std::string error;
  std::optional<Ppd> ppd = LoadPpd((ModuleDir() / "M640XE.PPD").string(), &error);
  ASSERT_TRUE(ppd) << error;
  std::vector<BYTE> devmode = Devmode(DMPAPER_A4);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  FeatureModel model(*ppd);
  model.FromDevmode(dm);
  ASSERT_TRUE(model.Set("%PageOrder", "BackToFront"));
  model.ToDevmode(dm);
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, dm);
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"test.pdf", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  std::vector<char> announced = Announcement({0, 1, 2}, pdf, 3);
  ASSERT_EQ(ExtEscape(dc, ctl::kPsPreparePdfPages, static_cast<int>(announced.size()),
                      announced.data(), 0, nullptr),
            1);
  for (DWORD page = 0; page < 3; ++page) {
    std::vector<char> record = PageRecord(pdf, page);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_EQ(ExtEscape(dc, ctl::kPsDrawPdfPage, static_cast<int>(record.size()), record.data(), 0,
                        nullptr),
              1)
        << ctl::PsCoreProblem();
    ASSERT_GT(EndPage(dc), 0);
    if (page == 0) {
      ASSERT_EQ(ResetDCW(dc, dm), dc);
    }
  }
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  const std::vector<BYTE> job = ctl::SpooledJobs(kPrinter).back().bytes;
  const std::string text = PostScriptOf(Text(job));
  const size_t first = text.find("%%Page: 3 3\n"), second = text.find("%%Page: 2 2\n"),
               third = text.find("%%Page: 1 1\n");
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_EQ(text.find("%%BeginResource", first), std::string::npos);
}

// Two pages per sheet, the device context reset between the pages: the
// sheet goes on when nothing of the paper changed, and ends where the
// paper, the tray or the pages per sheet change; a booklet alike.
TEST_F(PsPrint, ASheetOfSeveralPagesEndsWhereThePaperOrTrayChanges) {
  Install("[OEMFiles]\n");
  const std::string pdf = (std::filesystem::path(Root()) / "colours.pdf").string();
  std::ofstream(pdf, std::ios::binary) << ColouredPagesPdf({"1 0 0", "0 1 0"});
  std::string error;
  std::optional<Ppd> ppd = LoadPpd((ModuleDir() / "M640XE.PPD").string(), &error);
  ASSERT_TRUE(ppd) << error;
  const auto devmode = [&](const char* paper, const char* slot, const char* per_sheet) {
    std::vector<BYTE> bytes = Devmode(0);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmFields &= ~static_cast<DWORD>(DM_PAPERSIZE);
    FeatureModel model(*ppd);
    model.FromDevmode(dm);
    EXPECT_TRUE(model.Set("PageSize", paper));
    EXPECT_TRUE(model.Set("InputSlot", slot));
    EXPECT_TRUE(model.Set("%PagePerSheet", per_sheet));
    model.ToDevmode(dm);
    return bytes;
  };
  const std::vector<BYTE> two = devmode("A4", "Tray1", "2");
  const std::vector<BYTE> booklet = devmode("A4", "Tray1", "Booklet");
  const struct {
    const char* what;
    std::vector<BYTE> first, second;
    int sheets;  // sides, for a booklet
  } cases[] = {
      {"nothing changed", two, devmode("A4", "Tray1", "2"), 1},
      {"another paper", two, devmode("Letter", "Tray1", "2"), 2},
      {"another tray", two, devmode("A4", "Tray2", "2"), 2},
      {"other pages per sheet", two, devmode("A4", "Tray1", "4"), 2},
      // A booklet of four pages (two blank) on the two sides of a sheet,
      // or two booklets of one page each.
      {"a booklet goes on", booklet, devmode("A4", "Tray1", "Booklet"), 2},
      {"a booklet in another tray", booklet, devmode("A4", "Tray2", "Booklet"), 4},
      {"a booklet, then two a sheet", booklet, two, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HDC dc =
        CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(c.first.data()));
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), u"test.pdf", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    for (DWORD page = 0; page < 2; ++page) {
      std::vector<char> record = PageRecord(pdf, page);
      ASSERT_GT(StartPage(dc), 0);
      ASSERT_EQ(ExtEscape(dc, ctl::kPsDrawPdfPage, static_cast<int>(record.size()), record.data(),
                          0, nullptr),
                1);
      ASSERT_GT(EndPage(dc), 0);
      if (page == 0) {
        ASSERT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(c.second.data())), dc);
      }
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string text = PostScriptOf(Text(ctl::SpooledJobs(kPrinter).back().bytes));
    EXPECT_THAT(text, HasSubstr("%%Pages: " + std::to_string(c.sheets) + "\n"));
    // Ghostscript finds as many sheets, without an error.
    std::ofstream(Root() / "job.ps", std::ios::binary) << text;
    const CommandRun gs = RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" +
                                     (Root() / "job.ps").string() + "' 2>&1");
    EXPECT_EQ(gs.status, 0) << gs.output;
    int sheets = 0;
    for (size_t at = gs.output.find("%%HiResBoundingBox"); at != std::string::npos;
         at = gs.output.find("%%HiResBoundingBox", at + 1))
      ++sheets;
    EXPECT_EQ(sheets, c.sheets) << gs.output;
  }
}

// The paper sources an application sees are the core's form-to-tray
// choice, its default, and the PPD's InputSlot options; the one it puts in
// dmDefaultSource is the slot the job selects. The form-to-tray choice
// names no slot in the job (the printer takes the tray its paper is in),
// the printer's own choice is the PPD's default slot, and a code of no
// source changes nothing.
TEST_F(PsPrint, PaperSourcesAreTheFormToTrayChoiceAndThePpdsSlots) {
  Install("[OEMFiles]\n");
  ASSERT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_BINS, nullptr, nullptr), 5);
  std::vector<WORD> codes(5);
  std::vector<char16_t> names(5 * 24);
  ASSERT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_BINS, reinterpret_cast<LPWSTR>(codes.data()),
                                nullptr),
            5);
  ASSERT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_BINNAMES, names.data(), nullptr), 5);
  EXPECT_EQ(codes, (std::vector<WORD>{DMBIN_FORMSOURCE, 256, 257, 258, DMBIN_MANUAL}));
  EXPECT_EQ(std::u16string(names.data()), u"Automatically Select");
  EXPECT_EQ(std::u16string(names.data() + 3 * 24), u"Tray 2");
  EXPECT_EQ(std::u16string(names.data() + 4 * 24), u"Bypass Tray");
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_PAPERS, nullptr, nullptr), -1);
  // The installed options as the printer keeps them: Tray 2 feeds only
  // with the optional paper tray.
  auto install = [](const char* tray) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, &access));
    std::string list = std::string("Option1") + '\0' + tray + '\0' + '\n' + '\0';
    DWORD size = static_cast<DWORD>(list.size());
    EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeywordSize"), REG_DWORD,
                              reinterpret_cast<BYTE*>(&size), sizeof size),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeyword"), REG_BINARY,
                              reinterpret_cast<BYTE*>(list.data()), size),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(printer);
  };
  const struct {
    short source;
    const char* tray;  // the optional tray as installed
    const char* slot;  // null: no slot is named
  } cases[] = {{258, "1TrayModule", "Tray2"},
               // What the PPD forbids the job does not get: the printer
               // takes the paper where it is.
               {258, "None", nullptr},
               {DMBIN_MANUAL, "None", "ManualFeed"},
               {DMBIN_FORMSOURCE, "None", nullptr},
               {DMBIN_AUTO, "None", "Auto"},
               {300, "None", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " " + c.tray);
    install(c.tray);
    std::vector<BYTE> devmode = Devmode(DMPAPER_A4);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmDefaultSource = c.source;
    dm->dmFields |= DM_DEFAULTSOURCE;
    std::string error;
    const std::vector<BYTE> job = Print(kSample, {0}, &error, 1.0, 0, {}, &devmode);
    ASSERT_FALSE(job.empty()) << error;
    if (c.slot != nullptr)
      EXPECT_THAT(Text(job), HasSubstr(std::string("%%BeginFeature: *InputSlot ") + c.slot + "\n"));
    else
      EXPECT_THAT(Text(job), Not(HasSubstr("%%BeginFeature: *InputSlot")));
  }
}

TEST_F(PsPrint, RefusalsAreClearAndLeaveNoJob) {
  struct Case {
    const char* what;
    std::string list;
    const char* fail;  // a method of the recording pair that answers E_FAIL
    const char* pdf;
    const char* expected;
  };
  const std::string pair =
      "[OEMFiles]\nOEMConfigFile1=pscore_recplug.dll\nOEMDriverFile1=pscore_recplug.dll\n";
  const std::string damaged =
      (std::filesystem::temp_directory_path() / "pscore-damaged.pdf").string();
  std::ofstream(damaged) << "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer\n";
  // clang-format off
  const Case cases[] = {
      {"plug-in missing",           "[OEMFiles]\nOEMDriverFile1=missing.dll\n", "", kSample, "missing.dll cannot be loaded"},
      {"class refused",             pair, "ps-class",    kSample, "refuses its class"},
      {"EnablePDEV refused",        pair, "EnablePDEV",  kSample, "refuses the device context"},
      {"job cancelled by the UI",   pair, "STARTDOCPRE", kSample, "cancelled the job"},
      {"output refused",            pair, "WritePrinter", kSample, "refused the job's output"},
      {"damaged PDF",               "[OEMFiles]\n", "", damaged.c_str(), "the PDF cannot be read"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(c.list);
    std::ofstream(Root() / "recplug.fail") << c.fail;
    const size_t jobs_before = ctl::SpooledJobs(kPrinter).size();
    std::string error;
    const std::vector<BYTE> job = Print(c.pdf, {0}, &error);
    EXPECT_TRUE(job.empty());
    EXPECT_THAT(error, HasSubstr(c.expected));
    for (const ctl::SpooledJob& j : ctl::SpooledJobs(kPrinter)) {
      if (j.id > jobs_before) {
        EXPECT_FALSE(j.ended && !j.aborted) << "a job was completed";
      }
    }
    ctl::RemovePrinter(kPrinter);
  }
}

}  // namespace
}  // namespace pscore::testing
