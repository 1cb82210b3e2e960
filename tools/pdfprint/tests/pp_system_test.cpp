// The command under the limits and conditions a user's shell and system
// set (ulimit's limits, a read-only system root), run as a program with
// the limit set in its process before it starts: each print ends with one
// line that names the cause, never with a signal or with another cause (a
// damaged PDF, a Windows error).
#include "pp_fixture.h"

#include "pp_limits.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

using pptest::CommandTest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

class SystemLimitsTest : public CommandTest {
 protected:
  // The printers installed, without a limit, as a person's first print
  // does.
  void Install() {
    for (const auto& road : {kRoads[1], kRoads[2]}) {
      const Ended ended = RunProgram(OnRoad(road, PDFPRINT_SAMPLE));
      ASSERT_EQ(ended.status, kExitPrinted) << ended.err;
    }
    fs::remove(File("out.prn"));
  }

  // A limit as the shell sets it, for a user of no rights or the test's.
  static Setting Under(int resource, std::uint64_t value, bool unprivileged = false) {
    Setting setting;
    setting.limits.push_back({resource, value});
    setting.unprivileged = unprivileged;
    return setting;
  }

  // The end of a print under `setting`: its status, and its one line
  // holding `cause`.
  void ExpectLine(const Ended& ended, int status, const std::string& cause) {
    ASSERT_TRUE(ended.exited) << "signal " << ended.status << ": " << ended.err;
    EXPECT_EQ(ended.status, status) << ended.err;
    EXPECT_THAT(ended.err, HasSubstr(cause));
    EXPECT_THAT(ended.err, Not(HasSubstr("Windows error")));
    EXPECT_THAT(ended.err, Not(HasSubstr("damaged")));
    EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << ended.err;
    EXPECT_EQ(ended.err.rfind("pdfprint: ", 0), 0u) << ended.err;
    if (status != kExitPrinted) {
      EXPECT_FALSE(fs::exists(File("out.prn")));
    }
  }
};

