#include "job_seams.h"

#include "clr_context.h"
#include "pdev.h"
#include "rc_classify.h"
#include "rc_jpeg.h"
#include "utl.h"

namespace {

// Job objects whose pieces are not built yet (the rotation buffer): a small
// block each, so that what the engine creates it must also free. The colour
// context, gray cache and image work are the real ones.
int NewBlock(void** slot) {
  if (!slot) return -1;
  *slot = GlobalAlloc(GPTR, 16);
  return *slot ? 0 : -1;
}
int FreeBlock(void** slot) {
  if (!slot) return -1;
  if (*slot) GlobalFree(*slot);
  *slot = nullptr;
  return 0;
}
int NewColorContext(Pdev* pdev, void** slot) {
  if (!pdev) return -1;
  return clr_CreateColorContext(slot, reinterpret_cast<SettingsBuffer*>(pdev->settings),
                                reinterpret_cast<PrinterData*>(pdev->printerBlock), utl_GetResourceModule(),
                                pdev->printer) == 0
             ? 0
             : -1;
}
int FreeColorContext(void** slot) { return clr_FreeColorContext(slot); }
int NewGrayCache(Pdev*, void** slot) { return rc_NewGrayCache(slot) == 0 ? 0 : -1; }
int FreeGrayCache(void** slot) { return rc_FreeGrayCache(slot); }
int OpenImageWork(Pdev* pdev, void** work, void** queue) {
  if (!pdev) return -1;
  return img_OpenImageWork(work, queue, reinterpret_cast<SettingsBuffer*>(pdev->settings),
                           reinterpret_cast<PrinterData*>(pdev->printerBlock), utl_GetResourceModule()) == 0
             ? 0
             : -1;
}
int CloseImageWork(void** work, void** queue) { return img_CloseImageWork(work, queue); }
void SelectFontTable(int) {}

constexpr JobSeams kDefaults{
    NewColorContext, FreeColorContext, NewGrayCache,    FreeGrayCache,   OpenImageWork,
    CloseImageWork,  NewBlock,         FreeBlock,       SelectFontTable, FreeBlock,
};

JobSeams g_seams = kDefaults;

}  // namespace

JobSeams* job_Seams() { return &g_seams; }

void job_ResetSeams() { g_seams = kDefaults; }
