/*
 * Carries one print job from document start to its end, abort or discard, with the bits in
 * pdev->state.jobFlags deciding which calls are allowed. job_StartDoc reads the settings and
 * creates the output stream, and job_OpenDocOutput builds the work objects, sets JOB_STARTED and
 * attaches the spooler. Output begins later, when the first drawing call or page start reaches
 * job_BeginJobOutput. Pages then go out directly or are recorded, and job_EndDoc replays what was
 * recorded. job_AbortDoc sets JOB_FAILED, which stays until the state is cleared by job_CloseDoc,
 * job_DiscardDoc or the next job_StartDoc.
 */
#include "job/job_life.h"

#include "ddmid.h"
#include "description/dm.h"
#include "job/job_booklet.h"
#include "job/job_access.h"
#include "job/job_fax.h"
#include "job/job_frame.h"
#include "job/job_read.h"
#include "job/job_rules.h"
#include "job/job_objects.h"
#include "render/fnt_subst.h"
#include "job/job_sheet.h"
#include "job/job_store.h"
#include "xl/out_file.h"
#include "xl/out_savefile.h"
#include "xl/out_stream.h"
#include "front/pdev.h"
#include "util/trc.h"
#include "util/utl.h"
#include "xl/xl_matrix.h"

#include <cstring>

namespace {

constexpr WORD kAttributeExtension = 5;
// Direct-fax settings a reset carries into the new device context.
constexpr WORD kFaxNumbers[] = {376, 377, 379, 380, 381};
constexpr WORD kFaxTexts[] = {374, 375};

// True only when all the given bits are set: with flags 0x3 and jobFlags 0x1 the masked value is
// 0x1, so the answer is false.
bool Has(const Pdev* pdev, LONG flags) { return (pdev->state.jobFlags & flags) == flags; }
bool Failed(const Pdev* pdev) { return (pdev->state.jobFlags & JOB_FAILED) != 0; }

// Cuts the name at kJobNameChars characters and then adds the terminator, so the target needs room
// for kJobNameChars + 1. A null source gives an empty name.
void CopyName(WCHAR* target, LPCWSTR source) {
  DWORD n = 0;
  if (source) {
    while (n < kJobNameChars && source[n]) {
      target[n] = source[n];
      ++n;
    }
  }
  target[n] = 0;
}

}  // namespace

// A missing or empty path counts as success, so job_EndDoc can call this for a fax model without
// first checking that a file was named.
int job_DeleteFaxFile(Pdev* pdev) {
  if (!pdev) return -1;
  const SettingReader read{&pdev->settings, pdev->printerBlock};
  const WCHAR* path = read.Text(DDMID_FAX_TEMP_FILE);
  if (!path || !path[0]) return 0;
  if (!out_IsOwnTempFileName(path)) {
    trc_Printf(u"transfer file %s left alone: not a work file of the driver", path);
    return 0;
  }
  return DeleteFileW(path) ? 0 : -1;
}

int job_ResetWriterState(Pdev* pdev, LONG resetCache) {
  if (!pdev || !pdev->writer) return -1;
  if (resetCache) xl_WriterResetState(pdev->writer);
  // The page transformation is always forgotten: a new sheet starts with
  // the printer's default.
  const PageMatrix none{};
  return xl_CachePageCtm(pdev->writer, &none);
}

// Copies six 4-byte values, 24 bytes, whatever type the caller holds them in; the two buffers must
// not overlap.
int job_CopyMatrix(const void* source, void* destination) {
  if (!source || !destination) return -1;
  std::memcpy(destination, source, 6 * sizeof(DWORD));
  return 0;
}

