// Whole jobs through the platform's core driver with the rendering plug-in
// in the printer's plug-in list: the PJL header from the job information
// (handed over by the UI plug-in's escape, or filled by the plug-in itself),
// the core's PostScript with the plug-in's insertions, the trailer; and
// Ghostscript's render of the PostScript beside poppler's render of the PDF.
#include "psrnd_fixture.h"
#include "readers.h"

#include <gmock/gmock.h>

#include <fstream>
#include <string>
#include <vector>

namespace psrnd::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::EndsWith;
using ::testing::StartsWith;

// The same constant feeds the print job and the reference PDF given to ExpectRendersLikePdf, so
// both renders start from one document.
const char kSample[] = PSRND_SAMPLE_PDF;
// Dividing line of a job: Header returns everything up to and including this text, PostScript
// starts right after it.
constexpr char kEnter[] = "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n";

// Prints the sample and cuts the spooled bytes into PJL header and PostScript, so that each test
// can check the parts separately. Both cutters return an empty string when a marker is missing,
// which makes the substring checks fail instead of reading out of range.
class PrintTest : public RendererPrinterTest {
 protected:
  // Prints pages of the sample as an application does; with `hand_over`
  // the UI plug-in's escape follows StartDoc, as at STARTDOCPOST.
  std::string PrintSample(const std::vector<int>& pages, const std::string* hand_over) {
    std::string error;
    // Dereferences hand_over, so it may only run when that pointer is set; the conditional below
    // passes an empty callback otherwise. ExtEscape returns a positive value on success, zero when
    // the escape is unsupported and a negative value on error.
    auto escape = [&](HDC dc) {
      return ExtEscape(dc, static_cast<int>(kEscapeJobInfo), static_cast<int>(hand_over->size()),
                       hand_over->data(), 0, nullptr) > 0;
    };
    const std::vector<BYTE> job =
        Print(kSample, pages, &error, 1.0, DMPAPER_A4,
              hand_over != nullptr ? std::function<bool(HDC)>(escape) : nullptr);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A failed print
    // therefore still returns an empty string, and callers check for it themselves.
    EXPECT_FALSE(job.empty()) << error;
    return std::string(job.begin(), job.end());
  }

  static std::string Header(const std::string& job) {
    const size_t at = job.find(kEnter);
    return at == std::string::npos ? std::string() : job.substr(0, at + std::strlen(kEnter));
  }
  // The last UEL is searched for because the job also opens with one. With the ENTER line at 100
  // and the trailer's UEL at 500, the 32-byte line puts the start at 132 and yields 368 bytes. If
  // the only UEL is the leading one, end lies before from, and the comparison keeps the unsigned
  // subtraction from wrapping.
  static std::string PostScript(const std::string& job) {
    const size_t begin = job.find(kEnter);
    const size_t end = job.rfind(kUel);
    if (begin == std::string::npos || end == std::string::npos) return {};
    const size_t from = begin + std::strlen(kEnter);
    return end > from ? job.substr(from, end - from) : std::string();
  }
};

