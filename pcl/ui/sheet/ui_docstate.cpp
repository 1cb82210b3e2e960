// The list of DocumentEventStates. One lock guards the list for the life of
// the process: it is never created or deleted between events, so the first
// CREATEDCPRE and the last DELETEDC of two threads cannot race on it. Work
// on a state is done outside the lock: one context is used by one thread
// at a time.
#include "sheet/ui_docevent.h"

#include "description/ddd_db.h"
#include "description/dm.h"

#include <mutex>
#include <new>

namespace {

std::mutex g_lock;
DocumentEventState* g_head = nullptr;

// The newest state bound to dc, else the newest unbound one of printer;
// with a null dc the newest of printer. Call under the lock.
DocumentEventState** FindLink(HANDLE printer, HDC dc) {
  DocumentEventState** unbound = nullptr;
  for (DocumentEventState** link = &g_head; *link != nullptr; link = &(*link)->next) {
    DocumentEventState* state = *link;
    if (state->printer != printer) continue;
    if (dc == nullptr || state->dc == dc) return link;
    if (state->dc == nullptr && unbound == nullptr) unbound = link;
  }
  return unbound;
}

HMODULE TakeSelfReference() {
  const HINSTANCE self = dm_GetModuleInstance();
  if (self == nullptr) return nullptr;
  WCHAR path[261] = {};
  const DWORD length = GetModuleFileNameW(self, path, 261);
  if (length == 0 || length >= 261) return nullptr;
  return LoadLibraryW(path);
}

// Frees a state taken off the list, and the reference it held.
void FreeState(DocumentEventState* state) {
  ui_ClearDocStateJobData(state);
  if (state->description != nullptr) ddd_CloseDb(state->description);
  if (state->selfReference != nullptr) FreeLibrary(state->selfReference);
  GlobalFree(state);
}

}  // namespace

DocumentEventState* ui_CreateDocState(HANDLE printer, DescriptionDb* description) {
  auto* state = static_cast<DocumentEventState*>(GlobalAlloc(GPTR, sizeof(DocumentEventState)));
  if (state == nullptr) {
    if (description != nullptr) ddd_CloseDb(description);
    return nullptr;
  }
  state->printer = printer;
  state->selfReference = TakeSelfReference();
  state->description = description;
  std::lock_guard lock(g_lock);
  state->next = g_head;
  g_head = state;
  return state;
}

DocumentEventState* ui_FindDocState(HANDLE printer, HDC dc) {
  std::lock_guard lock(g_lock);
  DocumentEventState** link = FindLink(printer, dc);
  if (link == nullptr) return nullptr;
  if ((*link)->dc == nullptr) (*link)->dc = dc;
  return *link;
}

DocumentEventState* ui_FindBoundDocState(HANDLE printer, HDC dc) {
  if (dc == nullptr) return nullptr;
  std::lock_guard lock(g_lock);
  for (DocumentEventState* state = g_head; state != nullptr; state = state->next) {
    if (state->printer == printer && state->dc == dc) return state;
  }
  return nullptr;
}

BOOL ui_DeleteDocState(HANDLE printer, HDC dc) {
  DocumentEventState* state = nullptr;
  {
    std::lock_guard lock(g_lock);
    DocumentEventState** link = FindLink(printer, dc);
    if (link == nullptr) return FALSE;
    state = *link;
    *link = state->next;
  }
  FreeState(state);
  return TRUE;
}

BOOL ui_DeleteUnboundDocState(HANDLE printer) {
  DocumentEventState* state = nullptr;
  {
    std::lock_guard lock(g_lock);
    for (DocumentEventState** link = &g_head; *link != nullptr; link = &(*link)->next) {
      if ((*link)->printer == printer && (*link)->dc == nullptr) {
        state = *link;
        *link = state->next;
        break;
      }
    }
  }
  if (state == nullptr) return FALSE;
  FreeState(state);
  return TRUE;
}

void ui_ClearDocStateJobData(DocumentEventState* state) {
  if (state == nullptr) return;
  if (state->pjlHeaders != nullptr) GlobalFree(state->pjlHeaders);
  if (state->tickets != nullptr) GlobalFree(state->tickets);
  if (state->faxList != nullptr) GlobalFree(state->faxList);
  state->pjlHeaders = nullptr;
  state->pjlHeadersBytes = 0;
  state->tickets = nullptr;
  state->faxList = nullptr;
  state->faxListSize = 0;
}

DWORD ui_CountDocStates() {
  std::lock_guard lock(g_lock);
  DWORD count = 0;
  for (DocumentEventState* state = g_head; state != nullptr; state = state->next) ++count;
  return count;
}
