// Print-command runs on a system in trouble: a full disk, a limit on file
// sizes, an output that is a device. Each ends with one line that says
// what went wrong and where, and nothing is left in the wrong place.
#include "pp_fixture.h"
#include "pp_limits.h"
#include "pp_ps.h"

#include <platform/control.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using pptest::CommandTest;
using pptest::Deflated;
using pptest::PageOf;
using pptest::StreamObject;
using pptest::WithoutTimes;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

// The driver keeps the pages of a raster job in a working file on the
// system's disk and asks, in a box nobody here answers, to free space when
// that disk is full. The print ends all the same, saying so.
TEST_F(CommandTest, AFullDiskEndsThePrintInEitherModeSayingSo) {
  // The sample's page images (raster mode): a job far over the limit.
  const std::string out = File("out.prn");
  ASSERT_EQ(Run({"--mode", "raster", "-o", out, PDFPRINT_SAMPLE}), kExitPrinted) << err_;
  fs::remove(out);
  for (const char* mode : {"raster", "vector"}) {
    SCOPED_TRACE(mode);
    int failed = 0;
    for (std::uint64_t free : {0u, 4096u, 16384u}) {
      SCOPED_TRACE(free);
      ctl::ClearMessageBoxCalls();
      ctl::SetDiskFreeBytes(free);
      const int status = Run({"--mode", mode, "-o", out, PDFPRINT_SAMPLE});
      ctl::SetDiskFreeBytes(std::nullopt);
      if (status == kExitPrinted) continue;  // the job fitted
      ++failed;
      EXPECT_EQ(status, kExitFailed);
      EXPECT_THAT(err_, HasSubstr(": the disk is full (the job is spooled in " +
                                  (Root() / "sysroot" / "spool" / "jobs").string() + ")\n"));
      EXPECT_THAT(err_, Not(HasSubstr("Windows error")));
      EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
      EXPECT_LE(ctl::MessageBoxCalls().size(), 9u);
      EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_GT(failed, 0);
  }
}

// A limit on file sizes (ulimit -f) fails the print with a line, where it
// would otherwise kill the command: one wording on every road and for
// every PDF, whichever file met the limit (the job, the driver's or the
// PostScript core's working files, a file of the printer being installed).
TEST_F(CommandTest, ALimitOnFileSizesFailsThePrintWithALine) {
  // Real PDFs that Debian packages ship; no one here wrote them.
  const std::string colorManagement = "/usr/share/doc/ghostscript/GS9_Color_Management.pdf";
  const std::string form = "/usr/share/cups/data/form_english.pdf";
  const struct {
    const char* name;
    std::vector<std::string> args;  // the road and the PDF's pages
    std::string pdf;
    rlim_t kib;
    bool freshRoot = false;  // the printer is installed under the limit
    int times = 1;           // runs: what the limit meets may differ from run to run
    // clang-format off
  } cases[] = {
      // The sample's page images: a job far over the limit.
      {"raster sample", {"--mode", "raster"}, PDFPRINT_SAMPLE, 64},
      {"raster, many pages", {"--mode", "raster", "--pages", "1-3"}, colorManagement, 64},
      {"vector, many pages", {"--mode", "vector", "--pages", "1-3"}, colorManagement, 16},
      {"PostScript, many pages", {"--driver", "ps", "--pages", "1-3"}, colorManagement, 16},
      {"PostScript, many pages, larger limit", {"--driver", "ps", "--pages", "1-3"}, colorManagement, 64},
      {"PostScript form", {"--driver", "ps"}, form, 64},
      // The core's working file of pages meets the limit within a page.
      {"PostScript sample, page cut in its working file", {"--driver", "ps"}, PDFPRINT_SAMPLE, 8, false, 3},
      {"PostScript sample, larger page cut", {"--driver", "ps"}, PDFPRINT_SAMPLE, 12, false, 3},
      {"PostScript, fifth page cut", {"--driver", "ps", "--pages", "1-5"}, colorManagement, 48, false, 3},
      {"PCL XL printer installed", {"--mode", "vector"}, form, 16, true},
      {"PostScript printer installed", {"--driver", "ps"}, form, 16, true},
  };
  // clang-format on
  // Both printers installed without a limit.
  const std::string blank = Put("blank.pdf", pptest::MinimalPdf(false));
  for (const char* driver : {"pclxl", "ps"})
    ASSERT_EQ(Run({"--driver", driver, "-o", File("installed.prn"), blank}), kExitPrinted) << err_;
  const std::string out = File("out.prn");
  int row = 0;
  for (const auto& c : cases)
    for (int run = 0; run < c.times; ++run) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(run);
      std::vector<std::string> args = c.args;
      if (c.freshRoot)
        args.insert(args.end(), {"--sysroot", (files_ / ("root" + std::to_string(row))).string()});
      ++row;
      args.insert(args.end(), {"-o", out, c.pdf});
      rlimit was{};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
      rlimit limit = was;
      limit.rlim_cur = c.kib * 1024;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
      const int status = Run(args);
      ::setrlimit(RLIMIT_FSIZE, &was);
      EXPECT_EQ(status, kExitFailed);
      EXPECT_THAT(err_, ::testing::MatchesRegex(
                            "pdfprint: .+: file too large \\(a limit on file sizes\\)\n"));
      EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
      EXPECT_FALSE(fs::exists(out));
    }
}

