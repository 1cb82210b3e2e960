// The image path's calls into the outside colour engine. They live in a
// file of their own so that a test executable can link its own in their
// place: to queue images for the engine, or to make a page's run fail.
#include "render/img.h"

#include "front/pdev.h"
#include "render/clr_context.h"

int img_ImageFlushMode(Pdev* pdev) {
  ColorContext* context = pdev ? pdev->colorContext : nullptr;
  return context ? clr_ImageFlushMode(context) : 3;
}

int img_RunEngineOnPage(Pdev* pdev, int allowed) {
  // Without a colour context no bitmap waits for the engine.
  if (!pdev || !pdev->colorContext) return 0;
  return clr_RunEngineOnPage(pdev->colorContext, pdev->imageQueue, allowed);
}
