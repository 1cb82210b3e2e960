// JPEG band compression: the method choice, the band encoder with its work
// file (decoded back by libjpeg and compared with the source band), the
// destination manager's buffer arithmetic and the job's image work state.
#include "xl/rc_jpeg.h"
#include "xl/rc_jpegdest.h"
#include "render/img.h"

#include "ddmid.h"
#include "img_readback.h"
#include "job_fixture.h"
#include "out_test_support.h"
#include "front/pdev.h"
#include "platform_test.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <random>
#include <cstring>
#include <vector>

namespace {

// --- Method choice -------------------------------------------------------

struct MethodCase {
  const char* name;
  // The numbers are raw values, not the IMG_ names, so a renumbered constant shows up as a failing
  // row.
  LONG jpegWanted;
  BYTE asked;
  BYTE format;
  BYTE bits;
  DWORD bytes;
  // In the table only kind 2 together with rop3 0xCC keeps a request for method 4; kind 1 or rop
  // 0x88 turns the same band into method 8.
  BYTE sourceKind;
  DWORD rop3;
  BYTE expected;
};

// One test runs for each table row, and CaseName supplies its name; gtest needs those names to be
// distinct.
class ChooseImageMethodTest : public ::testing::TestWithParam<MethodCase> {};

TEST_P(ChooseImageMethodTest, ChoosesByFormatSizeAndRop) {
  const MethodCase& c = GetParam();
  // Format and size go in by pointer, so the test hands over local copies and can compare them
  // with the row afterwards.
  BYTE format = c.format;
  DWORD bytes = c.bytes;
  BYTE mode = 0;
  ImageMethodRequest request{};
  request.jpegWanted = c.jpegWanted;
  request.bitsPerPixel = c.bits;
  request.methodAsked = c.asked;
  request.format = &format;
  request.bandBytes = &bytes;
  request.compressModeOut = &mode;
  request.sourceKind = c.sourceKind;
  request.rop3 = c.rop3;
  // One byte stands in for a band of up to 5000, so this passes only while the choice depends on
  // the request and does not walk through the pixels.
  const BYTE band[1] = {};
  // No row expects 0xEE, so a method that was never written cannot pass for a right answer.
  BYTE method = 0xEE;
  // The return value repeats the decision: 1 when the band goes out as it is, 0 when the caller
  // still has to compress it with the returned method.
  EXPECT_EQ(rc_ChooseImageMethod(&request, band, &method), c.expected == IMG_METHOD_AS_IS ? 1 : 0);
  EXPECT_EQ(method, c.expected);
  EXPECT_EQ(format, c.format) << "the choice changes nothing";
  EXPECT_EQ(bytes, c.bytes);
}

// The first two rows pin the size limit: 1024 bytes keep method 4, 1023 fall back to 1. A one-bit
// band asked for as 4 becomes 7, while 4 and 16 bits per pixel become 1. With JPEG not wanted the
// answer is 1, not 8.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseImageMethodTest,
    ::testing::Values(MethodCase{"rgb_1024_bytes", 1, 4, 4, 24, 1024, 2, 0xCC, 4},
                      MethodCase{"rgb_1023_bytes", 1, 4, 4, 24, 1023, 2, 0xCC, 1},
                      MethodCase{"gray_1024_bytes", 1, 4, 3, 8, 1024, 2, 0xCC, 4},
                      MethodCase{"gray_palette", 1, 4, 10, 8, 5000, 2, 0xCC, 4},
                      MethodCase{"rgb_palette_8bit_not_jpeg", 1, 4, 11, 8, 5000, 2, 0xCC, 8},
                      MethodCase{"jpeg_not_wanted", 0, 4, 4, 24, 5000, 2, 0xCC, 1},
                      MethodCase{"other_rop", 1, 4, 4, 24, 5000, 2, 0x88, 8},
                      MethodCase{"other_source_kind", 1, 4, 4, 24, 5000, 1, 0xCC, 8},
                      MethodCase{"bilevel_palette_asked_jpeg", 1, 4, 11, 1, 5000, 2, 0xCC, 7},
                      MethodCase{"four_bit_palette", 1, 4, 11, 4, 5000, 2, 0xCC, 1},
                      MethodCase{"asked_8", 1, 8, 4, 24, 5000, 2, 0xCC, 8},
                      MethodCase{"asked_7_bilevel", 1, 7, 10, 1, 5000, 2, 0xCC, 7},
                      MethodCase{"asked_7_rgb", 1, 7, 4, 24, 5000, 2, 0xCC, 1},
                      MethodCase{"asked_6_bilevel", 1, 6, 10, 1, 5000, 2, 0xCC, 6},
                      MethodCase{"asked_6_rgb", 1, 6, 4, 24, 5000, 2, 0xCC, 1},
                      MethodCase{"asked_1", 1, 1, 4, 24, 5000, 2, 0xCC, 1},
                      MethodCase{"sixteen_bits", 1, 4, 4, 16, 5000, 2, 0xCC, 1}),
    gfxtest::CaseName{});

