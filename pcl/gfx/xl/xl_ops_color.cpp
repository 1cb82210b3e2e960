// Colour space, palettes, and the sources of the brush and the pen,
// including raster patterns made the current source.
#include "xl/xl_emit.h"
#include "xl/xl_ops.h"

#include <algorithm>
#include <cstring>

using namespace xl;

namespace {

// The brush and the pen differ only in their operator, their null
// attribute and their cache fields.
struct Paint {
  BYTE op;
  WORD nullAttr;
  XlPaintState XlStateCache::*state;
};
constexpr Paint kBrush{op::SetBrushSource, attr::NullBrush, &XlStateCache::brush};
constexpr Paint kPen{op::SetPenSource, attr::NullPen, &XlStateCache::pen};

// A new colour space makes the printer's sources meaningless to us.
void ForgetSourcesOnNewSpace(XlStateCache* c, BYTE colorSpace) {
  if (c->colorSpace != colorSpace) c->brush.kind = c->pen.kind = kXlSourceUnknown;
}

// The full palette size a palette of `length` bytes is padded to; 0 when
// it is too long. Both RGB spaces carry three bytes per entry, gray one.
DWORD PaddedPaletteSize(BYTE colorSpace, DWORD length) {
  static constexpr DWORD kRgb[] = {6, 48, 768}, kGray[] = {2, 16, 256};
  const DWORD* sizes = colorSpace == eRGB || colorSpace == eSRGB ? kRgb : kGray;
  for (int i = 0; i < 3; ++i) {
    if (length <= sizes[i]) return sizes[i];
  }
  return 0;
}

// PaletteData: the palette, then zeros up to the padded size.
int PutPaddedPalette(Pdev* pdev, DWORD length, const BYTE* palette, DWORD padded) {
  static constexpr BYTE kZeros[kXlPaletteBytes] = {};
  if (xl_PutUByteArrayHead(pdev, static_cast<WORD>(padded)) != 0 ||
      xl_WriteBytes(pdev, length, palette) != 0 ||
      xl_WriteBytes(pdev, padded - length, kZeros) != 0) {
    return -1;
  }
  return xl_PutAttrId(pdev, attr::PaletteData);
}

int SourceNull(Pdev* pdev, const Paint& p) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c) return -1;
  XlPaintState& s = c->*p.state;
  if (s.kind == kXlSourceNull) return 0;
  if (Op(pdev).UByte(p.nullAttr, 0).End(p.op) != 0) return -1;
  s.kind = kXlSourceNull;
  return 0;
}

int SourceGray(Pdev* pdev, const Paint& p, BYTE gray) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c) return -1;
  XlPaintState& s = c->*p.state;
  if (s.kind == kXlSourceGray && s.gray == gray) return 0;
  if (Op(pdev).UByte(attr::GrayLevel, gray).End(p.op) != 0) return -1;
  s.kind = kXlSourceGray;
  s.gray = gray;
  return 0;
}

int SourceRgb(Pdev* pdev, const Paint& p, BYTE r, BYTE g, BYTE b) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c) return -1;
  XlPaintState& s = c->*p.state;
  const BYTE rgb[3] = {r, g, b};
  if (s.kind == kXlSourceRgb && std::memcmp(s.rgb, rgb, 3) == 0) return 0;
  if (Op(pdev).UByteArray(attr::RGBColor, 3, rgb).End(p.op) != 0) return -1;
  s.kind = kXlSourceRgb;
  std::memcpy(s.rgb, rgb, 3);
  return 0;
}

int SourcePattern(Pdev* pdev, const Paint& p, SHORT id, SHORT originX, SHORT originY,
                  WORD destWidth, WORD destHeight) {
  Op o(pdev);
  o.SInt16(attr::PatternSelectID, id);
  if (originX || originY) o.SInt16Xy(attr::PatternOrigin, originX, originY);
  if (destWidth && destHeight) o.UInt16Xy(attr::NewDestinationSize, destWidth, destHeight);
  return o.End(p.op);
}

// Selecting a pattern by hand leaves the cache unable to say which source
// the printer has: the next solid or pattern request must be written.
int SelectPattern(Pdev* pdev, const Paint& p, SHORT id, SHORT originX, SHORT originY,
                  WORD destWidth, WORD destHeight) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c) return -1;
  if (SourcePattern(pdev, p, id, originX, originY, destWidth, destHeight) != 0) return -1;
  (c->*p.state).kind = kXlSourceUnknown;
  return 0;
}

bool SamePattern(const XlPaintState& s, const XlRastPattern& rp) {
  const DWORD paletteHeld = std::min(rp.paletteLength, kXlPaletteBytes);
  const DWORD dataHeld = std::min(rp.dataLength, kXlPatternDataBytes);
  return s.patternColorSpace == rp.colorSpace && s.patternPaletteLength == rp.paletteLength &&
         (rp.paletteLength == 0 || (s.patternPaletteDepth == rp.paletteDepth &&
                                    std::memcmp(s.patternPalette, rp.palette, paletteHeld) == 0)) &&
         s.kind == kXlSourcePattern && s.patternDataLength == rp.dataLength &&
         (dataHeld == 0 || std::memcmp(s.patternData, rp.data, dataHeld) == 0);
}

