// Fixture of the job engine's tests: a printer installed with a small
// description compiled in the test, the real settings manager, a fixed
// clock, tick count and system version, and scenarios replayed through the
// scenario front end into the printer's spool jobs, read back as tokens.
#pragma once

#include "ddd_db_fixture.h"
#include "job/job_objects.h"
#include "scn_run.h"

#include "pxl_reader.h"

#include <optional>
#include <string>
#include <vector>

namespace jobtest {

// Makes the maker of one job object fail at every job start from now on;
// none puts every maker back (job_faults_fake.cpp).
void FailJobObject(std::optional<JobObject> object);

// Trays 7 (automatic, MediaSource 1), 1 (MediaSource 4, no duplex) and 2
// (MediaSource 5), the three
// papers of the scenarios with the protocol's MediaSize codes, and a PJL
// header in the job-attribute form whose attributes come from the
// job-string library (installed with the printer); copies are collated by
// the driver, end and insert sheets are offered, and a booklet's header
// may carry its side count.
inline constexpr const char* kDescription =
    R"(header: {version: "T V:1.0.0", format: 0x1600, model: Test Model-1}
attributes: {pjl_header_size: 4096, named_text_3: vnjobstr.dll, model_flags: 0x04050002, model_flags_2: [0x40]}
pjl:
  - {id: 1, ddmid: 1831, conditions: [], command: "@PJL JOB NAME="}
  - {id: 2, ddmid: 0, conditions: [], command: "%JOBATTR"}
  - {id: 3, ddmid: 20, conditions: [], command: "@PJL SET RESOLUTION="}
  - {id: 4, ddmid: 0, conditions: [], command: "@PJL ENTER LANGUAGE=", value: "PCLXL"}
pairs:
  - {id: 1, label: letter, first: [2159, 2794], second: [2159, 2794]}
  - {id: 2, label: legal, first: [2159, 3556], second: [2159, 3556]}
  - {id: 3, label: a4, first: [2100, 2970], second: [2100, 2970]}
  - {id: 4, label: user, first: [900, 1480], second: [2159, 3556]}
papers:
  - {id: 1, name: Letter, size: letter, printable: letter, margins: letter, media_code: 0, fit_mode: 1}
  - {id: 5, name: Legal, size: legal, printable: legal, margins: legal, media_code: 1, fit_mode: 1}
  - {id: 9, name: A4, size: a4, printable: a4, margins: a4, media_code: 2, fit_mode: 1}
  - {id: 262, name: User, size: user, printable: user, margins: user, media_code: 81}
source_tables:
  - {id: 1, name: Tray 1, pair: a4, code: 4, keys: [9, 262], levels: [3, 1], duplex: 0}
  - {id: 2, name: Tray 2, pair: a4, code: 5, duplex: 1}
  - {id: 7, name: Auto, pair: a4, code: 1, duplex: 1}
)";

inline constexpr char16_t kPrinterName[] = u"Job Printer";

struct JobRun {
  ScnOutcome outcome;
  ctl::SpooledJob spooled;          // the job's spool job (id 0 when none)
  std::vector<std::uint8_t> bytes;  // what reached the spooler
  pxl::Job read;
  std::vector<pxl::Problem> problems;  // pxldump's full check

  // Every token as a line; comments show their text.
  std::vector<std::string> Tokens() const;
  // Only the tokens that frame the job and its pages: PJL, the stream
  // header, session and data source, comments, BeginPage and EndPage.
  std::vector<std::string> Frame() const;
  int Count(const std::string& prefix) const;
  // Each sheet side as "<MediaSource> <class> <pages>": the pages by the
  // names the scenario front end gives them ("p3"), "blank" for a side
  // without one; "skip" for a back side left out.
  std::vector<std::string> Sides() const;
  // Every drawn rectangle in device units of its sheet, as the page
  // transformation in force places it, with the side (from 0) and the name
  // of the logical page it belongs to.
  struct Box {
    int side;
    std::string page;
    double left, top, right, bottom;
  };
  std::vector<Box> Boxes() const;
};

// Fails the test at each problem pxldump's check or its reader found.
inline void ExpectWellFormed(const JobRun& run) {
  for (const pxl::Problem& p : run.problems) ADD_FAILURE() << p.offset << ": " << p.message;
  EXPECT_TRUE(run.read.problems.empty());
}

class JobTest : public ddb_testing::DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replays a scenario text; its calls' results, the spooled bytes and
  // their check.
  JobRun Run(const std::string& scenario);
  // The same on another installed printer and its description.
  JobRun RunOn(HANDLE printer, DescriptionDb* db, const std::u16string& printerName,
               const std::string& scenario);

  HANDLE printer_ = nullptr;
  DescriptionDb* db_ = nullptr;
  PrinterData printerData_{};
};

}  // namespace jobtest
