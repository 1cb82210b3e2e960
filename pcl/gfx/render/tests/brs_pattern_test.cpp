// Hatches and pattern brushes through GDI into the real brush bodies:
// hatch sizes at the pattern resolutions, 1-, 4-, 8-, 24- and 32-bit
// patterns, patterns of one colour made solid, see-through patterns and
// the see-through stamp.
#include "gdi_device.h"
#include "vec_fixture.h"

#include "render/brs_brush.h"
#include "front/pdev.h"
#include "render/pth_path.h"
#include "test_util.h"

#include <platform/win/gdi_draw.h>

#include <gmock/gmock.h>

#include <cstring>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsSupersetOf;

// Shared steps for drawing through GDI and reading back the printer commands as text lines. Start
// opens the job and answers its DC; FillWith draws one rectangle and ends the job through Finish,
// so it can be used once per test.
class PatternTest : public vectest::VecTest {
 protected:
  HDC Start(const std::string& settings = "") {
    Begin(settings);
    HDC dc = Dc();
    EXPECT_NE(dc, nullptr);
    // Without a pen the rectangle is only filled, which keeps outline commands out of the expected
    // lists.
    if (dc) SelectObject(dc, GetStockObject(NULL_PEN));
    return dc;
  }
  // Fills a rectangle with the brush and answers what reached the printer.
  std::vector<std::string> FillWith(HDC dc, HBRUSH brush) {
    SelectObject(dc, brush);
    EXPECT_TRUE(Rectangle(dc, 10, 10, 110, 110));
    // GDI does not delete a brush that is still selected into a DC, so a stock brush takes its
    // place first.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    return Finish();
  }
};

// A packed DIB: header, colour table, rows (bottom-up, padded to 4 bytes).
std::vector<BYTE> DibOf(LONG width, LONG height, WORD bits, const std::vector<RGBQUAD>& colors,
                      const std::vector<BYTE>& rows) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  // The table may be shorter than the depth allows. With a zero here GDI would assume sixteen
  // entries for a 4-bit DIB and read pixel bytes as colours.
  h.biClrUsed = static_cast<DWORD>(colors.size());
  std::vector<BYTE> dib(sizeof h);
  std::memcpy(dib.data(), &h, sizeof h);
  // Table entries are stored blue, green, red, so the initialiser {0, 0, 255, 0} in the tests
  // below means red.
  for (const RGBQUAD& q : colors) dib.insert(dib.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  dib.insert(dib.end(), rows.begin(), rows.end());
  return dib;
}

// Whatever the brush, a fill starts with the page clip, the copy ROP and
// opaque sources, and ends with the rectangle.
std::vector<std::string> Fill(std::vector<std::string> brush) {
  // The brush lines go between a fixed head and tail, and the tests compare the full list in
  // order, so an extra or repeated command fails them too.
  std::vector<std::string> all = {"SetClipToPage", "SetROP ROP3=ubyte(240)",
                                  "SetPatternTxMode TxMode=eOpaque",
                                  "SetSourceTxMode TxMode=eOpaque"};
  all.insert(all.end(), brush.begin(), brush.end());
  all.insert(all.end(), {"SetFillMode FillMode=eEvenOdd", "SetPenSource NullPen=ubyte(0)",
                         "NewPath", "Rectangle BoundingBox=ubyte_box(10,10,110,110)"});
  return all;
}

std::string Define(const char* mapping, const char* depth, int width, int height, int destWidth,
                   int destHeight) {
  // The pattern ID is fixed at 1, which is what the brush gets. A pen pattern has ID 2 and has to
  // be matched another way, as PenAndBrushKeepTheirOwnPatterns does.
  return std::string("BeginRastPattern ColorMapping=") + mapping + " ColorDepth=" + depth +
         " SourceWidth=uint16(" + std::to_string(width) + ") SourceHeight=uint16(" +
         std::to_string(height) + ") DestinationSize=uint16_xy(" + std::to_string(destWidth) + "," +
         std::to_string(destHeight) + ") PatternDefineID=sint16(1) PatternPersistence=ubyte(1)";
}

// One hatch run. The size follows from the 600 dpi device: at setting 348 = 300 a hatch pixel is
// 600 / 300 / 2 = 1 device pixel, giving 16; at 600 it is half a pixel, giving 8.
struct HatchCase {
  const char* name;
  const char* settings;
  int hatch;
  int device;  // device pixels of the 16-pixel hatch
  const char* rows;
};