// An output that is a character device or a FIFO takes the job as a
// stream; it is never replaced by a file.
TEST_F(CommandTest, AnOutputDeviceOrFifoTakesTheJobInPlace) {
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false, 2));
  ASSERT_EQ(Run({"-o", "/dev/null", pdf}), kExitPrinted) << err_;
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));

  const std::string fifo = File("printer");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  pptest::FifoReader reader(fifo, Root() / "received");
  const int status = Run({"-o", fifo, pdf});
  const std::string received = reader.Finish();
  EXPECT_EQ(status, kExitPrinted) << err_;
  EXPECT_EQ(received.rfind("\x1B%-12345X", 0), 0u);
  EXPECT_THAT(pptest::JobProblems({received.begin(), received.end()}), ::testing::IsEmpty());
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(std::distance(fs::directory_iterator(files_), fs::directory_iterator()), 2);
}

// A FIFO whose reader goes away halfway through the job ends the print
// with one line naming it, exit status 1, and leaves it a FIFO.
TEST_F(CommandTest, AFifoWhoseReaderGoesEndsThePrintWithALine) {
  const std::string fifo = File("printer");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The job of the sample's page images is far larger than the pipe holds.
  pptest::FifoReader reader(fifo, Root() / "received", 1);
  const int status = Run({"--mode", "raster", "-o", fifo, PDFPRINT_SAMPLE});
  reader.Finish();
  EXPECT_EQ(status, kExitFailed);
  EXPECT_EQ(err_, "pdfprint: " + fifo + ": nobody reads it any more (broken pipe)\n");
  struct stat info {};
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A command started by a program that ignores its children's ends (the
// setting passes to what it starts) still learns how the print ended: a
// failure is not reported as a print.
TEST_F(CommandTest, APrintStartedWithChildSignalsIgnoredEndsAsItDid) {
  const std::string pdf = Put("text.pdf", "hello, world\n");
  const auto previous = std::signal(SIGCHLD, SIG_IGN);
  for (const auto& road : kRoads) {
    SCOPED_TRACE(road[1]);
    std::signal(SIGCHLD, SIG_IGN);
    EXPECT_EQ(Run(OnRoad(road, pdf)), kExitFailed);
    EXPECT_THAT(err_, HasSubstr(": damaged or not a PDF"));
  }
  std::signal(SIGCHLD, previous);
}

// What a person typed comes back on one line, its control characters shown
// escaped; options the printer's rules do not allow together are a bad
// command line, with the status --help gives for one.
TEST_F(CommandTest, ErrorLinesShowControlCharactersAndRuleConflictsAreUsageErrors) {
  ASSERT_EQ(Run({"--help"}), kExitPrinted);
  ASSERT_THAT(
      out_, HasSubstr("2 for a bad command line\nor options the printer's rules refuse together"));
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false));
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--tray", "tray\n2\x1b[31m", pdf}, "unknown value 'tray\\n2\\x1b[31m' for --tray"},
      {{"--bogus\r\t\x7f", pdf}, "unknown option '--bogus\\r\\t\\x7f'"},
      {{"--tray", "tray2", pdf},
       "Paper Source: Tray 2 conflicts with Optional Paper Tray : Not Installed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.args), kExitUsage);
    EXPECT_THAT(err_, HasSubstr(c.line));
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_EQ(
        std::count_if(err_.begin(), err_.end() - 1,
                      [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; }),
        0);
  }
}

