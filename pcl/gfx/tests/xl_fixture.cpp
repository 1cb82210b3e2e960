#include "xl_fixture.h"

#include "xl/out_stream.h"
#include "pxl_reader.h"
#include "test_util.h"

#include <fstream>
#include <iterator>

namespace xltest {

namespace {

constexpr char16_t kStreamFile[] = u"C:\\xl_stream.bin";

}  // namespace

void XlTest::SetUp() {
  PlatformTest::SetUp();
  pdev_.xl.stream = out_Create(nullptr);
  ASSERT_NE(pdev_.xl.stream, nullptr);
  // From a stream without a target the switch's flush answers -1, but the
  // file is open and the target set.
  out_OpenFileTarget(pdev_.xl.stream, kStreamFile, nullptr, 1);
  ASSERT_EQ(pdev_.xl.stream->target, OUT_TARGET_FILE);
  taken_ = 0;
}

void XlTest::TearDown() {
  if (pdev_.xl.stream) {
    out_SetTarget(pdev_.xl.stream, OUT_TARGET_FILE);
    out_CloseFileTarget(pdev_.xl.stream, nullptr);
    out_Destroy(pdev_.xl.stream);
    pdev_.xl.stream = nullptr;
  }
  PlatformTest::TearDown();
}

std::vector<std::uint8_t> XlTest::TakeBytes() {
  out_Flush(pdev_.xl.stream);
  std::ifstream in(ctl::HostPath(kStreamFile), std::ios::binary);
  std::vector<std::uint8_t> all((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  std::vector<std::uint8_t> fresh;
  if (all.size() > taken_)
    fresh.assign(all.begin() + static_cast<std::ptrdiff_t>(taken_), all.end());
  taken_ = all.size();
  return fresh;
}

namespace {

// The written operators read back behind a stream header. Each must be
// one a printer takes by itself: its attributes, their types, ranges and
// combinations (what depends on the operators before is the whole-job
// tests' part).
pxl::Job ReadChecked(const std::vector<std::uint8_t>& bytes) {
  const std::string header = ") HP-PCL XL;2;1;test\n";
  std::vector<std::uint8_t> job(header.begin(), header.end());
  job.insert(job.end(), bytes.begin(), bytes.end());
  pxl::Job read = pxl::ReadJob(job);
  for (const pxl::Token& t : read.tokens) {
    for (const std::string& p : pxl::CheckOperator(t, 2)) ADD_FAILURE() << "refused: " << p;
  }
  return read;
}

}  // namespace

// A run of bytes may end inside an operator's data (the caller writes it
// later): what was read before is checked.
std::string XlTest::Take() {
  std::vector<std::uint8_t> bytes = TakeBytes();
  ReadChecked(bytes);
  return gfxtest::Hex(bytes);
}

std::vector<std::string> XlTest::TakeOps() {
  pxl::Job read = ReadChecked(TakeBytes());
  for (const pxl::Problem& p : read.problems) ADD_FAILURE() << "unreadable stream: " << p.message;
  return pxl::FormatOperators(read);
}

void XlTest::FailWrites(bool fail) {
  // A stream without a target refuses every write.
  out_SetTarget(pdev_.xl.stream, fail ? OUT_TARGET_NONE : OUT_TARGET_FILE);
}

}  // namespace xltest
