// JPEG pass-through: real JPEG files made by cjpeg at test time, sent in
// parts through the vendor escape and read back from the spooled job; the
// marker scan; blocks whose offsets, lengths and transfer fields lie.
#include "esc_fixture.h"
#include "esc_jpeg_parts.h"

#include "job/job_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using esctest::Bytes;
using esctest::BytesOf;
using esctest::EscTest;
using esctest::MakeJpeg;
using esctest::MakePart;
using esctest::PartBlock;
using esctest::PartLayout;

// --- The marker scan -------------------------------------------------------

Bytes Frame(BYTE components) {
  // SOI, an APP0 segment of 4 bytes, SOF0 with its fields up to Nf.
  return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46, 0xFF,
          0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, components};
}

// The scan's answers, as the cases pin them: 0 when a frame header is found, with its component
// count stored; 1 for a second start of image; 2 for an end of image with no start before it; 3
// for an end of image after a start but no frame; -1 when the data runs out or a segment length is
// impossible.
TEST(EscScan, FindsTheFrameHeaderAndNeverReadsPastTheData) {
  struct Case {
    const char* name;
    Bytes data;
    int answer;
    DWORD components;
  };
  Bytes color = Frame(3);
  Bytes cut = Frame(3);
  // Drops the last byte, the component count, so the frame header is there but the field the scan
  // has to report is not.
  cut.pop_back();
  Bytes progressive = Frame(1);
  // Byte 9 is the second byte of the frame marker in Frame(): 0xC0 is baseline, 0xC2 progressive,
  // and both must count as a frame header.
  progressive[9] = 0xC2;
  // clang-format off
  const Case cases[] = {
      {"colour frame", color, 0, 3},
      {"gray frame", Frame(1), 0, 1},
      {"progressive frame", progressive, 0, 1},
      {"frame cut before its component count", cut, -1, 0},
      {"end of image first", {0xFF, 0xD8, 0xFF, 0xD9}, 3, 0},
      {"end of image without a start", {0xFF, 0xD9}, 2, 0},
      {"second start of image", {0xFF, 0xD8, 0xFF, 0xD0, 0xFF, 0xD8}, 1, 0},
      {"segment longer than the data", {0xFF, 0xD8, 0xFF, 0xE1, 0x40, 0x00, 0x00}, -1, 0},
      {"segment length below 2", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xD9}, -1, 0},
      {"segment length cut", {0xFF, 0xD8, 0xFF, 0xE1, 0x00}, -1, 0},
      {"marker cut", {0xFF, 0xD8, 0xFF}, -1, 0},
      {"entropy bytes with a stuffed byte, then the end", {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD9}, 2, 0},
      {"entropy bytes that run out", {0x12, 0x34, 0xFF, 0x00}, -1, 0},
      {"fill bytes before a marker", {0xFF, 0xD8, 0xFF, 0xFF, 0xD9}, 3, 0},
      {"nothing", {}, -1, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // 77 is a count no case expects, so the check below also proves that the scan stores 0 when it
    // finds no frame, instead of leaving the caller's value alone.
    DWORD components = 77;
    // A copy exactly as long as the data, so that a read past it is seen.
    auto* exact = new BYTE[c.data.size() + 1];
    std::copy(c.data.begin(), c.data.end(), exact);
    EXPECT_EQ(esc_ScanJpegMarkers(exact, &components, static_cast<DWORD>(c.data.size())), c.answer)
        << c.name;
    EXPECT_EQ(components, c.components) << c.name;
    delete[] exact;
  }
  // A null pointer with a length of 4 is answered like data that runs out.
  DWORD components = 0;
  EXPECT_EQ(esc_ScanJpegMarkers(nullptr, &components, 4), -1);
}

// --- Pass-through ----------------------------------------------------------

constexpr char kPictureDrawing[] = "StartDoc Pictures\nStartPage\nRect 100 100 500 500 gray 0\n";

class Passthrough : public EscTest {
 protected:
  void SetUp() override {
    EscTest::SetUp();
    // The pictures go into the test's own system root, gone with it.
    folder_ = Root() / "pictures";
  }
  // Call this before Send: it starts the page, sets the XL class and switches the extensions on.
  // The pointer it returns lets a test look at the open transfer in escJpeg.
  Pdev* OpenForJpeg() {
    Pdev* p = Open(kPictureDrawing);
    p->extension.xlClass = kXlClass21;
    EnableExtensions();
    return p;
  }
  // The answer is the transfer's id when a part is taken, which is above 0; refusals come back as
  // 0 or a negative code.
  LONG Send(const PartBlock& block) { return Esc(DRVESC_JPEG_PASSTHROUGH, block.bytes).answer; }

