// A whole job: a composed header and trailer around a PCL XL body made by
// Ghostscript's pxlcolor device, read back by the job reader. The job must
// parse without a problem, keep the header's lines, and have the body's
// page count.
#include "ddmid.h"
#include "pjl_fixture.h"
#include "host_tools.h"
#include "test_data.h"

#include <pxl_reader.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using pjl_testing::Composed;
using pjl_testing::PjlTest;

// One number drives the PostScript loop, the patched page count and the checks, so the three
// cannot drift apart.
constexpr int kPages = 3;

// The body of a job of kPages pages, made by Ghostscript.
std::vector<std::uint8_t> GhostscriptBody(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path ps = folder / "pages.ps";
  const std::filesystem::path pxl = folder / "pages.pxl";
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before the interpreter starts. In the PostScript loop the counter stays on the stack until cvs
  // turns it into text in a three-character string.
  std::ofstream(ps) << "%!PS\n/Helvetica findfont 24 scalefont setfont\n"
                    << "1 1 " << kPages
                    << " { 72 700 moveto (Page ) show 3 string cvs show showpage } for\n";
  // A failed run is recorded here but does not stop the function. The tests assert that the
  // returned body is not empty before they use it.
  EXPECT_EQ(
      vorn::testing::RunPostScript(vorn::testing::FindPostScriptInterpreter(), "pxlcolor", ps, pxl),
      0);
  return vorn::testing::ReadFileBytes(pxl);
}

int CountPages(const pxl::Job& job) {
  int pages = 0;
  for (const pxl::Token& t : job.tokens) {
    // The formatted token may carry more text behind the operator's name, so only the beginning is
    // compared; rfind with position 0 is a prefix test.
    if (t.kind == pxl::TokenKind::Operator && pxl::FormatToken(t).rfind("BeginPage", 0) == 0)
      ++pages;
  }
  return pages;
}

// Collects the lines in stream order from the entire job, so the result mixes header, body and
// trailer. Callers tell them apart by position.
std::vector<std::string> PjlLines(const pxl::Job& job) {
  std::vector<std::string> lines;
  for (const pxl::Token& t : job.tokens) {
    if (t.kind == pxl::TokenKind::PjlLine) lines.push_back(t.text);
  }
  return lines;
}

class PjlJobTest : public PjlTest {};

TEST_F(PjlJobTest, HeaderAndTrailerAroundAGhostscriptBody) {
  const std::vector<std::uint8_t> body = GhostscriptBody(ctl::HostPath(u"C:\\gs"));
  ASSERT_FALSE(body.empty());
  const pxl::Job bodyJob = pxl::ReadJob(body);
  // The body has to be free of problems by itself first. Any problem reported for the assembled
  // job can then be put down to the header, the trailer or the way they join.
  ASSERT_TRUE(pxl::CheckJob(bodyJob, body).empty());
  ASSERT_EQ(CountPages(bodyJob), kPages);

  // Flags 0x4040000 combine the JOBATTR form, 0x40000, with the page count attribute, 0x4000000.
  // Records 3 and 4 share a command and stand together, but their value texts differ, so neither
  // is dropped as a duplicate of the other.
  Describe("pjl_header_size: 4096, model_flags: 0x4040000",
           "  - {id: 1, ddmid: 0, command: \"@PJL SET RENDERMODE=\", value: COLOR}\n"
           "  - {id: 2, ddmid: 12, command: \"@PJL SET QTY=\"}\n"
           "  - {id: 3, ddmid: 8193, command: \"@PJL SET JOBATTR=\", value: \"@USER=\"}\n"
           "  - {id: 4, ddmid: 1831, command: \"@PJL SET JOBATTR=\", value: \"@JOBN=\"}\n"
           "  - {id: 5, ddmid: 0, command: \"%ATTRS\", value: x}\n");
  SetShort(DDMID_COPIES, 1);
  SetByte(DDMID_JOB_NAME_SOURCE, 1);
  // These three settings ask for the page count attribute, which the placeholder in record 5 turns
  // into a line of blanks while the count is unknown.
  SetWord(DDMID_LAYOUT, 2);
  SetByte(DDMID_BOOKLET_SETS, 1);
  SetBool(DDMID_BOOKLET_HEADER_LAST, true);
  // A name that would add a line and a quote that would end an attribute.
  context_.documentName = u"Q3\n@PJL SET QTY=99\n\"";
  const INT bound = pjl_GetHeaderMaxSize(&model, &companion);
  ASSERT_GT(bound, 0);
  std::vector<char> header(static_cast<size_t>(bound));
  // The return value is the number of bytes used, which may be less than the bound, or a negative
  // code. It also leaves the offset of the blanks in the context for the next call.
  const INT length =
      pjl_ComposeHeader(&model, &companion, &context_, header.data(), static_cast<DWORD>(bound));
  ASSERT_GT(length, 0);
  // Patching works in place and must follow composing, since it depends on the stored offset. It
  // gets the used length, not the size of the buffer, and the header does not grow.
  ASSERT_TRUE(pjl_PatchPageCount(&model, &companion, kPages, context_.pageCountOffset,
                                 header.data(), static_cast<DWORD>(length)));
  const INT trailerBound = pjl_GetTrailerMaxSize(&model, &companion);
  std::vector<char> trailer(static_cast<size_t>(trailerBound));
  const INT trailerLength =
      pjl_WriteTrailer(&model, &companion, trailer.data(), static_cast<DWORD>(trailerBound));
  ASSERT_GT(trailerLength, 0);

  // Only the used bytes are joined. Copying the full vectors would put their unused zero bytes
  // between the header and the body and behind the trailer.
  std::vector<std::uint8_t> job(header.begin(), header.begin() + length);
  job.insert(job.end(), body.begin(), body.end());
  job.insert(job.end(), trailer.begin(), trailer.begin() + trailerLength);

  const pxl::Job read = pxl::ReadJob(job);
  const std::vector<pxl::Problem> problems = pxl::CheckJob(read, job);
  // Reports each problem with its offset instead of a bare count, and lets the line checks below
  // run as well.
  for (const pxl::Problem& p : problems) ADD_FAILURE() << p.offset << ": " << p.message;
  EXPECT_EQ(CountPages(read), kPages);

  const std::vector<std::string> lines = PjlLines(read);
  const std::vector<std::string> bodyLines = PjlLines(bodyJob);
  // Three comment lines and four lines from the records make 7, then come any lines the body has
  // itself, then the trailer's one. The @JOBN record gives no line: the name is 20 bytes long, and
  // the model lacks flag 0x2 for long names.
  ASSERT_EQ(lines.size(), 7 + bodyLines.size() + 1);
  EXPECT_EQ(lines[0], "@PJL COMMENT DATE=03/05/2026");
  // Both line feeds became spaces and the double quote an apostrophe, so the text that looks like
  // a command stays inside the comment.
  EXPECT_EQ(lines[2], "@PJL COMMENT DNAME=Q3 @PJL SET QTY=99 '");
  EXPECT_EQ(lines[3], "@PJL SET RENDERMODE=COLOR");
  EXPECT_EQ(lines[4], "@PJL SET QTY=1");
  EXPECT_EQ(lines[5], "@PJL SET JOBATTR=\"@USER=alice\"");
  // The patched attribute takes 26 characters and twelve blanks remain, which together fill the 38
  // that were reserved.
  EXPECT_EQ(lines[6], "@PJL SET JOBATTR=\"@BKTP=3\"" + std::string(12, ' '));
  EXPECT_EQ(lines.back(), "@PJL EOJ");
}

