// Page transforms and graphics-state levels. A page transform changes the
// coordinates a clip rectangle was given in, so the clip is forgotten
// before it is written (a page-sized clip stays page-sized).
#include "xl/xl_emit.h"
#include "xl/xl_ops.h"

using namespace xl;

namespace {

XlStateCache* ForgetClip(XlWriter* xw) {
  XlStateCache* c = xl_StateCache(xw);
  if (c && c->clipKind != kXlClipPage) c->clipKind = kXlClipUnknown;
  return c;
}

}  // namespace

// Whole turns taken off an angle beyond one turn, keeping its sign.
SHORT xl::NormalizedAngle(LONG angle) {
  LONGLONG a = angle;
  if (a < -360) {
    LONGLONG k = (-361 - a) / 360;
    a += 360 * (k + 1);
  } else if (a > 360) {
    LONGLONG k = (a - 361) / 360;
    a -= 360 * (k + 1);
  }
  return static_cast<SHORT>(a);
}

int xl_SetPageDefaultCTM(XlWriter* xw) {
  if (!ForgetClip(xw)) return -1;
  return Op(xw).End(op::SetPageDefaultCTM);
}

int xl_SetPageOrigin(XlWriter* xw, SHORT x, SHORT y) {
  if (!ForgetClip(xw)) return -1;
  return Op(xw).SInt16Xy(attr::PageOrigin, x, y).End(op::SetPageOrigin);
}

int xl_SetPageRotation(XlWriter* xw, LONG angle) {
  if (!ForgetClip(xw)) return -1;
  return Op(xw).SInt16(attr::PageAngle, NormalizedAngle(angle)).End(op::SetPageRotation);
}

int xl_SetPageScale(XlWriter* xw, FLOAT x, FLOAT y) {
  if (!ForgetClip(xw)) return -1;
  return Op(xw).Real32Xy(attr::PageScale, x, y).End(op::SetPageScale);
}

int xl_PushGS(XlWriter* xw) { return Op(xw).End(op::PushGS); }
int xl_PopGS(XlWriter* xw) { return Op(xw).End(op::PopGS); }
