// The print's budget of processor time and memory: small crafted files that
// hide their work where no count of operators sees it (in decoders,
// functions, each operator's cost, the file's own objects) end within their
// budget with one line and nothing left behind; real documents print well
// within the default; the option raises and lifts it; a print the kernel
// kills for memory says so.
#include "pp_fixture.h"

#include "pp_budget.h"

#include <host_tools.h>

#include <gmock/gmock.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <time.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using pptest::CommandTest;
using pptest::Deflated;
using pptest::PageOf;
using pptest::StreamObject;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;

// Processor time the command's workers have taken so far (those ended).
double WorkersSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// A 4-byte big-endian number, and a JBIG2 segment of the embedded kind
// (no file header): number, type, no segments referred to, page 1, data.
std::string Be32(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
}
std::string Jbig2Segment(std::uint32_t number, char type, const std::string& data) {
  return Be32(number) + type + '\0' + '\1' + Be32(static_cast<std::uint32_t>(data.size())) + data;
}

// A JBIG2 image's data that declares a page, and a region on it coded
// arithmetically, of width x height pixels (a few hundred bytes whatever
// the size).
std::string Jbig2Declaring(std::uint32_t width, std::uint32_t height) {
  const std::string page = Be32(width) + Be32(height) + Be32(0) + Be32(0) + '\0' + '\0' + '\0';
  // Region: size, place, combination; generic region: template 0 with its
  // four adaptive pixels; then data the decoder reads past.
  const std::string region = Be32(width) + Be32(height) + Be32(0) + Be32(0) + '\0' + '\0' +
                             std::string("\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE", 8) +
                             std::string(600, '\0');
  return Jbig2Segment(0, 48, page) + Jbig2Segment(1, 38, region);
}

// A progressive JPEG of 16 x 16 pixels whose frame header says it is
// width x height.
std::string ProgressiveJpegDeclaring(int width, int height) {
  std::string jpeg = pptest::JpegOf(
      16, 16, 3, [](int y, unsigned char* row) { std::fill(row, row + 48, y * 16); }, true);
  for (std::size_t at = 2; at + 9 < jpeg.size();) {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    const std::size_t length =
        (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    if (marker == 0xC2) {
      jpeg[at + 5] = static_cast<char>(height >> 8);
      jpeg[at + 6] = static_cast<char>(height);
      jpeg[at + 7] = static_cast<char>(width >> 8);
      jpeg[at + 8] = static_cast<char>(width);
      break;
    }
    at += 2 + length;
  }
  return jpeg;
}

// A page drawing the image XObject `image` over 200 x 200 points.
std::string ImagePage(const std::string& image) {
  return PageOf("[0 0 612 792]", "q 200 0 0 200 0 0 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
                {image});
}

// A one-page PDF whose page object (packed in an object stream) is
// `head`, `count` copies of `unit`, then `tail`; its content fills a
// square (object 3).
std::string PackedPage(const std::string& head, std::size_t count, const std::string& unit,
                       const std::string& tail) {
  return pptest::PdfWithPackedObject(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
       StreamObject("", "0 0 10 10 re f")},
      5, head, count, unit, tail);
}

// A page whose image's decoding array holds 20 million numbers: seconds
// and hundreds of megabytes to read, in a file of a few hundred bytes.
std::string DecodeOfMillions() {
  return pptest::PdfWithPackedObject(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im 5 "
       "0 R >> >> /Contents 4 0 R >>",
       StreamObject("", "q 200 0 0 200 0 0 cm /Im Do Q"),
       StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8 /Decode 7 0 R",
                    "\x01\x40\x80\xC0")},
      7, "[", 10'000'000, "0 1 ", "]");
}

