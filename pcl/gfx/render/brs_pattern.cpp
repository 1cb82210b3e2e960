// Hatches, 1-bit and colour patterns and the see-through stamp as PCL XL
// raster patterns; patterns of one colour become solid colours.
#include "render/brs_brush.h"

#include "ddmid.h"
#include "job/job_access.h"
#include "front/pdev.h"
#include "render/pth_path.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Raster patterns live for the page; the brush and the pen keep one each.
constexpr SHORT kBrushPatternId = 1;
constexpr SHORT kPenPatternId = 2;
constexpr BYTE kPagePattern = 1;

// The see-through stamp's dots, one byte a row.
constexpr BYTE kStampRows[8] = {0xBB, 0xBB, 0xEE, 0xEE, 0xBB, 0xBB, 0xEE, 0xEE};

constexpr BYTE kBlack[3] = {0, 0, 0};
constexpr BYTE kWhite[3] = {255, 255, 255};

// Rows are padded to whole 32-bit words: widths 1 to 32 take 4 bytes, width 33 takes 8.
DWORD MonoRowBytes(LONG width) { return ((static_cast<DWORD>(width) + 31) / 32) * 4; }

// Bit x of a 1-bit row (column 0 in the high bit of the first byte).
int BitAt(const BYTE* row, LONG x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

// The first bit of the pattern when every pixel has it, else -1.
int UniformBit(LONG width, LONG height, const BYTE* bits) {
  const DWORD stride = MonoRowBytes(width);
  const int first = BitAt(bits, 0);
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) {
      if (BitAt(bits + static_cast<size_t>(y) * stride, x) != first) return -1;
    }
  }
  return first;
}

// Device size of a pattern side: setting 20 x pixels x pattern-pixel size
// / 1200, at least 1 and within 16 bits.
WORD DeviceSize(Pdev* pdev, LONG pixels, int full) {
  // The product is formed in 64 bits so that large patterns do not overflow, and the fraction is
  // dropped. With setting 600, 16 pixels and a scale of 2 the side is 600 x 16 x 2 / 1200 = 16. A
  // result of 0 is raised to 1 so the pattern keeps a size.
  const LONGLONG size = static_cast<LONGLONG>(job_GetSettingWord(pdev, DDMID_PRINT_QUALITY)) *
                        pixels * pth_DashScale(pdev, full) / 1200;
  return static_cast<WORD>(std::clamp<LONGLONG>(size, 1, 0xFFFF));
}

// Size, device size, lifetime and origin (the low 16 bits of the brush
// origin) of a pattern.
void Place(Pdev* pdev, LONG width, LONG height, int full, const POINTL* origin, XlRastPattern* rp) {
  // The casts cut to 16 bits without a check; the two public senders have already refused sides
  // above 0xFFFF. An origin outside the signed range wraps, so 40000 becomes -25536. Colour and
  // data members are left to the caller.
  rp->sourceWidth = static_cast<WORD>(width);
  rp->sourceHeight = static_cast<WORD>(height);
  rp->destWidth = DeviceSize(pdev, width, full);
  rp->destHeight = DeviceSize(pdev, height, full);
  rp->persistence = kPagePattern;
  rp->originX = origin ? static_cast<SHORT>(origin->x & 0xFFFF) : 0;
  rp->originY = origin ? static_cast<SHORT>(origin->y & 0xFFFF) : 0;
}

// Turns the writer's 0 for success into this module's 1. BRS_BOTH must be split up before this
// point, since any use other than BRS_PEN goes to the brush.
int SendRast(Pdev* pdev, int use, XlRastPattern* rp) {
  if (use == BRS_PEN) {
    rp->patternId = kPenPatternId;
    return xl_SetPenRastPattern(pdev_Xl(pdev), rp) == 0 ? 1 : 0;
  }
  rp->patternId = kBrushPatternId;
  return xl_SetBrushRastPattern(pdev_Xl(pdev), rp) == 0 ? 1 : 0;
}

