// The renderer draws what each operator asks for, pixel by pixel, on small
// pages of one square inch at 600 dots: shapes, strokes, clips, raster
// operations, transparency, patterns and images of every colour space,
// depth and compression; and it refuses a job the checker refuses, data
// that does not decode, and text while it has no fonts.
#include "pxl_fixture.h"
#include "pxl_render.h"
#include "pxl_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cairo.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

using namespace pxltest;

namespace {

// One operator with its attributes, written as the driver writes them.
class Op {
 public:
  // Each of these setters appends one attribute, value first and id after it, and returns the
  // object so that calls chain. Attributes reach the stream in call order: UByte(a::ColorSpace, 2)
  // adds C0 02 F8 and the id.
  Op& UByte(std::uint8_t id, int v) { return Put({0xC0, Low(v)}, id); }
  // Keeps only the low 16 bits of v and does not check the range; 300 = 0x012C is written as C1 2C
  // 01.
  Op& UInt16(std::uint8_t id, int v) { return Put({0xC1, Low(v), High(v)}, id); }
  // Differs from UInt16 in the type byte alone; a negative value goes out in two's complement, so
  // -1 becomes FF FF.
  Op& SInt16(std::uint8_t id, int v) { return Put({0xC3, Low(v), High(v)}, id); }
  // Copies the float's bytes in the host's order, which is the stream's low-byte-first order on a
  // little-endian host: 0.5 is 0x3F000000 and goes out as 00 00 00 3F.
  Op& Real(std::uint8_t id, float v) {
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    return Put({0xC5, b[0], b[1], b[2], b[3]}, id);
  }
  // Signed pair, for positions that may be negative; sizes use the unsigned UXy.
  Op& Xy(std::uint8_t id, int x, int y) {
    return Put({0xD3, Low(x), High(x), Low(y), High(y)}, id);
  }
  Op& UXy(std::uint8_t id, int x, int y) {
    return Put({0xD1, Low(x), High(x), Low(y), High(y)}, id);
  }
  // Both floats share one type byte and one id, so this can't be built from two calls of Real.
  Op& RealXy(std::uint8_t id, float x, float y) {
    std::uint8_t b[8];
    std::memcpy(b, &x, 4);
    std::memcpy(b + 4, &y, 4);
    return Put({0xD5, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]}, id);
  }
  // The order is left, top, right, bottom: two corners, not a corner and a size.
  Op& Box(std::uint8_t id, int l, int t, int r, int b) {
    return Put({0xE3, Low(l), High(l), Low(t), High(t), Low(r), High(r), Low(b), High(b)}, id);
  }
  // A ubyte array with a uint16 count, so at most 65535 bytes fit; six palette bytes start with C8
  // C1 06 00. It appends to bytes_ itself because Put takes an initializer list, whose length is
  // fixed when compiled.
  Op& Bytes8(std::uint8_t id, const Bytes& v) {
    Bytes b = {0xC8, 0xC1, Low(static_cast<int>(v.size())), High(static_cast<int>(v.size()))};
    b.insert(b.end(), v.begin(), v.end());
    b.insert(b.end(), {0xF8, id});
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  // The operator, then its embedded data when given.
  Bytes End(std::uint8_t op, const Bytes& data = {}, bool withData = false) {
    // Works on a copy, so the collected attributes stay as they were.
    Bytes out = bytes_;
    out.push_back(op);
    // Empty data normally means no data block at all; withData forces one of length 0, for
    // operators that must carry data.
    if (withData || !data.empty()) {
      const auto n = static_cast<std::uint32_t>(data.size());
      // The long form of embedded data: FA, then a 32-bit length with the low byte first, so 16
      // bytes of data start with FA 10 00 00 00.
      out.insert(out.end(),
                 {0xFA, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                  static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)});
      out.insert(out.end(), data.begin(), data.end());
    }
    return out;
  }

 private:
  static std::uint8_t Low(int v) { return static_cast<std::uint8_t>(v & 0xFF); }
  // The mask after the shift drops the sign bits of a negative value, leaving its second byte.
  static std::uint8_t High(int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }
  // Every setter but Bytes8 ends here, which keeps the rule that the id follows its value in one
  // place. F8 announces a one-byte id.
  Op& Put(std::initializer_list<std::uint8_t> value, std::uint8_t id) {
    bytes_.insert(bytes_.end(), value);
    bytes_.insert(bytes_.end(), {0xF8, id});
    return *this;
  }
  // The attributes so far, already encoded; the operator byte isn't part of them.
  Bytes bytes_;
};

