// Direct-fax jobs through the scenario front end on a fax model compiled
// from the job tests' description: when every recipient gets a cover sheet
// of his own the document is recorded once and sent as one complete job
// per recipient (the first in the document's spool job, the others in
// spool jobs the driver opens), each header naming its own destination;
// otherwise one job names them all.
#include "job_fixture.h"

#include "description/ddd_db.h"
#include "description/dm.h"

#include <platform/control/files.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using jobtest::JobRun;
using jobtest::JobTest;
using jobtest::kDescription;

constexpr char16_t kFaxPrinter[] = u"Fax Printer";

// The job tests' description as a fax model with the M640xe's two cover
// fonts and a cover file.
std::string FaxDescription() {
  std::string source = kDescription;
  const std::string anchor = "attributes: {";
  source.insert(source.find(anchor) + anchor.size(),
                "fax_capability: 1, fax_line_count: 5, fax_line_length: 40, cover_fonts: [1, 2], "
                "cover_files: [TESTFAX.CVR], ");
  std::ifstream file(std::filesystem::path(VORN_SOURCE_DIR) / "models/m640xe/m640xe.yaml");
  std::stringstream yaml;
  yaml << file.rdbuf();
  const std::string model = yaml.str();
  const std::size_t from = model.find("\ndevice_fonts:");
  const std::size_t to = model.find("\ndevice_queries:", from);
  EXPECT_NE(from, std::string::npos);
  if (from != std::string::npos) source += model.substr(from + 1, to - from);
  return source;
}

// The destinations a job's header names, in order.
std::vector<std::string> Destinations(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> out;
  const std::string text(bytes.begin(), bytes.end());
  const std::string key = "@FANU=";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const std::size_t end = text.find_first_of("{\"\r\n", at + key.size());
    out.push_back(text.substr(at + key.size(), end - at - key.size()));
  }
  return out;
}

// The MediaSize of each BeginPage of a job, in order.
std::vector<std::string> PageSizes(const pxl::Job& read) {
  std::vector<std::string> sizes;
  for (const pxl::Token& t : read.tokens) {
    if (t.kind != pxl::TokenKind::Operator || t.op != *pxl::OperatorTag("BeginPage")) continue;
    const pxl::Attribute* size = t.Find(*pxl::AttributeId("MediaSize"));
    sizes.push_back(size ? pxl::FormatValue(size->id, size->value) : "custom");
  }
  return sizes;
}

class FaxJobTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    fax_ = InstallCompiled(kFaxPrinter, FaxDescription());
    ASSERT_NE(fax_, nullptr);
    faxDb_ = ddd_OpenForPrinter(fax_);
    ASSERT_NE(faxDb_, nullptr);
  }
  void TearDown() override {
    if (faxDb_) ddd_CloseDb(faxDb_);
    if (fax_) ClosePrinter(fax_);
    JobTest::TearDown();
  }

  // The scenario's spool jobs on the fax printer: the document's own
  // first, then those the driver opened.
  std::vector<ctl::SpooledJob> Jobs(const JobRun& run) {
    std::vector<ctl::SpooledJob> jobs;
    for (const ctl::SpooledJob& job : ctl::SpooledJobs(kFaxPrinter)) {
      if (job.id >= run.outcome.jobId) jobs.push_back(job);
    }
    return jobs;
  }

  // The driver's cover file with bytes, or none.
  static std::u16string CoverFilePath() {
    WCHAR folder[MAX_PATH] = {};
    EXPECT_TRUE(dm_GetDriverDirectory(folder, sizeof folder));
    return std::u16string(folder) + u"TESTFAX.CVR";
  }
  static void WriteCoverFile(const std::optional<std::string>& bytes) {
    const std::u16string path = CoverFilePath();
    DeleteFileW(path.c_str());
    if (!bytes) return;
    std::ofstream out(ctl::HostPath(path), std::ios::binary | std::ios::trunc);
    out << *bytes;
    ASSERT_TRUE(out.good());
  }

  HANDLE fax_ = nullptr;
  DescriptionDb* faxDb_ = nullptr;
};

constexpr char kTwoPages[] =
    "StartPage\nRect 100 100 400 400 gray 0\nSendPage\n"
    "StartPage\nRect 200 200 500 500 gray 0\nSendPage\nEndDoc\n";

