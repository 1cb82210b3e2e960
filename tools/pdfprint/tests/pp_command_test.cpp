// The command as a person meets it: help, and a clear one-line error with
// a non-zero status and no job file for each thing that keeps a PDF from
// being printed.
#include "pp_fixture.h"

#include "pp_pdf.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include <pwd.h>
#include <unistd.h>

namespace {

using pptest::CommandTest;
using ::testing::HasSubstr;

TEST_F(CommandTest, HelpGoesToTheOutputAndSucceeds) {
  EXPECT_EQ(Run({"--help"}), kExitPrinted);
  EXPECT_THAT(out_, HasSubstr("usage: pdfprint [options] FILE.pdf"));
  EXPECT_EQ(err_, "");
}

TEST_F(CommandTest, WhatKeepsAPdfFromPrintingIsOneLineAndNoJob) {
  const std::string good = Put("good.pdf", pptest::MinimalPdf(false));
  std::string sample = Read(PDFPRINT_SAMPLE);
  ASSERT_GT(sample.size(), 400u);
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string error;
    // clang-format off
  } cases[] = {
      {"missing file", {File("gone.pdf")}, kExitFailed, File("gone.pdf") + ": no such file"},
      {"a folder", {files_.string()}, kExitFailed, files_.string() + ": is a folder, not a PDF"},
      {"not a PDF", {Put("text.pdf", "hello, world\n")}, kExitFailed, File("text.pdf") + ": damaged or not a PDF"},
      {"empty file", {Put("empty.pdf", "")}, kExitFailed, File("empty.pdf") + ": damaged or not a PDF"},
      {"header and garbage", {Put("garbage.pdf", "%PDF-1.4\n%%garbage\n")}, kExitFailed,
       File("garbage.pdf") + ": damaged or not a PDF"},
      {"cut short", {Put("cut.pdf", sample.substr(0, 400))}, kExitFailed, File("cut.pdf") + ": damaged or not a PDF"},
      {"encrypted", {Put("locked.pdf", pptest::MinimalPdf(true))}, kExitFailed,
       File("locked.pdf") + ": encrypted; it opens only with a password"},
      {"printing forbidden", {Put("noprint.pdf", pptest::NoPrintPdf())}, kExitFailed,
       File("noprint.pdf") + ": the PDF's permissions forbid printing it (--ignore-permissions prints it all the same)"},
      {"a switch given a value", {"--fit=yes", good}, kExitUsage, "option --fit takes no value (give --fit alone)"},
      {"unknown option value", {"--paper", "a3", good}, kExitUsage,
       "unknown value 'a3' for --paper (one of: letter, legal, executive, a4, a5, b5)"},
      {"no file", {"--copies", "2"}, kExitUsage, "no PDF named (see --help)"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path out = files_ / "out.prn";
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "-o") == args.end())
      args.insert(args.begin(), {"-o", out.string()});
    EXPECT_EQ(Run(args), c.status);
    EXPECT_EQ(err_, "pdfprint: " + c.error + "\n");
    EXPECT_EQ(out_, "");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // The person may print it all the same.
  EXPECT_EQ(Run({"--ignore-permissions", "-o", File("out.prn"), File("noprint.pdf")}), kExitPrinted)
      << err_;
  std::filesystem::remove(File("out.prn"));
  // Nothing but the files the cases made is left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(files_))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// An output that cannot take the job is refused in one line before
// anything is installed or printed, and a file there is left as it was:
// a file the user could not write is never replaced, as cp refuses to
// write over it. Rows marked `unprivileged` run as a user of no rights
// (root may write over anything, as cp does); those with another user's
// file need root to make it.
TEST_F(CommandTest, AnOutputThatCannotTakeTheJobIsRefusedBeforeAnything) {
  namespace fs = std::filesystem;
  const std::string pdf = Put("doc.pdf", pptest::MinimalPdf(false));
  const fs::path shared = files_ / "shared";
  fs::create_directories(files_ / "folder");
  fs::create_directories(shared);
  const bool root = ::geteuid() == 0;
  // clang-format off
  const struct {
    const char* name;
    std::string output;
    std::string error;
    bool unprivileged = false;
    bool othersFile = false;   // the file is made another user's (needs root)
    fs::perms mode = fs::perms::owner_read | fs::perms::owner_write;  // of the file, when one is there
    bool closedOutput = false;
    bool link = false;  // a link to a file all may write, in place of the file
  } cases[] = {
      {"a folder", File("folder"), File("folder") + ": is a folder, not a job file"},
      {"a folder that does not exist", File("nowhere/out.prn"),
       File("nowhere") + ": the output folder does not exist"},
      {"a folder that is a file", pdf + "/out.prn", pdf + ": the output folder is not a folder"},
      {"-o -, the standard output closed", "-",
       "-o -: the standard output is closed (send it into a file or a pipe)", false, false,
       fs::perms::none, true},
      {"a write-protected job file", File("kept.prn"),
       File("kept.prn") + ": the job file is write-protected (permission denied; -o names another)",
       true, false, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
      {"another user's file in a shared folder, writable by all", (shared / "theirs.prn").string(),
       (shared / "theirs.prn").string() + ": the job file is another user's, in a shared folder "
       "where only they may replace it (-o names another)", true, true, fs::perms::all},
      {"another user's file in a shared folder", (shared / "mine.prn").string(),
       (shared / "mine.prn").string() + ": the job file is write-protected (permission denied; -o "
       "names another)", true, true, fs::perms::owner_read | fs::perms::owner_write |
       fs::perms::others_read},
      {"another user's link in a shared folder", (shared / "link.prn").string(),
       (shared / "link.prn").string() + ": the job file is another user's, in a shared folder "
       "where only they may replace it (-o names another)", true, true, fs::perms::all, false, true},
  };
  // clang-format on
  // A folder all may write in, where each may replace only their own files.
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.othersFile && !root) continue;  // no other user's file can be made here
    const bool file = !c.output.ends_with("/out.prn") && c.output != "-" &&
                      c.output != File("folder");
    if (c.link) {
      const fs::path linked = files_ / "linked.prn";
      std::ofstream(linked) << "old job";
      fs::permissions(linked, fs::perms::all);
      fs::create_symlink(linked, c.output);
    } else if (file) {
      std::ofstream(c.output) << "old job";
      fs::permissions(c.output, c.mode);
      // A user of no rights runs the command: a file of its own, or root's.
      if (c.unprivileged && root && !c.othersFile) {
        ASSERT_EQ(::chown(c.output.c_str(), 65534, 65534), 0);
      }
    }
    if (c.unprivileged) {
      for (const auto& entry : fs::directory_iterator(files_))
        if (entry.path() != shared && entry.path().filename() != "kept.prn")
          fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
      fs::permissions(files_, fs::perms::all, fs::perm_options::add);
      fs::permissions(Root(), fs::perms::all, fs::perm_options::add);
    }
    Setting setting;
    setting.unprivileged = c.unprivileged;
    setting.closedOutput = c.closedOutput;
    const Ended ended = RunProgram({"-o", c.output, pdf}, setting);
    EXPECT_EQ(ended.status, kExitFailed) << ended.err;
    EXPECT_EQ(ended.err, "pdfprint: " + c.error + "\n");
    if (file) {
      EXPECT_EQ(Read(c.output), "old job");
      EXPECT_EQ(fs::is_symlink(c.output), c.link);
    }
    EXPECT_FALSE(fs::exists(Root() / "sysroot")) << "nothing installed";
  }
}