// Sixteen rows of four bytes, two for the sixteen pixels and two of row padding, which make up the
// 64 data bytes HatchFill expects. The text must match the dump exactly, including the single
// spaces where the literals join.
constexpr char kCrossRows[] =
    "FE 7F FF FF FE 7F FF FF FE 7F FF FF FE 7F FF FF FE 7F FF FF FE 7F FF FF FE 7F FF FF 00 00 FF "
    "FF "
    "00 00 FF FF FE 7F FF FF FE 7F FF FF FE 7F FF FF FE 7F FF FF FE 7F FF FF FE 7F FF FF FE 7F FF "
    "FF";
constexpr char kForwardRows[] =
    "3F FF FF FF 9F FF FF FF CF FF FF FF E7 FF FF FF F3 FF FF FF F9 FF FF FF FC FF FF FF FE 7F FF "
    "FF "
    "FF 3F FF FF FF 9F FF FF FF CF FF FF FF E7 FF FF FF F3 FF FF FF F9 FF FF FF FC FF FF 7F FE FF "
    "FF";
constexpr char kBackwardRows[] =
    "7F FE FF FF FF FC FF FF FF F9 FF FF FF F3 FF FF FF E7 FF FF FF CF FF FF FF 9F FF FF FF 3F FF "
    "FF "
    "FE 7F FF FF FC FF FF FF F9 FF FF FF F3 FF FF FF E7 FF FF FF CF FF FF FF 9F FF FF FF 3F FF FF "
    "FF";

// Hatch pixels are half the pattern resolution's pixel (setting 348), or
// device pixels with setting 386 = 1.
// clang-format off
const HatchCase kHatches[] = {
    {"CrossAt300", "Setting 348 300\n", HS_CROSS, 16, kCrossRows},
    {"CrossAt600", "Setting 348 600\n", HS_CROSS, 8, kCrossRows},
    {"CrossInDevicePixels", "Setting 348 150\nSetting 386 1\n", HS_CROSS, 16, kCrossRows},
    {"ForwardDiagonal", "Setting 348 300\n", HS_FDIAGONAL, 16, kForwardRows},
    {"BackwardDiagonal", "Setting 348 300\n", HS_BDIAGONAL, 16, kBackwardRows},
};

class Hatch : public PatternTest, public ::testing::WithParamInterface<HatchCase> {};

// A red hatch on yellow filling the rectangle: the lines take the hatch
// colour, the rest the background colour.
std::vector<std::string> HatchFill(const char* rows, int device) {
  // Palette entry 0 is the hatch colour and entry 1 the background. A line pixel is therefore a 0
  // bit in the rows, and the padding is filled with 1 bits.
  return Fill({"SetColorSpace ColorSpace=eRGB PaletteDepth=e8Bit PaletteData=ubyte_array[255,0,0,255,255,0]",
               Define("eIndexedPixel", "e1Bit", 16, 16, device, device),
               std::string("ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(16) "
                           "CompressMode=eNoCompression <data 64> {") +
                   rows + "}",
               "EndRastPattern", "SetBrushSource PatternSelectID=sint16(1)"});
}

TEST_P(Hatch, IsASixteenPixelPattern) {
  HDC dc = Start(GetParam().settings);
  // The background colour must be set before the fill, since it becomes the second palette entry.
  // A new DC has an opaque background mode, so this colour is painted and not left see-through.
  SetBkColor(dc, RGB(255, 255, 0));
  EXPECT_THAT(FillWith(dc, CreateHatchBrush(GetParam().hatch, RGB(255, 0, 0))),
              ElementsAreArray(HatchFill(GetParam().rows, GetParam().device)));
}

INSTANTIATE_TEST_SUITE_P(Brush, Hatch, ::testing::ValuesIn(kHatches), gfxtest::CaseName());

// Checks the bit maker by itself, without a device. The styles run from 0 to HS_DIAGCROSS, which
// is 5, so 6 is the first value refused; a missing output array is refused as well.
TEST(HatchBits, OnlySixHatches) {
  BYTE rows[64];
  EXPECT_EQ(brs_HatchBits(HS_DIAGCROSS, rows), 0);
  // A drawn pixel is a 0 bit with the leftmost column in the top bit: 0x3F is 0011 1111, which
  // draws columns 0 and 1, and 0xFE clears only the last bit of its byte.
  EXPECT_EQ(rows[0], 0x3F);  // columns 0, 1 and 15 draw in the first row
  EXPECT_EQ(rows[1], 0xFE);
  EXPECT_EQ(brs_HatchBits(6, rows), -1);
  EXPECT_EQ(brs_HatchBits(HS_HORIZONTAL, nullptr), -1);
}