// The folder the spooler keeps a printer's stores in.
fs::path PrinterFolder(const fs::path& sysroot, const std::u16string& name) {
  const std::string wanted(name.begin(), name.end());  // the printers' names are ASCII
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(sysroot / "spool" / "printers", ec)) {
    const std::string folder = entry.path().filename().string();
    if (std::equal(folder.begin(), folder.end(), wanted.begin(), wanted.end(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return entry.path();
  }
  return {};
}

// A file of the system root damaged as a copy that stopped half-way
// leaves it: its first half, put in its place (a module this process still
// maps keeps its own bytes).
void CutInHalf(const fs::path& file) {
  ASSERT_TRUE(fs::exists(file)) << file;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::path cut = file;
  cut += ".cut";
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  fs::rename(cut, file);
}

// A damaged file of an installed printer (a module cut short, its
// description, its plug-in list, the spooler's store of its settings or of
// its printer data) would change or fail every print without a word: the
// command names the file, installs the printer again from the driver's
// files and prints the very job a sound installation prints.
TEST_F(CommandTest, ADamagedInstallationIsNamedAndInstalledAgain) {
  const fs::path sysroot = Root() / "sysroot";
  const fs::path drivers =
      sysroot / "c" / "Windows" / "System32" / "spool" / "drivers" / "x64" / "3";
  const struct {
    const char* name;
    bool postscript;
    fs::path file;      // in the driver directory, or else
    const char* store;  // in the printer's folder
  } cases[] = {
      {"graphics module cut in half", false, drivers / "pxlgfx.dll", nullptr},
      {"user-interface module cut in half", false, drivers / "pxlui.dll", nullptr},
      {"description cut", false, drivers / "M640XE.DDD", nullptr},
      {"description companion cut", false, drivers / "M640XE.DDC", nullptr},
      {"printer settings store damaged", false, {}, "printer.reg"},
      {"printer data store damaged", false, {}, "data.reg"},
      {"plug-in list damaged", true, drivers / "PSEXT.INI", nullptr},
      {"rendering plug-in cut in half", true, drivers / "psextrnd.dll", nullptr},
      {"PostScript printer data damaged", true, {}, "data.reg"},
      {"PostScript printer settings damaged", true, {}, "printer.reg"},
  };
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false, 1));
  const std::string out = File("out.prn");
  std::string sound[2];
  for (const bool postscript : {false, true}) {
    std::vector<std::string> args = {"-o", out, pdf};
    if (postscript) args.insert(args.begin(), {"--driver", "ps"});
    ASSERT_EQ(Run(args), kExitPrinted) << err_;
    sound[postscript] = Read(out);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-o", out, pdf};
    if (c.postscript) args.insert(args.begin(), {"--driver", "ps"});
    const fs::path file =
        c.store != nullptr
            ? PrinterFolder(sysroot, c.postscript ? kPsPrinterName : kPrinterName) / c.store
            : c.file;
    CutInHalf(file);
    fs::remove(out);
    ASSERT_EQ(Run(args), kExitPrinted) << err_;
    EXPECT_EQ(err_, "pdfprint: " + file.string() +
                        ": damaged; the printer was installed again from the driver's files\n");
    // The same job as on the sound installation: for the PostScript road
    // its PJL frame and the plug-in's code are there.
    EXPECT_EQ(WithoutTimes(Read(out)), WithoutTimes(sound[c.postscript]));
    // Put right once: the next print says nothing.
    ASSERT_EQ(Run(args), kExitPrinted) << err_;
    EXPECT_EQ(err_, "");
  }
}

// The installation is checked within the system root that holds it: a
// copy of a root (cp -a) checks its own files, so damage in the copy is
// named and put right there, and a root moved elsewhere finds its sound
// files where they now are.
TEST_F(CommandTest, ACopiedOrMovedRootChecksTheFilesItHolds) {
  const fs::path first = Root() / "first", copy = Root() / "copy", moved = Root() / "moved";
  const fs::path drivers =
      fs::path("c") / "Windows" / "System32" / "spool" / "drivers" / "x64" / "3";
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false, 1));
  const std::string out = File("out.prn");
  // The arguments that print on `root` by the PCL XL or the PostScript
  // driver.
  const auto on = [&](const fs::path& root, bool postscript) {
    std::vector<std::string> args = {"--sysroot", root.string(), "-o", out, pdf};
    if (postscript) args.insert(args.begin(), {"--driver", "ps"});
    return args;
  };
  for (const bool postscript : {false, true})
    ASSERT_EQ(Run(on(first, postscript)), kExitPrinted) << err_;
  fs::copy(first, copy, fs::copy_options::recursive);
  const struct {
    const char* name;
    bool postscript;
    fs::path file;
    bool garbage;  // overwritten, else cut in half
  } cases[] = {
      {"the description cut in half", false, drivers / "M640XE.DDD", false},
      {"the plug-in list overwritten", true, drivers / "PSEXT.INI", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.garbage)
      std::ofstream(copy / c.file, std::ios::binary | std::ios::trunc) << "\x01garbage\xff\n";
    else
      CutInHalf(copy / c.file);
    ASSERT_EQ(Run(on(copy, c.postscript)), kExitPrinted) << err_;
    EXPECT_EQ(err_, "pdfprint: " + (copy / c.file).string() +
                        ": damaged; the printer was installed again from the driver's files\n");
    // The root it was copied from is sound, and says nothing.
    ASSERT_EQ(Run(on(first, c.postscript)), kExitPrinted) << err_;
    EXPECT_EQ(err_, "");
  }
  fs::rename(first, moved);
  for (const bool postscript : {false, true}) {
    SCOPED_TRACE(postscript ? "moved, PostScript" : "moved, PCL XL");
    ASSERT_EQ(Run(on(moved, postscript)), kExitPrinted) << err_;
    EXPECT_EQ(err_, "");
  }
}

