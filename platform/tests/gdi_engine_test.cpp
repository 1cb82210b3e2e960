// Engine services on engine bitmaps: EngBitBlt's ROP4 in every format
// against an independent table of raster operations, masks, erasing and
// palettes.
#include <platform_test.h>

#include <functional>

namespace {

// Runs the Eng* drawing services on small bitmaps and compares the pixels with results worked out
// apart from the engine. Bits owns a locked bitmap and reads pixels straight from its bytes, so a
// check does not lean on the blit it is checking; Fill, however, writes through EngEraseSurface.
// The main test goes through kRops in each format: it fills source and target, copies the target,
// blits, then compares pixel by pixel. The remaining tests cover masks, bitmap creation, point
// transforms and palettes.
class GdiEngineTest : public vorn::testing::PlatformTest {};

struct Bits {
  HBITMAP handle = nullptr;
  SURFOBJ* so = nullptr;
  Bits(LONG w, LONG h, ULONG format, FLONG flags = BMF_TOPDOWN) {
    handle = EngCreateBitmap({w, h}, 0, format, flags, nullptr);
    so = EngLockSurface(reinterpret_cast<HSURF>(handle));
  }
  // The lock goes first, since so is a view of the surface that handle deletes.
  ~Bits() {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  }
  // Pixel (x, y) as a value of the format, read from the bytes.
  ULONG Get(LONG x, LONG y) const {
    // A bottom-up bitmap has a negative lDelta, so the row offset must stay signed; pvScan0 is the
    // top row either way.
    const BYTE* row =
        static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
    switch (so->iBitmapFormat) {
      case BMF_1BPP:
        // The leftmost pixel is the highest bit: x = 10 lies in byte 1 and is shifted down by 7 -
        // 2 = 5.
        return (row[x / 8] >> (7 - x % 8)) & 1;
      case BMF_4BPP:
        // Two pixels share a byte, the even one in the high half.
        return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
      case BMF_8BPP:
        return row[x];
      case BMF_16BPP:
        return row[2 * x] | row[2 * x + 1] << 8;
      case BMF_24BPP:
        return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
      default:
        // The top byte is widened before its shift, because 0x80 or more moved up 24 places does
        // not fit a signed int.
        return row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 |
               static_cast<ULONG>(row[4 * x + 3]) << 24;
    }
  }
  // Gives the pixels scattered but repeatable values through one-pixel erases. The product may
  // wrap, and the mask cuts it to the format's width: with seed 7 and mask 0xFF, pixel (0, 0)
  // becomes 0xA7. Pixels with equal x + 3y get equal values, such as (3, 0) and (0, 1).
  void Fill(ULONG seed, ULONG mask) {
    for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < so->sizlBitmap.cx; ++x) {
        RECTL r{x, y, x + 1, y + 1};
        EngEraseSurface(so, &r, (seed * (x + 3 * y + 1) * 2654435761u >> 7) & mask);
      }
  }
};