TEST_F(PatternTest, AOneBitPatternKeepsItsRowsAndColours) {
  HDC dc = Start();
  // Bottom-up rows: the second given row is the top one.
  const auto dib = DibOf(8, 2, 1, {{0, 0, 255, 0}, {0, 255, 0, 0}}, {0x55, 0, 0, 0, 0xAA, 0, 0, 0});
  // With no setting 348 here the destination equals the source size, 8 by 2. The data is two rows
  // of four bytes, so an indexed pattern keeps its row padding when sent.
  EXPECT_THAT(FillWith(dc, CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS)),
              ElementsAreArray(Fill(
                  {"SetColorSpace ColorSpace=eRGB PaletteDepth=e8Bit PaletteData=ubyte_array[255,0,0,0,255,0]",
                   Define("eIndexedPixel", "e1Bit", 8, 2, 8, 2),
                   "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(2) CompressMode=eNoCompression <data 8> "
                   "{AA 00 00 00 55 00 00 00}",
                   "EndRastPattern", "SetBrushSource PatternSelectID=sint16(1)"})));
}

// 32-bit pixels are stored as 24-bit rows (two rows of 12 bytes for three
// pixels) and sent without the row padding, red first.
TEST_F(PatternTest, AThirtyTwoBitPatternGoesAsPackedRgb) {
  HDC dc = Start();
  // Pixels are blue, green, red and an unused byte. The top row is the second one given, starting
  // 13, 14, 15, 16, and goes out as 0F 0E 0D: the order is turned round and the fourth byte
  // dropped.
  const std::vector<BYTE> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  const auto dib = DibOf(3, 2, 32, {}, rows);
  // Three pixels of three bytes in two rows make the 18 data bytes. PadBytesMultiple=ubyte(1)
  // tells the printer that the rows carry no padding.
  EXPECT_THAT(FillWith(dc, CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS)),
              ElementsAreArray(Fill({"SetColorSpace ColorSpace=eRGB", Define("eDirectPixel", "e8Bit", 3, 2, 3, 2),
                                     "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(2) "
                                     "CompressMode=eNoCompression PadBytesMultiple=ubyte(1) <data 18> "
                                     "{0F 0E 0D 13 12 11 17 16 15 03 02 01 07 06 05 0B 0A 09}",
                                     "EndRastPattern", "SetBrushSource PatternSelectID=sint16(1)"})));
}

TEST_F(PatternTest, PalettePatternsSendFullPalettes) {
  HDC dc = Start();
  // 4 bits: two colours used of sixteen; the palette is padded to 16 entries.
  const auto four = DibOf(2, 1, 4, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {0x01, 0, 0, 0});
  // Both brushes are drawn in one job, parted by a mark, and the checks below look for single
  // lines, not for the whole sequence.
  SelectObject(dc, CreateDIBPatternBrushPt(four.data(), DIB_RGB_COLORS));
  ASSERT_TRUE(Rectangle(dc, 10, 10, 110, 110));
  Mark();
  // 8 bits, three colours.
  const auto eight = DibOf(4, 1, 8, {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}}, {0, 1, 2, 1});
  SelectObject(dc, CreateDIBPatternBrushPt(eight.data(), DIB_RGB_COLORS));
  ASSERT_TRUE(Rectangle(dc, 10, 10, 110, 110));
  const std::vector<std::string> lines = Finish();
  EXPECT_THAT(lines, Contains(Define("eIndexedPixel", "e4Bit", 2, 1, 2, 1)));
  // Only the start of the palette line is compared: black, white, then the zeros that fill the
  // fourteen unused entries.
  EXPECT_THAT(lines, Contains(::testing::StartsWith("SetColorSpace ColorSpace=eRGB PaletteDepth=e8Bit "
                                                    "PaletteData=ubyte_array[0,0,0,255,255,255,0,0,0,")));
  EXPECT_THAT(lines, Contains(Define("eIndexedPixel", "e8Bit", 4, 1, 4, 1)));
  // Four 8-bit pixels fill a row of exactly four bytes, so the indexes appear here without
  // padding.
  EXPECT_THAT(lines, Contains("ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(1) "
                              "CompressMode=eNoCompression <data 4> {00 01 02 01}"));
}