namespace a = pxl::attr;
namespace o = pxl::op;

// A page of one square inch (600 x 600 pixels) holding `body`.
Bytes InchJob(const Bytes& body, int orientation = 0, int width = 1, int height = 1) {
  // Width and height are in whole inches, measured before the page is turned by its orientation.
  const Bytes page = Op().UByte(a::Orientation, orientation)
                         .UXy(a::CustomMediaSize, width, height)
                         .UByte(a::CustomMediaSizeUnits, 0)
                         .End(o::BeginPage);
  // The order is fixed: header line, session and data source, page, then the closing operators in
  // reverse and a UEL. A body must therefore close whatever it opens, such as an image.
  return Cat({kHeader, kOpen, page, body, kEndPage, kClose, kUel});
}

// Has to come before Brush and Pen in a body, since these write three RGB components. Bodies
// without it use gray levels or the default black.
const Bytes kRgb = Op().UByte(a::ColorSpace, 2).End(o::SetColorSpace);
// Splits 0xRRGGBB into red, green and blue bytes: 0x0000FF is written as 00 00 FF.
Bytes Brush(std::uint32_t rgb) {
  return Op()
      .Bytes8(a::RGBColor, {static_cast<std::uint8_t>(rgb >> 16),
                            static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)})
      .End(o::SetBrushSource);
}
// The same colour split for outlines; filled shapes take the brush instead.
Bytes Pen(std::uint32_t rgb) {
  return Op()
      .Bytes8(a::RGBColor, {static_cast<std::uint8_t>(rgb >> 16),
                            static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)})
      .End(o::SetPenSource);
}
// With no pen a shape is only filled, so pixels checked on its edge show the brush and not an
// outline.
const Bytes kNoPen = Op().UByte(a::NullPen, 0).End(o::SetPenSource);
// Right and bottom are painted as well: Rect(100, 100, 300, 300) colours pixel 300,300 but not
// 301,301.
Bytes Rect(int l, int t, int r, int b) {
  return Op().Box(a::BoundingBox, l, t, r, b).End(o::Rectangle);
}
// The code combines source, pattern (the brush) and page. 0x5A is pattern XOR page: a white brush
// turns red FF0000 into 00FFFF and white into black. 0xCC copies the source. 0xB8 paints the brush
// where the source is black and keeps the page where it is white.
Bytes Rop(int rop) { return Op().UByte(a::ROP3, rop).End(o::SetROP); }
// Images are placed and lines started at this point, so it precedes them in a body.
Bytes Cursor(int x, int y) { return Op().Xy(a::Point, x, y).End(o::SetCursor); }

// An image at the cursor: its BeginImage, one ReadImage of every row, EndImage.
Bytes ImageOf(int mapping, int depth, int width, int height, int destW, int destH, int mode,
              const Bytes& data) {
  // In the cases below mapping 0 is direct colour and 1 goes through the palette; depth 0, 1 and 2
  // are 1, 4 and 8 bits; mode 0 is raw, 1 run-length, 2 JPEG and 3 delta rows. Uncompressed rows
  // are padded to 4 bytes, so two RGB pixels take 8. The source is stretched to the destination
  // size: 4 pixels over 400 make columns 100 wide.
  return Cat({Op().UByte(a::ColorMapping, mapping)
                  .UByte(a::ColorDepth, depth)
                  .UInt16(a::SourceWidth, width)
                  .UInt16(a::SourceHeight, height)
                  .UXy(a::DestinationSize, destW, destH)
                  .End(o::BeginImage),
              Op().UInt16(a::StartLine, 0)
                  .UInt16(a::BlockHeight, height)
                  .UByte(a::CompressMode, mode)
                  .End(o::ReadImage, data, true),
              Hex("B2")});
}

