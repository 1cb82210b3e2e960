// The page-mark escapes: when a stamp or job-information mark is due and
// where, the origin of a mark's text, and the job-information items the
// user interface uploads and reads back to draw.
#include "front/esc.h"
#include "front/esc_internal.h"

#include "ddmid.h"
#include "description/dm.h"
#include "job/imp_matrix.h"
#include "job/job_access.h"
#include "job/job_life.h"
#include "front/pdev.h"
#include "front/pdev_api.h"
#include "render/img.h"
#include "util/utl.h"
#include "xl/xl_matrix.h"

#include <cstring>

// The job-information items kept for the job in one zero-filled GlobalAlloc
// block (Pdev::markItems), which the job engine frees at the job's end.
struct EscJobInfoItems {
  WCHAR userName[64];
  WCHAR hostName[32];
  WCHAR documentName[ESC_DOCUMENT_NAME_CHARS];
  LONG zero;
  WCHAR date[11];
  WCHAR time[6];
};

namespace {

constexpr LONG kSheetOpen = JOB_STARTED | JOB_OUTPUT_BEGUN | JOB_SHEET_OPEN;

// A margin in 0.1 mm as 1/18432 inch.
LONG TenthMm(LONG value) { return pdev_MicronsToUnits(value * 100); }

// An edge in pixels. Margins larger than the printable area can put an
// edge left of or above the paper's origin; the front end converts
// lengths, so the sign is kept aside (and the result truncated toward
// zero, as for a length).
FLOAT Pixels(LONG units, LONG dpi) {
  const LONG magnitude = pdev_UnitsToPixels(
      units < 0 ? 0u - static_cast<DWORD>(units) : static_cast<DWORD>(units), dpi);
  return static_cast<FLOAT>(units < 0 ? -magnitude : magnitude);
}

void PutArea(FLOAT area[4], LONG left, LONG top, LONG right, LONG bottom, LONG dpi) {
  area[0] = Pixels(left, dpi);
  area[1] = Pixels(top, dpi);
  area[2] = Pixels(right, dpi);
  area[3] = Pixels(bottom, dpi);
}

// The mark area of the page's cell: the document paper's printable
// rectangle, for a page stamp moved inward by the user margins (less the
// centring of the printable area, which the rectangle already holds).
void CellArea(Pdev* pdev, bool pageStamp, LONG dpi, FLOAT area[4]) {
  RECTL r = pdev->paper.printable;
  if (pageStamp) {
    const PageLayout& layout = pdev->layout;
    const SHORT* m = layout.userMarginValues;  // left, right, top, bottom
    const LONG dx = layout.page.offsetX, dy = layout.page.offsetY;
    LONG left = m[0] - dx, right = m[1] - dx, top = m[2] - dy, bottom = m[3] - dy;
    if (layout.nupRotated) {
      left = m[3] - dy;
      right = m[2] - dy;
      top = m[0] - dx;
      bottom = m[1] - dx;
    }
    r.left += TenthMm(left);
    r.right -= TenthMm(right);
    r.top += TenthMm(top);
    r.bottom -= TenthMm(bottom);
  }
  PutArea(area, r.left, r.top, r.right, r.bottom, dpi);
}

// Copies at most `chars` characters of a text up to its terminating zero
// and terminates the copy inside the field.
void CopyText(WCHAR* field, DWORD fieldChars, const WCHAR* text, DWORD chars) {
  std::memset(field, 0, fieldChars * sizeof(WCHAR));
  if (!text) return;
  const DWORD limit = chars < fieldChars ? chars : fieldChars - 1;
  for (DWORD i = 0; i < limit && text[i]; ++i) field[i] = text[i];
}

// A text setting of the PrinterData block, read no further than the block.
const WCHAR* PrinterText(Pdev* pdev, WORD ddmid, DWORD* chars) {
  *chars = 0;
  const auto address = static_cast<uintptr_t>(
      dm_GetValueAs(&pdev->settings, pdev->printerBlock, ddmid, VALTYPE_STRING));
  const auto begin = reinterpret_cast<uintptr_t>(pdev->printerBlock);
  const uintptr_t end = begin + ESC_PRINTER_DATA_BYTES;
  if (address < begin || address >= end) return nullptr;
  *chars = static_cast<DWORD>((end - address) / sizeof(WCHAR));
  return reinterpret_cast<const WCHAR*>(address);
}

LONG Setting(Pdev* pdev, WORD ddmid) {
  return static_cast<LONG>(
      utl_GetEffectiveInt(&pdev->settings, pdev->printerBlock, ddmid, VALTYPE_WORD) & 0xFFFF);
}

// The host text of the mark: a name the administrator set in the printer's
// settings takes the place of the one the user interface sent.
WORD HostSource(Pdev* pdev) {
  constexpr DWORD kNamedHostFeature = 0x2000000;
  const bool shared = Setting(pdev, DDMID_ACCOUNT_MODE) != 0;
  if (!utl_HasFeature(pdev->model, kNamedHostFeature)) {
    if (shared) return Setting(pdev, DDMID_ACCOUNT_OWNER_SOURCE) != 0 ? DDMID_ACCOUNT_OWNER_NAME : 0;
    return Setting(pdev, DDMID_OWNER_SOURCE) != 0 ? DDMID_OWNER_NAME : 0;
  }
  if (shared) {
    if (Setting(pdev, DDMID_ACCOUNT_OWNER_PROMPT) == 1) return DDMID_PROMPTED_OWNER;
    return Setting(pdev, DDMID_ACCOUNT_OWNER_SOURCE) == 7 ? DDMID_ACCOUNT_OWNER_NAME : 0;
  }
  if (Setting(pdev, DDMID_OWNER_PROMPT) == 1) return DDMID_PROMPTED_OWNER;
  return Setting(pdev, DDMID_OWNER_SOURCE) == 7 ? DDMID_OWNER_NAME : 0;
}

// Whether the mark's page lies turned on the sheet: by the job's layout,
// as the imposition places it (a turned N-up cell, a booklet, a landscape
// page).
bool TurnedOnSheet(Pdev* pdev) { return imp_IsLandscapeOnSheet(pdev) != 0; }

}  // namespace

