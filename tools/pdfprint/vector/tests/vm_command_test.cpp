// The whole command in vector mode answers as in raster mode: the same
// statuses and one-line errors, the same summary and job file.
#include "../../tests/pp_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using pptest::CommandTest;
using ::testing::MatchesRegex;

// Each row holds one expected status and message, and both modes are held to it, so a difference
// between the modes fails the test even where either answer looks reasonable by itself.
TEST_F(CommandTest, VectorModeAnswersAsRasterModeDoes) {
  const std::string good = Put("good.pdf", pptest::MinimalPdf(false));
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string error;  // empty: printed
    // clang-format off
  } cases[] = {
      {"a page", {good}, kExitPrinted, ""},
      {"not a PDF", {Put("text.pdf", "hello, world\n")}, kExitFailed, File("text.pdf") + ": damaged or not a PDF"},
      {"encrypted", {Put("locked.pdf", pptest::MinimalPdf(true))}, kExitFailed,
       File("locked.pdf") + ": encrypted; it opens only with a password"},
      {"printing forbidden", {Put("noprint.pdf", pptest::NoPrintPdf())}, kExitFailed,
       File("noprint.pdf") + ": the PDF's permissions forbid printing it (--ignore-permissions prints it all the same)"},
      {"no page in the range", {"--pages", "4-", good}, kExitUsage, "--pages 4-: " + good + " has 1 page"},
  };
  // clang-format on
  for (const auto& c : cases) {
    for (const char* mode : {"raster", "vector"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + mode);
      const std::filesystem::path out = files_ / "out.prn";
      // The job file of the pass before must go first: left in place, it would satisfy the check
      // that a job was written and fail the rows that expect none.
      std::filesystem::remove(out);
      std::vector<std::string> args = {"--mode", mode, "-o", out.string()};
      // The row's own arguments go last, so a row can put options before its PDF, as the page
      // range row does.
      args.insert(args.end(), c.args.begin(), c.args.end());
      EXPECT_EQ(Run(args), c.status);
      if (c.error.empty()) {
        EXPECT_EQ(err_, "");
        // The whole summary must match this pattern; the folder, the byte count and the seconds
        // stay open because they vary between runs and modes.
        EXPECT_THAT(out_, MatchesRegex(".*out\\.prn: 1 page, [0-9]+ bytes, [0-9]+\\.[0-9] s\n"));
        EXPECT_TRUE(std::filesystem::exists(out));
      } else {
        EXPECT_EQ(err_, "pdfprint: " + c.error + "\n");
        EXPECT_EQ(out_, "");
        EXPECT_FALSE(std::filesystem::exists(out));
      }
    }
  }
}

TEST_F(CommandTest, ModeTakesRasterOrVector) {
  const std::string good = Put("good.pdf", pptest::MinimalPdf(false));
  EXPECT_EQ(Run({"--mode", "ink", good}), kExitUsage);
  EXPECT_EQ(err_, "pdfprint: unknown value 'ink' for --mode (one of: raster, vector)\n");
  EXPECT_EQ(Run({"--help"}), kExitPrinted);
  EXPECT_THAT(out_, ::testing::HasSubstr("--mode NAME"));
  // The --mode entry of the help: its values, then vector as the default.
  const std::string entry = out_.substr(out_.find("--mode NAME"));
  // The default must stand on the line right after the values, with only its indentation left
  // free. Cutting the help at the option's name keeps the entries before it from matching.
  EXPECT_THAT(entry, ::testing::ContainsRegex("values: raster, vector\n +default: vector\n"));
}

TEST_F(CommandTest, WithoutAModePagesGoAsTheirOwnDrawing) {
  // A blue rectangle: a Rectangle operator in vector mode, an image of it
  // in raster mode.
  const std::string pdf = Put("rect.pdf", pptest::PdfOfObjects({
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
      "<< /Length 25 >>\nstream\n0 0 1 rg 20 20 100 50 re f\nendstream"}));
  const struct {
    std::vector<std::string> mode;
    bool rectangle, image;
  } cases[] = {{{}, true, false}, {{"--mode", "vector"}, true, false}, {{"--mode", "raster"}, false, true}};
  for (const auto& c : cases) {
    // The value follows "--mode" at index 1; the row without a mode has no such element and needs
    // a label of its own.
    SCOPED_TRACE(c.mode.empty() ? "no --mode" : c.mode[1]);
    std::vector<std::string> args = c.mode;
    args.insert(args.end(), {"-o", File("rect.prn"), pdf});
    // A failed print ends the test here, as the job file read next could be missing or left from
    // the row before.
    ASSERT_EQ(Run(args), kExitPrinted) << err_;
    const std::string bytes = Read(File("rect.prn"));
    const std::vector<std::string> ops =
        pxl::FormatOperators(pxl::ReadJob({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
    auto any = [&](const char* name) {
      // Only the start of the operator's text is compared; the space that ends each searched name
      // keeps out longer operator names beginning with the same letters.
      return std::any_of(ops.begin(), ops.end(), [&](const std::string& op) { return op.rfind(name, 0) == 0; });
    };
    // Finding the wanted operator is not enough: the other one must be absent, or a page sent both
    // ways would pass.
    EXPECT_EQ(any("Rectangle "), c.rectangle);
    EXPECT_EQ(any("BeginImage "), c.image);
  }
}

}  // namespace