// Encodes rows of width * components bytes, packed without padding, to JPEG in memory. Components
// is 1 for gray; any other value is taken as RGB, so it should be 3. The pixels must hold width *
// height * components bytes.
Bytes Jpeg(int width, int height, int components, const Bytes& pixels) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The error handler has to be in place before the compressor is created, because creating it can
  // already report errors.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 the library allocates the output itself and stores its address
  // and length here, which makes this function its owner.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Defaults depend on in_color_space, so that is set first; the quality comes after, or the
  // defaults would overwrite it.
  jpeg_set_defaults(&info);
  // The highest quality keeps the loss within the small tolerance of the JPEG cases.
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < height; ++y) {
    // The library's row type isn't const, though compressing only reads the row.
    JSAMPROW row = const_cast<std::uint8_t*>(pixels.data()) + y * width * components;
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Flushes the last bytes and settles out and size, so the copy has to wait until after it.
  jpeg_finish_compress(&info);
  Bytes bytes(out, out + size);
  jpeg_destroy_compress(&info);
  // Destroying the compressor doesn't release the output buffer, which came from malloc.
  std::free(out);
  return bytes;
}

// A pixel and the colour it must have.
struct Pixel {
  // Counted from the top left corner of the page as it is drawn, after any turn by the
  // orientation.
  int x, y;
  std::uint32_t rgb;
};

// One page body and the pixels that prove it was drawn. Rows mostly pair a pixel inside the figure
// with one outside, so that a page filled all over fails as well as an empty one.
struct DrawCase {
  const char* name;
  Bytes body;
  std::vector<Pixel> pixels;
  // The test body knows 0 and 1 only; 1 also makes the medium two inches long.
  int orientation = 0;
  int tolerance = 0;  // per channel: lossy data
};

// 4 x 4 gray image rows, 8 bits: black, white, mid gray, dark gray columns.
const Bytes kGrayRows = Hex("00 FF 80 40  00 FF 80 40  00 FF 80 40  00 FF 80 40");
// Its four columns drawn 100 pixels wide at (100, 100).
const std::vector<Pixel> kGrayColumns = {{150, 150, 0x000000}, {250, 150, 0xFFFFFF},
                                         {350, 150, 0x808080}, {450, 150, 0x404040},
                                         {50, 50, 0xFFFFFF},   {350, 550, 0xFFFFFF}};

