// STARTDOCPOST and RESETDCPOST: the shared-printer confirmation, the job
// tickets, the PJL headers and the upload of the job's settings to the
// graphics library between two settings-update markers.
#include "sheet/ui_docevent.h"

#include "description/ddd_db.h"
#include "ddmid.h"
#include "job/fax.h"
#include "job/pjl.h"
#include "util/pxlres_ids.h"
#include "job/tkt.h"
#include "util/utl.h"

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kRegionFeature = 0x400000;
constexpr WORD kCoverSheetSetting = 376;

// A PjlHeaderArray larger than this is not built: no model's header comes
// near it, and the graphics library copies what it is sent.
constexpr unsigned long long kMaxHeaderArrayBytes = 16ull << 20;

struct Db {
  DescriptionDb* db;
  explicit Db(HANDLE printer) : db(ddd_OpenForPrinter(printer)) {}
  ~Db() {
    if (db != nullptr) ddd_CloseDb(db);
  }
};

LONGLONG Setting(DocumentEventState* state, WORD ddmid) {
  LONGLONG value = 0;
  ui_ReadSetting(ddmid, &state->settings, &state->printerData, &value);
  return value;
}

// The jobs a direct-fax document makes, as the graphics library makes
// them: one per destination when every recipient gets a cover sheet of
// his own (setting 379 0, a cover sheet, not cover-only, two or more
// destinations), else one job for all of them. A cover-only job names no
// destination.
struct FaxJobs {
  DWORD headers;     // headers (and tickets) to build; 0 for none
  BOOL perRecipient;  // header i is destination i's job
  WORD destinations;  // setting 380
  BOOL coverOnly;
};

FaxJobs JobCount(DocumentEventState* state) {
  if (state->faxModel == 0) return {1, FALSE, 0, FALSE};
  const LONGLONG destinations = Setting(state, DDMID_DESTINATION);
  if (destinations <= 0 || destinations > 0xFFFF) return {0, FALSE, 0, FALSE};
  FaxJobs jobs{1, FALSE, static_cast<WORD>(destinations), Setting(state, DDMID_FAX_NOT_DIRECT) == 1};
  if (Setting(state, DDMID_ONE_DESTINATION) == 0 && destinations >= 2 &&
      Setting(state, kCoverSheetSetting) == 1 && !jobs.coverOnly) {
    jobs.headers = static_cast<DWORD>(destinations);
    jobs.perRecipient = TRUE;
  }
  return jobs;
}

// The destinations header i names: its own with one job per recipient,
// else all of them.
FaxDestinationRange RangeOf(const FaxJobs& jobs, DWORD i, const void* list) {
  if (jobs.perRecipient) return {static_cast<WORD>(i), static_cast<WORD>(i), list};
  return {0, static_cast<WORD>(jobs.destinations - 1), list};
}

// The job's destination list: the state's (checked when it was loaded),
// else the printer's stored "FaxSendList" checked now and kept in the
// state. Null when there is none.
const void* DestinationList(HANDLE printer, DocumentEventState* state) {
  if (state->faxList != nullptr) return state->faxList;
  WORD count = 0;
  BYTE* stored = fax_LoadSendList(printer, nullptr, 0, &count);
  if (stored == nullptr) return nullptr;
  state->faxList = stored;
  state->faxListSize = static_cast<DWORD>(GlobalSize(stored));
  return stored;
}

}  // namespace

INT ui_ConfirmSharedPrinterJob(HANDLE printer, HDC dc) {
  DocumentEventState* state = ui_FindDocState(printer, dc);
  if (state == nullptr || state->docEventsActive == 0) return -1;
  DWORD mode = 0;
  if (!ui_SendEscape(dc, DRVESC_QUERY_JOB_MODE, 0, nullptr, ESC_U32_BYTES, &mode)) return -1;
  state->jobMode = mode;
  if (mode == 0 || Setting(state, DDMID_STORE_IN_PRINTER) != 1) return 1;
  auto* info = static_cast<PRINTER_INFO_2W*>(utl_GetPrinterInfo(printer, 2));
  if (info == nullptr) return 1;
  const DWORD attributes = info->Attributes;
  GlobalFree(info);
  const DWORD sharedOnNetwork = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
  if ((attributes & sharedOnNetwork) != sharedOnNetwork) return 1;
  WCHAR text[512] = {};
  if (HMODULE module = utl_GetResourceModule();
      module == nullptr || LoadStringW(module, IDS_SHARED_PRINTER_CONFIRM, text, 512) <= 0) {
    lstrcpynW(text, u"This printer is shared over the network. Print the document?", 512);
  }
  LPCWSTR caption = ui_ReadText(DDMID_DEVICE_NAME, &state->settings, &state->printerData);
  const int answer = MessageBoxW(GetActiveWindow(), text, caption, MB_OKCANCEL | MB_ICONWARNING);
  state->confirmed = 1;
  return answer == IDCANCEL ? -1 : 1;
}