int job_StartDoc(Pdev* pdev, HANDLE spooler) {
  if (!pdev) return -1;
  job_ClearJobSettings(&pdev->job);
  // The feature words must be filled first, because job_ReadJobSettings takes them as input.
  utl_GetFeatureWords(pdev->model, pdev->featureWords);
  if (job_ReadJobSettings(&pdev->job, job_ClampXlClass(pdev), &pdev->settings, pdev->printerBlock,
                          pdev->featureWords) != 0) {
    return -1;
  }
  job_ClearPageLayout(&pdev->layout);
  // Clears every progress bit, including a JOB_FAILED left by an earlier document. JOB_STARTED
  // stays off until job_OpenDocOutput, so page calls made before then are refused.
  std::memset(&pdev->state, 0, sizeof pdev->state);
  pdev->job.spoolHandle = spooler;
  pdev->job.spoolArgument = 0;
  pdev->pageGsOpen = 0;
  fnt_SelectFontClassTable(2);
  if (pdev->faxModel) job_FreeFaxList(pdev);
  // The fax settings come with the job's list; a job without one is no
  // fax job of an earlier document's kind.
  pdev->coverOnly = pdev->coverSheetOn = pdev->coverKind = pdev->perRecipientJobs = 0;
  pdev->recipientCount = 0;
  if (pdev->xl.stream) out_Destroy(pdev->xl.stream);
  pdev->xl.stream = out_Create(utl_ResourceModule());
  return pdev->xl.stream ? 0 : -1;
}

int job_OpenDocOutput(Pdev* pdev, LPCWSTR documentName, LPCWSTR secondName) {
  if (!pdev || Failed(pdev)) return -1;
  if (!pdev->writer) pdev->writer = xl_NewWriterContext(pdev_Xl(pdev));
  // Each object is attempted even if an earlier one failed, and the results are judged together
  // further down. The results of the rotate buffer and the timer are ignored, so their failure
  // does not stop the job.
  const bool color = job_CreateColorContext(pdev) == 0;
  const bool gray = job_CreateGrayCache(pdev) == 0;
  const bool image = job_OpenImageWork(pdev) == 0;
  job_NewRotateBuffer(pdev);
  job_StartTimer(pdev);
  // Set before the results are checked: job_AbortDoc refuses a job without JOB_STARTED, so after a
  // failure here it can still release what was created.
  pdev->state.jobFlags = JOB_STARTED;
  pdev->state.recordFlags = 0;
  CopyName(pdev->job.documentName, documentName);
  CopyName(pdev->job.secondName, secondName);
  if (!pdev->writer || !color || !gray || !image) return -1;
  return out_AttachSpooler(pdev->xl.stream, pdev->job.spoolHandle);
}

int job_SetJobId(Pdev* pdev, DWORD jobId) {
  if (!pdev) return -1;
  return job_StoreJobId(pdev->jobId, jobId);
}

int job_IsPageStarted(Pdev* pdev) {
  return pdev && Has(pdev, JOB_STARTED | JOB_OUTPUT_BEGUN) ? 1 : 0;
}

// Runs once per job, before its first sheet. Depending on the job it writes the header and leading
// sheets now or leaves the output to job_EndDoc; any failing step aborts the whole job.
int job_BeginJobOutput(Pdev* pdev) {
  if (!pdev || Failed(pdev) || !Has(pdev, JOB_STARTED) || (pdev->state.recordFlags & REC_SIDE))
    return -1;
  pdev->state.jobFlags |= JOB_OUTPUT_BEGUN;
  int result = job_PrepareJobSettings(pdev, &pdev->settings, pdev->printerBlock);
  if (result == 0) {
    // The snapshot is taken after job_PrepareJobSettings, so it holds the settings as prepared.
    // The block is kept and reused until job_ReleaseJobObjects frees it.
    if (!pdev->settingsSnapshot) {
      pdev->settingsSnapshot = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, kPdevSettingsSize));
    }
    if (pdev->settingsSnapshot) {
      *pdev->settingsSnapshot = pdev->settings;
    } else {
      result = -1;
    }
  }
  if (result == 0) result = job_ResetWriterState(pdev, 1);
  if (result == 0) {
    JobSettings& js = pdev->job;
    // Stored jobs and per-recipient fax jobs write no header here. They only ask for pages to be
    // kept, and job_EndDoc finishes them through out_FinishStoredJob or job_FaxRecipientLoop.
    if (js.storeJob) {
      js.replayPages = 1;
    } else if (pdev->faxModel && pdev->perRecipientJobs) {
      // One spool job per recipient: every side is kept for the replays.
      js.replayPages = 1;
      result = job_PrepareFaxSheet(pdev);
    } else {
      // With bookletHeaderLast the header waits until job_EndDoc, which writes it just before the
      // replay.
      if (!js.bookletHeaderLast) {
        result = job_BeginJob(pdev, 0);
        if (result == 0) result = job_PrintFirstCoverSheet(pdev);
      }
      // A job that sends only the cover sheet has it as its one page: the
      // document's end then closes the job with its trailer.
      if (result == 0 && pdev->faxModel && pdev->coverOnly) ++pdev->state.logicalPages;
      // The leading empty sheet is emitted here only for jobs that are not replayed. The second
      // call supplies the blank back when job_NeedsBlankBack asks for one.
      if (result == 0 && js.coverMode == 2 && !js.replayPages) {
        result = job_EmitEmptySheet(pdev, js.coverTray);
        if (result == 0 && job_NeedsBlankBack(pdev, 2))
          result = job_EmitEmptySheet(pdev, js.coverTray);
      }
    }
  }
  if (result != 0) {
    job_AbortDoc(pdev);
    return -1;
  }
  return 0;
}

