// DrvDocumentEvent: the DEVMODE handed to GDI at CREATEDCPRE and
// RESETDCPRE, the job's settings completed at STARTDOC and the page margins
// sent at every STARTPAGE. The upload of STARTDOCPOST is in ui_upload.cpp,
// the page marks in ui_marks.cpp.
#include "sheet/ui_docevent.h"

#include "stores/blob.h"
#include "constraints/cns.h"
#include "settings/cat.h"
#include "description/ddd_db.h"
#include "ddmid.h"
#include "description/dm.h"
#include "job/fax.h"
#include "settings/mrg.h"
#include "stores/pds.h"
#include "util/trc.h"
#include "sheet/ui_holders.h"
#include "util/utl.h"

#include <cstring>

namespace {

// The description attribute naming the driver's registry key.
constexpr WORD kDriverKeyAttribute = 30;

// Clamps a margin into the range of a WORD: -5 gives 0 and 70000 gives 65535. A bare cast would
// wrap 70000 round to 4464, a small margin that looks plausible.
WORD ToMargin(LONG value) {
  return static_cast<WORD>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value);
}

}  // namespace

// ExtEscape answers 0 for an escape the driver does not implement and a negative number for an
// error. Both come back as false, so callers cannot tell them apart.
bool ui_SendEscape(HDC dc, DWORD code, DWORD inSize, const void* in, DWORD outSize, void* out) {
  return ExtEscape(dc, static_cast<int>(code), static_cast<int>(inSize), static_cast<LPCSTR>(in),
                   static_cast<int>(outSize), static_cast<LPSTR>(out)) > 0;
}

// Reads a numeric setting of whatever stored type, widened to 64 bits. *value is untouched when
// false is returned, so callers set it beforehand, and some ignore the result and let that
// starting value serve as the default.
bool ui_ReadSetting(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData,
                    LONGLONG* value) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  if (dm_GetValue(ddmid, settings, printerData, &type, &size, &slot) != DMA_STATUS_OK) return false;
  // For these two types the slot does not hold a number, so widening it would yield a meaningless
  // value.
  if (type == VALTYPE_STRING || type == VALTYPE_LOGFONT) return false;
  *value = (type == VALTYPE_DWORD || type == VALTYPE_WORD || type == VALTYPE_BYTE)
               ? static_cast<LONGLONG>(cat_ValueToUInt(type, &slot))
               : static_cast<LONGLONG>(cat_ValueToInt(type, &slot));
  return true;
}

// For a string setting the slot carries the address of the text. That address is handed on without
// a copy, so the caller must not free it. Null means that the setting could not be read or is not
// text.
LPCWSTR ui_ReadText(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  if (dm_GetValue(ddmid, settings, printerData, &type, &size, &slot) != DMA_STATUS_OK)
    return nullptr;
  if (type != VALTYPE_STRING) return nullptr;
  return reinterpret_cast<LPCWSTR>(slot);
}

// Reads the setting first, only to learn its type and size, so that the new value is stored in the
// form the setting already has. A setting that cannot be read can therefore not be written either.
bool ui_WriteSetting(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData,
                     LONGLONG value) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  if (dm_GetValue(ddmid, settings, printerData, &type, &size, &slot) != DMA_STATUS_OK) return false;
  if (type == VALTYPE_STRING || type == VALTYPE_LOGFONT) return false;
  // The slot still holds the old value from the read. All eight bytes are replaced, and as Windows
  // stores the low bytes first, a narrower type finds its value at the start of the slot.
  slot = 0;
  std::memcpy(&slot, &value, sizeof value);
  return dm_SetValue(ddmid, settings, printerData, type, size, &slot) == DMA_STATUS_OK;
}

