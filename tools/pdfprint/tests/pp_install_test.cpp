// The installation check the command makes before every print, seen from
// outside: the command run as a program, under the limits a person's shell
// sets, on an installation whose files were touched, changed or taken away.
#include "pp_fixture.h"

#include "pp_ps.h"

#include <platform/control.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define PP_INSTALL_SHADOWED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PP_INSTALL_SHADOWED 1
#endif
#endif

namespace {

using pptest::CommandTest;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// The address sanitizer maps terabytes of shadow memory as the program
// starts: a program built with it cannot run under a limit on its address
// space at all.
#ifdef PP_INSTALL_SHADOWED
constexpr bool kAddressSpaceShadowed = true;
#else
constexpr bool kAddressSpaceShadowed = false;
#endif

class InstallCheckTest : public CommandTest {
 protected:
  struct Ended {
    bool exited = false;  // else killed by a signal
    int status = -1;      // the exit status, or the signal
    std::string out, err;
  };

  // The command run as a program on this test's system root; a limit on
  // its address space of `mebibytes` (0: none) is set in the child before
  // the command starts, as `ulimit -v` sets it.
  Ended RunProgram(const std::vector<std::string>& args, rlim_t mebibytes = 0) {
    std::vector<std::string> all = {PDFPRINT_COMMAND, "--sysroot", (Root() / "sysroot").string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path outFile = files_ / "stdout.txt", errFile = files_ / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(120);
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (mebibytes != 0) {
        const rlimit limit{mebibytes << 20, mebibytes << 20};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(121);
      }
      ::execv(argv[0], argv.data());
      ::_exit(122);
    }
    Ended ended;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    ended.exited = WIFEXITED(status);
    ended.status = ended.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    ended.out = Read(outFile);
    ended.err = Read(errFile);
    return ended;
  }

  // The folder the spooler keeps a printer's stores in.
  fs::path StoreFolder(const std::u16string& name) const {
    const std::string wanted(name.begin(), name.end());  // the printers' names are ASCII
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Root() / "sysroot" / "spool" / "printers", ec)) {
      const std::string folder = entry.path().filename().string();
      if (std::equal(folder.begin(), folder.end(), wanted.begin(), wanted.end(),
                     [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
        return entry.path();
    }
    return {};
  }

  fs::path DriverFolder() const {
    return Root() / "sysroot" / "c" / "Windows" / "System32" / "spool" / "drivers" / "x64" / "3";
  }
};

// Three pages of text in a standard font, as a short document has them.
std::string ThreePagesOfText() {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int page = 1; page <= 3; ++page) {
    const std::string content =
        "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(page) + ": a line of text to print) Tj ET";
    const size_t number = objects.size() + 1;
    kids += std::to_string(number) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                      "<< /F1 3 0 R >> >> /Contents " +
                      std::to_string(number + 1) + " 0 R >>");
    objects.push_back(pptest::StreamObject("", content));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>";
  return pptest::PdfOfObjects(objects);
}

// Under a limit on the address space that real systems set (ulimit -v
// 100 MiB), the command checks its installation and starts its print on
// every road: it never aborts; a print it cannot finish ends with its one
// line.
TEST_F(InstallCheckTest, TheCommandStartsUnderALimitOnItsAddressSpace) {
  if (kAddressSpaceShadowed) GTEST_SKIP() << "the address sanitizer's shadow fills any limit";
  const std::string pdf = Put("text.pdf", ThreePagesOfText());
  const std::string out = File("out.prn");
  const std::vector<std::string> roads[] = {{"--driver", "ps"}, {"--mode", "vector"}, {"--mode", "raster"}};
  for (const std::vector<std::string>& road : roads) {
    SCOPED_TRACE(road.back());
    std::vector<std::string> args = road;
    args.insert(args.end(), {"-q", "-o", out, pdf});
    // Installed without the limit, then again under it (a fresh root: the
    // installation itself is checked there too).
    for (const bool fresh : {false, true}) {
      SCOPED_TRACE(fresh ? "installed under the limit" : "installed before");
      if (fresh) fs::remove_all(Root() / "sysroot");
      else ASSERT_EQ(RunProgram(args).status, kExitPrinted);
      fs::remove(out);
      const Ended ended = RunProgram(args, 100);
      ASSERT_TRUE(ended.exited) << "signal " << ended.status << ": " << ended.err;
      EXPECT_THAT(ended.err, ::testing::Not(HasSubstr("terminate called")));
      EXPECT_EQ(ended.status, kExitPrinted) << ended.err;
      EXPECT_EQ(ended.err, "");
      EXPECT_TRUE(fs::exists(out));
    }
  }
}