// Every job names its real owner: the user who ran the command and the
// host it ran on (its first label in capitals, cut to a computer name's
// 15 characters), where the PJL job attributes of each driver hold them.
// Run under a host name of its own, and as a user of no rights when the
// test may make one.
TEST_F(CommandTest, EveryJobNamesTheRealUserAndHost) {
  const std::string pdf = Put("doc.pdf", pptest::MinimalPdf(false));
  const bool root = ::geteuid() == 0;
  // The user it runs as, by the name the user database gives (a user
  // without an entry by number).
  const uid_t uid = root ? 65534 : ::getuid();
  const passwd* account = ::getpwuid(uid);
  const std::string user = account != nullptr ? account->pw_name : std::to_string(uid);
  Setting setting;
  setting.hostName = "printhost-of-the-lab.example.org";
  setting.unprivileged = root;
  if (root) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Root()))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::all,
                                   std::filesystem::perm_options::add);
    std::filesystem::permissions(Root(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
  }
  const struct {
    std::vector<std::string> road;
    std::vector<std::string> attributes;  // as the job holds them
  } roads[] = {
      {{"--mode", "vector"}, {"@JOWN=3,1,0," + user + "@PRINTHOST-OF-TH\""}},
      {{"--driver", "ps"}, {"@JOAU=" + user + "\"", "@CNAM=PRINTHOST-OF-TH\""}},
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road[1]);
    const Ended ended = RunProgram(OnRoad(r.road, pdf), setting);
    ASSERT_NE(ended.status, kSettingRefused) << "no host name of its own can be set here";
    ASSERT_EQ(ended.status, kExitPrinted) << ended.err;
    const std::string job = Read(File("out.prn"));
    for (const std::string& attribute : r.attributes)
      EXPECT_THAT(job, HasSubstr("@PJL SET JOBATTR=\"" + attribute)) << job.substr(0, 600);
    EXPECT_EQ(job.find("VORN-PC"), std::string::npos);
    std::filesystem::remove(File("out.prn"));
  }
}