// Refuses when a page is already open, so callers test JOB_PAGE_OPEN first. The order matters:
// output, then layout, then sheet, then logical page.
int job_EnsurePageBegun(Pdev* pdev) {
  if (!pdev || Failed(pdev) || !Has(pdev, JOB_STARTED) || Has(pdev, JOB_PAGE_OPEN)) return -1;
  if (!Has(pdev, JOB_OUTPUT_BEGUN) && job_BeginJobOutput(pdev) != 0) return -1;
  // Success without JOB_PAGE_OPEN: a caller that means to draw must test the bit again, as
  // job_PreparePageForDrawing does.
  if (pdev->coverOnly) return 0;
  int result = job_RecomputeLayoutIfChanged(pdev);
  // A sheet may stay open across several logical pages, so a new one is started only when none is
  // open.
  if (result == 0 && !Has(pdev, JOB_SHEET_OPEN)) result = job_StartSheet(pdev);
  if (result == 0) result = job_StartLogicalPage(pdev);
  if (result != 0) {
    job_AbortDoc(pdev);
    return -1;
  }
  return 0;
}

int job_PreparePageForDrawing(Pdev* pdev) {
  if (!pdev || Failed(pdev) || !Has(pdev, JOB_STARTED)) return -1;
  // Drawing the stamp itself passes straight through; it must neither open a page nor flush a
  // pending side.
  if (job_IsStampDrawing(pdev)) return 0;
  if (!Has(pdev, JOB_PAGE_OPEN)) {
    if (job_EnsurePageBegun(pdev) != 0) return -1;
    // A cover-only job begins no page for the document: nothing is drawn.
    return Has(pdev, JOB_PAGE_OPEN) ? 0 : -1;
  }
  if (!Has(pdev, JOB_STARTED | JOB_OUTPUT_BEGUN | JOB_SHEET_OPEN)) return -1;
  // A side recorded only for its colour class goes out as soon as the
  // class is known.
  if (job_FlushPendingColorSide(pdev) != 0) {
    job_AbortDoc(pdev);
    return -1;
  }
  return 0;
}

// For a cover-only fax job the first call begins the output, which sets JOB_OUTPUT_BEGUN and
// raises logicalPages from 0 to 1; later calls then fail the test and just return 0.
int job_EndLogicalPage(Pdev* pdev) {
  if (!pdev || Failed(pdev)) return -1;
  if (pdev->coverOnly) {
    // The first page's end begins the output (which prints the cover
    // sheet) unless a drawing call already did.
    if (pdev->state.logicalPages == 0 && !Has(pdev, JOB_OUTPUT_BEGUN)) return job_BeginJobOutput(pdev);
    return 0;
  }
  if (job_FinishLogicalPage(pdev) != 0) {
    job_AbortDoc(pdev);
    return -1;
  }
  return 0;
}

