// The M640xe's papers: the PCL XL MediaSize code each paper gives the job
// equals the one the system's PostScript interpreter writes for the same
// paper with its PCL XL device (a writer nobody here wrote), user sizes
// carry 'Q', every paper option reaches its paper record, and the
// PostScript printer descriptions send the same papers through the duplex
// unit as the model's description.
#include "m640xe_fixture.h"
#include "host_tools.h"
#include "test_data.h"

#include <ps_model.h>
#include <ps_ppd.h>
#include <pxl_reader.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using m640xe_testing::M640xeTest;

constexpr WORD kCustomSize = 'Q';
constexpr std::uint16_t kMediaSizeAttribute = 0x25;
constexpr std::uint8_t kBeginPage = 0x43;

class M640xePapersTest : public M640xeTest {
 protected:
  // The paper record of a paper code; the test fails without one.
  const PaperRecord* Paper(WORD code) {
    ULONGLONG value = code;
    WORD kind = 0;
    DescriptionRecord* record = nullptr;
    EXPECT_EQ(ddd_FindSettingRecord(1, &model, &companion, DDD_ID_PAPER, &value, &kind, &record),
              DDD_OK)
        << "paper " << code;
    held_.emplace_back(record);
    return reinterpret_cast<const PaperRecord*>(record);
  }

  void TearDown() override {
    for (DescriptionRecord*& r : held_) ddd_FreeRecord(&r, -1);
    M640xeTest::TearDown();
  }

  // The MediaSize the interpreter's PCL XL device names in the BeginPage of
  // an empty page of that paper; none when it names a size another way.
  std::optional<int> InterpreterMediaSize(const std::string& gs, const fs::path& dir,
                                          const char* paper) {
    const fs::path out = dir / (std::string(paper) + ".pxl");
    const int status = vorn::testing::RunPostScript(
        gs, "pxlmono", dir / "page.ps", out, {std::string("-sPAPERSIZE=") + paper, "-dFIXEDMEDIA"});
    EXPECT_EQ(status, 0) << paper;
    const std::vector<std::uint8_t> bytes = vorn::testing::ReadFileBytes(out);
    const pxl::Job job = pxl::ReadJob(bytes);
    for (const pxl::Token& t : job.tokens) {
      if (t.kind != pxl::TokenKind::Operator || t.op != kBeginPage) continue;
      const pxl::Attribute* size = t.Find(kMediaSizeAttribute);
      if (size == nullptr || size->value.shape != pxl::Shape::Scalar || size->value.items.empty())
        return {};
      return static_cast<int>(size->value.items[0]);
    }
    ADD_FAILURE() << "no BeginPage for " << paper;
    return {};
  }

  std::vector<DescriptionRecord*> held_;
};

