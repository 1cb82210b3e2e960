// DrvEscape: which codes the driver claims, and one row per code that it
// carries out. The private codes of the user-interface library are taken
// only in the sizes of their protocol; everything a caller hands in is
// read inside the size it gave.
#include "front/esc.h"

#include "front/esc_internal.h"

#include "description/ddd.h"
#include "ddmid.h"
#include "description/dm.h"
#include "job/job_fax.h"
#include "job/job_life.h"
#include "job/job_objects.h"
#include "job/job_settings.h"
#include "front/pdev.h"
#include "front/pdev_api.h"

#include <platform/win/ddi.h>
#include <platform/win/gdi.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

using Handler = LONG (*)(Pdev*, const EscCall&);

// The description attribute of the largest copy count, and the setting
// that holds the document's copies (the DEVMODE's dmCopies).
constexpr WORD kLargestCopyCount = 4;

// --- Standard codes --------------------------------------------------------

// The technology string of a PCL XL printer, when the output has room for
// it and its terminating zero.
LONG GetTechnology(Pdev*, const EscCall& call) {
  static constexpr char kTechnology[] = "PCL6";
  if (!call.out) return 0;
  if (call.outSize <= 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(call.out, kTechnology, sizeof kTechnology);
  return 1;
}

// The copies of the document. A model that names its largest count limits
// the count asked for (a model that names none leaves the count as it
// was); no count is 0. The count in force also becomes the settings' copy
// count, which the job and its PJL header take when the job's output
// begins, and is written back when the caller gives room for it.
LONG SetCopyCount(Pdev* pdev, const EscCall& call) {
  DWORD asked = 0;
  if (!call.in || call.inSize < ESC_U32_BYTES) return -1;
  std::memcpy(&asked, call.in, sizeof asked);
  const DWORD largest = ddd_GetAttributeValue(pdev->model, kLargestCopyCount, sizeof(WORD), 0);
  // The settings hold the count in 16 signed bits.
  if (largest != 0) pdev->copyCount = static_cast<LONG>(std::min({asked, largest, DWORD{0x7FFF}}));
  if (pdev->copyCount == 0) pdev->copyCount = 1;
  dm_SetValueAs(&pdev->settings, pdev->printerBlock, DDMID_COPIES, VALTYPE_SHORT,
                static_cast<ULONGLONG>(static_cast<WORD>(pdev->copyCount)));
  if (call.out && call.outSize >= ESC_U32_BYTES)
    std::memcpy(call.out, &pdev->copyCount, ESC_U32_BYTES);
  return 1;
}

// --- Vendor codes ----------------------------------------------------------

LONG Vendor(Pdev* pdev, const EscCall& call) {
  return esc_VendorExtension(pdev, call.inSize, call.in, call.outSize, call.out);
}
LONG Jpeg(Pdev* pdev, const EscCall& call) {
  return esc_JpegPassthrough(pdev, call.inSize, call.in, call.outSize, call.out, false);
}
LONG ColorMode(Pdev* pdev, const EscCall& call) {
  return esc_ExtColorMode(pdev, call.inSize, call.in, call.outSize, call.out, false);
}
LONG Layout(Pdev* pdev, const EscCall& call) {
  return esc_ExtLayout(pdev, call.inSize, call.in, call.outSize, call.out, false);
}
LONG SetData(Pdev* pdev, const EscCall& call) {
  return esc_ExtSetData(pdev, call.inSize, call.in, call.outSize, call.out, false);
}

// --- Settings and blocks ---------------------------------------------------

LONG GetSettings(Pdev* pdev, const EscCall& call) {
  if (!call.out || call.outSize != ESC_SETTINGS_BYTES) return -1;
  std::memcpy(call.out, &pdev->settings, ESC_SETTINGS_BYTES);
  return 1;
}

// The words that say which driver, model and format wrote a block. A
// block replaces the device context's only when they are the same as in
// the block it replaces: what arrives is then the protocol's own block,
// not any 5376 or 4472 bytes an application may hand in.
constexpr WORD kDevmodeVersionIds[] = {2, 3, 4, 5, 257, 258};
constexpr WORD kPrinterDataVersionIds[] = {8202, 8203, 8204, 5137};

bool SameVersionWords(SettingsBuffer* nowSettings, PrinterData* nowPrinter,
                      SettingsBuffer* newSettings, PrinterData* newPrinter, const WORD* ids,
                      size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (dm_GetValueAs(nowSettings, nowPrinter, ids[i], VALTYPE_WORD) !=
        dm_GetValueAs(newSettings, newPrinter, ids[i], VALTYPE_WORD)) {
      return false;
    }
  }
  return true;
}