// Closes what is still open from the inside out: page, sheet, blank back, recorded output,
// trailer, then the spooler. The stream object itself survives until job_CloseDoc or the next
// job_StartDoc.
int job_EndDoc(Pdev* pdev) {
  if (!pdev || Failed(pdev) || !Has(pdev, JOB_STARTED)) return -1;
  if (Has(pdev, JOB_PAGE_OPEN)) {
    job_WriteTraceComment(pdev, JOB_TRACE_END_WITHOUT_PAGE_END);
    // The return value is not used; whether JOB_PAGE_OPEN was cleared decides if the job can go
    // on.
    job_FinishLogicalPage(pdev);
    if (Has(pdev, JOB_PAGE_OPEN)) return -1;
  }
  if (Has(pdev, JOB_SHEET_OPEN)) {
    job_EndSheet(pdev);
    job_WriteTraceComment(pdev, JOB_TRACE_END_WITH_NUP_LEFT);
    if (Has(pdev, JOB_SHEET_OPEN)) return -1;
  }
  const JobSettings& js = pdev->job;
  bool failed = false;
  // A duplex job ending on side 1 gets a blank back before it is replayed, so that fronts and
  // backs stay paired. Three sides sent backwards as 3, 2, 1 would otherwise put 3 and 2 on the
  // same sheet.
  if (js.duplexSides == 2 && pdev->state.sideOfSheet == 1 && !js.booklet &&
      (js.reverseOrder || js.collateByReplay) && job_NeedsBlankBack(pdev, 1)) {
    // The |= form does not short-circuit, so later steps still run after a failure, and one
    // failure is enough to make the result -1.
    failed |= job_EmitBlankBackSide(pdev, 1) != 0;
  }
  if (pdev->state.logicalPages != 0) {
    // REC_OPEN means sides sit in the page store and must be sent now; otherwise they have already
    // gone out and only the end sheet and trailer remain.
    if (pdev->state.recordFlags & REC_OPEN) {
      if (js.storeJob) {
        failed |= out_FinishStoredJob(pdev) != 0;
      } else if (pdev->faxModel && pdev->perRecipientJobs) {
        failed |= job_FaxRecipientLoop(pdev) != 0;
      } else {
        if (js.bookletHeaderLast) failed |= job_BeginJob(pdev, 0) != 0;
        if (js.replayPages) {
          failed |= job_ReplayCopies(pdev) != 0;
        } else if (js.booklet) {
          failed |= job_ReplayBooklet(pdev) != 0;
        } else {
          job_CloseStore(pdev);
          return -1;
        }
        failed |= job_EndJob(pdev) != 0;
      }
      failed |= job_CloseStore(pdev) != 0;
    } else {
      // The end sheet has to precede job_EndJob, which closes the stream. The writer is reset
      // first so that the sheet does not rely on state cached from the last page.
      if (js.endSheet) {
        job_ResetWriterState(pdev, 1);
        failed |= job_EmitEmptySheet(pdev, js.endSheetTray) != 0;
      }
      failed |= job_EndJob(pdev) != 0;
    }
    if (pdev->faxModel) failed |= job_DeleteFaxFile(pdev) != 0;
    // FALSE closes the spool job as aborted, so a failure in any step above keeps it from ending
    // as a normal job.
    out_DetachSpooler(pdev->xl.stream, failed ? FALSE : TRUE);
  } else {
    out_DetachSpooler(pdev->xl.stream, TRUE);
  }
  job_ReleaseJobObjects(pdev);
  job_RestoreExtensionOverrides(&pdev->settings, &pdev->extension);
  // With JOB_STARTED gone, a second job_EndDoc or a late job_AbortDoc returns -1 without touching
  // the released objects.
  pdev->state.jobFlags &= ~(JOB_STARTED | JOB_OUTPUT_BEGUN);
  return failed ? -1 : 0;
}

int job_CloseDoc(Pdev* pdev) {
  if (!pdev) return -1;
  pdev->job.spoolHandle = nullptr;
  pdev->state.jobFlags = 0;
  if (pdev->xl.stream) {
    // A store the job left open would leave its work file behind.
    out_ClosePageStore(pdev->xl.stream);
    out_Destroy(pdev->xl.stream);
    pdev->xl.stream = nullptr;
  }
  pdev->state.recordFlags = 0;
  job_ReleaseJobObjects(pdev);
  return 0;
}

// JOB_FAILED is set before the clean-up, so a nested or repeated abort returns at once. The stream
// is kept, with its spooler detached and its store closed, for job_CloseDoc or job_DiscardDoc to
// destroy.
int job_AbortDoc(Pdev* pdev) {
  if (!pdev || Failed(pdev) || !Has(pdev, JOB_STARTED)) return -1;
  pdev->state.jobFlags |= JOB_FAILED;
  int result = out_DetachSpooler(pdev->xl.stream, FALSE);
  if (pdev->xl.stream) out_ClosePageStore(pdev->xl.stream);
  pdev->state.recordFlags = 0;
  if (job_ReleaseJobObjects(pdev) != 0) result = -1;
  pdev->state.jobFlags &= ~(JOB_STARTED | JOB_OUTPUT_BEGUN);
  return result;
}