// A missing request, band or result pointer gives the as-is answer 1, so a caller that looks only
// at the return value sends the band uncompressed.
TEST(ChooseImageMethod, MissingArgumentsAnswerAsIsWithoutWriting) {
  BYTE format = IMG_FORMAT_RGB24;
  DWORD bytes = 5000;
  ImageMethodRequest request{};
  request.format = &format;
  request.bandBytes = &bytes;
  const BYTE band[1] = {};
  BYTE method = 0xEE;
  EXPECT_EQ(rc_ChooseImageMethod(nullptr, band, &method), 1);
  EXPECT_EQ(rc_ChooseImageMethod(&request, nullptr, &method), 1);
  // Checked before the last call, because that one has no result pointer to write through.
  EXPECT_EQ(method, 0xEE);
  EXPECT_EQ(rc_ChooseImageMethod(&request, band, nullptr), 1);
}

// --- Band encoder --------------------------------------------------------

// A smooth picture: what JPEG is for.
std::vector<BYTE> PhotoBand(WORD width, WORD rows, int components) {
  // The cast comes first so that the product is formed in size_t; two large WORD values multiplied
  // as int could overflow.
  std::vector<BYTE> band(static_cast<size_t>(width) * rows * components);
  for (WORD y = 0; y < rows; ++y) {
    for (WORD x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        // The wave stays between 28 and 228, so the cast to BYTE never wraps. The shift by c makes
        // the components differ, which lets a swapped or dropped component lower the PSNR.
        const double v = 128 + 100 * std::sin((x + 2 * c) / 23.0) * std::cos((y + 3 * c) / 17.0);
        // Components are interleaved: with width 10 and 3 components, x=2, y=1, c=1 lands at (10 +
        // 2) * 3 + 1 = 37.
        band[(static_cast<size_t>(y) * width + x) * components + c] = static_cast<BYTE>(v);
      }
    }
  }
  return band;
}

// Noise: a small gray band of it costs more as JPEG (tables included) than
// as it is.
std::vector<BYTE> NoiseBand(size_t bytes) {
  // The fixed seed gives the same bytes on every run, and the shift keeps the top 8 of the
  // generator's 32 bits.
  std::vector<BYTE> band(bytes);
  std::mt19937 random(12345);
  for (auto& b : band) b = static_cast<BYTE>(random() >> 24);
  return band;
}

// The decoder and PSNR of the image read-back.
using Decoded = imgtest::Jpeg;

Decoded Decode(const BYTE* data, size_t size) { return imgtest::DecodeJpeg({data, size}); }
using imgtest::Psnr;

class JpegBandTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // This only prepares the file record. The encoder makes the file itself when a band needs it;
    // a test that drives the destination manager directly has to create it first.
    ASSERT_EQ(out_InitTempFile(&work_.file, FALSE, nullptr), 0);
    work_.imageCompression = IMG_COMPRESS_JPEG;
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, so the file goes while the platform fixture is still
    // in place.
    out_DeleteTempFile(&work_.file);
    PlatformTest::TearDown();
  }

  // gtest builds a new fixture object for each test, so no work file carries over from one test to
  // the next; bands within one test do share it.
  ImageWork work_{};
};

