/*
 * Supplies the job engine's call table with thin adapters over the colour, gray cache and image
 * routines, turning a failed creation into -1. The table is one global, so a replaced slot holds
 * for all callers until job_ResetSeams copies the defaults back.
 */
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
int FreeBlock(void** slot) {
  // The block must have come from GlobalAlloc. Clearing the slot lets a second call pass without
  // freeing again.
  if (!slot) return -1;
  if (*slot) GlobalFree(*slot);
  *slot = nullptr;
  return 0;
}
int NewColorContext(Pdev* pdev, void** slot) {
  if (!pdev) return -1;
  return clr_CreateColorContext(slot, reinterpret_cast<SettingsBuffer*>(pdev->settings),
                                reinterpret_cast<PrinterData*>(pdev->printerBlock),
                                utl_GetResourceModule(), pdev->printer) == 0
             ? 0
             : -1;
}
int FreeColorContext(void** slot) { return clr_FreeColorContext(slot); }
int NewGrayCache(Pdev*, void** slot) { return rc_NewGrayCache(slot) == 0 ? 0 : -1; }
int FreeGrayCache(void** slot) { return rc_FreeGrayCache(slot); }
int OpenImageWork(Pdev* pdev, void** work, void** queue) {
  if (!pdev) return -1;
  return img_OpenImageWork(work, queue, reinterpret_cast<SettingsBuffer*>(pdev->settings),
                           reinterpret_cast<PrinterData*>(pdev->printerBlock),
                           utl_GetResourceModule()) == 0
             ? 0
             : -1;
}
int CloseImageWork(void** work, void** queue) { return img_CloseImageWork(work, queue); }
// The rotation buffer of images on turned pages.
int NewRotateBuffer(void** slot) {
  // The slot is overwritten without a look at its old content, so a buffer still held there has to
  // be freed first.
  if (!slot) return -1;
  *slot = img_NewRotateBuffer();
  return *slot ? 0 : -1;
}
int FreeRotateBuffer(void** slot) {
  if (!slot) return -1;
  img_FreeRotateBuffer(static_cast<ImgRotateBuffer*>(*slot));
  *slot = nullptr;
  return 0;
}
void SelectFontTable(int) {}

// The entries are matched to the JobSeams fields by position. Several share one signature, so two
// swapped entries would still compile.
constexpr JobSeams kDefaults{
    NewColorContext, FreeColorContext, NewGrayCache,     FreeGrayCache,   OpenImageWork,
    CloseImageWork,  NewRotateBuffer,  FreeRotateBuffer, SelectFontTable, FreeBlock,
};

JobSeams g_seams = kDefaults;

}  // namespace

// Callers get the live table, so writing a slot through this pointer takes effect at the next
// call.
JobSeams* job_Seams() { return &g_seams; }

void job_ResetSeams() { g_seams = kDefaults; }