// Small hostile files that would hold the command for minutes or take
// gigabytes: each is refused before anything is printed, with one line,
// in either mode and on the PostScript road.
TEST_F(CommandTest, APageBeyondWhatAJobNeedsIsRefusedAsTooLarge) {
  std::string saves;
  for (int i = 0; i < 200000; ++i) saves += "q ";
  const std::string inflating = Deflated(std::size_t{300} << 20);
  const std::string inline300(300, '\x80');
  const struct {
    const char* name;
    std::string pdf;
    std::string line;
    bool everyRoad = true;  // the check comes before the road: one is enough where it is slow
  } cases[] = {
      {"a page 1e10 points wide", PageOf("[0 0 10000000000 200]", ""),
       "page 1 is too large: 1e+10 x 200 points"},
      {"a page 1e40 points high", PageOf("[0 0 200 1" + std::string(40, '0') + "]", ""),
       "page 1 is too large: 200 x 1e+40 points"},
      {"a page of endless size", PageOf("[0 0 1" + std::string(400, '0') + " 200]", ""),
       "page 1 is too large: inf x 200 points"},
      {"an image of 100000 x 100000 pixels in 300 bytes",
       PageOf("[0 0 200 200]", "q 200 0 0 200 0 0 cm /Im1 Do Q", "<< /XObject << /Im1 5 0 R >> >>",
              {"<< /Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace "
               "/DeviceGray /BitsPerComponent 8 /Length 300 >>\nstream\n" +
               std::string(300, '\x80') + "\nendstream"}),
       "page 1 is too large: an image of 100000 x 100000 pixels"},
      // The same within the content (poppler would scale it under the
      // operator), its dictionary's keys abbreviated or in full.
      {"an inline image of 100000 x 100000 RGB pixels, keys abbreviated",
       PageOf("[0 0 200 200]", "q 200 0 0 200 0 0 cm BI /W 100000 /H 100000 /CS /RGB /BPC 8 ID " +
                                   inline300 + " EI Q"),
       "page 1 is too large: an image of 100000 x 100000 pixels"},
      {"an inline image of 100000 x 100000 RGB pixels, keys in full",
       PageOf("[0 0 200 200]",
              "q 200 0 0 200 0 0 cm BI /Width 100000 /Height 100000 /ColorSpace /DeviceRGB "
              "/BitsPerComponent 8 ID " +
                  inline300 + " EI Q"),
       "page 1 is too large: an image of 100000 x 100000 pixels"},
      {"an inline image of 100000 x 100000 gray pixels",
       PageOf("[0 0 200 200]", "q 200 0 0 200 0 0 cm BI /W 100000 /H 100000 /CS /G /BPC 8 ID " +
                                   inline300 + " EI Q"),
       "page 1 is too large: an image of 100000 x 100000 pixels"},
      {"200000 nested saves", PageOf("[0 0 200 200]", saves),
       "page 1 is too large: graphics states saved more than 4096 deep"},
      {"a content stream inflating to 300 MiB",
       pptest::PdfOfObjects(
           {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
            "<< /Length " + std::to_string(inflating.size()) +
                " /Filter /FlateDecode >>\nstream\n" + inflating + "\nendstream"}),
       "page 1 is too large: its content inflates past 256 MiB", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = Put("hostile.pdf", c.pdf);
    for (const auto& road : kRoads) {
      if (!c.everyRoad && &road != &kRoads.front()) continue;
      SCOPED_TRACE(road[1]);
      EXPECT_EQ(Run(OnRoad(road, pdf)), kExitFailed);
      EXPECT_THAT(err_, HasSubstr(c.line));
      EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
      EXPECT_FALSE(fs::exists(File("out.prn")));
    }
  }
  // Within the limits the same shapes print.
  std::string nested;
  for (int i = 0; i < 100; ++i) nested += "q ";
  for (int i = 0; i < 100; ++i) nested += "Q ";
  EXPECT_EQ(Run({"-o", File("out.prn"),
                 Put("fine.pdf", PageOf("[0 0 14400 200]", nested + "0 0 10 10 re f"))}),
            kExitPrinted)
      << err_;
}

// Print-command runs on files built to ask more of a print than a page may.
class LimitsTest : public CommandTest {
 protected:
  // Runs the command on `pdf` by each of `roads`: each is refused with the
  // one line `line` and leaves no output.
  void ExpectRefused(const std::string& pdf, const std::string& line,
                     const std::vector<std::vector<std::string>>& roads) {
    for (const auto& road : roads) {
      SCOPED_TRACE(road[1]);
      EXPECT_EQ(Run(OnRoad(road, pdf)), kExitFailed);
      EXPECT_THAT(err_, HasSubstr(line));
      EXPECT_EQ(err_.rfind("pdfprint: " + line, 0), 0u) << err_;
      EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
      EXPECT_FALSE(fs::exists(File("out.prn")));
    }
  }
};

// Where a page holds a function, and how: a calculator function whose
// program nests its braces `depth` deep, or `depth` functions each a
// stitching function of the next, the last an exponential one.
enum class FunctionPlace { kShading, kColourSpace, kTransfer };
std::string NestedFunctionPage(FunctionPlace place, bool calculator, int depth) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"};
  const struct {
    const char* resources;
    const char* content;
    const char* holder;  // object 5, naming the function, object 6
  } places[] = {
      {"<< /Shading << /Sh 5 0 R >> >>", "/Sh sh",
       "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] /Function 6 0 R >>"},
      {"<< /ColorSpace << /CS 5 0 R >> >>", "/CS cs 0.5 scn 0 0 100 100 re f",
       "[/Separation /Spot /DeviceGray 6 0 R]"},
      {"<< /ExtGState << /G 5 0 R >> >>", "/G gs 0 0 100 100 re f",
       "<< /Type /ExtGState /TR 6 0 R >>"},
  };
  const auto& at = places[static_cast<int>(place)];
  objects.push_back(
      std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources ") +
      at.resources + " /Contents 4 0 R >>");
  objects.push_back(StreamObject("", at.content));
  objects.push_back(at.holder);
  if (calculator) {
    std::string program = "{ ";
    for (int i = 1; i < depth; ++i) program += "true { ";
    for (int i = 1; i < depth; ++i) program += "} if ";
    objects.push_back(StreamObject("/FunctionType 4 /Domain [0 1] /Range [0 1]", program + "}"));
  } else {
    for (int i = 1; i < depth; ++i)
      objects.push_back("<< /FunctionType 3 /Domain [0 1] /Functions [" +
                        std::to_string(7 + i - 1) + " 0 R] /Bounds [] /Encode [0 1] >>");
    objects.push_back("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
  }
  return pptest::PdfOfObjects(objects);
}

// A one-page PDF whose page draws the form `F`, the last of `levels` forms
// each drawing the one before it ten times, down to one that fills a
// square (two operators).
std::string NestedForms(int levels, const std::string& content = "/F Do", int pages = 1) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  const int contents = 3 + pages, first = contents + 1;
  for (int i = 0; i < pages; ++i)
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources"
        " << /XObject << /F " +
        std::to_string(first + levels - 1) + " 0 R >> >> /Contents " + std::to_string(contents) +
        " 0 R >>");
  objects.push_back(StreamObject("", content));
  for (int i = 0; i < levels; ++i) {
    std::string drawing = "0 0 1 1 re f", resources = "<< >>";
    if (i > 0) {
      drawing.clear();
      for (int j = 0; j < 10; ++j) drawing += "/F Do ";
      resources = "<< /XObject << /F " + std::to_string(first + i - 1) + " 0 R >> >>";
    }
    objects.push_back(StreamObject(
        "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources " + resources, drawing));
  }
  return pptest::PdfOfObjects(objects);
}