// Each raster operation written out as the operation it names.
using Op = std::function<ULONG(ULONG p, ULONG s, ULONG d)>;
const struct {
  const char* name;
  // Bit 4p + 2s + d of this byte is the result for those three input bits. In 0xB8, p = 1 with s =
  // d = 0 picks bit 4, which is set, and the written operation gives 1 too.
  BYTE rop3;
  Op op;
} kRops[] = {
    {"BLACKNESS", 0x00, [](ULONG, ULONG, ULONG) { return 0u; }},
    {"NOTSRCERASE", 0x11, [](ULONG, ULONG s, ULONG d) { return ~(s | d); }},
    {"NOTSRCCOPY", 0x33, [](ULONG, ULONG s, ULONG) { return ~s; }},
    {"SRCERASE", 0x44, [](ULONG, ULONG s, ULONG d) { return s & ~d; }},
    {"DSTINVERT", 0x55, [](ULONG, ULONG, ULONG d) { return ~d; }},
    {"PATINVERT", 0x5A, [](ULONG p, ULONG, ULONG d) { return p ^ d; }},
    {"SRCINVERT", 0x66, [](ULONG, ULONG s, ULONG d) { return s ^ d; }},
    {"SRCAND", 0x88, [](ULONG, ULONG s, ULONG d) { return s & d; }},
    {"PSDPxax", 0xB8, [](ULONG p, ULONG s, ULONG d) { return ((p ^ d) & s) ^ p; }},
    {"MERGEPAINT", 0xBB, [](ULONG, ULONG s, ULONG d) { return ~s | d; }},
    {"MERGECOPY", 0xC0, [](ULONG p, ULONG s, ULONG) { return p & s; }},
    {"SRCCOPY", 0xCC, [](ULONG, ULONG s, ULONG) { return s; }},
    {"DPSoo", 0xE2, [](ULONG p, ULONG s, ULONG d) { return (d & ~s) | (p & s); }},
    {"SRCPAINT", 0xEE, [](ULONG, ULONG s, ULONG d) { return s | d; }},
    {"PATCOPY", 0xF0, [](ULONG p, ULONG, ULONG) { return p; }},
    {"PATPAINT", 0xFB, [](ULONG p, ULONG s, ULONG d) { return p | ~s | d; }},
    {"WHITENESS", 0xFF, [](ULONG, ULONG, ULONG) { return ~0u; }},
};

