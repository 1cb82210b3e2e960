// The M640xe's own job header, composed from the description the build
// compiled, for a table of settings.
#include "ddmid.h"
#include "pjl_fixture.h"

namespace {

using pjl_testing::Composed;
using pjl_testing::PjlTest;

class PjlM640xeTest : public PjlTest {
 protected:
  void SetUp() override {
    PjlTest::SetUp();
    // The base SetUp runs first, then the pair in model and companion is closed so that OpenM640xe
    // can open the M640xe's in its place. A failed ASSERT here keeps the test body from running.
    ddd_ClosePair(&model, &companion);
    ASSERT_EQ(OpenM640xe(), DDD_OK);
    InstallLibrary();
    context_.writeJobAttributes = 1;
  }
};

TEST_F(PjlM640xeTest, HeaderForASettingsTable) {
  // No case changes the owner settings, so this line is expected unchanged right after the job
  // name.
  const std::string owner = "@PJL SET JOBATTR=\"@JOWN=3,0,11,alice@VORN-PC\"\n";
  struct {
    const char* name;
    std::function<void(PjlTest&)> setup;
    std::string lines;
  } cases[] = {
      {"one collated copy, simplex A4 in colour",
       [](PjlTest& t) {
         t.SetShort(DDMID_COPIES, 1);
         t.SetShort(DDMID_COLLATE, 1);
         t.SetShort(DDMID_DUPLEX, 1);
         t.SetShort(DDMID_PAPER_SIZE, 9);
         t.SetShort(DDMID_PRINT_QUALITY, 600);
       },
       "@PJL JOB NAME=\"Report\"\n" + owner +
           "@PJL SET RESOLUTION=600\n@PJL SET QTY=1\n@PJL SET DUPLEX=OFF\n@PJL SET "
           "RENDERMODE=COLOR\n"
           "@PJL SET PAPER=A4\n@PJL ENTER LANGUAGE=PCLXL\n"},
      {"uncollated copies, long-edge duplex on Letter",
       [](PjlTest& t) {
         // Collate stays at the 0 left by the memset, so the count goes out as COPIES=3; the cases
         // with collate 1 expect QTY. Duplex 2 adds BINDING=LONGEDGE, where 1 gives DUPLEX=OFF and
         // no binding line.
         t.SetShort(DDMID_COPIES, 3);
         t.SetShort(DDMID_DUPLEX, 2);
         t.SetShort(DDMID_PAPER_SIZE, 1);
         t.SetShort(DDMID_PRINT_QUALITY, 1200);
       },
       "@PJL JOB NAME=\"Report\"\n" + owner +
           "@PJL SET RESOLUTION=1200\n@PJL SET COPIES=3\n@PJL SET DUPLEX=ON\n@PJL SET "
           "BINDING=LONGEDGE\n"
           "@PJL SET RENDERMODE=COLOR\n@PJL SET PAPER=LETTER\n@PJL ENTER LANGUAGE=PCLXL\n"},
      {"grayscale, the output size before the paper size",
       [](PjlTest& t) {
         t.SetShort(DDMID_COPIES, 1);
         t.SetShort(DDMID_COLLATE, 1);
         t.SetShort(DDMID_DUPLEX, 3);
         t.SetShort(DDMID_PAPER_SIZE, 9);
         // Paper size 9 alone gives A4 in the first case; output size 11 takes precedence over it
         // and gives A5.
         t.SetWord(DDMID_OUTPUT_SIZE, 11);
         t.SetWord(DDMID_COLOR_MODE, 1);
         t.SetShort(DDMID_PRINT_QUALITY, 600);
       },
       "@PJL JOB NAME=\"Report\"\n" + owner +
           "@PJL SET RESOLUTION=600\n@PJL SET QTY=1\n@PJL SET DUPLEX=ON\n@PJL SET "
           "BINDING=SHORTEDGE\n"
           "@PJL SET RENDERMODE=GRAYSCALE\n@PJL SET PAPER=A5\n@PJL ENTER LANGUAGE=PCLXL\n"},
      {"a document name that would add a line is filtered, its job line kept",
       [](PjlTest& t) {
         // The line feed comes out as an underscore, so the COPIES text stays inside the quoted
         // job name and the real count line still says QTY=1.
         t.context_.documentName = u"Q3\n@PJL SET COPIES=99";
         t.SetShort(DDMID_COPIES, 1);
         t.SetShort(DDMID_COLLATE, 1);
         t.SetShort(DDMID_DUPLEX, 1);
         t.SetShort(DDMID_PAPER_SIZE, 9);
         t.SetShort(DDMID_PRINT_QUALITY, 600);
       },
       "@PJL JOB NAME=\"Q3_@PJL SET COPIES=99\"\n" + owner +
           "@PJL SET RESOLUTION=600\n@PJL SET QTY=1\n@PJL SET DUPLEX=OFF\n@PJL SET "
           "RENDERMODE=COLOR\n"
           "@PJL SET PAPER=A4\n@PJL ENTER LANGUAGE=PCLXL\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the third case's output size and grayscale mode would carry into the fourth,
    // which expects A4 and COLOR. The document name is reset before setup runs, so a case can
    // replace it.
    std::memset(settings_.get(), 0, sizeof(SettingsBuffer));
    context_.documentName = u"Report";
    SetByte(DDMID_JOB_NAME_SOURCE, 1);
    c.setup(*this);
    const INT bound = pjl_GetHeaderMaxSize(&model, &companion);
    ASSERT_GT(bound, 0);
    // Composing with the announced maximum also checks that this bound is enough for the case.
    const Composed composed = Compose(static_cast<DWORD>(bound));
    ASSERT_GE(composed.status, 0);
    const std::string text = composed.text;
    const size_t dname = text.find("@PJL COMMENT DNAME=");
    ASSERT_NE(dname, std::string::npos);
    // Comparison starts on the line after the DNAME comment; what precedes it is not checked.
    EXPECT_EQ(text.substr(text.find('\n', dname) + 1), c.lines);
  }
}

}  // namespace