// Looks for the paper's margins in the user's records if asked to, then in the printer's list,
// then in the general default. Returns 0, or -1 with all four margins at ESC_DEFAULT_MARGIN, so
// the array is usable even if the result is ignored.
INT ui_GetPaperMargins(HANDLE printer, WORD paperCode, BOOL fromUserStore, WORD margins[4]) {
  for (int i = 0; i < 4; ++i) margins[i] = ESC_DEFAULT_MARGIN;
  UiDescription db(printer);
  if (db.db == nullptr) return -1;
  MarginRecord record{};
  bool found = false;
  if (fromUserStore) {
    LPWSTR key = nullptr;
    if (ddd_ReadAttributeString(db.db->model, kDriverKeyAttribute, 0, &key) == 0 &&
        key != nullptr) {
      found = mrg_ReadUserMargin(printer, key, paperCode, &record) == 1;
    }
    if (key != nullptr) GlobalFree(key);
  }
  // Also reached when the user's store was asked for but had no record or the driver key could not
  // be read, so a missing user margin falls back to the printer's own.
  if (!found) {
    if (PaperMarginList* list = mrg_LoadMarginList(printer)) {
      found = mrg_FindMargin(printer, list, paperCode, &record) == 1;
      mrg_FreeMarginList(list);
    }
  }
  if (!found && mrg_GetDefaultMargin(&record) != 1) return -1;
  // The record keeps the two pairs in the opposite order to the result: {10, 20, 30, 40} in the
  // record comes out as {30, 40, 10, 20}.
  margins[0] = ToMargin(record.margins[2]);
  margins[1] = ToMargin(record.margins[3]);
  margins[2] = ToMargin(record.margins[0]);
  margins[3] = ToMargin(record.margins[1]);
  return 0;
}

// Builds the settings in layers: the printer's own DEVMODE goes into buffer, the caller's is
// merged over it, and the rules settle the outcome. Returns 1 or -1. With a null devmode the
// printer's settings stand alone.
INT ui_ValidateDevmodeForPrinter(HANDLE printer, DescriptionDb* db, const DEVMODEW* devmode,
                                 SettingsBuffer* buffer, PrinterData* printerData) {
  LONG size = static_cast<LONG>(SETTINGS_DEVMODE_SIZE);
  BOOL converted = FALSE;
  PRINTER_INFO_2W* info = utl_GetPrinterWithDevmode(
      printer, db, reinterpret_cast<DEVMODEW*>(buffer), &size, &converted);
  if (info == nullptr) return -1;
  // The printer record only shows that the call succeeded. The DEVMODE wanted here was written to
  // buffer, so the record can go at once.
  GlobalFree(info);
  // Must come before the merge and the settling, which both take the printer data.
  if (!pds_LoadPrinterData(printer, printerData, db)) return -1;
  if (devmode != nullptr &&
      !cat_MergeDevmode(db, buffer, devmode, printerData, printer, CAT_OP_CHECK))
    return -1;
  return ui_SettleJobRules(printer, db, buffer, printerData) ? 1 : -1;
}

bool ui_SettleJobRules(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                       PrinterData* printerData) {
  // A document's settings pass the rules whatever order they were made in,
  // and lose what a device option the printer no longer has allowed: the
  // settling every road takes, with nothing chosen.
  const SettingsContext context{db, settings, printerData};
  CnsSettlement settled;
  cns_InitSettlement(&settled);
  const WORD status = cns_SettleJob(printer, &context, CNS_GATE_DOCUMENT, nullptr, &settled);
  // Cleared whether or not the rules could be met; only the status is needed afterwards.
  cns_ClearSettlement(&settled);
  return status == CNS_OK;
}