// Two ways a pattern can turn out to be one colour: equal RGB pixels, and differing indexes whose
// palette entries are equal. Both must end as a plain RGB brush source.
TEST_F(PatternTest, PatternsOfOneColourAreSolid) {
  HDC dc = Start();
  // An 8 x 8 24-bit pattern of one colour.
  std::vector<BYTE> rows;
  // Eight pixels make a row of 24 bytes, already a multiple of four, so no padding is added. The
  // bytes are blue, green, red, hence the expected colour 10, 20, 30.
  for (int i = 0; i < 64; ++i) rows.insert(rows.end(), {30, 20, 10});
  const auto solid24 = DibOf(8, 8, 24, {}, rows);
  SelectObject(dc, CreateDIBPatternBrushPt(solid24.data(), DIB_RGB_COLORS));
  ASSERT_TRUE(Rectangle(dc, 10, 10, 110, 110));
  Mark();
  // An 8-bit pattern whose colours are all the same.
  const auto solid8 = DibOf(4, 1, 8, {{0, 128, 0, 0}, {0, 128, 0, 0}}, {0, 1, 0, 1});
  SelectObject(dc, CreateDIBPatternBrushPt(solid8.data(), DIB_RGB_COLORS));
  ASSERT_TRUE(Rectangle(dc, 10, 10, 110, 110));
  const std::vector<std::string> lines = Finish();
  EXPECT_THAT(lines, Contains("SetBrushSource RGBColor=ubyte_array[10,20,30]"));
  EXPECT_THAT(lines, Contains("SetBrushSource RGBColor=ubyte_array[0,128,0]"));
  // Neither fill may define a pattern, so the absence is checked over the output of both.
  EXPECT_THAT(lines, ::testing::Not(Contains(::testing::StartsWith("BeginRastPattern"))));
}

// A realised 1-bit brush made by hand: header, rows, two table entries.
struct MonoBrush {
  RealizedBrush header{};
  BYTE rows[8 * 4] = {};
  // Entry 0 is the colour of 0 bits, the foreground, and entry 1 that of 1 bits, the background.
  ULONG table[2] = {0x000000, 0xFFFFFF};
  BRUSHOBJ brush{};
  explicit MonoBrush(BYTE rowByte) {
    header.width = header.height = 8;
    header.format = BMF_1BPP;
    header.tableCount = 2;
    // The table position counts from the start of the header, so the 32 row bytes must follow it
    // directly and the table must come next. The assertions below the struct hold the compiler to
    // that layout.
    header.tablePosition = sizeof header + sizeof rows;
    header.hatch = HS_DDI_MAX;
    // Rows are four bytes apart and eight pixels wide, so the first byte of each row holds the
    // pixels and the other three stay zero as padding.
    for (int r = 0; r < 8; ++r) rows[4 * r] = rowByte;
    // GDI marks a brush that is not solid with this value; any other would be taken as a colour
    // index.
    brush.iSolidColor = 0xFFFFFFFF;
    brush.pvRbrush = this;
  }
};
// clang-format on
static_assert(offsetof(MonoBrush, rows) == sizeof(RealizedBrush));
// Fails the build if padding ever slips in between the rows and the table, which would make
// tablePosition point at the wrong bytes.
static_assert(offsetof(MonoBrush, table) == sizeof(RealizedBrush) + 32);

TEST_F(PatternTest, UniformPatternsNeedNoPattern) {
  Begin();
  // All background with a transparent background: nothing to paint.
  MonoBrush clear(0xFF);
  // The high byte of the mix is the background's raster operation and the low byte the
  // foreground's. 0xAA leaves the destination as it is and 0xF0 copies the pattern, so a pattern
  // made only of background paints nothing and ends as a null brush.
  EXPECT_EQ(brs_SelectBrush(pdev(), BRS_BRUSH, nullptr, &clear.brush, 0xAAF0), 1);
  Mark();
  // All foreground: the first colour, even with a transparent background.
  MonoBrush ink(0x00);
  // A pattern of 0 bits uses only table entry 0, black, so the see-through background has no pixel
  // to act on.
  EXPECT_EQ(brs_SelectBrush(pdev(), BRS_BRUSH, nullptr, &ink.brush, 0xAAF0), 1);
  Mark();
  // Opaque and all background: the second colour.
  EXPECT_EQ(brs_SelectBrush(pdev(), BRS_BRUSH, nullptr, &clear.brush, 0xF0F0), 1);
  // Three selections produce one set of ROP and transparency lines and one colour space: what is
  // already in force is not sent again. The null brush needs no colour space, so that line first
  // appears with the second selection.
  EXPECT_THAT(Finish(),
              ElementsAre("SetROP ROP3=ubyte(240)", "SetPatternTxMode TxMode=eOpaque",
                          "SetSourceTxMode TxMode=eOpaque", "SetBrushSource NullBrush=ubyte(0)",
                          "Comment --", "SetColorSpace ColorSpace=eRGB",
                          "SetBrushSource RGBColor=ubyte_array[0,0,0]", "Comment --",
                          "SetBrushSource RGBColor=ubyte_array[255,255,255]"));
}

