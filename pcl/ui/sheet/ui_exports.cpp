// The printer-interface exports of pxlui that run without a property
// sheet: DEVMODE conversion and checks, colour profile, device
// capabilities, printer events and upgrade.
#include "sheet/ui_exports.h"

#include "stores/blob.h"
#include "settings/cat.h"
#include "settings/dcap.h"
#include "description/ddd_db.h"
#include "ddmid.h"
#include "stores/pds.h"
#include "util/trc.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_holders.h"
#include "stores/ureg.h"
#include "util/utl.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

constexpr WORD kColourProfileAttribute = 13;

// A printer opened with every right for the set-up steps.
struct AdminPrinter {
  HANDLE handle = nullptr;
  explicit AdminPrinter(LPCWSTR name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // A null name is refused before the call, because OpenPrinterW would take it as the local
    // print server. A null handle is the only sign of failure, so users of this type must test it.
    if (name == nullptr || !OpenPrinterW(const_cast<LPWSTR>(name), &handle, &defaults))
      handle = nullptr;
  }
  ~AdminPrinter() {
    if (handle != nullptr) ClosePrinter(handle);
  }
};

// The printer identifier is made once and never replaced.
void EnsurePrnId(HANDLE printer) {
  BYTE id[UREG_ID_BYTES] = {};
  // Reading comes first, so an identifier already there ends the chain. The write is reached only
  // when none was read and a new one could be made.
  if (!ureg_ReadPrnId(printer, id) && ureg_CreatePrnId(printer, id))
    ureg_WritePrnIdOnce(printer, id);
}

}  // namespace

// --- Device capabilities ------------------------------------------------------

VORN_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, PWSTR /*device*/, WORD capability,
                                               PVOID output, PDEVMODEW devmode) {
  trc_Enter(u"DrvDeviceCapabilities");
  UiDescription db(printer);
  // Declared after the holder, so the share ends before the description it lends is released.
  const DescriptionShare share(db.db);
  UiBlock<SettingsBuffer> settings;
  UiBlock<PrinterData> printerData;
  DWORD result = DCAP_FAILED;
  if (settings.p != nullptr && printerData.p != nullptr) {
    // The flags tell dcap_Dispatch which of its arguments it may rely on. Without a description
    // none is set; with only a description, the settings and printer data must not be used.
    DWORD validity = db.db != nullptr ? DCAP_HAVE_DESCRIPTION : 0;
    LONG size = static_cast<LONG>(SETTINGS_DEVMODE_SIZE);
    BOOL converted = FALSE;
    if (db.db != nullptr) {
      PRINTER_INFO_2W* info = utl_GetPrinterWithDevmode(
          printer, db.db, reinterpret_cast<DEVMODEW*>(settings.p), &size, &converted);
      if (info != nullptr) {
        GlobalFree(info);
        // Both flags are set together, only once the printer data is loaded and the caller's
        // DEVMODE, if there is one, has been merged. A failed merge may leave settings half
        // changed, so they are then not offered.
        if (pds_LoadPrinterData(printer, printerData.p, db.db) &&
            (devmode == nullptr || cat_MergeDevmode(db.db, settings.p, devmode, printerData.p,
                                                    printer, CAT_OP_LENIENT_CHECK))) {
          validity |= DCAP_HAVE_SETTINGS | DCAP_HAVE_PRINTER_DATA;
        }
      }
    }
    // Called even when no description could be opened, and the validity flags then decide what can
    // be answered. DCAP_FAILED stands only when a buffer could not be allocated.
    result = dcap_Dispatch(printer, capability, output, validity, settings.p, printerData.p, db.db);
  }
  trc_Leave(u"DrvDeviceCapabilities RetValue = 0x%08lX", result);
  return result;
}

// --- Colour profile -----------------------------------------------------------

VORN_EXPORT BOOL WINAPI DrvQueryColorProfile(HANDLE printer, PDEVMODEW devmode, ULONG queryMode,
                                             void* profile, ULONG* size, FLONG* flags) {
  trc_Enter(u"DrvQueryColorProfile");
  BOOL result = FALSE;
  // Only query mode 0 is answered. All pointers are checked here because the code below writes
  // through them.
  if (printer != nullptr && devmode != nullptr && profile != nullptr && size != nullptr &&
      flags != nullptr && queryMode == 0) {
    UiDescription db(printer);
    LPWSTR name = nullptr;
    if (db.db != nullptr &&
        ddd_ReadAttributeString(db.db->model, kColourProfileAttribute, 0, &name) == 0 &&
        name != nullptr) {
      // The size is in bytes and includes the terminator: a name of 10 characters needs 22.
      const ULONG needed = static_cast<ULONG>((lstrlenW(name) + 1) * sizeof(WCHAR));
      if (*size < needed) {
        *size = needed;
        // With the needed size in *size and this error code, the caller can allocate a larger
        // buffer and ask again.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
      } else {
        std::memcpy(profile, name, needed);
        *flags = 2;  // the profile is a file name
        result = TRUE;
      }
    }
    if (name != nullptr) GlobalFree(name);
  }
  trc_Leave(u"DrvQueryColorProfile RetValue = %d", result);
  return result;
}