// Every path returns 1, and a null *output is the sign that no DEVMODE was made. With the margins
// setting off the result is a plain copy of the settings; with it on, a PageMarginInfo follows the
// copy. The block belongs to the caller, who frees it with GlobalFree.
INT ui_MakeDevmodeWithMargins(HANDLE printer, SettingsBuffer* validated, PrinterData* printerData,
                              PDEVMODEW* output) {
  *output = nullptr;
  LONGLONG marginsOn = 0;
  if (!ui_ReadSetting(DDMID_USER_MARGINS_ON, validated, printerData, &marginsOn)) return 1;
  if (marginsOn == 0) {
    auto* copy = static_cast<BYTE*>(GlobalAlloc(GPTR, SETTINGS_DEVMODE_SIZE));
    if (copy == nullptr) return 1;
    std::memcpy(copy, validated, SETTINGS_DEVMODE_SIZE);
    *output = reinterpret_cast<PDEVMODEW>(copy);
    return 1;
  }
  LONGLONG paper = 0;
  LONGLONG extra = 0;
  LONGLONG userMargins = 0;
  WORD modelPaper = 0;
  if (!ui_ReadSetting(DDMID_PAPER_SIZE, validated, printerData, &paper)) return 1;
  // The setting holds a form number, while margins are looked up by the model's own paper code, so
  // it is translated first.
  if (pds_FormToModelPaper(printer, static_cast<DWORD>(paper), &modelPaper) != PDS_OK) return 1;
  ui_ReadSetting(DDMID_USER_MARGINS, validated, printerData, &userMargins);
  PageMarginInfo info{static_cast<WORD>(paper), {}};
  // The result can be ignored, because on failure the array holds the default margins.
  ui_GetPaperMargins(printer, modelPaper, userMargins != 0, info.margin);
  // Read before the allocation, so that a failure here has nothing to free.
  if (!ui_ReadSetting(DDMID_DRIVER_EXTRA, validated, printerData, &extra)) return 1;
  auto* copy =
      static_cast<BYTE*>(GlobalAlloc(GPTR, SETTINGS_DEVMODE_SIZE + sizeof(PageMarginInfo)));
  if (copy == nullptr) return 1;
  std::memcpy(copy, validated, SETTINGS_DEVMODE_SIZE);
  // A DEVMODE's length is dmSize plus dmDriverExtra, and GDI copies it by that length. Without the
  // larger extra the appended margins would be cut off.
  if (!ui_WriteSetting(DDMID_DRIVER_EXTRA, reinterpret_cast<SettingsBuffer*>(copy), nullptr,
                       extra + static_cast<LONGLONG>(sizeof(PageMarginInfo)))) {
    GlobalFree(copy);
    return 1;
  }
  std::memcpy(copy + SETTINGS_DEVMODE_SIZE, &info, sizeof info);
  *output = reinterpret_cast<PDEVMODEW>(copy);
  return 1;
}

// Serves both CREATEDCPRE and RESETDCPRE. *output is cleared first, so that no early return leaves
// a stale pointer behind. With a null output the DEVMODE is still made, but freed again here.
INT ui_DocEventCreateDcPre(HANDLE printer, const DEVMODEW* devmode, PDEVMODEW* output) {
  if (output != nullptr) *output = nullptr;
  // The whole buffer, so that a merge may touch any setting.
  UiBlock<SettingsBuffer> buffer;
  UiBlock<PrinterData> printerData;
  UiDescription db(printer);
  if (buffer.p == nullptr || printerData.p == nullptr || db.db == nullptr) return -1;
  if (ui_ValidateDevmodeForPrinter(printer, db.db, devmode, buffer.p, printerData.p) != 1)
    return -1;
  PDEVMODEW made = nullptr;
  const INT result = ui_MakeDevmodeWithMargins(printer, buffer.p, printerData.p, &made);
  if (output != nullptr) {
    *output = made;
  } else if (made != nullptr) {
    GlobalFree(made);
  }
  return result;
}

namespace {

// The SettingsExtension from the first place that answers: the driver's own
// transfer file named by setting 374, the store setting 439 names, the
// model's defaults. A direct-fax list found with it becomes the job's.
void LoadExtension(HANDLE printer, DocumentEventState* state) {
  BYTE* extension = state->settings.extension.bytes;
  void* dfax = nullptr;
  void* tmb = nullptr;
  DWORD tmbLength = 0;
  bool loaded = false;
  LPCWSTR file = ui_ReadText(DDMID_TRANSFER_FILE, &state->settings, &state->printerData);
  // Only a transfer file the driver made itself is read: a path from the
  // settings never opens a pipe, device or file of someone else.
  if (file != nullptr && file[0] != 0 && blob_IsOwnTransferFile(file)) {
    loaded = blob_LoadSettingsBlobs(printer, file, 0, &dfax, extension, &tmb, &tmbLength) != FALSE;
  }
  if (!loaded) {
    LONGLONG inUserStore = 0;
    // If the setting cannot be read, the value stays 0 and the printer's store is used.
    ui_ReadSetting(DDMID_EXTENSION_IN_USER_STORE, &state->settings, &state->printerData,
                   &inUserStore);
    loaded = blob_LoadSettingsBlobs(printer, nullptr,
                                    inUserStore == 1 ? BLOB_STORE_USER : BLOB_STORE_PRINTER, &dfax,
                                    extension, &tmb, &tmbLength) != FALSE;
  }
  if (!loaded) blob_GetDefaultExtension(printer, extension);
  // This block comes with the load but has no use at STARTDOC.
  if (tmb != nullptr) GlobalFree(tmb);
  if (dfax != nullptr) {
    // The state now owns the list, and ui_ClearDocStateJobData frees it at the next STARTDOC or
    // when the state is deleted. Nothing is overwritten, since STARTDOC cleared the old list
    // before this call.
    state->faxList = dfax;
    state->faxListSize = static_cast<DWORD>(GlobalSize(dfax));
  }
}

}  // namespace