// With a transparent background the second colour becomes see-through
// white, and a white first colour is kept just off white.
TEST_F(PatternTest, TransparentPatternsPaintOnlyTheirForeground) {
  Begin();
  MonoBrush dots(0x55);
  // A white foreground is the hard case, because white is the colour that the printer's
  // transparent mode lets through. It goes out as 254, 254, 254, while the blue or red given for
  // the background is replaced by full white.
  dots.table[0] = 0xFFFFFF;
  dots.table[1] = 0x0000FF;
  EXPECT_EQ(brs_SelectBrush(pdev(), BRS_BRUSH, nullptr, &dots.brush, 0xAAF0), 1);
  // The rows are sent unchanged, 0x55 in each; the see-through effect comes from the palette and
  // the two eTransparent modes alone.
  EXPECT_THAT(
      Finish(),
      ElementsAre(
          "SetROP ROP3=ubyte(240)", "SetPatternTxMode TxMode=eTransparent",
          "SetSourceTxMode TxMode=eTransparent",
          "SetColorSpace ColorSpace=eRGB PaletteDepth=e8Bit "
          "PaletteData=ubyte_array[254,254,254,255,255,255]",
          Define("eIndexedPixel", "e1Bit", 8, 8, 8, 8),
          "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(8) CompressMode=eNoCompression "
          "<data 32> {55 00 00 00 55 00 00 00 55 00 00 00 55 00 00 00 55 00 00 00 55 00 00 00 55 "
          "00 00 00 55 00 00 00}",
          "EndRastPattern", "SetBrushSource PatternSelectID=sint16(1)"));
}

// Pen and brush each get a pattern of their own.
TEST_F(PatternTest, PenAndBrushKeepTheirOwnPatterns) {
  Begin();
  MonoBrush dots(0x55);
  // One call sets up both the pen and the brush from the same realised pattern, yet it must be
  // defined under two IDs so that a later change of one does not disturb the other.
  EXPECT_EQ(brs_SelectBrush(pdev(), BRS_BOTH, nullptr, &dots.brush, BRS_NO_ROP), 1);
  const std::vector<std::string> lines = Finish();
  EXPECT_THAT(lines, Contains("SetPenSource PatternSelectID=sint16(2)"));
  EXPECT_THAT(lines, Contains("SetBrushSource PatternSelectID=sint16(1)"));
  EXPECT_THAT(lines, Contains(::testing::HasSubstr("PatternDefineID=sint16(2)")));
}

// The see-through stamp draws each figure twice: a black and white dot
// pattern that keeps the page, then the stamp colour (setting 301, a
// COLORREF) merged into the dots.
TEST_F(PatternTest, TheSeeThroughStampDrawsTwoPasses) {
  // The setting is a COLORREF with red in the low byte, so 255 is pure red and appears as 255, 0,
  // 0 in the second pass's palette.
  HDC dc = Start("Setting 301 255\n");
  // The stamp state is put into the Pdev by hand, after the DC exists and before the drawing call
  // that reads it.
  pdev()->job.sheetStamp = 1;
  pdev()->job.markTransparent = 1;
  pdev()->state.stampMode = 1;
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(Rectangle(dc, 10, 10, 110, 110));
  // Both passes send the same dots; they differ in their palette and ROP.
  const std::string dots =
      "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(8) CompressMode=eNoCompression <data "
      "32> {BB 00 00 00 "
      "BB 00 00 00 EE 00 00 00 EE 00 00 00 BB 00 00 00 BB 00 00 00 EE 00 00 00 EE 00 00 00}";
  // ROP 160 ANDs the pattern with the page: black dots clear it and white leaves it alone. ROP 250
  // then ORs: red lands in the cleared dots, and black elsewhere changes nothing. The fill mode
  // and null pen are sent once, since they still hold in the second pass, but the path is sent
  // again for it.
  EXPECT_THAT(
      Finish(),
      ElementsAre(
          "SetROP ROP3=ubyte(240)", "SetPatternTxMode TxMode=eTransparent",
          "SetSourceTxMode TxMode=eTransparent", "SetROP ROP3=ubyte(160)",
          "SetPatternTxMode TxMode=eOpaque", "SetSourceTxMode TxMode=eOpaque",
          "SetColorSpace ColorSpace=eRGB PaletteDepth=e8Bit "
          "PaletteData=ubyte_array[0,0,0,255,255,255]",
          Define("eIndexedPixel", "e1Bit", 8, 8, 8, 8), dots, "EndRastPattern",
          "SetBrushSource PatternSelectID=sint16(1)", "SetFillMode FillMode=eEvenOdd",
          "SetPenSource NullPen=ubyte(0)", "NewPath",
          "Rectangle BoundingBox=ubyte_box(10,10,110,110)", "SetROP ROP3=ubyte(240)",
          "SetPatternTxMode TxMode=eTransparent", "SetSourceTxMode TxMode=eTransparent",
          "SetROP ROP3=ubyte(250)", "SetPatternTxMode TxMode=eOpaque",
          "SetSourceTxMode TxMode=eOpaque",
          "SetColorSpace ColorSpace=eRGB PaletteDepth=e8Bit PaletteData=ubyte_array[255,0,0,0,0,0]",
          Define("eIndexedPixel", "e1Bit", 8, 8, 8, 8), dots, "EndRastPattern",
          "SetBrushSource PatternSelectID=sint16(1)", "NewPath",
          "Rectangle BoundingBox=ubyte_box(10,10,110,110)"));
}

}  // namespace