  static std::vector<std::string> Lines(const jobtest::JobRun& run, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : run.Tokens()) {
      // Searching backwards from position 0 can match only at the start of the line, so this is a
      // plain prefix test.
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  // Reports each problem with its offset without stopping the test, so the checks after it still
  // run.
  static void ExpectWellFormed(const jobtest::JobRun& run) {
    EXPECT_FALSE(run.bytes.empty());
    for (const pxl::Problem& p : run.problems) ADD_FAILURE() << p.offset << ": " << p.message;
    EXPECT_TRUE(run.read.problems.empty());
  }

  std::filesystem::path folder_;
};

TEST_F(Passthrough, ARealJpegInTwoPartsBecomesOneImage) {
  const Bytes jpeg = MakeJpeg(folder_, 64, 48, false);
  ASSERT_GT(jpeg.size(), 200u);
  const DWORD total = static_cast<DWORD>(jpeg.size());
  // An odd total puts the extra byte in the second part: 201 bytes split into 100 and 101.
  const DWORD split = total / 2;
  OpenForJpeg();
  const Bytes first(jpeg.begin(), jpeg.begin() + split), second(jpeg.begin() + split, jpeg.end());
  const LONG id = Send(MakePart(first, {total, 0}));
  ASSERT_GT(id, 0);
  // A later part carries the id answered for the first one and starts where that part ended; the
  // same id comes back.
  EXPECT_EQ(Send(MakePart(second, {total, split, static_cast<WORD>(id)})), id);

  const jobtest::JobRun run = Finish();
  ExpectWellFormed(run);
  ASSERT_EQ(run.Count("BeginImage"), 1);
  EXPECT_EQ(run.Count("EndImage"), 1);
  const auto read = Lines(run, "ReadImage");
  // One ReadImage of the full length shows that the two parts were joined into a single data
  // block, not written one by one.
  ASSERT_EQ(read.size(), 1u);
  EXPECT_NE(read[0].find("eJPEGCompression"), std::string::npos) << read[0];
  EXPECT_NE(read[0].find("<data " + std::to_string(total) + ">"), std::string::npos) << read[0];
  EXPECT_EQ(Lines(run, "SetColorSpace ColorSpace=eSRGB").size(), 1u);
  // The bytes that went out are the file's.
  for (const pxl::Token& t : run.read.tokens) {
    // Data is picked by its length alone; the check for the total in the ReadImage line above
    // ensures that at least one token matches.
    if (t.hasData && t.dataLength == total) {
      EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(),
                             run.bytes.begin() + static_cast<std::ptrdiff_t>(t.dataOffset)));
    }
  }
}

TEST_F(Passthrough, AGrayJpegTurnedBy90DegreesInOnePart) {
  const Bytes jpeg = MakeJpeg(folder_, 32, 16, true);
  OpenForJpeg();
  PartLayout layout{static_cast<DWORD>(jpeg.size()), 0};
  layout.rotation = 90;
  layout.width = 32;
  layout.height = 16;
  layout.clip = true;
  ASSERT_GT(Send(MakePart(jpeg, layout)), 0);
  const jobtest::JobRun run = Finish();
  ExpectWellFormed(run);
  EXPECT_EQ(Lines(run, "SetColorSpace ColorSpace=eGray").size(), 1u);
  // The page is turned back once the image is out: the two turns around
  // the image are the last of the page.
  const auto turns = Lines(run, "SetPageRotation");
  // Stops the test here if there are fewer than two turns, because the index size() - 2 below
  // would wrap around.
  ASSERT_GE(turns.size(), 2u);
  const std::string before = turns[turns.size() - 2], after = turns.back();
  // The 270 before the image and the 90 after it add up to 360, so whatever follows is drawn in
  // the page's own direction.
  EXPECT_NE(before.find("270"), std::string::npos) << before;
  EXPECT_NE(after.find("(90)"), std::string::npos) << after;
}

