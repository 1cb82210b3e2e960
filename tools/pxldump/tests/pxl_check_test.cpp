/*
 * Feeds small PCL XL streams, written as hex bytes, to the checker and compares the problems it
 * reports. Streams are glued together from fixture pieces and the image helpers here, and Problems
 * returns the messages for one stream. A table of faulty streams asks for a certain text among the
 * messages, and a table of conforming ones, many of them a small change away from a faulty one,
 * asks for no message at all. Further tests hold the operator and attribute tables against each
 * other and follow row sizes through compression and colour space changes.
 */
#include "pxl_fixture.h"
#include "pxl_font_fixture.h"
#include "pxl_tables.h"

#include <gtest/gtest.h>

using namespace pxltest;

namespace {

// An 8 x 2 gray image, 8 bits, at the cursor set first, then one block of
// its rows.
const Bytes kBeginGrayImage =
    Hex("D0 00 00 F8 4C 6B  C0 02 F8 62 C0 00 F8 64 C1 08 00 F8 6C C1 02 00 F8 6B D1 10 00 10 00 "
        "F8 67 B0");
// Builds a ReadImage for rows 0 and 1 of the image begun above, with its data embedded behind the
// operator. The start line and block height are fixed, so a case that needs other lines, such as
// "rows beyond height", spells out its own bytes. Nothing here matches the data to the mode or to
// the row size; the faulty cases use that to pass blocks that are too short or badly compressed.
Bytes ReadImage(int mode, const char* data) {
  Bytes d = Hex(data);
  Bytes op = Hex("C1 00 00 F8 6D C1 02 00 F8 63 C0 00 F8 65 B1 FB 00");
  // Byte 11 is the value of CompressMode: it stands just before F8 65, the attribute's id. Any
  // change to the template ahead of it moves this index.
  op[11] = static_cast<std::uint8_t>(mode);
  // The last template byte is the length of the embedded data, which must follow at once. It is a
  // single byte, so a block may hold at most 255 bytes; the largest one here has 48, written as
  // 30.
  op.back() = static_cast<std::uint8_t>(d.size());
  return Cat({op, d});
}
const Bytes kEndImage = Hex("B2");

// The page first sets an RGB colour space between PushGS and PopGS and then sends a gray image of
// 2 rows of 8 bytes. The 16 bytes fit only if PopGS has brought the gray space back, so this
// passes through the graphics state as well as the image rules.
TEST(Check, WellFormedJobHasNoProblems) {
  Bytes job =
      PageJob(Cat({Hex("61 C0 02 F8 03 6A 60"), kBeginGrayImage,
                   ReadImage(0, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"), kEndImage}));
  EXPECT_EQ(Join(Problems(job)), "");
}

// A stream with a fault and a text that one of the checker's messages must contain. The texts
// quote attribute names, types, ranges and counts, so rewording a message or changing a rule in
// the tables means changing the cases as well.
struct CheckCase {
  const char* name;
  // PageJob supplies the session and an open page around the bytes it is given, which is why
  // kBeginPage inside it is already a nested page. Cases about sessions, headers or page
  // attributes join the pieces themselves, so that they can leave one out or alter it.
  Bytes job;
  // Numbers in a stream have their low byte first, and messages show them as decoded by their type
  // tag. In "negative char angle as uint16" the bytes A6 FF after C1 read as 0xFFA6 = 65446 and
  // fall outside -360..360. The same bytes after C3 are the sint16 -90, which kAccepted lets
  // through. Likewise FB FF is 65531 or -5 for the dash offset.
  const char* problem;
};

// clang-format off
const CheckCase kCases[] = {
    // Attribute types and presence.
    {"enum of wrong type", PageJob(Hex("C1 02 00 F8 03 6A")), "attribute ColorSpace of type uint16"},
    {"box where xy belongs", PageJob(Hex("E0 01 02 03 04 F8 4C 6B")), "attribute Point of type ubyte_box"},
    {"unknown attribute", PageJob(Hex("C0 00 F8 01 C0 02 F8 03 6A")), "unknown attribute id 1"},
    {"attribute twice", PageJob(Hex("C0 02 F8 03 C0 01 F8 03 6A")), "attribute ColorSpace given twice"},
    {"required attribute missing", PageJob(Hex("6A")), "SetColorSpace without ColorSpace"},
    {"two brush sources", PageJob(Hex("C0 00 F8 04 C0 80 F8 09 63")), "SetBrushSource: more than one source"},
    {"RGB of four", PageJob(Hex("C8 C0 04 01 02 03 04 F8 0B 63")), "RGBColor of 4 elements, exactly 3 taken"},
    {"spacing count", PageJob(Hex("C8 C0 02 41 42 F8 AB CB C0 01 05 00 F8 AF A8")),
     "XSpacingData has 1 entries for 2 characters"},
    {"fractional miter limit", PageJob(Hex("C5 00 00 20 40 F8 49 73")),
     "SetMiterLimit: attribute MiterLength of type real32"},
    {"negative char angle as uint16", PageJob(Hex("C1 A6 FF F8 A1 64")),
     "SetCharAngle: CharAngle 65446 out of range (-360..360)"},
    {"negative dash offset as uint16", PageJob(Hex("C9 C0 01 03 00 F8 4A C1 FB FF F8 43 70")),
     "SetLineDash: DashOffset 65531 as uint16"},
    {"page copies as ubyte", Cat({kHeader, kOpen, kBeginPage, Hex("C0 02 F8 31 44"), kClose, kUel}),
     "EndPage: attribute PageCopies of type ubyte"},
    {"sint32 point", PageJob(Hex("D4 00 00 00 00 01 00 00 00 F8 4C 6B")), "attribute Point of type sint32_xy"},
    {"attribute of another operator", PageJob(Hex("C0 01 F8 4B C0 F0 F8 2C 7A")), "SetPenWidth does not take ROP3"},
    {"attribute where none is taken", PageJob(Hex("C0 01 F8 4B 85")), "NewPath does not take PenWidth"},
    {"class 3 attribute in class 2", PageJob(Hex("C8 C0 01 41 F8 8D 6F")), "SetFont does not take PCLSelectFont"},
    {"colorimetric space", PageJob(Hex("C0 00 F8 11 C0 01 F8 03 6A")),
     "attribute ColorimetricColorSpace of type ubyte"},
    {"enum beyond its values", PageJob(Hex("C0 04 F8 47 71")), "LineCapStyle 4 out of range (0..3)"},
    {"only zero taken", PageJob(Hex("C0 01 F8 4E 70")), "SolidLine 1 out of range (only 0)"},
    {"units of zero", Cat({kHeader, Hex("D1 00 00 58 02 F8 89 C0 00 F8 86 41 42"), kUel}),
     "UnitsPerMeasure 0 out of range (above 0, at most 65535)"},
    {"gray level above one", PageJob(Hex("C5 00 00 C0 3F F8 09 63")), "GrayLevel 1.5 out of range (0..1 as real32)"},
    {"bold above one", PageJob(Hex("C5 00 00 00 40 F8 B1 7D")), "CharBoldValue 2 out of range (0..1)"},
    {"no dash entries", PageJob(Hex("C9 C0 00 F8 4A 70")), "LineDashStyle of 0 elements, 1..20 taken"},
    {"two sub modes", PageJob(Hex("C8 C0 02 00 01 F8 AC 81")), "CharSubModeArray of 2 elements, exactly 1 taken"},
    {"image of no width", PageJob(Hex("D0 00 00 F8 4C 6B C0 02 F8 62 C0 00 F8 64 C1 00 00 F8 6C C1 02 00 F8 6B "
                                      "D1 10 00 10 00 F8 67 B0 B2")),
     "SourceWidth 0 out of range (1..65535)"},
    {"pad bytes of five", PageJob(Cat({kBeginGrayImage, Hex("C1 00 00 F8 6D C1 02 00 F8 63 C0 00 F8 65 C0 05 F8 6E B1 FB 10"),
                                      Hex("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"), kEndImage})),
     "PadBytesMultiple 5 out of range (1..4)"},
    {"font without symbol set", PageJob(Hex("C8 C0 01 41 F8 A8 C5 00 00 40 41 F8 A6 6F")), "SetFont without SymbolSet"},
    {"no colour space named", PageJob(Hex("C0 03 F8 03 6A")), "ColorSpace 3 names no colour space"},
    // Attributes that go together or exclude each other.
    {"no brush source", PageJob(Hex("63")), "SetBrushSource without a source"},
    {"pattern origin alone", PageJob(Hex("C0 80 F8 09 D3 01 00 01 00 F8 0C 63")), "PatternOrigin without PatternSelectID"},
    {"primary array alone", PageJob(Hex("C8 C0 01 80 F8 0E 63")), "PrimaryArray without PrimaryDepth"},
    {"palette without depth", PageJob(Hex("C0 01 F8 03 C8 C0 02 00 FF F8 06 6A")), "PaletteData without PaletteDepth"},
    {"palette of odd length", PageJob(Hex("C0 02 F8 03 C0 02 F8 02 C8 C0 04 01 02 03 04 F8 06 6A")),
     "PaletteData of 4 bytes is not 2, 16 or 256 entries"},
    {"media size and custom size",
     Cat({kHeader, kOpen, Hex("C0 02 F8 25 D1 64 00 64 00 F8 2F C0 00 F8 30 43"), kEndPage, kClose, kUel}),
     "BeginPage: MediaSize with a custom size"},
    {"simplex and duplex", Cat({kHeader, kOpen, Hex("C0 00 F8 34 C0 00 F8 35 43"), kEndPage, kClose, kUel}),
     "BeginPage: SimplexPageMode with duplex attributes"},
    {"solid line with a dash", PageJob(Hex("C9 C0 01 03 00 F8 4A C0 00 F8 4E 70")), "SetLineDash: SolidLine with a dash"},
    {"dash offset alone", PageJob(Hex("C3 FB FF F8 43 70")), "SetLineDash: DashOffset without LineDashStyle"},
    {"empty line dash", PageJob(Hex("70")), "SetLineDash without LineDashStyle or SolidLine"},
    {"device matrix with a dither matrix", PageJob(Hex("C0 00 F8 21 C0 00 F8 22 6D")),
     "SetHalftoneMethod: DeviceMatrix with a dither matrix"},
    {"end point with a point list", PageJob(Hex("D0 01 01 F8 45 C0 01 F8 4D C0 00 F8 50 9B FB 02 00 00")),
     "LinePath: EndPoint with NumberOfPoints or PointType"},
    {"point list without type", PageJob(Hex("C0 01 F8 4D 9B FB 02 00 00")), "LinePath: NumberOfPoints without PointType"},
    {"bezier of both forms",
     PageJob(Hex("D0 01 01 F8 51 D0 02 02 F8 52 D0 03 03 F8 45 C0 03 F8 4D C0 00 F8 50 93 FB 06 00 00 00 00 00 00")),
     "BezierPath: control points with NumberOfPoints or PointType"},
    {"bezier short of a control point", PageJob(Hex("D0 01 01 F8 51 D0 03 03 F8 45 93")), "BezierPath without its control points"},
    {"arc starting on the centre", PageJob(Hex("E0 00 00 0A 0A F8 42 D0 05 05 F8 4F D0 0A 00 F8 45 91")),
     "ArcPath: StartPoint on the centre of the BoundingBox"},
    {"round rectangle turned over", PageJob(Hex("E0 0A 00 00 0A F8 42 D0 02 02 F8 44 A2")),
     "RoundRectangle: BoundingBox corners out of order"},
    // Rules that depend on what came before.
    {"exterior clip in non-zero mode", PageJob(Hex("C0 01 F8 53 62")),
     "SetClipReplace: exterior clip without the even-odd ClipMode"},
    {"clip mode dropped by PopGS", PageJob(Hex("61 C0 01 F8 54 7F 60 E0 00 00 0A 0A F8 42 C0 01 F8 53 68")),
     "SetClipRectangle: exterior clip without the even-odd ClipMode"},
    {"RGB brush in gray", PageJob(Hex("C8 C0 03 01 02 03 F8 0B 63")), "SetBrushSource: RGBColor in a gray colour space"},
    {"gray pen in RGB", PageJob(Hex("C0 02 F8 03 6A C0 80 F8 09 79")), "SetPenSource: GrayLevel in an RGB colour space"},
    {"pattern not defined", PageJob(Hex("C3 05 00 F8 08 63")), "SetBrushSource: pattern 5 is not defined"},
    {"page pattern on the next page",
     Cat({kHeader, kOpen, kBeginPage, Hex("C0 00 F8 64 C0 02 F8 62 C1 01 00 F8 6C C1 01 00 F8 6B D1 01 00 01 00 F8 67 "
                                          "C3 05 00 F8 69 C0 01 F8 68 B3 B5"),
          kEndPage, kBeginPage, Hex("C3 05 00 F8 08 63"), kEndPage, kClose, kUel}),
     "SetBrushSource: pattern 5 is not defined (page 2)"},
    {"indexed image without a palette",
     PageJob(Hex("D0 00 00 F8 4C 6B C0 02 F8 62 C0 01 F8 64 C1 01 00 F8 6C C1 01 00 F8 6B D1 01 00 01 00 F8 67 B0 B2")),
     "BeginImage: indexed colour without a palette"},
    {"16-entry palette for an 8-bit image",
     PageJob(Cat({Hex("C0 01 F8 03 C0 02 F8 02 C8 C0 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F8 06 6A"),
                  Hex("D0 00 00 F8 4C 6B C0 02 F8 62 C0 01 F8 64 C1 01 00 F8 6C C1 01 00 F8 6B D1 01 00 01 00 F8 67 B0 B2")})),
     "BeginImage: palette of 16 entries for ColorDepth 2"},
    {"image without a cursor",
     PageJob(Hex("C0 02 F8 62 C0 00 F8 64 C1 01 00 F8 6C C1 01 00 F8 6B D1 01 00 01 00 F8 67 B0 B2")),
     "BeginImage without a cursor"},
    {"text without a font", PageJob(Hex("C9 C0 01 41 00 F8 AB A8")), "Text without a font set"},
    {"dither matrix without its data", PageJob(Hex("C0 00 F8 22 D1 04 00 04 00 F8 32 C0 02 F8 33 6D")),
     "SetHalftoneMethod without its embedded data"},
    {"stream removed outside a page", Cat({kHeader, kOpen, Hex("C8 C0 01 53 F8 8B 5F"), kClose, kUel}),
     "RemoveStream outside a page"},
    // Sessions and pages.
    {"no EndSession", Cat({kHeader, kOpen, kBeginPage, kEndPage}), "stream ends inside the session"},
    {"no EndPage", Cat({kHeader, kOpen, kBeginPage}), "stream ends inside the session (page 1)"},
    {"UEL inside session", Cat({kHeader, kOpen, kUel}), "UEL inside a PCL XL session"},
    {"operator after EndSession", Cat({kHeader, kOpen, kClose, Hex("85")}), "NewPath after EndSession"},
    {"operator before BeginSession", Cat({kHeader, Hex("85")}), "NewPath outside a session"},
    {"no data source", Cat({kHeader, Hex("D1 58 02 58 02 F8 89 C0 00 F8 86 41 85 42")}),
     "NewPath without an open data source"},
    {"EndSession with source open", Cat({kHeader, kOpen, Hex("42")}), "EndSession while the data source is open"},
    {"drawing outside a page", Cat({kHeader, kOpen, Hex("85"), kClose}), "NewPath outside a page"},
    {"nested BeginPage", PageJob(kBeginPage), "BeginPage inside page 1"},
    {"EndPage without BeginPage", Cat({kHeader, kOpen, kEndPage, kClose}), "EndPage without BeginPage"},
    {"PushGS left open", PageJob(Hex("61 61 60")), "1 PushGS without PopGS on page 1"},
    {"PopGS without PushGS", PageJob(Hex("60")), "PopGS without PushGS (page 1)"},
    {"no stream", Cat({kUel, Text("@PJL EOJ\n"), kUel}), "no PCL XL stream header"},
    {"header malformed", Cat({kUel, Text(") HP-PCL XL;x;1;y\n"), kOpen, kClose}), "stream header is not"},
    // Blocks.
    {"ReadImage outside image", PageJob(ReadImage(0, "00")), "ReadImage without BeginImage"},
    {"image left open", PageJob(kBeginGrayImage), "EndPage inside an open BeginImage"},
    {"drawing inside image", PageJob(Cat({kBeginGrayImage, Hex("85"), kEndImage})),
     "NewPath inside an open BeginImage"},
    {"EndChar alone", PageJob(Hex("54")), "EndChar without BeginChar"},
    // Embedded data.
    {"missing data", PageJob(Cat({kBeginGrayImage, Hex("C1 00 00 F8 6D C1 02 00 F8 63 C0 00 F8 65 B1"), kEndImage})),
     "ReadImage without its embedded data"},
    {"data where none belongs", PageJob(Hex("85 FB 01 00")), "NewPath followed by embedded data"},
    {"raw rows short", PageJob(Cat({kBeginGrayImage, ReadImage(0, "00 01 02 03 04 05 06 07"), kEndImage})),
     "2 rows of 8 bytes need 16, embedded data has 8"},
    {"rows beyond height",
     PageJob(Cat({kBeginGrayImage, Hex("C1 01 00 F8 6D C1 02 00 F8 63 C0 00 F8 65 B1 FB 10"),
                  Hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), kEndImage})),
     "lines 1..2 beyond the source height 2"},
    {"RLE one byte short", PageJob(Cat({kBeginGrayImage, ReadImage(1, "F9 07 FA 08"), kEndImage})),
     "run-length data gives 15 bytes, 16 announced"},
    {"RLE literal cut", PageJob(Cat({kBeginGrayImage, ReadImage(1, "F9 07 05 01"), kEndImage})),
     "run-length literal runs past the end of the data"},
    {"delta command past row", PageJob(Cat({kBeginGrayImage, ReadImage(3, "02 00 08 01 00 00"), kEndImage})),
     "delta row 0: command writes past the end of the row"},
    {"delta count past data", PageJob(Cat({kBeginGrayImage, ReadImage(3, "00 00 05 00 01"), kEndImage})),
     "delta row 1: commands run past the end of the data"},
    {"delta trailing bytes", PageJob(Cat({kBeginGrayImage, ReadImage(3, "00 00 00 00 01"), kEndImage})),
     "1 bytes after the last delta row"},
    {"char size mismatch",
     Cat({kHeader, kOpen, Hex("C8 C0 01 41 F8 A8 52 C1 41 00 F8 A2 C1 05 00 F8 A3 53 FB 04 01 02 03 04 54"),
          kClose, kUel}),
     "ReadChar: CharDataSize 5 but embedded data of 4 bytes"},
    {"point bytes mismatch", PageJob(Hex("C0 02 F8 4D C0 03 F8 50 9B FB 04 01 00 02 00")),
     "2 points need 8 bytes, embedded data has 4"},
    {"bezier not in threes", PageJob(Hex("C0 02 F8 4D C0 00 F8 50 93 FB 04 01 02 03 04")),
     "NumberOfPoints not a multiple of 3"},
    {"line without end point", PageJob(Hex("9B")), "LinePath without EndPoint or NumberOfPoints"},
};
// clang-format on

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class Faults : public testing::TestWithParam<CheckCase> {};

// Passes when at least one message contains the text; further messages do not fail the case. A
// short text also matches a longer message: "stream ends inside the session" would be found with "
// (page 1)" behind it too, so a case that cares about the page has to include it.
TEST_P(Faults, EachFaultIsReported) {
  const CheckCase& c = GetParam();
  std::vector<std::string> problems = Problems(c.job);
  bool found = false;
  for (const std::string& p : problems) found |= p.find(c.problem) != std::string::npos;
  // Prints all the messages, so a failure shows what the checker said instead, or that it said
  // nothing.
  EXPECT_TRUE(found) << "expected \"" << c.problem << "\" in: " << Join(problems);
}

// GoogleTest wants the test names of one suite to be distinct, so no two cases of a table should
// have names that CaseName() turns into the same one.
INSTANTIATE_TEST_SUITE_P(Check, Faults, testing::ValuesIn(kCases), CaseName());

// A stream that must pass without any message. Many have a refused neighbour in kCases that shows
// where the line runs: a miter limit is taken as ubyte or uint16 but not as real32, and
// PrimaryArray passes once PrimaryDepth comes with it. PCLSelectFont is taken under a header that
// says 3;0 and refused in the job PageJob builds, though the operator's bytes are the same. When a
// rule changes, look at both sides of the pair.
struct AcceptCase {
  const char* name;
  // Some jobs pin down leniency rather than plain correctness. The long palette announces C1 01
  // 01, which is 257 entries, one more than the 256 its name speaks of, and must still pass, while
  // a palette of an odd size such as the 4 bytes in kCases is refused.
  Bytes job;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// AcceptCase. Without it a failing case would be shown as a dump of the object's bytes.
void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name; }

// SetFont of a resident font: its 16-character name, 12 units, symbol set 277.
const Bytes kFontAb = Cat({Hex("C8 C0 10"), Text("Albertus        "),
                           Hex("F8 A8 C5 00 00 40 41 F8 A6 C1 15 01 F8 AA 6F")});

// Streams a conforming interpreter takes, close to the refused ones above.
// clang-format off
const AcceptCase kAccepted[] = {
    {"miter limit as ubyte", PageJob(Hex("C0 0A F8 49 73"))},
    {"miter limit as uint16", PageJob(Hex("C1 00 01 F8 49 73"))},
    {"negative char angle as sint16", PageJob(Hex("C3 A6 FF F8 A1 64"))},
    {"negative char angle as real32", PageJob(Hex("C5 00 00 B4 C2 F8 A1 64"))},
    {"negative dash offset as sint16", PageJob(Hex("C9 C0 01 03 00 F8 4A C3 FB FF F8 43 70"))},
    {"char data size as uint32",
     Cat({kHeader, kOpen, HeaderOps("A", BitmapHeader()),
          Hex("C8 C0 01 41 F8 A8 52 C1 41 00 F8 A2 C2 0B 00 00 00 F8 A3 53 FB 0B"), BitmapChar(0, 0, 1, 1, {0x80}),
          Hex("54"), kClose, kUel})},
    {"exterior clip in even-odd mode", PageJob(Hex("C0 01 F8 54 7F C0 01 F8 53 62"))},
    {"RGB brush in RGB", PageJob(Hex("C0 06 F8 03 6A C8 C0 03 01 02 03 F8 0B 63"))},
    {"primary array with its depth", PageJob(Hex("C8 C0 01 80 F8 0E C0 02 F8 0F 63"))},
    {"session pattern on the next page",
     Cat({kHeader, kOpen, kBeginPage, Hex("C0 00 F8 64 C0 02 F8 62 C1 01 00 F8 6C C1 01 00 F8 6B D1 01 00 01 00 F8 67 "
                                          "C3 FE FF F8 69 C0 02 F8 68 B3 B5"),
          kEndPage, kBeginPage, Hex("C3 FE FF F8 08 D3 FF FF 01 00 F8 0C 63"), kEndPage, kClose, kUel})},
    {"indexed image with its palette",
     PageJob(Cat({Hex("C0 01 F8 03 C0 02 F8 02 C8 C0 02 00 FF F8 06 6A"),
                  Hex("D0 00 00 F8 4C 6B C0 00 F8 62 C0 01 F8 64 C1 01 00 F8 6C C1 01 00 F8 6B D1 01 00 01 00 F8 67 B0 B2")}))},
    {"long palette cut to 256", PageJob(Cat({Hex("C0 01 F8 03 C0 02 F8 02 C8 C1 01 01"), Bytes(257, 7), Hex("F8 06 6A")}))},
    {"text in a font", PageJob(Cat({kFontAb, Hex("C9 C0 01 41 00 F8 AB A8")}))},
    {"font selection of class 3",
     Cat({kUel, Text("@PJL ENTER LANGUAGE=PCLXL\n) HP-PCL XL;3;0;test\n"), kOpen, kBeginPage,
          Hex("C8 C0 01 41 F8 8D 6F"), kEndPage, kClose, kUel})},
    {"dither matrix with its data",
     PageJob(Hex("C0 00 F8 22 D1 04 00 04 00 F8 32 C0 02 F8 33 6D FB 10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"))},
    {"page scale by measure", PageJob(Hex("C0 00 F8 86 D1 2C 01 2C 01 F8 89 77"))},
    {"custom page size", Cat({kHeader, kOpen, Hex("D5 00 00 08 41 00 00 30 41 F8 2F C0 00 F8 30 43"), kEndPage, kClose, kUel})},
    {"arc around its centre", PageJob(Hex("E0 00 00 0A 0A F8 42 D0 0A 05 F8 4F D0 00 05 F8 45 C0 01 F8 41 91"))},
};
// clang-format on

class Accepted : public testing::TestWithParam<AcceptCase> {};

// The joined messages are compared with an empty string instead of counting them, so a failure
// shows the unexpected text itself.
TEST_P(Accepted, ChecksClean) { EXPECT_EQ(Join(Problems(GetParam().job)), ""); }

INSTANTIATE_TEST_SUITE_P(Check, Accepted, testing::ValuesIn(kAccepted), CaseName());

// Every operator the protocol defines has its attribute list, and every
// attribute a list names is one the attribute table knows.
TEST(Check, EveryOperatorHasItsAttributes) {
  // For each tag the reader's name and the rule list must both exist or both be missing, so an
  // operator added to one table alone fails here. An operator without attributes still needs an
  // entry, with an empty list: a null result means that the tag is undefined, as the header says.
  for (unsigned tag = 0x40; tag <= 0xBF; ++tag) {
    const char* name = pxl::OperatorName(static_cast<std::uint8_t>(tag));
    const pxl::OperatorRules* rules = pxl::FindOperatorRules(static_cast<std::uint8_t>(tag));
    EXPECT_EQ(name != nullptr, rules != nullptr) << std::hex << tag;
    // Undefined tags have no list to walk; the comparison above has already judged them.
    if (!rules) continue;
    for (const pxl::AttributeRule& r : rules->attributes) {
      EXPECT_NE(pxl::AttributeName(r.id), nullptr) << name << " " << r.id;
    }
  }
}

// Compressed blocks that hold exactly their rows pass.
TEST(Check, CompressedBlocksThatFit) {
  // In run-length data a control byte above 80 repeats the next byte 257 minus its value times: F9
  // is 249, so 07 comes 8 times and 08 as well, 16 bytes for the two rows. The refused case with
  // FA gives 8 + 7 = 15. A control byte below 80 announces one literal more than its value, so the
  // refused 05 wants 6 bytes and finds one.
  Bytes rle = PageJob(Cat({kBeginGrayImage, ReadImage(1, "F9 07 F9 08"), kEndImage}));
  EXPECT_EQ(Join(Problems(rle)), "");
  // Row 0 replaces bytes 0 and 1; row 1 replaces byte 7 (offset 7 after
  // nothing); offsets of 31 and more are not needed in 8 bytes.
  Bytes delta =
      PageJob(Cat({kBeginGrayImage, ReadImage(3, "03 00 20 01 02 02 00 07 09"), kEndImage}));
  // Each delta row opens with the length of its commands, low byte first: 03 00 covers 20 01 02,
  // and 02 00 covers 07 09. The top three bits of a command byte are the number of replaced bytes
  // less one, the low five the offset: 20 is two bytes at offset 0, 07 one byte at offset 7, the
  // last of the row. The 08 refused in kCases is one byte at offset 8, just past it.
  EXPECT_EQ(Join(Problems(delta)), "");
}

// A colour image's row holds three bytes per pixel; the colour space set
// inside PushGS is dropped again by PopGS.
TEST(Check, RowSizeFollowsTheColourSpace) {
  // The image operators are the same as for gray: they give depth, mapping and size but no colour
  // space, so the three components per pixel can only come from the SetColorSpace before them. A
  // checker that ignored it would expect 16 bytes and refuse the 48 sent here.
  Bytes inner = Cat({Hex("61 C0 02 F8 03 6A"), kBeginGrayImage,
                     ReadImage(0,
                               "000102030405060708090A0B0C0D0E0F 101112131415161718191A1B1C1D1E1F"
                               "202122232425262728292A2B2C2D2E2F"),
                     kEndImage, Hex("60")});
  // 24 bytes per RGB row, 2 rows: 48 bytes.
  Bytes job = PageJob(inner);
  EXPECT_EQ(Join(Problems(job)), "");
  // Repeats the image after PopGS with gray data, 2 rows of 8 bytes. Were the RGB space still in
  // force, the block would need 48 bytes and its 16 would be reported as short. Both images set
  // their own cursor, so the second does not depend on the first for that.
  Bytes afterPop =
      PageJob(Cat({inner, kBeginGrayImage,
                   ReadImage(0, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"), kEndImage}));
  EXPECT_EQ(Join(Problems(afterPop)), "");
}

}  // namespace