// The gray image cases send one picture in several codings and share kGrayColumns. Run-length 03
// 00 FF 80 40 is a literal of 3 + 1 bytes, a full row. In the delta form 05 00 says that five
// bytes of commands follow, 60 replaces four bytes at offset 0, and three empty rows 00 00 repeat
// the row above.
std::vector<DrawCase> Cases() {
  // Also a starting page for other cases, which rely on the state it leaves in force: RGB colour
  // space, red brush and no pen.
  const Bytes redSquare = Cat({kRgb, Brush(0xFF0000), kNoPen, Rect(100, 100, 300, 300)});
  // The left pixel is in the high half of the byte, so 0F is black then white; three bytes of
  // padding fill each row to 4.
  const Bytes gray4 = Hex("0F 00 00 00  0F 00 00 00");  // 2 x 2 of 4 bits: black, white each row
  return {
      // A printer paints the pixels at both edges of a figure.
      {"filled rectangle",
       redSquare,
       {{100, 100, 0xFF0000}, {300, 300, 0xFF0000}, {301, 301, 0xFFFFFF}, {99, 150, 0xFFFFFF}}},
      {"gray brush",
       Cat({Op().Real(a::GrayLevel, 0.5f).End(o::SetBrushSource), kNoPen, Rect(0, 0, 600, 600)}),
       {{300, 300, 0x808080}}},
      {"pattern invert over the page",
       Cat({redSquare, Rop(0x5A), Brush(0xFFFFFF), Rect(200, 200, 400, 400)}),
       {{150, 150, 0xFF0000}, {250, 250, 0x00FFFF}, {350, 350, 0x000000}}},
      {"stroke with a wide pen",
       Cat({kRgb, Pen(0x0000FF), Op().UInt16(a::PenWidth, 20).End(o::SetPenWidth),
            Op().UByte(a::NullBrush, 0).End(o::SetBrushSource), Hex("85"), Cursor(100, 300),
            Op().Xy(a::EndPoint, 500, 300).End(o::LinePath), Hex("86")}),
       {{300, 300, 0x0000FF}, {300, 291, 0x0000FF}, {300, 285, 0xFFFFFF}, {80, 300, 0xFFFFFF}}},
      {"ellipse",
       Cat({kRgb, Brush(0x00FF00), kNoPen,
            Op().Box(a::BoundingBox, 100, 100, 500, 500).End(o::Ellipse)}),
       {{300, 300, 0x00FF00}, {110, 300, 0x00FF00}, {120, 120, 0xFFFFFF}}},
      {"clip rectangle clips",
       Cat({Op().UByte(a::ClipRegion, 0)
                .Box(a::BoundingBox, 0, 0, 300, 200)
                .End(o::SetClipRectangle),
            kNoPen, Rect(0, 0, 600, 600)}),
       {{100, 100, 0x000000}, {400, 100, 0xFFFFFF}, {100, 400, 0xFFFFFF}}},
      // A clip rectangle replaces the clip: a page-sized one after a small
      // one (as Ghostscript resets its clip) clips nothing.
      {"clip rectangle replaces the clip",
       Cat({Op().UByte(a::ClipRegion, 0)
                .Box(a::BoundingBox, 0, 0, 300, 600)
                .End(o::SetClipRectangle),
            Op().UByte(a::ClipRegion, 0)
                .Box(a::BoundingBox, 0, 0, 600, 200)
                .End(o::SetClipRectangle),
            kNoPen, Rect(0, 0, 600, 600)}),
       {{100, 100, 0x000000}, {400, 100, 0x000000}, {100, 400, 0xFFFFFF}}},
      {"clip rectangle replaces a clip path",
       Cat({Hex("85"), Op().Box(a::BoundingBox, 0, 0, 100, 100).End(o::RectanglePath),
            Op().UByte(a::ClipRegion, 0).End(o::SetClipReplace),
            Op().UByte(a::ClipRegion, 0)
                .Box(a::BoundingBox, 0, 0, 599, 599)
                .End(o::SetClipRectangle),
            kNoPen, Rect(200, 200, 400, 400)}),
       {{300, 300, 0x000000}}},
      {"exterior clip rectangle replaces the clip",
       Cat({Op().UByte(a::ClipMode, 1).End(o::SetClipMode),
            Op().UByte(a::ClipRegion, 0)
                .Box(a::BoundingBox, 0, 0, 300, 300)
                .End(o::SetClipRectangle),
            Op().UByte(a::ClipRegion, 1)
                .Box(a::BoundingBox, 200, 200, 400, 400)
                .End(o::SetClipRectangle),
            kNoPen, Rect(0, 0, 600, 600)}),
       {{100, 100, 0x000000}, {300, 300, 0xFFFFFF}, {500, 500, 0x000000}}},
      {"exterior clip of a path",
       Cat({Op().UByte(a::ClipMode, 1).End(o::SetClipMode), Hex("85"),
            Op().Box(a::BoundingBox, 200, 200, 400, 400).End(o::RectanglePath),
            Op().UByte(a::ClipRegion, 1).End(o::SetClipReplace), kNoPen, Rect(0, 0, 600, 600)}),
       {{100, 100, 0x000000}, {300, 300, 0xFFFFFF}}},
      {"graphics state restores clip and brush",
       Cat({kRgb, Brush(0x0000FF), Hex("61"),
            Op().UByte(a::ClipRegion, 0)
                .Box(a::BoundingBox, 0, 0, 100, 100)
                .End(o::SetClipRectangle),
            Brush(0xFF0000), Hex("60"), kNoPen, Rect(0, 0, 600, 600)}),
       {{300, 300, 0x0000FF}}},
      {"page scale and origin",
       Cat({Op().RealXy(a::PageScale, 2, 2).End(o::SetPageScale),
            Op().Xy(a::PageOrigin, 50, 50).End(o::SetPageOrigin), kNoPen, Rect(0, 0, 50, 50)}),
       {{150, 150, 0x000000}, {90, 150, 0xFFFFFF}, {210, 150, 0xFFFFFF}}},
      {"gray image uncompressed, enlarged",
       Cat({Cursor(100, 100), ImageOf(0, 2, 4, 4, 400, 400, 0, kGrayRows)}), kGrayColumns},
      {"gray image run-length",
       Cat({Cursor(100, 100),
            ImageOf(0, 2, 4, 4, 400, 400, 1,
                    Hex("03 00 FF 80 40 03 00 FF 80 40 01 00 FF 01 80 40 01 00 FF 01 80 40"))}),
       kGrayColumns},
      {"gray image delta rows",
       Cat({Cursor(100, 100),
            ImageOf(0, 2, 4, 4, 400, 400, 3, Hex("05 00 60 00 FF 80 40 00 00 00 00 00 00"))}),
       kGrayColumns},
      {"gray image JPEG",
       Cat({Cursor(100, 100),
            ImageOf(0, 2, 16, 16, 400, 400, 2, Jpeg(16, 16, 1, Bytes(256, 0x20)))}),
       {{300, 300, 0x202020}},
       0,
       3},
      {"RGB image JPEG",
       Cat({kRgb, Cursor(100, 100),
            ImageOf(0, 2, 16, 16, 400, 400, 2,
                    [] {
                      Bytes px;
                      // 256 pixels are the 16 x 16 of the image, three bytes each. A single flat
                      // colour gives the lossy coding no edges to blur, so a tolerance of 3 per
                      // channel is enough.
                      for (int i = 0; i < 256; ++i) px.insert(px.end(), {0xFF, 0x00, 0x00});
                      return Jpeg(16, 16, 3, px);
                    }())}),
       {{300, 300, 0xFF0000}},
       0,
       3},
      {"gray image of 4 bits",
       Cat({Cursor(0, 0), ImageOf(0, 1, 2, 2, 200, 200, 0, gray4)}),
       {{50, 50, 0x000000}, {150, 50, 0xFFFFFF}, {50, 150, 0x000000}}},
      {"RGB image of 8 bits",
       Cat({kRgb, Cursor(0, 0), ImageOf(0, 2, 2, 1, 200, 100, 0, Hex("FF 00 00 00 00 FF 00 00"))}),
       {{50, 50, 0xFF0000}, {150, 50, 0x0000FF}}},
      {"indexed image of 1 bit through an RGB palette",
       Cat({Op().UByte(a::ColorSpace, 2)
                .UByte(a::PaletteDepth, 2)
                .Bytes8(a::PaletteData, {0, 128, 0, 255, 255, 0})
                .End(o::SetColorSpace),
            Cursor(0, 0), ImageOf(1, 0, 2, 1, 200, 100, 0, Hex("40 00 00 00"))}),
       {{50, 50, 0x008000}, {150, 50, 0xFFFF00}}},
      // A palette colours indexed pixels only: a solid colour set while an
      // image's palette is still in force (as Ghostscript leaves it) is a
      // level or components, whatever the palette holds.
      {"gray brush under an image's gray palette",
       Cat({Op().UByte(a::ColorSpace, 1)
                .UByte(a::PaletteDepth, 2)
                .Bytes8(a::PaletteData, {255, 0})
                .End(o::SetColorSpace),
            Cursor(0, 0), ImageOf(1, 0, 2, 1, 200, 100, 0, Hex("40 00 00 00")),
            Op().UByte(a::GrayLevel, 127).End(o::SetBrushSource), kNoPen, Rect(0, 300, 600, 600)}),
       {{50, 50, 0xFFFFFF}, {150, 50, 0x000000}, {300, 450, 0x7F7F7F}}},
      {"primary colours under an image's RGB palette",
       Cat({Op().UByte(a::ColorSpace, 2)
                .UByte(a::PaletteDepth, 2)
                .Bytes8(a::PaletteData, {0, 128, 0, 255, 255, 0})
                .End(o::SetColorSpace),
            Cursor(0, 0), ImageOf(1, 0, 2, 1, 200, 100, 0, Hex("40 00 00 00")),
            Op().Bytes8(a::PrimaryArray, {0, 0, 255})
                .UByte(a::PrimaryDepth, 2)
                .End(o::SetBrushSource),
            kNoPen, Rect(0, 300, 600, 600)}),
       {{50, 50, 0x008000}, {150, 50, 0xFFFF00}, {300, 450, 0x0000FF}}},
      {"white source pixels see-through",
       Cat({redSquare, Rop(0xCC), Op().UByte(a::TxMode, 1).End(o::SetSourceTxMode),
            Cursor(100, 100), ImageOf(0, 2, 2, 1, 200, 100, 0, Hex("00 00 00 FF FF FF 00 00"))}),
       {{150, 150, 0x000000}, {250, 150, 0xFF0000}}},
      {"image painted through the brush where black",
       Cat({redSquare, Rop(0xB8), Brush(0x0000FF), Cursor(100, 100),
            ImageOf(0, 2, 2, 1, 200, 100, 0, Hex("00 00 00 FF FF FF 00 00"))}),
       {{150, 150, 0x0000FF}, {250, 150, 0xFF0000}}},
      {"raster pattern brush tiles from the origin",
       Cat({Op().UByte(a::ColorMapping, 0)
                .UByte(a::ColorDepth, 2)
                .UInt16(a::SourceWidth, 2)
                .UInt16(a::SourceHeight, 2)
                .UXy(a::DestinationSize, 20, 20)
                .SInt16(a::PatternDefineID, 7)
                .UByte(a::PatternPersistence, 1)
                .End(o::BeginRastPattern),
            Op().UInt16(a::StartLine, 0)
                .UInt16(a::BlockHeight, 2)
                .UByte(a::CompressMode, 0)
                .End(o::ReadRastPattern, Hex("00 FF 00 00 FF 00 00 00"), true),
            Hex("B5"), Op().SInt16(a::PatternSelectID, 7).End(o::SetBrushSource), kNoPen,
            Rect(0, 0, 600, 600)}),
       {{5, 5, 0x000000},
        {15, 5, 0xFFFFFF},
        {5, 15, 0xFFFFFF},
        {15, 15, 0x000000},
        {25, 25, 0x000000}}},
      {"landscape page", Cat({kNoPen, Rect(0, 0, 1200, 600)}), {{1100, 500, 0x000000}}, 1},
  };
}