// A store of an installed printer taken away (its printer data, its
// settings) is found and put right as a damaged one is, on both roads: the
// spooler would read it as one never written, and every later print fail.
TEST_F(InstallCheckTest, AStoreTakenAwayIsNamedAndInstalledAgain) {
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false, 1));
  const std::string out = File("out.prn");
  const struct {
    const char* name;
    bool postscript;
    const char* store;
  } cases[] = {
      {"PostScript printer data", true, "data.reg"},
      {"PCL XL printer data", false, "data.reg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-o", out, pdf};
    if (c.postscript) args.insert(args.begin(), {"--driver", "ps"});
    const Ended sound = RunProgram(args);
    ASSERT_EQ(sound.status, kExitPrinted) << sound.err;
    const std::string job = Read(out);
    const fs::path store = StoreFolder(c.postscript ? kPsPrinterName : kPrinterName) / c.store;
    ASSERT_TRUE(fs::remove(store)) << store;
    fs::remove(out);
    const Ended repaired = RunProgram(args);
    EXPECT_EQ(repaired.status, kExitPrinted) << repaired.err;
    EXPECT_EQ(repaired.err, "pdfprint: " + store.string() +
                                ": damaged; the printer was installed again from the driver's files\n");
    EXPECT_TRUE(fs::exists(store));
    EXPECT_EQ(pptest::WithoutTimes(Read(out)), pptest::WithoutTimes(job));
    // Put right once: the next print says nothing.
    const Ended next = RunProgram(args);
    EXPECT_EQ(next.status, kExitPrinted) << next.err;
    EXPECT_EQ(next.err, "");
  }
}

// The installed files are read only when their size or times changed: a
// file touched but whole is found sound and recorded anew; a file of the
// same size whose bytes changed is found damaged; a record an earlier
// command wrote (digests without times) is checked by its digests and kept
// on in the new form, without a word.
TEST_F(InstallCheckTest, AFileWhoseTimesChangedIsReadAndOnlyChangedBytesAreDamage) {
  const std::string pdf = Put("blank.pdf", pptest::MinimalPdf(false, 1));
  const std::string out = File("out.prn");
  const std::vector<std::string> args = {"-o", out, pdf};
  ASSERT_EQ(RunProgram(args).status, kExitPrinted);
  const fs::path stamp = Root() / "sysroot" / "pdfprint-driver.stamp";
  const fs::path description = DriverFolder() / "M640XE.DDD";
  const std::string record = Read(stamp);
  ASSERT_THAT(record, HasSubstr("installed files:\n"));

  // Touched: sound, and recorded with its new time.
  fs::last_write_time(description, fs::last_write_time(description) + std::chrono::hours(1));
  Ended ended = RunProgram(args);
  EXPECT_EQ(ended.status, kExitPrinted) << ended.err;
  EXPECT_EQ(ended.err, "");
  EXPECT_NE(Read(stamp), record);
  const std::string restamped = Read(stamp);
  ended = RunProgram(args);
  EXPECT_EQ(ended.err, "");
  EXPECT_EQ(Read(stamp), restamped);

  // An earlier command's record: digests alone, under "installed:".
  std::string earlier;
  {
    std::istringstream lines(restamped);
    bool files = false;
    for (std::string line; std::getline(lines, line);) {
      if (line == "installed files:") {
        earlier += "installed:\n";
        files = true;
        continue;
      }
      if (files && line.starts_with("store ")) continue;
      if (files) {
        std::istringstream fields(line);
        std::string size, digest, path;
        long long mtime = 0, ctime = 0;
        fields >> size >> digest >> mtime >> ctime;
        std::getline(fields >> std::ws, path);
        line = size + " " + digest + " " + path;
      }
      earlier += line + "\n";
    }
  }
  std::ofstream(stamp, std::ios::binary | std::ios::trunc) << earlier;
  ended = RunProgram(args);
  EXPECT_EQ(ended.status, kExitPrinted) << ended.err;
  EXPECT_EQ(ended.err, "");
  EXPECT_THAT(Read(stamp), HasSubstr("installed files:\n"));

  // A record cut after a file's size and digest: the record is damaged,
  // and the printer installed again with a whole one.
  const std::string whole = Read(stamp);
  const std::size_t first = whole.find("installed files:\n") + 17;
  std::ofstream(stamp, std::ios::binary | std::ios::trunc)
      << whole.substr(0, whole.find(' ', whole.find(' ', first) + 1)) << "\n";
  ended = RunProgram(args);
  EXPECT_EQ(ended.status, kExitPrinted) << ended.err;
  EXPECT_EQ(ended.err, "pdfprint: " + stamp.string() +
                           ": damaged; the printer was installed again from the driver's files\n");
  ended = RunProgram(args);
  EXPECT_EQ(ended.err, "");

  // The same size, other bytes, its time put back as it was: its change
  // time still says it was written.
  std::string bytes = Read(description);
  const auto time = fs::last_write_time(description);
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
  std::ofstream(description, std::ios::binary | std::ios::trunc) << bytes;
  fs::last_write_time(description, time);
  ended = RunProgram(args);
  EXPECT_EQ(ended.status, kExitPrinted) << ended.err;
  EXPECT_EQ(ended.err, "pdfprint: " + description.string() +
                           ": damaged; the printer was installed again from the driver's files\n");
}

}  // namespace
