// The blit engine: every bit-block transfer on the printer surface meets in
// img_BlitDispatch, which sorts it by its ROP4 into nothing to draw, a
// black or white rectangle, a rectangle filled with the brush, an image, or
// a call handed back to the engine to be split into calls the driver takes.
#include "render/img.h"

#include "render/brs_brush.h"
#include "render/img_seams.h"
#include "job/job_life.h"
#include "front/pdev.h"
#include "front/pdev_api.h"
#include "render/pth_path.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include <algorithm>
#include <iterator>

namespace {

// Both bytes hold the same ROP3, so img_BlitDispatch takes it as an image that needs no mask. 0xCC
// is also the one ROP3 for which img_DrawImage allows JPEG.
constexpr ROP4 kSourceCopy = 0xCCCC;

// A ROP3 ignores the source when bits 0 and 1 equal bits 2 and 3, and bits 4 and 5 equal bits 6
// and 7, which gives 16 codes. These are 13 of them, doubled so that foreground and background
// agree; 0x00, 0xFF and 0xAA have their own cases in img_BlitDispatch.
constexpr WORD kBrushFills[] = {0x0505, 0x0A0A, 0x0F0F, 0x5050, 0x5555, 0x5A5A, 0x5F5F,
                                0xA0A0, 0xA5A5, 0xAFAF, 0xF0F0, 0xF5F5, 0xFAFA};

BOOL InvalidArgument() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

Pdev* PdevOf(SURFOBJ* surface) {
  return surface ? reinterpret_cast<Pdev*>(surface->dhpdev) : nullptr;
}

// Subtracts in 64 bits because the span of two LONGs can exceed a LONG, and drops the sign so that
// a mirrored rectangle measures like an upright one: left 100 and right 40 give 60. Longer spans
// are capped at 0x7FFFFFFF.
SIZEL SizeOf(const RECTL& r) {
  const LONGLONG w = static_cast<LONGLONG>(r.right) - r.left,
                 h = static_cast<LONGLONG>(r.bottom) - r.top;
  return SIZEL{static_cast<LONG>(std::min<LONGLONG>(w < 0 ? -w : w, 0x7FFFFFFF)),
               static_cast<LONG>(std::min<LONGLONG>(h < 0 ? -h : h, 0x7FFFFFFF))};
}

// The clip of a fill: a rectangle reaching outside a single-rectangle clip
// is drawn cut to it under the page clip; anything else under the clip.
// Answers false when the clip could not be sent; *cut tells that the rect
// must be cut to the clip's bounds.
bool FillClip(Pdev* pdev, CLIPOBJ* clip, const SIZEL& size, const RECTL& rect, bool* cut) {
  *cut = img_RectNeedsClip(&size, clip, &rect) != FALSE;
  // With *cut set no clip object is sent, so PaintRect must be given the same flag to do the
  // cutting itself.
  return pth_ApplyClip(pdev, *cut ? nullptr : clip, &rect) == 1;
}

BOOL PaintRect(Pdev* pdev, CLIPOBJ* clip, RECTL rect, bool cut) {
  if (cut) img_ClipRectToBounds(clip, &rect, &rect);
  img_NormalizeRect(&rect, rect.left, rect.top, rect.right, rect.bottom);
  if (rect.right <= rect.left || rect.bottom <= rect.top) return TRUE;  // nothing left to paint
  return xl_NewPath(pdev_Xl(pdev)) == 0 && xl_Rectangle(pdev_Xl(pdev), &rect) == 0 ? TRUE : FALSE;
}

// The ROP is folded into the colour: 0xFFFF becomes white and 0x0000 black, painted as a plain
// opaque pattern.
BOOL SolidFill(Pdev* pdev, CLIPOBJ* clip, const RECTL* target, const SIZEL& size, ROP4 rop4) {
  // Images queued earlier lie beneath this fill, so they must reach the stream before it.
  if (img_FlushPageImages(pdev, 1) != 0) return FALSE;
  RECTL rect;
  img_NormalizeRect(&rect, target->left, target->top, target->right, target->bottom);
  bool cut = false;
  if (!FillClip(pdev, clip, size, rect, &cut)) return FALSE;
  const BYTE level = rop4 == 0xFFFF ? 0xFF : 0x00;
  const BYTE bgr[3] = {level, level, level};
  BYTE out[3] = {};
  // A negative kind is a failure. Kind 2 is gray and uses out[0] alone; otherwise out holds blue,
  // green, red and is passed on in reverse order.
  const int kind = img_ConvertObjectColor(pdev, bgr, out);
  if (kind < 0) return FALSE;
  // The statuses are ORed together, so one test below catches a failure of any call, though the
  // later calls still run after it.
  int r = 0;
  if (kind == 2) {
    r |= xl_SetColorSpace(pdev_Xl(pdev), xl::eGray);
    r |= xl_SetBrushSourceGray(pdev_Xl(pdev), out[0]);
  } else {
    r |= xl_SetColorSpace(pdev_Xl(pdev), xl::eRGB);
    r |= xl_SetBrushSourceRgb(pdev_Xl(pdev), out[2], out[1], out[0]);
  }
  r |= xl_SetPenSourceNull(pdev_Xl(pdev));
  r |= xl_SetFillMode(pdev_Xl(pdev), xl::eEvenOdd);
  // 0xF0 copies the pattern and ignores what is already on the page.
  r |= xl_SetROP(pdev_Xl(pdev), 0xF0);
  r |= xl_SetPatternTxMode(pdev_Xl(pdev), xl::eOpaque);
  r |= xl_SetSourceTxMode(pdev_Xl(pdev), xl::eOpaque);
  if (r != 0) return FALSE;
  return PaintRect(pdev, clip, rect, cut);
}

// Keeps the order of SolidFill (flush, clip, brush, rectangle), but leaves the ROP to
// brs_SelectBrush. A null origin counts as 0,0.
BOOL BrushFill(Pdev* pdev, CLIPOBJ* clip, const RECTL* target, const SIZEL& size, BRUSHOBJ* brush,
               const POINTL* brushOrigin, ROP4 rop4) {
  if (img_FlushPageImages(pdev, 1) != 0) return FALSE;
  RECTL rect;
  img_NormalizeRect(&rect, target->left, target->top, target->right, target->bottom);
  bool cut = false;
  if (!FillClip(pdev, clip, size, rect, &cut)) return FALSE;
  const POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
  if (brs_SelectBrush(pdev, BRS_BRUSH, &origin, brush, rop4) != 1) return FALSE;
  if (xl_SetPenSourceNull(pdev_Xl(pdev)) != 0 || xl_SetFillMode(pdev_Xl(pdev), xl::eEvenOdd) != 0)
    return FALSE;
  return PaintRect(pdev, clip, rect, cut);
}

// Compares all 16 bits, so 0xAAF0 does not match although 0xF0F0 is in the table.
bool IsBrushFill(ROP4 rop4) {
  return std::find(std::begin(kBrushFills), std::end(kBrushFills), rop4) != std::end(kBrushFills);
}

BOOL HandToEngine(Pdev* pdev, SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                  XLATEOBJ* xlate, RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint,
                  BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
  // The queued images come before this call in page order, so they go out before the engine starts
  // drawing.
  if (img_FlushPageImages(pdev, 1) != 0) return FALSE;
  return EngBitBlt(target, source, mask, clip, xlate, targetRect, sourcePoint, maskPoint, brush,
                   brushOrigin, rop4);
}

}  // namespace

