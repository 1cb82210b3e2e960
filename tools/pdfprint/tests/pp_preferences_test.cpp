// The printing preferences a user kept on the command's system root (the
// printer's default DEVMODE of that user, as the Printing Preferences
// window keeps it): the command's documents start from them, as every new
// document does, and the command's options still decide what they name.
#include "pp_fixture.h"
#include "pp_pdf_objects.h"
#include "pp_printer.h"
#include "pp_ps.h"

#include "ddmid.h"

#include <setstore.h>

#include <platform/control.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using pptest::CommandTest;
using ::testing::HasSubstr;
using ::testing::Not;

// Keeps the printer's default settings with A4 paper as the user's own, as
// OK in Printing Preferences does.
void KeepA4AsPreferences(const char16_t* printerName) {
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(printerName, &printer, nullptr));
  std::u16string name = printerName;
  const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  ASSERT_GT(size, static_cast<LONG>(sizeof(DEVMODEW)));
  std::vector<BYTE> given(static_cast<size_t>(size)), kept(static_cast<size_t>(size));
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(),
                                reinterpret_cast<DEVMODEW*>(given.data()), nullptr, DM_OUT_BUFFER),
            IDOK);
  auto* dm = reinterpret_cast<DEVMODEW*>(given.data());
  dm->dmPaperSize = DMPAPER_A4;
  dm->dmFields |= DM_PAPERSIZE;
  ASSERT_EQ(
      DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(kept.data()),
                          dm, DM_IN_BUFFER | DM_OUT_BUFFER),
      IDOK);
  PRINTER_INFO_9W own{reinterpret_cast<DEVMODEW*>(kept.data())};
  ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&own), 0)) << GetLastError();
  ClosePrinter(printer);
}

// A job as a person reads it: a PCL XL job's operators with their
// attributes (as pxldump shows them), a PostScript job as it stands.
std::string Readable(const std::string& bytes) {
  if (bytes.find("%!PS") != std::string::npos) return bytes;
  const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  std::string text;
  for (const pxl::Token& t : pxl::ReadJob(data).tokens)
    text += (t.kind == pxl::TokenKind::Operator ? pxl::FormatToken(t) : t.text) + "\n";
  return text;
}

TEST_F(CommandTest, ThePrintingPreferencesKeptOnTheRootAreTheCommandsDefaults) {
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false));
  const struct {
    const char* name;
    std::vector<std::string> road;
    const char16_t* printer;
    std::string a4, letter;  // how the job names the paper
  } roads[] = {
      {"PCL XL",
       {"--mode", "vector"},
       kPrinterName,
       "MediaSize=eA4Paper",
       "MediaSize=eLetterPaper"},
      {"PostScript",
       {"--driver", "ps"},
       kPsPrinterName,
       "%%BeginFeature: *PageSize A4\n",
       "%%BeginFeature: *PageSize Letter\n"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    // The first print installs the printer, on its defaults (Letter).
    ASSERT_EQ(Run(OnRoad(road.road, pdf)), kExitPrinted) << err_;
    EXPECT_THAT(Readable(Read(File("out.prn"))), HasSubstr(road.letter));
    KeepA4AsPreferences(road.printer);
    ASSERT_EQ(Run(OnRoad(road.road, pdf)), kExitPrinted) << err_;
    EXPECT_THAT(Readable(Read(File("out.prn"))), HasSubstr(road.a4)) << "the user's own default";
    std::vector<std::string> asked = road.road;
    asked.insert(asked.end(), {"--paper", "letter"});
    ASSERT_EQ(Run(OnRoad(asked, pdf)), kExitPrinted) << err_;
    EXPECT_THAT(Readable(Read(File("out.prn"))), HasSubstr(road.letter)) << "the option wins";
    EXPECT_THAT(Readable(Read(File("out.prn"))), Not(HasSubstr(road.a4)));
  }
}

