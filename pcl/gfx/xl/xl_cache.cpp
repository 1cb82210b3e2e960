#include "xl/xl_cache.h"

#include "xl/xl_writer.h"

#include <cstring>

XlStateCache* xl_StateCache(XlWriter* xw) { return xw ? &xw->state : nullptr; }

namespace {

// The fields a page start resets; palettes, pattern bytes, the gray level,
// the clip rectangle and the dash entries are kept, as the unknown kinds
// and lengths beside them keep them from matching.
void ResetPaint(XlPaintState& p) {
  p.kind = kXlSourceUnknown;
  p.patternColorSpace = 0xFF;
  p.patternPaletteLength = 0;
  p.rgb[0] = p.rgb[1] = p.rgb[2] = 0;
}

}  // namespace

void xl_ResetStateCache(XlWriter* xw) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return;
  c->colorSpace = 0xFF;
  c->paletteLength = 0;
  ResetPaint(c->brush);
  ResetPaint(c->pen);
  c->clipKind = kXlClipUnknown;
  c->clipMode = 0xFF;
  c->clipRegion = 0xFF;
  c->fillMode = 0xFF;
  c->miterWhole = -1;
  c->miterReal = -1.0f;
  c->lineCap = 0xFF;
  c->lineJoin = 0xFF;
  c->dashCount = -1;
  c->penWidth = -1;
  c->patternTxMode = 0xFF;
  c->sourceTxMode = 0xFF;
  c->rop3 = -1;
  xl_InvalidateFontState(xw);
}

void xl_InvalidateFontState(XlWriter* xw) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return;
  c->fontStateUnknown = 1;
  c->charAngle = 0;
  c->charScale[0] = c->charScale[1] = 1.0f;
  c->charShear[0] = c->charShear[1] = 0.0f;
  c->charBold = 0.0f;
  c->charSubMode = 0;
  c->writingMode = 0;
  std::memset(c->fontName, 0, sizeof c->fontName);
  std::strcpy(c->fontName, "No Font");
  c->charSize = 0.0f;
  c->symbolSet = 0;
}