INT ui_BuildJobTickets(HANDLE printer, HDC dc) {
  DocumentEventState* state = ui_FindDocState(printer, dc);
  if (state == nullptr) return 1;
  if (Setting(state, DDMID_SEND_JOB_HEADERS) == 0 ||
      Setting(state, DDMID_JOB_TICKET_SUPPORT) == 0 || Setting(state, DDMID_JOB_TICKET) == 0) {
    return 1;
  }
  Db db(printer);
  if (db.db == nullptr) return 1;
  const FaxJobs jobs = JobCount(state);
  const DWORD count = jobs.headers;
  if (count == 0) return -1;
  auto* tickets = static_cast<BYTE*>(GlobalAlloc(GPTR, 2 + count * UI_TICKET_BYTES));
  if (tickets == nullptr) return -1;
  const WORD count16 = static_cast<WORD>(count);
  std::memcpy(tickets, &count16, sizeof count16);
  for (DWORD i = 0; i < count; ++i) {
    JobIdentityInput input{};
    input.resourceModule = utl_GetResourceModule();
    input.printerHandle = printer;
    input.descriptionDb = db.db;
    input.settings = &state->settings;
    input.printerData = &state->printerData;
    input.faxJob = state->faxModel;
    input.documentName = state->documentName;
    input.faxList = state->faxModel != 0 ? DestinationList(printer, state) : nullptr;
    input.destinationIndex = jobs.perRecipient ? static_cast<WORD>(i) : WORD(0);
    input.destinationCount = jobs.perRecipient ? count16 : jobs.destinations;
    input.stringBase = IDS_UI_MORE_LONG_NAME;
    JobIdentity record{};
    JobIdentityDesc desc{};
    DWORD result = 0;
    char* ticket = reinterpret_cast<char*>(tickets + 2 + i * UI_TICKET_BYTES);
    if (!tkt_FillJobIdentity(&input, &record, &desc) ||
        cns_SubmitJobRecord(&result, ticket, &desc) != 1) {
      GlobalFree(tickets);
      return -1;
    }
  }
  if (state->tickets != nullptr) GlobalFree(state->tickets);
  state->tickets = tickets;
  return 1;
}

INT ui_BuildPjlHeaderArray(HANDLE printer, HDC dc) {
  DocumentEventState* state = ui_FindDocState(printer, dc);
  if (state == nullptr || Setting(state, DDMID_SEND_JOB_HEADERS) == 0) return 1;
  DWORD faxModel = 0;
  if (!ui_SendEscape(dc, DRVESC_QUERY_FAX_MODEL, 0, nullptr, ESC_U32_BYTES, &faxModel)) return 1;
  state->faxModel = faxModel;
  Db db(printer);
  if (db.db == nullptr) return -1;
  const FaxJobs jobs = JobCount(state);
  const DWORD count = jobs.headers;
  const INT maxSize = pjl_GetHeaderMaxSize(db.db->model, db.db->companion);
  if (maxSize < 0) return 1;
  const DWORD slotSize = static_cast<DWORD>(maxSize) + 4;
  const unsigned long long bytes = esc_PjlHeaderArrayBytes(count, slotSize);
  if (count == 0 || bytes > kMaxHeaderArrayBytes) return -1;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)));
  if (block == nullptr) return -1;
  const PjlHeaderArrayHead head{count, slotSize, ESC_PJL_SLOTS_OFFSET,
                                static_cast<DWORD>(esc_PjlTableOffset(count, slotSize))};
  std::memcpy(block, &head, sizeof head);
  const WORD ticketCount =
      state->tickets != nullptr ? *reinterpret_cast<const WORD*>(state->tickets) : 0;
  const void* destinations = faxModel != 0 ? DestinationList(printer, state) : nullptr;
  for (DWORD i = 0; i < count; ++i) {
    const FaxDestinationRange range = RangeOf(jobs, i, destinations);
    PjlJobContext context{};
    context.settings = &state->settings;
    context.printerData = &state->printerData;
    context.documentName = state->documentName;
    context.writeJobAttributes = 1;
    context.faxRange = destinations != nullptr && !jobs.coverOnly ? &range : nullptr;
    context.printerHandle = printer;
    if (i < ticketCount) {
      context.ticketPresent = 1;
      std::memcpy(context.ticketText, state->tickets + 2 + i * UI_TICKET_BYTES, UI_TICKET_BYTES);
      context.ticketText[UI_TICKET_BYTES - 1] = 0;
    }
    BYTE* slot = block + ESC_PJL_SLOTS_OFFSET + static_cast<size_t>(i) * slotSize;
    const INT length = pjl_ComposeHeader(db.db->model, db.db->companion, &context,
                                         reinterpret_cast<char*>(slot + 4), slotSize - 4);
    if (length < 0 || static_cast<DWORD>(length) > slotSize - 4) {
      GlobalFree(block);
      return -1;
    }
    const DWORD length32 = static_cast<DWORD>(length);
    std::memcpy(slot, &length32, sizeof length32);
    const DWORD position = context.pageCountOffset;
    std::memcpy(block + head.tableOffset + static_cast<size_t>(i) * 4, &position, sizeof position);
  }
  if (state->pjlHeaders != nullptr) GlobalFree(state->pjlHeaders);
  state->pjlHeaders = block;
  state->pjlHeadersBytes = static_cast<DWORD>(bytes);
  return 1;
}

