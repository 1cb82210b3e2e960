// The clip: replaced by the current path, set to a rectangle, or reset to
// the page.
#include "xl/xl_emit.h"
#include "xl/xl_ops.h"

using namespace xl;

int xl_SetClipReplace(XlWriter* xw, BYTE clipRegion) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  if (Op(xw).UByte(attr::ClipRegion, clipRegion).End(op::SetClipReplace) != 0) return -1;
  c->clipKind = kXlClipPath;
  c->clipRegion = clipRegion;
  return 0;
}

int xl_SetClipRectangle(XlWriter* xw, BYTE clipRegion, const RECTL* rect) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c || !rect) return -1;
  if (c->clipKind == kXlClipRectangle && c->clipRegion == clipRegion &&
      c->clipRect.left == rect->left && c->clipRect.top == rect->top &&
      c->clipRect.right == rect->right && c->clipRect.bottom == rect->bottom) {
    return 0;
  }
  POINTL corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  int r = WithFit(xw, 2, corners, [&] {
    return Op(xw)
        .UByte(attr::ClipRegion, clipRegion)
        .Box(attr::BoundingBox, static_cast<SHORT>(corners[0].x), static_cast<SHORT>(corners[0].y),
             static_cast<SHORT>(corners[1].x), static_cast<SHORT>(corners[1].y))
        .End(op::SetClipRectangle);
  });
  if (r != 0) return -1;
  // The printer keeps the clip in device space, so moving the page back
  // around it does not change it.
  c->clipKind = kXlClipRectangle;
  c->clipRegion = clipRegion;
  c->clipRect = *rect;
  return 0;
}

int xl_SetClipToPage(XlWriter* xw) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  if (c->clipKind == kXlClipPage) return 0;
  if (Op(xw).End(op::SetClipToPage) != 0) return -1;
  c->clipKind = kXlClipPage;
  return 0;
}

int xl_SetClipMode(XlWriter* xw, BYTE clipMode) {
  return CachedUByte(xw, &XlStateCache::clipMode, attr::ClipMode, clipMode, op::SetClipMode);
}