// A page object after 1 GiB of spaces: seconds of reading, little memory.
std::string PageAfterSpaces() {
  return PackedPage("", std::size_t{1} << 30, " ",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
}

class BudgetTest : public CommandTest {
 protected:
  // Runs the command under a limit on its address space of `mebibytes`,
  // as ulimit -v sets it: a program of its own, the limit set before it
  // starts. The address sanitizer reserves terabytes of address space as
  // a program starts, and none starts under such a limit: in the checked
  // build the command runs in a child of the test whose address space may
  // grow `mebibytes` beyond what it holds (the sanitizer's reservations,
  // which make the most of it). Answers its exit status, its lines in err_.
  int RunUnderMemoryLimit(std::uint64_t mebibytes, std::vector<std::string> args) {
    if (!pptest::kAddressSpaceShadowed) {
      Setting setting;
      setting.limits.push_back({RLIMIT_AS, mebibytes << 20});
      const Ended ended = RunProgram(args, setting);
      err_ = ended.err;
      return ended.exited ? ended.status : -1;
    }
    int pipe[2];
    if (::pipe(pipe) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe[0]);
      long pages = 0;
      std::ifstream("/proc/self/statm") >> pages;
      rlimit limit{};
      ::getrlimit(RLIMIT_AS, &limit);
      limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                       (mebibytes << 20);
      int status = 125;
      if (::setrlimit(RLIMIT_AS, &limit) == 0) status = Run(std::move(args));
      const std::string report = static_cast<char>(status) + err_;
      [[maybe_unused]] const ssize_t written = ::write(pipe[1], report.data(), report.size());
      ::_exit(0);
    }
    ::close(pipe[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
      report.append(buffer, static_cast<size_t>(got));
    ::close(pipe[0]);
    int ended = 0;
    if (child < 0 || ::waitpid(child, &ended, 0) != child || !WIFEXITED(ended) || report.empty())
      return -1;
    err_ = report.substr(1);
    return report[0];
  }

  // A system root's first print lists the installed fonts (a second and
  // more of a checked build on a loaded machine, counted to opening): a
  // blank page printed before keeps the list, as any user's earlier print
  // does, so that a test's budget meets its page alone.
  void PrintOnceBefore() {
    ASSERT_EQ(Run({"--mode", "raster", "-o", File("first.prn"),
                   Put("blank.pdf", PageOf("[0 0 612 792]", ""))}),
              kExitPrinted)
        << err_;
    fs::remove(File("first.prn"));
    fs::remove(File("blank.pdf"));
  }

  // The arguments that print as `args` do, under `budget`.
  static std::vector<std::string> Within(const std::string& budget, std::vector<std::string> args) {
    args.insert(args.begin(), {"--budget", budget});
    return args;
  }
  // The folders a print may leave something in: the test's files (the PDF
  // alone) and the spooler's jobs (none).
  void ExpectNothingLeft(const std::string& pdf) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(files_))
      files.push_back(entry.path().filename().string());
    EXPECT_THAT(files, ::testing::ElementsAre(fs::path(pdf).filename().string()));
    // (No folder of jobs: no job was ever begun.)
    std::vector<std::string> spooled;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Root() / "sysroot" / "spool" / "jobs", ec))
      if (entry.path().filename() != "next-id") spooled.push_back(entry.path().filename().string());
    EXPECT_THAT(spooled, ::testing::IsEmpty());
  }
};

