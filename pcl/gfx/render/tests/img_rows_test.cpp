// The row operations, the quarter turn, the reduction weights and the
// pending-image queue, each on small fixtures built here.
#include "render/img.h"
#include "img_readback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

TEST(ImgRows, ShiftBitsMovesAStringToTheByteBoundary) {
  struct Row {
    const char* name;
    Bytes in;
    DWORD bits;
    int shift;
    Bytes out;
  };
  // With a shift of 3, the first three bits of 00010110 11000000 are dropped and the seven bits
  // 1011011 start the output byte, giving 10110110 once the unused last bit is cleared.
  const Row rows[] = {
      {"no shift", {0xAB, 0xCD}, 16, 0, {0xAB, 0xCD}},
      {"three bits of a 1-bit row", {0b00010110, 0b11000000}, 7, 3, {0b10110110}},
      {"a nibble", {0x0A, 0xBC, 0xD0}, 12, 4, {0xAB, 0xC0}},
      {"tail byte alone", {0x01, 0xFF}, 9, 7, {0xFF, 0x80}},
  };
  for (const Row& row : rows) {
    // The 0xEE fill makes a byte that the shift fails to write show up in the comparison, also in
    // the row where nothing has to move.
    Bytes out(row.out.size(), 0xEE);
    img_ShiftBits(row.in.data(), out.data(), row.bits, row.shift);
    // Only the meaningful bits of the last byte are compared.
    const int tail = static_cast<int>(row.bits % 8);
    // Nine bits leave a tail of 1 and a mask of 0x80. A tail of 0 means that the last byte is
    // full; without the test the mask would become 0 and wipe it.
    if (tail) out.back() &= static_cast<BYTE>(0xFF << (8 - tail));
    EXPECT_EQ(out, row.out) << row.name;
  }
}