LONG SetSettings(Pdev* pdev, const EscCall& call) {
  if (esc_UploadIgnored(pdev)) return 1;
  if (!call.in || call.inSize != ESC_SETTINGS_BYTES) return -1;
  auto* incoming = static_cast<SettingsBuffer*>(GlobalAlloc(GMEM_FIXED, ESC_SETTINGS_BYTES));
  if (!incoming) return -1;
  std::memcpy(incoming, call.in, ESC_SETTINGS_BYTES);
  const bool same = SameVersionWords(&pdev->settings, nullptr, incoming, nullptr,
                                     kDevmodeVersionIds, std::size(kDevmodeVersionIds));
  if (same) std::memcpy(&pdev->settings, incoming, ESC_SETTINGS_BYTES);
  GlobalFree(incoming);
  return same ? 1 : -1;
}

LONG SetPrinterSettings(Pdev* pdev, const EscCall& call) {
  if (esc_UploadIgnored(pdev)) return 1;
  if (!call.in || call.inSize != ESC_PRINTER_DATA_BYTES || !pdev->printerBlock) return -1;
  auto* incoming = static_cast<PrinterData*>(GlobalAlloc(GMEM_FIXED, ESC_PRINTER_DATA_BYTES));
  if (!incoming) return -1;
  std::memcpy(incoming, call.in, ESC_PRINTER_DATA_BYTES);
  const bool same = SameVersionWords(&pdev->settings, pdev->printerBlock, &pdev->settings, incoming,
                                     kPrinterDataVersionIds, std::size(kPrinterDataVersionIds));
  if (same) std::memcpy(pdev->printerBlock, incoming, ESC_PRINTER_DATA_BYTES);
  GlobalFree(incoming);
  return same ? 1 : -1;
}

LONG SetDocumentName(Pdev* pdev, const EscCall& call) {
  if (esc_UploadIgnored(pdev)) return 1;
  const DWORD chars = call.in ? call.inSize / sizeof(WCHAR) : 0;
  if (chars == 0) return -1;
  WCHAR* name = pdev->job.documentName;
  DWORD n = 0;
  for (; n < chars && n < kJobNameChars; ++n) {
    WCHAR c;
    std::memcpy(&c, static_cast<const BYTE*>(call.in) + n * sizeof(WCHAR), sizeof c);
    if (c == 0) break;
    name[n] = c;
  }
  std::memset(name + n, 0, (kJobNameChars + 1 - n) * sizeof(WCHAR));
  return 1;
}

LONG SetFaxList(Pdev* pdev, const EscCall& call) {
  if (esc_UploadIgnored(pdev)) return 1;
  if (!call.in || call.inSize == 0) return 0;
  // A model without direct fax keeps no list.
  return job_SetFaxSendList(pdev, call.inSize, call.in) == 0 ? 1 : -1;
}

LONG GetJobOverrides(Pdev* pdev, const EscCall& call) {
  const AppExtensionState& e = pdev->extension;
  const JobOverrideRecord record{e.enabled, e.colorClassOn, static_cast<SHORT>(e.colorClass), 0};
  return call.PutExact(record) ? 1 : -1;
}