TEST_F(CommandTest, TheSamplePdfHasTwoPagesToPrint) {
  PdfOpenResult opened = PdfDocument::Open(PDFPRINT_SAMPLE);
  ASSERT_NE(opened.document, nullptr) << opened.error;
  EXPECT_EQ(opened.document->PageCount(), 2);
  // Text, lines, colour and an image: the first page has ink and colour.
  PixelRows rows;
  ASSERT_TRUE(opened.document->RenderBand(0, 72, 72, 0, 0, 0, 595, 842, rows));
  int coloured = 0, dark = 0;
  for (int y = 0; y < rows.height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(rows.data + static_cast<size_t>(y) * rows.stride);
    for (int x = 0; x < rows.width; ++x) {
      const int r = (row[x] >> 16) & 0xFF, g = (row[x] >> 8) & 0xFF, b = row[x] & 0xFF;
      if (r < 64 && g < 64 && b < 64) ++dark;
      if (std::abs(r - g) > 64 || std::abs(g - b) > 64) ++coloured;
    }
  }
  EXPECT_GT(dark, 500);
  EXPECT_GT(coloured, 5000);
}

// A job file that is the PDF itself, however it is named, is refused in
// one line before anything is printed, as cp refuses to copy a file onto
// itself: the PDF is left as it was, on both drivers.
TEST_F(CommandTest, ThePdfIsNeverItsOwnJobFile) {
  const std::string bytes = pptest::MinimalPdf(false);
  const std::filesystem::path folder = files_ / "here";
  std::filesystem::create_directories(folder / "sub");
  const std::string doc = (folder / "doc.pdf").string();
  enum class Link { kNone, kSymbolic, kHard };
  // clang-format off
  const struct {
    const char* name;
    std::string pdf;     // the file it prints, made of `bytes`
    Link link;           // the job file named is a link to it
    std::string job;     // the job file the line names
    std::vector<std::string> args;
    std::string output;  // the standard output added to this file
  } cases[] = {
      {"-o the same name", doc, Link::kNone, doc, {"-o", doc, doc}, ""},
      {"-o ./ the name", doc, Link::kNone, (folder / "." / "doc.pdf").string(),
       {"-o", (folder / "." / "doc.pdf").string(), doc}, ""},
      {"-o another path", doc, Link::kNone, (folder / "sub" / ".." / "doc.pdf").string(),
       {"-o", (folder / "sub" / ".." / "doc.pdf").string(), doc}, ""},
      {"-o a symbolic link to it", doc, Link::kSymbolic, (folder / "link.prn").string(),
       {"-o", (folder / "link.prn").string(), doc}, ""},
      {"-o a hard link to it", doc, Link::kHard, (folder / "hard.prn").string(),
       {"-o", (folder / "hard.prn").string(), doc}, ""},
      {"--driver ps, -o the same name", doc, Link::kNone, doc,
       {"--driver", "ps", "-o", doc, doc}, ""},
      {"a PDF named as its job file", (folder / "mydoc.prn").string(), Link::kNone, "mydoc.prn",
       {"mydoc.prn"}, ""},
      {"--driver ps, a PDF named as its job file", (folder / "mydoc.ps").string(), Link::kNone,
       "mydoc.ps", {"--driver", "ps", "mydoc.ps"}, ""},
      {"-o -, the standard output added to it", doc, Link::kNone, "", {"-o", "-", doc}, doc},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.link != Link::kNone) std::filesystem::remove(c.job);
    std::ofstream(c.pdf, std::ios::binary | std::ios::trunc) << bytes;
    if (c.link == Link::kSymbolic) std::filesystem::create_symlink(c.pdf, c.job);
    if (c.link == Link::kHard) std::filesystem::create_hard_link(c.pdf, c.job);
    Setting setting;
    setting.folder = folder.string();
    setting.output = c.output;
    const Ended ended = RunProgram(c.args, setting);
    EXPECT_EQ(ended.status, kExitUsage) << ended.err;
    EXPECT_EQ(ended.err, "pdfprint: " +
                             (c.job.empty() ? std::string("the standard output")
                                            : "the job file " + c.job) +
                             " is the PDF " + c.args.back() +
                             " itself: printing would replace it (-o names another job file)\n");
    EXPECT_EQ(Read(c.pdf), bytes);
    EXPECT_FALSE(std::filesystem::exists(Root() / "sysroot")) << "nothing installed";
  }
}