// Each file is small and asks far more of a print than any count of its
// operators shows: the print ends with the line naming its page, exit
// status 1, no job file and nothing spooled, within a few budgets of
// processor time, on each road the file holds. The rows run with a budget
// of 512 MiB and of at least 1 s a part, what the sample takes to print
// whole (all its parts) on the slowest road as measured here: a slow or
// loaded machine (a checked build) is given as much time as it needs. (Inline images
// declaring billions of pixels are the page limits' to refuse, at the
// default budget: APageBeyondWhatAJobNeedsIsRefusedAsTooLarge.)
TEST_F(BudgetTest, CraftedFilesEndWithinTheBudgetOnEveryRoad) {
  double sample = 0;
  for (const auto& road : kRoads) {
    const double before = WorkersSeconds();
    ASSERT_EQ(Run(Within("none", OnRoad(road, PDFPRINT_SAMPLE))), kExitPrinted) << err_;
    sample = std::max(sample, WorkersSeconds() - before);
    fs::remove(File("out.prn"));
  }
  const int seconds = std::max(1, static_cast<int>(std::ceil(sample)));
  const std::string small = std::to_string(seconds) + ",512";
  // The budget's own control: a real document prints within it.
  for (const auto& road : kRoads) {
    SCOPED_TRACE(road[1]);
    ASSERT_EQ(Run(Within(small, OnRoad(road, PDFPRINT_SAMPLE))), kExitPrinted) << err_;
    fs::remove(File("out.prn"));
  }

  const std::string helvetica =
      "<< /Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  std::string glyphs = "BT /F 800 Tf ";
  for (int i = 0; i < 10000; ++i) glyphs += "0 0 Td (W) Tj ";
  std::string fills = "0.5 g ", underMask = "/M gs 0 0 1 rg ", shadings, masks;
  for (int i = 0; i < 100; ++i) fills += "0 0 612 792 re f ";
  for (int i = 0; i < 10; ++i) underMask += "0 0 612 792 re f ";
  for (int i = 0; i < 1000; ++i) shadings += "/Sh sh ";
  for (int i = 0; i < 96; ++i) masks += "q 612 0 0 792 0 0 cm /Im Do Q ";
  const std::string image = "/Type /XObject /Subtype /Image /Width 10 /Height 10 ";

  const std::vector<std::string> everyRoad = {"raster", "vector", "ps"};
  const struct {
    const char* name;
    std::string pdf;
    std::vector<std::string> roads;  // those it holds (the others print it cheaply)
  } cases[] = {
      {"stitching functions 40 deep, each naming the next twice", pptest::EndlessPagePdf(),
       everyRoad},
      {"a JBIG2 image of 10 x 10 whose data declares 65000 x 65000",
       ImagePage(StreamObject(image + "/ImageMask true /Filter /JBIG2Decode",
                              Jbig2Declaring(65000, 65000))),
       everyRoad},
      {"CCITT data declaring 2^28 columns",
       ImagePage(StreamObject(image + "/ImageMask true /Filter /CCITTFaxDecode /DecodeParms << /K "
                                      "-1 /Columns 268435456 /Rows 10 >>",
                              std::string(64, '\0'))),
       everyRoad},
      {"a progressive JPEG whose frame declares 30000 x 30000",
       ImagePage(
           StreamObject(image + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                        ProgressiveJpegDeclaring(30000, 30000))),
       everyRoad},
      {"1000 page-size shadings",
       PageOf("[0 0 612 792]", shadings, "<< /Shading << /Sh 5 0 R >> >>",
              {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 792] /Function << "
               "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] "
               ">>"}),
       {"raster", "vector"}},
      {"10000 glyphs of 800 points", PageOf("[0 0 612 792]", glyphs + "ET", helvetica), {"raster"}},
      {"100 page-size fills", PageOf("[0 0 612 792]", fills), {"raster"}},
      {"10 page fills under a soft mask",
       PageOf("[0 0 612 792]", underMask,
              "<< /ExtGState << /M << /SMask << /S /Luminosity /G 5 0 R >> >> >> >>",
              {StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S "
                            "/Transparency /CS /DeviceGray >>",
                            "0.5 g 0 0 612 792 re f")}),
       {"raster", "vector"}},
      {"an image mask of 16384 x 16384 drawn 96 times",
       PageOf("[0 0 612 792]", masks, "<< /XObject << /Im 5 0 R >> >>",
              {StreamObject("/Type /XObject /Subtype /Image /Width 16384 /Height 16384 /ImageMask "
                            "true /Filter /FlateDecode",
                            Deflated(16384 * 16384 / 8, "\x55"))}),
       everyRoad},
      {"50 million integers in the page dictionary",
       PackedPage("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R /A [",
                  50'000'000, "0 ", "] >>"),
       everyRoad},
      {"/Contents naming one stream 5 million times",
       PackedPage("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [", 5'000'000,
                  "3 0 R ", "] >>"),
       everyRoad},
      {"20 million empty arrays in the page dictionary",
       PackedPage("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R /A [",
                  20'000'000, "[]", "] >>"),
       everyRoad},
      {"an object after 1 GiB of spaces", PageAfterSpaces(), everyRoad},
      {"an image /Decode of 20 million numbers", DecodeOfMillions(), everyRoad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = Put("crafted.pdf", c.pdf);
    for (const auto& road : kRoads) {
      if (std::find(c.roads.begin(), c.roads.end(), road[1]) == c.roads.end()) continue;
      SCOPED_TRACE(road[1]);
      const double before = WorkersSeconds();
      EXPECT_EQ(Run(Within(small, OnRoad(road, pdf))), kExitFailed);
      EXPECT_LT(WorkersSeconds() - before, 10.0 * seconds) << "processor time of the print";
      EXPECT_THAT(err_, StartsWith("pdfprint: page 1 is too large: "));
      EXPECT_THAT(err_, EndsWith(" (--budget gives more)\n"));
      EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
      ExpectNothingLeft(pdf);
    }
  }
}

