// Each emitter family: a sequence of requests on a fresh page and the bytes
// it writes (nothing where the graphics-state cache makes it skip).
#include "xl_fixture.h"
#include "test_util.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace xltest;

namespace {

// A run of requests and the bytes of the whole run. The lambda returns nothing, so results are
// dropped and a wrong answer shows up as wrong bytes; a row that cares about a result checks it
// inside the lambda.
struct OpCase {
  const char* name;
  std::function<void(XlWriter*)> requests;
  const char* expected;
};

void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

class Emitters : public XlTest, public testing::WithParamInterface<OpCase> {};

TEST_P(Emitters, WriteExactBytes) {
  // Sets the cache to its unknown page-start values, so the first request of a kind differs from
  // what is held and gets written.
  xl_ResetStateCache(xw());
  GetParam().requests(xw());
  // Hex text of the run. An attribute is a tagged value, then F8 and its id, and the operator byte
  // comes last: in C0 02 F8 03 6A the value is ubyte 2, the attribute 03 and the operator 6A.
  EXPECT_EQ(Take(), GetParam().expected);
}

const BYTE kPalette9[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const BYTE kData4[4] = {0xDE, 0xAD, 0xBE, 0xEF};

// Raster pattern of 8 x 2 gray pixels, 16 bytes of data.
const BYTE kPatternData[16] = {0xFF, 0,    0xFF, 0,    0xFF, 0,    0xFF, 0,
                               0,    0xFF, 0,    0xFF, 0,    0xFF, 0,    0xFF};
// Builds the pattern the brush rows share. It is returned by value but its data points to the
// static array above, so a copy stays usable after the call.
XlRastPattern Pattern() {
  XlRastPattern p{};
  p.colorSpace = xl::eGray;
  p.colorMapping = xl::eDirectPixel;
  p.colorDepth = xl::e8Bit;
  // Eight pixels of 8 bits fill 8 bytes a row, already a multiple of the 4 in padBytes, so two
  // rows are 16 bytes without padding.
  p.sourceWidth = 8;
  p.sourceHeight = 2;
  p.destWidth = 16;
  p.destHeight = 4;
  p.patternId = 7;
  p.persistence = 0;
  p.compressMode = xl::eNoCompression;
  // Padding to 4 is not written as an attribute; the image row with padding 2 shows the extra C0
  // 02 F8 6E.
  p.padBytes = 4;
  p.dataLength = sizeof kPatternData;
  p.data = kPatternData;
  return p;
}
// The order is fixed: colour space, begin, read with its 16 data bytes (FB 10), end, and then the
// brush selection that refers to the finished pattern.
constexpr const char* kPatternBytes =
    "C0 01 F8 03 6A "  // SetColorSpace eGray
    "C0 00 F8 64 C0 02 F8 62 C1 08 00 F8 6C C1 02 00 F8 6B D1 10 00 04 00 F8 67 "
    "C3 07 00 F8 69 C0 00 F8 68 B3 "                       // BeginRastPattern
    "C1 00 00 F8 6D C1 02 00 F8 63 C0 00 F8 65 B4 FB 10 "  // ReadRastPattern
    "FF 00 FF 00 FF 00 FF 00 00 FF 00 FF 00 FF 00 FF "
    "B5 "                 // EndRastPattern
    "C3 07 00 F8 08 63";  // SetBrushSource

// clang-format off
const OpCase kColor[] = {
    {"color space", [](XlWriter* p) { xl_SetColorSpace(p, xl::eRGB); }, "C0 02 F8 03 6A"},
    {"color space twice", [](XlWriter* p) { xl_SetColorSpace(p, xl::eRGB); xl_SetColorSpace(p, xl::eRGB); },
     "C0 02 F8 03 6A"},
    {"rgb brush twice",
     [](XlWriter* p) {
       xl_SetBrushSourceRgb(p, 10, 20, 30);
       xl_SetBrushSourceRgb(p, 10, 20, 30);
     },
     "C8 C0 03 0A 14 1E F8 0B 63"},
    {"rgb brush again after a new color space",
     [](XlWriter* p) {
       xl_SetColorSpace(p, xl::eRGB);
       xl_SetBrushSourceRgb(p, 10, 20, 30);
       // A new colour space makes the held brush colour void, since the same numbers may mean
       // another colour there; the last call is written though its values are unchanged.
       xl_SetColorSpace(p, xl::eGray);
       xl_SetBrushSourceRgb(p, 10, 20, 30);
     },
     "C0 02 F8 03 6A C8 C0 03 0A 14 1E F8 0B 63 C0 01 F8 03 6A C8 C0 03 0A 14 1E F8 0B 63"},
    {"same color space keeps the brush",
     [](XlWriter* p) {
       xl_SetColorSpace(p, xl::eRGB);
       xl_SetBrushSourceRgb(p, 1, 2, 3);
       // The palette makes this a new request though the space is still RGB, and the brush
       // survives it. Three bytes are one RGB entry and are filled up to two entries, 6 bytes,
       // hence C0 06.
       xl_SetColorSpacePalette(p, xl::eRGB, xl::e8Bit, 3, kPalette9);
       xl_SetBrushSourceRgb(p, 1, 2, 3);
     },
     "C0 02 F8 03 6A C8 C0 03 01 02 03 F8 0B 63 "
     "C0 02 F8 03 C0 02 F8 02 C8 C0 06 01 02 03 00 00 00 F8 06 6A"},
    {"gray brush twice, then another gray",
     [](XlWriter* p) {
       xl_SetBrushSourceGray(p, 0x80);
       xl_SetBrushSourceGray(p, 0x80);
       xl_SetBrushSourceGray(p, 0x81);
     },
     "C0 80 F8 09 63 C0 81 F8 09 63"},
    {"null brush and pen",
     [](XlWriter* p) {
       xl_SetBrushSourceNull(p);
       xl_SetBrushSourceNull(p);
       xl_SetPenSourceNull(p);
     },
     "C0 00 F8 04 63 C0 00 F8 05 79"},
    {"pen sources are apart from the brush",
     [](XlWriter* p) {
       xl_SetBrushSourceGray(p, 5);
       // Brush and pen have separate entries in the cache: gray 5 is written for both, with
       // operator 63 for the brush and 79 for the pen.
       xl_SetPenSourceGray(p, 5);
       xl_SetPenSourceRgb(p, 1, 2, 3);
       xl_SetPenSourceRgb(p, 1, 2, 3);
     },
     "C0 05 F8 09 63 C0 05 F8 09 79 C8 C0 03 01 02 03 F8 0B 79"},
    {"pattern select plain", [](XlWriter* p) { xl_SetBrushSourcePattern(p, 5, 0, 0, 0, 0); },
     "C3 05 00 F8 08 63"},
    {"pattern select with origin and size",
     [](XlWriter* p) { xl_SetPenSourcePattern(p, -2, 1, 0, 16, 32); },
     "C3 FE FF F8 08 D3 01 00 00 00 F8 0C D1 10 00 20 00 F8 0D 79"},
    {"size needs both", [](XlWriter* p) { xl_SetBrushSourcePattern(p, 5, 0, 0, 16, 0); },
     "C3 05 00 F8 08 63"},
    // Selecting a pattern by hand makes the next solid colour be written.
    {"pattern select forgets the solid source",
     [](XlWriter* p) {
       xl_SetBrushSourceRgb(p, 1, 2, 3);
       xl_SetBrushSourcePattern(p, 5, 0, 0, 0, 0);
       xl_SetBrushSourceRgb(p, 1, 2, 3);
     },
     "C8 C0 03 01 02 03 F8 0B 63 C3 05 00 F8 08 63 C8 C0 03 01 02 03 F8 0B 63"},
    {"rgb palette of 9 padded to 48",
     [](XlWriter* p) {
       // Nine bytes are three RGB entries, which are filled up to 16 entries, so 16 * 3 = 48
       // bytes, C0 30, go out with 39 zeros at the end.
       xl_SetColorSpacePalette(p, xl::eRGB, xl::e8Bit, 9, kPalette9);
       xl_SetColorSpacePalette(p, xl::eRGB, xl::e8Bit, 9, kPalette9);
     },
     "C0 02 F8 03 C0 02 F8 02 C8 C0 30 01 02 03 04 05 06 07 08 09 "
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 F8 06 6A"},
    {"gray palette of 3 padded to 16",
     [](XlWriter* p) { xl_SetColorSpacePalette(p, xl::eGray, xl::e4Bit, 3, kPalette9); },
     "C0 01 F8 03 C0 01 F8 02 C8 C0 10 01 02 03 00 00 00 00 00 00 00 00 00 00 00 00 00 F8 06 6A"},
    {"palette differs in depth",
     [](XlWriter* p) {
       xl_SetColorSpacePalette(p, xl::eGray, xl::e8Bit, 2, kPalette9);
       xl_SetColorSpacePalette(p, xl::eGray, xl::e1Bit, 2, kPalette9);
     },
     "C0 01 F8 03 C0 02 F8 02 C8 C0 02 01 02 F8 06 6A C0 01 F8 03 C0 00 F8 02 C8 C0 02 01 02 F8 06 6A"},
    {"palette then plain space",
     [](XlWriter* p) {
       xl_SetColorSpacePalette(p, xl::eGray, xl::e8Bit, 2, kPalette9);
       // The space is the same, but a palette is held with it; the operator has to go out without
       // one to drop it.
       xl_SetColorSpace(p, xl::eGray);
     },
     "C0 01 F8 03 C0 02 F8 02 C8 C0 02 01 02 F8 06 6A C0 01 F8 03 6A"},
    {"raster pattern brush once",
     [](XlWriter* p) {
       XlRastPattern pat = Pattern();
       xl_SetBrushRastPattern(p, &pat);
       xl_SetBrushRastPattern(p, &pat);
     },
     kPatternBytes},
    {"raster pattern with other data again",
     [](XlWriter* p) {
       XlRastPattern pat = Pattern();
       xl_SetBrushRastPattern(p, &pat);
       BYTE other[16] = {};
       // Id and sizes stay equal, so the data is what tells the two patterns apart; the pattern is
       // defined and selected again, while the colour space, still gray, is not.
       pat.data = other;
       xl_SetBrushRastPattern(p, &pat);
     },
     "C0 01 F8 03 6A C0 00 F8 64 C0 02 F8 62 C1 08 00 F8 6C C1 02 00 F8 6B D1 10 00 04 00 F8 67 "
     "C3 07 00 F8 69 C0 00 F8 68 B3 C1 00 00 F8 6D C1 02 00 F8 63 C0 00 F8 65 B4 FB 10 "
     "FF 00 FF 00 FF 00 FF 00 00 FF 00 FF 00 FF 00 FF B5 C3 07 00 F8 08 63 "
     "C0 00 F8 64 C0 02 F8 62 C1 08 00 F8 6C C1 02 00 F8 6B D1 10 00 04 00 F8 67 "
     "C3 07 00 F8 69 C0 00 F8 68 B3 C1 00 00 F8 6D C1 02 00 F8 63 C0 00 F8 65 B4 FB 10 "
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 B5 C3 07 00 F8 08 63"},
};
// clang-format on

// clang-format off
const OpCase kLine[] = {
    {"fill mode", [](XlWriter* p) { xl_SetFillMode(p, xl::eEvenOdd); xl_SetFillMode(p, xl::eEvenOdd); },
     "C0 01 F8 46 6E"},
    {"line cap and join",
     [](XlWriter* p) {
       xl_SetLineCap(p, 1);
       xl_SetLineJoin(p, 2);
       xl_SetLineCap(p, 1);
       xl_SetLineJoin(p, 2);
     },
     "C0 01 F8 47 71 C0 02 F8 48 72"},
    {"miter whole", [](XlWriter* p) { xl_SetMiterLimit(p, 10); xl_SetMiterLimitReal(p, 10.0f); },
     "C0 0A F8 49 73"},
    {"miter above a byte", [](XlWriter* p) { xl_SetMiterLimit(p, 256); }, "C1 00 01 F8 49 73"},
    {"miter zero selects the default", [](XlWriter* p) { xl_SetMiterLimit(p, 0); }, "C0 00 F8 49 73"},
    // The printer takes whole limits only: the nearest, from 1 to 65535.
    {"miter fraction rounded", [](XlWriter* p) { xl_SetMiterLimitReal(p, 10.5f); xl_SetMiterLimitReal(p, 11.0f); },
     "C0 0B F8 49 73"},
    {"miter fraction rounded down", [](XlWriter* p) { xl_SetMiterLimitReal(p, 300.2f); }, "C1 2C 01 F8 49 73"},
    {"miter below one", [](XlWriter* p) { xl_SetMiterLimitReal(p, 0.4f); }, "C0 01 F8 49 73"},
    {"miter negative", [](XlWriter* p) { xl_SetMiterLimitReal(p, -3.0f); }, "C0 01 F8 49 73"},
    {"miter not a number", [](XlWriter* p) { xl_SetMiterLimitReal(p, std::nanf("")); }, "C0 01 F8 49 73"},
    {"miter beyond 16 bits", [](XlWriter* p) { xl_SetMiterLimitReal(p, 1e6f); }, "C1 FF FF F8 49 73"},
    {"miter whole after real",
     [](XlWriter* p) {
       xl_SetMiterLimit(p, 10);
       // 10.5 is rounded to 11, 0B, and replaces the held 10. The last request therefore has to be
       // written although it equals the first.
       xl_SetMiterLimitReal(p, 10.5f);
       xl_SetMiterLimit(p, 10);
     },
     "C0 0A F8 49 73 C0 0B F8 49 73 C0 0A F8 49 73"},
    {"solid line", [](XlWriter* p) { xl_SetLineDashSolid(p); xl_SetLineDashSolid(p); }, "C0 00 F8 4E 70"},
    {"dash without offset",
     [](XlWriter* p) {
       const WORD d[2] = {3, 2};
       xl_SetLineDash(p, 2, d, 0);
       xl_SetLineDash(p, 2, d, 0);
     },
     "C9 C0 02 03 00 02 00 F8 4A 70"},
    {"dash with offset, then other offset",
     [](XlWriter* p) {
       const WORD d[2] = {3, 2};
       xl_SetLineDash(p, 2, d, 5);
       xl_SetLineDash(p, 2, d, 5);
       // The offset counts in the comparison, so the same dashes with another offset are written,
       // here without attribute 43 since the offset is 0.
       xl_SetLineDash(p, 2, d, 0);
     },
     "C9 C0 02 03 00 02 00 F8 4A C1 05 00 F8 43 70 C9 C0 02 03 00 02 00 F8 4A 70"},
    {"negative dash offset as sint16",
     [](XlWriter* p) {
       const WORD d[2] = {3, 2};
       // A negative offset needs the signed tag, C3 FB FF for -5, while 5 keeps the unsigned C1 05
       // 00.
       xl_SetLineDash(p, 2, d, -5);
       xl_SetLineDash(p, 2, d, -5);
       xl_SetLineDash(p, 2, d, 5);
     },
     "C9 C0 02 03 00 02 00 F8 4A C3 FB FF F8 43 70 C9 C0 02 03 00 02 00 F8 4A C1 05 00 F8 43 70"},
    {"dash then solid then dash",
     [](XlWriter* p) {
       const WORD d[1] = {4};
       xl_SetLineDash(p, 1, d, 0);
       // A solid line takes the place of the held dashes, so the equal dash request after it is
       // not skipped.
       xl_SetLineDashSolid(p);
       xl_SetLineDash(p, 1, d, 0);
     },
     "C9 C0 01 04 00 F8 4A 70 C0 00 F8 4E 70 C9 C0 01 04 00 F8 4A 70"},
    {"pen width", [](XlWriter* p) { xl_SetPenWidth(p, 5); xl_SetPenWidth(p, 5); }, "C1 05 00 F8 4B 7A"},
    {"rop", [](XlWriter* p) { xl_SetROP(p, 0xF0); xl_SetROP(p, 0xF0); xl_SetROP(p, 0xCC); },
     "C0 F0 F8 2C 7B C0 CC F8 2C 7B"},
    {"transfer modes",
     [](XlWriter* p) {
       xl_SetPatternTxMode(p, xl::eTransparent);
       // Both modes use attribute 2D and differ in the operator, 78 for pattern and 7C for source.
       // They are held apart, so the third call is skipped.
       xl_SetSourceTxMode(p, xl::eTransparent);
       xl_SetPatternTxMode(p, xl::eTransparent);
     },
     "C0 01 F8 2D 78 C0 01 F8 2D 7C"},
};
// clang-format on

// clang-format off
const OpCase kClip[] = {
    {"clip to page once", [](XlWriter* p) { xl_SetClipToPage(p); xl_SetClipToPage(p); }, "69"},
    {"clip rectangle once",
     [](XlWriter* p) {
       RECTL r{10, 20, 30, 40};
       xl_SetClipRectangle(p, xl::eInterior, &r);
       xl_SetClipRectangle(p, xl::eInterior, &r);
     },
     "C0 00 F8 53 E0 0A 14 1E 28 F8 42 68"},
    {"clip rectangle other region",
     [](XlWriter* p) {
       RECTL r{10, 20, 30, 40};
       xl_SetClipRectangle(p, xl::eInterior, &r);
       xl_SetClipRectangle(p, xl::eExterior, &r);
     },
     "C0 00 F8 53 E0 0A 14 1E 28 F8 42 68 C0 01 F8 53 E0 0A 14 1E 28 F8 42 68"},
    {"page scale forgets a clip rectangle",
     [](XlWriter* p) {
       // One coordinate past 255 turns the whole box to sint16: 300 is 2C 01 under tag E3.
       RECTL r{10, 20, 300, 40};
       xl_SetClipRectangle(p, xl::eInterior, &r);
       // Clip corners are in scaled page units, so after a new scale the same numbers mean another
       // area and the held rectangle must go.
       xl_SetPageScale(p, 2.0f, 2.0f);
       xl_SetClipRectangle(p, xl::eInterior, &r);
     },
     "C0 00 F8 53 E3 0A 00 14 00 2C 01 28 00 F8 42 68 D5 00 00 00 40 00 00 00 40 F8 2B 77 "
     "C0 00 F8 53 E3 0A 00 14 00 2C 01 28 00 F8 42 68"},
    {"page scale keeps the page clip",
     [](XlWriter* p) {
       xl_SetClipToPage(p);
       // The page clip has no coordinates, so a scale does not change it and the third call writes
       // nothing.
       xl_SetPageScale(p, 2.0f, 2.0f);
       xl_SetClipToPage(p);
     },
     "69 D5 00 00 00 40 00 00 00 40 F8 2B 77"},
    {"clip replace always",
     [](XlWriter* p) {
       xl_SetClipReplace(p, xl::eInterior);
       // The operator takes the current path, which these arguments do not describe, so equal
       // calls are both written, and the page clip after them is written as well.
       xl_SetClipReplace(p, xl::eInterior);
       xl_SetClipToPage(p);
     },
     "C0 00 F8 53 62 C0 00 F8 53 62 69"},
    {"clip mode", [](XlWriter* p) { xl_SetClipMode(p, xl::eEvenOdd); xl_SetClipMode(p, xl::eEvenOdd); },
     "C0 01 F8 54 7F"},
    {"wide clip rectangle is fitted",
     [](XlWriter* p) {
       // 40000 does not fit a sint16, so the origin moves to the centre, (20000, 50), and the
       // corners go out as -20000, -50, 20000, 50 before the origin moves back. The second call is
       // skipped: the origin moves of the fitting do not clear the rectangle it holds.
       RECTL r{0, 0, 40000, 100};
       xl_SetClipRectangle(p, xl::eInterior, &r);
       xl_SetClipRectangle(p, xl::eInterior, &r);
     },
     "D3 20 4E 32 00 F8 2A 75 C0 00 F8 53 E3 E0 B1 CE FF 20 4E 32 00 F8 42 68 "
     "D3 E0 B1 CE FF F8 2A 75"},
};
// clang-format on

const BYTE kSixPointBytes[6] = {1, 2, 3, 4, 5, 6};

// clang-format off
const OpCase kPath[] = {
    {"cursor", [](XlWriter* p) { xl_SetCursor(p, 10, 20); }, "D0 0A 14 F8 4C 6B"},
    {"cursor wide", [](XlWriter* p) { xl_SetCursor(p, 300, -2); }, "D3 2C 01 FE FF F8 4C 6B"},
    {"line to", [](XlWriter* p) { xl_LinePath(p, 1, 2); }, "D0 01 02 F8 45 9B"},
    {"path frame", [](XlWriter* p) { xl_NewPath(p); xl_CloseSubPath(p); xl_PaintPath(p); }, "85 84 86"},
    {"rectangle", [](XlWriter* p) { RECTL r{1, 2, 300, 4}; xl_Rectangle(p, &r); },
     "E3 01 00 02 00 2C 01 04 00 F8 42 A0"},
    {"ellipse", [](XlWriter* p) { RECTL r{1, 2, 3, 4}; xl_Ellipse(p, &r); }, "E0 01 02 03 04 F8 42 98"},
    {"line path data", [](XlWriter* p) { xl_LinePathData(p, 3, xl::eSByte, FALSE, 6, kSixPointBytes); },
     "C1 03 00 F8 4D C0 01 F8 50 9B FB 06 01 02 03 04 05 06"},
    {"line rel path data", [](XlWriter* p) { xl_LinePathData(p, 3, xl::eUByte, TRUE, 6, kSixPointBytes); },
     "C1 03 00 F8 4D C0 00 F8 50 9D FB 06 01 02 03 04 05 06"},
    {"bezier path data", [](XlWriter* p) { xl_BezierPathData(p, 3, xl::eSByte, FALSE, 6, kSixPointBytes); },
     "C1 03 00 F8 4D C0 01 F8 50 93 FB 06 01 02 03 04 05 06"},
    {"bezier rel path data", [](XlWriter* p) { xl_BezierPathData(p, 3, xl::eSByte, TRUE, 6, kSixPointBytes); },
     "C1 03 00 F8 4D C0 01 F8 50 95 FB 06 01 02 03 04 05 06"},
    {"polyline absolute",
     [](XlWriter* p) {
       // The coordinates lie between 0 and 127, the largest signed byte, so a point takes two
       // bytes as eSByte. With no current point the path is absolute, operator 9B.
       const POINTL pts[3] = {{0, 1}, {127, 2}, {3, 100}};
       xl_LinePathPoints(p, 3, pts, nullptr);
     },
     "C1 03 00 F8 4D C0 01 F8 50 9B FB 06 00 01 7F 02 03 64"},
    {"polyline relative to the current point",
     [](XlWriter* p) {
       const POINTL pts[3] = {{30000, 0}, {30010, 0}, {30020, 0}};
       // Given a current point, the call sends steps: 30000 - 29990 = 10, then 10 and 10. They fit
       // signed bytes, where the absolute x values would need two bytes each, and the operator
       // becomes 9D.
       POINTL current{29990, 0};
       xl_LinePathPoints(p, 3, pts, &current);
     },
     "C1 03 00 F8 4D C0 01 F8 50 9D FB 06 0A 00 0A 00 0A 00"},
    {"bezier curves",
     [](XlWriter* p) {
       // A curve takes three points, two controls and an end, so six points are two curves in one
       // operator.
       const POINTL pts[6] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}};
       xl_BezierPath(p, 6, pts, nullptr);
     },
     "C1 06 00 F8 4D C0 01 F8 50 93 FB 0C 01 02 03 04 05 06 07 08 09 0A 0B 0C"},
    {"bezier of a partial curve writes nothing",
     [](XlWriter* p) {
       const POINTL pts[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
       // Four points are not a multiple of three. The result is checked here because the test body
       // looks at the bytes alone, and the empty text proves that nothing went out before the
       // refusal.
       EXPECT_EQ(xl_BezierPath(p, 4, pts, nullptr), -1);
     },
     ""},
};
// clang-format on

// clang-format off
const OpCase kImage[] = {
    {"begin image", [](XlWriter* p) { xl_BeginImage(p, xl::eDirectPixel, xl::e8Bit, 100, 50, 200, 100); },
     "C0 00 F8 64 C0 02 F8 62 C1 64 00 F8 6C C1 32 00 F8 6B D1 C8 00 64 00 F8 67 B0"},
    {"read image, default padding",
     [](XlWriter* p) {
       // This announces 300 data bytes, too many for the one-byte length, hence FA 2C 01 00 00. A
       // padding of 4 is not written.
       xl_ReadImage(p, 0, 8, xl::eRLECompression, 4, 300);
       // The data follows with no head of its own, so a block can be sent in pieces; this row
       // sends the first 4 bytes.
       xl_WriteImageData(p, 4, kData4);
     },
     "C1 00 00 F8 6D C1 08 00 F8 63 C0 01 F8 65 B1 FA 2C 01 00 00 DE AD BE EF"},
    {"read image, padding 2", [](XlWriter* p) { xl_ReadImage(p, 8, 1, xl::eNoCompression, 2, 4); },
     "C1 08 00 F8 6D C1 01 00 F8 63 C0 00 F8 65 C0 02 F8 6E B1 FB 04"},
    {"read image, padding 0 left out", [](XlWriter* p) { xl_ReadImage(p, 0, 1, xl::eDeltaRowCompression, 0, 2); },
     "C1 00 00 F8 6D C1 01 00 F8 63 C0 03 F8 65 B1 FB 02"},
    {"end image", [](XlWriter* p) { xl_EndImage(p); }, "B2"},
    {"begin raster pattern",
     [](XlWriter* p) { xl_BeginRastPattern(p, xl::eIndexedPixel, xl::e1Bit, 8, 8, 32, 32, 3, 1); },
     "C0 01 F8 64 C0 00 F8 62 C1 08 00 F8 6C C1 08 00 F8 6B D1 20 00 20 00 F8 67 C3 03 00 F8 69 "
     "C0 01 F8 68 B3"},
    {"read raster pattern length", [](XlWriter* p) { xl_ReadRastPattern(p, 0, 8, xl::eNoCompression, 4, 32); },
     "C1 00 00 F8 6D C1 08 00 F8 63 C0 00 F8 65 B4 FB 20"},
    {"read raster pattern data",
     [](XlWriter* p) { xl_ReadRastPatternData(p, 0, 1, xl::eNoCompression, 1, 4, kData4); },
     "C1 00 00 F8 6D C1 01 00 F8 63 C0 00 F8 65 C0 01 F8 6E B4 FB 04 DE AD BE EF"},
    {"end raster pattern", [](XlWriter* p) { xl_EndRastPattern(p); }, "B5"},
};
// clang-format on

const WORD kHi[2] = {72, 105};
const SHORT kSpace[2] = {10, -3};

// clang-format off
const OpCase kFont[] = {
    {"font header",
     [](XlWriter* p) {
       // The one count of 4 is written twice, as the header size in attribute A7 and as the data
       // length in FB 04. Begin, read and end have to come in this order to form a font
       // definition.
       xl_BeginFontHeader(p, "Ab");
       xl_ReadFontHeader(p, 4, kData4);
       xl_EndFontHeader(p);
     },
     "C8 C0 02 41 62 F8 A8 C0 00 F8 A9 4F C1 04 00 F8 A7 50 FB 04 DE AD BE EF 51"},
    {"character",
     [](XlWriter* p) {
       xl_BeginChar(p, "Ab");
       xl_ReadChar(p, 65, 4, kData4);
       xl_EndChar(p);
     },
     "C8 C0 02 41 62 F8 A8 52 C1 41 00 F8 A2 C1 04 00 F8 A3 53 FB 04 DE AD BE EF 54"},
    {"remove font", [](XlWriter* p) { xl_RemoveFont(p, "Ab"); }, "C8 C0 02 41 62 F8 A8 55"},
    {"set font written while the state is unknown",
     [](XlWriter* p) {
       xl_SetFont(p, "Ab", 12.0f, 277);
       // Setting a font alone does not make the font state known, so the equal second request is
       // written too.
       xl_SetFont(p, "Ab", 12.0f, 277);
     },
     "C8 C0 02 41 62 F8 A8 C5 00 00 40 41 F8 A6 C1 15 01 F8 AA 6F "
     "C8 C0 02 41 62 F8 A8 C5 00 00 40 41 F8 A6 C1 15 01 F8 AA 6F"},
    {"set font skipped after text",
     [](XlWriter* p) {
       xl_SetFont(p, "Ab", 12.0f, 277);
       // Writing text is what makes the held font state count, so the equal font after it is
       // skipped. 278 in place of 277 then differs and is written as 16 01.
       xl_Text(p, 2, kHi, nullptr, nullptr);
       xl_SetFont(p, "Ab", 12.0f, 277);
       xl_SetFont(p, "Ab", 12.0f, 278);
     },
     "C8 C0 02 41 62 F8 A8 C5 00 00 40 41 F8 A6 C1 15 01 F8 AA 6F C8 C0 02 48 69 F8 AB A8 "
     "C8 C0 02 41 62 F8 A8 C5 00 00 40 41 F8 A6 C1 16 01 F8 AA 6F"},
    {"invalidated font state writes again",
     [](XlWriter* p) {
       xl_SetFont(p, "Ab", 12.0f, 277);
       xl_Text(p, 2, kHi, nullptr, nullptr);
       xl_InvalidateFontState(p);
       xl_SetFont(p, "Ab", 12.0f, 277);
     },
     "C8 C0 02 41 62 F8 A8 C5 00 00 40 41 F8 A6 C1 15 01 F8 AA 6F C8 C0 02 48 69 F8 AB A8 "
     "C8 C0 02 41 62 F8 A8 C5 00 00 40 41 F8 A6 C1 15 01 F8 AA 6F"},
    {"text with spacing",
     [](XlWriter* p) { xl_Text(p, 2, kHi, kSpace, kSpace); },
     "C8 C0 02 48 69 F8 AB CB C0 02 0A 00 FD FF F8 AF CB C0 02 0A 00 FD FF F8 B0 A8"},
    {"codes past a byte and steps inside one",
     [](XlWriter* p) {
       // 0x100 does not fit a byte, so both codes go as uint16. The steps are judged on their own:
       // 40 and 0 fit and stay a ubyte array.
       static const WORD kWide[] = {0x48, 0x100};
       static const SHORT kSteps[] = {40, 0};
       xl_Text(p, 2, kWide, kSteps, nullptr);
     },
     "C9 C0 02 48 00 00 01 F8 AB C8 C0 02 28 00 F8 AF A8"},
    {"negative char angle as sint16",
     [](XlWriter* p) {
       // -90 is sent as sint16, A6 FF, where a positive angle is uint16. The text in between makes
       // the angle known, so the second request is skipped.
       xl_SetCharAngle(p, -90);
       xl_Text(p, 2, kHi, nullptr, nullptr);
       xl_SetCharAngle(p, -90);
     },
     "C3 A6 FF F8 A1 64 C8 C0 02 48 69 F8 AB A8"},
    // Angles beyond a turn lose whole turns; the same angle is not repeated.
    {"char angle -450", [](XlWriter* p) { xl_SetCharAngle(p, -450); }, "C3 A6 FF F8 A1 64"},
    {"char angle 450", [](XlWriter* p) { xl_SetCharAngle(p, 450); }, "C1 5A 00 F8 A1 64"},
    {"char angle -720 kept at -360", [](XlWriter* p) { xl_SetCharAngle(p, -720); }, "C3 98 FE F8 A1 64"},
    {"char angle -32768", [](XlWriter* p) { xl_SetCharAngle(p, -32768); }, "C3 F8 FF F8 A1 64"},
    {"char angle 810 same as 90",
     [](XlWriter* p) {
       // 810 less two turns of 360 is 90, and the reduced angle is what is held, so the later 90
       // is equal to it.
       xl_SetCharAngle(p, 810);
       xl_Text(p, 2, kHi, nullptr, nullptr);
       xl_SetCharAngle(p, 90);
     },
     "C1 5A 00 F8 A1 64 C8 C0 02 48 69 F8 AB A8"},
    {"scale repeats a negative angle signed",
     [](XlWriter* p) {
       xl_SetCharAngle(p, -30);
       xl_Text(p, 2, kHi, nullptr, nullptr);
       // A new shear is followed by the held angle, and that repeat must keep the signed form, C3
       // E2 FF for -30.
       xl_SetCharShear(p, 0.5f, 0.0f);
     },
     "C3 E2 FF F8 A1 64 C8 C0 02 48 69 F8 AB A8 "
     "D5 00 00 00 3F 00 00 00 00 F8 A5 66 C3 E2 FF F8 A1 64"},
    {"scale while unknown does not repeat the angle", [](XlWriter* p) { xl_SetCharScale(p, 1.0f, 2.0f); },
     "D5 00 00 80 3F 00 00 00 40 F8 A4 65"},
    {"scale and shear repeat the angle once trusted",
     [](XlWriter* p) {
       xl_SetCharAngle(p, 90);
       xl_Text(p, 2, kHi, nullptr, nullptr);
       // Once the state is known, a new scale is followed by the held angle, C1 5A 00. The equal
       // scale after it writes neither, and the shear brings the angle once more.
       xl_SetCharScale(p, 1.0f, 2.0f);
       xl_SetCharScale(p, 1.0f, 2.0f);
       xl_SetCharShear(p, 0.5f, 0.0f);
     },
     "C1 5A 00 F8 A1 64 C8 C0 02 48 69 F8 AB A8 "
     "D5 00 00 80 3F 00 00 00 40 F8 A4 65 C1 5A 00 F8 A1 64 "
     "D5 00 00 00 3F 00 00 00 00 F8 A5 66 C1 5A 00 F8 A1 64"},
    {"bold, sub mode, writing mode",
     [](XlWriter* p) {
       const BYTE modes[1] = {1};
       xl_SetCharBoldValue(p, 0.25f);
       xl_SetCharSubMode(p, 1, modes);
       xl_SetCharAttributes(p, 1);
       xl_Text(p, 2, kHi, nullptr, nullptr);
       xl_SetCharBoldValue(p, 0.25f);
       xl_SetCharSubMode(p, 1, modes);
       xl_SetCharAttributes(p, 1);
     },
     "C5 00 00 80 3E F8 B1 7D C8 C0 01 01 F8 AC 81 C0 01 F8 AD 56 C8 C0 02 48 69 F8 AB A8"},
    // The printer refuses a bold value outside 0..1 and more than one mode.
    {"bold above one taken as one", [](XlWriter* p) { xl_SetCharBoldValue(p, 1.5f); }, "C5 00 00 80 3F F8 B1 7D"},
    {"negative bold taken as zero", [](XlWriter* p) { xl_SetCharBoldValue(p, -0.5f); }, "C5 00 00 00 00 F8 B1 7D"},
    {"sub mode of two: the first",
     [](XlWriter* p) {
       const BYTE modes[2] = {1, 0};
       xl_SetCharSubMode(p, 2, modes);
     },
     "C8 C0 01 01 F8 AC 81"},
};
// clang-format on

// clang-format off
const OpCase kPage[] = {
    {"rotation -450", [](XlWriter* p) { xl_SetPageRotation(p, -450); }, "C3 A6 FF F8 29 76"},
    {"rotation 450", [](XlWriter* p) { xl_SetPageRotation(p, 450); }, "C3 5A 00 F8 29 76"},
    {"rotation 720", [](XlWriter* p) { xl_SetPageRotation(p, 720); }, "C3 68 01 F8 29 76"},
    {"rotation -720", [](XlWriter* p) { xl_SetPageRotation(p, -720); }, "C3 98 FE F8 29 76"},
    {"rotation -721", [](XlWriter* p) { xl_SetPageRotation(p, -721); }, "C3 FF FF F8 29 76"},
    {"rotation 360 kept", [](XlWriter* p) { xl_SetPageRotation(p, 360); }, "C3 68 01 F8 29 76"},
    {"rotation 45", [](XlWriter* p) { xl_SetPageRotation(p, 45); }, "C3 2D 00 F8 29 76"},
    {"page origin", [](XlWriter* p) { xl_SetPageOrigin(p, -1, 2); }, "D3 FF FF 02 00 F8 2A 75"},
    {"page scale", [](XlWriter* p) { xl_SetPageScale(p, 0.25f, 4.0f); }, "D5 00 00 80 3E 00 00 80 40 F8 2B 77"},
    {"default ctm and states", [](XlWriter* p) { xl_SetPageDefaultCTM(p); xl_PushGS(p); xl_PopGS(p); }, "74 61 60"},
    {"session", [](XlWriter* p) { xl_BeginSession(p, 600, 600, xl::eInch, xl::eBackChAndErrPage); },
     "D1 58 02 58 02 F8 89 C0 00 F8 86 C0 03 F8 8F 41"},
    {"data source",
     [](XlWriter* p) {
       xl_OpenDataSource(p, xl::eDefault, xl::eBinaryLowByteFirst);
       xl_CloseDataSource(p);
       xl_EndSession(p);
     },
     "C0 00 F8 88 C0 01 F8 82 48 49 42"},
    {"end page", [](XlWriter* p) { xl_EndPage(p, 0); xl_EndPage(p, 3); }, "44 C1 03 00 F8 31 44"},
    {"comment", [](XlWriter* p) { xl_Comment(p, "Hi"); }, "C8 C0 02 48 69 F8 81 47"},
    {"QVPC low byte", [](XlWriter* p) { xl_CommentQvpc(p, 0x103); }, "C8 C0 07 51 56 50 43 3D 30 33 F8 81 47"},
    {"QVSR both flags", [](XlWriter* p) { xl_CommentQvsr(p, 1, 1); }, "C8 C0 07 51 56 53 52 3D 30 35 F8 81 47"},
    {"QVSR second flag", [](XlWriter* p) { xl_CommentQvsr(p, 0, 7); }, "C8 C0 07 51 56 53 52 3D 30 34 F8 81 47"},
    {"QVCC", [](XlWriter* p) { xl_CommentQvcc(p); }, "C8 C0 07 51 56 43 43 3D 30 30 F8 81 47"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Color, Emitters, testing::ValuesIn(kColor), gfxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(Line, Emitters, testing::ValuesIn(kLine), gfxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(Clip, Emitters, testing::ValuesIn(kClip), gfxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(Path, Emitters, testing::ValuesIn(kPath), gfxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(Image, Emitters, testing::ValuesIn(kImage), gfxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(Font, Emitters, testing::ValuesIn(kFont), gfxtest::CaseName());
INSTANTIATE_TEST_SUITE_P(Page, Emitters, testing::ValuesIn(kPage), gfxtest::CaseName());

// BeginPage: which attributes appear, in their fixed order.
struct PageCase {
  const char* name;
  // Filled by position: orientation, media source, media size, custom width, height and unit,
  // media type, destination, simplex mode, duplex mode and duplex side. The size 0x8000 selects
  // the custom fields in place of a named paper; with the other sizes here they are zero and not
  // written.
  XlPageSetup setup;
  const char* expected;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

// Marks a field to be left out. Zero cannot do that, as 0 is a real value: media size 0 is
// eLetterPaper and simplex mode 0 is written as ubyte(0).
constexpr WORD kOmit = kXlOmit;
// clang-format off
const PageCase kPages[] = {
    {"minimal", {xl::ePortraitOrientation, kOmit, 2, 0, 0, 0, nullptr, kOmit, kOmit, kOmit, 0},
     "BeginPage Orientation=ePortraitOrientation MediaSize=eA4Paper"},
    {"all given",
     {xl::eLandscapeOrientation, 4, 0, 0, 0, 0, "Plain", 1, kOmit, 1, 1},
     "BeginPage Orientation=eLandscapeOrientation MediaSource=ubyte(4) MediaSize=eLetterPaper "
     "MediaType=ubyte_array\"Plain\" MediaDestination=ubyte(1) DuplexPageMode=eDuplexVerticalBinding "
     "DuplexPageSide=eBackMediaSide"},
    {"simplex, empty media type",
     {xl::ePortraitOrientation, 1, 2, 0, 0, 0, "", kOmit, 0, kOmit, 1},
     "BeginPage Orientation=ePortraitOrientation MediaSource=ubyte(1) MediaSize=eA4Paper "
     "SimplexPageMode=ubyte(0)"},
    {"custom size",
     {xl::ePortraitOrientation, kOmit, 0x8000, 8.5f, 11.0f, xl::eInch, nullptr, kOmit, kOmit, kOmit, kOmit},
     "BeginPage Orientation=ePortraitOrientation CustomMediaSize=real32_xy(8.5,11) "
     "CustomMediaSizeUnits=eInch"},
    {"duplex side ignored without duplex mode",
     {xl::ePortraitOrientation, kOmit, 2, 0, 0, 0, nullptr, kOmit, kOmit, kOmit, 1},
     "BeginPage Orientation=ePortraitOrientation MediaSize=eA4Paper"},
};
// clang-format on

class BeginPage : public XlTest, public testing::WithParamInterface<PageCase> {};

TEST_P(BeginPage, WritesGivenAttributesInOrder) {
  ASSERT_EQ(xl_BeginPage(xw(), &GetParam().setup), 0);
  std::vector<std::string> ops = TakeOps();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Xl, BeginPage, testing::ValuesIn(kPages), gfxtest::CaseName());

// Longer sequences where the operators matter more than their bytes.
class Sequences : public XlTest {
 protected:
  // The base has to create the writer first; the reset then gives it the unknown page-start state.
  void SetUp() override {
    XlTest::SetUp();
    xl_ResetStateCache(xw());
  }
};

TEST_F(Sequences, PaletteAndDashLimits) {
  // One byte above the RGB limit of 256 * 3 = 768, and also long enough for the gray check, whose
  // limit is 256.
  std::vector<BYTE> big(769, 1);
  EXPECT_EQ(xl_SetColorSpacePalette(xw(), xl::eRGB, xl::e8Bit, 769, big.data()), -1);
  EXPECT_EQ(xl_SetColorSpacePalette(xw(), xl::eGray, xl::e8Bit, 257, big.data()), -1);
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(xl_SetColorSpacePalette(xw(), xl::eSRGB, xl::e8Bit, 768, big.data()), 0);
  EXPECT_EQ(TakeOps().size(), 1u);

  // The printer takes 1 to 20 dash entries.
  std::vector<WORD> d20(20, 3), d21(21, 3);
  EXPECT_EQ(xl_SetLineDash(xw(), 20, d20.data(), 0), 0);
  // Equal to the request above and skipped, which still answers 0; the count below stays 1.
  EXPECT_EQ(xl_SetLineDash(xw(), 20, d20.data(), 0), 0);
  EXPECT_EQ(TakeOps().size(), 1u);
  EXPECT_EQ(xl_SetLineDash(xw(), 21, d21.data(), 0), -1);
  EXPECT_EQ(xl_SetLineDash(xw(), 0, d20.data(), 0), -1);
  EXPECT_EQ(Take(), "");
}

// CharDataSize goes as a uint32 only when a uint16 cannot hold it.
TEST_F(Sequences, LargeCharacterSizeAsUInt32) {
  std::vector<BYTE> glyph(70000, 0);
  ASSERT_EQ(xl_ReadChar(xw(), 66, 70000, glyph.data()), 0);
  EXPECT_EQ(TakeOps(),
            (std::vector<std::string>{
                "ReadChar CharCode=uint16(66) CharDataSize=uint32(70000) <data 70000>"}));
}

TEST_F(Sequences, PointsOutOfReachMoveTheOrigin) {
  const POINTL pts[2] = {{0, 0}, {70000, 0}};
  // The points are 70000 apart, more than the 65535 a sint16 spans. The first is written as it is;
  // for the second the origin moves by 32767 + 32767 + 4466 = 70000, and the point becomes (0, 0).
  // The way back is -32768 - 32768 - 4464 = -70000, so the moves cancel out and later output is
  // not shifted.
  ASSERT_EQ(xl_LinePathPoints(xw(), 2, pts, nullptr), 0);
  EXPECT_EQ(TakeOps(), (std::vector<std::string>{
                           "LinePath NumberOfPoints=uint16(1) PointType=eSByte <data 2>",
                           "SetPageOrigin PageOrigin=sint16_xy(32767,0)",
                           "SetPageOrigin PageOrigin=sint16_xy(32767,0)",
                           "SetPageOrigin PageOrigin=sint16_xy(4466,0)",
                           "LinePath NumberOfPoints=uint16(1) PointType=eSByte <data 2>",
                           "SetPageOrigin PageOrigin=sint16_xy(-32768,0)",
                           "SetPageOrigin PageOrigin=sint16_xy(-32768,0)",
                           "SetPageOrigin PageOrigin=sint16_xy(-4464,0)",
                       }));
}

TEST_F(Sequences, SeventyThousandPointsInTwoChunks) {
  std::vector<POINTL> pts(70000);
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {static_cast<LONG>(1000 + i % 2000), 500};
  // NumberOfPoints is a uint16, so 65535 points go first and 70000 - 65535 = 4465 follow. At 4
  // bytes a point that is 262140 and 17860 bytes.
  ASSERT_EQ(xl_LinePathPoints(xw(), 70000, pts.data(), nullptr), 0);
  EXPECT_EQ(TakeOps(), (std::vector<std::string>{
                           "LinePath NumberOfPoints=uint16(65535) PointType=eSInt16 <data 262140>",
                           "LinePath NumberOfPoints=uint16(4465) PointType=eSInt16 <data 17860>",
                       }));
}

TEST_F(Sequences, RelativeChunksFollowTheCurrentPoint) {
  std::vector<POINTL> pts(70000);
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {static_cast<LONG>(100000 + i), 7};
  // One unit left of the first point, so the steps are (1, 0) throughout and fit signed bytes
  // although x itself is beyond 16 bits.
  POINTL current{99999, 7};
  // The second chunk has to start from the last point of the first, or its first step would be far
  // off. Two bytes a point give 131070 and 8930.
  ASSERT_EQ(xl_LinePathPoints(xw(), 70000, pts.data(), &current), 0);
  EXPECT_EQ(TakeOps(),
            (std::vector<std::string>{
                "LineRelPath NumberOfPoints=uint16(65535) PointType=eSByte <data 131070>",
                "LineRelPath NumberOfPoints=uint16(4465) PointType=eSByte <data 8930>",
            }));
  // The caller's current point is moved to the last point written, ready for a following relative
  // path.
  EXPECT_EQ(current.x, 100000 + 69999);
}

TEST_F(Sequences, FarBezierCurveIsFittedAndScaled) {
  const POINTL pts[3] = {{0, 0}, {100000, 0}, {200000, 0}};
  // A curve's three points belong in one operator, so it is fitted whole. The origin moves to the
  // middle, 3 * 32767 + 1699 = 100000, which leaves -100000 to 100000; divided by 4 that is 25000
  // and fits, while by 2 it would be 50000. The undo goes backwards, scale 0.25 first and then the
  // origin, because an origin move counts in the scaled units.
  ASSERT_EQ(xl_BezierPath(xw(), 3, pts, nullptr), 0);
  EXPECT_EQ(TakeOps(), (std::vector<std::string>{
                           "SetPageOrigin PageOrigin=sint16_xy(32767,0)",
                           "SetPageOrigin PageOrigin=sint16_xy(32767,0)",
                           "SetPageOrigin PageOrigin=sint16_xy(32767,0)",
                           "SetPageOrigin PageOrigin=sint16_xy(1699,0)",
                           "SetPageScale PageScale=real32_xy(4,4)",
                           "BezierPath NumberOfPoints=uint16(3) PointType=eSInt16 <data 12>",
                           "SetPageScale PageScale=real32_xy(0.25,0.25)",
                           "SetPageOrigin PageOrigin=sint16_xy(-32768,0)",
                           "SetPageOrigin PageOrigin=sint16_xy(-32768,0)",
                           "SetPageOrigin PageOrigin=sint16_xy(-32768,0)",
                           "SetPageOrigin PageOrigin=sint16_xy(-1696,0)",
                       }));
}

TEST_F(Sequences, CursorFarAwayIsReachedThroughTheOrigin) {
  // 40000 is reached in two steps, 32767 + 7233, with y done in the first; the cursor then lands
  // on (0, 0). The moves back add up to -40000 and -5.
  ASSERT_EQ(xl_SetCursor(xw(), 40000, 5), 0);
  EXPECT_EQ(TakeOps(), (std::vector<std::string>{
                           "SetPageOrigin PageOrigin=sint16_xy(32767,5)",
                           "SetPageOrigin PageOrigin=sint16_xy(7233,0)",
                           "SetCursor Point=ubyte_xy(0,0)",
                           "SetPageOrigin PageOrigin=sint16_xy(-32768,-5)",
                           "SetPageOrigin PageOrigin=sint16_xy(-7232,0)",
                       }));
}

// A failed write answers -1 and leaves the cache as it was, so the same
// request is written once the stream works again.
TEST_F(Sequences, FailedWritesLeaveTheCache) {
  FailWrites(true);
  EXPECT_EQ(xl_SetBrushSourceRgb(xw(), 1, 2, 3), -1);
  EXPECT_EQ(xl_SetROP(xw(), 0xF0), -1);
  EXPECT_EQ(xl_SetPageScale(xw(), 2.0f, 2.0f), -1);
  FailWrites(false);
  Take();
  EXPECT_EQ(xl_SetBrushSourceRgb(xw(), 1, 2, 3), 0);
  EXPECT_EQ(xl_SetROP(xw(), 0xF0), 0);
  EXPECT_EQ(Take(), "C8 C0 03 01 02 03 F8 0B 63 C0 F0 F8 2C 7B");
}

TEST_F(Sequences, FontStateIsHeldEvenWhenItsWriteFails) {
  // Text makes the font state known; without it the last request would be written whatever is
  // held.
  xl_Text(xw(), 2, kHi, nullptr, nullptr);
  FailWrites(true);
  EXPECT_EQ(xl_SetCharBoldValue(xw(), 0.5f), -1);
  FailWrites(false);
  Take();
  // The failed call already stored 0.5, unlike the brush and rop above, so the repeat counts as
  // sent: it answers 0 and writes nothing.
  EXPECT_EQ(xl_SetCharBoldValue(xw(), 0.5f), 0);
  EXPECT_EQ(Take(), "");
}

TEST_F(Sequences, ResetGivesThePageStartValues) {
  // These calls move the cache away from its start values, so the checks below prove that the
  // reset did the work.
  xl_SetBrushSourceRgb(xw(), 1, 2, 3);
  xl_SetClipToPage(xw());
  xl_Text(xw(), 2, kHi, nullptr, nullptr);
  xl_ResetStateCache(xw());
  const XlStateCache& c = cache();
  // Values such as 0xFF and -1 stand for unknown, so the first real request differs from them and
  // is written.
  EXPECT_EQ(c.colorSpace, 0xFF);
  EXPECT_EQ(c.paletteLength, 0);
  EXPECT_EQ(c.brush.kind, kXlSourceUnknown);
  EXPECT_EQ(c.pen.kind, kXlSourceUnknown);
  EXPECT_EQ(c.brush.patternColorSpace, 0xFF);
  EXPECT_EQ(c.brush.rgb[0], 0);
  EXPECT_EQ(c.clipKind, kXlClipUnknown);
  EXPECT_EQ(c.miterWhole, -1);
  EXPECT_EQ(c.miterReal, -1.0f);
  EXPECT_EQ(c.dashCount, -1);
  EXPECT_EQ(c.penWidth, -1);
  EXPECT_EQ(c.rop3, -1);
  // Font values such as a scale of 1.0 are real ones, so this flag, and not the value, tells that
  // nothing is known yet. The text above had cleared it.
  EXPECT_EQ(c.fontStateUnknown, 1);
  EXPECT_STREQ(c.fontName, "No Font");
  EXPECT_EQ(c.charScale[0], 1.0f);
}

}  // namespace
