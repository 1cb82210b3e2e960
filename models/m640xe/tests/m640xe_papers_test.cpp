// The M640xe's papers: the PCL XL MediaSize code each paper gives the job
// equals the one the system's PostScript interpreter writes for the same
// paper with its PCL XL device (a writer nobody here wrote), user sizes
// carry 'Q', and every paper option reaches its paper record.
#include "m640xe_fixture.h"

#include <pxl_reader.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using m640xe_testing::M640xeTest;

constexpr WORD kCustomSize = 'Q';
constexpr std::uint16_t kMediaSizeAttribute = 0x25;
constexpr std::uint8_t kBeginPage = 0x43;

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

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
    const int status = RunProgram({gs, "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pxlmono",
                                   std::string("-sPAPERSIZE=") + paper, "-dFIXEDMEDIA",
                                   "-sOutputFile=" + out.string(), (dir / "page.ps").string()});
    EXPECT_EQ(status, 0) << paper;
    std::ifstream in(out, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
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
  const std::string gs = FindProgram("gs");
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

}  // namespace