// Pattern and source share one mode, 0 for opaque and 1 for transparent. If the first write fails
// the second is not tried.
int TxModes(Pdev* pdev, BYTE mode) {
  return xl_SetPatternTxMode(pdev_Xl(pdev), mode) == 0 &&
                 xl_SetSourceTxMode(pdev_Xl(pdev), mode) == 0
             ? 1
             : 0;
}

// Used when a transparent pattern consists of background only: with a null source the pen or brush
// paints nothing and the destination stays as it is.
int NoSource(Pdev* pdev, int use) {
  if (!TxModes(pdev, 0)) return 0;
  const int r =
      use == BRS_PEN ? xl_SetPenSourceNull(pdev_Xl(pdev)) : xl_SetBrushSourceNull(pdev_Xl(pdev));
  return r == 0 ? 1 : 0;
}

// Goes back to opaque first, because an earlier transparent pattern may have left mode 1 in force.
int Solid(Pdev* pdev, int use, const BYTE* bgr) {
  return TxModes(pdev, 0) && brs_SetSolidColor(pdev, bgr, use, BRS_GRAPHICS) ? 1 : 0;
}

bool SamePixels(const BYTE* a, const BYTE* b) { return std::memcmp(a, b, 3) == 0; }

// 24-bit pattern rows (blue, green, red, each row padded to 4 bytes)
// without their padding.
std::vector<BYTE> PackedRgbRows(const RealizedBrush* rb) {
  // For a width of 3 the stride is 12 bytes and the pixels fill 9, so 3 bytes are dropped from
  // each row. The caller relies on this: it finds pixel i at byte 3 x i and sends the data with a
  // padding of 1.
  const DWORD stride = ((static_cast<DWORD>(rb->width) * 24 + 31) / 32) * 4;
  const DWORD row = static_cast<DWORD>(rb->width) * 3;
  const BYTE* bits = reinterpret_cast<const BYTE*>(rb) + sizeof(RealizedBrush);
  std::vector<BYTE> packed(static_cast<size_t>(row) * rb->height);
  for (LONG y = 0; y < rb->height; ++y) {
    std::memcpy(packed.data() + static_cast<size_t>(y) * row,
                bits + static_cast<size_t>(y) * stride, row);
  }
  return packed;
}

int SendDirectPattern(Pdev* pdev, int use, const POINTL* origin, const RealizedBrush* rb) {
  std::vector<BYTE> pixels = PackedRgbRows(rb);
  const size_t count = static_cast<size_t>(rb->width) * rb->height;
  bool uniform = true;
  // Pixel 0 is the reference, so a 1 x 1 pattern counts as uniform without a comparison.
  for (size_t i = 1; i < count && uniform; ++i)
    uniform = SamePixels(pixels.data(), pixels.data() + 3 * i);
  if (uniform) return Solid(pdev, use, pixels.data());

  // Sized for three bytes a pixel, the larger of the two answers. A gray answer fills only the
  // first third, which is why the data length below differs by kind.
  std::vector<BYTE> out(pixels.size());
  const int kind = brs_ConvertSolid(pdev, pdev->grayCache, pdev->colorContext, pixels.data(),
                                    static_cast<DWORD>(rb->width), static_cast<DWORD>(rb->height),
                                    out.data(), BRS_GRAPHICS);
  if (!kind) return 0;
  XlRastPattern rp{};
  if (kind == BRS_COLOR) {
    // The pipeline answers in blue, green, red order, while the eRGB data sent here starts with
    // red.
    for (size_t i = 0; i < count; ++i) std::swap(out[3 * i], out[3 * i + 2]);
    rp.colorSpace = xl::eRGB;
    rp.dataLength = static_cast<DWORD>(out.size());
  } else {
    rp.colorSpace = xl::eGray;
    rp.dataLength = static_cast<DWORD>(count);
  }
  rp.colorMapping = xl::eDirectPixel;
  rp.colorDepth = xl::e8Bit;
  Place(pdev, rb->width, rb->height, 1, origin, &rp);
  rp.padBytes = 1;
  rp.data = out.data();
  return SendRast(pdev, use, &rp);
}