// Work a page's own content does not show, where it asks far more than a
// page may: inside forms drawing forms, in the cells of a tiling pattern,
// in a Type 3 glyph, in an annotation's appearance, in a shading's mesh,
// and in what all pages share. Each small crafted file is refused before
// anything is printed, with one line naming the page, however much the
// drawing would have taken.
TEST_F(LimitsTest, WorkHiddenInWhatAPageDrawsIsCountedWhereverItIs) {
  const std::string image = StreamObject(
      "/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace "
      "/DeviceGray /BitsPerComponent 8",
      std::string(300, '\x80'));
  const std::string spaces300 = Deflated(std::size_t{300} << 20);
  std::vector<std::string> shared = {"<< /Type /Catalog /Pages 2 0 R >>"};
  {
    std::string kids;
    for (int i = 0; i < 300; ++i) kids += std::to_string(3 + i) + " 0 R ";
    shared.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 300 >>");
    for (int i = 0; i < 300; ++i)
      shared.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 303 0 R >>");
    shared.push_back(StreamObject("/Filter /FlateDecode", Deflated(std::size_t{200} << 20)));
  }
  // A draw of the 7-level form is 3111110 operators: six on a page are
  // within a page's limit, nine such pages past the document's.
  std::string sixDraws;
  for (int i = 0; i < 6; ++i) sixDraws += "/F Do ";
  // A page whose content is the stream objects `streams` read as one, and
  // a stream of `size` bytes of `unit` over and over, deflated.
  const auto contents = [](const std::vector<std::string>& streams,
                           const std::string& resources = "<< >>") {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"};
    std::string refs;
    for (size_t i = 0; i < streams.size(); ++i) refs += std::to_string(4 + i) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " +
                      resources + " /Contents [" + refs + "] >>");
    for (const std::string& s : streams) objects.push_back(s);
    return pptest::PdfOfObjects(objects);
  };
  const auto flood = [](std::size_t size, const std::string& unit) {
    return StreamObject("/Filter /FlateDecode", Deflated(size, unit));
  };
  // The forms above hidden from a count that reads brackets deeper than
  // the interpreter: past 500 deep it takes a bracket as the end of an
  // array, so that it runs what follows the 500th closer.
  const std::string hidden = "[" + std::string(500, '[') + std::string(500, ']') + " /F Do ]";

  const struct {
    const char* name;
    std::string pdf;
    std::string line;
    bool everyRoad = true;
  } cases[] = {
      {"a page filled with a pattern of 0.01-point cells",
       PageOf("[0 0 612 792]", "/Pattern cs /P scn 0 0 612 792 re f",
              "<< /Pattern << /P 5 0 R >> >>",
              {StreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.01 0.01] "
                            "/XStep 0.01 /YStep 0.01 /Resources << >>",
                            "0 0 0.01 0.01 re f")}),
       "page 1 is too large: a tiling pattern of 4.8"},
      {"ten forms each drawing the next ten times", NestedForms(10),
       "page 1 is too large: more than 20000000 operators"},
      {"eight forms each drawing the next ten times (31 million operators)", NestedForms(8),
       "page 1 is too large: more than 20000000 operators"},
      {"nine pages each drawing 18.7 million operators", NestedForms(7, sixDraws, 9),
       "page 9 is too large: with the pages before it, more than 160000000 operators"},
      {"300 pages sharing one content stream of 200 MiB", pptest::PdfOfObjects(shared),
       "page 11 is too large: with the pages before it, content inflating past 2 GiB", false},
      {"an annotation whose appearance inflates to 300 MiB",
       PageOf(
           "[0 0 200 200] /Annots [5 0 R]", "", "<< >>",
           {"<< /Type /Annot /Subtype /Stamp /Rect [0 0 100 100] /F 4 /AP << /N 6 0 R >> >>",
            StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Filter /FlateDecode",
                         spaces300)}),
       "page 1 is too large: its content inflates past 256 MiB", false},
      {"an image of 100000 x 100000 pixels inside a Type 3 glyph",
       PageOf("[0 0 200 200]", "BT /T 12 Tf 10 10 Td (a) Tj ET", "<< /Font << /T 5 0 R >> >>",
              {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 "
               "0.001 0 0] /CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences "
               "[97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] /Resources << /XObject << "
               "/Im 7 0 R >> >> >>",
               StreamObject("", "1000 0 d0 q 1000 0 0 1000 0 0 cm /Im Do Q"), image}),
       "page 1 is too large: an image of 100000 x 100000 pixels"},
      {"a free-form shading of 11 million vertices",
       PageOf("[0 0 200 200]", "/Sh sh", "<< /Shading << /Sh 5 0 R >> >>",
              {StreamObject("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                            "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 200 0 200 0 1] "
                            "/Filter /FlateDecode",
                            Deflated(std::size_t{44} << 20, std::string("\0\0\0\0", 4)))}),
       "page 1 is too large: its shadings have more than 1048576 mesh vertices", false},
      {"100 MiB of array brackets opened (458 KB deflated)",
       contents({flood(std::size_t{100} << 20, "[")}),
       "page 1 is too large: operands nested more than 100 deep"},
      {"100 MiB of dictionaries opened", contents({flood(std::size_t{100} << 20, "<</a")}),
       "page 1 is too large: operands nested more than 100 deep"},
      {"ten forms each drawing the next ten times, behind 501 nested brackets",
       NestedForms(10, hidden), "page 1 is too large: operands nested more than 100 deep"},
      {"an array of 50 million empty arrays",
       contents({StreamObject("", "["), flood(std::size_t{100} << 20, "[]"),
                 StreamObject("", "] /Tag BMC EMC")}),
       "page 1 is too large: one operator's operands hold more than 1048576 objects"},
      {"one string of 30 million glyphs shown",
       contents({StreamObject("", "BT /F1 12 Tf 0 100 Td ("), flood(std::size_t{30} << 20, "a"),
                 StreamObject("", ") Tj ET")},
                "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"),
       "page 1 is too large: more than 20000000 operators", false},
      {"50 million numbers and no operator", contents({flood(std::size_t{100} << 20, "0 ")}),
       "page 1 is too large: more than 20000000 operators", false},
      {"a shading's calculator function nested 60000 deep (720 KB)",
       NestedFunctionPage(FunctionPlace::kShading, true, 60000),
       "page 1 is too large: a function nested more than 100 deep"},
      {"a transfer function of 60000 stitching functions, each of the next",
       NestedFunctionPage(FunctionPlace::kTransfer, false, 60000),
       "page 1 is too large: a function nested more than 100 deep"},
      {"an inline image's dictionary of 20 million entries",
       contents({StreamObject("", "BI /W 1 /H 1 /CS /G /BPC 8 "),
                 flood(std::size_t{100} << 20, "/A 0 "), StreamObject("", "ID \x80 EI")}),
       "page 1 is too large: one operator's operands hold more than 1048576 objects"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(Put("hostile.pdf", c.pdf), c.line,
                  c.everyRoad ? kRoads : std::vector<std::vector<std::string>>{kRoads.front()});
  }
}

