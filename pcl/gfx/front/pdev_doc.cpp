// The document and page calls: the job engine's bracket around a document
// (start, logical pages, end or abort), the Pdev flags that let the drawing
// calls through, and the move of a running job to the Pdev GDI makes when
// the application resets its device context.
#include <platform/win32.h>

#include "description/dm.h"
#include "ddmid.h"
#include "front/gfx_forms.h"
#include "job/job_life.h"
#include "job/job_settings.h"
#include "front/pdev_api.h"
#include "render/img.h"
#include "render/pth_path.h"
#include "render/txt_text.h"
#include "xl/xl_matrix.h"

#include <cstring>
#include <initializer_list>

namespace {

// Copies the settings snapshot taken when the old job's output began.
bool CarrySnapshot(Pdev* oldPdev, Pdev* newPdev) {
  if (oldPdev->settingsSnapshot == nullptr) return true;
  if (newPdev->settingsSnapshot == nullptr) {
    newPdev->settingsSnapshot = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, kPdevSettingsSize));
    if (newPdev->settingsSnapshot == nullptr) return false;
  }
  *newPdev->settingsSnapshot = *oldPdev->settingsSnapshot;
  return true;
}

// Moves the job's objects from the old Pdev to the new one; the old one
// keeps none of them, so that disabling it frees nothing the job still uses.
void MoveJob(Pdev* oldPdev, Pdev* newPdev) {
  newPdev->job = oldPdev->job;
  newPdev->layout = oldPdev->layout;
  newPdev->state = oldPdev->state;
  newPdev->extension = oldPdev->extension;
  newPdev->faxModel = oldPdev->faxModel;
  newPdev->coverOnly = oldPdev->coverOnly;
  newPdev->coverSheetOn = oldPdev->coverSheetOn;
  newPdev->coverKind = oldPdev->coverKind;
  newPdev->perRecipientJobs = oldPdev->perRecipientJobs;
  newPdev->recipientCount = oldPdev->recipientCount;
  newPdev->faxSheetSize = oldPdev->faxSheetSize;
  newPdev->faxSheetWidth = oldPdev->faxSheetWidth;
  newPdev->faxSheetLength = oldPdev->faxSheetLength;
  std::memcpy(newPdev->jobId, oldPdev->jobId, sizeof newPdev->jobId);
  newPdev->pageGsOpen = oldPdev->pageGsOpen;
  auto move = [](auto& to, auto& from) {
    to = from;
    from = nullptr;
  };
  move(newPdev->xl.stream, oldPdev->xl.stream);
  move(newPdev->colorContext, oldPdev->colorContext);
  move(newPdev->grayCache, oldPdev->grayCache);
  move(newPdev->imageWork, oldPdev->imageWork);
  move(newPdev->imageQueue, oldPdev->imageQueue);
  move(newPdev->rotateBuffer, oldPdev->rotateBuffer);
  move(newPdev->pjlHeaders, oldPdev->pjlHeaders);
  move(newPdev->markItems, oldPdev->markItems);
  move(newPdev->jobIdentity, oldPdev->jobIdentity);
  move(newPdev->faxList, oldPdev->faxList);
  move(newPdev->appBlob, oldPdev->appBlob);
  newPdev->appBlobSize = oldPdev->appBlobSize;
  oldPdev->appBlobSize = 0;
  std::memset(&oldPdev->state, 0, sizeof oldPdev->state);
}

// The settings of the new Pdev once a job's output has begun: the old
// job's settings with the new paper, orientation and source.
bool CarryStartedSettings(Pdev* oldPdev, Pdev* newPdev) {
  auto* fresh = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, kPdevSettingsSize));
  if (fresh == nullptr) return false;
  *fresh = newPdev->settings;
  newPdev->settings = oldPdev->settings;
  bool ok = true;
  for (WORD id : {WORD{7}, WORD{8}, WORD{9}, WORD{10}, WORD{13}}) {
    const ULONGLONG value = dm_GetValueAs(fresh, newPdev->printerBlock, id, 2);
    ok &= dm_SetValueAs(&newPdev->settings, newPdev->printerBlock, id, 2, value) == 0;
  }
  WORD type = 0;
  LONG size = 0;
  ULONGLONG form = 0;
  if (dm_GetValue(DDMID_FORM_NAME, fresh, newPdev->printerBlock, &type, &size, &form) ==
      DMA_STATUS_OK) {
    ok &= dm_SetValue(DDMID_FORM_NAME, &newPdev->settings, newPdev->printerBlock, type, size,
                      &form) == DMA_STATUS_OK;
  } else {
    ok = false;
  }
  GlobalFree(fresh);
  if (!newPdev->job.followPagePaper) {
    // The printer keeps feeding the job's paper: the old output paper (and
    // its record) moves over.
    if (newPdev->outputPaper.record != nullptr) ddd_FreeRecord(&newPdev->outputPaper.record, -1);
    newPdev->outputPaper = oldPdev->outputPaper;
    oldPdev->outputPaper.record = nullptr;
  }
  return ok;
}

}  // namespace

BOOL pdev_StartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId) {
  Pdev* pdev = pdev_FromSurface(surface);
  if (pdev == nullptr) return FALSE;
  pdev->documentFlags |= PDEV_IN_DOCUMENT;
  // A Pdev that took over a running document goes on with its job.
  if (pdev->documentFlags & PDEV_CONTINUES) return TRUE;
  // A new document starts clean of an earlier one's failure.
  pdev->documentFlags &= ~PDEV_JOB_FAILED;
  const bool started = job_StartDoc(pdev, pdev->printer) == 0;
  const bool opened = job_OpenDocOutput(pdev, documentName, nullptr) == 0;
  const bool stored = job_SetJobId(pdev, jobId) == 0;
  pdev->documentFlags &= ~(PDEV_PAGE_STARTED | PDEV_PAGE_OPEN);
  if (!started || !opened || !stored) {
    pdev->documentFlags |= PDEV_JOB_FAILED;
    return FALSE;
  }
  return TRUE;
}