int SendIndexedPattern(Pdev* pdev, int use, const POINTL* origin, const RealizedBrush* rb) {
  const DWORD bits = rb->format == BMF_1BPP ? 1 : rb->format == BMF_4BPP ? 4 : 8;
  const DWORD entries = 1u << bits;
  // A table longer than the index range is cut off, and in a shorter one the remaining palette
  // entries stay black from the zero fill.
  const DWORD used = std::min(rb->tableCount, entries);
  if (used == 0) return 0;  // no colours to paint the indexes with
  const ULONG* table =
      reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(rb) + rb->tablePosition);
  std::vector<BYTE> palette(static_cast<size_t>(entries) * 3, 0);
  for (DWORD i = 0; i < used; ++i) {
    palette[3 * i] = static_cast<BYTE>(table[i]);
    palette[3 * i + 1] = static_cast<BYTE>(table[i] >> 8);
    palette[3 * i + 2] = static_cast<BYTE>(table[i] >> 16);
  }
  bool uniform = true;
  // Compares the table's colours and not the pixels. A pattern that uses one index throughout but
  // has a table of differing colours is still sent as a pattern.
  for (DWORD i = 1; i < used && uniform; ++i)
    uniform = SamePixels(palette.data(), palette.data() + 3 * i);
  if (uniform) return Solid(pdev, use, palette.data());

  std::vector<BYTE> out(palette.size());
  // The whole palette is converted as one row of pixels, so all entries come out as the same kind,
  // gray or colour.
  const int kind = brs_ConvertSolid(pdev, pdev->grayCache, pdev->colorContext, palette.data(),
                                    entries, 1, out.data(), BRS_GRAPHICS);
  if (!kind) return 0;
  XlRastPattern rp{};
  if (kind == BRS_COLOR) {
    for (DWORD i = 0; i < entries; ++i) std::swap(out[3 * i], out[3 * i + 2]);
    rp.colorSpace = xl::eRGB;
    rp.paletteLength = entries * 3;
  } else {
    rp.colorSpace = xl::eGray;
    rp.paletteLength = entries;
  }
  rp.paletteDepth = xl::e8Bit;
  rp.palette = out.data();
  rp.colorMapping = xl::eIndexedPixel;
  rp.colorDepth = bits == 1 ? xl::e1Bit : bits == 4 ? xl::e4Bit : xl::e8Bit;
  Place(pdev, rb->width, rb->height, 1, origin, &rp);
  rp.padBytes = 4;
  // The rows go out as they lie in the realisation, padded to 4 bytes, which padBytes has to
  // match. Ten pixels of 4 bits need (40 + 31) / 32 = 2 words, so 8 bytes a row.
  rp.dataLength =
      ((static_cast<DWORD>(rb->width) * bits + 31) / 32) * 4 * static_cast<DWORD>(rb->height);
  rp.data = reinterpret_cast<const BYTE*>(rb) + sizeof(RealizedBrush);
  return SendRast(pdev, use, &rp);
}

}  // namespace