TEST_F(M640xePapersTest, MediaSizeAsAnotherPclXlWriterNamesIt) {
  const std::string gs = vorn::testing::FindPostScriptInterpreter();
  if (gs.empty()) GTEST_SKIP() << "gs is not installed";
  const fs::path dir = fs::path(testing::TempDir()) / ("m640xe_gs_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "page.ps") << "%!PS\nnewpath 72 72 moveto 144 144 lineto stroke showpage\n";

  constexpr int kJisB5 = 11;  // eJB5Paper
  constexpr int kB5 = 13;     // eB5Paper
  const struct {
    WORD code;  // DEVMODE paper code
    const char* interpreterName;
  } cases[] = {{1, "letter"}, {5, "legal"}, {9, "a4"}, {11, "a5"}, {13, "jisb5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interpreterName);
    const PaperRecord* paper = Paper(c.code);
    ASSERT_NE(paper, nullptr);
    const std::optional<int> named = InterpreterMediaSize(gs, dir, c.interpreterName);
    ASSERT_TRUE(named.has_value()) << "the interpreter named no MediaSize";
    if (c.code == 13 && *named == kB5) {
      // The interpreter names 182 x 257 mm with the plain B5 code; the
      // protocol has a code of its own for the JIS size, which the model
      // keeps.
      EXPECT_EQ(paper->mediaSize, kJisB5);
    } else {
      EXPECT_EQ(paper->mediaSize, *named);
    }
  }
  fs::remove_all(dir);
}

// A standard paper names its MediaSize code and has one size; a user size
// has a range and 'Q', which the job engine turns into CustomMediaSize.
// Every paper option of the paper and output-size settings has its record.
TEST_F(M640xePapersTest, PaperOptionsReachTheirRecords) {
  for (WORD setting : {WORD(8), WORD(262)}) {
    ForEachOption(setting, [&](WORD n, ULONGLONG value) {
      SCOPED_TRACE("setting " + std::to_string(setting) + " option " + std::to_string(n));
      // The output size may follow the page's own paper instead of naming one.
      if (setting == 262 && value == 267) return;
      const PaperRecord* paper = Paper(static_cast<WORD>(value));
      ASSERT_NE(paper, nullptr);
      const bool userSize = value == 262;
      const bool oneSize = paper->size.a == paper->maxSize.a && paper->size.b == paper->maxSize.b;
      EXPECT_EQ(oneSize, !userSize);
      if (userSize) {
        EXPECT_EQ(paper->mediaSize, kCustomSize);
      } else {
        EXPECT_NE(paper->mediaSize, kCustomSize);
        // Codes the printer knows by name (eLetterPaper 0 to eJISExec 21).
        EXPECT_LE(paper->mediaSize, 21);
      }
      EXPECT_LT(paper->printable.a, paper->size.a);
      EXPECT_LT(paper->printable.b, paper->size.b);
    });
  }
}

// Both drivers print the same papers on both sides: a paper the
// description sends through the duplex unit (always, or while its size
// lies within the unit's bounds) is one no constraint of either PPD keeps
// from 2-sided printing, and a paper the unit does not take is one the
// PPDs keep on one side.
TEST_F(M640xePapersTest, ThePpdsSendThePapersOfTheDescriptionThroughTheDuplexUnit) {
  constexpr WORD kAlwaysDuplexed = 1, kDuplexedWithinBounds = 2;
  for (const char* name : {"M640XE.PPD", "M640XEM.PPD"}) {
    SCOPED_TRACE(name);
    std::string error;
    const std::optional<pscore::Ppd> ppd =
        pscore::LoadPpd((fs::path(VORN_MODULE_DIR) / name).string(), &error);
    ASSERT_TRUE(ppd.has_value()) << error;
    const pscore::PpdFeature* sizes = ppd->Find("PageSize");
    ASSERT_NE(sizes, nullptr);
    for (const pscore::PpdOption& size : sizes->options) {
      SCOPED_TRACE(size.keyword);
      const short code = pscore::PaperCode(size.keyword);
      ASSERT_NE(code, 0);
      const PaperRecord* paper = Paper(static_cast<WORD>(code));
      ASSERT_NE(paper, nullptr);
      const bool withinBounds = paper->size.a >= paper->bounds[0].a &&
                                paper->size.b >= paper->bounds[0].b &&
                                paper->size.a <= paper->bounds[1].a &&
                                paper->size.b <= paper->bounds[1].b;
      const bool described = paper->fitMode == kAlwaysDuplexed ||
                             (paper->fitMode == kDuplexedWithinBounds && withinBounds);
      bool oneSided = false;
      for (const pscore::PpdConstraint& c : ppd->constraints) {
        const auto pairs = [&](const std::string& f1, const std::string& o1, const std::string& f2,
                               const std::string& o2) {
          return f1 == "PageSize" && o1 == size.keyword && f2 == "Duplex" && o2 != "None";
        };
        oneSided = oneSided || pairs(c.feature1, c.option1, c.feature2, c.option2) ||
                   pairs(c.feature2, c.option2, c.feature1, c.option1);
      }
      EXPECT_EQ(!oneSided, described);
    }
  }
}

}  // namespace