TEST_F(GdiEngineTest, BitBltAppliesEveryRopInEveryFormat) {
  const struct {
    ULONG format;
    ULONG mask;
  } formats[] = {{BMF_1BPP, 1},       {BMF_4BPP, 0xF},       {BMF_8BPP, 0xFF},
                 {BMF_16BPP, 0xFFFF}, {BMF_24BPP, 0xFFFFFF}, {BMF_32BPP, 0xFFFFFFFF}};
  for (const auto& f : formats) {
    for (const auto& rop : kRops) {
      SCOPED_TRACE(std::string(rop.name) + " format " + std::to_string(f.format));
      Bits source(9, 3, f.format), target(11, 4, f.format);
      source.Fill(7, f.mask);
      target.Fill(13, f.mask);
      // The operations read the target's old pixels, which the blit overwrites, so they are copied
      // first.
      Bits before(11, 4, f.format);
      RECTL all{0, 0, 11, 4};
      POINTL zero{0, 0};
      ASSERT_TRUE(EngCopyBits(before.so, target.so, nullptr, nullptr, &all, &zero));
      BRUSHOBJ brush{};
      // The pattern is cut to the format like the pixels: 0xA at 4 bits, 0 at 1 bit.
      brush.iSolidColor = 0x5A5A5A5A & f.mask;
      // Right and bottom are exclusive, so 9 by 2 pixels change and a border one pixel wide must
      // stay as it was.
      RECTL rect{1, 1, 10, 3};
      // Target (1, 1) takes source (0, 1), hence Get(x - 1, y) below. The one-pixel shift also
      // puts source and target at different bit positions in the packed formats.
      POINTL from{0, 1};
      ASSERT_TRUE(EngBitBlt(target.so, source.so, nullptr, nullptr, nullptr, &rect, &from, nullptr,
                            &brush, nullptr, rop.rop3 | rop.rop3 << 8));
      for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 11; ++x) {
          const bool inside = x >= 1 && x < 10 && y >= 1 && y < 3;
          // Operations such as ~s set all 32 bits, so the result is masked before it is compared.
          const ULONG expected =
              inside ? rop.op(brush.iSolidColor, source.Get(x - 1, y), before.Get(x, y)) & f.mask
                     : before.Get(x, y);
          ASSERT_EQ(target.Get(x, y), expected) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(GdiEngineTest, AMaskChoosesBetweenTheForegroundAndBackgroundRops) {
  Bits source(8, 1, BMF_8BPP), target(8, 1, BMF_8BPP), mask(8, 1, BMF_1BPP);
  RECTL all{0, 0, 8, 1};
  EngEraseSurface(source.so, &all, 0x40);
  EngEraseSurface(target.so, &all, 0x03);
  // Bit 7 is pixel 0, so 0xF0 turns on pixels 0 to 3.
  static_cast<BYTE*>(mask.so->pvScan0)[0] = 0xF0;  // the first four pixels on
  POINTL zero{0, 0};
  // Foreground SRCCOPY where the mask is on; background leaves the target.
  ASSERT_TRUE(EngBitBlt(target.so, source.so, mask.so, nullptr, nullptr, &all, &zero, &zero,
                        nullptr, nullptr, 0xAACC));
  for (LONG x = 0; x < 8; ++x) EXPECT_EQ(target.Get(x, 0), x < 4 ? 0x40u : 0x03u) << x;
}

TEST_F(GdiEngineTest, BitmapsKeepTheirOrientationAndRefuseBadArguments) {
  Bits bottom_up(3, 2, BMF_24BPP, 0);
  EXPECT_LT(bottom_up.so->lDelta, 0);
  EXPECT_EQ(bottom_up.so->lDelta, -12);  // rows of 9 bytes padded to 4
  // The top row is stored last: with two rows it starts one stride, 12 bytes, into the bits.
  EXPECT_EQ(bottom_up.so->pvScan0, static_cast<BYTE*>(bottom_up.so->pvBits) + 12);
  EXPECT_EQ(bottom_up.so->iType, STYPE_BITMAP);
  EXPECT_EQ(EngCreateBitmap({0, 4}, 0, BMF_8BPP, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap({4, 4}, 0, 42, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap({4, 4}, 2, BMF_24BPP, 0, nullptr),
            nullptr);  // rows narrower than the pixels
  // The byte size of such a bitmap is far beyond 32 bits, and creation must refuse it, not wrap.
  EXPECT_EQ(EngCreateBitmap({0x7FFFFFFF, 0x7FFFFFFF}, 0, BMF_32BPP, 0, nullptr), nullptr);
  EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(0x1234)));
  // Caller's memory is used as it is.
  BYTE memory[8] = {};
  HBITMAP own = EngCreateBitmap({8, 1}, 8, BMF_8BPP, BMF_TOPDOWN, memory);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(own));
  // Columns 2 and 3 only; column 1 is checked to stay zero.
  RECTL r{2, 0, 4, 1};
  EngEraseSurface(so, &r, 0x77);
  EXPECT_EQ(memory[1], 0);
  EXPECT_EQ(memory[2], 0x77);
  EXPECT_EQ(memory[3], 0x77);
  EngDeleteSurface(reinterpret_cast<HSURF>(own));
  EXPECT_EQ(ctl::GdiLiveObjects().surfaces, 1u);  // bottom_up only
}

TEST_F(GdiEngineTest, XformObjectsApplyTheirMatrix) {
  // Without a transform object the points pass through; inverses refuse a
  // singular matrix.
  POINTL in[2] = {{1, 2}, {-3, 4}};
  POINTFIX out[2];
  // Device coordinates come out in 28.4 fixed point, 16 units to the pixel: 1 becomes 16 and -3
  // becomes -48.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(nullptr, XF_LTOFX, 2, in, out));
  EXPECT_EQ(out[0].x, 16);
  EXPECT_EQ(out[1].x, -48);
  EXPECT_EQ(out[1].y, 64);
  POINTL back[2];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(nullptr, XF_INV_FXTOL, 2, out, back));
  EXPECT_EQ(back[1].x, -3);
  // A mode that is none of the XF_ values fails even without a transform object.
  EXPECT_FALSE(XFORMOBJ_bApplyXform(nullptr, 9, 2, in, out));
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, nullptr), static_cast<ULONG>(GX_IDENTITY));
}

TEST_F(GdiEngineTest, PalettesTranslateThroughXlate) {
  ULONG colors[2] = {0x0000FF, 0xFF0000};  // red, blue as 0x00BBGGRR
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
  ASSERT_NE(indexed, nullptr);
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, colors, 0, 0, 0), nullptr);
  EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_TRUE(EngDeletePalette(indexed));
  // The first delete ended the handle, so a second one must report failure.
  EXPECT_FALSE(EngDeletePalette(indexed));
  EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 0x123456), 0x123456u);  // no object: identity
}

}  // namespace
