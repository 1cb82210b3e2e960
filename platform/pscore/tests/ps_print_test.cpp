// A PDF printed through the core with no plug-in, and with the recording
// plug-in pair: the job's framing and structure, Ghostscript's render of it
// beside poppler's, the plug-ins' calls in the core's order, and refusals
// that leave no job.
#include "ps_fixture.h"

#include <host_tools.h>

#include <gmock/gmock.h>

#include <cmath>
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

int Announce(HDC dc, std::vector<char> record) {
  return ExtEscape(dc, ctl::kPsPreparePdfPages, static_cast<int>(record.size()), record.data(), 0,
                   nullptr);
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
    std::vector<char> record(sizeof(ctl::PsPdfPage) + sample.size());
    const ctl::PsPdfPage head{static_cast<DWORD>(record.size()), 0, c.x, 0, c.scale, c.turn, 0};
    std::memcpy(record.data(), &head, sizeof head);
    std::memcpy(record.data() + sizeof head, sample.data(), sample.size());
    EXPECT_EQ(ExtEscape(dc, ctl::kPsDrawPdfPage, static_cast<int>(record.size()), record.data(), 0,
                        nullptr),
              c.answer);
  }
  AbortDoc(dc);
  DeleteDC(dc);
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
