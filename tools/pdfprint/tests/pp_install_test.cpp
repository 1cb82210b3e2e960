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

namespace {

using pptest::CommandTest;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

using pptest::kAddressSpaceShadowed;

class InstallCheckTest : public CommandTest {
 protected:
  // The command run as a program under a limit on its address space of
  // `mebibytes` (0: none), as `ulimit -v` sets it.
  Ended RunProgram(const std::vector<std::string>& args, rlim_t mebibytes = 0) {
    Setting setting;
    if (mebibytes != 0) setting.limits.push_back({RLIMIT_AS, std::uint64_t{mebibytes} << 20});
    return CommandTest::RunProgram(args, setting);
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

  // An earlier command's record: digests alone, under "installed:", with
  // neither the record's first line nor its end mark.
  std::string earlier;
  {
    std::istringstream lines(restamped);
    bool files = false;
    for (std::string line; std::getline(lines, line);) {
      if (line == "pdfprint install record" || line.starts_with("end ")) continue;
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

  // A record cut (as a power loss leaves one written but not yet on the
  // disk) anywhere: the record is damaged, named as such, and the printer
  // installed again with a whole one.
  const std::string whole = Read(stamp);
  const std::size_t first = whole.find("installed files:\n") + 17;
  const std::size_t lastLine = whole.rfind('\n', whole.size() - 2) + 1;
  const std::size_t storeLine = whole.find("\nstore ") + 1;
  const struct {
    const char* name;
    std::string text;
  } cuts[] = {
      {"after a file's size and digest",
       whole.substr(0, whole.find(' ', whole.find(' ', first) + 1)) + "\n"},
      {"at the end of a file's line", whole.substr(0, whole.find('\n', first) + 1)},
      {"inside a file's path", whole.substr(0, whole.find('\n', first) - 3)},
      {"before its end mark", whole.substr(0, lastLine)},
      {"before its stores", whole.substr(0, storeLine)},
      {"emptied", ""},
      {"inside its first line", whole.substr(0, 5)},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.name);
    std::ofstream(stamp, std::ios::binary | std::ios::trunc) << cut.text;
    ended = RunProgram(args);
    EXPECT_EQ(ended.status, kExitPrinted) << ended.err;
    EXPECT_EQ(ended.err,
              "pdfprint: " + stamp.string() +
                  ": damaged; the printer was installed again from the driver's files\n");
    ended = RunProgram(args);
    EXPECT_EQ(ended.err, "");
  }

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
