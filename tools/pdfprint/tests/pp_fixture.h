// Fixture of the print command's tests: a fresh system root with a folder
// for the files a test makes, small PDFs and the JPEG images they hold built
// in the test, and the command run in this process.
#pragma once

#include "pp_job.h"
#include "pp_options.h"
#include "pp_pdf.h"
#include "pp_pdf_objects.h"
#include "pp_printer.h"
#include "pp_run.h"

#include <platform/control/portmon.h>
#include <platform_test.h>
#include <pxl_reader.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PP_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PP_ADDRESS_SANITIZED 1
#endif
#endif

namespace pptest {

using ::PdfOfObjects;

// The address sanitizer maps terabytes of shadow memory as a program
// starts: a program built with it cannot run under a limit on its address
// space at all.
#ifdef PP_ADDRESS_SANITIZED
inline constexpr bool kAddressSpaceShadowed = true;
#else
inline constexpr bool kAddressSpaceShadowed = false;
#endif

// A PDF of pages of the given sizes in points, each drawn by its content.
struct PdfPage {
  int width, height;
  std::string content;
};
inline std::string PagesPdf(const std::vector<PdfPage>& pages) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const PdfPage& p : pages) {
    const size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(p.width) +
                      " " + std::to_string(p.height) + "] /Contents " + std::to_string(page + 1) +
                      " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(p.content.size()) + " >>\nstream\n" +
                      p.content + "\nendstream");
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  return PdfOfObjects(objects);
}

// A PDF of `pages` blank pages of width x height points written object by
// object with a true cross-reference table; `encrypted` adds a standard
// security handler whose user password is not the empty one.
inline std::string MinimalPdf(bool encrypted, int pages = 1, int width = 200, int height = 200) {
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += (i > 0 ? " " : "") + std::to_string(3 + i) + " 0 R";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>",
  };
  for (int i = 0; i < pages; ++i)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "] >>");
  if (encrypted)
    objects.push_back("<< /Filter /Standard /V 1 /R 2 /O <" + std::string(64, '1') + "> /U <" +
                      std::string(64, '2') + "> /P -44 >>");
  std::string trailer;
  if (encrypted)
    trailer = " /Encrypt " + std::to_string(objects.size()) +
              " 0 R /ID [<00112233445566778899aabbccddeeff><00112233445566778899aabbccddeeff>]";
  return PdfOfObjects(objects, trailer);
}

// A blank page whose permissions forbid printing: the standard security
// handler (40-bit, revision 2) with the empty user password, so that it
// opens without one, and /P -8, the print bit clear. O and U were computed
// once from the owner password "owner", that /P and the /ID below.
inline std::string NoPrintPdf() {
  return PdfOfObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
       "<< /Filter /Standard /V 1 /R 2 /P -8"
       " /O <c92422687facee686e373f10b5c7d04738053152f7e2ee30e11c69ec442576ab>"
       " /U <c731db4d8c89a38dfca497c6579e37e901abba2631be9c9de76833180bc0c192> >>"},
      " /Encrypt 4 0 R /ID [<00112233445566778899aabbccddeeff><00112233445566778899aabbccddeeff>]");
}

// Prints `pdf` with the options as the command does, on the system root
// under `root`; answers the job.
inline JobResult PrintLikeTheCommand(const std::filesystem::path& root, const std::string& pdf,
                                     std::vector<std::string> args) {
  args.push_back(pdf);
  ParseResult parsed = pp_ParseOptions(args);
  EXPECT_EQ(parsed.error, "");
  JobResult job;
  EXPECT_EQ(pp_UseSystemRoot((root / "sysroot").string()), "");
  bool installed = false;
  EXPECT_EQ(pp_InstallPrinter(installed), "");
  PdfOpenResult opened = PdfDocument::Open(pdf);
  EXPECT_NE(opened.document, nullptr) << opened.error;
  if (opened.document == nullptr) return job;
  std::vector<BYTE> devmode;
  EXPECT_EQ(pp_MakeDevmode(pp_PaperOptions(*opened.document, parsed.options), devmode), "");
  if (devmode.empty()) return job;
  job = pp_PrintJob(*opened.document, parsed.options, devmode, u"test.pdf", {});
  EXPECT_EQ(job.error, "");
  return job;
}