TEST_F(PjlJobTest, M640xeHeaderAroundAGhostscriptBody) {
  const std::vector<std::uint8_t> body = GhostscriptBody(ctl::HostPath(u"C:\\gs"));
  ASSERT_FALSE(body.empty());
  // The fixture already holds an open pair in these same two variables. It has to be closed before
  // the next open overwrites them.
  ddd_ClosePair(&model, &companion);
  ASSERT_EQ(OpenM640xe(), DDD_OK);
  // The library has to be in place before composing, because writeJobAttributes lets a placeholder
  // record call into it and the header fails with PJL_E_LIBRARY if it cannot be loaded.
  InstallLibrary();
  context_.writeJobAttributes = 1;
  SetShort(DDMID_COPIES, 2);
  SetShort(DDMID_COLLATE, 1);
  SetShort(DDMID_PAPER_SIZE, 9);
  // Rule 1 takes the job name from the document, which gives "Report" in the JOB NAME line below.
  SetByte(DDMID_JOB_NAME_SOURCE, 1);
  const INT bound = pjl_GetHeaderMaxSize(&model, &companion);
  ASSERT_GT(bound, 0);
  std::vector<char> header(static_cast<size_t>(bound));
  const INT length =
      pjl_ComposeHeader(&model, &companion, &context_, header.data(), static_cast<DWORD>(bound));
  ASSERT_GT(length, 0);
  const INT trailerBound = pjl_GetTrailerMaxSize(&model, &companion);
  std::vector<char> trailer(static_cast<size_t>(trailerBound));
  const INT trailerLength =
      pjl_WriteTrailer(&model, &companion, trailer.data(), static_cast<DWORD>(trailerBound));
  ASSERT_GT(trailerLength, 0);

  std::vector<std::uint8_t> job(header.begin(), header.begin() + length);
  job.insert(job.end(), body.begin(), body.end());
  job.insert(job.end(), trailer.begin(), trailer.begin() + trailerLength);
  const pxl::Job read = pxl::ReadJob(job);
  for (const pxl::Problem& p : pxl::CheckJob(read, job))
    ADD_FAILURE() << p.offset << ": " << p.message;
  EXPECT_EQ(CountPages(read), kPages);
  const std::vector<std::string> lines = PjlLines(read);
  // The number of lines is left open because it depends on the records of the model opened here.
  // Five are enough for the fixed positions checked below.
  ASSERT_GE(lines.size(), 5u);
  // Index 3 is the first line after the date, time and document name comments.
  EXPECT_EQ(lines[3], "@PJL JOB NAME=\"Report\"");
  EXPECT_EQ(lines.back(), "@PJL EOJ");
}

}  // namespace
