// The document events of the plug-in's printers: one state per device
// context from its creation to its deletion, the print-time checks at the
// start of a document, and the job information handed to the rendering
// plug-in right after the spooler's job starts (and again after every
// ResetDC of the job).
#include "docevent.h"

#include "dmvalue.h"
#include "docmon.h"
#include "prnutil.h"
#include "ps_core.h"
#include "uiplugin.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string.h>

namespace {

// The list of states, newest first. The lock lives as long as the module:
// making and deleting it with the list's first and last entry would race
// between device contexts of several threads.
std::mutex g_states_lock;
DocEventState* g_states = nullptr;
HMODULE g_self = nullptr;

// The events the plug-in asks for, in this order.
constexpr int kFilterEvents[] = {
    DOCUMENTEVENT_CREATEDCPRE,  DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_STARTDOCPRE,
    DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_RESETDCPRE,   DOCUMENTEVENT_RESETDCPOST,
    DOCUMENTEVENT_DELETEDC,
};
constexpr UINT kFilterCount = sizeof(kFilterEvents) / sizeof(kFilterEvents[0]);

// Pages per sheet of the core's layout number (at byte 136 of its part).
constexpr DWORD kCoreLayoutOffset = 136;

// Keeps the module loaded while one of its device contexts exists: the
// core loads and frees the plug-in around each event.
void HoldModule() {
  WCHAR path[kCoreMaxPath] = {};
  if (GetModuleFileNameW(GetModuleInstance(), path, kCoreMaxPath) == 0) return;
  HMODULE held = LoadLibraryW(path);
  if (held != nullptr) g_self = held;
}

void Link(DocEventState* state) {
  std::lock_guard lock(g_states_lock);
  state->next = g_states;
  g_states = state;
  HoldModule();
}

void Unlink(DocEventState* state) {
  HMODULE release = nullptr;
  {
    std::lock_guard lock(g_states_lock);
    for (DocEventState** link = &g_states; *link != nullptr; link = &(*link)->next) {
      if (*link == state) {
        *link = state->next;
        release = g_self;
        break;
      }
    }
  }
  // Released outside the lock. The core holds the module while it calls in,
  // so this never unloads the code that runs it.
  if (release != nullptr) FreeLibrary(release);
}

}  // namespace

WORD CorePagesPerSheet(const DEVMODEW* devmode, DWORD copy_size) {
  if (devmode == nullptr || copy_size < offsetof(DEVMODEW, dmFields)) return 1;
  const DWORD at = static_cast<DWORD>(devmode->dmSize) + kCoreLayoutOffset;
  if (at + sizeof(DWORD) > copy_size ||
      devmode->dmDriverExtra < kCoreLayoutOffset + sizeof(DWORD)) {
    return 1;
  }
  DWORD layout = 0;
  std::memcpy(&layout, reinterpret_cast<const BYTE*>(devmode) + at, sizeof layout);
  switch (layout) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 6;
    case 4: return 9;
    case 5: return 16;
    case 6: return 2;
    default: return 1;
  }
}

