// Whole jobs through the platform's core driver with both plug-ins: the
// UI plug-in's document events hand the job information to the rendering
// plug-in, whose PJL header carries it, and the features chosen in the
// DEVMODE reach the header and the PostScript.
#include "psui_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

namespace psui::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;


// Everything before the first kEnter is the PJL header. A job without it gives an empty string,
// which passes any check that a text is absent, so such checks need one for a present text beside
// them.
std::string HeaderOf(const std::string& job) {
  const size_t at = job.find(kEnter);
  return at == std::string::npos ? std::string() : job.substr(0, at);
}

class PrintTest : public UiPrinterTest {
 protected:
  // The account id and the secure-print name differ on purpose, "alice" and "alice-s", so a header
  // shows which of the two was used. All three values are stored as the user's data, not the
  // printer's.
  void SetUp() override {
    UiPrinterTest::SetUp();
    InstallPrinter();
    Printer p(this);
    PrinterDataValue values(p.handle);
    // The model keeps the job's owner in the user's account data.
    JobAccountInfo account;
    InitJobAccountInfo(&account);
    account.Flags |= 0x1;  // the id typed in the settings, not the logon name
    // Five letters and the terminator.
    std::copy_n(u"alice", 6, account.UserId);
    ASSERT_TRUE(values.WriteJobAccountInfo(&account, DATASOURCE_USER));
    ASSERT_TRUE(values.SetSecurePrintUserName(u"alice-s", DATASOURCE_USER));
    ASSERT_TRUE(values.SetSecurePrintPIN(u"4711", DATASOURCE_USER));
  }

  // Prints the first `pages` pages of the sample, numbered from 0. The DEVMODE is handed on by
  // pointer. A failed print is reported with its error but does not stop the test, and an empty
  // string comes back.
  std::string PrintWith(std::vector<BYTE>& devmode, int pages = 1,
                        const std::function<bool(HDC)>& started = {}) {
    std::string error;
    std::vector<int> list;
    for (int i = 0; i < pages; ++i) list.push_back(i);
    const std::vector<BYTE> job = Print(kSample, list, &error, 1.0, 0, started, &devmode);
    EXPECT_FALSE(job.empty()) << error;
    return std::string(job.begin(), job.end());
  }
};

TEST_F(PrintTest, TheJobInformationOfTheUiPluginReachesTheHeader) {
  std::vector<BYTE> devmode = Devmode(DMPAPER_A4);
  ASSERT_NE(PartOf(devmode), nullptr);
  const std::string job = PrintWith(devmode);
  const std::string header = HeaderOf(job);
  EXPECT_THAT(header, HasSubstr("@PJL COMMENT DNAME=test.pdf\r\n"));
  // The user has a name and PIN stored, but without the secure job type they must not cause the
  // job to be held.
  EXPECT_THAT(header, Not(HasSubstr("HOLD")));
  // The page's paper and the model's own feature in the PostScript.
  EXPECT_THAT(job, HasSubstr("%%BeginFeature: *PageSize A4"));
  EXPECT_THAT(job, HasSubstr("%%BeginFeature: *QVRGBImageType"));
}

TEST_F(PrintTest, ASecureJobIsHeldWithTheUsersNameAndPin) {
  // The 18 bytes are 7 + 1, 8 + 1 and the line feed; the literal's own terminator is left out.
  SetInstalledOptions(std::string("Option2\0HardDisk\0\n", 18));
  std::vector<BYTE> devmode = Devmode(DMPAPER_A4);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmDuplex = DMDUP_VERTICAL;
  // A DEVMODE member counts only when its bit in dmFields is set. The vertical duplex set above
  // comes out as DuplexNoTumble in the PostScript.
  dm->dmFields |= DM_DUPLEX;
  // The job type lives in the plug-in's private part of the DEVMODE, so it is set there and not in
  // a public field.
  ASSERT_TRUE(SetJobTypeKeyword(PartOf(devmode), "Secure"));
  const std::string job = PrintWith(devmode);
  const std::string header = HeaderOf(job);
  EXPECT_THAT(header, HasSubstr("@PJL SET HOLD=STORE\r\n"));
  EXPECT_THAT(header, HasSubstr("@PJL SET HOLDENCRYPTKEY=\"4711\"\r\n"));
  EXPECT_THAT(header, HasSubstr("@PJL SET USERNAME=\"alice-s\"\r\n"));
  EXPECT_THAT(job, HasSubstr("%%BeginFeature: *Duplex DuplexNoTumble"));
}