TEST_F(FaxJobTest, EachRecipientWithItsOwnCoverSheetGetsAJobOfItsOwn) {
  const struct {
    const char* name;
    const char* settings;
    int destinations;
    std::vector<std::vector<std::string>> jobs;  // each job's header destinations
  } cases[] = {
      {"three recipients, a cover sheet each", "Setting 376 1\nSetting 377 1\nSetting 379 0\n", 3,
       {{"5550101"}, {"5550102"}, {"5550103"}}},
      {"one cover sheet for all", "Setting 376 1\nSetting 377 1\nSetting 379 1\n", 3,
       {{"5550101", "5550102", "5550103"}}},
      {"no cover sheet", "Setting 376 0\nSetting 379 0\n", 3, {{"5550101", "5550102", "5550103"}}},
      {"one recipient", "Setting 376 1\nSetting 377 1\nSetting 379 0\n", 1, {{"5550101"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string n = std::to_string(c.destinations);
    const std::string text = std::string(c.settings) + "Setting 380 " + n +
                             "\nStartDoc Fax\nFaxList " + n + "\n" + kTwoPages;
    JobRun run = RunOn(fax_, faxDb_, kFaxPrinter, text);
    for (int r : run.outcome.results) EXPECT_EQ(r, 0);
    const std::vector<ctl::SpooledJob> jobs = Jobs(run);
    ASSERT_EQ(jobs.size(), c.jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      SCOPED_TRACE("job " + std::to_string(i));
      EXPECT_EQ(jobs[i].document, u"Fax");
      EXPECT_EQ(jobs[i].datatype, u"RAW");
      EXPECT_TRUE(jobs[i].ended && !jobs[i].aborted);
      EXPECT_EQ(Destinations(jobs[i].bytes), c.jobs[i]);
      const pxl::Job read = pxl::ReadJob(jobs[i].bytes);
      EXPECT_TRUE(pxl::CheckJob(read, jobs[i].bytes).empty());
      // The whole document in every job.
      JobRun each;
      each.read = read;
      EXPECT_EQ(each.Count("Comment page 1"), 1);
      EXPECT_EQ(each.Count("Comment page 2"), 1);
      // The cover sheet first: a page of its own carrying the cover
      // records, addressed to this job's recipient (or to all of them).
      const bool cover = std::string(c.settings).find("376 1") != std::string::npos;
      EXPECT_EQ(each.Count("PassThrough"), cover ? 1 : 0);
      EXPECT_EQ(each.Count("BeginPage"), cover ? 3 : 2);
      const std::string bytes(jobs[i].bytes.begin(), jobs[i].bytes.end());
      const std::string name = "Recipient " + std::to_string(i + 1);
      EXPECT_EQ(bytes.find(name) != std::string::npos, cover && c.jobs[i].size() == 1) << name;
    }
  }
}

// A job that sends only the cover sheet is one job of one page whatever
// the recipients: its header names no destination, and the document's
// drawing calls fail, as no page is ever begun for them.
TEST_F(FaxJobTest, ACoverOnlyJobIsTheCoverSheetAlone) {
  const struct {
    const char* name;
    const char* pages;
    int failedDrawings;
  } cases[] = {
      {"two drawn pages", kTwoPages, 2},
      {"pages without drawing", "StartPage\nSendPage\nStartPage\nSendPage\nEndDoc\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        "Setting 376 1\nSetting 377 1\nSetting 379 0\nSetting 380 2\nSetting 381 1\n"
        "StartDoc Fax\nFaxList 2\n" + std::string(c.pages);
    JobRun run = RunOn(fax_, faxDb_, kFaxPrinter, text);
    EXPECT_EQ(std::count(run.outcome.results.begin(), run.outcome.results.end(), -1), c.failedDrawings);
    const std::vector<ctl::SpooledJob> jobs = Jobs(run);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].ended && !jobs[0].aborted);
    const pxl::Job read = pxl::ReadJob(jobs[0].bytes);
    EXPECT_TRUE(pxl::CheckJob(read, jobs[0].bytes).empty());
    JobRun each;
    each.read = read;
    EXPECT_EQ(each.Count("BeginPage"), 1);
    EXPECT_EQ(each.Count("PassThrough"), 1);
    EXPECT_EQ(each.Count("EndSession"), 1);
    EXPECT_EQ(each.Count("Comment page"), 0);
    EXPECT_TRUE(Destinations(jobs[0].bytes).empty());
    const std::string bytes(jobs[0].bytes.begin(), jobs[0].bytes.end());
    EXPECT_NE(bytes.find("Recipient 1"), std::string::npos);
    EXPECT_EQ(bytes.find("Recipient 2"), std::string::npos);
  }
}

TEST_F(FaxJobTest, AModelWithoutDirectFaxKeepsNoList) {
  const std::string text = "Setting 376 1\nSetting 379 0\nSetting 380 3\nStartDoc Plain\n"
                           "FaxList 3\n" + std::string(kTwoPages);
  JobRun run = Run(text);
  for (int r : run.outcome.results) EXPECT_EQ(r, 0);
  EXPECT_TRUE(run.problems.empty());
  EXPECT_TRUE(Destinations(run.bytes).empty());
  EXPECT_EQ(run.Count("Comment page 2"), 1);
}

// The driver's cover file goes into the cover page unchanged; a file
// that is missing or empty gives up the whole job (its spool job is
// aborted), never a job without its cover.
TEST_F(FaxJobTest, TheCoverFileIsCopiedIntoTheCoverPageOrTheJobIsGivenUp) {
  const std::u16string path = CoverFilePath();
  const struct {
    const char* name;
    std::optional<std::string> file;
    bool printed;
  } cases[] = {
      {"a cover file", std::string("AR-cover-file-bytes-") + std::string(20000, 'x'), true},
      {"no cover file", std::nullopt, false},
      {"an empty cover file", std::string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCoverFile(c.file);
    const std::string text = "Setting 376 1\nSetting 377 0\nSetting 379 0\nSetting 380 1\n"
                             "StartDoc Fax\nFaxList 1\n" + std::string(kTwoPages);
    JobRun run = RunOn(fax_, faxDb_, kFaxPrinter, text);
    const std::vector<ctl::SpooledJob> jobs = Jobs(run);
    ASSERT_EQ(jobs.size(), 1u);
    const bool aborted = jobs[0].aborted;
    EXPECT_EQ(aborted, !c.printed);
    if (c.printed) {
      EXPECT_TRUE(run.problems.empty());
      // Copied in blocks of at most 16384 bytes, then the texts.
      EXPECT_EQ(run.Count("PassThrough"), 3);
      const std::string bytes(run.bytes.begin(), run.bytes.end());
      EXPECT_NE(bytes.find("AR-cover-file-bytes-"), std::string::npos);
      EXPECT_NE(bytes.find("Recipient 1"), std::string::npos);
      EXPECT_EQ(run.Count("Comment page 2"), 1);
    } else {
      EXPECT_EQ(run.Count("Comment page 1"), 0);
    }
  }
  DeleteFileW(path.c_str());
}

// The driver's cover file prints on the sheet the document prints on (one
// cover for all, or each recipient's in his own job); the printer's
// template and a cover sent alone print on the fax paper (A4 here).
TEST_F(FaxJobTest, TheCoverSheetPrintsOnTheJobsSheetUnlessItIsATemplateOrAlone) {
  WriteCoverFile(std::string("AR-cover-file"));
  const struct {
    const char* name;
    const char* settings;
    int recipients;
    const char* coverSize;  // every job's first page
  } cases[] = {
      {"cover file, one recipient", "Setting 377 0\nSetting 379 0\n", 1, "eLetterPaper"},
      {"cover file, one for all", "Setting 377 0\nSetting 379 1\n", 3, "eLetterPaper"},
      {"cover file, one per recipient", "Setting 377 0\nSetting 379 0\n", 3, "eLetterPaper"},
      {"template", "Setting 377 1\nSetting 379 1\n", 3, "eA4Paper"},
      {"cover file sent alone", "Setting 377 0\nSetting 379 0\nSetting 381 1\n", 1, "eA4Paper"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string n = std::to_string(c.recipients);
    const std::string text = "Setting 376 1\n" + std::string(c.settings) + "Setting 380 " + n +
                             "\nPaper Letter\nStartDoc Fax\nFaxList " + n + "\n" + kTwoPages;
    JobRun run = RunOn(fax_, faxDb_, kFaxPrinter, text);
    const std::vector<ctl::SpooledJob> jobs = Jobs(run);
    ASSERT_FALSE(jobs.empty());
    for (const ctl::SpooledJob& job : jobs) {
      EXPECT_TRUE(job.ended && !job.aborted);
      const std::vector<std::string> sizes = PageSizes(pxl::ReadJob(job.bytes));
      ASSERT_FALSE(sizes.empty());
      EXPECT_EQ(sizes[0], c.coverSize);
      // The document's own pages stay on its paper.
      for (std::size_t i = 1; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], "eLetterPaper");
    }
  }
  WriteCoverFile(std::nullopt);
}

}  // namespace
