// Documents, pages and escapes of a printer context, with the document
// events and the spooler calls in Windows' order (see gdi.h).
#include "gdi/gdi_dc.h"

#include <platform/win32.h>

namespace plat::gdi {
namespace {

// Runs print jobs on a printer DC, informing the driver through SendEvent and its optional entry
// points, and the spooler through its page and document calls. The Dc carries the state between
// calls: StartDocW sets in_doc, StartPage needs it and sets in_page, EndPageOf clears in_page, and
// EndDoc or AbortDoc clears in_doc. PrinterDc sets the last error and returns null unless the
// handle names a printer DC with a device, so the document and page calls just return SP_ERROR.
// Escape turns NEWFRAME and ABORTDOC_ESCAPE into those calls and passes other escapes to
// ExtEscape.
std::shared_ptr<Dc> PrinterDc(HDC hdc) {
  auto dc = DcOf(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (dc->device == nullptr || dc->kind != Dc::Kind::kPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return dc;
}

// Shared by EndPage and EndDoc, which have checked the Dc. A failure answer to the event leaves
// the page open.
int EndPageOf(Dc& dc) {
  if (!dc.in_page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (dc.SendEvent(DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr) == DOCUMENTEVENT_FAILURE)
    return SP_ERROR;
  // From here the page counts as ended even if DrvSendPage fails: the spooler's page is closed
  // either way, and the failure shows in the result.
  dc.in_page = false;
  auto send = dc.device->Fn<PFN_DrvSendPage>(INDEX_DrvSendPage);
  const BOOL sent = send != nullptr ? send(dc.device->Surface()) : TRUE;
  EndPagePrinter(dc.printer);
  return sent ? 1 : SP_ERROR;
}

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

int WINAPI StartDocW(HDC hdc, const DOCINFOW* info) {
  auto dc = PrinterDc(hdc);
  if (dc == nullptr) return SP_ERROR;
  if (dc->in_doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // The event gets a local copy, so the names read below include changes made to it there, while
  // the caller's structure stays as it was.
  DOCINFOW doc{};
  if (info != nullptr) doc = *info;
  doc.cbSize = sizeof(DOCINFOW);
  if (dc->SendEvent(DOCUMENTEVENT_STARTDOCPRE, sizeof(DOCINFOW), &doc, 0, nullptr) ==
      DOCUMENTEVENT_FAILURE) {
    SetLastError(ERROR_CANCELLED);
    return SP_ERROR;
  }
  std::u16string name = doc.lpszDocName != nullptr ? doc.lpszDocName : u"";
  std::u16string output = doc.lpszOutput != nullptr ? doc.lpszOutput : u"";
  DOC_INFO_1W spool{name.data(), output.empty() ? nullptr : output.data(), nullptr};
  const DWORD job = StartDocPrinterW(dc->printer, 1, reinterpret_cast<LPBYTE>(&spool));
  if (job == 0) return SP_ERROR;
  auto start = dc->device->Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  // The spooler job exists by now, so a refusal by the driver has to abort it; in_doc is not yet
  // set.
  if (start != nullptr && !start(dc->device->Surface(), name.data(), job)) {
    AbortPrinter(dc->printer);
    return SP_ERROR;
  }
  dc->in_doc = true;
  dc->job = job;
  LONG job_id = static_cast<LONG>(job);
  if (dc->SendEvent(DOCUMENTEVENT_STARTDOCPOST, sizeof(job_id), &job_id, 0, nullptr) ==
      DOCUMENTEVENT_FAILURE) {
    // Undoes the start in reverse: the driver's document, the spooler job, then the flag.
    if (auto end = dc->device->Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc))
      end(dc->device->Surface(), ED_ABORTDOC);
    AbortPrinter(dc->printer);
    dc->in_doc = false;
    SetLastError(ERROR_CANCELLED);
    return SP_ERROR;
  }
  return static_cast<int>(job);
}

int WINAPI StartPage(HDC hdc) {
  auto dc = PrinterDc(hdc);
  if (dc == nullptr) return SP_ERROR;
  if (!dc->in_doc || dc->in_page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (dc->SendEvent(DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr) == DOCUMENTEVENT_FAILURE)
    return SP_ERROR;
  StartPagePrinter(dc->printer);
  auto start = dc->device->Fn<PFN_DrvStartPage>(INDEX_DrvStartPage);
  if (start != nullptr && !start(dc->device->Surface())) {
    // Closes the spooler page opened above; in_page stays false, so a later EndPage is rejected.
    EndPagePrinter(dc->printer);
    return SP_ERROR;
  }
  dc->in_page = true;
  return 1;
}

int WINAPI EndPage(HDC hdc) {
  auto dc = PrinterDc(hdc);
  return dc == nullptr ? SP_ERROR : EndPageOf(*dc);
}

int WINAPI EndDoc(HDC hdc) {
  auto dc = PrinterDc(hdc);
  if (dc == nullptr) return SP_ERROR;
  if (!dc->in_doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // The result is not looked at: a page that fails to end does not keep the document from ending.
  if (dc->in_page) EndPageOf(*dc);
  // A failure here returns with in_doc still set, so AbortDoc remains possible.
  if (dc->SendEvent(DOCUMENTEVENT_ENDDOCPRE, 0, nullptr, 0, nullptr) == DOCUMENTEVENT_FAILURE)
    return SP_ERROR;
  auto end = dc->device->Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  const BOOL ended = end != nullptr ? end(dc->device->Surface(), 0) : TRUE;
  EndDocPrinter(dc->printer);
  dc->in_doc = false;
  dc->SendEvent(DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
  return ended ? 1 : SP_ERROR;
}

int WINAPI AbortDoc(HDC hdc) {
  auto dc = PrinterDc(hdc);
  if (dc == nullptr) return SP_ERROR;
  if (!dc->in_doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // The answer is ignored, so the event cannot stop an abort.
  dc->SendEvent(DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
  if (auto end = dc->device->Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc))
    end(dc->device->Surface(), ED_ABORTDOC);
  AbortPrinter(dc->printer);
  dc->in_doc = dc->in_page = false;
  return 1;
}

int WINAPI ExtEscape(HDC hdc, int escape, int in_size, LPCSTR in, int out_size, LPSTR out) {
  // Uses DcOf, not PrinterDc, so a DC of another kind with a device is accepted too.
  auto dc = DcOf(hdc);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (in_size < 0 || out_size < 0 || (in_size > 0 && in == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (dc->device == nullptr) return 0;
  DOCEVENT_ESCAPE event{escape, in_size, const_cast<char*>(in)};
  if (dc->SendEvent(DOCUMENTEVENT_ESCAPE, sizeof(event), &event, 0, nullptr) ==
      DOCUMENTEVENT_FAILURE)
    return -1;
  auto call = dc->device->Fn<PFN_DrvEscape>(INDEX_DrvEscape);
  if (call == nullptr) return 0;
  return static_cast<int>(call(dc->device->Surface(), static_cast<ULONG>(escape),
                               static_cast<ULONG>(in_size), const_cast<char*>(in),
                               static_cast<ULONG>(out_size), out));
}

int WINAPI Escape(HDC hdc, int escape, int in_size, LPCSTR in, LPVOID out) {
  switch (escape) {
    case NEWFRAME:
      if (EndPage(hdc) <= 0) return SP_ERROR;
      return StartPage(hdc);
    case ABORTDOC_ESCAPE:
      return AbortDoc(hdc);
    case SETCOPYCOUNT:
      // Escape has no size for its output, so the size of an int is given for SETCOPYCOUNT, or 0
      // without a buffer.
      return ExtEscape(hdc, escape, in_size, in, out != nullptr ? static_cast<int>(sizeof(int)) : 0,
                       static_cast<LPSTR>(out));
    default:
      return ExtEscape(hdc, escape, in_size, in, 0, static_cast<LPSTR>(out));
  }
}

}  // extern "C"