// The record comes back from pxlui as GetJobOverrides gave it, but any
// caller can send one: the values are those the vendor escapes can set
// (a class of -1 is the one an override never switched on holds), so that
// a job cannot learn of a bad class only when its first sheet fails.
LONG SetJobOverrides(Pdev* pdev, const EscCall& call) {
  if (!call.in || call.inSize != sizeof(JobOverrideRecord)) return -1;
  JobOverrideRecord record;
  std::memcpy(&record, call.in, sizeof record);
  const bool flags = (record.extensionEnabled == 0 || record.extensionEnabled == 1) &&
                     (record.colorOverride == 0 || record.colorOverride == 1);
  const LONG lowest = record.colorOverride == 1 ? JOB_COLOR_AUTO : -1;
  if (!flags || record.colorMode < lowest || record.colorMode > JOB_COLOR_COLOR) return -1;
  pdev->extension.enabled = record.extensionEnabled;
  pdev->extension.colorClassOn = record.colorOverride;
  pdev->extension.colorClass = record.colorMode;
  esc_FollowColorOverride(&pdev->extension);
  return 1;
}

// --- Small state escapes ---------------------------------------------------

template <typename T>
bool ReadExact(const EscCall& call, T* value) {
  if (!call.in || call.inSize != sizeof(T)) return false;
  std::memcpy(value, call.in, sizeof(T));
  return true;
}

LONG MarkMode(Pdev* pdev, const EscCall& call, bool stamp) {
  if (call.out && call.outSize == ESC_U32_BYTES) {
    const DWORD now =
        stamp ? static_cast<DWORD>(job_IsStampDrawing(pdev)) : pdev->state.jobInfoMarkMode;
    std::memcpy(call.out, &now, sizeof now);
  }
  DWORD on = 0;
  if (!ReadExact(call, &on)) return 1;
  const DWORD flag = on == 1 ? 1 : 0;
  const int result = stamp ? job_SetOverlayMode(pdev, flag, 0) : job_SetOverlayMode(pdev, 0, flag);
  return result == 0 ? 1 : -1;
}
LONG StampMarkMode(Pdev* pdev, const EscCall& call) { return MarkMode(pdev, call, true); }
LONG JobInfoMarkMode(Pdev* pdev, const EscCall& call) { return MarkMode(pdev, call, false); }

LONG QueryFaxModel(Pdev* pdev, const EscCall& call) {
  if (!call.out || call.outSize < ESC_U32_BYTES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DWORD fax = pdev->faxModel ? 1 : 0;
  std::memcpy(call.out, &fax, sizeof fax);
  return 1;
}

LONG QueryPageNumber(Pdev* pdev, const EscCall& call) {
  if (!call.out || call.outSize < ESC_U32_BYTES) return -1;
  const DWORD sheets = pdev->state.sheetsDone;
  std::memcpy(call.out, &sheets, sizeof sheets);
  return 1;
}

LONG SetPageMargins(Pdev* pdev, const EscCall& call) {
  PageMarginInfo info;
  if (!ReadExact(call, &info)) return -1;
  for (int i = 0; i < 4; ++i) pdev->layout.userMarginValues[i] = static_cast<SHORT>(info.margin[i]);
  pdev->layout.userMarginPaper = info.paperCode;
  return 1;
}

LONG DocEventsActive(Pdev* pdev, const EscCall&) {
  pdev->docEventsActive = 1;
  return 1;
}

LONG SettingsUpdate(Pdev* pdev, const EscCall& call) {
  WORD marker = 0;
  if (!call.in || call.inSize < ESC_U16_BYTES) return -1;
  std::memcpy(&marker, call.in, sizeof marker);
  const LONG flags = pdev->state.jobFlags;
  if (marker == ESC_UPDATE_BEGIN) {
    if (!(flags & JOB_STARTED) || (flags & JOB_OUTPUT_BEGUN))
      pdev->job.uploadControl |= ESC_UPLOAD_IGNORED;
  } else if (marker == ESC_UPDATE_END) {
    pdev->job.uploadControl =
        static_cast<WORD>((pdev->job.uploadControl & ~ESC_UPLOAD_IGNORED) | ESC_UPLOAD_ENDED);
  }
  return 1;
}

LONG QueryJobMode(Pdev* pdev, const EscCall& call) {
  if (!call.out || call.outSize != ESC_U32_BYTES) return -1;
  const bool started = (pdev->state.jobFlags & JOB_STARTED) != 0;
  DWORD mode = 0;
  LONG answer = 1;
  if (pdev->docEventsActive) {
    mode = started ? 0 : 1;
  } else {
    mode = started ? 1 : 0;
    answer = started ? 1 : -1;
  }
  std::memcpy(call.out, &mode, sizeof mode);
  return answer;
}

LONG SetConfirmed(Pdev* pdev, const EscCall& call) {
  DWORD value = 0;
  if (!ReadExact(call, &value)) return -1;
  pdev->job.noFileTarget = value;
  return 1;
}

LONG SetExtraBlock(Pdev* pdev, const EscCall& call) {
  if (!call.in || call.inSize != ESC_EXTRA_BLOCK_BYTES) return -1;
  std::memcpy(pdev->escExtraBlock, call.in, ESC_EXTRA_BLOCK_BYTES);
  return 1;
}

// A copy of the input in a new zero-filled block; the caller's old block
// is given up only once the new one exists.
BYTE* CopyOf(const EscCall& call) {
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GPTR, call.inSize));
  if (copy) std::memcpy(copy, call.in, call.inSize);
  return copy;
}

