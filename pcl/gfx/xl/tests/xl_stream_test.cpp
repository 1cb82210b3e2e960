// A whole job written by the emitters, read back by the stream checker,
// whose protocol tables are kept apart from the writer's: any disagreement
// on a tag, an attribute type or an embedded length shows up here.
#include "xl/rc_rows.h"
#include "xl/xl_encode.h"
#include "xl_fixture.h"
#include "xl/xl_matrix.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include "pxl_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace xltest;

namespace {

constexpr WORD kWidth = 100, kRows = 6;

// A row of 0xFF with a 20-byte ramp that moves 7 to the right for each r. A ramp value depends
// only on x, so neighbouring rows differ just at the ramp's two ends, giving the delta coder both
// changed and unchanged stretches. The last of the 6 rows ends its ramp at x = 54; an r above 11
// would write past kWidth.
std::vector<BYTE> Row(int r) {
  std::vector<BYTE> row(kWidth, 0xFF);
  for (int x = r * 7; x < r * 7 + 20; ++x) row[x] = static_cast<BYTE>(x * 3);
  return row;
}

class WholeJob : public XlTest {
 protected:
  int Header() {
    // Both this literal and the closing one are sent with sizeof less 1, which keeps the
    // terminating NUL out of the stream.
    const char pjl[] = "\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\n) HP-PCL XL;2;1;Comment\n";
    return xl_WriteBytes(xw(), sizeof pjl - 1, pjl);
  }

