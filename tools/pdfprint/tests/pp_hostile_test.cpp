// Print-command runs whose input a hostile application or person chose:
// the job that comes out carries no printer language but the driver's.
#include "pp_fixture.h"

#include "pp_pdf.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using pptest::CommandTest;
using ::testing::IsEmpty;

size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// The file's name becomes the document's name, which the job writes into
// its PJL header and into the stream's first comment: a name that holds an
// exit to PJL and a line end adds neither to the job.
TEST_F(CommandTest, ADocumentNameCarriesNoPrinterCommands) {
  const std::string uel = "\x1B%-12345X";
  const std::string pdf = pptest::MinimalPdf(false);
  ASSERT_EQ(Run({"-o", File("plain.prn"), Put("plain.pdf", pdf)}), kExitPrinted) << err_;
  ASSERT_EQ(Run({"-o", File("named.prn"), Put("x" + uel + "@PJL SET COPIES=99\n.pdf", pdf)}),
            kExitPrinted)
      << err_;
  const std::string plain = Read(File("plain.prn"));
  const std::string named = Read(File("named.prn"));
  ASSERT_FALSE(named.empty());
  EXPECT_EQ(Count(named, uel), Count(plain, uel));
  // The words stay as text of the name, never as a line of their own.
  EXPECT_EQ(named.find("\n@PJL SET COPIES=99"), std::string::npos);
  EXPECT_EQ(named.find(uel + "@PJL SET COPIES=99"), std::string::npos);
  EXPECT_NE(named.find("@PJL SET COPIES=99 .pdf"), std::string::npos) << "the name, cleaned";
  EXPECT_THAT(pptest::JobProblems({named.begin(), named.end()}), IsEmpty());
}

}  // namespace
