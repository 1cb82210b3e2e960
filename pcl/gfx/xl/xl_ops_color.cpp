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
  // Both callers run this before they store the new space, since the test needs the old one. They
  // also run it before the write, so a failed write leaves both sources unknown and the next
  // source request is written rather than skipped.
  if (c->colorSpace != colorSpace) c->brush.kind = c->pen.kind = kXlSourceUnknown;
}

// The full palette size a palette of `length` bytes is padded to; 0 when
// it is too long. Both RGB spaces carry three bytes per entry, gray one.
DWORD PaddedPaletteSize(BYTE colorSpace, DWORD length) {
  // The sizes stand for 2, 16 and 256 entries. A gray palette of 10 bytes is padded to 16 and an
  // RGB one of 10 bytes to 48; 300 bytes become 768 in RGB but give 0 in gray. A length of 0 would
  // come back as the smallest size, so the caller handles an empty palette first.
  static constexpr DWORD kRgb[] = {6, 48, 768}, kGray[] = {2, 16, 256};
  const DWORD* sizes = colorSpace == eRGB || colorSpace == eSRGB ? kRgb : kGray;
  for (int i = 0; i < 3; ++i) {
    if (length <= sizes[i]) return sizes[i];
  }
  return 0;
}

// PaletteData: the palette, then zeros up to the padded size.
int PutPaddedPalette(XlWriter* xw, DWORD length, const BYTE* palette, DWORD padded) {
  static constexpr BYTE kZeros[kXlPaletteBytes] = {};
  // The head announces the padded count, so the two writes that follow must add up to exactly that
  // many bytes: for 10 bytes padded to 48, the palette and then 38 zeros. The attribute id comes
  // after its value.
  if (xl_PutUByteArrayHead(xw, static_cast<WORD>(padded)) != 0 ||
      xl_WriteBytes(xw, length, palette) != 0 || xl_WriteBytes(xw, padded - length, kZeros) != 0) {
    return -1;
  }
  return xl_PutAttrId(xw, attr::PaletteData);
}

// Like the gray and RGB writers below, this skips a request the cache already answers and updates
// the cache only after a successful write, so a request that failed is written again when
// repeated.
int SourceNull(XlWriter* xw, const Paint& p) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  XlPaintState& s = c->*p.state;
  if (s.kind == kXlSourceNull) return 0;
  if (Op(xw).UByte(p.nullAttr, 0).End(p.op) != 0) return -1;
  s.kind = kXlSourceNull;
  return 0;
}

int SourceGray(XlWriter* xw, const Paint& p, BYTE gray) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  XlPaintState& s = c->*p.state;
  if (s.kind == kXlSourceGray && s.gray == gray) return 0;
  if (Op(xw).UByte(attr::GrayLevel, gray).End(p.op) != 0) return -1;
  s.kind = kXlSourceGray;
  s.gray = gray;
  return 0;
}

int SourceRgb(XlWriter* xw, const Paint& p, BYTE r, BYTE g, BYTE b) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  XlPaintState& s = c->*p.state;
  const BYTE rgb[3] = {r, g, b};
  if (s.kind == kXlSourceRgb && std::memcmp(s.rgb, rgb, 3) == 0) return 0;
  if (Op(xw).UByteArray(attr::RGBColor, 3, rgb).End(p.op) != 0) return -1;
  s.kind = kXlSourceRgb;
  std::memcpy(s.rgb, rgb, 3);
  return 0;
}

// Writes the selection without touching the cache; SelectPattern and RastPattern each record the
// result in their own way.
int SourcePattern(XlWriter* xw, const Paint& p, SHORT id, SHORT originX, SHORT originY,
                  WORD destWidth, WORD destHeight) {
  Op o(xw);
  o.SInt16(attr::PatternSelectID, id);
  // The origin goes out when either part is non-zero, so (0, 5) is written as a pair. A
  // destination size needs both parts: 0 by 100 counts as no size and is left out.
  if (originX || originY) o.SInt16Xy(attr::PatternOrigin, originX, originY);
  if (destWidth && destHeight) o.UInt16Xy(attr::NewDestinationSize, destWidth, destHeight);
  return o.End(p.op);
}

// Selecting a pattern by hand leaves the cache unable to say which source
// the printer has: the next solid or pattern request must be written.
int SelectPattern(XlWriter* xw, const Paint& p, SHORT id, SHORT originX, SHORT originY,
                  WORD destWidth, WORD destHeight) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  if (SourcePattern(xw, p, id, originX, originY, destWidth, destHeight) != 0) return -1;
  (c->*p.state).kind = kXlSourceUnknown;
  return 0;
}

// Compares against the copy RastPattern left in the cache. The lengths are capped before memcmp so
// that a long pattern is not compared past the end of the buffers. The kind must still be a
// pattern, which fails once another source was set, a pattern was selected by hand or the colour
// space changed.
bool SamePattern(const XlPaintState& s, const XlRastPattern& rp) {
  const DWORD paletteHeld = std::min(rp.paletteLength, kXlPaletteBytes);
  const DWORD dataHeld = std::min(rp.dataLength, kXlPatternDataBytes);
  return s.patternColorSpace == rp.colorSpace && s.patternPaletteLength == rp.paletteLength &&
         (rp.paletteLength == 0 || (s.patternPaletteDepth == rp.paletteDepth &&
                                    std::memcmp(s.patternPalette, rp.palette, paletteHeld) == 0)) &&
         s.kind == kXlSourcePattern && s.patternDataLength == rp.dataLength &&
         (dataHeld == 0 || std::memcmp(s.patternData, rp.data, dataHeld) == 0);
}