// Takes the settings from the context, completes and settles them in the state, and sends them
// back to the context. The state found here is the one later events of the same context use.
// Returns 1 or -1.
INT ui_DocEventStartDoc(HANDLE printer, HDC dc, const DOCINFOW* info) {
  DocumentEventState* state = dc != nullptr ? ui_FindDocState(printer, dc) : nullptr;
  if (state == nullptr) return -1;
  // One context can print several documents, so whatever the last job left in the state is dropped
  // before anything of the new one is filled in.
  ui_ClearDocStateJobData(state);
  state->faxModel = 0;
  state->jobMode = 0;
  state->confirmed = 0;
  std::memset(state->documentName, 0, sizeof state->documentName);
  std::memset(state->userName, 0, sizeof state->userName);
  std::memset(&state->jobInfo, 0, sizeof state->jobInfo);
  std::memset(&state->overrides, 0, sizeof state->overrides);
  state->docEventsActive = 1;
  // Forgets the margins remembered by STARTPAGE, so that the first page of each document looks
  // them up anew.
  state->pageMarginsKnown = 0;

  if (!ui_SendEscape(dc, DRVESC_DOC_EVENTS_ACTIVE, ESC_U32_BYTES, &state->docEventsActive, 0,
                     nullptr) ||
      !ui_SendEscape(dc, DRVESC_GET_SETTINGS, 0, nullptr, ESC_SETTINGS_BYTES, &state->settings)) {
    return -1;
  }
  if (info != nullptr && info->lpszDocName != nullptr) {
    // Cuts a long name to UI_DOC_NAME_CHARS - 1 characters and always terminates it.
    lstrcpynW(state->documentName, info->lpszDocName, UI_DOC_NAME_CHARS);
  }
  UiDescription db(printer);
  if (db.db == nullptr || !pds_LoadPrinterData(printer, &state->printerData, db.db)) return -1;
  DWORD userChars = UI_USER_NAME_CHARS;
  if (!ui_GetJobUserName(state->userName, &userChars)) return -1;
  if (!ui_SendEscape(dc, DRVESC_GET_JOB_OVERRIDES, 0, nullptr, sizeof state->overrides,
                     &state->overrides)) {
    return -1;
  }
  fax_PurgeAllTempFiles();
  // Needs the settings and the printer data filled in above, as it reads from them where the
  // extension is to be found.
  LoadExtension(printer, state);
  DWORD faxModel = 0;
  if (!ui_SendEscape(dc, DRVESC_QUERY_FAX_MODEL, 0, nullptr, ESC_U32_BYTES, &faxModel)) return -1;
  state->faxModel = faxModel;

  // The job prints only a combination the rules allow, with the device
  // options the printer has now.
  if (!ui_SettleJobRules(printer, db.db, &state->settings, &state->printerData)) return -1;
  // A result of -1 does not end the event here: the settings are still sent and the job block
  // still built, and the failure is reported in the final return.
  const INT prompt =
      ui_PromptPrintIdentity(printer, dc, &state->settings, &state->printerData, db.db, faxModel);
  const bool sent =
      ui_SendEscape(dc, DRVESC_SET_SETTINGS, ESC_SETTINGS_BYTES, &state->settings, 0, nullptr);
  const INT built = ui_BuildJobInfoBlock(&state->jobInfo, &state->settings, &state->printerData,
                                         state->documentName, db.db);
  return prompt == -1 || !sent || built == -1 ? -1 : 1;
}