int brs_HatchBits(ULONG hatch, BYTE* rows) {
  // The caller's buffer is left untouched on failure, so a result of -1 must be checked before the
  // rows are used.
  if (!rows || hatch >= HS_DDI_MAX) return -1;
  for (int r = 0; r < 16; ++r) {
    // Columns of the line in this row; bit 0 draws.
    bool line[16] = {};
    const bool horizontal = hatch == HS_HORIZONTAL || hatch == HS_CROSS;
    const bool vertical = hatch == HS_VERTICAL || hatch == HS_CROSS;
    const bool forward = hatch == HS_FDIAGONAL || hatch == HS_DIAGCROSS;
    const bool backward = hatch == HS_BDIAGONAL || hatch == HS_DIAGCROSS;
    if (horizontal && (r == 7 || r == 8)) std::fill(std::begin(line), std::end(line), true);
    if (vertical) line[7] = line[8] = true;
    // Lines are two pixels wide, and the second pixel wraps around the edge so that neighbouring
    // tiles join. In row 15 the forward diagonal draws columns 15 and 0.
    if (forward) line[r] = line[(r + 1) % 16] = true;
    if (backward) line[15 - r] = line[(16 - r) % 16] = true;
    WORD bitsRow = 0xFFFF;
    for (int c = 0; c < 16; ++c) {
      // Starts from all ones and clears the drawn columns. The vertical hatch clears columns 7 and
      // 8, which turns 0xFFFF into 0xFE7F and gives the bytes FE and 7F.
      if (line[c]) bitsRow &= static_cast<WORD>(~(0x8000 >> c));
    }
    rows[4 * r] = static_cast<BYTE>(bitsRow >> 8);
    rows[4 * r + 1] = static_cast<BYTE>(bitsRow);
    rows[4 * r + 2] = rows[4 * r + 3] = 0xFF;
  }
  return 0;
}

int brs_SendMonoPattern(Pdev* pdev, int use, int mode, const BYTE* first, const BYTE* second,
                        const POINTL* origin, LONG width, LONG height, const BYTE* bits,
                        int scaleKind) {
  if (!pdev || !first || !second || !bits || width <= 0 || height <= 0 || width > 0xFFFF ||
      height > 0xFFFF) {
    return 0;
  }
  // The pen goes first, and if it fails the brush is not tried. A pen already set is not undone
  // when the brush fails.
  if (use == BRS_BOTH) {
    return brs_SendMonoPattern(pdev, BRS_PEN, mode, first, second, origin, width, height, bits,
                               scaleKind) &&
                   brs_SendMonoPattern(pdev, BRS_BRUSH, mode, first, second, origin, width, height,
                                       bits, scaleKind)
               ? 1
               : 0;
  }
  if (use != BRS_PEN && use != BRS_BRUSH) return 0;
  const bool transparent = mode == BRS_TRANSPARENT;
  // Equal colours make a solid only in opaque mode; a transparent pattern must still leave its
  // background open.
  if (!transparent && SamePixels(first, second)) return Solid(pdev, use, first);
  const int uniform = UniformBit(width, height, bits);
  if (uniform >= 0) {
    // Bit 1 is the background here: a pattern made of it alone paints nothing, and one of bit 0
    // alone is simply the first colour.
    if (transparent) return uniform == 1 ? NoSource(pdev, use) : Solid(pdev, use, first);
    return Solid(pdev, use, uniform == 0 ? first : second);
  }
  if (!TxModes(pdev, transparent ? 1 : 0)) return 0;

  // Both colours converted together, so that they come out of one kind.
  BYTE in[6], out[6] = {};
  std::memcpy(in, first, 3);
  std::memcpy(in + 3, transparent ? kWhite : second, 3);
  // In transparent mode only the first pixel is converted, so the second output entry holds no
  // usable colour and is set to white by hand in both branches below.
  const int kind = brs_ConvertSolid(pdev, pdev->grayCache, pdev->colorContext, in,
                                    transparent ? 1 : 2, 1, out, BRS_GRAPHICS);
  if (!kind) return 0;
  BYTE palette[6] = {};
  XlRastPattern rp{};
  if (kind == BRS_GRAY) {
    palette[0] = out[0];
    palette[1] = transparent ? 255 : out[1];
    // White is the see-through colour: a white first colour stays visible.
    if (transparent && palette[0] == 255) palette[0] = 254;
    rp.colorSpace = xl::eGray;
    rp.paletteLength = 2;
  } else {
    for (int i = 0; i < 2; ++i) {
      palette[3 * i] = out[3 * i + 2];
      palette[3 * i + 1] = out[3 * i + 1];
      palette[3 * i + 2] = out[3 * i];
    }
    // Only a first colour with all three parts at 255 would be taken for the background, so only
    // that one is lowered to 254. Yellow (255, 255, 0) stays unchanged.
    if (transparent) {
      palette[3] = palette[4] = palette[5] = 255;
      if (palette[0] == 255 && palette[1] == 255 && palette[2] == 255)
        palette[0] = palette[1] = palette[2] = 254;
    }
    rp.colorSpace = xl::eRGB;
    rp.paletteLength = 6;
  }
  rp.paletteDepth = xl::e8Bit;
  rp.palette = palette;
  rp.colorMapping = xl::eIndexedPixel;
  rp.colorDepth = xl::e1Bit;
  Place(pdev, width, height, scaleKind == 1 ? 0 : 1, origin, &rp);
  rp.padBytes = 4;
  // A 16 x 16 hatch gives 4 x 16 = 64 bytes, exactly the buffer brs_SendHatch fills.
  rp.dataLength = MonoRowBytes(width) * static_cast<DWORD>(height);
  rp.data = bits;
  return SendRast(pdev, use, &rp);
}