// --- DEVMODE conversion and document properties ---------------------------------

VORN_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW input, PDEVMODEW output,
                                          LONG* size, DWORD mode) {
  trc_Enter(u"DrvConvertDevMode");
  BOOL result = FALSE;
  if (printerName != nullptr && size != nullptr) {
    const INT converted = cat_ConvertDevMode(printerName, input, output, size, mode);
    // -1 and -2 are the failures of cat_ConvertDevMode; any other answer counts as success.
    result = converted == -1 || converted == -2 ? FALSE : TRUE;
  }
  trc_Leave(u"DrvConvertDevMode RetValue = %d", result);
  return result;
}

// Answers the size when only that is asked, 1 when pdmOut was filled and -1 on failure. The output
// is built from the printer's own settings with the caller's merged over them and the rules
// applied last.
LONG ui_DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header) {
  if (header == nullptr) return -1;
  header->cbOut = SETTINGS_DEVMODE_SIZE;
  // With no mode or no output buffer the call is a query for the size. This comes before the mode
  // check, which would turn a mode of 0 into a failure.
  if (header->fMode == 0 || header->pdmOut == nullptr) return SETTINGS_DEVMODE_SIZE;
  if ((header->fMode & (DM_UPDATE | DM_COPY)) == 0) return -1;
  HANDLE printer = header->hPrinter;
  UiDescription db(printer);
  UiBlock<SettingsBuffer> settings;
  UiBlock<PrinterData> printerData;
  if (db.db == nullptr || settings.p == nullptr || printerData.p == nullptr) return -1;
  const DescriptionShare share(db.db);
  LONG size = static_cast<LONG>(SETTINGS_DEVMODE_SIZE);
  BOOL converted = FALSE;
  PRINTER_INFO_2W* info = utl_GetPrinterWithDevmode(
      printer, db.db, reinterpret_cast<DEVMODEW*>(settings.p), &size, &converted);
  if (info == nullptr) return -1;
  GlobalFree(info);
  if (!pds_LoadPrinterData(printer, printerData.p, db.db)) return -1;
  const DEVMODEW* input = header->pdmIn;
  // The input is read as a DEVMODE of its own size only: its public fields
  // through the settings model, the rest by the merge's own bounds.
  auto* inputSettings = reinterpret_cast<SettingsBuffer*>(const_cast<DEVMODEW*>(input));
  // An input that fails the size check is passed over without an error, and the printer's own
  // settings are returned. DM_USER_DEFAULT skips the input on purpose. A merge that is tried and
  // fails does end the call.
  if (input != nullptr && (header->fMode & DM_USER_DEFAULT) == 0 &&
      cat_CheckCurrentValue(db.db, DDMID_DEVMODE_SIZE, inputSettings, printerData.p,
                            CAT_OP_CHECK)) {
    if (!cat_MergeDevmode(db.db, settings.p, input, printerData.p, printer, CAT_OP_CHECK))
      return -1;
  }
  // What the document prints is what it is handed back: the settings are
  // settled as a device context made with them would settle them.
  if (!ui_SettleJobRules(printer, db.db, settings.p, printerData.p)) return -1;
  DWORD length = SETTINGS_DEVMODE_SIZE;
  bool publicOnly = false;
  // A caller whose valid input has no private part gets only the public DEVMODEW back, since its
  // buffer may have no room for more.
  if (input != nullptr &&
      cat_CheckCurrentValue(db.db, DDMID_DM_VERSION, inputSettings, printerData.p, CAT_OP_CHECK) &&
      cat_CheckCurrentValue(db.db, DDMID_DEVMODE_SIZE, inputSettings, printerData.p,
                            CAT_OP_CHECK) &&
      input->dmDriverExtra == 0) {
    length = sizeof(DEVMODEW);
    publicOnly = true;
  }
  std::memcpy(header->pdmOut, settings.p, length);
  // The copied field still gives the size of the full private part. Left as it was, a reader would
  // look for driver data that was not copied.
  if (publicOnly) header->pdmOut->dmDriverExtra = 0;
  return 1;
}