// A scanned page as a scanner makes it: an A4 page of one JPEG image of
// 200 dpi, in colour or gray (`components` 3 or 1).
std::string ScannedPage(int components) {
  return PageOf(
      "[0 0 595 842]", "q 595 0 0 842 0 0 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
      {StreamObject("/Type /XObject /Subtype /Image /Width 1654 /Height 2339 /ColorSpace " +
                        std::string(components == 1 ? "/DeviceGray" : "/DeviceRGB") +
                        " /BitsPerComponent 8 /Filter /DCTDecode",
                    pptest::JpegOf(1654, 2339, components, [=](int y, unsigned char* row) {
                      for (int x = 0; x < 1654 * components; ++x)
                        row[x] = static_cast<unsigned char>((x * 7 + y * 3) % 256);
                    }))});
}

// The real documents of the tests and the benchmarks (the pages the
// benchmarks print of the long ones, and the heaviest), the text
// benchmark's documents and scanned pages as a scanner makes them print on
// every road at the default budget, each print within a quarter of one
// part's time.
TEST_F(BudgetTest, RealDocumentsPrintWellWithinTheDefault) {
  struct Document {
    std::string path;
    std::string pages;  // empty: all
  };
  std::vector<Document> documents = {
      {PDFPRINT_SAMPLE, ""},
      {"/usr/share/cups/data/default-testpage.pdf", ""},
      {"/usr/share/cups/data/form_english.pdf", ""},
      {"/usr/share/doc/ghostscript/GS9_Color_Management.pdf", "1-3,19,21"},
      {Put("scanned-colour.pdf", ScannedPage(3)), ""},
      {Put("scanned-gray.pdf", ScannedPage(1)), ""},
  };
  // The text benchmark's documents, made by its own maker.
  const vorn::testing::CommandRun made = vorn::testing::RunCommand(
      "ASAN_OPTIONS=detect_leaks=0 '" + std::string(PDFPRINT_MAKE_TEXT_PDFS) + "' '" +
      files_.string() + "'");
  ASSERT_EQ(made.status, 0) << made.output;
  for (const char* text : {"manual.pdf", "small.pdf", "scripts.pdf", "basefonts.pdf"})
    documents.push_back({File(text), "1-3"});
  // The benchmarks' other long documents, where they are installed.
  for (const char* more : {"/usr/share/doc/libtasn1-doc/libtasn1.pdf",
                           "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"})
    if (fs::exists(more)) documents.push_back({more, "1-3"});
  for (const Document& d : documents) {
    SCOPED_TRACE(d.path);
    ASSERT_TRUE(fs::exists(d.path));
    for (const auto& road : kRoads) {
      SCOPED_TRACE(road[1]);
      std::vector<std::string> args = OnRoad(road, d.path);
      if (!d.pages.empty()) args.insert(args.begin(), {"--pages", d.pages});
      const double before = WorkersSeconds();
      EXPECT_EQ(Run(args), kExitPrinted) << err_;
      EXPECT_LT(WorkersSeconds() - before, kBudgetSeconds / 4);
      fs::remove(File("out.prn"));
    }
  }
}