// Each limit a shell sets, under which a print cannot go on, is said as
// that limit, whichever step of the print met it.
TEST_F(SystemLimitsTest, EachLimitIsNamedByItsCause) {
  Install();
  const std::string sample = PDFPRINT_SAMPLE;
  const std::string endless = Put("endless.pdf", pptest::EndlessPagePdf());
  const std::string colour = Put("colour.pdf", pptest::ColourManagedPdf());
  const struct {
    const char* name;
    Setting setting;
    std::vector<std::string> road;
    std::string pdf;
    std::string cause;
  } cases[] = {
      {"ulimit -u 2 (a user of no rights: root has no such limit)", Under(RLIMIT_NPROC, 2, true),
       kRoads[1], sample, "no more processes (the limit on processes, ulimit -u, is 2)"},
      {"ulimit -t 4 below the page's budget", Under(RLIMIT_CPU, 4), kRoads[0], endless,
       "page 1 cannot be printed: the shell's limit on processor time ran out (ulimit -t: 4 s)"},
      {"ulimit -f 1 on a colour-managed PDF", Under(RLIMIT_FSIZE, 1024), kRoads[1], colour,
       "file too large (a limit on file sizes)"},
      {"ulimit -f 0, raster", Under(RLIMIT_FSIZE, 0), kRoads[0], sample,
       "file too large (a limit on file sizes)"},
      {"ulimit -f 0, vector", Under(RLIMIT_FSIZE, 0), kRoads[1], sample,
       "file too large (a limit on file sizes)"},
      {"ulimit -f 0, PostScript", Under(RLIMIT_FSIZE, 0), kRoads[2], sample,
       "file too large (a limit on file sizes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(File("out.prn"));
    // The user of no rights may use the root and the files.
    if (c.setting.unprivileged) {
      for (const auto& entry : fs::recursive_directory_iterator(Root()))
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
      fs::permissions(Root(), fs::perms::all, fs::perm_options::add);
    }
    const Ended ended = RunProgram(OnRoad(c.road, c.pdf), c.setting);
    if (ended.exited && ended.status == kSettingRefused) {
      ADD_FAILURE() << "the limit cannot be set here";
      continue;
    }
    ExpectLine(ended, kExitFailed, c.cause);
  }
  // Every limit on the address space from about the least the system's
  // loader starts the program under up to what the sample prints within,
  // on each road: the print is whole, or it ends with the line of memory,
  // whichever step met the limit (the driver's modules loading, the
  // document opened, the device context, the page). Where each step lies
  // moves with the build and the libraries; some limit of the range must
  // stop the print. The checked build's sanitizer cannot start under such
  // a limit.
  if (!pptest::kAddressSpaceShadowed) {
    for (const auto& road : kRoads) {
      int stopped = 0;
      for (std::uint64_t mebibytes = 24; mebibytes <= 64; mebibytes += 2) {
        SCOPED_TRACE(road[1] + ", ulimit -v " + std::to_string(mebibytes) + " MiB");
        fs::remove(File("out.prn"));
        const Ended ended = RunProgram(OnRoad(road, sample), Under(RLIMIT_AS, mebibytes << 20));
        if (ended.exited && ended.status == kExitPrinted && ended.err.empty()) continue;
        // Too little for the system's loader to map the libraries the
        // program is linked with: it never starts, and the loader says so.
        if (ended.exited && ended.status == 127 &&
            ended.err.find("error while loading shared libraries") != std::string::npos)
          continue;
        ++stopped;
        ExpectLine(ended, kExitFailed, ": more memory than the system gives\n");
      }
      EXPECT_GT(stopped, 0) << road[1] << ": no limit of the range stopped the print";
    }
    fs::remove(File("out.prn"));
  }
  // Every limit on open files below what a print holds at once: one line
  // before anything begins.
  for (std::uint64_t files = 12; files <= 26; ++files) {
    SCOPED_TRACE("ulimit -n " + std::to_string(files));
    Setting setting;
    setting.limits.push_back({RLIMIT_NOFILE, files});
    const Ended ended = RunProgram(OnRoad(kRoads[files % 3], sample), setting);
    EXPECT_EQ(ended.err, "pdfprint: too many open files (the limit on open files, ulimit -n, is " +
                             std::to_string(files) + "; a print holds up to 64 files at once)\n");
    EXPECT_EQ(ended.status, kExitFailed);
  }
}

// A system root on a file system mounted read-only is named as such, on
// both drivers, before anything else meets it.
TEST_F(SystemLimitsTest, AReadOnlyRootIsNamed) {
  Install();
  Setting setting;
  setting.readOnly = (Root() / "sysroot").string();
  for (const auto& road : {kRoads[1], kRoads[2]}) {
    SCOPED_TRACE(road[1]);
    const Ended ended = RunProgram(OnRoad(road, PDFPRINT_SAMPLE), setting);
    if (ended.exited && ended.status == kSettingRefused)
      GTEST_SKIP() << "no mount of its own can be made here";
    EXPECT_EQ(ended.err, "pdfprint: " + (Root() / "sysroot").string() +
                             ": the system root is read-only (a print writes in it; --sysroot "
                             "names another)\n");
    EXPECT_EQ(ended.status, kExitFailed);
  }
}

// A file of the system root the system will not let be read or written (a
// folder or a FIFO standing in its place, a record of another user's that
// this user may not read) ends the print with one line naming the file and
// why, on every road that needs it; it is called damaged by nobody and left
// as it stands: nothing is installed or written over it.
TEST_F(SystemLimitsTest, AFileOfTheRootTheSystemRefusesIsNamedAndLeftAsItStands) {
  Install();
  const fs::path root = Root() / "sysroot";
  const fs::path drivers = root / "c" / "Windows" / "System32" / "spool" / "drivers" / "x64" / "3";
  enum class Stands { kFolder, kFifo, kUnreadable };
  const std::string folderWords = " cannot be read: a folder stands where the file is kept";
  const struct {
    const char* name;
    fs::path file;
    Stands stands;
    std::vector<std::string> args;  // the road
    std::string words;              // the line's end after the file
    bool fresh = false;             // on a root that holds nothing else
  } cases[] = {
      {"the install record a folder", root / "pdfprint-driver.stamp", Stands::kFolder, kRoads[0],
       folderWords},
      {"the PostScript install record a folder", root / "pdfprint-ps-driver.stamp",
       Stands::kFolder, kRoads[2], folderWords},
      {"the install record a folder on a fresh root", root / "pdfprint-driver.stamp",
       Stands::kFolder, kRoads[1], folderWords, true},
      {"the registry a folder, on the port road", root / "registry" / "machine.reg",
       Stands::kFolder, {"--port", "127.0.0.1:9"}, folderWords},
      {"the spooler's forms a FIFO", root / "spool" / "forms.reg", Stands::kFifo, kRoads[2],
       " cannot be read: a special file (a FIFO, a device or a socket) stands where the file is "
       "kept"},
      {"the plug-ins' list a folder", drivers / "PSEXT.INI", Stands::kFolder, kRoads[2],
       folderWords},
      {"the printer-function module a folder", drivers / "psfuncs.fpl", Stands::kFolder, kRoads[2],
       folderWords},
      {"the spooler's next job number a folder", root / "spool" / "jobs" / "next-id",
       Stands::kFolder, kRoads[1], " cannot be written: a folder stands where the file is kept"},
      {"the install record another user's, unreadable", root / "pdfprint-driver.stamp",
       Stands::kUnreadable, kRoads[0], " cannot be read: permission denied (the user may not)"},
      {"the PostScript install record another user's, unreadable",
       root / "pdfprint-ps-driver.stamp", Stands::kUnreadable, kRoads[2],
       " cannot be read: permission denied (the user may not)"},
  };
  // Each row begins on the installed root.
  const fs::path installed = Root() / "installed";
  fs::copy(root, installed, fs::copy_options::recursive);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    if (c.fresh) {
      fs::create_directories(root);
    } else {
      fs::copy(installed, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    Setting setting;
    std::string before;
    if (c.stands == Stands::kUnreadable) {
      // A user of no rights may use the root; the record is another's.
      setting.unprivileged = true;
      for (const auto& entry : fs::recursive_directory_iterator(Root()))
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
      fs::permissions(Root(), fs::perms::all, fs::perm_options::add);
      before = Read(c.file);
      fs::permissions(c.file, fs::perms::none);
    } else {
      fs::remove(c.file);
      if (c.stands == Stands::kFolder) fs::create_directories(c.file / "inside");
      if (c.stands == Stands::kFifo) {
        ASSERT_EQ(::mkfifo(c.file.c_str(), 0644), 0);
      }
    }
    std::vector<std::string> args = c.args;
    if (args[0] != "--port") args.insert(args.end(), {"-o", File("out.prn")});
    args.push_back(PDFPRINT_SAMPLE);
    const Ended ended = RunProgram(args, setting);
    ASSERT_NE(ended.status, kSettingRefused) << "the setting cannot be made here";
    ExpectLine(ended, kExitFailed, c.file.string() + c.words + "\n");
    EXPECT_THAT(ended.err, Not(HasSubstr("code ")));
    switch (c.stands) {
      case Stands::kFolder:
        EXPECT_TRUE(fs::is_directory(c.file / "inside"));
        break;
      case Stands::kFifo:
        EXPECT_EQ(fs::status(c.file).type(), fs::file_type::fifo);
        break;
      case Stands::kUnreadable:
        EXPECT_EQ(fs::status(c.file).permissions(), fs::perms::none);
        fs::permissions(c.file, fs::perms::owner_read);
        EXPECT_EQ(Read(c.file), before);
        break;
    }
  }
}

// A folder of the system root mounted read-only (the spooler's, or the
// drive the drivers keep their work files on) names the file the print
// could not write there, on every road that writes in it.
TEST_F(SystemLimitsTest, AReadOnlyFolderOfTheRootNamesTheFileItRefused) {
  Install();
  const fs::path root = Root() / "sysroot";
  const struct {
    const char* name;
    fs::path folder;
    std::vector<std::vector<std::string>> roads;
    std::string words;  // the line holds the folder, then these
  } cases[] = {
      {"the spooler's folder", root / "spool", kRoads,
       "/jobs/next-id cannot be written: read-only (its file system is mounted read-only)\n"},
      {"the drive of the drivers' work files", root / "c", {kRoads[0], kRoads[1]},
       " cannot be written: read-only (its file system is mounted read-only)\n"},
  };
  for (const auto& c : cases) {
    for (const auto& road : c.roads) {
      SCOPED_TRACE(std::string(c.name) + ", " + road[1]);
      Setting setting;
      setting.readOnly = c.folder.string();
      const Ended ended = RunProgram(OnRoad(road, PDFPRINT_SAMPLE), setting);
      if (ended.exited && ended.status == kSettingRefused)
        GTEST_SKIP() << "no mount of its own can be made here";
      ExpectLine(ended, kExitFailed, c.words);
      EXPECT_THAT(ended.err, HasSubstr(": " + c.folder.string() + "/"));
    }
  }
}

// A full disk under the job file is named with the folder that cannot
// hold the job, on both drivers.
TEST_F(SystemLimitsTest, AFullDiskUnderTheJobFileNamesItsFolder) {
  Install();
  const fs::path small = files_ / "small";
  fs::create_directories(small);
  Setting setting;
  setting.smallDisk = small.string();
  for (const auto& road : {kRoads[0], kRoads[2]}) {
    SCOPED_TRACE(road[1]);
    std::vector<std::string> args = road;
    args.insert(args.end(), {"-o", (small / "out.prn").string(), PDFPRINT_SAMPLE});
    const Ended ended = RunProgram(args, setting);
    if (ended.exited && ended.status == kSettingRefused)
      GTEST_SKIP() << "no mount of its own can be made here";
    EXPECT_EQ(ended.err, "pdfprint: " + (small / "out.prn").string() +
                             ": the disk is full (the folder " + small.string() +
                             " cannot hold the job)\n");
    EXPECT_EQ(ended.status, kExitFailed);
  }
}

// Under a small limit on stacks (ulimit -s) the command runs on a stack
// of its own size: it prints, and a chain of forms as deep as the page
// limits let a page draw them prints too, on every road.
TEST_F(SystemLimitsTest, ASmallStackLimitLeavesThePrintWhole) {
  Install();
  const std::string nested = Put("nested.pdf", pptest::NestedFormsPdf(kMaxNesting));
  const struct {
    const char* name;
    std::uint64_t kibibytes;
    std::string pdf;
  } cases[] = {
      {"ulimit -s 80, the sample", 80, PDFPRINT_SAMPLE},
      {"ulimit -s 256, forms 100 deep", 256, nested},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& road : kRoads) {
      SCOPED_TRACE(road[1]);
      Setting setting;
      setting.limits.push_back({RLIMIT_STACK, c.kibibytes << 10});
      const Ended ended = RunProgram(OnRoad(road, c.pdf), setting);
      ASSERT_TRUE(ended.exited) << "signal " << ended.status << ": " << ended.err;
      EXPECT_EQ(ended.status, kExitPrinted) << ended.err;
      EXPECT_EQ(ended.err, "");
      fs::remove(File("out.prn"));
    }
  }
}

}  // namespace