// The coordinates come by value, so a rectangle can be normalised from its own fields, as
// PaintRect does.
void img_NormalizeRect(RECTL* rect, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (!rect) return;
  rect->left = std::min(x1, x2);
  rect->right = std::max(x1, x2);
  rect->top = std::min(y1, y2);
  rect->bottom = std::max(y1, y2);
}

// True only for a single-rectangle clip, an unscaled transfer (the rectangle measures the same as
// size) and a rectangle that crosses the bounds. With bounds 0 to 100, a rectangle from 90 to 110
// answers TRUE, while one from 0 to 100 fits exactly and answers FALSE.
BOOL img_RectNeedsClip(const SIZEL* size, const CLIPOBJ* clip, const RECTL* rect) {
  if (!size || !clip || !rect || clip->iDComplexity != DC_RECT) return FALSE;
  const SIZEL own = SizeOf(*rect);
  if (own.cx != size->cx || own.cy != size->cy) return FALSE;
  const RECTL& b = clip->rclBounds;
  return rect->left < b.left || rect->top < b.top || rect->right > b.right ||
         rect->bottom > b.bottom;
}

// Works on a copy, so in and out may be the same rectangle. A null or DC_TRIVIAL clip leaves the
// coordinates as they were.
void img_ClipRectToBounds(const CLIPOBJ* clip, RECTL* out, const RECTL* in) {
  if (!out || !in) return;
  RECTL r = *in;
  if (clip && clip->iDComplexity != DC_TRIVIAL) {
    r.left = std::max(r.left, clip->rclBounds.left);
    r.top = std::max(r.top, clip->rclBounds.top);
    r.right = std::min(r.right, clip->rclBounds.right);
    r.bottom = std::min(r.bottom, clip->rclBounds.bottom);
  }
  *out = r;
}