// Loads the library only for the time of the call and frees it after the sheets have closed.
// Returns -1 when the library or the entry point is missing, otherwise the answer of the entry
// point; the user's choice comes through *result.
LONG ui_CallCommonPropertySheetUI(HWND owner, void* sheetFunction, LPARAM lParam, LONG* result) {
  HMODULE library = LoadLibraryW(u"compstui.dll");
  if (library == nullptr) return -1;
  using Entry = LONG(WINAPI*)(HWND, void*, LPARAM, LONG*);
  // The step through void (*)() keeps compilers from warning about a cast between unlike function
  // types.
  auto entry = reinterpret_cast<Entry>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "CommonPropertySheetUIW")));
  const LONG answer = entry != nullptr ? entry(owner, sheetFunction, lParam, result) : -1;
  FreeLibrary(library);
  return answer;
}

extern "C" LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);

// Packs the arguments into one header for both ways: DM_PROMPT shows the sheets, anything else is
// done without a window. The header lives on this stack frame, which works because the property
// sheet call returns only after the sheets have closed.
LONG ui_DocumentPropertiesWithHeader(HWND owner, HANDLE printer, LPWSTR printerName,
                                     PDEVMODEW output, PDEVMODEW input, DWORD mode) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = printerName;
  header.pdmIn = input;
  header.pdmOut = output;
  header.cbOut = SETTINGS_DEVMODE_SIZE;
  header.fMode = mode;
  if ((mode & DM_PROMPT) == 0) return ui_DocumentPropertiesNoUi(&header);
  // Starts as a failure, so that a sheet that closes without setting a result is not taken for a
  // cancel.
  LONG result = -1;
  // A sheet that could not be shown is a failure, not a cancel.
  if (ui_CallCommonPropertySheetUI(owner, reinterpret_cast<void*>(&DrvDocumentPropertySheets),
                                   reinterpret_cast<LPARAM>(&header), &result) < 0)
    return -1;
  return result;
}

// With mode 0 or no output the answer is the DEVMODE size. Otherwise a positive answer becomes
// IDOK and 0 becomes IDCANCEL, while a negative one is passed on as the error.
VORN_EXPORT LONG WINAPI DrvDocumentProperties(HWND owner, HANDLE printer, PWSTR device,
                                              PDEVMODEW output, PDEVMODEW input, DWORD mode) {
  trc_Enter(u"DrvDocumentProperties");
  LONG result = SETTINGS_DEVMODE_SIZE;
  if (mode != 0 && output != nullptr) {
    const LONG answer =
        ui_DocumentPropertiesWithHeader(owner, printer, device, output, input, mode);
    result = answer > 0 ? IDOK : answer == 0 ? IDCANCEL : answer;
  }
  trc_Leave(u"DrvDocumentProperties RetValue = %ld", result);
  return result;
}

// --- Job check --------------------------------------------------------------

void ui_FormatResourceMessage(HMODULE resources, LPWSTR buffer, DWORD capacity, DWORD* needed,
                              LPCWSTR format, ...) {
  std::u16string text;
  va_list args;
  va_start(args, format);
  // Each argument is fetched as a UINT_PTR, so callers must pass every one, numbers too, in
  // pointer size. A letter that is not a known kind stands for itself: "%d%%" with 50 gives "50%".
  for (LPCWSTR c = format; c != nullptr && *c != 0; ++c) {
    if (*c != u'%') {
      text += *c;
      continue;
    }
    const WCHAR kind = *++c;
    // A lone percent sign at the end must stop the loop here, or the next step would move past the
    // terminator.
    if (kind == 0) break;
    switch (kind) {
      case u'!': {
        WCHAR loaded[257] = {};
        const UINT id = static_cast<UINT>(va_arg(args, UINT_PTR));
        // If the string is not found, the buffer stays empty and the message simply has nothing at
        // this place.
        if (resources != nullptr) LoadStringW(resources, id, loaded, 257);
        text += loaded;
        break;
      }
      case u's': {
        const auto* s = reinterpret_cast<LPCWSTR>(va_arg(args, UINT_PTR));
        text += s != nullptr ? std::u16string(s) : std::u16string(u" ");
        break;
      }
      case u'd':
      case u'u':
      case u'x':
      case u'X': {
        const WCHAR fmt[3] = {u'%', kind, 0};
        // Long enough for any 32-bit value: the longest, -2147483648, takes 11 characters and the
        // terminator.
        WCHAR number[16] = {};
        wsprintfW(number, fmt, static_cast<DWORD>(va_arg(args, UINT_PTR)));
        text += number;
        break;
      }
      case u'c':
        text += static_cast<WCHAR>(va_arg(args, UINT_PTR));
        break;
      default:
        text += kind;
        break;
    }
  }
  va_end(args);
  // Counts characters with the terminator and is set even when there is no buffer, so the caller
  // can learn the size first. "Invalid DEVMODE structure." needs 27.
  if (needed != nullptr) *needed = static_cast<DWORD>(text.size() + 1);
  if (buffer == nullptr || capacity == 0) return;
  // Leaves room for the terminator: with a capacity of 10, nine characters are copied and the text
  // reads "Invalid D". The capacity was checked for 0 above, which would make the subtraction
  // wrap.
  const size_t copied = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(buffer, text.data(), copied * sizeof(WCHAR));
  buffer[copied] = 0;
}