// The command names the real user, and a user's kept preferences stay
// where the system root keeps them: a root whose users all had the
// platform's one default name ("User") before goes on finding their
// preferences under it; a user who keeps some under their own name finds
// those.
TEST_F(CommandTest, PreferencesKeptUnderTheFormerSharedNameAreStillFound) {
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false));
  const auto paper = [&] {
    EXPECT_EQ(Run(OnRoad({"--mode", "vector"}, pdf)), kExitPrinted) << err_;
    const std::string job = Readable(Read(File("out.prn")));
    return job.find("MediaSize=eA4Paper") != std::string::npos      ? "A4"
           : job.find("MediaSize=eLetterPaper") != std::string::npos ? "Letter"
                                                                     : "other";
  };
  ASSERT_STREQ(paper(), "Letter");  // installed on the printer's defaults
  WCHAR real[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(real, &size));  // as the command named the user
  ASSERT_NE(std::u16string(real), u"User");
  // An older print kept A4 as the preferences of every user of the root.
  ctl::SetUserName(u"User");
  ctl::SetUserProfile(u"");
  KeepA4AsPreferences(kPrinterName);
  EXPECT_STREQ(paper(), "A4");
  // The user's own, under the user's own name, once there are some.
  ctl::SetUserName(real);
  ctl::SetUserProfile(u"");
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinterName, &printer, nullptr));
  std::u16string name = kPrinterName;
  std::vector<BYTE> own(static_cast<size_t>(
      DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0)));
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(),
                                reinterpret_cast<DEVMODEW*>(own.data()), nullptr, DM_OUT_BUFFER),
            IDOK);
  PRINTER_INFO_9W kept{reinterpret_cast<DEVMODEW*>(own.data())};
  ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&kept), 0)) << GetLastError();
  ClosePrinter(printer);
  EXPECT_STREQ(paper(), "Letter");
}

// Keeps the PCL XL printer's default settings with `settings` (DDMID,
// value) written as the user's own, as OK in Printing Preferences keeps
// them: the DEVMODE with the driver's own settings, stored as it is.
void KeepAsPreferences(const std::vector<std::pair<WORD, LONGLONG>>& settings) {
  HMODULE store = LoadLibraryW((ctl::DriverDirectory() + u"\\setstore.dll").c_str());
  ASSERT_NE(store, nullptr);
  auto get = reinterpret_cast<PFN_dma_GetValue>(
      reinterpret_cast<void*>(GetProcAddress(store, "dma_GetValue")));
  auto set = reinterpret_cast<PFN_dma_SetValue>(
      reinterpret_cast<void*>(GetProcAddress(store, "dma_SetValue")));
  ASSERT_NE(get, nullptr);
  ASSERT_NE(set, nullptr);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinterName, &printer, nullptr));
  std::u16string name = kPrinterName;
  auto whole = std::make_unique<SettingsBuffer>();
  std::memset(whole.get(), 0, sizeof(SettingsBuffer));
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(),
                                reinterpret_cast<DEVMODEW*>(whole.get()), nullptr, DM_OUT_BUFFER),
            IDOK);
  for (const auto& [id, number] : settings) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    ASSERT_EQ(get(id, whole.get(), nullptr, &type, &size, &value, nullptr), DMA_STATUS_OK) << id;
    value = static_cast<ULONGLONG>(number);
    ASSERT_EQ(set(id, whole.get(), nullptr, type, size, &value), DMA_STATUS_OK) << id;
  }
  PRINTER_INFO_9W own{reinterpret_cast<DEVMODEW*>(whole.get())};
  ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&own), 0)) << GetLastError();
  ClosePrinter(printer);
  FreeLibrary(store);
}