namespace {

class RealizeTest : public vectest::VecTest {};

// What DrvRealizeBrush refuses before it asks GDI for memory.
TEST_F(RealizeTest, RefusesWhatItCannotRead) {
  Begin();
  BRUSHOBJ brush{};
  brush.iSolidColor = 0xFFFFFFFF;
  XLATEOBJ xlate{};
  SURFOBJ pattern{};
  // Starts from a pattern with nothing wrong in it: 8 x 8 pixels of 8 bits with rows 8 bytes
  // apart. The cases below spoil one thing at a time.
  pattern.iBitmapFormat = BMF_8BPP;
  pattern.sizlBitmap = SIZEL{8, 8};
  BYTE pixels[64] = {};
  pattern.pvScan0 = pixels;
  pattern.lDelta = 8;
  // Cleared first, so that the code read afterwards must come from this call.
  SetLastError(0);
  // The colour translation is missing here, which the call reports as an invalid parameter.
  EXPECT_FALSE(brs_RealizeBrush(&brush, surface(), &pattern, nullptr, nullptr, HS_DDI_MAX));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // An all-zero surface is not tied to the open device, so it must be refused even though the
  // pattern and the translation are given.
  SURFOBJ stranger{};
  SetLastError(0);
  EXPECT_FALSE(brs_RealizeBrush(&brush, &stranger, &pattern, nullptr, &xlate, HS_DDI_MAX));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A format it does not read, rows shorter than the width says, no rows.
  pattern.iBitmapFormat = BMF_4RLE;
  EXPECT_FALSE(brs_RealizeBrush(&brush, surface(), &pattern, nullptr, &xlate, HS_DDI_MAX));
  pattern.iBitmapFormat = BMF_8BPP;
  // A negative step is normal for bottom-up bitmaps. What rules this one out is its length: four
  // bytes cannot hold eight 8-bit pixels.
  pattern.lDelta = -4;
  EXPECT_FALSE(brs_RealizeBrush(&brush, surface(), &pattern, nullptr, &xlate, HS_DDI_MAX));
  // Puts the good step back, so the next refusal can come only from the missing rows.
  pattern.lDelta = 8;
  pattern.pvScan0 = nullptr;
  EXPECT_FALSE(brs_RealizeBrush(&brush, surface(), &pattern, nullptr, &xlate, HS_DDI_MAX));
  pattern.pvScan0 = pixels;
  // A pattern without width has no pixels to keep and is refused although its other fields are
  // good.
  pattern.sizlBitmap = SIZEL{0, 8};
  EXPECT_FALSE(brs_RealizeBrush(&brush, surface(), &pattern, nullptr, &xlate, HS_DDI_MAX));
  Finish();
}

// The realisation GDI keeps for the brush of a fill.
std::vector<BYTE> g_realized;
// Stands in for the driver's fill. Asking GDI for the realised brush makes it call the driver's
// realise function when there is none yet, and null means that this failed. The bytes are copied
// because GDI owns them and the test reads them after the drawing call has returned.
BOOL WINAPI KeepRealisation(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ* brush, POINTL*, MIX, FLONG) {
  const auto* rb = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
  if (!rb) return FALSE;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(rb);
  // The table comes last, so its position plus four bytes an entry is the length of the whole
  // realisation.
  g_realized.assign(bytes, bytes + rb->tablePosition + rb->tableCount * 4);
  return TRUE;
}

// A 32-bit 3 x 2 pattern is kept as two 24-bit rows of 12 bytes (9 and 3
// of padding), top row first.
TEST_F(RealizeTest, KeepsPatternsAsPaddedRgbRows) {
  Begin();
  // The hook must be in place before the rectangle is drawn, because that call is where the brush
  // gets realised.
  hooks().fillPath = &KeepRealisation;
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  SelectObject(dc, GetStockObject(NULL_PEN));
  const std::vector<BYTE> rows = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                  13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  const auto dib = DibOf(3, 2, 32, {}, rows);
  HBRUSH brush = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
  SelectObject(dc, brush);
  // This one fill runs KeepRealisation, which leaves its copy in g_realized; TRUE also shows that
  // the hook got a brush.
  ASSERT_TRUE(Rectangle(dc, 0, 0, 10, 10));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
  // Three pixels take 9 bytes, rounded up to 12, and two rows make the 24 bytes that follow the
  // header.
  ASSERT_EQ(g_realized.size(), sizeof(RealizedBrush) + 24);
  RealizedBrush header;
  std::memcpy(&header, g_realized.data(), sizeof header);
  EXPECT_EQ(header.width, 3);
  EXPECT_EQ(header.height, 2);
  EXPECT_EQ(header.format, static_cast<DWORD>(BMF_24BPP));
  EXPECT_EQ(header.flags & BMF_TOPDOWN, BMF_TOPDOWN);
  EXPECT_EQ(header.tableCount, 0u);
  // With no table entries the position still points just past the rows, which is what makes the
  // length computed in KeepRealisation right for this depth.
  EXPECT_EQ(header.tablePosition, sizeof(RealizedBrush) + 24);
  EXPECT_GE(header.hatch, static_cast<DWORD>(HS_DDI_MAX));
  const std::vector<BYTE> stored(g_realized.begin() + sizeof(RealizedBrush), g_realized.end());
  // The stored rows keep the blue, green, red order of the DIB and have lost only the fourth byte.
  // Turning to red first and dropping the padding happen later, when the pattern is sent.
  EXPECT_THAT(stored, ElementsAre(13, 14, 15, 17, 18, 19, 21, 22, 23, 0, 0, 0, 1, 2, 3, 5, 6, 7, 9,
                                  10, 11, 0, 0, 0));
  Finish();
}

// `full` and `half` are the expected answers of pth_DashScale for its argument 1 and 0, in that
// order.
struct ScaleCase {
  const char* name;
  const char* settings;
  LONG full;
  LONG half;
};

// One pattern pixel in 1/1200 inch (the device runs at 600 dpi).
const ScaleCase kScales[] = {
    {"At300", "Setting 348 300\n", 4, 2},
    {"At600", "Setting 348 600\n", 2, 1},
    {"At1200NeverZero", "Setting 348 1200\n", 1, 1},
    {"DevicePixels", "Setting 348 300\nSetting 386 1\n", 2, 2},
    {"NoPatternResolution", "Setting 348 0\n", 2, 1},
};

class DashScale : public RealizeTest, public ::testing::WithParamInterface<ScaleCase> {};

// At 300 the answers are 1200 / 300 = 4 and half of it, 2. At 1200 the half of 1 would round down
// to 0 and is raised to 1. With setting 386 = 1 the size is 1200 / 600 = 2 for both, not halved,
// and a resolution of 0 gives the same answers as 600.
TEST_P(DashScale, IsOnePatternPixel) {
  Begin(GetParam().settings);
  EXPECT_EQ(pth_DashScale(pdev(), 1), GetParam().full);
  EXPECT_EQ(pth_DashScale(pdev(), 0), GetParam().half);
  Finish();
}

INSTANTIATE_TEST_SUITE_P(Brush, DashScale, ::testing::ValuesIn(kScales), gfxtest::CaseName());

// On the installed printer with the driver's own modules: hatches at the
// pattern resolution (setting 348) on both of the printer's resolutions,
// and pattern brushes of each depth GDI makes.
class DeviceBrushTest : public gditest::DeviceTest {
 protected:
  // The counterpart of PatternTest's helper for the installed printer. It selects the null pen
  // itself, because the Start used here comes from the base fixture and the expected lists need a
  // fill without an outline.
  std::vector<std::string> FillWith(HDC dc, HBRUSH brush) {
    EXPECT_NE(brush, nullptr);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, brush);
    EXPECT_TRUE(Rectangle(dc, 10, 10, 110, 110));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    return Finish();
  }
};