int job_DiscardDoc(Pdev* pdev) {
  if (!pdev) return 0;
  if (pdev->xl.stream) {
    // Unlike job_AbortDoc this runs in any job state, so it asks first whether a spool job is
    // still attached.
    if (out_HasPrinter(pdev->xl.stream)) out_DetachSpooler(pdev->xl.stream, FALSE);
    out_ClosePageStore(pdev->xl.stream);
    out_Destroy(pdev->xl.stream);
    pdev->xl.stream = nullptr;
  }
  job_ReleaseJobObjects(pdev);
  pdev->state.jobFlags = 0;
  pdev->state.recordFlags = 0;
  pdev->job.spoolHandle = nullptr;
  return 0;
}

// Goes through every object even after a failure and reports -1 at the end. Freed pointers are set
// to null, because this can run twice for one job, for example from job_AbortDoc and then
// job_CloseDoc.
int job_ReleaseJobObjects(Pdev* pdev) {
  if (!pdev) return -1;
  int result = 0;
  if (job_FreeColorContext(pdev) != 0) result = -1;
  if (job_FreeGrayCache(pdev) != 0) result = -1;
  if (job_CloseImageWork(pdev) != 0) result = -1;
  if (pdev->jobIdentity) {
    GlobalFree(pdev->jobIdentity);
    pdev->jobIdentity = nullptr;
  }
  if (job_FreeRotateBuffer(pdev) != 0) result = -1;
  if (pdev->writer) {
    if (xl_FreeWriterContext(pdev->writer) != 0) result = -1;
    pdev->writer = nullptr;
  }
  if (pdev->markItems) {
    GlobalFree(pdev->markItems);
    pdev->markItems = nullptr;
  }
  if (pdev->pjlHeaders) {
    GlobalFree(pdev->pjlHeaders);
    pdev->pjlHeaders = nullptr;
  }
  if (pdev->settingsSnapshot) {
    GlobalFree(pdev->settingsSnapshot);
    pdev->settingsSnapshot = nullptr;
  }
  if (pdev->faxModel && job_FreeFaxList(pdev) != 0) result = -1;
  if (pdev->appBlob) {
    GlobalFree(pdev->appBlob);
    pdev->appBlob = nullptr;
  }
  pdev->appBlobSize = 0;
  pdev->docEventsActive = 0;
  return result;
}

// Only leaves a mark; job_EnsurePageBegun has the layout recomputed before the next page. An open
// page refuses the change. The old Pdev is consulted only for a failed job.
int job_MarkLayoutChanged(Pdev* pdev, Pdev* oldPdev) {
  if (!pdev || !oldPdev || Failed(oldPdev) || Failed(pdev) || Has(pdev, JOB_PAGE_OPEN)) return -1;
  pdev->state.jobFlags |= JOB_LAYOUT_CHANGED;
  return 0;
}

int job_CarryResetSettings(SettingsBuffer* newSettings, SettingsBuffer* oldSettings) {
  if (!newSettings || !oldSettings) return -1;
  const SettingReader read{oldSettings, nullptr};
  for (WORD id : kFaxNumbers) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    // A setting the old buffer cannot supply is skipped, which leaves the new buffer's own value
    // in place.
    if (dm_GetValue(id, oldSettings, nullptr, &type, &size, &value) == DMA_STATUS_OK) {
      dm_SetValue(id, newSettings, nullptr, type, size, &value);
    }
  }
  for (WORD id : kFaxTexts) {
    const WCHAR* text = read.Text(id);
    if (!text) continue;
    LONG size = 0;
    while (text[size]) ++size;
    // Strings travel as a pointer inside the 64-bit value, with the size in bytes including the
    // terminator: five characters give (5 + 1) * 2 = 12.
    const ULONGLONG value = reinterpret_cast<uintptr_t>(text);
    dm_SetValue(id, newSettings, nullptr, VALTYPE_STRING, (size + 1) * 2, &value);
  }
  return 0;
}