int brs_SendHatch(Pdev* pdev, int use, int mode, const BYTE* first, const BYTE* second,
                  ULONG hatch) {
  BYTE rows[64];
  if (brs_HatchBits(hatch, rows) != 0) return 0;
  // Without an origin the hatch is anchored at 0, 0, whatever the brush origin is. The last
  // argument selects the hatch scale.
  return brs_SendMonoPattern(pdev, use, mode, first, second, nullptr, 16, 16, rows, 1);
}

int brs_SendColorPattern(Pdev* pdev, int use, const POINTL* origin, const RealizedBrush* rb) {
  if (!pdev || !rb || rb->width <= 0 || rb->height <= 0 || rb->width > 0xFFFF ||
      rb->height > 0xFFFF)
    return 0;
  if (use == BRS_BOTH) {
    return brs_SendColorPattern(pdev, BRS_PEN, origin, rb) &&
                   brs_SendColorPattern(pdev, BRS_BRUSH, origin, rb)
               ? 1
               : 0;
  }
  if (use != BRS_PEN && use != BRS_BRUSH) return 0;
  // Both pattern kinds are opaque, so a transparent mode left by an earlier 1-bit pattern has to
  // be cleared before either is sent.
  if (!TxModes(pdev, 0)) return 0;
  switch (rb->format) {
    case BMF_24BPP:
      return SendDirectPattern(pdev, use, origin, rb);
    case BMF_1BPP:
    case BMF_4BPP:
    case BMF_8BPP:
      return SendIndexedPattern(pdev, use, origin, rb);
    default:
      return 0;
  }
}

// The first pass must come before the stamp pass. It ANDs black dots on white into the
// destination, which clears the dots and keeps the rest. The stamp pass then ORs the colour on
// black, which fills the cleared dots and again keeps the rest. The raster operation stays set
// afterwards.
int brs_SetTransparentStamp(Pdev* pdev, int use, const BYTE* bgr, int stampPass) {
  if (!pdev || !bgr) return 0;
  BYTE rows[32] = {};
  // One pattern byte starts each 4-byte row; the other three are padding, as brs_SendMonoPattern
  // expects for a width of 8.
  for (int r = 0; r < 8; ++r) rows[4 * r] = kStampRows[r];
  if (stampPass) {
    if (xl_SetROP(pdev_Xl(pdev), 0xFA) != 0) return 0;
    // A black stamp makes both colours equal and is sent as solid black. ORing black changes
    // nothing, so the dots stay black from the first pass.
    return brs_SendMonoPattern(pdev, use, BRS_OPAQUE, bgr, kBlack, nullptr, 8, 8, rows, -1);
  }
  if (xl_SetROP(pdev_Xl(pdev), 0xA0) != 0) return 0;
  return brs_SendMonoPattern(pdev, use, BRS_OPAQUE, kBlack, kWhite, nullptr, 8, 8, rows, -1);
}