// -o - writes the job on the standard output, as the commands that take a
// file name take "-"; the summary then goes to the standard error.
TEST_F(CommandTest, DashWritesTheJobOnTheStandardOutput) {
  const std::string pdf = Put("doc.pdf", pptest::MinimalPdf(false));
  ASSERT_EQ(Run({"-o", File("doc.prn"), pdf}), kExitPrinted) << err_;
  const std::string job = Read(File("doc.prn"));
  const std::string piped = File("piped.prn");
  std::ofstream(piped).close();
  Setting setting;
  setting.output = piped;
  const Ended ended = RunProgram({"-o", "-", pdf}, setting);
  EXPECT_EQ(ended.status, kExitPrinted) << ended.err;
  EXPECT_THAT(ended.err, ::testing::StartsWith("standard output: 1 page, "));
  EXPECT_EQ(pptest::WithoutTimes(Read(piped)), pptest::WithoutTimes(job));
  EXPECT_FALSE(std::filesystem::exists(File("-")));
}

// A PDF is read from its end: one through a pipe (cat doc.pdf | pdfprint
// /dev/stdin) is refused plainly, not called damaged.
TEST_F(CommandTest, APdfThroughAPipeIsRefusedPlainly) {
  Setting setting;
  setting.input = pptest::MinimalPdf(false);
  const Ended ended = RunProgram({"-o", File("out.prn"), "/dev/stdin"}, setting);
  EXPECT_EQ(ended.status, kExitFailed);
  EXPECT_EQ(ended.err,
            "pdfprint: /dev/stdin: a pipe or a device, which a PDF cannot be read from (a PDF is "
            "read from its end first): save it into a file and print that\n");
  EXPECT_FALSE(std::filesystem::exists(File("out.prn")));
}

}  // namespace