  // Encodes all rows before writing anything, because xl_ReadImage takes the total data length
  // ahead of the data itself. Returns a status, as a fatal ASSERT cannot be used in a function
  // with a result.
  int Image(BYTE mode) {
    std::vector<BYTE> block(kRows * rc_DeltaRowBound(kWidth));
    std::vector<BYTE> seed(kWidth, 0);
    BYTE* pos = block.data();
    DWORD total = 0;
    for (int r = 0; r < kRows; ++r) {
      std::vector<BYTE> row = Row(r);
      if (mode == xl::eRLECompression) {
        pos = rc_AppendRleRow(pos, row.data(), kWidth, nullptr, 0, &total);
      } else if (mode == xl::eDeltaRowCompression) {
        pos = rc_AppendDeltaRow(pos, row.data(), seed.data(), kWidth, &total);
      } else {
        pos = rc_AppendRawRow(pos, row.data(), kWidth, nullptr, 0);
        // The raw helper is not given the total, so its bytes are added here: 6 rows of 100 make
        // 600.
        total += kWidth;
      }
      if (!pos) return -1;
    }
    if (xl_BeginImage(xw(), xl::eDirectPixel, xl::e8Bit, kWidth, kRows, 200, 12) != 0 ||
        xl_ReadImage(xw(), 0, kRows, mode, 4, total) != 0 ||
        xl_WriteImageData(xw(), total, block.data()) != 0) {
      return -1;
    }
    return xl_EndImage(xw());
  }
};

// Follows the nesting the stream needs: session, data source, font, then pages, closed in reverse.
// Each emitter is checked with ASSERT, so the test stops at the first failure instead of judging a
// broken stream.
TEST_F(WholeJob, PassesTheStreamChecker) {
  ASSERT_EQ(Header(), 0);
  ASSERT_EQ(xl_BeginSession(xw(), 600, 600, xl::eInch, xl::eBackChAndErrPage), 0);
  ASSERT_EQ(xl_OpenDataSource(xw(), xl::eDefault, xl::eBinaryLowByteFirst), 0);
  ASSERT_EQ(xl_CommentQvpc(xw(), 1), 0);

  // A downloaded bitmap font outside the page (600 dpi, one character of
  // one pixel on the baseline).
  const BYTE fontHeader[24] = {0, 0, 1, 0x35, 254, 0, 4, 0, 'B', 'R', 0, 0, 0, 4,
                               2, 0x58, 2, 0x58, 0xFF, 0xFF, 0, 0, 0, 0};
  const BYTE glyph[11] = {0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0x80};
  ASSERT_EQ(xl_BeginFontHeader(xw(), "Face001"), 0);
  ASSERT_EQ(xl_ReadFontHeader(xw(), sizeof fontHeader, fontHeader), 0);
  ASSERT_EQ(xl_EndFontHeader(xw()), 0);
  ASSERT_EQ(xl_BeginChar(xw(), "Face001"), 0);
  // 65 is the one character downloaded, so the text on both pages uses only that code, under the
  // same font name.
  ASSERT_EQ(xl_ReadChar(xw(), 65, sizeof glyph, glyph), 0);
  ASSERT_EQ(xl_EndChar(xw()), 0);

  for (int page = 0; page < 2; ++page) {
    WriterContext* writer = xl_NewWriterContext(xw());
    ASSERT_NE(writer, nullptr);
    XlPageSetup setup{xl::ePortraitOrientation, 1, 2, 0, 0, 0, "Plain", kXlOmit, kXlOmit, 0,
                      static_cast<WORD>(page)};
    ASSERT_EQ(xl_BeginPage(xw(), &setup), 0);
    ASSERT_EQ(xl_WriterBeginPage(writer), 0);
    const PageMatrix turned{0, -1, 1, 0, 0, 7016};
    ASSERT_EQ(xl_SetPageCtm(writer, &turned), 0);

    ASSERT_EQ(xl_PushGS(xw()), 0);
    // The right edge, 40000, is above 32767, the most a signed 16-bit box can hold, so the clip
    // call is tried with a value outside that range.
    RECTL clip{100, 100, 40000, 6000};
    ASSERT_EQ(xl_SetClipRectangle(xw(), xl::eInterior, &clip), 0);
    ASSERT_EQ(xl_SetColorSpace(xw(), xl::eRGB), 0);
    ASSERT_EQ(xl_SetBrushSourceRgb(xw(), 200, 10, 10), 0);
    ASSERT_EQ(xl_SetPenSourceNull(xw()), 0);
    RECTL box{10, 10, 500, 300};
    ASSERT_EQ(xl_Rectangle(xw(), &box), 0);
    ASSERT_EQ(xl_PopGS(xw()), 0);

    // Paths: a long polyline in chunks and far curves.
    std::vector<POINTL> line(70000);
    for (std::size_t i = 0; i < line.size(); ++i)
      line[i] = {static_cast<LONG>(i % 5000), static_cast<LONG>(i / 20)};
    // Must agree with the cursor set below, (0, 0), as relative points are counted from it. The
    // curve call gets the same variable, so both calls share one running position.
    POINTL current{0, 0};
    ASSERT_EQ(xl_NewPath(xw()), 0);
    ASSERT_EQ(xl_SetCursor(xw(), 0, 0), 0);
    ASSERT_EQ(xl_LinePathPoints(xw(), 70000, line.data(), &current), 0);
    // Two curves of three points each. 200000 is beyond every 16-bit type, so they can go out only
    // after scaling.
    const POINTL curve[6] = {{0, 0}, {100000, 0}, {200000, 0}, {10, 10}, {20, 20}, {30, 10}};
    ASSERT_EQ(xl_BezierPath(xw(), 6, curve, &current), 0);
    ASSERT_EQ(xl_CloseSubPath(xw()), 0);
    const WORD dash[2] = {30, 10};
    ASSERT_EQ(xl_SetLineDash(xw(), 2, dash, 5), 0);
    ASSERT_EQ(xl_SetPenWidth(xw(), 4), 0);
    ASSERT_EQ(xl_SetMiterLimitReal(xw(), 2.5f), 0);
    ASSERT_EQ(xl_SetLineCap(xw(), 1), 0);
    ASSERT_EQ(xl_PaintPath(xw()), 0);

    // A raster pattern brush with a palette, then images of each method.
    const BYTE palette[6] = {0, 0, 0, 255, 255, 255};
    const BYTE bits[8] = {0xAA, 0, 0, 0, 0x55, 0, 0, 0};
    XlRastPattern pattern{xl::eRGB, xl::e8Bit, 6, palette, xl::eIndexedPixel,  xl::e1Bit, 8, 2,
                          16,       4,         3, 0,       xl::eNoCompression, 4,         8, bits,
                          0,        0};
    ASSERT_EQ(xl_SetBrushRastPattern(xw(), &pattern), 0);
    ASSERT_EQ(xl_Ellipse(xw(), &box), 0);
    // The images are 8-bit direct pixels, and gray has one channel, so a row is exactly kWidth
    // bytes; RGB would need three times that.
    ASSERT_EQ(xl_SetColorSpace(xw(), xl::eGray), 0);
    ASSERT_EQ(xl_SetCursor(xw(), 300, 300), 0);
    for (BYTE mode : {xl::eNoCompression, xl::eRLECompression, xl::eDeltaRowCompression}) {
      ASSERT_EQ(Image(mode), 0);
    }

    // Text with spacing in a selected font.
    const WORD text[3] = {65, 65, 65};
    const SHORT advance[3] = {40, 40, 40};
    ASSERT_EQ(xl_SetFont(xw(), "Face001", 48.0f, 309), 0);
    ASSERT_EQ(xl_SetCharScale(xw(), 1.0f, 1.0f), 0);
    ASSERT_EQ(xl_Text(xw(), 3, text, advance, nullptr), 0);
    ASSERT_EQ(xl_EndPage(xw(), page == 0 ? 0 : 2), 0);
    xl_FreeWriterContext(writer);
  }
  ASSERT_EQ(xl_RemoveFont(xw(), "Face001"), 0);
  ASSERT_EQ(xl_CloseDataSource(xw()), 0);
  ASSERT_EQ(xl_EndSession(xw()), 0);
  const char uel[] = "\x1B%-12345X";
  ASSERT_EQ(xl_WriteBytes(xw(), sizeof uel - 1, uel), 0);

  std::vector<std::uint8_t> job = TakeBytes();
  pxl::Job read = pxl::ReadJob(job);
  std::vector<pxl::Problem> problems = pxl::CheckJob(read, job);
  // This failure is not fatal, so one run lists all the problems found, each with its offset.
  for (const pxl::Problem& p : problems) ADD_FAILURE() << p.offset << ": " << p.message;

  std::vector<std::string> ops = pxl::FormatOperators(read);
  auto count = [&](const std::string& prefix) {
    std::size_t n = 0;
    // rfind limited to position 0 matches only at the start of the text, and the bool adds 0 or 1.
    // A short prefix such as "Bezier" therefore takes in both absolute and relative path
    // operators.
    for (const std::string& s : ops) n += s.rfind(prefix, 0) == 0;
    return n;
  };
  EXPECT_EQ(count("BeginPage "), 2u);
  EXPECT_EQ(count("ReadImage "), 6u);
  EXPECT_EQ(count("EndPage"), 2u);
  EXPECT_EQ(count("Bezier"), 2u);  // one chunk per page after the refit
}

}  // namespace