// The option raises the budget or lifts it, its time and its memory each:
// a page whose image's decoding array takes seconds and hundreds of
// megabytes to read is refused under a budget it is past, and printed
// under one it keeps to. Past a second the print is refused for its time
// while it opens or on its page, whichever the machine's speed makes it:
// the document is read at both.
TEST_F(BudgetTest, TheOptionRaisesAndLiftsTheBudget) {
  const std::string pdf = Put("decode.pdf", DecodeOfMillions());
  const struct {
    const char* budget;
    const char* line;  // empty: it prints; else how the line ends
  } cases[] = {
      {"1", ": more than 1 s of processor time (--budget gives more)"},
      {"60,256", "page 1 is too large: more than 256 MiB of memory (--budget gives more)"},
      {"60,2048", ""},
      {"none,2048", ""},
      {"none", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.budget);
    const int status = Run({"--mode", "vector", "--budget", c.budget, "-o", File("out.prn"), pdf});
    if (*c.line == 0) {
      EXPECT_EQ(status, kExitPrinted) << err_;
      EXPECT_TRUE(fs::exists(File("out.prn")));
      fs::remove(File("out.prn"));
    } else {
      EXPECT_EQ(status, kExitFailed);
      EXPECT_THAT(err_, StartsWith("pdfprint: "));
      EXPECT_THAT(err_, EndsWith(std::string(c.line) + "\n"));
      EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
      ExpectNothingLeft(pdf);
    }
  }
}

