#include "job/job_seams.h"

#include "render/clr_context.h"
#include "render/img.h"
#include "front/pdev.h"
#include "render/rc_classify.h"
#include "xl/rc_jpeg.h"
#include "utl.h"

namespace {

// What the fax side would free (a block of its own). The colour context,
// gray cache, image work and rotation buffer are the real ones.
int FreeFaxList(DFaxList** slot) {
  if (!slot) return -1;
  if (*slot) GlobalFree(*slot);
  *slot = nullptr;
  return 0;
}
int NewColorContext(Pdev* pdev, ColorContext** slot) {
  if (!pdev) return -1;
  return clr_CreateColorContext(slot, &pdev->settings, pdev->printerBlock, utl_GetResourceModule(),
                                pdev->printer) == 0
             ? 0
             : -1;
}
int FreeColorContext(ColorContext** slot) { return clr_FreeColorContext(slot); }
int NewGrayCache(Pdev*, LONG** slot) { return rc_NewGrayCache(slot) == 0 ? 0 : -1; }
int FreeGrayCache(LONG** slot) { return rc_FreeGrayCache(slot); }
int OpenImageWork(Pdev* pdev, ImageWork** work, ImageQueue** queue) {
  if (!pdev) return -1;
  return img_OpenImageWork(work, queue, &pdev->settings, pdev->printerBlock,
                           utl_GetResourceModule()) == 0
             ? 0
             : -1;
}
int CloseImageWork(ImageWork** work, ImageQueue** queue) { return img_CloseImageWork(work, queue); }
// The rotation buffer of images on turned pages.
int NewRotateBuffer(ImgRotateBuffer** slot) {
  if (!slot) return -1;
  *slot = img_NewRotateBuffer();
  return *slot ? 0 : -1;
}
int FreeRotateBuffer(ImgRotateBuffer** slot) {
  if (!slot) return -1;
  img_FreeRotateBuffer(*slot);
  *slot = nullptr;
  return 0;
}
void SelectFontTable(int) {}

constexpr JobSeams kDefaults{
    NewColorContext, FreeColorContext, NewGrayCache,     FreeGrayCache,   OpenImageWork,
    CloseImageWork,  NewRotateBuffer,  FreeRotateBuffer, SelectFontTable, FreeFaxList,
};

JobSeams g_seams = kDefaults;

}  // namespace

JobSeams* job_Seams() { return &g_seams; }

void job_ResetSeams() { g_seams = kDefaults; }
