// Save-to-file of a store-in-printer job: the folders created along the
// path, the refusal of names that leave their folder or name a device, the
// user's answers, and a whole stored job whose file holds exactly what the
// printer was sent.
#include "xl/out_savefile.h"

#include "job_fixture.h"
#include "job/job_life.h"
#include "xl/out_stream.h"
#include "out_test_support.h"
#include "front/pdev.h"
#include "setting_values.h"
#include "scn_run.h"

#include <platform/control/spool.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using jobtest::JobRun;
using vorn::testing::HostFileExists;
using vorn::testing::ReadHostFile;

// The folder callback takes only a module handle and a path, with no context argument, so the
// calls are collected in a global. A test has to clear it before a run, or folders from the
// previous run are counted too.
std::vector<std::u16string> g_created;

// Answers 0, which lets the walk go on to the next level, and touches no disk. The table test
// therefore sees the whole sequence of folders that would be made.
int RecordFolder(HMODULE, LPCWSTR folder) {
  g_created.emplace_back(folder);
  return 0;
}

// Puts a bar after each entry, so {"a", "b"} becomes "a|b|" and an empty list becomes "". The
// lists are then compared as one string, which a failure prints in readable form.
std::string Narrow(const std::vector<std::u16string>& list) {
  std::string out;
  for (const auto& s : list) out += vorn::testing::Narrow(s) + "|";
  return out;
}

// The callback gets one growing prefix per level, with separators exactly as given. A drive root
// is left out, and so are the server and share: \\srv\s1\out yields a single call. A closing
// separator adds no second call for the last folder. U+00A5 counts as a separator, so C:\Jobs¥A
// yields C:\Jobs first and then the full text. An empty path makes no call and still answers 0.
TEST(CreateFolderPath, CreatesEachLevelBelowTheRoot) {
  const struct {
    const char* name;
    const char16_t* path;
    std::vector<std::u16string> expected;
  } cases[] = {
      {"drive", u"D:\\Jobs\\A", {u"D:\\Jobs", u"D:\\Jobs\\A"}},
      {"drive with a closing separator", u"D:\\Jobs\\A\\", {u"D:\\Jobs", u"D:\\Jobs\\A"}},
      {"slashes", u"D:/Jobs/A", {u"D:/Jobs", u"D:/Jobs/A"}},
      {"network", u"\\\\srv\\s1\\out", {u"\\\\srv\\s1\\out"}},
      {"network, deeper", u"\\\\srv\\s1\\out\\b", {u"\\\\srv\\s1\\out", u"\\\\srv\\s1\\out\\b"}},
      {"yen sign inside a name", u"C:\\Jobs\u00A5A", {u"C:\\Jobs", u"C:\\Jobs\u00A5A"}},
      {"leading separator", u"\\Jobs\\A", {u"\\Jobs", u"\\Jobs\\A"}},
      {"single folder", u"Jobs", {u"Jobs"}},
      {"empty", u"", {}},
  };
  for (const auto& c : cases) {
    g_created.clear();
    EXPECT_EQ(out_CreateFolderPathWith(nullptr, c.path, RecordFolder), 0) << c.name;
    EXPECT_EQ(Narrow(g_created), Narrow(c.expected)) << c.name;
  }
}

TEST(CreateFolderPath, StopsAtTheFirstRefusal) {
  g_created.clear();
  // The lambda captures nothing, since g_created is a global, and so fits where RecordFolder does.
  // C:\a is accepted and C:\a\b gets -2; C:\a\b\c and C:\a\b\c\d must not be tried, and the -2
  // must come back unchanged.
  auto refuseSecond = [](HMODULE, LPCWSTR folder) {
    g_created.emplace_back(folder);
    return g_created.size() == 2 ? -2 : 0;
  };
  EXPECT_EQ(out_CreateFolderPathWith(nullptr, u"C:\\a\\b\\c\\d", refuseSecond), -2);
  EXPECT_EQ(g_created.size(), 2u);
}

