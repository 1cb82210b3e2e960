/*
 * Forwards the vector drawing code's requests to the image, classification and colour modules,
 * adding the arguments that are fixed for three-byte pixels or taken from the device context.
 */
#include "render/vec_calls.h"

#include "front/pdev.h"
#include "render/clr_context.h"
#include "render/img.h"
#include "render/rc_classify.h"

int vec_FlushPageImages(Pdev* pdev, int engineAllowed) {
  return img_FlushPageImages(pdev, engineAllowed);
}

int vec_ClassifyColor(LONG* grayCache, Pdev* pdev, const BYTE* pixels, DWORD width, DWORD rows) {
  return rc_ClassifyImageColor(grayCache, pdev, pixels, width, rows, nullptr, 0, RC_IMAGE_DIRECT,
                               24);
}

int vec_ConvertObjectColor(ColorContext* colorContext, LONG* grayCache, Pdev* pdev,
                           const BYTE* pixels, BYTE* out, DWORD width, DWORD rows, int objectKind) {
  // `pdev` is read just below, and the sizes narrow to WORD there: a width of 0x10000 would become
  // 0.
  if (!pdev || width > 0xFFFF || rows > 0xFFFF) return -1;
  return clr_ConvertObjectColor(colorContext, grayCache, pdev, &pdev->settings, pdev->printerBlock,
                                pixels, out, static_cast<WORD>(width), static_cast<WORD>(rows),
                                objectKind);
}