int job_InitExtensionState(Pdev* pdev) {
  if (!pdev) return -1;
  AppExtensionState& e = pdev->extension;
  std::memset(&e, 0, sizeof e);
  e.xlClass = job_PclXlVersion(job_ClampXlClass(pdev), &pdev->settings, pdev->printerBlock);
  const SettingReader read{&pdev->settings, pdev->printerBlock};
  e.extensionSetting = static_cast<DWORD>(read.Num(DDMID_DUPLEX_UNIT));
  // Zero would be a real override value, so the memset alone is not enough; 0xFFFF marks "none".
  // These defaults are in place before the model is checked, so they hold even when the function
  // returns -1.
  for (WORD& o : e.overrides) o = 0xFFFF;
  e.colorClassOn = 0;
  e.colorClass = -1;
  if (!pdev->model) return -1;
  const DWORD attribute = ddd_GetAttributeValue(pdev->model, kAttributeExtension, 1, 0);
  if (attribute == 255) return -1;
  e.attributeFlag = attribute == 2;
  return 0;
}

int job_SetOverlayMode(Pdev* pdev, DWORD stampOn, DWORD jobInfoOn) {
  if (!pdev || !Has(pdev, JOB_STARTED | JOB_OUTPUT_BEGUN | JOB_SHEET_OPEN)) return -1;
  if (stampOn && !pdev->state.stampMode) {
    pdev->state.stampMode = 1;
    if (!pdev->job.sheetStamp && !pdev->job.pageStamp) return -1;
  } else {
    pdev->state.stampMode = stampOn ? 1 : 0;
  }
  pdev->state.jobInfoMarkMode = jobInfoOn ? 1 : 0;
  return 0;
}

// Checks the stamp settings as well as the mode, since job_SetOverlayMode can leave stampMode at 1
// in a job that has no stamp.
int job_IsStampDrawing(Pdev* pdev) {
  return pdev && pdev->state.stampMode && (pdev->job.sheetStamp || pdev->job.pageStamp) ? 1 : 0;
}

// The job info mark counts as an overlay by itself, but in stamp mode only if the job has a stamp.
// Without that mark the answer is sheetStamp, so a job with just a page stamp gets 0.
int job_IsOverlayDrawing(Pdev* pdev) {
  if (!pdev) return 0;
  if (!pdev->state.stampMode) return pdev->state.jobInfoMarkMode ? 1 : 0;
  if (!pdev->job.sheetStamp && !pdev->job.pageStamp) return 0;
  return pdev->state.jobInfoMarkMode ? 1 : pdev->job.sheetStamp;
}

int job_IsStampTransparent(Pdev* pdev) {
  return job_IsStampDrawing(pdev) ? pdev->job.markTransparent : 0;
}

int job_SetPjlHeaders(Pdev* pdev, DWORD size, const BYTE* block) {
  if (!pdev || !block || size < 16) return -1;
  DWORD count = 0, slotSize = 0;
  std::memcpy(&count, block, 4);
  std::memcpy(&slotSize, block + 4, 4);
  // The block must hold every slot and the offset table it announces.
  const ULONGLONG body = static_cast<ULONGLONG>(count) * (static_cast<ULONGLONG>(slotSize) + 4);
  if (count == 0 || slotSize < 4 || body > size - 16) return -1;
  // An uploaded header comes from outside the driver: every slot must be
  // one the driver could have composed, or none of them is taken.
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* slot = block + 16 + static_cast<size_t>(i) * slotSize;
    DWORD length = 0;
    std::memcpy(&length, slot, sizeof length);
    // The subtraction cannot wrap, because slotSize is at least 4 by now.
    if (length > slotSize - 4) return -1;
    DWORD start = 0;
    if (!job_IsWellFormedPjlHeader(slot + 4, length, &start)) return -1;
  }
  // One allocation holds the descriptor, the slots and then the offset table. The inner pointers
  // point into it, so a single GlobalFree releases everything.
  auto* copy = static_cast<PjlHeaderCopy*>(
      GlobalAlloc(GPTR, sizeof(PjlHeaderCopy) + static_cast<size_t>(body)));
  if (!copy) return -1;
  BYTE* data = reinterpret_cast<BYTE*>(copy + 1);
  std::memcpy(data, block + 16, static_cast<size_t>(body));
  copy->count = count;
  copy->slotSize = slotSize;
  copy->slots = data;
  copy->offsets = reinterpret_cast<DWORD*>(data + static_cast<size_t>(count) * slotSize);
  copy->bytes = static_cast<DWORD>(body);
  // The old copy is dropped only once the new one is complete, so a rejected block leaves the
  // earlier headers in force.
  if (pdev->pjlHeaders) GlobalFree(pdev->pjlHeaders);
  pdev->pjlHeaders = copy;
  return 0;
}
