/*
 * Turns a job's fax settings and destination list into state on the Pdev, then sends the document
 * by one of two routes. Either one cover sheet goes out ahead of the document, or the recorded
 * document is replayed in a complete job per recipient. The flags that choose the route come from
 * the settings, so they must be read before either route runs. Both routes take their recipients
 * from the list held in pdev->faxList.
 */
#include "job/job_fax.h"

#include "stores/blob.h"
#include "ddmid.h"
#include "job/job_cover.h"
#include "job/job_frame.h"
#include "job/job_life.h"
#include "job/job_objects.h"
#include "job/job_read.h"
#include "job/job_settings.h"
#include "job/job_sheet.h"
#include "job/job_store.h"
#include "front/pdev.h"
#include "xl/out_stream.h"
#include "xl/xl_matrix.h"

namespace {

constexpr WORD kCoverSheetSetting = 376;
constexpr WORD kCoverTemplateSetting = 377;

}  // namespace

int job_ReadFaxSettings(Pdev* pdev) {
  if (!pdev) return -1;
  const SettingReader read{&pdev->settings, pdev->printerBlock};
  pdev->coverOnly = read.Num(DDMID_FAX_NOT_DIRECT) == 1 ? 1 : 0;
  pdev->coverSheetOn = read.Num(kCoverSheetSetting) == 1 ? 1 : 0;
  // 0 means no cover, 1 a cover with template setting 0, 2 a cover with any other template value.
  pdev->coverKind = !pdev->coverSheetOn ? 0 : read.Num(kCoverTemplateSetting) != 0 ? 2 : 1;
  pdev->recipientCount = static_cast<WORD>(read.Num(DDMID_DESTINATION));
  // Three destinations with a cover sheet give 1; a single destination, or a cover-only job, gives
  // 0 and stays one job.
  pdev->perRecipientJobs = read.Num(DDMID_ONE_DESTINATION) == 0 && pdev->recipientCount >= 2 &&
                                   pdev->coverSheetOn && !pdev->coverOnly
                               ? 1
                               : 0;
  return 0;
}

int job_SetFaxSendList(Pdev* pdev, DWORD size, const void* block) {
  if (!pdev || !block || size == 0) return -1;
  if (!pdev->faxModel) return 0;
  job_ReadFaxSettings(pdev);
  const BYTE* cursor = static_cast<const BYTE*>(block);
  DWORD remaining = size;
  void* copy = nullptr;
  // Parsing comes before the old list is freed, so a rejected block leaves the held list in place,
  // though the settings above are already refreshed.
  if (!blob_ParseDFaxList(&cursor, &remaining, &copy)) return -1;
  job_FreeFaxList(pdev);
  pdev->faxList = static_cast<DFaxList*>(copy);
  return 0;
}

int job_PrepareFaxSheet(Pdev* pdev) {
  if (!pdev) return -1;
  PaperGeometry sheet{};
  if (job_ComputeSheetLayout(pdev, &pdev->settings, &sheet) != 0) return -1;
  return job_MediaSizeOf(pdev, &sheet, &pdev->faxSheetSize, &pdev->faxSheetWidth,
                         &pdev->faxSheetLength);
}

int job_PrintFirstCoverSheet(Pdev* pdev) {
  if (!pdev) return -1;
  // With per-recipient jobs the loop prints each cover itself, so printing one here would
  // duplicate it.
  if (!pdev->faxModel || !pdev->coverSheetOn || pdev->perRecipientJobs) return 0;
  FaxRecipient* recipient = static_cast<FaxRecipient*>(GlobalAlloc(GPTR, sizeof(FaxRecipient)));
  if (!recipient) return -1;
  int result = job_CopyFaxRecipient(pdev->faxList, 0, recipient);
  if (result == 0) result = job_PrintCoverSheet(pdev, recipient);
  GlobalFree(recipient);
  if (result == 0) result = job_ResetWriterState(pdev, 1);
  return result;
}

int job_FaxRecipientLoop(Pdev* pdev) {
  if (!pdev || !pdev->xl.stream || !pdev->writer) return -1;
  OutputStream* stream = pdev->xl.stream;
  HANDLE spooler = pdev->job.spoolHandle;
  FaxRecipient* recipient = static_cast<FaxRecipient*>(GlobalAlloc(GPTR, sizeof(FaxRecipient)));
  if (!recipient) return -1;
  // The previous value is kept and put back after the loop.
  const LONG cacheWas = xl_SetCtmValid(pdev->writer, 0);
  bool failed = false;
  for (WORD i = 0; i < pdev->recipientCount; ++i) {
    // A recipient missing from the list fails, but his cover sheet is
    // still printed from the record as it is.
    if (pdev->coverSheetOn && job_CopyFaxRecipient(pdev->faxList, i, recipient) != 0) failed = true;
    // Every recipient's job starts from the printer's defaults.
    bool ok = true;
    if (i > 0) {
      job_ResetWriterState(pdev, 1);
      ok = out_StartOwnJob(stream, spooler, pdev->job.documentName) == 0;
    }
    if (ok) {
      ok = job_BeginJob(pdev, i) == 0;
      if (ok && pdev->coverSheetOn) {
        ok = job_PrintCoverSheet(pdev, recipient) == 0;
        job_ResetWriterState(pdev, 1);
      }
      // After a failure the replay and the job end are skipped, but the detach or close below
      // still runs because its call stands before "&& ok".
      ok = ok && job_ReplayCopies(pdev) == 0;
      ok = ok && job_EndJob(pdev) == 0;
      if (i == 0) {
        // The document's own spool job stays open: GDI ends it, as
        // failed when any recipient failed.
        ok = out_DetachSpooler(stream, TRUE) == 0 && ok;
      } else {
        ok = out_EndOwnJob(stream, ok && !failed ? TRUE : FALSE) == 0 && ok;
      }
    }
    failed |= !ok;
  }
  // The document end closes GDI's spool job through the stream.
  out_ResumeSpooler(stream, spooler);
  xl_SetCtmValid(pdev->writer, cacheWas);
  GlobalFree(recipient);
  return failed ? -1 : 0;
}