int RastPattern(XlWriter* xw, const Paint& p, const XlRastPattern* rp) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c || !rp || (rp->paletteLength && !rp->palette) || (rp->dataLength && !rp->data)) {
    return -1;
  }
  XlPaintState& s = c->*p.state;
  if (SamePattern(s, *rp)) return 0;

  int r = rp->paletteLength ? xl_SetColorSpacePalette(xw, rp->colorSpace, rp->paletteDepth,
                                                      rp->paletteLength, rp->palette)
                            : xl_SetColorSpace(xw, rp->colorSpace);
  if (r != 0 ||
      xl_BeginRastPattern(xw, rp->colorMapping, rp->colorDepth, rp->sourceWidth, rp->sourceHeight,
                          rp->destWidth, rp->destHeight, rp->patternId, rp->persistence) != 0 ||
      xl_ReadRastPatternData(xw, 0, rp->sourceHeight, rp->compressMode, rp->padBytes,
                             rp->dataLength, rp->data) != 0 ||
      xl_EndRastPattern(xw) != 0 ||
      SourcePattern(xw, p, rp->patternId, rp->originX, rp->originY, 0, 0) != 0) {
    return -1;
  }

  // Recorded last, because setting the colour space above may have marked this source unknown. The
  // other one of brush and pen then stays unknown.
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

int xl_SetColorSpace(XlWriter* xw, BYTE colorSpace) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  // The space alone is not enough: with a palette still held, the operator must go out again
  // without one to drop it.
  if (c->colorSpace == colorSpace && c->paletteLength == 0) return 0;
  ForgetSourcesOnNewSpace(c, colorSpace);
  if (Op(xw).UByte(attr::ColorSpace, colorSpace).End(op::SetColorSpace) != 0) return -1;
  c->colorSpace = colorSpace;
  c->paletteLength = 0;
  return 0;
}

int xl_SetColorSpacePalette(XlWriter* xw, BYTE colorSpace, BYTE paletteDepth, DWORD paletteLength,
                            const BYTE* palette) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c || (paletteLength && !palette)) return -1;
  // An empty palette is a colour space without one; the cache tells the
  // two apart by the length alone.
  if (paletteLength == 0) return xl_SetColorSpace(xw, colorSpace);
  // Sizing comes before the write, so a palette too long for its space is refused with the cache
  // unchanged. It also bounds the length to 768 bytes, which fits the WORD it is stored in.
  const DWORD padded = PaddedPaletteSize(colorSpace, paletteLength);
  if (padded == 0) return -1;
  if (c->colorSpace == colorSpace && c->paletteDepth == paletteDepth &&
      c->paletteLength == paletteLength && std::memcmp(c->palette, palette, paletteLength) == 0) {
    return 0;
  }
  ForgetSourcesOnNewSpace(c, colorSpace);
  if (Op(xw)
          .UByte(attr::ColorSpace, colorSpace)
          .UByte(attr::PaletteDepth, paletteDepth)
          .Step([&] { return PutPaddedPalette(xw, paletteLength, palette, padded); })
          .End(op::SetColorSpace) != 0) {
    return -1;
  }
  c->colorSpace = colorSpace;
  c->paletteDepth = paletteDepth;
  // The unpadded length is kept, so a repeat of the same call matches. Palettes of 10 and 12 bytes
  // differ here although both are padded to 48 in RGB.
  c->paletteLength = static_cast<WORD>(paletteLength);
  std::memcpy(c->palette, palette, paletteLength);
  return 0;
}

int xl_SetBrushSourceNull(XlWriter* xw) { return SourceNull(xw, kBrush); }
int xl_SetBrushSourceGray(XlWriter* xw, BYTE gray) { return SourceGray(xw, kBrush, gray); }
int xl_SetBrushSourceRgb(XlWriter* xw, BYTE r, BYTE g, BYTE b) {
  return SourceRgb(xw, kBrush, r, g, b);
}
int xl_SetBrushSourcePattern(XlWriter* xw, SHORT patternId, SHORT originX, SHORT originY,
                             WORD destWidth, WORD destHeight) {
  return SelectPattern(xw, kBrush, patternId, originX, originY, destWidth, destHeight);
}
int xl_SetPenSourceNull(XlWriter* xw) { return SourceNull(xw, kPen); }
int xl_SetPenSourceGray(XlWriter* xw, BYTE gray) { return SourceGray(xw, kPen, gray); }
int xl_SetPenSourceRgb(XlWriter* xw, BYTE r, BYTE g, BYTE b) {
  return SourceRgb(xw, kPen, r, g, b);
}
int xl_SetPenSourcePattern(XlWriter* xw, SHORT patternId, SHORT originX, SHORT originY,
                           WORD destWidth, WORD destHeight) {
  return SelectPattern(xw, kPen, patternId, originX, originY, destWidth, destHeight);
}
int xl_SetBrushRastPattern(XlWriter* xw, const XlRastPattern* pattern) {
  return RastPattern(xw, kBrush, pattern);
}
int xl_SetPenRastPattern(XlWriter* xw, const XlRastPattern* pattern) {
  return RastPattern(xw, kPen, pattern);
}