TEST_F(JpegBandTest, SmoothBandsBecomeSmallerJpegThatDecodesCloseToTheSource) {
  const struct {
    const char* name;
    BYTE format;
    int components;
  } cases[] = {{"rgb", IMG_FORMAT_RGB24, 3}, {"gray", IMG_FORMAT_GRAY8, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WORD width = 301, rows = 40;  // odd width, more than one MCU row
    const auto source = PhotoBand(width, rows, c.components);
    // The encoder replaces the pixels in place, so the comparison needs an untouched copy.
    auto band = source;
    BYTE format = c.format;
    BYTE mode = IMG_COMPRESS_NONE;
    // In and out: the raw size goes in, here 301 * 40 * 3 = 36120 for RGB, and the JPEG's length
    // comes back.
    DWORD bytes = static_cast<DWORD>(band.size());
    ASSERT_EQ(rc_JpegCompressBand(&work_, &format, width, rows, &mode, &bytes, band.data()),
              RC_JPEG_KEPT);
    EXPECT_EQ(format, IMG_FORMAT_JPEG);
    EXPECT_EQ(mode, IMG_COMPRESS_JPEG);
    ASSERT_LT(bytes, source.size());
    ASSERT_GE(bytes, 2u);
    EXPECT_EQ(band[0], 0xFF);
    EXPECT_EQ(band[1], 0xD8) << "starts with a start-of-image marker";
    // The vector keeps its raw length after compression; only the first `bytes` bytes are the
    // JPEG.
    const Decoded d = Decode(band.data(), bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, width);
    EXPECT_EQ(d.height, rows);
    EXPECT_EQ(d.components, c.components);
    // JPEG is lossy, so equality cannot be asked for. With a peak of 255, 30 dB means a root mean
    // square error of about 8 levels.
    EXPECT_GT(Psnr(source, d.pixels), 30.0);
  }
}

// The first band is large and in colour, the second small and gray. If the second were added
// behind the first, reading from the start would yield a three-component picture and the component
// check would fail.
TEST_F(JpegBandTest, SecondBandOverwritesTheWorkFileFromItsStart) {
  const WORD width = 200, rows = 32;
  auto first = PhotoBand(width, rows, 3);
  BYTE format = IMG_FORMAT_RGB24, mode = 0;
  DWORD bytes = static_cast<DWORD>(first.size());
  ASSERT_EQ(rc_JpegCompressBand(&work_, &format, width, rows, &mode, &bytes, first.data()),
            RC_JPEG_KEPT);
  const auto source = PhotoBand(width, 8, 1);
  auto second = source;
  // The first call left the format as JPEG, so it must be set again along with the byte count.
  format = IMG_FORMAT_GRAY8;
  bytes = static_cast<DWORD>(second.size());
  ASSERT_EQ(rc_JpegCompressBand(&work_, &format, width, 8, &mode, &bytes, second.data()),
            RC_JPEG_KEPT);
  const Decoded d = Decode(second.data(), bytes);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.components, 1);
  EXPECT_GT(Psnr(source, d.pixels), 30.0);
}

