// Recording user-interface library for the GDI tests: document events,
// DrvDocumentPropertySheets without a sheet, DrvDeviceCapabilities and
// DrvPrinterEvent append a line each to <system root>/gdirec.log.
// <system root>/gdirec.fail names an event ("CREATEDCPRE", "STARTDOCPRE",
// ...) that answers DOCUMENTEVENT_FAILURE. At CREATEDCPRE the library
// hands back a DEVMODE of its own with dmCopies 3 (freed at CREATEDCPOST),
// unless gdirec.fail says "return".
#include <platform/control.h>
#include <platform/win32.h>
#include <platform/win/printoem.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// The stream is a temporary, so it is flushed and closed before the function returns. A test can
// therefore read the line while the library is still loaded, and append mode keeps the lines of
// earlier calls.
void Log(const std::string& line) {
  std::ofstream(ctl::SystemRoot() + "/gdirec.log", std::ios::app) << line << '\n';
}

// Only the first line of the file counts, and it must equal the step exactly. Without the file the
// value stays empty and matches no step. The file is read again at each call, so a test can change
// it between two events.
bool Fails(const char* step) {
  std::ifstream in(ctl::SystemRoot() + "/gdirec.fail");
  std::string value;
  std::getline(in, value);
  return value == step;
}

// The names serve twice, as text in the log and as the keys that gdirec.fail is compared with, so
// changing one changes both. Events without a case share "OTHER" and can only be failed together.
const char* EventName(int event) {
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
      return "CREATEDCPRE";
    case DOCUMENTEVENT_CREATEDCPOST:
      return "CREATEDCPOST";
    case DOCUMENTEVENT_RESETDCPRE:
      return "RESETDCPRE";
    case DOCUMENTEVENT_RESETDCPOST:
      return "RESETDCPOST";
    case DOCUMENTEVENT_STARTDOCPRE:
      return "STARTDOCPRE";
    case DOCUMENTEVENT_STARTPAGE:
      return "STARTPAGE";
    case DOCUMENTEVENT_ENDPAGE:
      return "ENDPAGE";
    case DOCUMENTEVENT_ENDDOCPRE:
      return "ENDDOCPRE";
    case DOCUMENTEVENT_ABORTDOC:
      return "ABORTDOC";
    case DOCUMENTEVENT_DELETEDC:
      return "DELETEDC";
    case DOCUMENTEVENT_ESCAPE:
      return "ESCAPE";
    case DOCUMENTEVENT_ENDDOCPOST:
      return "ENDDOCPOST";
    case DOCUMENTEVENT_STARTDOCPOST:
      return "STARTDOCPOST";
    case DOCUMENTEVENT_QUERYFILTER:
      return "QUERYFILTER";
    default:
      return "OTHER";
  }
}

// Null gives an empty string. Each unit is cut to its low byte, so only ASCII survives: U+0141
// comes out as "A".
std::string Ascii(const WCHAR* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

}  // namespace

