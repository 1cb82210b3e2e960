#include "job/job_frame.h"

#include "description/ddd_db.h"
#include "ddmid.h"
#include "job/fax.h"
#include "job/imp_matrix.h"
#include "job/job_read.h"
#include "job/job_access.h"
#include "front/pdev.h"
#include "job/pjl.h"
#include "util/pxlres_ids.h"
#include "job/tkt.h"
#include "util/utl.h"
#include "xl/xl_encode.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Bytes of a converted text and of the names part of a comment.
constexpr size_t kCommentTextBytes = 261;

struct TraceText {
  int event;
  const char16_t* text;
};
constexpr TraceText kTraceTexts[] = {
    {JOB_TRACE_START_PAGE, u"StartPage"},
    {JOB_TRACE_END_PHYSICAL, u"EndPage of Physical"},
    {JOB_TRACE_END_LOGICAL, u"EndPage of Logical"},
    {JOB_TRACE_END_JOB, u"EndJob"},
    {JOB_TRACE_END_WITHOUT_PAGE_END, u"EndJob without EndPage"},
    {JOB_TRACE_END_WITH_NUP_LEFT, u"EndJob with left Nup"},
    {JOB_TRACE_SKIP_BACK, u"skip backface of duplex"},
};

// A wide text in the ANSI code page, at most `limit` bytes, cleaned as
// PJL values are: a document or printer name is the application's text,
// and an escape or line end inside a comment would reach the printer's
// own reading of the stream.
std::string Ansi(LPCWSTR text, size_t limit) {
  if (!text || !text[0] || limit == 0) return {};
  LPSTR converted = utl_DupMultiByte(0, text);
  if (!converted) return {};
  std::string s(converted, strnlen(converted, limit));
  GlobalFree(converted);
  pjl_CleanBytes(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// A PJL piece of at most `bound` bytes from `compose` (which answers its
// length or a negative code) written to the job; -1 when the bound or the
// piece failed, with nothing written.
template <typename Compose>
int WritePjlPiece(Pdev* pdev, INT bound, Compose compose) {
  if (bound <= 0) return -1;
  // The writers keep a 0 after the text: one byte more than the text.
  const DWORD capacity = static_cast<DWORD>(bound) + 1;
  char* buffer = static_cast<char*>(GlobalAlloc(GPTR, capacity));
  if (!buffer) return -1;
  const INT length = compose(buffer, capacity);
  int result = -1;
  if (length >= 0 && static_cast<DWORD>(length) < capacity)
    result = xl_WriteBytes(pdev_Xl(pdev), static_cast<DWORD>(length), buffer);
  GlobalFree(buffer);
  return result;
}

// Sheet sides of the whole booklet job, the count its header carries.
WORD BookletSides(Pdev* pdev) {
  return imp_BookletSideCount(0, static_cast<WORD>(pdev->state.logicalPages - 1),
                              pdev->job.coverSimplex);
}

int WriteTrailer(Pdev* pdev) {
  DescriptionFile* model = pdev->model;
  DescriptionFile* companion = pdev->companion;
  if (pdev->job.twoPartTrailer) {
    if (WritePjlPiece(pdev, pjl_GetUelMaxSize(),
                      [](char* b, DWORD n) { return pjl_WriteTrailerUel(b, n); }) != 0) {
      return -1;
    }
    return WritePjlPiece(pdev, pjl_GetEojLineMaxSize(model, companion), [&](char* b, DWORD n) {
      return pjl_WriteEojLine(model, companion, b, n);
    });
  }
  return WritePjlPiece(pdev, pjl_GetTrailerMaxSize(model, companion),
                       [&](char* b, DWORD n) { return pjl_WriteTrailer(model, companion, b, n); });
}

// The header composed from the model's PJL records and the job's settings:
// on a direct-fax model the destinations of this job (recipient alone when
// each recipient has a job of its own), and the job identity's ticket when
// the model supports tickets and the job asks for one.
int ComposeHeader(Pdev* pdev, WORD recipient) {
  WCHAR owner[kJobOwnerChars + 1] = {};
  if (job_OwnerName(owner, nullptr) != 0) return -1;
  PjlJobContext context{};
  context.settings = pdev->settingsSnapshot ? pdev->settingsSnapshot : &pdev->settings;
  context.printerData = pdev->printerBlock;
  context.documentName = pdev->job.documentName;
  context.writeJobAttributes = 1;
  context.printerHandle = pdev->job.spoolHandle;
  context.pageCount = pdev->job.bookletHeaderLast ? BookletSides(pdev) : 0;
  context.jobOwner = owner;
  const bool oneRecipient = pdev->perRecipientJobs != 0;
  FaxDestinationRange range{};
  if (pdev->faxModel && !pdev->coverOnly && pdev->faxList != nullptr &&
      (oneRecipient || pdev->recipientCount > 0)) {
    range = {oneRecipient ? recipient : WORD(0),
             oneRecipient ? recipient : static_cast<WORD>(pdev->recipientCount - 1), pdev->faxList};
    context.faxRange = &range;
  }
  const SettingReader read{context.settings, context.printerData};
  if (read.Num(DDMID_JOB_TICKET_SUPPORT) != 0 && read.Num(DDMID_JOB_TICKET) != 0) {
    context.ticketPresent = 1;
    DescriptionDb db{pdev->model, pdev->companion, nullptr};
    JobIdentityInput input{};
    input.resourceModule = utl_GetResourceModule();
    input.printerHandle = pdev->job.spoolHandle;
    input.descriptionDb = &db;
    input.settings = context.settings;
    input.printerData = context.printerData;
    input.faxJob = pdev->faxModel ? 1 : 0;
    input.ownerName = owner;
    input.documentName = pdev->job.documentName;
    input.faxList = pdev->faxList;
    input.destinationIndex = oneRecipient ? recipient : 0;
    input.destinationCount = !pdev->faxModel ? 0 : oneRecipient ? 1 : pdev->recipientCount;
    input.stringBase = IDS_GFX_MORE_LONG_NAME;
    // The hook of this system makes no ticket: the 8201 record goes out
    // with an empty text.
    tkt_BuildJobIdentity(&input, context.ticketText);
  }
  DescriptionFile* model = pdev->model;
  DescriptionFile* companion = pdev->companion;
  return WritePjlPiece(pdev, pjl_GetHeaderMaxSize(model, companion), [&](char* b, DWORD n) {
    return pjl_ComposeHeader(model, companion, &context, b, n);
  });
}

// Every slot of an uploaded header copy lies inside its block; the copy
// was checked when it was taken, this checks the entry itself.
const BYTE* HeaderEntry(const PjlHeaderCopy* h, WORD n, DWORD* length) {
  if (n >= h->count || h->slotSize < sizeof(DWORD)) return nullptr;
  BYTE* slot = h->slots + static_cast<size_t>(n) * h->slotSize;
  DWORD stored = 0;
  std::memcpy(&stored, slot, sizeof stored);
  if (stored > h->slotSize - sizeof(DWORD)) return nullptr;
  *length = stored;
  return slot + sizeof(DWORD);
}

constexpr char kUniversalExit[] = "\x1B%-12345X";
constexpr DWORD kUniversalExitBytes = sizeof kUniversalExit - 1;

}  // namespace

bool job_IsWellFormedPjlHeader(const BYTE* bytes, DWORD length, DWORD* linesStart) {
  if (!bytes || !linesStart) return false;
  DWORD at = 0;
  if (length >= kUniversalExitBytes && std::memcmp(bytes, kUniversalExit, kUniversalExitBytes) == 0)
    at = kUniversalExitBytes;
  *linesStart = at;
  if (at == length) return false;
  static constexpr char kPrefix[] = "@PJL";
  constexpr DWORD kPrefixBytes = sizeof kPrefix - 1;
  while (at < length) {
    if (length - at >= kPrefixBytes && std::memcmp(bytes + at, kPrefix, kPrefixBytes) == 0) {
      at += kPrefixBytes;
      // "@PJL" must stand alone as the line's command word.
      if (at < length && bytes[at] != ' ' && bytes[at] != '\r' && bytes[at] != '\n') return false;
      while (at < length && bytes[at] >= 0x20 && bytes[at] != 0x7F) ++at;
    } else {
      // A line of spaces only: the room the composer leaves for a booklet's
      // page count, which the job writes over at its end.
      const DWORD begin = at;
      while (at < length && bytes[at] == ' ') ++at;
      if (at == begin) return false;
    }
    if (at < length && bytes[at] == '\r') ++at;
    if (at >= length || bytes[at] != '\n') return false;
    ++at;
  }
  return true;
}

int job_WritePjl(Pdev* pdev, int header, WORD recipient) {
  if (!pdev) return -1;
  if (header == 0) return WriteTrailer(pdev);

  if (const PjlHeaderCopy* h = pdev->pjlHeaders) {
    DWORD length = 0;
    const BYTE* entry = HeaderEntry(h, recipient, &length);
    if (!entry) return -1;
    if (pdev->job.bookletHeaderLast) {
      // The page count goes over the padding the composer left; an offset
      // outside the entry is refused rather than written somewhere else.
      DWORD offset = 0;
      std::memcpy(&offset, reinterpret_cast<const BYTE*>(h->offsets) + sizeof(DWORD) * recipient,
                  sizeof offset);
      if (offset >= length) return -1;
      if (!pjl_PatchPageCount(pdev->model, pdev->companion, BookletSides(pdev), offset,
                              reinterpret_cast<char*>(const_cast<BYTE*>(entry)), length)) {
        return -1;
      }
    }
    // The job frames the lines itself, whatever the block began with (the
    // lines were checked when the block was taken; only the page count the
    // job wrote over its padding changed since).
    const DWORD start = length >= kUniversalExitBytes &&
                                std::memcmp(entry, kUniversalExit, kUniversalExitBytes) == 0
                            ? kUniversalExitBytes
                            : 0;
    if (xl_WriteBytes(pdev_Xl(pdev), kUniversalExitBytes, kUniversalExit) != 0) return -1;
    return xl_WriteBytes(pdev_Xl(pdev), length - start, entry + start);
  }
  // Every recipient of a job without fax gets the same header.
  return ComposeHeader(pdev, recipient);
}

int job_WriteStreamHeader(Pdev* pdev) {
  if (!pdev) return -1;
  const DWORD v = job_ClampXlClass(pdev);
  char line[128];
  int n = std::snprintf(line, sizeof line, ") HP-PCL XL;2;1;QVZRL2-%u.%u.%u,", (v >> 16) & 0xFF,
                        (v >> 8) & 0xFF, v & 0xFF);
  if (n <= 0 || xl_WriteBytes(pdev_Xl(pdev), static_cast<DWORD>(n), line) != 0) return -1;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  DWORD major = 5, minor = 0;
  if (GetVersionExW(&version)) {
    major = version.dwMajorVersion;
    minor = version.dwMinorVersion;
  }
  n = std::snprintf(line, sizeof line, "%s%x.%x,%s%d.%d.%d.%d%c", "WINNT-", major, minor,
                    "ZRL2DRV-", 1, 0, 19, 0, 10);
  if (n <= 0) return -1;
  return xl_WriteBytes(pdev_Xl(pdev), static_cast<DWORD>(n), line);
}

int job_BeginSession(Pdev* pdev) {
  if (!pdev) return -1;
  const SettingReader read{&pdev->settings, pdev->printerBlock};
  // A resolution the settings do not give is the job's own.
  LONGLONG x = read.Num(DDMID_PRINT_QUALITY), y = read.Num(DDMID_Y_RESOLUTION);
  if (x <= 0 || x > 0xFFFF) x = pdev->layout.resolutionX ? pdev->layout.resolutionX : 600;
  if (y <= 0 || y > 0xFFFF) y = pdev->layout.resolutionY ? pdev->layout.resolutionY : 600;
  const BYTE report = read.Num(DDMID_ERROR_PAGE) != 0 ? 3 : xl::eNoReporting;
  if (xl_BeginSession(pdev_Xl(pdev), static_cast<WORD>(x), static_cast<WORD>(y), xl::eInch,
                      report) != 0)
    return -1;
  return xl_OpenDataSource(pdev_Xl(pdev), xl::eDefault, xl::eBinaryLowByteFirst);
}

int job_EndSession(Pdev* pdev) {
  if (!pdev) return -1;
  if (xl_CloseDataSource(pdev_Xl(pdev)) != 0) return -1;
  return xl_EndSession(pdev_Xl(pdev));
}

int job_WriteTimedComment(Pdev* pdev, LPCWSTR text, DWORD flags) {
  if (!pdev) return -1;
  if (flags & JOB_COMMENT_RESTART) pdev->state.jobTimer = GetTickCount();
  if (!text) return 0;
  std::string stamp, names, elapsed;
  if (flags & JOB_COMMENT_STAMP) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%04d,%02d/%02d,%02d:%02d:%02d]", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    stamp = buf;
    // The two names share 261 bytes, brackets included.
    std::string document = Ansi(pdev->job.documentName, kCommentTextBytes - 2);
    names = "[" + document + "]";
    std::string printer;
    if (auto* info = static_cast<PRINTER_INFO_5W*>(utl_GetPrinterInfo(pdev->job.spoolHandle, 5))) {
      const size_t left =
          names.size() + 2 < kCommentTextBytes ? kCommentTextBytes - names.size() - 2 : 0;
      printer = Ansi(info->pPrinterName, left);
      GlobalFree(info);
    }
    names += "[" + printer + "]";
  }
  if (flags & JOB_COMMENT_ELAPSED) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "[%ldms]",
                  static_cast<long>(GetTickCount() - pdev->state.jobTimer));
    elapsed = buf;
  }
  const std::string comment = "\"" + stamp + names + elapsed + Ansi(text, kCommentTextBytes) + "\"";
  return xl_Comment(pdev_Xl(pdev), comment.c_str());
}

int job_WriteStartComment(Pdev* pdev) {
  return job_WriteTimedComment(pdev, u"", JOB_COMMENT_STAMP);
}

int job_WriteTraceComment(Pdev* pdev, int event) {
  for (const TraceText& t : kTraceTexts) {
    if (t.event == event) return job_WriteTimedComment(pdev, t.text, JOB_COMMENT_ELAPSED);
  }
  return -1;
}

int job_StartTimer(Pdev* pdev) { return job_WriteTimedComment(pdev, nullptr, JOB_COMMENT_RESTART); }

int job_BeginJob(Pdev* pdev, WORD recipient) {
  if (!pdev) return -1;
  if (job_WritePjl(pdev, 1, recipient) != 0 || job_WriteStreamHeader(pdev) != 0 ||
      job_BeginSession(pdev) != 0) {
    return -1;
  }
  return job_WriteStartComment(pdev);
}

int job_EndJob(Pdev* pdev) {
  if (!pdev) return -1;
  job_WriteTraceComment(pdev, JOB_TRACE_END_JOB);
  const int session = job_EndSession(pdev);
  const int trailer = job_WritePjl(pdev, 0, 0);
  return session != 0 || trailer != 0 ? -1 : 0;
}