TEST_F(JpegBandTest, BandStaysAsItWasWhenJpegDoesNotPay) {
  const WORD width = 16, rows = 16;
  const auto noise = NoiseBand(static_cast<size_t>(width) * rows);
  const auto photo = PhotoBand(width, rows, 3);
  // A limit of 0 means there is no lossless size to beat, so only the raw size counts: 256 bytes
  // of noise. The photo is 768 bytes raw, but its JPEG would have to get below 100.
  const struct {
    const char* name;
    const std::vector<BYTE>* source;
    BYTE format;
    DWORD limit;  // the lossless form's size
  } cases[] = {
      {"gray noise larger as jpeg than raw", &noise, IMG_FORMAT_GRAY8, 0},
      {"smooth band whose lossless form is smaller still", &photo, IMG_FORMAT_RGB24, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto band = *c.source;
    BYTE format = c.format, mode = IMG_COMPRESS_NONE;
    DWORD bytes = static_cast<DWORD>(band.size());
    EXPECT_EQ(
        rc_JpegCompressBand(&work_, &format, width, rows, &mode, &bytes, band.data(), c.limit),
        RC_JPEG_NOT_SMALLER);
    // After a refusal the caller sends the band as it stands, so pixels, size, format and mode
    // must still describe the same raw data.
    EXPECT_EQ(band, *c.source);
    EXPECT_EQ(bytes, c.source->size());
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(mode, IMG_COMPRESS_NONE);
  }
}

// 64 * 16 * 3 = 3072 bytes are needed, so 3071 is a bad argument caught before encoding. A zero
// width or height needs no bytes and passes that check; the refusal then comes from libjpeg and is
// reported like a JPEG that does not pay.
TEST_F(JpegBandTest, RefusalsAndLibraryErrorsLeaveTheBandUnchanged) {
  const auto source = PhotoBand(64, 16, 3);
  const struct {
    const char* name;
    WORD width, rows;
    DWORD bytes;
    int expected;
    // clang-format off
  } cases[] = {
      {"band shorter than its rows", 64, 16, static_cast<DWORD>(source.size() - 1), RC_JPEG_BAD_ARGUMENT},
      {"no rows: the library refuses an empty image", 64, 0, static_cast<DWORD>(source.size()), RC_JPEG_NOT_SMALLER},
      {"no width", 0, 16, static_cast<DWORD>(source.size()), RC_JPEG_NOT_SMALLER},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto band = source;
    BYTE format = IMG_FORMAT_RGB24, mode = IMG_COMPRESS_NONE;
    DWORD bytes = c.bytes;
    EXPECT_EQ(rc_JpegCompressBand(&work_, &format, c.width, c.rows, &mode, &bytes, band.data()),
              c.expected);
    EXPECT_EQ(band, source);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(format, IMG_FORMAT_RGB24);
  }
  auto band = source;
  BYTE format = IMG_FORMAT_RGB24, mode = 0;
  DWORD bytes = static_cast<DWORD>(band.size());
  EXPECT_EQ(rc_JpegCompressBand(nullptr, &format, 64, 16, &mode, &bytes, band.data()),
            RC_JPEG_BAD_ARGUMENT);
  EXPECT_EQ(rc_JpegCompressBand(&work_, &format, 64, 16, &mode, nullptr, band.data()),
            RC_JPEG_BAD_ARGUMENT);
  EXPECT_EQ(rc_JpegCompressImageBand(nullptr, band.data()), RC_JPEG_BAD_ARGUMENT);
}

TEST_F(JpegBandTest, FailedWorkFileWriteSendsTheBandRaw) {
  // A large band, so the encoder empties its buffer into the file while it
  // runs; the disk is full and the user answers Cancel.
  const WORD width = 600, rows = 64;
  // Noise hardly compresses, so the output is sure to outgrow both the encoder's buffer and the
  // 100 free bytes.
  const auto source = NoiseBand(static_cast<size_t>(width) * rows * 3);
  auto band = source;
  ctl::SetDiskFreeBytes(100);
  // Must be queued before the call, since the prompt appears while the encoder runs.
  ctl::QueueMessageBoxAnswer(IDCANCEL);
  BYTE format = IMG_FORMAT_RGB24, mode = IMG_COMPRESS_NONE;
  // The doubled count is 230400 for 115200 bytes of pixels, which rules out size as the reason for
  // the refusal and leaves the failed write.
  DWORD bytes = static_cast<DWORD>(band.size()) * 2;  // more than the pixels: JPEG would be kept
  EXPECT_EQ(rc_JpegCompressBand(&work_, &format, width, rows, &mode, &bytes, band.data()),
            RC_JPEG_NOT_SMALLER);
  ctl::SetDiskFreeBytes(std::nullopt);
  // Exactly one prompt: after Cancel the encoder must not ask again for each further buffer.
  EXPECT_EQ(ctl::MessageBoxCalls().size(), 1u) << "the disk-full prompt";
  EXPECT_EQ(band, source);
  EXPECT_EQ(format, IMG_FORMAT_RGB24);
}

TEST_F(JpegBandTest, ImageBandTakesTheRequestsFields) {
  const WORD width = 128, rows = 16;
  auto band = PhotoBand(width, rows, 3);
  BYTE format = IMG_FORMAT_RGB24, mode = IMG_COMPRESS_NONE;
  DWORD bytes = static_cast<DWORD>(band.size());
  // Kind 2, rop 0xCC, 24 bits and 6144 bytes meet the conditions for JPEG, so the choice and the
  // encoder can run on one request, in the order a caller uses them.
  ImageMethodRequest request{};
  request.jpegWanted = 1;
  request.bitsPerPixel = 24;
  request.width = width;
  request.rows = rows;
  request.compressModeOut = &mode;
  request.methodAsked = IMG_METHOD_JPEG;
  request.format = &format;
  request.bandBytes = &bytes;
  request.workFile = &work_;
  request.sourceKind = 2;
  request.rop3 = 0xCC;
  BYTE method = 0;
  ASSERT_EQ(rc_ChooseImageMethod(&request, band.data(), &method), 0);
  ASSERT_EQ(method, IMG_METHOD_JPEG);
  ASSERT_EQ(rc_JpegCompressImageBand(&request, band.data()), RC_JPEG_KEPT);
  // The results arrive through the request's pointers, so these locals change although only the
  // request was passed.
  EXPECT_EQ(format, IMG_FORMAT_JPEG);
  EXPECT_EQ(mode, IMG_COMPRESS_JPEG);
  EXPECT_TRUE(Decode(band.data(), bytes).ok);
}

TEST_F(JpegBandTest, BlockFormLeavesThePixelsAndHandsOutTheJpeg) {
  const WORD width = 128, rows = 16;
  const auto source = PhotoBand(width, rows, 3);
  // Junk values on entry: both outputs have to be written by the call, not left alone.
  BYTE* data = reinterpret_cast<BYTE*>(1);
  DWORD length = 7;
  ASSERT_EQ(rc_JpegCompressToBlock(&work_, IMG_FORMAT_RGB24, width, rows, source.data(),
                                   static_cast<DWORD>(source.size()), 0, &data, &length),
            RC_JPEG_KEPT);
  ASSERT_NE(data, nullptr);
  EXPECT_LT(length, source.size());
  const Decoded d = Decode(data, length);
  EXPECT_TRUE(d.ok);
  EXPECT_GT(Psnr(source, d.pixels), 30.0);
  // A kept JPEG belongs to the caller, who frees it with GlobalFree. The stale pointer is then
  // passed in again, so the null check below shows that a refusal clears it.
  GlobalFree(data);

  EXPECT_EQ(rc_JpegCompressToBlock(&work_, IMG_FORMAT_RGB24, width, rows, source.data(),
                                   static_cast<DWORD>(source.size()), 50, &data, &length),
            RC_JPEG_NOT_SMALLER)
      << "the lossless form is smaller";
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(rc_JpegCompressToBlock(&work_, IMG_FORMAT_RGB24, width, rows, source.data(), 100, 0,
                                   &data, &length),
            RC_JPEG_BAD_ARGUMENT)
      << "fewer bytes than the rows need";
  EXPECT_EQ(data, nullptr);
}

// --- Destination manager -------------------------------------------------

TEST_F(JpegBandTest, DestinationWritesFullBuffersAndTheRestAtTheEnd) {
  // No encoder runs here to create the file, and the manager's writes need one.
  ASSERT_EQ(out_CreateTempFile(&work_.file), 0);
  const struct {
    const char* name;
    size_t lastBufferBytes;  // bytes in the buffer when the data ends
    DWORD expected;
  } cases[] = {{"exactly one buffer", 0, 4096}, {"one buffer and a bit", 10, 4106}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    // The error manager has to be set before jpeg_create_compress, which may already report
    // through it; the destination follows afterwards because creation clears the struct.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    rc_JpegDestInstall(&cinfo, &work_);
    // The cast holds only while libjpeg's own manager struct is at the start of JpegDestination.
    JpegDestination* dest = reinterpret_cast<JpegDestination*>(cinfo.dest);
    cinfo.dest->init_destination(&cinfo);
    // Plays the library's part: fill the buffer, move the pointer on and leave no free byte, which
    // is when libjpeg calls empty_output_buffer.
    std::memset(dest->buffer, 0x5A, kJpegDestBufferBytes);
    cinfo.dest->next_output_byte += kJpegDestBufferBytes;
    cinfo.dest->free_in_buffer = 0;
    EXPECT_TRUE(cinfo.dest->empty_output_buffer(&cinfo));
    EXPECT_EQ(dest->total, 4096u);
    // The whole buffer counts as free again; otherwise libjpeg would go on writing past its end.
    EXPECT_EQ(cinfo.dest->free_in_buffer, kJpegDestBufferBytes);
    cinfo.dest->next_output_byte += c.lastBufferBytes;
    cinfo.dest->free_in_buffer -= c.lastBufferBytes;
    // Writes only the used part: 4096 + 10 = 4106 bytes, or nothing more when the data ended
    // exactly at a full buffer.
    cinfo.dest->term_destination(&cinfo);
    EXPECT_EQ(dest->total, c.expected);
    EXPECT_EQ(out_TempSize(&work_.file), static_cast<LONG>(c.expected));
    jpeg_destroy_compress(&cinfo);
    ASSERT_EQ(out_CreateTempFile(&work_.file), 0) << "a fresh file for the next case";
  }
}

// --- Image work state ----------------------------------------------------

class ImageWorkTest : public jobtest::JobTest {
 protected:
  void TearDown() override {
    // Clears the forced failure even when a test stopped early, so that it cannot reach the next
    // test.
    jobtest::FailJobObject(std::nullopt);
    JobTest::TearDown();
  }
  SettingsBuffer* Buffer() { return reinterpret_cast<SettingsBuffer*>(settings_); }
  PrinterData* Printer() { return &printerData_; }
  // Reads the setting first to learn its type and size, then writes the new value with the same
  // two; the old value is dropped. It returns void because gtest's ASSERT macros require that.
  void PutCompression(LONGLONG v) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG old = 0;
    ASSERT_EQ(dm_GetValue(DDMID_IMAGE_COMPRESSION, Buffer(), Printer(), &type, &size, &old), 0);
    const auto slot = static_cast<ULONGLONG>(v);
    ASSERT_EQ(dm_SetValue(DDMID_IMAGE_COMPRESSION, Buffer(), Printer(), type, size, &slot), 0);
  }
  BYTE settings_[kPdevSettingsSize] = {};
};