// TRUE lets the job print. Only the header of the DEVMODE is checked, and a job without a DEVMODE
// passes. On refusal the reason goes to the caller's error buffer.
VORN_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
  trc_Enter(u"DevQueryPrintEx");
  BOOL result = FALSE;
  if (info != nullptr) {
    result = TRUE;
    if (info->pDevMode != nullptr && !utl_CheckDevmodeHeader(info->pDevMode)) {
      ui_FormatResourceMessage(utl_GetResourceModule(), info->pszErrorStr, info->cchErrorStr,
                               &info->cchNeeded, u"Invalid DEVMODE structure.");
      result = FALSE;
    }
  }
  trc_Leave(u"DevQueryPrintEx RetValue = %d", result);
  return result;
}

// --- Printer set-up -------------------------------------------------------------

BOOL ui_StoreInitialPrinterData(HANDLE printer, DescriptionDb* db, BOOL full) {
  // The short form only makes sure the font substitution table exists and leaves all other stored
  // data alone.
  if (!full) return pds_EnsureFontSubTable(printer, db);
  BOOL ok = TRUE;
  UiBlock<PrinterData> printerData;
  // Loading and saving in one go writes a complete set of values to the printer. A failure is
  // noted, but the later steps still run.
  if (printerData.p == nullptr || !pds_LoadPrinterData(printer, printerData.p, db) ||
      !pds_SavePrinterData(printer, printerData.p, TRUE)) {
    ok = FALSE;
  }
  BYTE* extension = static_cast<BYTE*>(GlobalAlloc(GPTR, BLOB_EXTENSION_BYTES));
  if (extension == nullptr) return FALSE;
  void* dfax = nullptr;
  void* tmb = nullptr;
  DWORD tmbLength = 0;
  // Blobs already stored are kept. Only when they cannot be loaded does the default extension take
  // their place, and it is then saved below.
  if (!blob_LoadSettingsBlobs(printer, nullptr, BLOB_STORE_PRINTER, &dfax, extension, &tmb,
                              &tmbLength) &&
      !blob_GetDefaultExtension(printer, extension)) {
    ok = FALSE;
  }
  const DWORD dfaxLength = dfax != nullptr ? static_cast<DWORD>(GlobalSize(dfax)) : 0;
  // Skipped after any earlier failure, so an extension that was never properly filled is not
  // stored.
  if (ok && !blob_SaveSettingsBlobs(printer, nullptr, BLOB_STORE_PRINTER, dfax, dfaxLength,
                                    extension, tmb, tmbLength)) {
    ok = FALSE;
  }
  if (dfax != nullptr) GlobalFree(dfax);
  if (tmb != nullptr) GlobalFree(tmb);
  GlobalFree(extension);
  if (!pds_EnsureFontSubTable(printer, db)) ok = FALSE;
  return ok;
}