TEST(IsSafeSavePath, RefusesNamesThatLeaveTheFolderAndDevices) {
  const struct {
    const char16_t* folder;
    const char16_t* name;
    int expected;
  } cases[] = {
      {u"D:\\Jobs", u"JOB1", 1},
      {u"\\\\srv\\s1\\out", u"JOB1", 1},
      {u"\\\\?\\C:\\Jobs", u"JOB1", 1},
      {u"D:\\Jobs", u"..", 0},
      {u"D:\\Jobs", u"..\\x", 0},
      {u"D:\\Jobs", u"a/b", 0},
      {u"D:\\Jobs", u"a\u00A5b", 0},
      {u"D:\\Jobs", u"C:x", 0},
      {u"D:\\Jobs", u"", 0},
      {u"D:\\Jobs", u"CON", 0},
      {u"D:\\Jobs", u"nul", 0},
      {u"D:\\Jobs", u"com1", 0},
      {u"D:\\Jobs", u"LPT9.x", 0},
      {u"D:\\Jobs", u"COM0", 1},
      {u"D:\\Jobs", u"CONS", 1},
      {u"\\\\.\\COM1", u"JOB1", 0},
      {u"\\\\?\\GLOBALROOT", u"JOB1", 0},
      {u"D:\\AUX\\x", u"JOB1", 0},
      {u"D:\\aux.txt", u"JOB1", 0},
      {u"D:\\AUXILIARY", u"JOB1", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(out_IsSafeSavePath(c.folder, c.name), c.expected)
        << vorn::testing::Narrow(c.folder) << " + " << vorn::testing::Narrow(c.name);
  }
}

// Runs a two-page stored job against a host folder that stands for D:, then compares what the
// spooler captured with the file on disk.
class SaveToFileTest : public jobtest::JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    std::filesystem::create_directories(ctl::HostPath(u"D:\\"));
  }

  // Runs the scenario's calls up to (not including) the document end, sets
  // the save-to-file texts, then ends the document as GDI would.
  JobRun StoredJob(const std::u16string& folder, const std::u16string& name, DWORD noFileTarget = 0,
                   const std::string& settings = "") {
    JobRun run;
    // The caller's settings come first in the text, so they are in force before StartDoc. The two
    // pages hold different rectangles, one in colour and one gray.
    const std::string text =
        settings +
        "Setting 336 1\nStartDoc Stored\nStartPage\nRect 10 10 200 200 rgb 200 0 0\nSendPage\n"
        "StartPage\nRect 10 10 300 300 gray 50\nSendPage\n";
    Scenario scenario;
    std::string error;
    // EXPECT is used because gtest's ASSERT macros return without a value, which a function
    // returning JobRun cannot do.
    EXPECT_TRUE(scn_Parse({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                          &scenario, &error));
    {
      ScnRunner runner(ScnDevice{printer_, db_->model, db_->companion, &printerData_});
      EXPECT_TRUE(runner.Run(scenario, &run.outcome));
      Pdev* pdev = runner.Current();
      // Both pages have been sent by now, so the folder and name can only take effect in
      // job_EndDoc below.
      PutText(pdev, 1829, folder);
      PutText(pdev, 338, name);
      pdev->job.noFileTarget = noFileTarget;
      job_EndDoc(pdev);
      failed_ = (pdev->state.jobFlags & JOB_FAILED) != 0;
      job_CloseDoc(pdev);
      EndDocPrinter(printer_);
    }
    // A test may call StoredJob several times, and the spooler still lists the earlier jobs, so
    // this run's job is picked by its id. Without a match, run.spooled stays empty.
    for (const ctl::SpooledJob& job : ctl::SpooledJobs(jobtest::kPrinterName)) {
      if (job.id == run.outcome.jobId) run.spooled = job;
    }
    run.bytes = run.spooled.bytes;
    run.read = pxl::ReadJob(run.bytes);
    // A cancelled job has no bytes to check. Its problem list stays empty, which the Cancel case
    // of FolderThatCannotBeCreatedAsksTheUser relies on.
    if (!run.bytes.empty()) run.problems = pxl::CheckJob(run.read, run.bytes);
    return run;
  }

  static void PutText(Pdev* pdev, WORD id, const std::u16string& text) {
    setting_testing::PutText(id, text, &pdev->settings, pdev->printerBlock);
  }

  bool failed_ = false;
};