// An allocation refused while a page is drawn (a limit on the address
// space, as ulimit -v sets) ends the page with the line of a page too
// large, exit status 1 and no job, on every road: not a page printed with
// its image left out or called damaged, not an abort or a crash. The sample
// prints under the same limit.
TEST_F(BudgetTest, MemoryTheSystemRefusesEndsThePageAsTooLarge) {
  // A full-page picture of 12000 x 12000 RGB pixels, all red: 432 MB
  // decoded, a few hundred kilobytes deflated.
  const std::string picture =
      PageOf("[0 0 612 792]", "q 612 0 0 792 0 0 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
             {StreamObject("/Type /XObject /Subtype /Image /Width 12000 /Height 12000 /ColorSpace "
                           "/DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                           Deflated(std::size_t{12000} * 12000 * 3, std::string("\xFF\0\0", 3)))});
  // The command's whole address space as a program: the sample prints on
  // every road from some 80 MiB up, the picture needs 180 MiB and more on
  // one road (poppler draws it a few rows at a time). In the checked build,
  // above what the sanitizer reserves.
  constexpr std::uint64_t kLimit = pptest::kAddressSpaceShadowed ? 200 : 128;
  // Both printers are installed before the limit.
  for (const auto& road : {kRoads[0], kRoads[2]})
    ASSERT_EQ(Run(OnRoad(road, PDFPRINT_SAMPLE)), kExitPrinted) << err_;
  for (const auto& road : kRoads) {
    SCOPED_TRACE(road[1]);
    ASSERT_EQ(RunUnderMemoryLimit(kLimit, OnRoad(road, PDFPRINT_SAMPLE)), kExitPrinted) << err_;
    fs::remove(File("out.prn"));
  }
  // A progressive JPEG whose frame says 12000 x 12000: its decoder asks
  // for the coefficients of the whole image at once (864 MB).
  const std::string progressive =
      ImagePage(StreamObject("/Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace "
                             "/DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                             ProgressiveJpegDeclaring(12000, 12000)));
  const std::pair<const char*, std::string> pages[] = {{"picture.pdf", picture},
                                                       {"progressive.pdf", progressive}};
  for (const auto& [name, bytes] : pages) {
    SCOPED_TRACE(name);
    const std::string pdf = Put(name, bytes);
    for (const auto& road : kRoads) {
      SCOPED_TRACE(road[1]);
      EXPECT_EQ(RunUnderMemoryLimit(kLimit, OnRoad(road, pdf)), kExitFailed);
      EXPECT_EQ(err_, "pdfprint: page 1 is too large: more memory than the system gives\n");
      ExpectNothingLeft(pdf);
    }
    fs::remove(pdf);
  }
}

// Processor time of this process, all its threads.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Each part of a print (opening the document, each page, finishing) has
// its budget once, however often the print comes back to it: a page read
// for its limits and fonts, for the document's colour profile and then
// drawn spends one page's time in all. Each row is what a print's worker
// does, part after part, each spending so much of its own processor time
// (not of the clock's); the budget is 1 s.
TEST_F(BudgetTest, EachPartOfAPrintHasItsBudgetOnce) {
  struct Step {
    int part;
    double seconds;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    const char* line;  // empty: within the budget
  } cases[] = {
      {"one page read, its profile searched, drawn: 1.2 s",
       {{1, 0.4}, {kPartOpening, 0}, {1, 0.4}, {kPartOpening, 0}, {1, 0.4}, {kPartFinishing, 0}},
       "page 1 is too large: more than 1 s of processor time (--budget gives more)"},
      {"two pages of 0.6 s each, read and drawn apart",
       {{1, 0.3}, {2, 0.3}, {kPartOpening, 0}, {1, 0.3}, {2, 0.3}, {kPartFinishing, 0}},
       ""},
      {"opening, come back to after the pages were read: 1.2 s",
       {{kPartOpening, 0.6}, {1, 0}, {kPartOpening, 0.6}, {1, 0}},
       "doc.pdf: too large to open: more than 1 s of processor time (--budget gives more)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, err;
    const int status = pp_RunWatched(PrintBudget{1, 0}, "doc.pdf", out, err,
                                     [&c](std::ostream&, std::ostream&) {
                                       for (const Step& step : c.steps) {
                                         pp_BudgetPart(step.part);
                                         const double until = ProcessSeconds() + step.seconds;
                                         while (ProcessSeconds() < until) {}
                                       }
                                       return kExitPrinted;
                                     },
                                     {});
    EXPECT_EQ(status, *c.line == 0 ? kExitPrinted : kExitFailed);
    EXPECT_EQ(err.str(), *c.line == 0 ? std::string() : "pdfprint: " + std::string(c.line) + "\n");
  }
}

// The document's colour profile is looked for in the pages printed alone:
// a page not printed whose resources take seconds and far more than the
// memory given to read is not read. The memory, not the time, tells: a
// loaded machine may take more than any fixed time to open the document.
TEST_F(BudgetTest, OnlyThePagesPrintedAreRead) {
  const std::string pdf = Put(
      "heavy-second-page.pdf",
      pptest::PdfWithPackedObject(
          {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 7 0 R /Contents 5 0 R "
           ">>",
           StreamObject("", "0 0 10 10 re f")},
          7, "<< /A [", 50'000'000, "0 ", "] >>"));
  for (const auto& road : kRoads) {
    SCOPED_TRACE(road[1]);
    std::vector<std::string> args = OnRoad(road, pdf);
    args.insert(args.begin(), {"--pages", "1"});
    EXPECT_EQ(Run(Within("none,512", args)), kExitPrinted) << err_;
    fs::remove(File("out.prn"));
  }
}

// A page's time grows with the pixels its resolution draws: the budget
// given holds at 600 dpi, four times it at 1200. The budget is twice what
// a whole print of a blank page takes on this machine and build (at least
// a second): the document is opened within it however loaded the machine
// is (a checked build may take more than a second to open), and the
// endless page alone meets it.
TEST_F(BudgetTest, ThePageTimeGrowsWithTheResolution) {
  const std::string blank = Put("blank.pdf", pptest::MinimalPdf(false));
  const double before = WorkersSeconds();
  ASSERT_EQ(Run(Within("none", {"--mode", "raster", "-o", File("out.prn"), blank})), kExitPrinted)
      << err_;
  const int seconds = std::max(1, static_cast<int>(std::ceil(2 * (WorkersSeconds() - before))));
  fs::remove(File("out.prn"));
  fs::remove(blank);

  const std::string pdf = Put("endless.pdf", pptest::EndlessPagePdf());
  const struct {
    const char* resolution;
    int times;  // the budget's seconds a page has
  } cases[] = {{"600", 1}, {"1200", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    EXPECT_EQ(Run(Within(std::to_string(seconds),
                         {"--mode", "raster", "-r", c.resolution, "-o", File("out.prn"), pdf})),
              kExitFailed);
    EXPECT_EQ(err_, "pdfprint: page 1 is too large: more than " +
                        std::to_string(seconds * c.times) +
                        " s of processor time (--budget gives more)\n");
    ExpectNothingLeft(pdf);
  }
}

// A print killed from outside (SIGKILL from another process, not the
// kernel's out-of-memory killer) says so, in one line, and leaves nothing.
TEST_F(BudgetTest, APrintKilledFromOutsideSaysSo) {
  // Endless work on the page, and little memory: the worker runs until it
  // is killed, however late the killer comes (the budget's minute only
  // ends a test whose killer never came).
  const std::string pdf = Put("endless.pdf", pptest::EndlessPagePdf());
  // The worker is this process's only child while the print runs.
  std::atomic<bool> done = false;
  std::thread killer([&] {
    const std::string children = "/proc/self/task/" + std::to_string(::getpid()) + "/children";
    while (!done) {
      pid_t child = 0;
      if (std::ifstream(children) >> child) {
        ::kill(child, SIGKILL);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const int status = Run({"--budget", "60,1024", "-o", File("out.prn"), pdf});
  done = true;
  killer.join();
  EXPECT_EQ(status, kExitFailed);
  EXPECT_THAT(err_, HasSubstr(" cannot be "));
  EXPECT_THAT(err_, EndsWith(": the print was stopped from outside (killed)\n"));
  EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
  ExpectNothingLeft(pdf);
}

// Processor time a process has taken (user and system), from its stat;
// -1 once it is gone. `state` is its state letter ('Z': ended, not yet
// waited for).
double ProcessTime(pid_t pid, char* state) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  fields >> *state;
  unsigned long long user = 0, system = 0;
  for (int i = 0; i < 10; ++i) fields >> field;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A command stopped (SIGSTOP) cannot watch its print: its worker keeps to
// the budget by itself and ends within it; the command, let go on, says
// the page was too large. The command runs as a program; it is stopped
// once its worker has spent one and a half seconds, past the opening of
// the document and well within the page's 4 s (its work is endless).
TEST_F(BudgetTest, AStoppedCommandsWorkerKeepsToItsBudget) {
  ASSERT_NO_FATAL_FAILURE(PrintOnceBefore());
  const std::string pdf = Put("endless.pdf", pptest::EndlessPagePdf());
  const std::string errors = File("stderr.txt");
  const std::vector<std::string> args = {
      PDFPRINT_COMMAND, "--sysroot", (Root() / "sysroot").string(), "--budget", "4", "-o",
      File("out.prn"),  pdf};
  const pid_t command = pptest::StartCommand(args, errors);
  ASSERT_GT(command, 0);
  // The generous times below only end a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  pid_t worker = 0;
  char state = 0;
  const std::string children =
      "/proc/" + std::to_string(command) + "/task/" + std::to_string(command) + "/children";
  while (std::chrono::steady_clock::now() < deadline) {
    if (worker == 0) std::ifstream(children) >> worker;
    if (worker != 0 && ProcessTime(worker, &state) >= 1.5) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(worker, 0);
  ::kill(command, SIGSTOP);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    ended = ProcessTime(worker, &state) < 0 || state == 'Z';
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ended) ::kill(worker, SIGKILL);
  ::kill(command, SIGCONT);
  int status = 0;
  ASSERT_EQ(::waitpid(command, &status, 0), command);
  EXPECT_TRUE(ended) << "the worker ran on while its command was stopped";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitFailed) << status;
  EXPECT_EQ(
      Read(errors),
      "pdfprint: page 1 is too large: more than 4 s of processor time (--budget gives more)\n");
  fs::remove(errors);
  ExpectNothingLeft(pdf);
}

// A command killed while it writes its job (SIGKILL: nothing of it runs
// after) leaves its hidden temporary job file in the output's folder: the
// next print on the system root takes it away, whatever folder it prints
// into.
TEST_F(BudgetTest, AKilledCommandsHiddenJobFileGoesWithTheNextPrint) {
  std::string shadings;
  for (int i = 0; i < 1000; ++i) shadings += "/Sh sh ";
  const std::string pdf =
      Put("slow.pdf",
          PageOf("[0 0 612 792]", shadings, "<< /Shading << /Sh 5 0 R >> >>",
                 {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 792] /Function << "
                  "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true "
                  "true] >>"}));
  const fs::path away = files_ / "away";
  fs::create_directories(away);
  // The hidden file appears once the job is begun.
  const auto hidden = [&away] {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(away))
      if (entry.path().filename().string()[0] == '.') names.push_back(entry.path());
    return names;
  };
  // The command's worker lets go of the file and of its note on the system
  // root (each held locked while a print writes).
  ASSERT_TRUE(pptest::KillOnceBegun(
      {PDFPRINT_COMMAND, "--sysroot", (Root() / "sysroot").string(), "--budget", "none", "--mode",
       "raster", "-o", (away / "out.prn").string(), pdf},
      [&] { return !hidden().empty(); },
      [&] {
        std::vector<fs::path> files = hidden();
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Root() / "sysroot" / "pdfprint-job-files", ec))
          files.push_back(e.path());
        return files;
      }));
  ASSERT_EQ(hidden().size(), 1u);

  ASSERT_EQ(Run({"-o", File("out.prn"), PDFPRINT_SAMPLE}), kExitPrinted) << err_;
  EXPECT_THAT(hidden(), ::testing::IsEmpty());
  EXPECT_FALSE(fs::exists(away / "out.prn"));
}

// The files under `folder`, by their paths within it.
std::set<std::string> FilesUnder(const fs::path& folder) {
  std::set<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (!it->is_directory()) files.insert(fs::relative(it->path(), folder).string());
  return files;
}

// A print interrupted halfway, its job begun and spooled (Ctrl-C, which
// reaches the command and its worker alike; a kill of the command; the
// terminal closing), takes away its hidden job file, its spooled job and
// whatever else it made on the system root, and ends as the signal says,
// without a line. Its second page never ends: only the signal ends it.
TEST_F(BudgetTest, AnInterruptedPrintLeavesNothing) {
  const std::string pdf = Put("endless.pdf", pptest::EndlessPagePdf(true));
  // Both printers installed, as by a user's earlier prints.
  for (const auto& road : {kRoads[0], kRoads[2]}) {
    ASSERT_EQ(Run(OnRoad(road, PDFPRINT_SAMPLE)), kExitPrinted) << err_;
    fs::remove(File("out.prn"));
  }
  const fs::path sysroot = Root() / "sysroot";
  const std::set<std::string> before = FilesUnder(sysroot);
  const struct {
    int signal;
    bool group;  // to the command's process group, as Ctrl-C and a closed terminal send it
    std::vector<std::string> road;
  } cases[] = {
      {SIGINT, true, kRoads[0]},
      {SIGTERM, false, kRoads[2]},
      {SIGHUP, true, kRoads[1]},
      {SIGHUP, false, kRoads[0]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.group ? " to the group " : " ") + c.road[1]);
    std::vector<std::string> args = {PDFPRINT_COMMAND, "--sysroot", sysroot.string(), "--budget",
                                     "none"};
    args.insert(args.end(), c.road.begin(), c.road.end());
    args.insert(args.end(), {"-o", File("out.prn"), pdf});
    const fs::path errors = Root() / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A shell's job: a group of its own, the signals' default actions.
      ::setpgid(0, 0);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
      const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, STDERR_FILENO);
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    ::setpgid(pid, pid);  // (the group is there before any signal is sent to it)
    // Until the job file is begun and the job spooled (a guard against a
    // command that never comes, not a verdict).
    const auto begun = [&] {
      bool hidden = false, spooled = false;
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(files_, ec))
        hidden = hidden || e.path().filename().string().starts_with(".out.prn");
      for (const auto& e : fs::directory_iterator(sysroot / "spool" / "jobs", ec))
        spooled = spooled || e.path().extension() == ".spl";
      return hidden && spooled;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!begun() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(begun());
    ::kill(c.group ? -pid : pid, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(Read(errors), "");
    fs::remove(errors);
    ExpectNothingLeft(pdf);
    EXPECT_EQ(FilesUnder(sysroot), before);
  }
}

}  // namespace
