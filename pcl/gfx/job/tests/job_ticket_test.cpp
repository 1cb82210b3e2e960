// The job identity's ticket in the header the graphics library composes
// itself (no header uploaded): the ticket record is written, with the
// empty text of this system's ticket hook, exactly when the model supports
// tickets and the job asks for one.
#include "job_fixture.h"

#include "description/ddd_db.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using jobtest::JobRun;
using jobtest::JobTest;
using jobtest::kDescription;

constexpr char16_t kTicketPrinter[] = u"Ticket Printer";

TEST_F(JobTest, TheOwnHeaderCarriesTheTicketRecordWhenTheJobAsksForOne) {
  std::string source = kDescription;
  const std::string anchor = "pjl:\n";
  source.insert(source.find(anchor) + anchor.size(),
                "  - {id: 9, ddmid: 8201, conditions: [], command: \"@PJL SET TICKET=\"}\n");
  HANDLE printer = InstallCompiled(kTicketPrinter, source);
  ASSERT_NE(printer, nullptr);
  DescriptionDb* db = ddd_OpenForPrinter(printer);
  ASSERT_NE(db, nullptr);
  const struct {
    const char* name;
    const char* settings;
    int lines;
  } cases[] = {
      {"a ticket asked for", "Setting 8201 1\nSetting 1321 1\n", 1},
      {"tickets not supported", "Setting 8201 0\nSetting 1321 1\n", 0},
      {"no ticket asked for", "Setting 8201 1\nSetting 1321 0\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("Setting 270 1\n") + c.settings +
                             "StartDoc Ticket\nStartPage\nRect 100 100 400 400 gray 0\n"
                             "SendPage\nEndDoc\n";
    JobRun run = RunOn(printer, db, kTicketPrinter, text);
    EXPECT_TRUE(run.problems.empty());
    int lines = 0;
    for (const std::string& line : run.Frame()) lines += line == "PJL @PJL SET TICKET=";
    EXPECT_EQ(lines, c.lines);
  }
  ddd_CloseDb(db);
  ClosePrinter(printer);
}

}  // namespace