// The command's options are one choice, settled together with the
// printer's settings whatever order they are given in: an option never
// yields to what Printing Preferences kept, the preferences yield to it (an
// envelope kept for the bypass tray to another tray asked for; a booklet to
// another layout, its 2-sided printing with it), what the options cannot go
// with is refused in one line naming them, and the job is what they say.
TEST_F(CommandTest, TheCommandsOptionsNeverYieldToThePrintingPreferences) {
  const std::string pdf = Put("four.pdf", pptest::MinimalPdf(false, 4));
  // The settings a row's preferences start from: the printer's defaults.
  const std::vector<std::pair<WORD, LONGLONG>> defaults = {
      {DDMID_PAPER_SOURCE, 7}, {DDMID_DEFAULT_SOURCE, 7}, {DDMID_BYPASS_PAPER_TYPE, 0},
      {DDMID_LAYOUT, 0},       {DDMID_DUPLEX, 1},         {DDMID_PAGES_PER_SHEET, 1}};
  const std::vector<std::pair<WORD, LONGLONG>> envelopes = {
      {DDMID_PAPER_SOURCE, 4}, {DDMID_DEFAULT_SOURCE, 4}, {DDMID_BYPASS_PAPER_TYPE, 8}};
  const std::vector<std::pair<WORD, LONGLONG>> booklet = {{DDMID_LAYOUT, 2}, {DDMID_DUPLEX, 2}};
  const auto transparencies = [](LONGLONG type) {
    return std::vector<std::pair<WORD, LONGLONG>>{
        {DDMID_PAPER_SOURCE, 4}, {DDMID_DEFAULT_SOURCE, 4}, {DDMID_BYPASS_PAPER_TYPE, type}};
  };
  const struct {
    const char* name;
    std::vector<std::pair<WORD, LONGLONG>> preferences;
    std::vector<std::string> args;
    std::string error;                // the line of a refusal (exit status 2)
    std::vector<std::string> has;     // what the job says
    std::vector<std::string> hasNot;  // and does not say
  } rows[] = {
      {"envelopes in the bypass tray, --tray tray1",
       envelopes,
       {"--tray", "tray1"},
       "",
       {"MediaSource=ubyte(4)", "@JOWN=3,1,1,"},
       {"MediaSource=ubyte(3)"}},
      {"envelopes in the bypass tray, --tray auto",
       envelopes,
       {"--tray", "auto"},
       "",
       {"MediaSource=ubyte(1)"},
       {"MediaSource=ubyte(3)"}},
      {"envelopes in the bypass tray, --tray tray1 --duplex long",
       envelopes,
       {"--tray", "tray1", "--duplex", "long"},
       "",
       {"MediaSource=ubyte(4)", "@PJL SET DUPLEX=ON"},
       {"MediaSource=ubyte(3)"}},
      {"envelopes in the bypass tray, --duplex long --tray tray1",
       envelopes,
       {"--duplex", "long", "--tray", "tray1"},
       "",
       {"MediaSource=ubyte(4)", "@PJL SET DUPLEX=ON"},
       {"MediaSource=ubyte(3)"}},
      // What lies in the bypass tray goes through no duplex unit: a
      // booklet from it is refused, not printed 1-sided or on "plain
      // paper".
      {"transparencies in the bypass tray, --layout booklet",
       transparencies(3),
       {"--layout", "booklet"},
       "Layout: Booklet conflicts with Bypass Tray Paper Type : Transparency",
       {},
       {}},
      {"labels in the bypass tray, --layout booklet",
       transparencies(7),
       {"--layout", "booklet"},
       "Layout: Booklet conflicts with Bypass Tray Paper Type : Labels",
       {},
       {}},
      {"labels in the bypass tray, --layout booklet --tray tray1",
       transparencies(7),
       {"--layout", "booklet", "--tray", "tray1"},
       "",
       {"@PJL SET DUPLEX=ON", "@JOWN=3,2,", "MediaSource=ubyte(4)"},
       {}},
      // Leaving the booklet takes back the 2-sided printing it brought.
      {"a booklet, --layout normal", booklet, {"--layout", "normal"}, "", {"@PJL SET DUPLEX=OFF"},
       {"DUPLEX=ON"}},
      {"a booklet, --layout poster", booklet, {"--layout", "poster"}, "", {"@PJL SET DUPLEX=OFF"},
       {"DUPLEX=ON"}},
      {"a booklet, --nup 2", booklet, {"--nup", "2"}, "", {"@PJL SET DUPLEX=OFF"},
       {"DUPLEX=ON"}},
      {"a booklet, --layout normal --duplex long",
       booklet,
       {"--layout", "normal", "--duplex", "long"},
       "",
       {"@PJL SET DUPLEX=ON"},
       {"@JOWN=3,2,"}},
  };
  // The first print installs the printer.
  ASSERT_EQ(Run(OnRoad({"--mode", "vector"}, pdf)), kExitPrinted) << err_;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::pair<WORD, LONGLONG>> kept = defaults;
    kept.insert(kept.end(), row.preferences.begin(), row.preferences.end());
    KeepAsPreferences(kept);
    std::vector<std::string> args = {"--mode", "vector"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    std::filesystem::remove(File("out.prn"));
    const int status = Run(OnRoad(args, pdf));
    if (!row.error.empty()) {
      EXPECT_EQ(status, kExitUsage);
      EXPECT_EQ(err_, "pdfprint: " + row.error + "\n");
      EXPECT_FALSE(std::filesystem::exists(File("out.prn")));
      continue;
    }
    ASSERT_EQ(status, kExitPrinted) << err_;
    const std::string job = Readable(Read(File("out.prn")));
    for (const std::string& text : row.has) EXPECT_THAT(job, HasSubstr(text));
    for (const std::string& text : row.hasNot) EXPECT_THAT(job, Not(HasSubstr(text)));
  }
}

}  // namespace