LONG SetAppBlob(Pdev* pdev, const EscCall& call) {
  if (!call.in || call.inSize == 0) return -1;
  BYTE* copy = CopyOf(call);
  if (!copy) return -1;
  if (pdev->appBlob) GlobalFree(pdev->appBlob);
  pdev->appBlob = copy;
  pdev->appBlobSize = call.inSize;
  return 1;
}

LONG GetAppBlob(Pdev* pdev, const EscCall& call) {
  WORD what = 0;
  if (!ReadExact(call, &what) || !call.out) return -1;
  if (what == 0) return call.PutExact(pdev->appBlobSize) ? 1 : -1;
  if (what == 1 && pdev->appBlob && call.outSize == pdev->appBlobSize) {
    std::memcpy(call.out, pdev->appBlob, pdev->appBlobSize);
    return 1;
  }
  return -1;
}

LONG SetAppBlob2(Pdev* pdev, const EscCall& call) {
  if (!call.in || call.inSize == 0) return -1;
  BYTE* copy = CopyOf(call);
  if (!copy) return -1;
  if (pdev->escAppBlob2) GlobalFree(pdev->escAppBlob2);
  pdev->escAppBlob2 = copy;
  pdev->escAppBlob2Size = call.inSize;
  return 1;
}

LONG SetAppValue(Pdev* pdev, const EscCall& call) {
  return ReadExact(call, &pdev->escAppValue) ? 1 : -1;
}

// --- The table -------------------------------------------------------------

struct EscRow {
  DWORD code;
  Handler handler;
};

// Private codes: claimed by QUERYESCSUPPORT and carried out.
constexpr EscRow kPrivate[] = {
    {DRVESC_QUERY_PAGE_MARKS, esc_QueryPageMarks},
    {DRVESC_GET_SETTINGS, GetSettings},
    {DRVESC_STAMP_MARK_MODE, StampMarkMode},
    {DRVESC_SET_MARK_POSITION, esc_SetMarkPosition},
    {DRVESC_SET_SETTINGS, SetSettings},
    {DRVESC_GET_JOB_INFO, esc_GetJobInfo},
    {DRVESC_SET_JOB_INFO, esc_SetJobInfo},
    {DRVESC_JOB_INFO_MARK_MODE, JobInfoMarkMode},
    {DRVESC_QUERY_FAX_MODEL, QueryFaxModel},
    {DRVESC_QUERY_PAGE_NUMBER, QueryPageNumber},
    {DRVESC_SET_PRINTER_SETTINGS, SetPrinterSettings},
    {DRVESC_SET_PAGE_MARGINS, SetPageMargins},
    {DRVESC_DOC_EVENTS_ACTIVE, DocEventsActive},
    {DRVESC_SETTINGS_UPDATE, SettingsUpdate},
    {DRVESC_SET_DOCUMENT_NAME, SetDocumentName},
    {DRVESC_SET_FAX_LIST, SetFaxList},
    {DRVESC_SET_PJL_HEADERS, esc_SetPjlHeaders},
    {DRVESC_GET_JOB_OVERRIDES, GetJobOverrides},
    {DRVESC_SET_JOB_OVERRIDES, SetJobOverrides},
    {DRVESC_QUERY_JOB_MODE, QueryJobMode},
    {DRVESC_SET_CONFIRMED, SetConfirmed},
    {DRVESC_SET_EXTRA_BLOCK, SetExtraBlock},
    {DRVESC_SET_APP_BLOB, SetAppBlob},
    {DRVESC_GET_APP_BLOB, GetAppBlob},
    {DRVESC_SET_APP_BLOB2, SetAppBlob2},
    {DRVESC_SET_APP_VALUE, SetAppValue},
    {DRVESC_SET_PAPER_REGION, esc_SetPaperRegion},
};

