// The frame of a job written into a stream: uploaded PJL headers with the
// booklet page count, the stream header line and the traced comments.
#include "job/job_frame.h"
#include "job/job_life.h"
#include "job/job_objects.h"
#include "job_fixture.h"
#include "front/pdev.h"
#include "xl_fixture.h"

#include "pxl_reader.h"

#include <platform/control/sysinfo.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using xltest::XlTest;

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The texts of the Comment operators among the bytes.
std::vector<std::string> Comments(const std::vector<std::uint8_t>& bytes) {
  const std::string header = ") HP-PCL XL;2;1;test\n";
  std::vector<std::uint8_t> job(header.begin(), header.end());
  job.insert(job.end(), bytes.begin(), bytes.end());
  std::vector<std::string> out;
  for (const pxl::Token& t : pxl::ReadJob(job).tokens) {
    if (const pxl::Attribute* a = t.Find(*pxl::AttributeId("CommentData")))
      out.push_back(a->value.Text());
  }
  return out;
}

class JobFrame : public XlTest {
 protected:
  void SetUp() override {
    XlTest::SetUp();
    jobtest::FailJobObject(std::nullopt);
  }
  void TearDown() override {
    job_ReleaseJobObjects(pdev());
    XlTest::TearDown();
  }

  // An upload of two headers in slots of 64 bytes; the second carries 20
  // spaces of page-count padding at offset 10.
  std::vector<BYTE> Upload(DWORD offset1 = 10, DWORD length1 = 40) {
    const DWORD count = 2, slot = 64;
    std::vector<BYTE> block(16 + count * (slot + 4), 0);
    std::memcpy(&block[0], &count, 4);
    std::memcpy(&block[4], &slot, 4);
    const std::string first = "@PJL FIRST\r\n";
    const DWORD length0 = static_cast<DWORD>(first.size());
    std::memcpy(&block[16], &length0, 4);
    std::memcpy(&block[20], first.data(), first.size());
    // Padding fills the line up to its end.
    const std::string second =
        "@PJL SET" + std::string(length1 > 10 ? length1 - 10 : 0, ' ') + "\r\n";
    std::memcpy(&block[16 + slot], &length1, 4);
    std::memcpy(&block[16 + slot + 4], second.data(), std::min<size_t>(second.size(), slot - 4));
    const DWORD offsets[2] = {0, offset1};
    std::memcpy(&block[16 + count * slot], offsets, sizeof offsets);
    return block;
  }
};

const std::string kUel = "\x1B%-12345X";

TEST_F(JobFrame, UploadedHeaderEntryIsWrittenInTheJobsOwnFrame) {
  std::vector<BYTE> block = Upload();
  ASSERT_EQ(job_SetPjlHeaders(pdev(), static_cast<DWORD>(block.size()), block.data()), 0);
  ASSERT_EQ(job_WritePjl(pdev(), 1, 0), 0);
  EXPECT_EQ(Text(TakeBytes()), kUel + "@PJL FIRST\r\n");
  EXPECT_EQ(job_WritePjl(pdev(), 1, 2), -1) << "entry 2 of 2";
  EXPECT_TRUE(TakeBytes().empty());
}

