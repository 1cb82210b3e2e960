#include "pxl_fixture.h"

#include <gtest/gtest.h>

using namespace pxltest;

namespace {

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& m : v) s += m + "; ";
  return s;
}

// An 8 x 2 gray image, 8 bits, then one block of its rows.
const Bytes kBeginGrayImage =
    Hex("C0 02 F8 62 C0 00 F8 64 C1 08 00 F8 6C C1 02 00 F8 6B D1 10 00 10 00 F8 67 B0");
Bytes ReadImage(int mode, const char* data) {
  Bytes d = Hex(data);
  Bytes op = Hex("C1 00 00 F8 6D C1 02 00 F8 63 C0 00 F8 65 B1 FB 00");
  op[11] = static_cast<std::uint8_t>(mode);
  op.back() = static_cast<std::uint8_t>(d.size());
  return Cat({op, d});
}
const Bytes kEndImage = Hex("B2");

TEST(Check, WellFormedJobHasNoProblems) {
  Bytes job = PageJob(Cat({Hex("61 C0 02 F8 03 6A 60"), kBeginGrayImage,
                           ReadImage(0, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"),
                           kEndImage}));
  EXPECT_EQ(Join(Problems(job)), "");
}

struct CheckCase {
  const char* name;
  Bytes job;
  const char* problem;
};

const CheckCase kCases[] = {
    // Attribute types and presence.
    {"enum of wrong type", PageJob(Hex("C1 02 00 F8 03 6A")), "attribute ColorSpace of type uint16"},
    {"box where xy belongs", PageJob(Hex("E0 01 02 03 04 F8 4C 6B")), "attribute Point of type ubyte_box"},
    {"unknown attribute", PageJob(Hex("C0 00 F8 01 C0 02 F8 03 6A")), "unknown attribute id 1"},
    {"attribute twice", PageJob(Hex("C0 02 F8 03 C0 01 F8 03 6A")), "attribute ColorSpace given twice"},
    {"required attribute missing", PageJob(Hex("6A")), "SetColorSpace without ColorSpace"},
    {"two brush sources", PageJob(Hex("C0 00 F8 04 C0 80 F8 09 63")), "exactly one of its source"},
    {"RGB of four", PageJob(Hex("C8 C0 04 01 02 03 04 F8 0B 63")), "RGBColor of 4 components"},
    {"spacing count", PageJob(Hex("C8 C0 02 41 42 F8 AB CB C0 01 05 00 F8 AF A8")),
     "XSpacingData has 1 entries for 2 characters"},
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

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class Faults : public testing::TestWithParam<CheckCase> {};

TEST_P(Faults, EachFaultIsReported) {
  const CheckCase& c = GetParam();
  std::vector<std::string> problems = Problems(c.job);
  bool found = false;
  for (const std::string& p : problems) found |= p.find(c.problem) != std::string::npos;
  EXPECT_TRUE(found) << "expected \"" << c.problem << "\" in: " << Join(problems);
}

INSTANTIATE_TEST_SUITE_P(Check, Faults, testing::ValuesIn(kCases), CaseName());

// Compressed blocks that hold exactly their rows pass.
TEST(Check, CompressedBlocksThatFit) {
  Bytes rle = PageJob(Cat({kBeginGrayImage, ReadImage(1, "F9 07 F9 08"), kEndImage}));
  EXPECT_EQ(Join(Problems(rle)), "");
  // Row 0 replaces bytes 0 and 1; row 1 replaces byte 7 (offset 7 after
  // nothing); offsets of 31 and more are not needed in 8 bytes.
  Bytes delta = PageJob(Cat({kBeginGrayImage, ReadImage(3, "03 00 20 01 02 02 00 07 09"), kEndImage}));
  EXPECT_EQ(Join(Problems(delta)), "");
}

// A colour image's row holds three bytes per pixel; the colour space set
// inside PushGS is dropped again by PopGS.
TEST(Check, RowSizeFollowsTheColourSpace) {
  Bytes inner = Cat({Hex("61 C0 02 F8 03 6A"), kBeginGrayImage,
                     ReadImage(0, "000102030405060708090A0B0C0D0E0F 101112131415161718191A1B1C1D1E1F"
                                  "202122232425262728292A2B2C2D2E2F"),
                     kEndImage, Hex("60")});
  // 24 bytes per RGB row, 2 rows: 48 bytes.
  Bytes job = PageJob(inner);
  EXPECT_EQ(Join(Problems(job)), "");
  Bytes afterPop = PageJob(Cat({inner, kBeginGrayImage,
                                ReadImage(0, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"),
                                kEndImage}));
  EXPECT_EQ(Join(Problems(afterPop)), "");
}

}  // namespace