// Reads the settings from the context again at every page, because ResetDC may have changed the
// paper between two pages. The margin lookup itself is repeated only when the paper or the choice
// of user margins differs.
INT ui_DocEventStartPage(HANDLE printer, HDC dc) {
  UiBlock<SettingsBuffer> settings;
  if (settings.p == nullptr || dc == nullptr) return -1;
  if (!ui_SendEscape(dc, DRVESC_GET_SETTINGS, 0, nullptr, ESC_SETTINGS_BYTES, settings.p))
    return -1;
  // What is sent when no margins can be found for the paper: the page still gets a complete
  // record.
  PageMarginInfo info{
      ESC_PAPER_WITHOUT_RECORD,
      {ESC_DEFAULT_MARGIN, ESC_DEFAULT_MARGIN, ESC_DEFAULT_MARGIN, ESC_DEFAULT_MARGIN}};
  LONGLONG paper = 0;
  LONGLONG userMargins = 0;
  const bool havePaper = ui_ReadSetting(DDMID_PAPER_SIZE, settings.p, nullptr, &paper);
  if (havePaper) ui_ReadSetting(DDMID_USER_MARGINS, settings.p, nullptr, &userMargins);
  // Finds only a state already bound to this context, so a page never claims the state of another
  // context still being created. Without a state the margins are looked up for each page.
  DocumentEventState* state = ui_FindBoundDocState(printer, dc);
  // With three pages on paper 9, the first looks the margins up and the next two reuse them; a
  // fourth on paper 8 looks them up again and replaces what was remembered.
  if (state != nullptr && state->pageMarginsKnown && havePaper &&
      state->pageMarginsPaper == paper && state->pageMarginsFromUser == userMargins) {
    info = state->pageMargins;
  } else {
    WORD modelPaper = 0;
    if (havePaper &&
        pds_FormToModelPaper(printer, static_cast<DWORD>(paper), &modelPaper) == PDS_OK) {
      WORD margins[4];
      if (ui_GetPaperMargins(printer, modelPaper, userMargins != 0, margins) == 0) {
        info.paperCode = modelPaper;
        std::memcpy(info.margin, margins, sizeof margins);
      }
    }
    if (state != nullptr) {
      // Default margins after a failed lookup are remembered too, but without a paper nothing is,
      // so the next page tries again.
      state->pageMarginsKnown = havePaper ? 1 : 0;
      state->pageMarginsPaper = paper;
      state->pageMarginsFromUser = userMargins;
      state->pageMargins = info;
    }
  }
  return ui_SendEscape(dc, DRVESC_SET_PAGE_MARGINS, sizeof info, &info, 0, nullptr) ? 1 : -1;
}