TEST_F(JobFrame, BookletPageCountIsCheckedBeforeItIsWritten) {
  pdev()->job.bookletHeaderLast = 1;
  pdev()->state.logicalPages = 10;
  const struct {
    const char* name;
    DWORD offset;
    DWORD length;
    int result;
    std::string written;
  } cases[] = {
      // 10 pages need 6 sides.
      {"padding inside the entry", 8, 30, 0,
       kUel + "@PJL SET@BKTP=6" + std::string(13, ' ') + "\r\n"},
      {"offset at the entry's end", 30, 30, -1, ""},
      {"offset past the entry", 5000, 30, -1, ""},
      {"count too long for the room left", 27, 30, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> block = Upload(c.offset, c.length);
    ASSERT_EQ(job_SetPjlHeaders(pdev(), static_cast<DWORD>(block.size()), block.data()), 0);
    EXPECT_EQ(job_WritePjl(pdev(), 1, 1), c.result);
    EXPECT_EQ(Text(TakeBytes()), c.written);
  }
}

TEST_F(JobFrame, ShortUploadIsRefused) {
  std::vector<BYTE> block = Upload();
  const std::vector<BYTE> overlong = Upload(8, 61);
  EXPECT_EQ(job_SetPjlHeaders(pdev(), static_cast<DWORD>(overlong.size()), overlong.data()), -1)
      << "entry longer than its slot";
  EXPECT_EQ(job_SetPjlHeaders(pdev(), static_cast<DWORD>(block.size() - 1), block.data()), -1);
  EXPECT_EQ(job_SetPjlHeaders(pdev(), 15, block.data()), -1);
  DWORD huge = 0x40000000;
  std::memcpy(&block[0], &huge, 4);
  EXPECT_EQ(job_SetPjlHeaders(pdev(), static_cast<DWORD>(block.size()), block.data()), -1);
  EXPECT_EQ(pdev()->pjlHeaders, nullptr);
}

// An uploaded header is taken only when every slot holds PJL lines and
// nothing else; a refused block leaves the header the job had.
TEST_F(JobFrame, UploadedHeadersOtherThanPjlLinesAreRefused) {
  auto single = [](const std::string& header) {
    const DWORD count = 1, slot = 256, length = static_cast<DWORD>(header.size());
    std::vector<BYTE> block(16 + count * (slot + 4), 0);
    std::memcpy(&block[0], &count, 4);
    std::memcpy(&block[4], &slot, 4);
    std::memcpy(&block[16], &length, 4);
    std::memcpy(&block[20], header.data(), header.size());
    return block;
  };
  const std::vector<BYTE> good = single(kUel + "@PJL JOB NAME=\"a\"\n@PJL ENTER LANGUAGE=PCLXL\n");
  ASSERT_EQ(job_SetPjlHeaders(pdev(), static_cast<DWORD>(good.size()), good.data()), 0);
  const PjlHeaderCopy* kept = pdev()->pjlHeaders;
  const struct {
    const char* name;
    std::string header;
  } refused[] = {
      {"empty", ""},
      {"universal exit alone", kUel},
      {"second universal exit", kUel + "@PJL SET COPIES=99\n" + kUel + "@PJL RDYMSG\n"},
      {"exit inside a line", "@PJL SET X=\x1B%-12345X\n"},
      {"exit after the lines", "@PJL SET COPIES=1\n" + kUel},
      {"line not ended", "@PJL SET COPIES=1"},
      {"bare carriage return", "@PJL SET COPIES=1\r@PJL RDYMSG\n"},
      {"not a PJL line", "@PJL\nPCL data\n"},
      {"PJL glued to a word", "@PJLX\n"},
      {"form feed", "@PJL COMMENT \f\n"},
      {"delete byte", "@PJL COMMENT \x7F\n"},
      {"zero byte", std::string("@PJL COMMENT \0\n", 15)},
      {"blank line", "@PJL\n\n"},
  };
  for (const auto& c : refused) {
    const std::vector<BYTE> block = single(c.header);
    EXPECT_EQ(job_SetPjlHeaders(pdev(), static_cast<DWORD>(block.size()), block.data()), -1)
        << c.name;
    EXPECT_EQ(pdev()->pjlHeaders, kept) << c.name;
  }
  // Lines without an exit of their own, in another code page, with CR LF,
  // and the spaces a booklet's page count is written over.
  const std::string lines = "@PJL\r\n@PJL COMMENT \xE6\x97\xA5\n" + std::string(20, ' ') + "\n";
  const std::vector<BYTE> plain = single(lines);
  ASSERT_EQ(job_SetPjlHeaders(pdev(), static_cast<DWORD>(plain.size()), plain.data()), 0);
  ASSERT_EQ(job_WritePjl(pdev(), 1, 0), 0);
  EXPECT_EQ(Text(TakeBytes()), kUel + lines);
}

TEST_F(JobFrame, StreamHeaderNamesTheClassAndTheSystem) {
  const struct {
    DWORD major, minor;
    const char* line;
  } cases[] = {
      {10, 0, ") HP-PCL XL;2;1;QVZRL2-1.0.0,WINNT-a.0,ZRL2DRV-1.0.19.0\n"},
      {6, 1, ") HP-PCL XL;2;1;QVZRL2-1.0.0,WINNT-6.1,ZRL2DRV-1.0.19.0\n"},
  };
  for (const auto& c : cases) {
    OSVERSIONINFOEXW v{};
    v.dwMajorVersion = c.major;
    v.dwMinorVersion = c.minor;
    v.dwPlatformId = 2;
    ctl::SetOsVersion(v);
    ASSERT_EQ(job_WriteStreamHeader(pdev()), 0);
    EXPECT_EQ(Text(TakeBytes()), c.line);
  }
}

TEST_F(JobFrame, TraceCommentsCountFromTheJobTimer) {
  ctl::SetTickCount(5000);
  ASSERT_EQ(job_WriteTraceComment(pdev(), JOB_TRACE_START_PAGE),
            0);  // timer never started: counts from 0
  ASSERT_EQ(job_StartTimer(pdev()), 0);
  ctl::SetTickCount(6532);
  ASSERT_EQ(job_WriteTraceComment(pdev(), JOB_TRACE_SKIP_BACK), 0);
  EXPECT_EQ(job_WriteTraceComment(pdev(), 5), -1);
  EXPECT_EQ(
      Comments(TakeBytes()),
      (std::vector<std::string>{"\"[5000ms]StartPage\"", "\"[1532ms]skip backface of duplex\""}));
}

// Without a model naming the job-attribute form the trailer ends the job
// with the plain end-of-job word; in two pieces the bytes are the same.
TEST_F(JobFrame, TrailerInOneOrTwoPieces) {
  ASSERT_EQ(job_WritePjl(pdev(), 0, 0), 0);
  EXPECT_EQ(Text(TakeBytes()), "\x1B%-12345X@EOJO\n");
  pdev()->job.twoPartTrailer = 1;
  ASSERT_EQ(job_WritePjl(pdev(), 0, 0), 0);
  EXPECT_EQ(Text(TakeBytes()), "\x1B%-12345X@EOJO\n");
}

// A failing stream leaves the trailer unwritten and the call failed.
TEST_F(JobFrame, TrailerWriteFailureIsReported) {
  FailWrites(true);
  EXPECT_EQ(job_WritePjl(pdev(), 0, 0), -1);
  FailWrites(false);
}

}  // namespace
