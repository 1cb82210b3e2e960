// Fill mode, line attributes, pen width, raster operation and transfer
// modes: state the printer keeps, written only when it changes.
#include "xl_emit.h"
#include "xl_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace xl;

int xl::CachedUByte(Pdev* pdev, BYTE XlStateCache::*field, WORD id, BYTE value, BYTE op) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c) return -1;
  if (c->*field == value) return 0;
  if (Op(pdev).UByte(id, value).End(op) != 0) return -1;
  c->*field = value;
  return 0;
}

int xl_SetFillMode(Pdev* pdev, BYTE fillMode) {
  return CachedUByte(pdev, &XlStateCache::fillMode, attr::FillMode, fillMode, op::SetFillMode);
}

int xl_SetLineCap(Pdev* pdev, BYTE lineCap) {
  return CachedUByte(pdev, &XlStateCache::lineCap, attr::LineCapStyle, lineCap, op::SetLineCap);
}

int xl_SetLineJoin(Pdev* pdev, BYTE lineJoin) {
  return CachedUByte(pdev, &XlStateCache::lineJoin, attr::LineJoinStyle, lineJoin,
                     op::SetLineJoin);
}

int xl_SetPatternTxMode(Pdev* pdev, BYTE txMode) {
  return CachedUByte(pdev, &XlStateCache::patternTxMode, attr::TxMode, txMode,
                     op::SetPatternTxMode);
}

int xl_SetSourceTxMode(Pdev* pdev, BYTE txMode) {
  return CachedUByte(pdev, &XlStateCache::sourceTxMode, attr::TxMode, txMode,
                     op::SetSourceTxMode);
}

int xl_SetMiterLimit(Pdev* pdev, WORD miterLength) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c) return -1;
  if (c->miterWhole == miterLength) return 0;
  if (Op(pdev).UInt16(attr::MiterLength, miterLength).End(op::SetMiterLimit) != 0) return -1;
  c->miterWhole = miterLength;
  c->miterReal = -1.0f;
  return 0;
}

int xl_SetMiterLimitReal(Pdev* pdev, FLOAT miterLength) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c) return -1;
  if (miterLength >= 0.0f && miterLength <= 65535.0f && miterLength == std::floor(miterLength)) {
    return xl_SetMiterLimit(pdev, static_cast<WORD>(miterLength));
  }
  if (c->miterReal == miterLength) return 0;
  if (Op(pdev).Real32(attr::MiterLength, miterLength).End(op::SetMiterLimit) != 0) return -1;
  c->miterReal = miterLength;
  c->miterWhole = -1;
  return 0;
}

int xl_SetLineDashSolid(Pdev* pdev) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c) return -1;
  if (c->dashCount == 0) return 0;
  if (Op(pdev).UByte(attr::SolidLine, 0).End(op::SetLineDash) != 0) return -1;
  c->dashCount = 0;
  return 0;
}

int xl_SetLineDash(Pdev* pdev, WORD count, const WORD* dashes, SHORT offset) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c || count == 0 || !dashes) return -1;
  const DWORD held = std::min<DWORD>(count, kXlDashEntries);
  if (c->dashCount == count && c->dashOffset == offset &&
      std::memcmp(c->dash, dashes, held * sizeof(WORD)) == 0) {
    return 0;
  }
  Op o(pdev);
  o.UInt16Array(attr::LineDashStyle, count, dashes);
  if (offset != 0) o.UInt16(attr::DashOffset, static_cast<WORD>(offset));
  if (o.End(op::SetLineDash) != 0) return -1;
  c->dashOffset = offset;
  if (count <= kXlDashEntries) {
    c->dashCount = count;
    std::memcpy(c->dash, dashes, held * sizeof(WORD));
  } else {
    c->dashCount = -1;  // too long to hold: never matches
  }
  return 0;
}

int xl_SetPenWidth(Pdev* pdev, WORD penWidth) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c) return -1;
  if (c->penWidth == penWidth) return 0;
  if (Op(pdev).UInt16(attr::PenWidth, penWidth).End(op::SetPenWidth) != 0) return -1;
  c->penWidth = penWidth;
  return 0;
}

int xl_SetROP(Pdev* pdev, BYTE rop3) {
  XlStateCache* c = xl_StateCache(pdev);
  if (!c) return -1;
  if (c->rop3 == rop3) return 0;
  if (Op(pdev).UByte(attr::ROP3, rop3).End(op::SetROP) != 0) return -1;
  c->rop3 = rop3;
  return 0;
}