LONG esc_QueryPageMarks(Pdev* pdev, const EscCall& call) {
  if (!call.out || call.outSize != sizeof(PageMarkRequest)) return -1;
  DWORD event = ESC_MARKS_AT_PAGE_END;
  if (call.in && call.inSize == ESC_U32_BYTES) std::memcpy(&event, call.in, sizeof event);
  const bool atEnd = event == ESC_MARKS_AT_DOC_END;
  PageMarkRequest request{};
  const JobState& state = pdev->state;
  if ((state.jobFlags & kSheetOpen) == kSheetOpen) {
    const JobSettings& js = pdev->job;
    const DWORD n = js.nup;
    if (n == 0) return -1;
    // Local copies: the job's own counters do not move.
    DWORD pages = state.logicalPages;
    DWORD sheets = state.sheetsDone;
    bool sheetEnds = false;
    bool pageStamp = false;
    if (!atEnd) {
      ++pages;
      sheetEnds = pages % n == 0;
      pageStamp = true;
    } else {
      sheetEnds = pages % n != 0;  // a partly filled last sheet
    }
    if (sheetEnds) ++sheets;
    // A stamp placed in the page's cell is due per page, one spread over
    // the page area per sheet.
    if (!js.pageStamp || (js.markFirstPageOnly && pages != 1)) pageStamp = false;
    bool sheetStamp = sheetEnds;
    if (!js.sheetStamp || (js.markFirstPageOnly && sheets != 1)) sheetStamp = false;
    bool jobInfo = sheetEnds && pdev->escJobInfoOn;
    if (!atEnd && !(state.jobFlags & JOB_PAGE_OPEN) && js.skipBlankPages)
      sheetStamp = pageStamp = jobInfo = false;
    request.sheetStampDue = sheetStamp;
    request.pageStampDue = pageStamp;
    request.jobInfoDue = jobInfo;

    const LONG dpi = job_GetSettingWord(pdev, DDMID_PRINT_QUALITY);
    CellArea(pdev, pageStamp, dpi, request.cellArea);
    const RECTL& p = pdev->outputPaper.printable;
    if (TurnedOnSheet(pdev)) {
      PutArea(request.pageArea, p.top, p.left, p.bottom, p.right, dpi);
    } else {
      PutArea(request.pageArea, p.left, p.top, p.right, p.bottom, dpi);
    }
  }
  std::memcpy(call.out, &request, sizeof request);
  return 1;
}