// A page shading through stitching functions 40 deep, each naming the
// next twice (unfolded as they are parsed: 2^40 functions): a print that
// never ends, in a file of a few kilobytes. `afterASquare`: the second
// page, after a first one that prints a square.
std::string EndlessPagePdf(bool afterASquare = false);

// A page that draws a chain of `depth` forms, each drawing the next once,
// the last a square.
std::string NestedFormsPdf(int depth);

// A page of colours in an ICC-based colour space (lcms2's sRGB profile):
// printed with the driver's colour matching on.
std::string ColourManagedPdf();

// Starts the command as a program (`args`, the program's path first), its
// leak check off, and answers its process; its standard error goes to the
// file `errors` when one is named.
pid_t StartCommand(const std::vector<std::string>& args, const std::string& errors = {});

// Starts the command as a program (`args`, the program's path first),
// kills it (SIGKILL: nothing of it runs after) once `begun` holds, and
// waits until none of the files `left` answers is held locked any more
// (its worker goes with it and lets go of them). The waits only end a
// hang; false when the command could not be started.
bool KillOnceBegun(const std::vector<std::string>& args, const std::function<bool()>& begun,
                   const std::function<std::vector<std::filesystem::path>()>& left);

// Reads a FIFO in a process of its own, never a thread of the test: an
// in-process print forks its worker, and a worker forked while another
// thread holds the allocator's lock waits for it for ever. It reads at
// most `limit` bytes, then closes its end. Finish() lets a reader go that
// no writer came to and answers what it read.
class FifoReader {
 public:
  FifoReader(const std::filesystem::path& fifo, const std::filesystem::path& into,
             std::size_t limit = SIZE_MAX);
  ~FifoReader() { Finish(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  std::string Finish();

 private:
  std::filesystem::path fifo_, into_;
  pid_t pid_ = -1;
};

// A JPEG of width x height pixels of `components` samples each (1 gray,
// 3 RGB, 4 CMYK, each byte a CMYK ink's amount as a JPEG holds it), made
// by libjpeg in memory; `fill` writes the samples of row y. `progressive`
// codes it in several scans, as a progressive JPEG is.
std::string JpegOf(int width, int height, int components,
                   const std::function<void(int y, unsigned char* row)>& fill,
                   bool progressive = false);

// A one-page PDF whose page (of `mediaBox`) draws `content` with the
// resources given; `more` are objects 5 on.
inline std::string PageOf(const std::string& mediaBox, const std::string& content,
                          const std::string& resources = "<< >>",
                          const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Resources " + resources +
          " /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return PdfOfObjects(objects);
}

// A stream object of `data` with the dictionary entries `entries`.
inline std::string StreamObject(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// `head`, then `size` bytes of `unit` over and over, then `tail`,
// deflated as a FlateDecode stream holds them (a few hundred megabytes
// deflate in well under a second).
std::string Deflated(std::size_t size, const std::string& unit = " ", const std::string& head = "",
                     const std::string& tail = "");

// A PDF 1.5 of `objects` (object i is number i + 1; the first is the
// catalog) and the object numbered `packedNumber` (objects.size() + 2 or
// more: past them and the object stream holding it) within that object
// stream, deflated: its bytes are `head`, `count` copies of `unit`, and
// `tail`. The cross-reference is a stream, as a PDF with object
// streams has it.
std::string PdfWithPackedObject(const std::vector<std::string>& objects, int packedNumber,
                                const std::string& head, std::size_t count, const std::string& unit,
                                const std::string& tail);

// A job with the times it names (the time of day in its PJL comment and
// the PCL XL header's stamp, the milliseconds a page's comment counts, with
// the length byte before them) blotted out: the command prints on the real
// clock.
std::string WithoutTimes(const std::string& job);

// What pxldump finds wrong with a job: reading it and its full check.
inline std::vector<std::string> JobProblems(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> problems;
  const pxl::Job job = pxl::ReadJob(bytes);
  for (const pxl::Problem& p : job.problems) problems.push_back(p.message);
  for (const pxl::Problem& p : pxl::CheckJob(job, bytes)) problems.push_back(p.message);
  return problems;
}

// Points the language monitor at the SNMP agent of a printer on
// 127.0.0.1: the agent port its settings name, which the command's device
// query and the device-query library ask too.
inline void PointMonitorAt(std::uint16_t snmp_port) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Status "
                            u"Monitor Language Monitor for Vorn Color Laser M640xe",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD value = snmp_port;
  RegSetValueExW(key, u"SnmpAgentPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

class CommandTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    files_ = Root() / "files";
    std::filesystem::create_directories(files_);
  }

  // Writes a file among the test's files; answers its path.
  std::string Put(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = files_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string File(const std::string& name) const { return (files_ / name).string(); }

  // The command's three roads: the PCL XL driver in its two modes and the
  // PostScript driver.
  static inline const std::vector<std::vector<std::string>> kRoads = {
      {"--mode", "raster"}, {"--mode", "vector"}, {"--driver", "ps"}};

  // The arguments that print `pdf` by `road` into out.prn.
  std::vector<std::string> OnRoad(const std::vector<std::string>& road,
                                  const std::string& pdf) const {
    std::vector<std::string> args = road;
    args.insert(args.end(), {"-o", File("out.prn"), pdf});
    return args;
  }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // How the command run as a program ended.
  struct Ended {
    bool exited = false;  // else killed by a signal
    int status = -1;      // the exit status, or the signal
    std::string out, err;
  };
  // A limit set in the program's process before it starts, soft and hard,
  // as the shell's ulimit sets it.
  struct Limit {
    int resource;  // RLIMIT_...
    std::uint64_t value;
  };
  // What else the program's process is given before it starts.
  struct Setting {
    std::vector<Limit> limits;
    bool unprivileged = false;  // run as a user of no rights (root's limits are not kept)
    std::string readOnly;       // a folder made read-only for it (a mount of its own)
    std::string smallDisk;      // a folder on a disk of 16 KiB of its own (a mount of its own)
    std::string folder;         // the current folder (empty: the test's)
    std::string output;         // a file its standard output is added to (empty: its own)
    std::string input;          // what a pipe on its standard input holds (under 64 KiB)
    bool closedOutput = false;  // started with its standard output closed
    std::string hostName;       // the host's name it sees (a namespace of its own)
  };
  // The command run as a program on this test's system root (its leak
  // check off), as a user's shell runs it. Exit status 121 of the child
  // means the setting could not be made here.
  Ended RunProgram(const std::vector<std::string>& args, const Setting& setting);
  Ended RunProgram(const std::vector<std::string>& args) { return RunProgram(args, Setting()); }
  static constexpr int kSettingRefused = 121;

  // Runs the command on this test's system root, not on a terminal.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--sysroot", (Root() / "sysroot").string()});
    std::ostringstream out, err;
    const int status = pp_Run(args, out, err, false);
    out_ = out.str();
    err_ = err.str();
    return status;
  }

  std::filesystem::path files_;
  std::string out_, err_;
};

// The command printing to printers on 127.0.0.1 through the platform's
// port monitor, on a system root of its own, the platform clock set and
// its sleeps simulated; the spooler's ports shut after each test.
class PortTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_EQ(pp_UseSystemRoot((Root() / "sysroot").string()), "");
    ctl::SetTickCount(100000);
    ctl::SetSleepSimulated(true);
  }
  void TearDown() override {
    ctl::ShutdownSpoolerPorts();
    CommandTest::TearDown();
  }
};

}  // namespace pptest