VORN_EXPORT int WINAPI DrvDocumentEvent(HANDLE printer, HDC hdc, int event, ULONG in_size, PVOID in,
                                        ULONG out_size, PVOID out) {
  // The cases below add their details to this line, and it is written once after the switch.
  std::string line = std::string("event ") + EventName(event) + (hdc != nullptr ? " dc" : " nodc") +
                     (printer != nullptr ? "" : " noprinter");
  switch (event) {
    // This case returns by itself, so it logs before each return and gdirec.fail has no effect on
    // it.
    case DOCUMENTEVENT_QUERYFILTER: {
      // <system root>/gdirec.filter lists the events wanted, one number a
      // line; without it the library filters nothing.
      std::ifstream list(ctl::SystemRoot() + "/gdirec.filter");
      if (!list) {
        Log(line);
        return DOCUMENTEVENT_UNSUPPORTED;
      }
      auto* filter = static_cast<DOCEVENT_FILTER*>(out);
      line += " out=" + std::to_string(out_size) + " room=" +
              std::to_string(filter->cElementsAllocated);
      UINT n = 0;
      // The count runs on past the room while only what fits is stored. Three numbers with room
      // for two give needed 3 and returned 2.
      for (DWORD wanted = 0; list >> wanted; ++n) {
        if (n < filter->cElementsAllocated) filter->aDocEventCall[n] = wanted;
      }
      filter->cElementsNeeded = n;
      filter->cElementsReturned = n < filter->cElementsAllocated ? n : filter->cElementsAllocated;
      Log(line);
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE: {
      // CREATEDCPRE hands its record, RESETDCPRE the address of the DEVMODE
      // pointer ResetDC was given.
      const DEVMODEW* asked = nullptr;
      if (event == DOCUMENTEVENT_CREATEDCPRE) {
        const auto* pre = static_cast<DOCEVENT_CREATEDCPRE*>(in);
        line += " device=" + Ascii(pre->pszDevice);
        asked = pre->pdm;
      } else {
        asked = *static_cast<PDEVMODEW*>(in);
      }
      line += " in=" + std::to_string(in_size) + " out=" + std::to_string(out_size);
      // When the event is named in gdirec.fail no copy is made, so a failed event leaves nothing
      // to free. "return" also leaves out untouched, but matches no event name, so the event still
      // succeeds.
      if (!Fails(EventName(event)) && !Fails("return") && out != nullptr && asked != nullptr) {
        // The driver's private bytes follow the public structure, so both sizes are needed to copy
        // the whole DEVMODE.
        const size_t size = asked->dmSize + asked->dmDriverExtra;
        auto* copy = static_cast<DEVMODEW*>(std::malloc(size));
        std::memcpy(copy, asked, size);
        copy->dmCopies = 3;
        *static_cast<PDEVMODEW*>(out) = copy;
      }
      break;
    }
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST:
      // Here in holds the address of a DEVMODE pointer. It must be null or come from the malloc of
      // the PRE event, since it goes straight to free.
      if (in != nullptr && *static_cast<PDEVMODEW*>(in) != nullptr) {
        std::free(*static_cast<PDEVMODEW*>(in));
        line += " freed";
      }
      break;
    case DOCUMENTEVENT_STARTDOCPRE:
      line += " doc=" + Ascii(static_cast<DOCINFOW*>(in)->lpszDocName);
      break;
    case DOCUMENTEVENT_STARTDOCPOST:
      line += " job=" + std::to_string(*static_cast<LONG*>(in));
      break;
    case DOCUMENTEVENT_ESCAPE: {
      const auto* escape = static_cast<DOCEVENT_ESCAPE*>(in);
      line += " code=" + std::to_string(escape->iEscape) + " in=" + std::to_string(escape->cjInput);
      break;
    }
    default:
      break;
  }
  Log(line);
  // The line is already written at this point, so a failing event shows in the log like any other.
  return Fails(EventName(event)) ? DOCUMENTEVENT_FAILURE : DOCUMENTEVENT_SUCCESS;
}

// The one page of the recording sheets: an empty dialog that sets the
// sheet's result on Apply and writes out the DEVMODE it was given with one
// copy more (one copy when it was given none).
PFNCOMPROPSHEET g_sheet_callback = nullptr;
// The callback, this handle and the header are set at the INIT reason for PageProc, which has no
// context of its own. There is one set, so a second sheet would replace the first one's.
HANDLE g_sheet = nullptr;
const DOCUMENTPROPERTYHEADER* g_header = nullptr;
// A dialog template in memory must start on a DWORD boundary, which an array of WORD alone does
// not promise.
alignas(4) const WORD kPageTemplate[] = {0x0400, 0x4000, 0, 0, 0, 0, 0, 100, 50, 0, 0, 0};

INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM lparam) {
  // The message is tested first because lparam points to an NMHDR only for WM_NOTIFY.
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == PSN_APPLY) {
    Log("page apply");
    // A buffer smaller than the public structure is left alone; the subtraction for dmDriverExtra
    // below would wrap around.
    if (g_header != nullptr && g_header->pdmOut != nullptr && g_header->cbOut >= sizeof(DEVMODEW)) {
      const bool given = (g_header->fMode & DM_IN_BUFFER) != 0 && g_header->pdmIn != nullptr;
      // The copies are read before the output is cleared, so the result holds even if both
      // pointers name the same buffer. An input of 2 gives 3.
      const short copies = given ? static_cast<short>(g_header->pdmIn->dmCopies + 1) : 1;
      std::memset(g_header->pdmOut, 0, g_header->cbOut);
      g_header->pdmOut->dmSize = sizeof(DEVMODEW);
      // The private part takes up the rest of the buffer, so that dmSize and dmDriverExtra add up
      // to cbOut.
      g_header->pdmOut->dmDriverExtra = static_cast<WORD>(g_header->cbOut - sizeof(DEVMODEW));
      g_header->pdmOut->dmCopies = copies;
    }
    // The result is set even when no DEVMODE could be written.
    g_sheet_callback(g_sheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(g_sheet), CPSUI_OK);
  }
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Each reason is logged, so the header must be readable on every call. Only INIT adds the page,
// answering 1 on success and -1 on failure; other reasons answer 1.
LONG SheetReason(PPROPSHEETUI_INFO info, const DOCUMENTPROPERTYHEADER* header) {
  Log("DrvDocumentPropertySheets reason=" + std::to_string(info->Reason) +
      " mode=" + std::to_string(header->fMode) + " name=" + Ascii(header->pszPrinterName));
  // The header belongs to the caller and is not copied, so the pointer is dropped when the sheet
  // goes.
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) g_header = nullptr;
  if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
  g_sheet_callback = info->pfnComPropSheet;
  g_sheet = info->hComPropSheet;
  g_header = header;
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
  page.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(kPageTemplate);
  page.pszTitle = u"Recording";
  page.pfnDlgProc = PageProc;
  return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                               reinterpret_cast<LPARAM>(&page), 0) != 0
             ? 1
             : -1;
}