TEST_F(PrintTest, HeaderFromTheUiPluginsEscapeThenThePostScriptRenderedLikeThePdf) {
  InstallWithPlugin(0, u"QVM640XE.PPD");
  // Item 3 is expected in @JOAU, item 5 in @CNAM and item 12 in @JOEP. The first two are UTF-16
  // with their terminator; the third is narrow, and its explicit length of 7 keeps the trailing
  // NUL that a plain literal would lose.
  const std::string hand_over =
      EscapeInput({{3, 4, Wide(u"alice")}, {5, 4, Wide(u"desk-7")}, {12, 4, std::string("s3cret\0", 7)}});
  const std::string job = PrintSample({0, 1}, &hand_over);
  ASSERT_FALSE(job.empty());
  EXPECT_THAT(job, StartsWith(std::string(kUel) + "@PJL SET STRINGCODESET=UTF8\r\n"));
  const std::string header = Header(job);
  EXPECT_THAT(header, HasSubstr("@PJL SET JOBATTR=\"@CNAM=desk-7\"\r\n"));
  EXPECT_THAT(header, HasSubstr("@PJL SET JOBATTR=\"@JOAU=alice\"\r\n"));
  EXPECT_THAT(header, HasSubstr("@PJL SET JOBATTR=\"@JOEP=s3cret\"\r\n"));
  EXPECT_THAT(header, HasSubstr("@PJL COMMENT DNAME=test.pdf\r\n"));
  // The trailer ends the job, once.
  EXPECT_THAT(job, EndsWith(std::string("%%EOF\n") + kUel + "@PJL EOJ\r\n"));
  const std::string ps = PostScript(job);
  ASSERT_THAT(ps, StartsWith("%!PS-Adobe-3.0\n"));
  // The plug-in's insertions stand inside the core's setup and page setups.
  EXPECT_THAT(ps, HasSubstr("%-OEMPluginInsertBegin\r\nfeaturebegin{\r\n%%BeginNonPPDFeature: "
                            "OEMPluginFrameNup False\r\n"));
  EXPECT_THAT(ps, HasSubstr("%%BeginNonPPDFeature: OEMPluginPaperOrientation 0\r\n"));
  // The model's own feature, by its invocation in the PPD.
  EXPECT_THAT(ps, HasSubstr("featurebegin{\r\n%%BeginFeature: *QVRGBImageType Auto\r\nuserdict "
                            "/QVRGBImageType /Auto put\r\n%%EndFeature\r\n}featurecleanup\r\n"));
  // Equal first and last positions rule out a second copy of the page comment.
  EXPECT_EQ(ps.find("%%Page: 1 1\n"), ps.rfind("%%Page: 1 1\n"));

  ExpectRendersLikePdf(ps, kSample, 2);
}