int RastPattern(Pdev* pdev, const Paint& p, const XlRastPattern* rp) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c || !rp || (rp->paletteLength && !rp->palette) || (rp->dataLength && !rp->data)) {
    return -1;
  }
  XlPaintState& s = c->*p.state;
  if (SamePattern(s, *rp)) return 0;

  int r = rp->paletteLength ? xl_SetColorSpacePalette(pdev, rp->colorSpace, rp->paletteDepth,
                                                      rp->paletteLength, rp->palette)
                            : xl_SetColorSpace(pdev, rp->colorSpace);
  if (r != 0 ||
      xl_BeginRastPattern(pdev, rp->colorMapping, rp->colorDepth, rp->sourceWidth, rp->sourceHeight,
                          rp->destWidth, rp->destHeight, rp->patternId, rp->persistence) != 0 ||
      xl_ReadRastPatternData(pdev, 0, rp->sourceHeight, rp->compressMode, rp->padBytes,
                             rp->dataLength, rp->data) != 0 ||
      xl_EndRastPattern(pdev) != 0 ||
      SourcePattern(pdev, p, rp->patternId, rp->originX, rp->originY, 0, 0) != 0) {
    return -1;
  }

  s.kind = kXlSourcePattern;
  s.patternColorSpace = rp->colorSpace;
  if (rp->paletteLength > kXlPaletteBytes) {
    s.patternPaletteLength = 0xFFFF;
  } else {
    s.patternPaletteLength = static_cast<WORD>(rp->paletteLength);
    if (rp->paletteLength) {
      s.patternPaletteDepth = rp->paletteDepth;
      std::memcpy(s.patternPalette, rp->palette, rp->paletteLength);
    }
  }
  if (rp->dataLength > kXlPatternDataBytes) {
    s.patternDataLength = 0;  // never matches a pattern with data
  } else {
    s.patternDataLength = static_cast<WORD>(rp->dataLength);
    if (rp->dataLength) std::memcpy(s.patternData, rp->data, rp->dataLength);
  }
  return 0;
}

}  // namespace

int xl_SetColorSpace(Pdev* pdev, BYTE colorSpace) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c) return -1;
  if (c->colorSpace == colorSpace && c->paletteLength == 0) return 0;
  ForgetSourcesOnNewSpace(c, colorSpace);
  if (Op(pdev).UByte(attr::ColorSpace, colorSpace).End(op::SetColorSpace) != 0) return -1;
  c->colorSpace = colorSpace;
  c->paletteLength = 0;
  return 0;
}

int xl_SetColorSpacePalette(Pdev* pdev, BYTE colorSpace, BYTE paletteDepth, DWORD paletteLength,
                            const BYTE* palette) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c || (paletteLength && !palette)) return -1;
  // An empty palette is a colour space without one; the cache tells the
  // two apart by the length alone.
  if (paletteLength == 0) return xl_SetColorSpace(pdev, colorSpace);
  const DWORD padded = PaddedPaletteSize(colorSpace, paletteLength);
  if (padded == 0) return -1;
  if (c->colorSpace == colorSpace && c->paletteDepth == paletteDepth &&
      c->paletteLength == paletteLength && std::memcmp(c->palette, palette, paletteLength) == 0) {
    return 0;
  }
  ForgetSourcesOnNewSpace(c, colorSpace);
  if (Op(pdev)
          .UByte(attr::ColorSpace, colorSpace)
          .UByte(attr::PaletteDepth, paletteDepth)
          .Step([&] { return PutPaddedPalette(pdev, paletteLength, palette, padded); })
          .End(op::SetColorSpace) != 0) {
    return -1;
  }
  c->colorSpace = colorSpace;
  c->paletteDepth = paletteDepth;
  c->paletteLength = static_cast<WORD>(paletteLength);
  std::memcpy(c->palette, palette, paletteLength);
  return 0;
}

int xl_SetBrushSourceNull(Pdev* pdev) { return SourceNull(pdev, kBrush); }
int xl_SetBrushSourceGray(Pdev* pdev, BYTE gray) { return SourceGray(pdev, kBrush, gray); }
int xl_SetBrushSourceRgb(Pdev* pdev, BYTE r, BYTE g, BYTE b) {
  return SourceRgb(pdev, kBrush, r, g, b);
}
int xl_SetBrushSourcePattern(Pdev* pdev, SHORT patternId, SHORT originX, SHORT originY,
                             WORD destWidth, WORD destHeight) {
  return SelectPattern(pdev, kBrush, patternId, originX, originY, destWidth, destHeight);
}
int xl_SetPenSourceNull(Pdev* pdev) { return SourceNull(pdev, kPen); }
int xl_SetPenSourceGray(Pdev* pdev, BYTE gray) { return SourceGray(pdev, kPen, gray); }
int xl_SetPenSourceRgb(Pdev* pdev, BYTE r, BYTE g, BYTE b) {
  return SourceRgb(pdev, kPen, r, g, b);
}
int xl_SetPenSourcePattern(Pdev* pdev, SHORT patternId, SHORT originX, SHORT originY,
                           WORD destWidth, WORD destHeight) {
  return SelectPattern(pdev, kPen, patternId, originX, originY, destWidth, destHeight);
}
int xl_SetBrushRastPattern(Pdev* pdev, const XlRastPattern* pattern) {
  return RastPattern(pdev, kBrush, pattern);
}
int xl_SetPenRastPattern(Pdev* pdev, const XlRastPattern* pattern) {
  return RastPattern(pdev, kPen, pattern);
}