BOOL pdev_StartPage(SURFOBJ* surface) {
  Pdev* pdev = pdev_FromSurface(surface);
  if (pdev == nullptr) return FALSE;
  if (pdev->documentFlags & PDEV_JOB_FAILED) return FALSE;
  if (pdev->documentFlags & PDEV_PAGE_OPEN) return TRUE;
  if (!job_IsPageStarted(pdev)) {
    txt_BeginPageFonts(pdev);
    pdev->documentFlags |= PDEV_PAGE_STARTED;
  }
  pth_ResetClipCache(pdev);
  pdev->documentFlags |= PDEV_PAGE_OPEN;
  pdev->documentFlags &= ~PDEV_CONTINUES;
  return TRUE;
}

BOOL pdev_SendPage(SURFOBJ* surface) {
  Pdev* pdev = pdev_FromSurface(surface);
  if (pdev == nullptr) return FALSE;
  BOOL result = TRUE;
  if ((pdev->state.jobFlags & JOB_FAILED) == 0 && img_FlushPageImages(pdev, 1) != 0) result = FALSE;
  txt_EndPageFonts(pdev);
  if (job_EndLogicalPage(pdev) != 0) result = FALSE;
  pdev->documentFlags &= ~PDEV_PAGE_OPEN;
  // The stream may stop anywhere inside a failed page: the job cannot be
  // completed, so no later page is taken and the document's end fails.
  if (!result) pdev->documentFlags |= PDEV_JOB_FAILED;
  return result;
}

BOOL pdev_EndDoc(SURFOBJ* surface, FLONG flags) {
  Pdev* pdev = pdev_FromSurface(surface);
  if (pdev == nullptr) return FALSE;
  txt_EndPageFonts(pdev);
  BOOL result = TRUE;
  if (flags & ED_ABORTDOC) {
    // GDI gives the document up: no job end is written, but what the job
    // holds (output stream, work files, job objects) is freed all the same.
    job_DiscardDoc(pdev);
  } else if (pdev->documentFlags & PDEV_JOB_FAILED) {
    // A job that failed to start or lost a page is given up, not ended:
    // the spooler must not print what was cut short as a whole job.
    job_AbortDoc(pdev);
    job_CloseDoc(pdev);
    result = FALSE;
  } else {
    if ((pdev->documentFlags & PDEV_PAGE_STARTED) && job_EndDoc(pdev) != 0) result = FALSE;
    job_CloseDoc(pdev);
  }
  pdev->documentFlags &= ~(PDEV_IN_DOCUMENT | PDEV_PAGE_STARTED | PDEV_CONTINUES);
  return result;
}

// FO_GLYPHBITS.
ULONG pdev_GetGlyphMode(DHPDEV, FONTOBJ*) { return 1; }

BOOL pdev_CarryWriterState(Pdev* oldPdev, Pdev* newPdev) {
  if ((oldPdev->documentFlags & PDEV_IN_DOCUMENT) == 0) return TRUE;
  if (oldPdev->writer == nullptr) return FALSE;
  newPdev->downloadedFontCount = oldPdev->downloadedFontCount;
  newPdev->downloadedFonts = oldPdev->downloadedFonts;
  oldPdev->downloadedFontCount = 0;
  oldPdev->downloadedFonts = nullptr;
  newPdev->xl.state = oldPdev->xl.state;
  if (newPdev->writer != nullptr) xl_FreeWriterContext(newPdev->writer);
  newPdev->writer = oldPdev->writer;
  oldPdev->writer = nullptr;
  newPdev->writer->xw = &newPdev->xl;
  return TRUE;
}

BOOL pdev_ResetPdev(DHPDEV oldHandle, DHPDEV newHandle) {
  auto* oldPdev = reinterpret_cast<Pdev*>(oldHandle);
  auto* newPdev = reinterpret_cast<Pdev*>(newHandle);
  if (!pdev_IsValid(oldPdev) || !pdev_IsValid(newPdev) ||
      !pdev_CarryWriterState(oldPdev, newPdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((oldPdev->documentFlags & PDEV_IN_DOCUMENT) == 0 && oldPdev->docEventsActive == 0) {
    return CarrySnapshot(oldPdev, newPdev) ? TRUE : FALSE;
  }
  const bool outputBegun = job_IsPageStarted(oldPdev) != 0;
  MoveJob(oldPdev, newPdev);
  bool ok = true;
  if (outputBegun) {
    ok = CarryStartedSettings(oldPdev, newPdev);
  } else {
    gfx_CopySettingsExtension(&newPdev->settings, &oldPdev->settings);
    if (newPdev->faxModel) job_CarryResetSettings(&newPdev->settings, &oldPdev->settings);
  }
  newPdev->documentFlags |=
      PDEV_CONTINUES | (oldPdev->documentFlags & (PDEV_IN_DOCUMENT | PDEV_PAGE_STARTED));
  if (job_MarkLayoutChanged(newPdev, oldPdev) != 0) ok = false;
  if (!ok) return FALSE;
  return CarrySnapshot(oldPdev, newPdev) ? TRUE : FALSE;
}
