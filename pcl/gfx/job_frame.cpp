#include "job_frame.h"

#include "imp_matrix.h"
#include "job_read.h"
#include "job_seams.h"
#include "pdev.h"
#include "utl.h"
#include "xl_encode.h"
#include "xl_ops.h"
#include "xl_types.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr WORD kUnitsX = 20;
constexpr WORD kUnitsY = 21;
constexpr WORD kErrorReport = 1336;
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

// A wide text in the ANSI code page, at most `limit` bytes.
std::string Ansi(LPCWSTR text, size_t limit) {
  if (!text || !text[0] || limit == 0) return {};
  LPSTR converted = utl_DupMultiByte(0, text);
  if (!converted) return {};
  std::string s(converted, strnlen(converted, limit));
  GlobalFree(converted);
  return s;
}

int WriteBlock(Pdev* pdev, BYTE* bytes, DWORD length) {
  int result = xl_WriteBytes(pdev, length, bytes);
  GlobalFree(bytes);
  return result;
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

}  // namespace

int job_WritePjl(Pdev* pdev, int header, WORD recipient) {
  if (!pdev) return -1;
  JobSeams* seams = job_Seams();
  if (header == 0) {
    BYTE* bytes = nullptr;
    DWORD length = 0;
    if (pdev->job.twoPartTrailer) {
      if (seams->composeTrailer(pdev, 1, &bytes, &length) != 0 || WriteBlock(pdev, bytes, length) != 0) return -1;
      if (seams->composeTrailer(pdev, 2, &bytes, &length) != 0) return -1;
      return WriteBlock(pdev, bytes, length);
    }
    if (seams->composeTrailer(pdev, 0, &bytes, &length) != 0) return -1;
    return WriteBlock(pdev, bytes, length);
  }

  if (const PjlHeaderCopy* h = pdev->pjlHeaders) {
    DWORD length = 0;
    const BYTE* entry = HeaderEntry(h, recipient, &length);
    if (!entry) return -1;
    if (pdev->job.bookletHeaderLast) {
      // The page count goes over the padding the composer left; an offset
      // outside the entry is refused rather than written somewhere else.
      DWORD offset = 0;
      std::memcpy(&offset, reinterpret_cast<const BYTE*>(h->offsets) + sizeof(DWORD) * recipient, sizeof offset);
      if (offset >= length) return -1;
      const WORD sides = imp_BookletSideCount(0, static_cast<WORD>(pdev->state.logicalPages - 1),
                                              pdev->job.coverSimplex);
      if (seams->patchPageCount(pdev, sides, offset, const_cast<BYTE*>(entry), length) != 0) return -1;
    }
    return xl_WriteBytes(pdev, length, entry);
  }
  BYTE* bytes = nullptr;
  DWORD length = 0;
  if (seams->composeHeader(pdev, recipient, &bytes, &length) != 0) return -1;
  return WriteBlock(pdev, bytes, length);
}

int job_WriteStreamHeader(Pdev* pdev) {
  if (!pdev) return -1;
  const DWORD v = job_ClampXlClass(pdev);
  char line[128];
  int n = std::snprintf(line, sizeof line, ") HP-PCL XL;2;1;QVZRL2-%u.%u.%u,", (v >> 16) & 0xFF, (v >> 8) & 0xFF,
                        v & 0xFF);
  if (n <= 0 || xl_WriteBytes(pdev, static_cast<DWORD>(n), line) != 0) return -1;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  DWORD major = 5, minor = 0;
  if (GetVersionExW(&version)) {
    major = version.dwMajorVersion;
    minor = version.dwMinorVersion;
  }
  n = std::snprintf(line, sizeof line, "%s%x.%x,%s%d.%d.%d.%d%c", "WINNT-", major, minor, "ZRL2DRV-", 1, 0, 19, 0,
                    10);
  if (n <= 0) return -1;
  return xl_WriteBytes(pdev, static_cast<DWORD>(n), line);
}

int job_BeginSession(Pdev* pdev) {
  if (!pdev) return -1;
  const SettingReader read{reinterpret_cast<SettingsBuffer*>(pdev->settings),
                           reinterpret_cast<PrinterData*>(pdev->printerBlock)};
  // A resolution the settings do not give is the job's own.
  LONGLONG x = read.Num(kUnitsX), y = read.Num(kUnitsY);
  if (x <= 0 || x > 0xFFFF) x = pdev->layout.resolutionX ? pdev->layout.resolutionX : 600;
  if (y <= 0 || y > 0xFFFF) y = pdev->layout.resolutionY ? pdev->layout.resolutionY : 600;
  const BYTE report = read.Num(kErrorReport) != 0 ? 3 : xl::eNoReporting;
  if (xl_BeginSession(pdev, static_cast<WORD>(x), static_cast<WORD>(y), xl::eInch, report) != 0) return -1;
  return xl_OpenDataSource(pdev, xl::eDefault, xl::eBinaryLowByteFirst);
}

int job_EndSession(Pdev* pdev) {
  if (!pdev) return -1;
  if (xl_CloseDataSource(pdev) != 0) return -1;
  return xl_EndSession(pdev);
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
    std::snprintf(buf, sizeof buf, "[%04d,%02d/%02d,%02d:%02d:%02d]", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    stamp = buf;
    // The two names share 261 bytes, brackets included.
    std::string document = Ansi(pdev->job.documentName, kCommentTextBytes - 2);
    names = "[" + document + "]";
    std::string printer;
    if (auto* info = static_cast<PRINTER_INFO_5W*>(utl_GetPrinterInfo(pdev->job.spoolHandle, 5))) {
      const size_t left = names.size() + 2 < kCommentTextBytes ? kCommentTextBytes - names.size() - 2 : 0;
      printer = Ansi(info->pPrinterName, left);
      GlobalFree(info);
    }
    names += "[" + printer + "]";
  }
  if (flags & JOB_COMMENT_ELAPSED) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "[%ldms]", static_cast<long>(GetTickCount() - pdev->state.jobTimer));
    elapsed = buf;
  }
  const std::string comment = "\"" + stamp + names + elapsed + Ansi(text, kCommentTextBytes) + "\"";
  return xl_Comment(pdev, comment.c_str());
}

int job_WriteStartComment(Pdev* pdev) { return job_WriteTimedComment(pdev, u"", JOB_COMMENT_STAMP); }

int job_WriteTraceComment(Pdev* pdev, int event) {
  for (const TraceText& t : kTraceTexts) {
    if (t.event == event) return job_WriteTimedComment(pdev, t.text, JOB_COMMENT_ELAPSED);
  }
  return -1;
}

int job_StartTimer(Pdev* pdev) { return job_WriteTimedComment(pdev, nullptr, JOB_COMMENT_RESTART); }

int job_BeginJob(Pdev* pdev, WORD recipient) {
  if (!pdev) return -1;
  if (job_WritePjl(pdev, 1, recipient) != 0 || job_WriteStreamHeader(pdev) != 0 || job_BeginSession(pdev) != 0) {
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