// The limits hold at their edges: the most operators, the deepest saves,
// the deepest operands, the most objects one operator's operands hold and
// the deepest functions that a page may ask print; one more is refused.
TEST_F(LimitsTest, APageAtItsLimitsPrintsAndOneMoreIsRefused) {
  std::string deepest;
  for (int i = 0; i < kMaxSaveDepth; ++i) deepest += "q ";
  deepest += "0 0 10 10 re f ";
  for (int i = 0; i < kMaxSaveDepth; ++i) deepest += "Q ";
  // A page of `count` operators that do nothing.
  const auto operators = [](long count) {
    return pptest::PdfOfObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
         StreamObject("/Filter /FlateDecode",
                      Deflated(static_cast<std::size_t>(count) * 2, "n "))});
  };
  // A marked-content property list nesting `depth` deep, or holding
  // `numbers` numbers in an array; with the tag, 4 + `numbers` objects.
  const auto properties = [](int depth, long numbers = 0) {
    std::string list = "/Span << /A " + std::string(static_cast<size_t>(depth - 1), '[');
    for (long i = 0; i < numbers; ++i) list += "0 ";
    return PageOf("[0 0 200 200]", list + std::string(static_cast<size_t>(depth - 1), ']') +
                                       " >> BDC 0 0 10 10 re f EMC");
  };
  const struct {
    const char* name;
    std::string pdf;
    std::string line;  // empty: it prints
  } cases[] = {
      {"4096 nested saves", PageOf("[0 0 200 200]", deepest), ""},
      {"operands nested 100 deep", properties(kMaxOperandDepth), ""},
      {"operands nested 101 deep", properties(kMaxOperandDepth + 1),
       "page 1 is too large: operands nested more than 100 deep"},
      {"an operator's operands of 1048576 objects", properties(2, kMaxOperandObjects - 4), ""},
      {"an operator's operands of 1048577 objects", properties(2, kMaxOperandObjects - 3),
       "page 1 is too large: one operator's operands hold more than 1048576 objects"},
      {"4097 nested saves", PageOf("[0 0 200 200]", "q " + deepest + " Q"),
       "page 1 is too large: graphics states saved more than 4096 deep"},
      {"a form drawn 4096 saves deep (it saves one more)",
       PageOf("[0 0 200 200]", deepest.substr(0, 2 * kMaxSaveDepth) + "/F Do",
              "<< /XObject << /F 5 0 R >> >>",
              {StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 10 10 re f")}),
       "page 1 is too large: graphics states saved more than 4096 deep"},
      {"a shading's calculator function nested 100 deep",
       NestedFunctionPage(FunctionPlace::kShading, true, kMaxFunctionDepth), ""},
      {"a shading's calculator function nested 101 deep",
       NestedFunctionPage(FunctionPlace::kShading, true, kMaxFunctionDepth + 1),
       "page 1 is too large: a function nested more than 100 deep"},
      {"a colour space's tint of 100 stitching functions",
       NestedFunctionPage(FunctionPlace::kColourSpace, false, kMaxFunctionDepth), ""},
      {"a colour space's tint of 101 stitching functions",
       NestedFunctionPage(FunctionPlace::kColourSpace, false, kMaxFunctionDepth + 1),
       "page 1 is too large: a function nested more than 100 deep"},
      {"20000000 operators", operators(kMaxPageOperators), ""},
      {"20000001 operators", operators(kMaxPageOperators + 1),
       "page 1 is too large: more than 20000000 operators"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = Put("edge.pdf", c.pdf);
    if (c.line.empty()) {
      EXPECT_EQ(Run({"--mode", "raster", "-o", File("out.prn"), pdf}), kExitPrinted) << err_;
      EXPECT_EQ(err_, "");
      std::filesystem::remove(File("out.prn"));
    } else {
      ExpectRefused(pdf, c.line, {{"--mode", "raster"}});
    }
  }
}

// A document of more pages than one job of the PCL XL driver holds is
// refused at once with a line that says so, in either mode, before a page
// is drawn; a part of it that fits prints; the PostScript driver has no
// such limit (not printed here: tens of thousands of pages).
TEST_F(LimitsTest, MorePagesThanAJobHoldsAreRefusedAtOnce) {
  const std::string pdf =
      Put("long.pdf", pptest::PagesPdf(std::vector<pptest::PdfPage>(kMostPclXlJobPages + 1,
                                                                    {100, 100, "0 0 10 10 re f"})));
  for (const char* mode : {"raster", "vector"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(Run({"--mode", mode, "-o", File("out.prn"), pdf}), kExitFailed);
    EXPECT_EQ(err_, "pdfprint: " + pdf +
                        ": 32769 pages to print; a job of the PCL XL driver holds at most 32768 "
                        "(--pages prints part of the document)\n");
    EXPECT_FALSE(fs::exists(File("out.prn")));
    EXPECT_EQ(Run({"--mode", mode, "--pages", "32768-32769", "-o", File("out.prn"), pdf}),
              kExitPrinted)
        << err_;
    fs::remove(File("out.prn"));
  }
}

// Text scaled a million per cent wide or more is far wider than the page:
// the printer takes it as outlines, not text, and the job prints in either
// mode as it does in raster mode. Stretched a billion per cent, a glyph is
// more than poppler can hold: it is left out (it lies far off the paper)
// and the command says so.
TEST_F(CommandTest, TextScaledFarWiderThanThePagePrintsInEitherMode) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(font.empty());
  const std::string embedded =
      "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
      "/Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>";
  const std::string standard =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  const struct {
    std::string scaling;
    bool undrawn;  // the command says a part of the page could not be drawn
  } scalings[] = {{"1000000", false}, {"1000000000", true}, {"-1000000", false}};
  for (const auto& [scaling, undrawn] : scalings) {
    for (const std::string& face : {embedded, standard}) {
      SCOPED_TRACE(scaling + " " + face.substr(0, 60));
      const std::string pdf =
          Put("wide.pdf",
              PageOf("[0 0 200 200]",
                     "BT /F 12 Tf " + scaling +
                         " Tz 10 100 Td (Wide) Tj ET "
                         "BT /F 12 Tf 10 50 Td (Plain) Tj ET",
                     "<< /Font << /F 5 0 R >> >>",
                     {face,
                      "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 -240 "
                      "1700 950] /ItalicAngle 0 /Ascent 930 /Descent -240 /CapHeight 730 /StemV 80 "
                      "/FontFile2 7 0 R >>",
                      StreamObject("/Length1 " + std::to_string(font.size()), font)}));
      for (const char* mode : {"raster", "vector"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Run({"--mode", mode, "-o", File("out.prn"), pdf}), kExitPrinted) << err_;
        EXPECT_EQ(err_,
                  undrawn ? "pdfprint: " + pdf + ": part of a page could not be drawn\n" : "");
        const std::string job = Read(File("out.prn"));
        EXPECT_THAT(pptest::JobProblems({job.begin(), job.end()}), ::testing::IsEmpty());
        fs::remove(File("out.prn"));
      }
    }
  }
}

// A dash pattern that repeats within two printer pixels cannot show its
// gaps: in vector mode the line prints as the same line undashed (a
// page's line of a million dashes was hundreds of megabytes of job, or a
// driver out of memory), within a budget of memory a line needs; dashes of
// no length with butt ends draw nothing. A pattern the printer can show
// stays dashed.
TEST_F(CommandTest, ADashTooFineForThePrinterPrintsAsItsLine) {
  const auto jobOf = [&](const std::string& content) {
    const std::string pdf = Put("dash.pdf", PageOf("[0 0 612 792]", content));
    fs::remove(File("out.prn"));
    const Ended ended =
        RunProgram({"--mode", "vector", "--budget", "120,256", "-o", File("out.prn"), pdf});
    EXPECT_TRUE(ended.exited && ended.status == kExitPrinted) << ended.status << ": " << ended.err;
    EXPECT_EQ(ended.err, "");
    return Read(File("out.prn"));
  };
  const std::string line = " 10 10 m 600 780 l S";
  // Jobs differ in the times they name alone.
  const std::string solid = pptest::WithoutTimes(jobOf("2 w" + line));
  const std::string blank = pptest::WithoutTimes(jobOf("2 w"));
  const struct {
    const char* name;
    std::string pen;
    const std::string* like;  // the job it prints as; null: one of its own
  } cases[] = {
      {"a ten-thousandth of a point on and off", "[0.0001 0.0001] 0 d", &solid},
      {"dashes without gaps", "[0.001 0] 0 d", &solid},
      {"a pixel and a half in all", "[0.06 0.12] 0.03 d", &solid},
      {"dashes of no length with butt ends", "0 J [0 0.001] 0 d", &blank},
      {"three points on and off", "[3 3] 0 d", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string job = jobOf("2 w " + c.pen + line);
    if (c.like != nullptr) {
      EXPECT_EQ(pptest::WithoutTimes(job), *c.like);
    } else {
      EXPECT_NE(pptest::WithoutTimes(job), solid);
      EXPECT_NE(pptest::WithoutTimes(job), blank);
    }
    EXPECT_THAT(pptest::JobProblems({job.begin(), job.end()}), ::testing::IsEmpty());
  }
}

}  // namespace