// Mind the sense of the answer: 0 is for the ROPs that read the source but not the pattern, such
// as 0xCC, and 1 is for the rest, including 0xB8 and source-free codes such as 0x55. img_DrawImage
// selects the caller's brush only on 1.
int img_RopIsSourceOnly(BYTE rop3) {
  switch (rop3) {
    case 0x11:
    case 0x22:
    case 0x33:
    case 0x44:
    case 0x66:
    case 0x77:
    case 0x88:
    case 0x99:
    case 0xBB:
    case 0xCC:
    case 0xDD:
    case 0xEE:
      return 0;
    default:
      return 1;
  }
}

// Answers 0 when the queue is empty or absent, or was sent, and -1 when it failed. After -1 the
// job is already aborted, so callers just stop. The engine has to succeed on the page before the
// queued images are emitted.
int img_FlushPageImages(Pdev* pdev, int engineAllowed) {
  auto* queue = pdev ? pdev->imageQueue : nullptr;
  if (!queue || queue->count == 0) return 0;
  if (img_RunEngineOnPage(pdev, engineAllowed) == 0 && img_EmitQueuedImages(pdev) == 1) return 0;
  // The page would print with holes and its images out of order: the job
  // fails instead.
  img_QueueClear(queue);
  job_AbortDoc(pdev);
  return -1;
}