TEST(ImgRows, MirrorRowReversesPixelsAndKeepsThemLeftAligned) {
  struct Row {
    const char* name;
    int bits;
    DWORD width;
    Bytes in;
    Bytes out;
  };
  // In the 13-pixel row, pixels 0, 1 and 12 are set and must end up at 12, 11 and 0. Reversing all
  // 16 bits alone would give 00010000 00000011, with the three padding bits in front; the pixels
  // have to move left by three as well.
  const Row rows[] = {
      {"1 bit, 13 wide", 1, 13, {0b11000000, 0b00001000}, {0b10000000, 0b00011000}},
      {"1 bit, 8 wide", 1, 8, {0b10000001 | 0b01000000}, {0b10000011}},
      {"4 bit, odd width", 4, 3, {0x12, 0x30}, {0x32, 0x10}},
      {"4 bit, even width", 4, 4, {0x12, 0x34}, {0x43, 0x21}},
      {"8 bit", 8, 3, {1, 2, 3}, {3, 2, 1}},
      {"24 bit", 24, 2, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
      {"24 bit, one pixel", 24, 1, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Row& row : rows) {
    Bytes data = row.in;
    // The row is mirrored in place, so the test works on a copy and row.in stays as the table
    // gives it.
    img_MirrorRow(data.data(), row.width, static_cast<DWORD>(data.size()), row.bits);
    const DWORD tail = (row.width * row.bits) % 8;
    if (tail) data.back() &= static_cast<BYTE>(0xFF << (8 - tail));
    EXPECT_EQ(data, row.out) << row.name;
  }
}

TEST(ImgRows, TranslationClassOfUntranslatedDepths) {
  EXPECT_EQ(img_ClassifyTranslation(nullptr, 8), 0);
  EXPECT_EQ(img_ClassifyTranslation(nullptr, 16), IMG_XLATE_EACH);
  EXPECT_EQ(img_ClassifyTranslation(nullptr, 24), 0);
  // A 32-bit identity keeps the fourth byte, which is no colour: each
  // pixel is translated and only three bytes are kept.
  EXPECT_EQ(img_ClassifyTranslation(nullptr, 32), IMG_XLATE_EACH);
  // A translation object flagged XO_TRIVIAL has to get the same class as no object at all.
  XLATEOBJ trivial{0, XO_TRIVIAL, PAL_BGR, PAL_BGR, 0, nullptr};
  EXPECT_EQ(img_ClassifyTranslation(&trivial, 24), 0);
}

TEST(ImgRows, TranslateRowOrdersBytesAsTheClassSays) {
  const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes out(6);
  // Source pixels of 32 bits advance by four bytes but yield three, so bytes 4 and 8 never reach
  // the output. The swap reverses the three that are kept, while IMG_XLATE_DROP4 leaves them in
  // order.
  img_TranslateRow(pixels.data(), out.data(), nullptr, IMG_XLATE_EACH | IMG_XLATE_SWAP, 32, 2);
  EXPECT_EQ(out, (Bytes{3, 2, 1, 7, 6, 5}));
  img_TranslateRow(pixels.data(), out.data(), nullptr, IMG_XLATE_EACH | IMG_XLATE_DROP4, 32, 2);
  EXPECT_EQ(out, (Bytes{1, 2, 3, 5, 6, 7}));
  // At 24 bits the step is three bytes, so the second pixel starts at 4 and the last two input
  // bytes are not used.
  img_TranslateRow(pixels.data(), out.data(), nullptr, IMG_XLATE_EACH | IMG_XLATE_SWAP, 24, 2);
  EXPECT_EQ(out, (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(ImgRows, MaskRowMarksWhitePixels) {
  ULONG table[3] = {0x000000, 0xFFFFFF, 0x808080};
  XLATEOBJ xlate{0, XO_TABLE, PAL_INDEXED, PAL_BGR, 3, table};
  const Bytes indexes = {1, 0, 2, 1, 1, 0, 0, 0, 1};
  Bytes mask(2);
  // The whole bytes are compared, so the seven bits after the ninth pixel must be zero. Index 2 is
  // gray and counts as not white, just like black.
  img_MaskRow(indexes.data(), mask.data(), &xlate, 0, 8, 9);
  EXPECT_EQ(mask, (Bytes{0b10011000, 0b10000000}));
}

TEST(ImgRows, RotateTurnsAQuarterClockwise) {
  ImgRotateBuffer* work = img_NewRotateBuffer();
  ASSERT_NE(work, nullptr);
  // 3 x 2 pixels of 8 bits:  a b c / d e f
  const Bytes pixels = {'a', 'b', 'c', 'd', 'e', 'f'};
  BYTE* out = nullptr;
  ASSERT_EQ(img_Rotate90(work, 3, 2, 3, 8, pixels.data(), 1, &out), 0);
  // Each output row is a source column read from the bottom up: d a, e b, f c. The bytes are
  // copied out here because the next turn reuses the buffer.
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{'d', 'a', 'e', 'b', 'f', 'c'}));
  const DWORD grown = work->size;
  // A smaller turn reuses the buffer; rows are aligned as asked.
  ASSERT_EQ(img_Rotate90(work, 1, 2, 1, 8, pixels.data(), 4, &out), 0);
  EXPECT_EQ(work->size, grown);
  // One column of two pixels, a above b, becomes the row b a, filled with zeros to the four-byte
  // alignment.
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{'b', 'a', 0, 0}));
  // Depths below a byte are not turned.
  out = nullptr;
  // A result of 1 says that nothing was turned, and the output pointer stays null.
  EXPECT_EQ(img_Rotate90(work, 3, 2, 2, 4, pixels.data(), 1, &out), 1);
  EXPECT_EQ(out, nullptr);
  img_FreeRotateBuffer(work);
}

// ---- Reduction --------------------------------------------------------------------

TEST(ImgReduce, WeightsShareTheBoundaryPixel) {
  ImgWeight table[2];
  // Three source pixels over two outputs are 1.5 pixels each. With 256 for a whole pixel, each
  // output has weights 256 + 128 = 384, and the shared pixel 1 gives 128 to either side.
  img_BuildWeights(table, 3, 2);
  EXPECT_EQ(table[0].first, 0);
  EXPECT_EQ(table[0].firstWeight, 256);
  EXPECT_EQ(table[0].last, 1);
  EXPECT_EQ(table[0].lastWeight, 128);
  EXPECT_EQ(table[1].first, 1);
  EXPECT_EQ(table[1].firstWeight, 128);
  EXPECT_EQ(table[1].last, 2);
  EXPECT_EQ(table[1].lastWeight, 256);
}

TEST(ImgReduce, OutputSizeFollowsTheTargetResolutionWithinTheRatioLimit) {
  struct Row {
    const char* name;
    DWORD source, dest;
    DWORD expected;
  };
  // At 600 dpi with a 300 dpi target, the output is half the placed size: 1000 gives 500. For 3000
  // placed at 200 that would be 100, a ratio of 30, so the limit of 14 raises it to 3000 / 14,
  // rounded up to 215.
  const Row rows[] = {
      {"4000 placed 1000 wide", 4000, 1000, 500},
      {"ratio above 14", 3000, 200, 215},
      {"never larger than the source", 300, 2000, 300},
      {"at least one pixel", 10, 1, 1},
  };
  ImgReducer* r = img_ReduceCreate();
  ASSERT_EQ(img_ReduceConfigure(r, 1, 600, 600, 300), 1);
  for (const Row& row : rows) {
    DWORD w = 0, h = 0;
    ASSERT_EQ(img_ReduceOutputSize(r, row.source, row.source, row.dest, row.dest, &w, &h), 1);
    EXPECT_EQ(w, row.expected) << row.name;
    EXPECT_EQ(h, row.expected) << row.name;
  }
  // A target resolution of zero is refused.
  EXPECT_EQ(img_ReduceConfigure(r, 1, 600, 600, 0), 0);
  img_ReduceFree(r);
}

// The 70000-pixel row has a ratio of exactly 14, which is within the limit, so its width is the
// only ground for refusing it.
TEST(ImgReduce, InitRefusesWhatItCannotHold) {
  struct Row {
    const char* name;
    DWORD sw, sh, ow, oh;
    int expected;
  };
  // clang-format off
  const Row rows[] = {
      {"plain", 100, 100, 50, 50, 1},
      {"ratio 15", 150, 10, 10, 10, 0},
      {"output larger", 10, 10, 11, 10, 0},
      {"wider than 16 bits", 70000, 10, 5000, 10, 0},
      {"empty", 0, 10, 0, 10, 0},
  };
  // clang-format on
  for (const Row& row : rows) {
    ImgReducer* r = img_ReduceCreate();
    img_ReduceConfigure(r, 1, 600, 600, 300);
    EXPECT_EQ(img_ReduceInit(r, row.sw, row.sh, row.ow, row.oh), row.expected) << row.name;
    img_ReduceFree(r);
  }
}

TEST(ImgReduce, RowsAreAveragedByArea) {
  ImgReducer* r = img_ReduceCreate();
  img_ReduceConfigure(r, 1, 600, 600, 300);
  ASSERT_EQ(img_ReduceInit(r, 4, 4, 2, 2), 1);
  // Row y, pixel x has every component 10 * (x + 4 * y).
  std::vector<Bytes> outputs;
  for (int y = 0; y < 4; ++y) {
    Bytes row;
    for (int x = 0; x < 4; ++x) row.insert(row.end(), 3, static_cast<BYTE>(10 * (x + 4 * y)));
    // The result is the byte length of a finished output row, 0 while more source rows are needed,
    // or negative on failure. Here rows 1 and 3 each complete one of 6 bytes, which is taken
    // before the next row goes in.
    const LONG ready = img_ReduceRow(r, row.data(), 12);
    ASSERT_GE(ready, 0);
    if (ready > 0) {
      Bytes out(static_cast<size_t>(ready));
      img_ReduceTakeRow(r, out.data(), static_cast<DWORD>(ready));
      outputs.push_back(out);
    }
  }
  ASSERT_EQ(outputs.size(), 2u);
  // Averages of 2 x 2 blocks: (0+10+40+50)/4 = 25 and so on.
  EXPECT_EQ(outputs[0], (Bytes{25, 25, 25, 45, 45, 45}));
  EXPECT_EQ(outputs[1], (Bytes{105, 105, 105, 125, 125, 125}));
  const Bytes extra(12, 0);
  EXPECT_EQ(img_ReduceRow(r, extra.data(), 12), -1);  // no output row left
  img_ReduceFree(r);
}

// ---- Queue -----------------------------------------------------------------------------

TEST(ImgQueue, OnlyTheEndsCanBeRemoved) {
  ImageQueue* q = nullptr;
  ASSERT_EQ(img_NewImageQueue(&q), 0);
  // The pointer value 1 is only a marker and is never followed; it proves that a lookup in an
  // empty queue sets the result to null.
  ImgQueueRecord* out = reinterpret_cast<ImgQueueRecord*>(1);
  EXPECT_EQ(img_QueueFirst(q, 1, &out), 1);
  EXPECT_EQ(out, nullptr);
  ImgQueueRecord* a = img_QueueAppend(q);
  ImgQueueRecord* b = img_QueueAppend(q);
  ImgQueueRecord* c = img_QueueAppend(q);
  ASSERT_TRUE(a && b && c);
  b->pixels = static_cast<BYTE*>(GlobalAlloc(GPTR, 16));
  // Record b lies between a and c, so its removal is refused and the count stays at 3.
  EXPECT_EQ(img_QueueRemove(q, b, 1, 1), -1);
  EXPECT_EQ(q->count, 3u);
  // A second argument of 0 asks for the last record, 1 for the first.
  EXPECT_EQ(img_QueueFirst(q, 0, &out), 0);
  EXPECT_EQ(out, c);
  EXPECT_EQ(img_QueueRemove(q, a, 1, 1), 0);
  EXPECT_EQ(img_QueueFirst(q, 1, &out), 0);
  EXPECT_EQ(out, b);
  EXPECT_EQ(img_QueueNext(q, b, &out), 0);
  EXPECT_EQ(out, c);
  EXPECT_EQ(img_QueueNext(q, c, &out), 1);
  // Clearing reports success as 1, unlike the other queue calls here, where success is 0. Record b
  // still holds its pixel block at this point.
  EXPECT_EQ(img_QueueClear(q), 1);
  EXPECT_EQ(q->count, 0u);
  img_FreeImageQueue(&q);
  EXPECT_EQ(q, nullptr);
}

TEST(ImgQueue, QueuedImageOwnsItsPixelsAndRectClipKeepsNoPath) {
  ImageQueue* q = nullptr;
  ASSERT_EQ(img_NewImageQueue(&q), 0);
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = {1, 2, 3, 4};
  RECTL target{0, 0, 10, 10};
  ImageAttributes attributes{};
  attributes.width = 3;
  BYTE* pixels = static_cast<BYTE*>(GlobalAlloc(GPTR, 9));
  // On success the queue takes over the pixel block and nulls the caller's pointer, so the caller
  // must not free it.
  ASSERT_EQ(img_QueueImage(q, &clip, &target, &attributes, &pixels, 9), 0);
  EXPECT_EQ(pixels, nullptr);
  ASSERT_EQ(q->count, 1u);
  EXPECT_EQ(q->first->geometry.pathData, nullptr);
  EXPECT_EQ(q->first->geometry.clip.rclBounds.right, 3);
  EXPECT_EQ(q->first->attributes.width, 3);
  clip.iDComplexity = 7;  // not a complexity GDI has
  BYTE* more = static_cast<BYTE*>(GlobalAlloc(GPTR, 9));
  // A refused image leaves both the queue and the caller's pointer unchanged, so the block has to
  // be freed here.
  EXPECT_EQ(img_QueueImage(q, &clip, &target, &attributes, &more, 9), -1);
  EXPECT_NE(more, nullptr);  // still the caller's
  GlobalFree(more);
  EXPECT_EQ(q->count, 1u);
  img_FreeImageQueue(&q);
}

// ---- Read-back decoders (the test's own) ------------------------------------------------

TEST(ImgReadback, DecodersReadWhatTheEncodersWrote) {
  std::vector<std::uint8_t> out;
  // Control byte 0xFE is -2 and repeats the next byte 1 + 2 = 3 times; control byte 1 copies the
  // two bytes after it.
  EXPECT_TRUE(imgtest::DecodeRle(std::vector<std::uint8_t>{0xFE, 7, 1, 1, 2}, 1, 5, &out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{7, 7, 7, 1, 2}));
  out.clear();
  // A repeat without its data byte must fail.
  EXPECT_FALSE(imgtest::DecodeRle(std::vector<std::uint8_t>{0xFE}, 1, 3, &out));
  std::vector<std::uint8_t> seed;
  out.clear();
  // Row 1: bytes 1 and 2 become 9, 8; row 2: byte 0 becomes 5.
  EXPECT_TRUE(imgtest::DecodeDeltaRow(std::vector<std::uint8_t>{3, 0, 0x21, 9, 8, 2, 0, 0x00, 5}, 2,
                                      3, &seed, &out));
  // Each row starts with a two-byte length, low byte first. In 0x21 the top three bits hold the
  // count less one and the low five the offset: two bytes from offset 1. Bytes not named come from
  // the row before, or are zero in the first row, so row 2 keeps 9 and 8.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 9, 8, 5, 9, 8}));
  out.clear();
  seed.clear();
  // 0x23 asks for two bytes from offset 3, beyond a three-byte row, and only one data byte
  // follows.
  EXPECT_FALSE(
      imgtest::DecodeDeltaRow(std::vector<std::uint8_t>{2, 0, 0x23, 9}, 1, 3, &seed, &out));
}

}  // namespace