TEST_F(PrintTest, ADevmodeOfAnotherDriverPrintsWithTheDefaults) {
  struct Case {
    const char* name;
    WORD size;
    WORD extra;
  } cases[] = {{"foreign extra bytes", sizeof(DEVMODEW), 64},
               {"no extra bytes", sizeof(DEVMODEW), 0},
               {"an older, shorter public part", 156, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The private bytes are filled with 0xAB, which the plug-in can't take for its own data; the
    // copy below then replaces the public part with valid defaults.
    std::vector<BYTE> devmode(sizeof(DEVMODEW) + c.extra, 0xAB);
    std::vector<BYTE> defaults = Devmode(DMPAPER_A4);
    std::memcpy(devmode.data(), defaults.data(), sizeof(DEVMODEW));
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmSize = c.size;
    dm->dmDriverExtra = c.extra;
    // Cuts the buffer to the sizes the DEVMODE claims. In the short case that is 156 + 40 = 196
    // bytes, so the private part begins inside what was copied as public fields.
    devmode.resize(c.size + c.extra);
    const std::string job = PrintWith(devmode);
    EXPECT_THAT(HeaderOf(job), HasSubstr("@PJL COMMENT DNAME=test.pdf\r\n"));
  }
}

// A rendering plug-in that records the escapes it is handed.
class ResetDcTest : public UiPrinterTest {
 protected:
  // The recording module takes the place of the rendering plug-in in the configuration, while the
  // UI plug-in stays the real one.
  void SetUp() override {
    UiPrinterTest::SetUp();
    InstallPrinter(u"QVM640XE.PPD",
                   "[OEMFiles]\nOEMConfigFile1=psextui.dll\nOEMDriverFile1=pscore_recplug.dll\n",
                   {"psextui", "pscore_recplug", "psfuncs"});
  }
};

TEST_F(ResetDcTest, TheJobInformationIsSentAgainAfterEveryResetDc) {
  std::vector<BYTE> devmode = Devmode(DMPAPER_A4);
  HDC dc = CreateDCW(nullptr, pscore::testing::kPrinter, nullptr,
                     reinterpret_cast<DEVMODEW*>(devmode.data()));
  ASSERT_NE(dc, nullptr) << ctl::PsCoreProblem();
  DOCINFOW doc{sizeof(DOCINFOW), u"reset.pdf", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0) << ctl::PsCoreProblem();
  for (int reset = 0; reset < 2; ++reset) {
    // ResetDCW returns the same handle on success, and the document stays open through both
    // resets.
    ASSERT_EQ(ResetDCW(dc, reinterpret_cast<DEVMODEW*>(devmode.data())), dc);
  }
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // Read after the DC is deleted, when the job is over.
  std::ifstream log(ctl::SystemRoot() + "/recplug.log");
  std::vector<std::string> sent;
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("ps HookDrvEscape job information ", 0) == 0) sent.push_back(line);
  }
  // One for the first DC and one for each of the two resets. Fatal, because the lines are indexed
  // below; they must be equal as the DEVMODE did not change.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1], sent[0]);
  EXPECT_EQ(sent[2], sent[0]);
}

TEST_F(PrintTest, WithThePostScriptFeaturesOffTheUiPluginStaysOut) {
  SetInstalledOptions(std::string("Option2\0HardDisk\0\n", 18));
  {
    // The block closes the printer's handle before the job is printed.
    Printer p(this);
    DWORD off = 0x1;
    ASSERT_EQ(SetPrinterDataW(p.handle, u"OEMDisablePSFeatures", REG_DWORD,
                              reinterpret_cast<BYTE*>(&off), sizeof off),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  std::vector<BYTE> devmode = Devmode(DMPAPER_A4);
  // The same secure job as in the test with the features on, where the name and PIN do appear in
  // the header, so their absence here comes from the switch.
  ASSERT_TRUE(SetJobTypeKeyword(PartOf(devmode), "Secure"));
  const std::string job = PrintWith(devmode);
  // The rendering plug-in fills the job itself from the printer's data: the
  // user's own secure-print name never reaches the header.
  const std::string header = HeaderOf(job);
  EXPECT_THAT(header, HasSubstr("@PJL COMMENT DNAME=test.pdf\r\n"));
  EXPECT_THAT(header, Not(HasSubstr("alice-s")));
  EXPECT_THAT(header, Not(HasSubstr("4711")));
}

}  // namespace
}  // namespace psui::testing
