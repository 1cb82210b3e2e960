// The printing preferences a user kept on the command's system root (the
// printer's default DEVMODE of that user, as the Printing Preferences
// window keeps it): the command's documents start from them, as every new
// document does, and the command's options still decide what they name.
#include "pp_fixture.h"
#include "pp_pdf_objects.h"
#include "pp_printer.h"
#include "pp_ps.h"

#include <platform/control.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <string>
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

}  // namespace