class RenderTest : public ::testing::TestWithParam<DrawCase> {};

// Draws the body on a page of its own at the default resolution, where one inch is 600 pixels,
// then compares the listed pixels one by one.
TEST_P(RenderTest, DrawsWhatTheOperatorsAskFor) {
  const DrawCase& c = GetParam();
  // A landscape page lies on a medium 1 inch wide and 2 inches high, so once turned it is 1200 x
  // 600 pixels and keeps the height of the other cases.
  const Bytes job = InchJob(c.body, c.orientation, 1, c.orientation == 1 ? 2 : 1);
  // Separates a mistake in the body from one in the drawing: the job has to be free of problems
  // before it is rendered.
  ASSERT_THAT(Problems(job), ::testing::IsEmpty());
  const pxl::Rendering r = pxl::RenderJob(job);
  ASSERT_THAT(r.problems, ::testing::IsEmpty()) << r.problems[0].message;
  ASSERT_EQ(r.pages.size(), 1u);
  const pxl::RenderedPage& page = r.pages[0];
  EXPECT_EQ(page.width, c.orientation == 1 ? 1200 : 600);
  EXPECT_EQ(page.height, 600);
  for (const Pixel& p : c.pixels) {
    // A packed 0xRRGGBB value, the same form as Pixel::rgb.
    const std::uint32_t got = page.At(p.x, p.y);
    bool near = true;
    // Channels are compared apart, as a difference of the packed numbers would weigh red far above
    // blue. With tolerance 3, 0x1E2123 passes for 0x202020 (off by 2, 1 and 3), while 0x242020
    // fails by 4.
    for (int shift : {0, 8, 16})
      near = near && std::abs(static_cast<int>((got >> shift) & 0xFF) -
                              static_cast<int>((p.rgb >> shift) & 0xFF)) <= c.tolerance;
    // The coordinates are written before std::hex and stay decimal; the colours after it are
    // hexadecimal.
    EXPECT_TRUE(near) << "at " << p.x << "," << p.y << std::hex << ": 0x" << got << ", not 0x"
                      << p.rgb;
  }
}

