// Fill mode, line attributes, pen width, raster operation and transfer
// modes: state the printer keeps, written only when it changes.
#include "xl/xl_emit.h"
#include "xl/xl_ops.h"

#include <cmath>
#include <cstring>

using namespace xl;

// The field is passed as a pointer to member, so one routine serves many one-byte states. The
// cache is updated only after the operator went out; storing the value first would make a retry
// after a failure look redundant and be skipped.
int xl::CachedUByte(XlWriter* xw, BYTE XlStateCache::*field, WORD id, BYTE value, BYTE op) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  if (c->*field == value) return 0;
  if (Op(xw).UByte(id, value).End(op) != 0) return -1;
  c->*field = value;
  return 0;
}

int xl_SetFillMode(XlWriter* xw, BYTE fillMode) {
  return CachedUByte(xw, &XlStateCache::fillMode, attr::FillMode, fillMode, op::SetFillMode);
}

int xl_SetLineCap(XlWriter* xw, BYTE lineCap) {
  return CachedUByte(xw, &XlStateCache::lineCap, attr::LineCapStyle, lineCap, op::SetLineCap);
}

int xl_SetLineJoin(XlWriter* xw, BYTE lineJoin) {
  return CachedUByte(xw, &XlStateCache::lineJoin, attr::LineJoinStyle, lineJoin, op::SetLineJoin);
}

// Shares attr::TxMode with xl_SetSourceTxMode; the operator tells the printer which of the two is
// meant, and the cache keeps them in separate fields.
int xl_SetPatternTxMode(XlWriter* xw, BYTE txMode) {
  return CachedUByte(xw, &XlStateCache::patternTxMode, attr::TxMode, txMode, op::SetPatternTxMode);
}

int xl_SetSourceTxMode(XlWriter* xw, BYTE txMode) {
  return CachedUByte(xw, &XlStateCache::sourceTxMode, attr::TxMode, txMode, op::SetSourceTxMode);
}

// MiterLength takes only ubyte and uint16: the smaller that holds it.
int xl_SetMiterLimit(XlWriter* xw, WORD miterLength) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  if (c->miterWhole == miterLength) return 0;
  Op o(xw);
  if (miterLength <= 0xFF) {
    o.UByte(attr::MiterLength, static_cast<BYTE>(miterLength));
  } else {
    o.UInt16(attr::MiterLength, miterLength);
  }
  if (o.End(op::SetMiterLimit) != 0) return -1;
  c->miterWhole = miterLength;
  c->miterReal = -1.0f;
  return 0;
}

// The printer takes whole limits only: the nearest one from 1 to 65535
// (0 would select the printer's default instead).
int xl_SetMiterLimitReal(XlWriter* xw, FLOAT miterLength) {
  WORD whole = 1;
  if (miterLength >= 65535.0f) {
    whole = 65535;
  } else if (miterLength > 1.0f) {  // also keeps NaN at 1
    // lround takes halves away from zero: 2.5 becomes 3, while 1.2 becomes 1. The bounds were
    // tested first, so the result is at most 65535 and fits a WORD.
    whole = static_cast<WORD>(std::lround(miterLength));
  }
  return xl_SetMiterLimit(xw, whole);
}

int xl_SetLineDashSolid(XlWriter* xw) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  // A dash count of 0 stands for a solid line; xl_SetLineDash refuses that count, so the two
  // states cannot be mixed up. The old dashes and offset stay in the cache but no longer match,
  // since the count differs.
  if (c->dashCount == 0) return 0;
  if (Op(xw).UByte(attr::SolidLine, 0).End(op::SetLineDash) != 0) return -1;
  c->dashCount = 0;
  return 0;
}

int xl_SetLineDash(XlWriter* xw, WORD count, const WORD* dashes, SHORT offset) {
  XlStateCache* c = xl_StateCache(xw);
  // The count is bounded before the cache is compared or filled, so neither memcmp nor memcpy runs
  // past the dash array.
  if (!c || count == 0 || count > kXlDashEntries || !dashes) return -1;
  if (c->dashCount == count && c->dashOffset == offset &&
      std::memcmp(c->dash, dashes, count * sizeof(WORD)) == 0) {
    return 0;
  }
  Op o(xw);
  o.UInt16Array(attr::LineDashStyle, count, dashes);
  // The printer does not wrap a uint16 offset: a negative one goes signed.
  if (offset < 0) {
    o.SInt16(attr::DashOffset, offset);
  } else if (offset > 0) {
    o.UInt16(attr::DashOffset, static_cast<WORD>(offset));
  }
  if (o.End(op::SetLineDash) != 0) return -1;
  c->dashOffset = offset;
  c->dashCount = count;
  std::memcpy(c->dash, dashes, count * sizeof(WORD));
  return 0;
}

int xl_SetPenWidth(XlWriter* xw, WORD penWidth) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  if (c->penWidth == penWidth) return 0;
  if (Op(xw).UInt16(attr::PenWidth, penWidth).End(op::SetPenWidth) != 0) return -1;
  c->penWidth = penWidth;
  return 0;
}

int xl_SetROP(XlWriter* xw, BYTE rop3) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  if (c->rop3 == rop3) return 0;
  if (Op(xw).UByte(attr::ROP3, rop3).End(op::SetROP) != 0) return -1;
  c->rop3 = rop3;
  return 0;
}