namespace {

int HandleStartDocPre(DocEventState* state, PVOID in) {
  if (in == nullptr) return DOCUMENTEVENT_FAILURE;
  HWND owner = GetActiveWindow();
  if (!CheckJobTypeAtPrint(state, owner)) return DOCUMENTEVENT_FAILURE;
  int result = DOCUMENTEVENT_SUCCESS;
  state->tool_used = PromptWithAccountTool(state, owner, &result) ? 1 : 0;
  if (state->tool_used || state->private_part == nullptr ||
      !state->values.IsCapabilitySupported(kCapabilityUserDetails)) {
    return result;
  }
  return PromptUserDetails(state, owner) ? result : DOCUMENTEVENT_FAILURE;
}

void NoticeDocumentMonitor(DocEventState* state) {
  DocMonitorNotice notice;
  if (!state->values.IsCapabilitySupported(kCapabilityDocMonitor) ||
      !notice.IsDocMonitorAvailable()) {
    return;
  }
  DevmodeValue dmvalue(state->private_part, &state->policy, state->values_holder);
  BOOL use = FALSE;
  if (!dmvalue.Get("$UseDocumentMonitor", DMTYPE_BIT, &use, sizeof use, FALSE) || !use) return;
  notice.Prepare(&state->job, &dmvalue);
  notice.Stamp();
  notice.Commit();
  notice.Close();
}

int HandleStartDocPost(DocEventState* state, HDC hdc, PVOID in) {
  DWORD job_id = 0;
  if (in != nullptr) std::memcpy(&job_id, in, sizeof job_id);
  if (!FillJobInfoForJob(state, job_id)) {
    // Nothing the user could see or mend: the job prints, and the rendering
    // plug-in fills what it can from the spooler and the printer's data.
    PSLOG(LOG_ERROR, "The job information cannot be made; the job goes without it.");
    return DOCUMENTEVENT_SUCCESS;
  }
  NoticeDocumentMonitor(state);
  SendJobInfoEscape(state, hdc);
  state->sent = 1;
  return DOCUMENTEVENT_SUCCESS;
}

// The DEVMODE an event's `in` points to (CREATEDCPOST, RESETDCPRE/POST).
const DEVMODEW* DevmodeOf(PVOID in) {
  const DEVMODEW* devmode = nullptr;
  std::memcpy(&devmode, in, sizeof devmode);
  return devmode;
}

void CopyIfExtended(DocEventState* state, const DEVMODEW* devmode) {
  if (devmode != nullptr && devmode->dmDriverExtra != 0) CopyDevmode(state, devmode);
}

}  // namespace

DocEventState::DocEventState(HANDLE printer_handle)
    : printer(printer_handle), values(printer_handle), policy(printer_handle) {
  CreatePrinterDataValue(&values_holder, printer_handle);
}

DocEventState::~DocEventState() {
  freeMem(devmode);
  DestroyPrinterDataValue(&values_holder);
  explicit_bzero(tool_password, sizeof tool_password);
}