LONG esc_SetMarkPosition(Pdev* pdev, const EscCall& call) {
  MarkPosition at;
  if (!call.in || call.inSize != sizeof at) return 1;
  std::memcpy(&at, call.in, sizeof at);
  if (!(pdev->state.jobFlags & JOB_PAGE_OPEN) && job_EnsurePageBegun(pdev) != 0) return -1;
  if (img_FlushPageImages(pdev, 1) != 0) return -1;
  PageMatrix matrix{}, copy{};
  if (imp_ComputeOffsetMatrix(pdev, &matrix, at.x, at.y, TurnedOnSheet(pdev) ? 1 : 0) != 0)
    return -1;
  if (job_CopyMatrix(&matrix, &copy) != 0) return -1;
  if (xl_SetPageCtm(pdev->writer, &copy) != 0 || xl_WriterClipToPage(pdev->writer) != 0) return -1;
  return 1;
}

LONG esc_GetJobInfo(Pdev* pdev, const EscCall& call) {
  if (!call.out || call.outSize != sizeof(JobInfoMarkBlock)) return -1;
  JobInfoMarkBlock block{};
  const EscJobInfoItems* items = pdev->markItems;
  if (!items) {
    block.pageNumber = pdev->state.sheetsDone;
    std::memcpy(call.out, &block, sizeof block);
    return -1;
  }
  block.enabled = pdev->escJobInfoOn;
  for (int i = 0; i < ESC_ITEM_COUNT; ++i)
    block.position[i] = static_cast<WORD>(pdev->job.markOverrideValues[i]);
  auto shown = [&](int item) { return block.position[item] != ESC_ITEM_NOT_PRINTED; };
  if (shown(ESC_ITEM_USER)) std::memcpy(block.userName, items->userName, sizeof items->userName);
  if (shown(ESC_ITEM_HOST)) std::memcpy(block.hostText, items->hostName, sizeof items->hostName);
  if (shown(ESC_ITEM_DOCUMENT))
    std::memcpy(block.documentName, pdev->job.documentName, kJobNameChars * sizeof(WCHAR));
  if (shown(ESC_ITEM_DATE)) std::memcpy(block.date, items->date, sizeof items->date);
  if (shown(ESC_ITEM_TIME)) std::memcpy(block.time, items->time, sizeof items->time);
  block.pageNumber = static_cast<WORD>(pdev->state.sheetsDone + 1);
  std::memcpy(call.out, &block, sizeof block);
  return 1;
}

LONG esc_SetJobInfo(Pdev* pdev, const EscCall& call) {
  if (!call.in) return -1;
  if (esc_UploadIgnored(pdev)) return 1;
  if (call.inSize != sizeof(JobInfoMarkBlock)) return -1;
  JobInfoMarkBlock block;
  std::memcpy(&block, call.in, sizeof block);
  if (!pdev->markItems)
    pdev->markItems = static_cast<EscJobInfoItems*>(GlobalAlloc(GPTR, sizeof(EscJobInfoItems)));
  EscJobInfoItems* items = pdev->markItems;
  if (!items) return -1;
  pdev->escJobInfoOn = block.enabled != 0;
  if (block.userName[0]) CopyText(items->userName, 64, block.userName, 64);
  if (block.hostText[0]) {
    const WORD source = HostSource(pdev);
    DWORD chars = 0;
    const WCHAR* named = source ? PrinterText(pdev, source, &chars) : nullptr;
    if (named) {
      CopyText(items->hostName, 32, named, chars);
    } else {
      CopyText(items->hostName, 32, block.hostText, 32);
    }
  }
  if (block.documentName[0])
    CopyText(items->documentName, ESC_DOCUMENT_NAME_CHARS, block.documentName, 261);
  if (block.date[0]) CopyText(items->date, 11, block.date, 11);
  if (block.time[0]) CopyText(items->time, 6, block.time, 7);
  items->zero = 0;
  return 1;
}