TEST_F(SaveToFileTest, StoredJobGoesToThePrinterAndIntoTheFile) {
  const struct {
    const char* name;
    const char* settings;
  } cases[] = {{"automatic colour", "Setting 270 0\n"},
               {"colour", "Setting 270 2\n"},
               {"gray", "Setting 270 1\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Each case starts without D:\Jobs, so both levels have to be made again and a file from the
    // previous case cannot satisfy the checks. The error code overload does not throw.
    std::filesystem::remove_all(ctl::HostPath(u"D:\\Jobs"), ec);
    JobRun run = StoredJob(u"D:\\Jobs\\A", u"JOB1", 0, c.settings);
    for (const pxl::Problem& p : run.problems) ADD_FAILURE() << p.offset << ": " << p.message;
    ASSERT_FALSE(run.bytes.empty());
    EXPECT_FALSE(run.spooled.aborted);
    EXPECT_EQ(run.Count("BeginPage"), 2) << "every page of the document is stored";
    EXPECT_EQ(run.Count("EndPage"), 2);
    EXPECT_EQ(run.Count("Rectangle"), 2);
    EXPECT_TRUE(ctl::MessageBoxCalls().empty());
    ASSERT_TRUE(HostFileExists(u"D:\\Jobs\\A\\JOB1.vdz"));
    EXPECT_EQ(ReadHostFile(u"D:\\Jobs\\A\\JOB1.vdz"), run.bytes) << "the file holds the whole job";
  }
}

TEST_F(SaveToFileTest, PathFormsAndConfirmedJobs) {
  // D:\Jobs is there beforehand, so these cases also show that an existing level is no failure and
  // raises no question.
  std::filesystem::create_directories(ctl::HostPath(u"D:\\Jobs"));
  const struct {
    const char* name;
    const char16_t* folder;
    const char16_t* file;
  } cases[] = {
      {"existing tree, closing backslash", u"D:\\Jobs\\", u"D:\\Jobs\\J2.vdz"},
      {"closing slash gets a backslash", u"D:\\Jobs/", u"D:\\Jobs\\J2.vdz"},
      {"yen sign splits the folders made", u"D:\\Jobs\u00A5Y", u"D:\\Jobs\u00A5Y\\J2.vdz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // The first two cases name the same file, so a leftover from the first would hide a missing
    // file in the second.
    std::filesystem::remove(ctl::HostPath(c.file), ec);
    JobRun run = StoredJob(c.folder, u"J2");
    EXPECT_TRUE(run.problems.empty());
    EXPECT_TRUE(ctl::MessageBoxCalls().empty()) << "every folder could be made";
    ASSERT_TRUE(HostFileExists(c.file));
    EXPECT_EQ(ReadHostFile(c.file), run.bytes);
  }

  // The last argument sets noFileTarget: the job still prints, but no file is made although the
  // folder and name are valid.
  JobRun confirmed = StoredJob(u"D:\\Jobs", u"J3", 1);
  EXPECT_FALSE(confirmed.bytes.empty());
  EXPECT_FALSE(HostFileExists(u"D:\\Jobs\\J3.vdz")) << "no file target once confirmed without it";
}

TEST_F(SaveToFileTest, NetworkFolderTheSystemCannotReachAsksOnce) {
  // The server and share are never created; the folder below them cannot be
  // made here, so the user is asked once.
  ctl::QueueMessageBoxAnswer(IDOK);
  JobRun run = StoredJob(u"\\\\srv\\s1\\out", u"JOB1");
  EXPECT_EQ(ctl::MessageBoxCalls().size(), 1u);
  EXPECT_FALSE(run.bytes.empty()) << "OK prints without the file";
}

TEST_F(SaveToFileTest, FolderThatCannotBeCreatedAsksTheUser) {
  // A file where the folder should be.
  std::filesystem::create_directories(ctl::HostPath(u"D:\\"));
  vorn::testing::BlockFolder(u"D:\\Blocked");
  const struct {
    const char* name;
    int answer;
    bool printed;
  } cases[] = {{"OK prints without the file", IDOK, true},
               {"Cancel fails the job", IDCANCEL, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases run in one test, so the recorded calls are cleared; otherwise the second case
    // would count two boxes instead of one.
    ctl::ClearMessageBoxCalls();
    ctl::QueueMessageBoxAnswer(c.answer);
    // The walk already fails at D:\Blocked, the first of two levels, and the single box shows that
    // the user is not asked again for Sub.
    JobRun run = StoredJob(u"D:\\Blocked\\Sub", u"JOB1");
    auto calls = ctl::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caption, u"警告");
    EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND));
    EXPECT_EQ(!run.bytes.empty(), c.printed) << "Cancel: nothing reaches the printer";
    EXPECT_TRUE(run.problems.empty());
  }
}