// Only 0 and 2 have a meaning of their own; 1 and 3 both end up as lossless.
TEST_F(ImageWorkTest, CompressionFollowsTheSetting) {
  const struct {
    LONGLONG setting;
    BYTE expected;
  } cases[] = {{0, IMG_COMPRESS_NONE},
               {1, IMG_COMPRESS_LOSSLESS},
               {2, IMG_COMPRESS_JPEG},
               {3, IMG_COMPRESS_LOSSLESS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    PutCompression(c.setting);
    ImageWork* work = nullptr;
    ImageQueue* queue = nullptr;
    ASSERT_EQ(img_OpenImageWork(&work, &queue, Buffer(), Printer(), nullptr), 0);
    ASSERT_NE(work, nullptr);
    ASSERT_NE(queue, nullptr);
    auto* state = static_cast<ImageWork*>(work);
    EXPECT_EQ(state->imageCompression, c.expected);
    EXPECT_EQ(out_IsTempUsable(&state->file), -1) << "the file is made only when a band needs it";
    // Closing takes the addresses of both pointers and nulls them, so no caller keeps a pointer to
    // closed state.
    EXPECT_EQ(img_CloseImageWork(&work, &queue), 0);
    EXPECT_EQ(work, nullptr);
    EXPECT_EQ(queue, nullptr);
  }
}

TEST_F(ImageWorkTest, CloseDeletesTheWorkFile) {
  PutCompression(2);
  ImageWork* work = nullptr;
  ImageQueue* queue = nullptr;
  ASSERT_EQ(img_OpenImageWork(&work, &queue, Buffer(), Printer(), nullptr), 0);
  auto* state = static_cast<ImageWork*>(work);
  auto band = PhotoBand(128, 16, 3);
  BYTE format = IMG_FORMAT_RGB24, mode = 0;
  DWORD bytes = static_cast<DWORD>(band.size());
  ASSERT_EQ(rc_JpegCompressBand(state, &format, 128, 16, &mode, &bytes, band.data()), RC_JPEG_KEPT);
  // Copied now, because the state that holds the name is gone after the close.
  const std::u16string name = state->file.name;
  // Without this check the test would also pass if the file had never been made.
  ASSERT_TRUE(vorn::testing::HostFileExists(name));
  EXPECT_EQ(img_CloseImageWork(&work, &queue), 0);
  EXPECT_FALSE(vorn::testing::HostFileExists(name));
}

TEST_F(ImageWorkTest, FailuresLeaveNothingBehind) {
  // Invalid non-null pointers on entry show that a failed open overwrites both outputs with null.
  auto* work = reinterpret_cast<ImageWork*>(1);
  auto* queue = reinterpret_cast<ImageQueue*>(1);
  EXPECT_EQ(img_OpenImageWork(&work, &queue, nullptr, Printer(), nullptr), -1);
  EXPECT_EQ(work, nullptr);
  EXPECT_EQ(queue, nullptr);
  EXPECT_EQ(img_OpenImageWork(nullptr, &queue, Buffer(), Printer(), nullptr), -1);

  // Separates the two failures: -1 is a missing argument, -2 a queue that could not be made.
  jobtest::FailJobObject(JobObject::ImageQueue);
  EXPECT_EQ(img_OpenImageWork(&work, &queue, Buffer(), Printer(), nullptr), -2);
  EXPECT_EQ(work, nullptr);
  EXPECT_EQ(queue, nullptr);
  EXPECT_EQ(img_CloseImageWork(nullptr, &queue), -1);
  // Two null handles are fine, unlike a null address for the work pointer, so closing after a
  // failed open does no harm.
  EXPECT_EQ(img_CloseImageWork(&work, &queue), 0) << "nothing to close";
}

}  // namespace