// The expected size is 16 hatch pixels of half a pattern pixel each: at 1200 dpi with a 300 dpi
// pattern one is 1200 / 300 / 2 = 2 device pixels, so 32 in all.
struct DeviceHatchCase {
  const char* name;
  short dpi;
  LONGLONG patternDpi;
  int device;  // device pixels of the 16-pixel hatch
};

const DeviceHatchCase kDeviceHatches[] = {
    {"At300On600Dpi", 600, 300, 16},
    {"At600On600Dpi", 600, 600, 8},
    {"At300On1200Dpi", 1200, 300, 32},
    {"At600On1200Dpi", 1200, 600, 16},
};

class DeviceHatch : public DeviceBrushTest,
                    public ::testing::WithParamInterface<DeviceHatchCase> {};

TEST_P(DeviceHatch, IsASixteenPixelPattern) {
  // Starts the job at the case's resolution with setting 348 given as a number, where the
  // hand-made device takes its settings as text.
  HDC dc = Start({GetParam().dpi, {{348, GetParam().patternDpi}}});
  ASSERT_NE(dc, nullptr);
  SetBkColor(dc, RGB(255, 255, 0));
  EXPECT_THAT(FillWith(dc, CreateHatchBrush(HS_CROSS, RGB(255, 0, 0))),
              ElementsAreArray(HatchFill(kCrossRows, GetParam().device)));
}