// Adds a form to the spooler for each paper of the model that has none yet. Forms that exist are
// left as they are, so it can run again at every set-up or upgrade. A paper that cannot be added
// makes the result FALSE but does not stop the others.
BOOL ui_AddModelForms(HANDLE printer, DescriptionDb* db) {
  if (printer == nullptr || db == nullptr) return FALSE;
  BOOL ok = TRUE;
  // Positions start at 1 and the first one without a record ends the loop.
  for (WORD position = 1;; ++position) {
    DescriptionRecord* record = nullptr;
    if (ddd_GetRecordByIndex(0, db->model, db->companion, DDD_KIND_PAPER, position, &record) != 0 ||
        record == nullptr)
      break;
    auto* paper = static_cast<PaperRecord*>(record);
    const WORD code = paper->id;
    const bool user = dm_IsUserPaperCode(code) != FALSE;
    WCHAR userName[UTL_USER_PAPER_NAME_CHARS] = {};
    LPCWSTR name = paper->name;
    if (user && utl_MakeUserPaperName(static_cast<WORD>(dm_UserPaperSlotFromCode(code)), userName))
      name = userName;
    DWORD needed = 0;
    bool exists = pds_IsBuiltinForm(printer, code) != FALSE;
    if (!exists && name != nullptr) {
      // Asked with no buffer, GetFormW always fails, but for an existing form it reports the size
      // it needs. A size still at 0 therefore means that there is no such form.
      GetFormW(printer, const_cast<LPWSTR>(name), 1, nullptr, 0, &needed);
      exists = needed != 0;
    }
    if (!exists && name != nullptr && name[0] != 0) {
      NumberPair first{}, second{};
      ddd_GetPaperMargins(record, &first, &second);
      // Forms are measured in thousandths of a millimetre and the factor 100 converts the model's
      // tenths: 2100 becomes 210000, which is 210 mm. User papers have no fixed size and are
      // entered as 210 by 297 mm.
      const LONG width = user ? 210000 : static_cast<LONG>(paper->size.a) * 100;
      const LONG length = user ? 297000 : static_cast<LONG>(paper->size.b) * 100;
      FORM_INFO_1W form{};
      form.Flags = FORM_USER;
      form.pName = const_cast<LPWSTR>(name);
      form.Size = {width, length};
      // The area is given by its edges, not by margin widths, so the right and bottom margins are
      // taken off the size: on a width of 210000, margins of 42 give a left edge of 4200 and a
      // right edge of 205800.
      form.ImageableArea = {static_cast<LONG>(first.a) * 100, static_cast<LONG>(second.b) * 100,
                            width - static_cast<LONG>(second.a) * 100,
                            length - static_cast<LONG>(first.b) * 100};
      if (!AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form))) ok = FALSE;
    }
    // Freed only after AddFormW, because the form's name may point into the record.
    ddd_FreeRecord(&record, -1);
  }
  return ok;
}

VORN_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD /*flags*/,
                                        LPARAM /*lParam*/) {
  trc_Enter(u"DrvPrinterEvent");
  if (event == PRINTER_EVENT_ADD_CONNECTION) {
    AdminPrinter printer(printerName);
    // A connection gets only the driver name; the identifier, stored data and forms are set up at
    // PRINTER_EVENT_INITIALIZE.
    if (printer.handle != nullptr) pds_WriteUserModeDriverName(printer.handle);
  } else if (event == PRINTER_EVENT_INITIALIZE) {
    AdminPrinter printer(printerName);
    if (printer.handle != nullptr) {
      // Declared after the printer, so it is destroyed first, while the printer handle is still
      // open.
      UiDescription db(printer.handle);
      pds_WriteUserModeDriverName(printer.handle);
      // Neither the driver name nor the identifier needs the description, so both are stored even
      // when it cannot be opened.
      EnsurePrnId(printer.handle);
      if (db.db != nullptr) {
        ui_StoreInitialPrinterData(printer.handle, db.db, TRUE);
        ui_AddModelForms(printer.handle, db.db);
      }
      // An installation may name a command line to run at this point. It
      // is never run: a value anyone who may write that key can change
      // must not decide what the spooler starts.
    }
  }
  trc_Leave(u"DrvPrinterEvent");
  // Failures of the single steps are not reported: the event answers TRUE in every case.
  return TRUE;
}

VORN_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info) {
  trc_Enter(u"DrvUpgradePrinter");
  BOOL result = FALSE;
  const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
  // Any level but 1 gives a null name, which AdminPrinter refuses, so a wrong level and a printer
  // that cannot be opened both end in ERROR_INVALID_PARAMETER.
  AdminPrinter printer(level == 1 && upgrade != nullptr ? upgrade->pPrinterName : nullptr);
  if (printer.handle == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else {
    UiDescription db(printer.handle);
    if (db.db != nullptr) {
      EnsurePrnId(printer.handle);
      ui_AddModelForms(printer.handle, db.db);
      // Only this step decides the result. A form that could not be added does not fail the
      // upgrade, and an identifier from before it is kept.
      result = ui_StoreInitialPrinterData(printer.handle, db.db, TRUE);
    }
  }
  trc_Leave(u"DrvUpgradePrinter RetValue = %d", result);
  return result;
}