BOOL CopyDevmode(DocEventState* state, const DEVMODEW* devmode) {
  if (state == nullptr || devmode == nullptr) return FALSE;
  // A sum past 16 bits would wrap to a short copy that still states the
  // full sizes, and every later reader would run past it.
  const DWORD total = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
  if (total > 0xFFFF || total < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return FALSE;
  const WORD size = static_cast<WORD>(total);
  if (state->copy_size < size) {
    freeMem(state->devmode);
    state->devmode = nullptr;
    state->private_part = nullptr;
    state->copy_size = 0;
    void* block = nullptr;
    if (!allocZeroedMem(&block, size)) return FALSE;
    state->devmode = static_cast<DEVMODEW*>(block);
    state->copy_size = size;
  }
  std::memset(state->devmode, 0, state->copy_size);
  std::memcpy(state->devmode, devmode, size);
  state->private_part = FindPrivateDevmode(state->devmode);
  return TRUE;
}

DocEventState* FindDocEventState(HANDLE printer) {
  std::lock_guard lock(g_states_lock);
  for (DocEventState* state = g_states; state != nullptr; state = state->next) {
    if (state->printer == printer) return state;
  }
  return nullptr;
}

int CountDocEventStates() {
  std::lock_guard lock(g_states_lock);
  int count = 0;
  for (DocEventState* state = g_states; state != nullptr; state = state->next) ++count;
  return count;
}

BOOL FillJobInfoForJob(DocEventState* state, DWORD job_id) {
  if (!state->job.valid()) return FALSE;
  state->job.FillFromPrinterAndJob(state->printer, job_id);
  // The layout's pages per sheet are read from the core's part as its
  // version 5 lays it out; with another core, or none that tells its
  // version, the rendering plug-in counts them from the core's own feature.
  WCHAR version[64] = {};
  if (GetCoreDriverVersion(state->printer, version, 64)) {
    if (version[0] == u'5') {
      const WORD pages = IsRawOnlyPrinter(state->printer)
                             ? 1
                             : CorePagesPerSheet(state->devmode, state->copy_size);
      state->job.SetItemWord(JOBINFO_PAGES_PER_SHEET, pages);
    }
  } else {
    PSLOG(LOG_WARN, "The core driver's version cannot be read.");
  }
  state->job.FillUserSettings(&state->values, DATASOURCE_USER);
  state->job.FillJclStrings(&state->values, state->devmode);
  if (state->tool_used) {
    JobAccountInfo account;
    InitJobAccountInfo(&account);
    account.Flags = 0x80000000;
    lstrcpynW(account.UserId, state->tool_user_id, 33);
    lstrcpynW(account.AccountId, state->tool_account_id, 33);
    lstrcpynW(account.Password, state->tool_password, 17);
    state->job.SetItemAccountInfo(JOBINFO_ACCOUNT, &account);
    explicit_bzero(&account, sizeof account);
  }
  return TRUE;
}

int SendJobInfoEscape(DocEventState* state, HDC hdc) {
  const DWORD size = state->job.GetSerializedSize();
  HeapPtr<BYTE> buffer(allocZeroed<BYTE>(size + 4));
  if (!buffer) return 0;
  std::memcpy(buffer.get(), &kJobInfoPayload, 4);
  if (state->job.Serialize(buffer.get() + 4, size) == 0) return 0;
  const int answer = ExtEscape(hdc, static_cast<int>(kJobInfoEscape), static_cast<int>(size + 4),
                               reinterpret_cast<LPCSTR>(buffer.get()), 0, nullptr);
  // The record carries the user's secrets: no copy stays behind.
  explicit_bzero(buffer.get(), size + 4);
  return answer;
}

int PluginDocumentEvent(HANDLE printer, HDC hdc, INT escape, ULONG /*in_size*/, PVOID in,
                        ULONG out_size, PVOID out) {
  if (escape == DOCUMENTEVENT_QUERYFILTER) {
    auto* filter = static_cast<DOCEVENT_FILTER*>(out);
    if (filter == nullptr || out_size < offsetof(DOCEVENT_FILTER, aDocEventCall)) {
      return DOCUMENTEVENT_FAILURE;
    }
    // Never more than the caller made room for.
    const UINT room = (out_size - offsetof(DOCEVENT_FILTER, aDocEventCall)) / sizeof(DWORD);
    const UINT count = std::min({kFilterCount, filter->cElementsAllocated, room});
    for (UINT i = 0; i < count; ++i) filter->aDocEventCall[i] = kFilterEvents[i];
    filter->cElementsNeeded = kFilterCount;
    filter->cElementsReturned = count;
    return DOCUMENTEVENT_SUCCESS;
  }
  if (escape == DOCUMENTEVENT_CREATEDCPRE) {
    if (in == nullptr) return DOCUMENTEVENT_FAILURE;
    const auto* create = static_cast<const DOCEVENT_CREATEDCPRE*>(in);
    if (create->bIC) return DOCUMENTEVENT_SUCCESS;
    DocEventState* state = HeapNew<DocEventState>(printer);
    if (state == nullptr) return DOCUMENTEVENT_SUCCESS;
    Link(state);
    CopyIfExtended(state, create->pdm);
    return DOCUMENTEVENT_SUCCESS;
  }
  DocEventState* state = FindDocEventState(printer);
  if (state == nullptr) return DOCUMENTEVENT_SUCCESS;
  switch (escape) {
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPRE:
      if (in == nullptr) return DOCUMENTEVENT_FAILURE;
      CopyIfExtended(state, DevmodeOf(in));
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_RESETDCPOST:
      if (in == nullptr) return DOCUMENTEVENT_FAILURE;
      CopyIfExtended(state, DevmodeOf(in));
      if (state->sent) SendJobInfoEscape(state, hdc);
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOCPRE:
      return HandleStartDocPre(state, in);
    case DOCUMENTEVENT_STARTDOCPOST:
      return HandleStartDocPost(state, hdc, in);
    case DOCUMENTEVENT_DELETEDC:
      Unlink(state);
      HeapDelete(state);
      return DOCUMENTEVENT_SUCCESS;
    default:
      return DOCUMENTEVENT_UNSUPPORTED;
  }
}