INSTANTIATE_TEST_SUITE_P(Device, DeviceHatch, ::testing::ValuesIn(kDeviceHatches),
                         gfxtest::CaseName());

// `brush` holds just the lines that differ between depths; the test adds the two closing ones that
// the cases share. Long palettes are shortened in the dump with their byte count: 48 is 16 entries
// of 3 bytes and 768 is 256 of them.
struct DevicePatternCase {
  const char* name;
  std::vector<BYTE> dib;
  std::vector<std::string> brush;  // what selects the brush
};

// Pattern pixels are those of the 300 dpi pattern resolution: two device
// pixels at 600 dpi. Rows go top first; palettes are padded to their depth.
const DevicePatternCase kDevicePatterns[] = {
    {"OneBit",
     DibOf(8, 2, 1, {{0, 0, 255, 0}, {0, 255, 0, 0}}, {0x55, 0, 0, 0, 0xAA, 0, 0, 0}),
     {"SetColorSpace ColorSpace=eRGB PaletteDepth=e8Bit PaletteData=ubyte_array[255,0,0,0,255,0]",
      Define("eIndexedPixel", "e1Bit", 8, 2, 16, 4),
      "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(2) CompressMode=eNoCompression <data "
      "8> "
      "{AA 00 00 00 55 00 00 00}"}},
    {"FourBits",
     DibOf(2, 1, 4, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {0x01, 0, 0, 0}),
     {"SetColorSpace ColorSpace=eRGB PaletteDepth=e8Bit "
      "PaletteData=ubyte_array[0,0,0,255,255,255,0,0,0,0,0,0,0,0,"
      "0,0,0,0,0,0,0,0,0,0,...(48)]",
      Define("eIndexedPixel", "e4Bit", 2, 1, 4, 2),
      "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(1) CompressMode=eNoCompression <data "
      "4> {01 00 00 00}"}},
    {"EightBits",
     DibOf(4, 1, 8, {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}}, {0, 1, 2, 1}),
     {"SetColorSpace ColorSpace=eRGB PaletteDepth=e8Bit "
      "PaletteData=ubyte_array[255,0,0,0,255,0,0,0,255,0,0,0,0,0,"
      "0,0,0,0,0,0,0,0,0,0,...(768)]",
      Define("eIndexedPixel", "e8Bit", 4, 1, 8, 2),
      "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(1) CompressMode=eNoCompression <data "
      "4> {00 01 02 01}"}},
    {"TwentyFourBits",
     DibOf(2, 2, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
     {"SetColorSpace ColorSpace=eRGB", Define("eDirectPixel", "e8Bit", 2, 2, 4, 4),
      "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(2) CompressMode=eNoCompression "
      "PadBytesMultiple=ubyte(1) <data 12> {09 08 07 0C 0B 0A 03 02 01 06 05 04}"}},
    {"ThirtyTwoBits",
     DibOf(3, 2, 32, {},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}),
     {"SetColorSpace ColorSpace=eRGB", Define("eDirectPixel", "e8Bit", 3, 2, 6, 4),
      "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(2) CompressMode=eNoCompression "
      "PadBytesMultiple=ubyte(1) <data 18> {0F 0E 0D 13 12 11 17 16 15 03 02 01 07 06 05 0B 0A "
      "09}"}},
};

class DevicePattern : public DeviceBrushTest,
                      public ::testing::WithParamInterface<DevicePatternCase> {};

TEST_P(DevicePattern, IsSentAsAPatternOfItsDepth) {
  HDC dc = Start();
  ASSERT_NE(dc, nullptr);
  // The parameter is constant, so the closing lines are added to a copy.
  std::vector<std::string> brush = GetParam().brush;
  brush.insert(brush.end(), {"EndRastPattern", "SetBrushSource PatternSelectID=sint16(1)"});
  // Fill puts the same head and tail around these lines as for the hand-made device, so both
  // routes are held to one command sequence. Only the destination size differs, since a pattern
  // pixel covers two device pixels here.
  EXPECT_THAT(FillWith(dc, CreateDIBPatternBrushPt(GetParam().dib.data(), DIB_RGB_COLORS)),
              ElementsAreArray(Fill(brush)));
}

INSTANTIATE_TEST_SUITE_P(Device, DevicePattern, ::testing::ValuesIn(kDevicePatterns),
                         gfxtest::CaseName());

}  // namespace