TEST_F(PrintTest, ResetDcBetweenPagesKeepsOneJobWithEveryPageOnce) {
  InstallWithPlugin();
  std::vector<BYTE> devmode = Devmode(DMPAPER_A4);
  HDC dc = CreateDCW(nullptr, pscore::testing::kPrinter, nullptr,
                     reinterpret_cast<DEVMODEW*>(devmode.data()));
  ASSERT_NE(dc, nullptr) << ctl::PsCoreProblem();
  DOCINFOW doc{sizeof(DOCINFOW), u"reset.pdf", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  const std::string hand_over = EscapeInput({{3, 4, Wide(u"alice")}});
  const std::string pdf = kSample;
  // Builds one record of fixed head plus the bytes of kSample without a terminator, the head's
  // first field giving the total length. The chain stops at the first call that fails. The index
  // counts from zero, so page(0) becomes page 1.
  auto page = [&](int index) {
    std::vector<char> record(sizeof(ctl::PsPdfPage) + pdf.size());
    ctl::PsPdfPage head{static_cast<DWORD>(record.size()), static_cast<DWORD>(index), 0, 0, 1.0, 0, 0};
    std::memcpy(record.data(), &head, sizeof head);
    std::memcpy(record.data() + sizeof head, pdf.data(), pdf.size());
    return StartPage(dc) > 0 &&
           ExtEscape(dc, ctl::kPsDrawPdfPage, static_cast<int>(record.size()), record.data(), 0,
                     nullptr) > 0 &&
           EndPage(dc) > 0;
  };
  // Sent once, before the first page. The owner must still be in the single header although the DC
  // is reset later.
  ASSERT_GT(ExtEscape(dc, static_cast<int>(kEscapeJobInfo), static_cast<int>(hand_over.size()),
                      hand_over.data(), 0, nullptr),
            0);
  ASSERT_TRUE(page(0)) << ctl::PsCoreProblem();
  // ResetDC is only allowed between EndPage and the next StartPage, and returns the same handle on
  // success.
  ASSERT_EQ(ResetDCW(dc, reinterpret_cast<DEVMODEW*>(devmode.data())), dc)
      << ctl::PsCoreProblem();
  ASSERT_TRUE(page(1)) << ctl::PsCoreProblem();
  ASSERT_GT(EndDoc(dc), 0) << ctl::PsCoreProblem();
  DeleteDC(dc);
  auto jobs = ctl::SpooledJobs(pscore::testing::kPrinter);
  // A reset that closed and reopened the job would leave two entries here.
  ASSERT_EQ(jobs.size(), 1u);
  const std::string job(jobs.back().bytes.begin(), jobs.back().bytes.end());
  EXPECT_EQ(Count(job, "@PJL ENTER LANGUAGE=POSTSCRIPT"), 1);
  EXPECT_EQ(Count(job, "@PJL EOJ"), 1);
  EXPECT_THAT(Header(job), HasSubstr("@PJL SET JOBATTR=\"@JOAU=alice\"\r\n"));
  const std::string ps = PostScript(job);
  EXPECT_EQ(Count(ps, "%%Page: 1 1\n"), 1);
  // Numbering has to run on across the reset; a restart would give a second "1 1" instead.
  EXPECT_EQ(Count(ps, "%%Page: 2 2\n"), 1);
  ExpectRendersLikePdf(ps, kSample, 2);
}

TEST_F(PrintTest, WithoutTheEscapeTheJobCarriesTheSpoolersNames) {
  InstallWithPlugin();
  const std::string job = PrintSample({0}, nullptr);
  const std::string header = Header(job);
  ASSERT_FALSE(header.empty()) << job.substr(0, 200);
  // The spooler's job names its user and machine.
  auto jobs = ctl::SpooledJobs(pscore::testing::kPrinter);
  ASSERT_FALSE(jobs.empty());
  const std::u16string user = jobs.back().user;
  // Narrowing unit by unit relies on the user name being ASCII.
  EXPECT_THAT(header, HasSubstr("@PJL SET JOBATTR=\"@JOAU=" + std::string(user.begin(), user.end()) +
                                "\"\r\n"));
  // Without an escape the attribute is still written, with an empty value.
  EXPECT_THAT(header, HasSubstr("@PJL SET JOBATTR=\"@JOEP=\"\r\n"));
  EXPECT_THAT(PostScript(job), StartsWith("%!PS-Adobe-3.0\n"));
}

TEST_F(PrintTest, WithTheFeaturesSwitchedOffThePluginFillsTheJobInformationItself) {
  InstallWithPlugin(0x1);
  // The UI plug-in sends nothing then: the owner comes from printer data.
  HANDLE printer = nullptr;
  // Writing printer data needs administer access, which the default open does not ask for.
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &printer, &access));
  DWORD mode = 1;
  SetPrinterDataW(printer, u"OEMSpecifyJobOwner", REG_DWORD, reinterpret_cast<BYTE*>(&mode),
                  sizeof mode);
  const std::u16string owner = u"carol";
  // REG_SZ data counts its terminator: five letters plus one, two bytes each, make 12. The cast
  // only satisfies the non-const parameter.
  SetPrinterDataW(printer, u"OEMJobOwnerName", REG_SZ,
                  reinterpret_cast<BYTE*>(const_cast<char16_t*>(owner.c_str())),
                  static_cast<DWORD>((owner.size() + 1) * 2));
  ClosePrinter(printer);
  const std::string job = PrintSample({0}, nullptr);
  const std::string header = Header(job);
  ASSERT_FALSE(header.empty()) << job.substr(0, 200);
  EXPECT_THAT(job, StartsWith(kUel));
  EXPECT_THAT(header, HasSubstr("@PJL SET JOBATTR=\"@JOAU=carol\"\r\n"));
  EXPECT_THAT(job, EndsWith(std::string("%%EOF\n") + kUel + "@PJL EOJ\r\n"));
}

}  // namespace
}  // namespace psrnd::testing