// Standard and vendor codes carried out (QUERYESCSUPPORT answers them
// itself).
// clang-format off
constexpr EscRow kPublic[] = {
    {SETCOPYCOUNT, SetCopyCount},
    {GETTECHNOLOGY, GetTechnology},
    {DRVESC_VENDOR_EXTENSION, Vendor},
    {DRVESC_JPEG_PASSTHROUGH, Jpeg},
    {DRVESC_EXT_COLOR_MODE, ColorMode},
    {DRVESC_EXT_LAYOUT, Layout},
    {DRVESC_EXT_SET_DATA, SetData},
};
// clang-format on

const EscRow* Find(const EscRow* begin, const EscRow* end, DWORD code) {
  for (const EscRow* row = begin; row != end; ++row) {
    if (row->code == code) return row;
  }
  return nullptr;
}

// SETCOPYCOUNT's largest count, the one QUERYESCSUPPORT reports.
constexpr LONG kMaxCopies = 999;

LONG QuerySupport(Pdev* pdev, const EscCall& call) {
  // The queried code is a 16-bit value at the start of the input.
  if (!call.in || call.inSize < ESC_U16_BYTES) return -1;
  WORD code = 0;
  std::memcpy(&code, call.in, sizeof code);
  switch (code) {
    case SETCOPYCOUNT:
      return kMaxCopies;
    case GETTECHNOLOGY:
      return DRVESC_VENDOR_EXTENSION;
    case DRVESC_VENDOR_EXTENSION:
      return 1;
    case DRVESC_JPEG_PASSTHROUGH:
      return esc_JpegPassthrough(pdev, 0, nullptr, 0, nullptr, true);
    case DRVESC_EXT_COLOR_MODE:
      return esc_ExtColorMode(pdev, 0, nullptr, 0, nullptr, true);
    case DRVESC_EXT_LAYOUT:
      return esc_ExtLayout(pdev, 0, nullptr, 0, nullptr, true);
    case DRVESC_EXT_SET_DATA:
      return esc_ExtSetData(pdev, 0, nullptr, 0, nullptr, true);
    default:
      return Find(std::begin(kPrivate), std::end(kPrivate), code) ? 1 : 0;
  }
}

}  // namespace

LONG esc_Dispatch(SURFOBJ* surface, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  if (!surface) return -1;
  const EscCall call{inSize, in, outSize, out};
  const DWORD low = code & 0xFFFF;
  auto* pdev = reinterpret_cast<Pdev*>(surface->dhpdev);
  if (low == QUERYESCSUPPORT) return QuerySupport(pdev_IsValid(pdev) ? pdev : nullptr, call);
  if (!pdev_IsValid(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (const EscRow* row = Find(std::begin(kPublic), std::end(kPublic), low))
    return row->handler(pdev, call);
  if (const EscRow* row = Find(std::begin(kPrivate), std::end(kPrivate), low))
    return row->handler(pdev, call);
  return 0;
}