INT ui_SendDocSettingsToDc(HANDLE printer, HDC dc) {
  DocumentEventState* state = ui_FindDocState(printer, dc);
  if (state == nullptr || dc == nullptr) return -1;
  if (state->docEventsActive == 0) return 1;
  // The settings as the graphics library holds them now; a failed read
  // leaves the ones of STARTDOC.
  ui_SendEscape(dc, DRVESC_GET_SETTINGS, 0, nullptr, ESC_SETTINGS_BYTES, &state->settings);
  bool ok = ui_BuildPjlHeaderArray(printer, dc) == 1;
  if (!ui_SendEscape(dc, DRVESC_SETTINGS_UPDATE, ESC_U16_BYTES, &ESC_UPDATE_BEGIN, 0, nullptr))
    ok = false;
  // Every step is sent even when one fails, so that the graphics library
  // ends the update with all it could take.
  {
    Db db(printer);
    if (db.db != nullptr) {
      DWORD words[2] = {};
      utl_GetFeatureWords(db.db->model, words);
      const WORD region = static_cast<WORD>(utl_GetPaperRegion(words[0] & kRegionFeature));
      if (!ui_SendEscape(dc, DRVESC_SET_PAPER_REGION, ESC_U16_BYTES, &region, 0, nullptr))
        ok = false;
    } else {
      ok = false;
    }
  }
  const auto send = [&](DWORD code, DWORD size, const void* in) {
    if (!ui_SendEscape(dc, code, size, in, 0, nullptr)) ok = false;
  };
  send(DRVESC_SET_DOCUMENT_NAME, ESC_DOCUMENT_NAME_BYTES, state->documentName);
  send(DRVESC_SET_SETTINGS, ESC_SETTINGS_BYTES, &state->settings);
  send(DRVESC_SET_PRINTER_SETTINGS, ESC_PRINTER_DATA_BYTES, &state->printerData);
  send(DRVESC_SET_JOB_INFO, sizeof state->jobInfo, &state->jobInfo);
  send(DRVESC_SET_JOB_OVERRIDES, sizeof state->overrides, &state->overrides);
  if (state->confirmed != 0) {
    const DWORD confirmed = 1;
    send(DRVESC_SET_CONFIRMED, ESC_U32_BYTES, &confirmed);
  }
  if (state->faxModel != 0 && state->faxList != nullptr && state->faxListSize != 0) {
    send(DRVESC_SET_FAX_LIST, state->faxListSize, state->faxList);
  }
  if (state->pjlHeaders != nullptr)
    send(DRVESC_SET_PJL_HEADERS, state->pjlHeadersBytes, state->pjlHeaders);
  send(DRVESC_SETTINGS_UPDATE, ESC_U16_BYTES, &ESC_UPDATE_END);
  return ok ? 1 : -1;
}