VORN_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) {
  // With a sheet the header comes through lParamInit; without one lparam itself is the header.
  if (info != nullptr) return SheetReason(info, reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit));
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lparam);
  Log("DrvDocumentPropertySheets " + std::string(info == nullptr ? "nosheet" : "sheet") +
      " size=" + std::to_string(header->cbSize) + " mode=" + std::to_string(header->fMode) +
      " cbout=" + std::to_string(header->cbOut) + " name=" + Ascii(header->pszPrinterName) +
      (header->pdmIn != nullptr ? " in" : "") + (header->pdmOut != nullptr ? " out" : ""));
  // This is the size query. The 8 private bytes added here must agree with the dmDriverExtra set
  // below.
  if (header->fMode == 0 || header->pdmOut == nullptr) return sizeof(DEVMODEW) + 8;
  // The printer's settings, with the input's copies when one is given.
  std::memset(header->pdmOut, 0, header->cbOut);
  header->pdmOut->dmSize = sizeof(DEVMODEW);
  header->pdmOut->dmDriverExtra = 8;
  header->pdmOut->dmCopies = header->pdmIn != nullptr ? header->pdmIn->dmCopies : 1;
  return IDOK;
}

VORN_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, PWSTR device, WORD capability,
                                               PVOID output, PDEVMODEW devmode) {
  // The output buffer is only noted, never filled.
  Log("DrvDeviceCapabilities " + std::to_string(capability) + " device=" + Ascii(device) +
      (printer != nullptr ? "" : " noprinter") + (output != nullptr ? " output" : "") +
      (devmode != nullptr ? " devmode" : ""));
  if (capability == DC_COPIES) return 99;
  // As a DWORD this is 0xFFFFFFFF, the -1 by which DeviceCapabilities reports failure or an
  // unsupported capability.
  return static_cast<DWORD>(-1);
}

VORN_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR printer_name, int event, DWORD flags, LPARAM) {
  Log("DrvPrinterEvent " + Ascii(printer_name) + " " + std::to_string(event) + " " +
      std::to_string(flags));
  return TRUE;
}