// The checks run in a fixed order: arguments, then a job that has already failed, then the page
// setup that must precede drawing. Only then is the ROP4 looked at.
BOOL img_BlitDispatch(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* xlate, RECTL* targetRect, const RECTL* sourceSize,
                      POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                      ROP4 rop4) {
  Pdev* pdev = PdevOf(target);
  if (!pdev || !targetRect || !sourceSize || !pdev_IsValid(pdev)) return InvalidArgument();
  if (pdev->documentFlags & PDEV_JOB_FAILED) return FALSE;
  if (job_PreparePageForDrawing(pdev) != 0) return FALSE;
  rop4 &= 0xFFFF;
  const SIZEL size = SizeOf(*sourceSize);
  // The low byte applies where the mask is 1 and the high byte where it is 0. 0xAAF0 therefore
  // paints the brush under the mask's 1 bits and leaves the page alone elsewhere.
  const BYTE foreground = static_cast<BYTE>(rop4), background = static_cast<BYTE>(rop4 >> 8);
  switch (rop4) {
    case 0x0000:
    case 0xFFFF:
      return SolidFill(pdev, clip, targetRect, size, rop4);
    case 0xAAA0:
    case 0xAAF0:
      if (mask) {
        return HandToEngine(pdev, target, source, mask, clip, xlate, targetRect, sourcePoint,
                            maskPoint, brush, brushOrigin, rop4);
      }
      return BrushFill(pdev, clip, targetRect, size, brush, brushOrigin, rop4);
    // 0xAA keeps the destination, so nothing is drawn, but the queued images are still sent and
    // their failure is reported.
    case 0xAAAA:
      return img_FlushPageImages(pdev, 1) == 0 ? TRUE : FALSE;
    // Without a mask but with a brush this counts as done. Otherwise the bytes 0xAA and 0xCC
    // differ, and the call goes to the engine below.
    case 0xCCAA:
      if (!mask && brush) return TRUE;
      break;
    default:
      if (IsBrushFill(rop4))
        return BrushFill(pdev, clip, targetRect, size, brush, brushOrigin, rop4);
      break;
  }
  // Two different ROP3s need the mask to choose between them. When they are equal the mask cannot
  // change the result, so the image path below does without it.
  if (foreground != background) {
    return HandToEngine(pdev, target, source, mask, clip, xlate, targetRect, sourcePoint, maskPoint,
                        brush, brushOrigin, rop4);
  }
  const int bits = source ? img_FormatBits(source->iBitmapFormat) : 0;
  img_PrepareImageColor(pdev, size.cx, size.cy, bits, foreground);
  return img_DrawImage(pdev, clip, source, &size, sourcePoint, targetRect, xlate, brush,
                       brushOrigin, 2, foreground);
}

// The target rectangle also serves as the source size, which makes the transfer one to one.
BOOL img_BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                POINTL* brushOrigin, ROP4 rop4) {
  if (!target || !targetRect) return InvalidArgument();
  return img_BlitDispatch(target, source, mask, clip, xlate, targetRect, targetRect, sourcePoint,
                          maskPoint, brush, brushOrigin, rop4);
}

BOOL img_StretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                       XLATEOBJ* xlate, COLORADJUSTMENT*, POINTL* halftoneOrigin, RECTL* targetRect,
                       RECTL* sourceRect, POINTL* maskPoint, ULONG, BRUSHOBJ* brush, ROP4 rop4) {
  if (!target || !sourceRect) return InvalidArgument();
  // The source rectangle may have its edges swapped, so the start is its smaller corner; the
  // dispatcher takes only the size from the rectangle. The halftone origin is passed on as the
  // brush origin.
  POINTL from{std::min(sourceRect->left, sourceRect->right),
              std::min(sourceRect->top, sourceRect->bottom)};
  return img_BlitDispatch(target, source, mask, clip, xlate, targetRect, sourceRect, &from,
                          maskPoint, brush, halftoneOrigin, rop4);
}

BOOL img_StretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* targetRect,
                    RECTL* sourceRect, POINTL* maskPoint, ULONG mode) {
  return img_StretchBltROP(target, source, mask, clip, xlate, adjustment, halftoneOrigin,
                           targetRect, sourceRect, maskPoint, mode, nullptr, kSourceCopy);
}

BOOL img_CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                  RECTL* targetRect, POINTL* sourcePoint) {
  if (!target || !source || !targetRect) return InvalidArgument();
  // GDI reading back from the device: the driver keeps no pixels, so the
  // bitmap gets white.
  if (source->iType != STYPE_BITMAP) return EngEraseSurface(target, targetRect, 0xFFFFFFFF);
  // The source is known to be a bitmap here, so a target that is not the device surface is
  // refused.
  if (target->iType != STYPE_DEVICE) return InvalidArgument();
  return img_BlitDispatch(target, source, nullptr, clip, xlate, targetRect, targetRect, sourcePoint,
                          nullptr, nullptr, nullptr, kSourceCopy);
}