INSTANTIATE_TEST_SUITE_P(Render, RenderTest, ::testing::ValuesIn(Cases()), CaseName());

// What the checker refuses is not drawn; what the drawing cannot follow
// refuses the job too.
TEST(Render, RefusesWhatItCannotFollow) {
  // The first job has the right value, 2, in the wrong type, uint16 instead of ubyte, so it is
  // refused before drawing. The second starts like a JPEG and breaks off into other bytes. The
  // third holds a sound 4 x 4 JPEG inside an image declared as 8 x 8.
  const struct {
    const char* name;
    Bytes job;
    const char* problem;
  } cases[] = {
      {"malformed", PageJob(Hex("C1 02 00 F8 03 6A")), "attribute ColorSpace of type uint16"},
      {"damaged JPEG",
       InchJob(Cat({Cursor(0, 0), ImageOf(0, 2, 8, 8, 8, 8, 2, Hex("FF D8 FF 00 01 02"))})),
       "JPEG data that does not decode"},
      {"JPEG of another size",
       InchJob(Cat({Cursor(0, 0), ImageOf(0, 2, 8, 8, 8, 8, 2, Jpeg(4, 4, 1, Bytes(16, 0)))})),
       "a JPEG block of another size or colour than its image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pxl::Rendering r = pxl::RenderJob(c.job);
    // Guards problems[0] below; a failure here leaves the whole test, so the cases after it don't
    // run.
    ASSERT_FALSE(r.problems.empty());
    EXPECT_THAT(r.problems[0].message, ::testing::HasSubstr(c.problem));
  }
  // A refused job yields no pages at all, not even blank ones.
  EXPECT_TRUE(pxl::RenderJob(PageJob(Hex("C1 02 00 F8 03 6A"))).pages.empty());
}

// Text goes through the painter a later font engine plugs in: it gets the
// run with the font state, and its outlines are filled with the brush.
TEST(Render, TextReachesThePainter) {
  // Stands in for a font engine: it records the run and answers with one square, whatever the text
  // is.
  struct Square : pxl::TextPainter {
    pxl::TextRun seen;
    std::string AddGlyphs(const pxl::TextRun& run, cairo_t* cr, double& ax, double& ay) override {
      // Keeps a copy, because the run is only a reference and is looked at after rendering has
      // ended.
      seen = run;
      // Only adds to the path and leaves the filling to the renderer. Y grows downwards, so -100
      // puts the square above the baseline: with the cursor at 100,300 it covers x 100 to 200 and
      // y 200 to 300.
      cairo_rectangle(cr, 0, -100, 100, 100);
      ax = 100;
      ay = 0;
      // An empty string means that there is no problem to report.
      return {};
    }
  } painter;
  const Bytes job =
      InchJob(Cat({kRgb, Brush(0xFF0000),
                   Op().Bytes8(a::FontName, Text("Vorn            "))
                       .Real(a::CharSize, 100)
                       .UInt16(a::SymbolSet, 277)
                       .End(o::SetFont),
                   Cursor(100, 300), Op().Bytes8(a::TextData, Text("AB")).End(o::Text)}));
  pxl::RenderOptions options;
  // Options hold a plain pointer, so the painter has to live until RenderJob returns.
  options.text = &painter;
  const pxl::Rendering r = pxl::RenderJob(job, options);
  ASSERT_THAT(r.problems, ::testing::IsEmpty());
  // The blanks that pad the name are part of it and must arrive unchanged.
  EXPECT_EQ(painter.seen.fontName, "Vorn            ");
  // The text was sent as a ubyte array and reaches the painter as one unsigned code per byte.
  EXPECT_EQ(painter.seen.codes, (std::vector<unsigned>{'A', 'B'}));
  // Inside the square, so it shows the red brush; the next check is the same distance below the
  // baseline and finds bare paper.
  EXPECT_EQ(r.pages[0].At(150, 250), 0xFF0000u);
  EXPECT_EQ(r.pages[0].At(150, 350), 0xFFFFFFu);
}

// Asked for a lower resolution, a page is averaged down from its pixels,
// and saved as a PNG a person can open.
TEST(Render, LowerResolutionAveragesAndSaves) {
  // Black on the left half, white on the right.
  const Bytes job = InchJob(Cat({kNoPen, Rect(0, 0, 300, 600)}));
  pxl::RenderOptions options;
  // A quarter of 600, so each pixel of the result averages a block of 4 x 4.
  options.dpi = 150;
  const pxl::Rendering r = pxl::RenderJob(job, options);
  ASSERT_THAT(r.problems, ::testing::IsEmpty());
  const pxl::RenderedPage& page = r.pages.at(0);
  EXPECT_EQ(page.width, 150);
  // Both checks stay clear of the edge. Column 300 is painted too, so result column 75, made from
  // columns 300 to 303, mixes black and white.
  EXPECT_EQ(page.At(10, 10), 0x000000u);
  EXPECT_EQ(page.At(140, 10), 0xFFFFFFu);
  // The process id keeps test runs at the same time from writing to one file.
  const std::string png = (std::filesystem::temp_directory_path() /
                           ("pxl_render_" + std::to_string(::getpid()) + ".png"))
                              .string();
  // WritePng returns its error as text, empty when the file was written.
  EXPECT_EQ(pxl::WritePng(page, png), "");
  cairo_surface_t* back = cairo_image_surface_create_from_png(png.c_str());
  // Cairo returns a surface object even when the file can't be read, so the status tells success,
  // not the pointer. It is destroyed either way.
  EXPECT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(back), 150);
  cairo_surface_destroy(back);
  // The checks on the file are EXPECTs, which carry on after a failure, so the file is removed
  // even then.
  std::filesystem::remove(png);
}

}  // namespace