namespace {

// Frees the DEVMODE a PRE event handed out; the event's input points to it.
void FreeReturnedDevmode(ULONG inSize, PVOID in) {
  if (in == nullptr || inSize < sizeof(PDEVMODEW)) return;
  PDEVMODEW returned = *static_cast<PDEVMODEW*>(in);
  if (returned != nullptr) GlobalFree(returned);
}

// CREATEDCPRE hands a DOCEVENT_CREATEDCPRE record, RESETDCPRE the address
// of the DEVMODE pointer given to ResetDC.
const DEVMODEW* PreEventDevmode(ULONG inSize, PVOID in) {
  if (in == nullptr || inSize < sizeof(DOCEVENT_CREATEDCPRE)) return nullptr;
  return static_cast<const DOCEVENT_CREATEDCPRE*>(in)->pdm;
}
const DEVMODEW* ResetEventDevmode(ULONG inSize, PVOID in) {
  if (in == nullptr || inSize < sizeof(PDEVMODEW)) return nullptr;
  return *static_cast<const PDEVMODEW*>(in);
}

// A buffer too small for a pointer counts as no output at all, so nothing is written past its end.
PDEVMODEW* PreEventOutput(ULONG outSize, PVOID out) {
  return out != nullptr && outSize >= sizeof(PDEVMODEW) ? static_cast<PDEVMODEW*>(out) : nullptr;
}

// Answers 1 for success, -1 for failure and 0 for an event the driver does not handle. Each size
// of the input is checked before the input is read.
INT Dispatch(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE: {
      // The context's state keeps the description open for its life; it
      // is opened first, so that the event's own work shares it too.
      DescriptionDb* description = ddd_OpenForPrinter(printer);
      INT result = 0;
      {
        // The inner block ends the share before the description can be closed or handed to a state
        // below.
        const DescriptionShare share(description);
        result = ui_DocEventCreateDcPre(printer, PreEventDevmode(inSize, in),
                                        PreEventOutput(outSize, out));
      }
      if (result != 1) {
        if (description != nullptr) ddd_CloseDb(description);
        return result;
      }
      // The new state owns the description, and ui_CreateDocState closes it itself when it fails.
      // Only the DEVMODE is left to free here, and its pointer is cleared so that GDI does not use
      // it.
      if (ui_CreateDocState(printer, description) == nullptr) {
        if (PDEVMODEW* made = PreEventOutput(outSize, out); made != nullptr && *made != nullptr) {
          GlobalFree(*made);
          *made = nullptr;
        }
        return -1;
      }
      return result;
    }
    case DOCUMENTEVENT_CREATEDCPOST:
      // Without a context GDI could not make one: no DELETEDC follows, so
      // the state made at CREATEDCPRE goes now.
      if (dc != nullptr) {
        ui_FindDocState(printer, dc);  // binds the state to its context
      } else {
        ui_DeleteUnboundDocState(printer);
      }
      FreeReturnedDevmode(inSize, in);
      return 1;
    case DOCUMENTEVENT_RESETDCPRE:
      // No new state is made: the context exists already and keeps the one it was bound to.
      return ui_DocEventCreateDcPre(printer, ResetEventDevmode(inSize, in),
                                    PreEventOutput(outSize, out));
    case DOCUMENTEVENT_RESETDCPOST:
      FreeReturnedDevmode(inSize, in);
      return ui_SendDocSettingsToDc(printer, dc);
    case DOCUMENTEVENT_STARTDOCPRE:
      // An input too small for a DOCINFOW is passed as null, and the job then has an empty
      // document name.
      return ui_DocEventStartDoc(
          printer, dc, inSize >= sizeof(DOCINFOW) ? static_cast<const DOCINFOW*>(in) : nullptr);
    case DOCUMENTEVENT_STARTPAGE:
      return ui_DocEventStartPage(printer, dc);
    case DOCUMENTEVENT_ENDPAGE:
      return dc != nullptr ? ui_DocEventEndPage(dc, FALSE) : -1;
    case DOCUMENTEVENT_ENDDOCPRE:
      return dc != nullptr ? ui_DocEventEndPage(dc, TRUE) : -1;
    case DOCUMENTEVENT_DELETEDC:
      // The result is ignored: a context without a state is deleted just as successfully.
      ui_DeleteDocState(printer, dc);
      return 1;
    case DOCUMENTEVENT_STARTDOCPOST: {
      if (dc == nullptr) return -1;
      // Every step must succeed: a failed ticket build fails the job
      // rather than letting it print without its tickets.
      if (ui_ConfirmSharedPrinterJob(printer, dc) != 1) return -1;
      if (ui_BuildJobTickets(printer, dc) != 1) return -1;
      return ui_SendDocSettingsToDc(printer, dc);
    }
    default:
      return 0;
  }
}

}  // namespace

VORN_EXPORT int WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in,
                                        ULONG outSize, PVOID out) {
  trc_Enter(u"DrvDocumentEvent");
  INT result = -1;
  if (printer != nullptr) {
    // The events of a context read its printer's description from the copy
    // its state holds; DELETEDC frees the state and so lends nothing.
    const DocumentEventState* state =
        event != DOCUMENTEVENT_DELETEDC ? ui_FindBoundDocState(printer, dc) : nullptr;
    // At CREATEDCPRE no state is bound yet, so this lends nothing and Dispatch shares the
    // description it opens itself.
    const DescriptionShare share(state != nullptr ? state->description : nullptr);
    result = Dispatch(printer, dc, event, inSize, in, outSize, out);
  }
  trc_Leave(u"DrvDocumentEvent RetValue = %d", result);
  return result;
}