// Blocks that lie about themselves are refused before anything is read
// from where they point, and leave no image and no transfer behind.
TEST_F(Passthrough, BlocksThatLieAreRefused) {
  const Bytes jpeg = MakeJpeg(folder_, 16, 16, false);
  const DWORD total = static_cast<DWORD>(jpeg.size());
  Pdev* p = OpenForJpeg();
  struct Case {
    const char* name;
    // Damages one field of a block that is otherwise good. The offsets count from the block's
    // start: the head fills bytes 0 to 39, the image record starts at 40 and the bitmap header at
    // 72. The data offset 0xFFFFFFF0 tests for wrap-around: adding a length of 0x20 in 32 bits
    // gives 0x10, which would look as if it lay inside the block.
    void (*mend)(PartBlock&);
    LONG answer;
  };
  // clang-format off
  const Case cases[] = {
      {"size field of 2", [](PartBlock& b) { b.Put<DWORD>(0, 2); }, -4},
      {"size field beyond the input", [](PartBlock& b) { b.Put<DWORD>(0, static_cast<DWORD>(b.bytes.size() + 1)); }, -4},
      {"size field cutting the data", [](PartBlock& b) { b.Put<DWORD>(0, static_cast<DWORD>(b.bytes.size() - 1)); }, -4},
      {"no image record", [](PartBlock& b) { b.Put<DWORD>(8, 0); }, -4},
      {"image record beyond the block", [](PartBlock& b) { b.Put<DWORD>(8, static_cast<DWORD>(b.bytes.size() - 8)); }, -4},
      {"data offset beyond the block", [](PartBlock& b) { b.Put<DWORD>(40 + 20, 0xFFFFFFF0); }, -4},
      {"data length beyond the block", [](PartBlock& b) { b.Put<DWORD>(20, static_cast<DWORD>(b.bytes.size())); }, -4},
      {"part longer than one write", [](PartBlock& b) { b.Put<DWORD>(20, 0xFF01); }, -4},
      {"clip beyond the block", [](PartBlock& b) { b.Put<DWORD>(36, static_cast<DWORD>(b.bytes.size() - 4)); }, -4},
      {"bitmap header beyond the block", [](PartBlock& b) { b.Put<DWORD>(40 + 24, static_cast<DWORD>(b.bytes.size() - 20)); }, -4},
      {"first part not at 0", [](PartBlock& b) { b.Put<DWORD>(16, 5); }, -4},
      {"first part with an id", [](PartBlock& b) { b.Put<WORD>(24, 9); }, -4},
      {"part longer than the total", [](PartBlock& b) { b.Put<DWORD>(12, 10); }, -4},
      {"source x not 0", [](PartBlock& b) { b.Put<WORD>(40 + 12, 1); }, -5},
      {"bitmap width differs", [](PartBlock& b) { b.Put<LONG>(72 + 4, 17); }, -5},
      {"rotation of 45", [](PartBlock& b) { b.Put<WORD>(26, 45); }, -5},
      {"no bitmap header", [](PartBlock& b) { b.Put<DWORD>(40 + 24, 0); }, -5},
      {"not JPEG", [](PartBlock& b) { b.Put<DWORD>(72 + 16, 0); }, -1},
      {"data without a frame header", [](PartBlock& b) { b.bytes[121] = 0xD9; }, -1},
      {"not a plain copy", [](PartBlock& b) { b.Put<DWORD>(40 + 28, 0x00EE0086); }, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Built anew for each case so that no damage carries over; the 16 by 16 size agrees with the
    // picture, which is why a bitmap width of 17 is refused.
    PartBlock block = MakePart(jpeg, {total, 0, 0, 0, 16, 16});
    c.mend(block);
    EXPECT_EQ(Send(block), c.answer) << c.name;
    // An id of 0 means no transfer is open, so the next case is again judged as a first part.
    EXPECT_EQ(p->escJpeg.id, 0) << c.name;
  }
  // One byte short of the 40-byte head.
  EXPECT_EQ(Esc(DRVESC_JPEG_PASSTHROUGH, Bytes(39, 0)).answer, -4) << "shorter than its head";
  const jobtest::JobRun run = Finish();
  ExpectWellFormed(run);
  EXPECT_EQ(run.Count("BeginImage"), 0);
}

TEST_F(Passthrough, ATransferKeepsItsOrder) {
  const Bytes jpeg = MakeJpeg(folder_, 64, 48, false);
  const DWORD total = static_cast<DWORD>(jpeg.size());
  const DWORD split = total / 2;
  const Bytes first(jpeg.begin(), jpeg.begin() + split), second(jpeg.begin() + split, jpeg.end());
  Pdev* p = OpenForJpeg();
  const LONG id = Send(MakePart(first, {total, 0}));
  ASSERT_GT(id, 0);
  // The id field in a block is 16 bits wide, while the escape answers with a LONG.
  const WORD w = static_cast<WORD>(id);
  // Skipping a single byte is enough for a refusal, but it does not end the transfer: the same
  // part at the right offset is still taken below.
  EXPECT_EQ(Send(MakePart(second, {total, split + 1, w})), -4) << "a gap";
  EXPECT_EQ(p->escJpeg.id, w) << "the transfer stays open";
  EXPECT_EQ(Send(MakePart(second, {total, split, w})), id);
  // A second transfer whose later part names another id ends it.
  const LONG next = Send(MakePart(first, {total, 0}));
  // The first transfer is complete by now, so this first part opens a new one under the next
  // number.
  EXPECT_EQ(next, id + 1);
  // Unlike a gap, a wrong id closes the open transfer, and its first half never becomes an image.
  EXPECT_EQ(Send(MakePart(second, {total, split, static_cast<WORD>(next + 5)})), -4);
  EXPECT_EQ(p->escJpeg.id, 0);
  // Data that ends without its end-of-image is not sent.
  const Bytes truncated(jpeg.begin(), jpeg.end() - 2);
  // The total given is that of the shortened data, so the lengths agree and only the missing last
  // two bytes, the end-of-image marker, cause the -1.
  EXPECT_EQ(Send(MakePart(truncated, {static_cast<DWORD>(truncated.size()), 0})), -1);
  const jobtest::JobRun run = Finish();
  ExpectWellFormed(run);
  // Only the first transfer counts: the second was ended halfway and the third refused.
  EXPECT_EQ(run.Count("BeginImage"), 1);
}

}  // namespace