TEST_F(SaveToFileTest, UnsafeNamesPrintWithoutAFile) {
  // Joined to D:\Jobs, this name would climb to D:\x.vdz, which is why that path is checked below.
  JobRun run = StoredJob(u"D:\\Jobs", u"..\\..\\x");
  EXPECT_FALSE(run.bytes.empty());
  EXPECT_FALSE(run.spooled.aborted);
  EXPECT_FALSE(HostFileExists(u"D:\\x.vdz"));
  // The path has to be judged before the folder walk starts; the other way round, D:\Jobs would be
  // left behind.
  EXPECT_FALSE(HostFileExists(u"D:\\Jobs")) << "no folder made for a refused path";
}

// Links planted inside the system root that lead out of it: the folder
// link cannot be made into the file's folder (the user is asked, and OK
// prints without the file); the file link is not written through. Nothing
// outside changes.
TEST_F(SaveToFileTest, PlantedLinksLeadNoFileOutOfTheRoot) {
  namespace fs = std::filesystem;
  // The suffix is added to the root's own name, so the holder is a sibling of the root and not a
  // folder inside it.
  const fs::path holder = Root().string() + "-outside";
  fs::create_directories(holder);
  // The temporary stream closes at the end of this statement, so the text is on disk before any
  // job runs.
  std::ofstream(holder / "victim.txt") << "victim";
  fs::create_directories(ctl::HostPath(u"D:\\Jobs"));
  fs::create_directory_symlink(holder, ctl::HostPath(u"D:\\Jobs") / "Out");
  // The link bears the very name that the second job, JOB2 in D:\Jobs, would give its file.
  fs::create_symlink(holder / "victim.txt", ctl::HostPath(u"D:\\Jobs") / "JOB2.vdz");

  ctl::QueueMessageBoxAnswer(IDOK);
  const JobRun folder = StoredJob(u"D:\\Jobs\\Out\\Sub", u"JOB1");
  EXPECT_EQ(ctl::MessageBoxCalls().size(), 1u);
  EXPECT_FALSE(folder.bytes.empty());
  const JobRun file = StoredJob(u"D:\\Jobs", u"JOB2");
  EXPECT_FALSE(file.bytes.empty());

  // A folder made through the Out link would show up here as Sub, next to victim.txt.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(holder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"victim.txt"});
  std::ifstream victim(holder / "victim.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "victim");
  // The holder lies outside the root, so the test removes it itself.
  fs::remove_all(holder);
}

}  // namespace
