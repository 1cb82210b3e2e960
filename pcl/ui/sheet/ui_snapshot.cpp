// Settings snapshots: copies of the settings that a sheet or a dialog
// edits, restores on Cancel and keeps on Apply.
#include "sheet/ui_snapshot.h"

#include <cstring>
#include <initializer_list>

// Manages deep copies of the settings a dialog works on: a working copy, the copy it opened with
// and an optional applied copy. Creation fills the first two from the caller's copy; applying
// copies working to applied, cancelling copies back into working, and a closing child dialog's
// copies are merged into its opener's. Copying never allocates the two main buffers, so a copy has
// to be initialised first. An applied copy without buffers is how the code knows that nothing was
// applied yet. Window lookups expect the snapshot pointer to be in DWLP_USER already.
bool ui_InitSettingsCopy(UiSettingsCopy* copy) {
  // The clearing that follows overwrites old pointers without freeing them, so the copy passed in
  // must not own blocks.
  if (copy == nullptr) return false;
  *copy = {};
  copy->settings = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  copy->printerData = static_cast<PrinterData*>(GlobalAlloc(GPTR, sizeof(PrinterData)));
  // Either allocation may have failed alone; the shared free function releases the one that
  // succeeded and leaves the copy not ready.
  if (copy->settings == nullptr || copy->printerData == nullptr) {
    ui_FreeSettingsCopy(copy);
    return false;
  }
  return true;
}

void ui_FreeSettingsCopy(UiSettingsCopy* copy) {
  if (copy == nullptr) return;
  ui_FreeNoResult(copy->settings);
  ui_FreeNoResult(copy->printerData);
  ui_FreeNoResult(copy->faxList);
  *copy = {};
}

// The fax list does not count towards readiness, because a copy may validly have none.
bool ui_IsSettingsCopyReady(const UiSettingsCopy* copy) {
  return copy != nullptr && copy->settings != nullptr && copy->printerData != nullptr;
}

bool ui_CopySettingsCopy(UiSettingsCopy* destination, const UiSettingsCopy* source) {
  if (!ui_IsSettingsCopyReady(destination) || !ui_IsSettingsCopyReady(source)) return false;
  // Must come before the fax list is freed below: copying onto itself would otherwise release the
  // list it is about to read.
  if (destination == source) return true;
  std::memcpy(destination->settings, source->settings, sizeof(SettingsBuffer));
  std::memcpy(destination->printerData, source->printerData, sizeof(PrinterData));
  // The old list goes, and pointer and size are reset, before the new allocation, so a failure
  // cannot leave a dangling pointer. By then both buffers already hold the source's settings.
  ui_FreeNoResult(destination->faxList);
  destination->faxList = nullptr;
  destination->faxListSize = 0;
  if (source->faxList == nullptr || source->faxListSize == 0) return true;
  void* list = GlobalAlloc(GMEM_FIXED, source->faxListSize);
  if (list == nullptr) return false;
  std::memcpy(list, source->faxList, source->faxListSize);
  destination->faxList = list;
  destination->faxListSize = source->faxListSize;
  return true;
}

UiSettingsSnapshot* ui_CreateSettingsSnapshot(HWND owner, UiSheetSession* session,
                                              const UiSettingsCopy* initial,
                                              const UiSettingsCopy* alternate) {
  if (session == nullptr || !ui_IsSettingsCopyReady(initial)) return nullptr;
  auto* snapshot =
      static_cast<UiSettingsSnapshot*>(GlobalAlloc(GPTR, sizeof(UiSettingsSnapshot)));
  if (snapshot == nullptr) return nullptr;
  snapshot->session = session;
  snapshot->owner = owner;
  // The chain stops at the first failure. The block was allocated zeroed, so parts not reached
  // stay null and the common cleanup below can tell them apart.
  bool ok = ui_InitSettingsCopy(&snapshot->current) && ui_InitSettingsCopy(&snapshot->opening) &&
            ui_CopySettingsCopy(&snapshot->current, initial) &&
            ui_CopySettingsCopy(&snapshot->opening, initial);
  // Without a ready alternate this copy stays empty, which makes a later restore fall back to the
  // opening copy.
  if (ok && ui_IsSettingsCopyReady(alternate)) {
    ok = ui_InitSettingsCopy(&snapshot->alternate) &&
         ui_CopySettingsCopy(&snapshot->alternate, alternate);
  }
  for (UiKeyedList*& list : snapshot->controlData) {
    if (ok) ok = (list = ui_KeyedListCreate()) != nullptr;
  }
  if (ok) {
    snapshot->states = static_cast<UiStateLists*>(GlobalAlloc(GPTR, sizeof(UiStateLists)));
    ok = snapshot->states != nullptr &&
         (snapshot->states->valueStates = ui_KeyedListCreate()) != nullptr &&
         (snapshot->states->optionStates = ui_KeyedListCreate()) != nullptr;
  }
  // Freeing also nulls the local pointer, so the return below hands back null after a failure.
  if (!ok) ui_FreeSettingsSnapshot(&snapshot);
  return snapshot;
}

void ui_FreeSnapshotSlots(UiSettingsSnapshot* snapshot) {
  if (snapshot == nullptr) return;
  ui_FreeSettingsCopy(&snapshot->current);
  ui_FreeSettingsCopy(&snapshot->opening);
  ui_FreeSettingsCopy(&snapshot->alternate);
}

INT ui_FreeSettingsSnapshot(UiSettingsSnapshot** snapshot) {
  if (snapshot == nullptr || *snapshot == nullptr) return 1;
  UiSettingsSnapshot* s = *snapshot;
  ui_FreeSnapshotSlots(s);
  if (s->states != nullptr) {
    // A setting's option state outlives its controls while another dialog
    // of the sheet still holds the setting's list; it goes with its snapshot.
    for (UiKeyedList* list : {s->states->valueStates, s->states->optionStates}) {
      UiKeyedListNode* cursor = nullptr;
      // Only the data blocks are freed here; the nodes must survive until the walk ends, so the
      // lists are destroyed afterwards. A null cursor marks the last node and ends the loop before
      // another step.
      for (void* data = ui_KeyedListFirst(list, &cursor); data != nullptr;
           data = ui_KeyedListNext(cursor, &cursor)) {
        GlobalFree(data);
        if (cursor == nullptr) break;
      }
    }
    ui_KeyedListDestroy(&s->states->valueStates);
    ui_KeyedListDestroy(&s->states->optionStates);
    GlobalFree(s->states);
  }
  for (UiKeyedList*& list : s->controlData) ui_KeyedListDestroy(&list);
  GlobalFree(s);
  *snapshot = nullptr;
  return 1;
}

// With opening A, applied B and working C, a plain restore gives B and a forced one gives A. The
// source copy is only read, so restoring can be repeated.
void ui_RestoreSnapshot(UiSettingsSnapshot* snapshot, bool force) {
  if (snapshot == nullptr || !ui_IsSettingsCopyReady(&snapshot->current)) return;
  const UiSettingsCopy* source = force || !ui_IsSettingsCopyReady(&snapshot->alternate)
                                     ? &snapshot->opening
                                     : &snapshot->alternate;
  ui_CopySettingsCopy(&snapshot->current, source);
}

bool ui_SaveSnapshot(UiSettingsSnapshot* snapshot) {
  if (snapshot == nullptr) return false;
  // The first apply allocates the buffers; later ones reuse them.
  if (!ui_IsSettingsCopyReady(&snapshot->alternate) && !ui_InitSettingsCopy(&snapshot->alternate))
    return false;
  return ui_CopySettingsCopy(&snapshot->alternate, &snapshot->current);
}

bool ui_MergeChildSnapshot(UiSettingsSnapshot* opener, const UiSettingsSnapshot* child) {
  if (opener == nullptr || child == nullptr) return false;
  // The opener's opening copy is not touched, so a forced restore there still goes back to the
  // state before the child ran. A failure further down leaves this first copy in place.
  if (!ui_CopySettingsCopy(&opener->current, &child->current)) return false;
  if (!ui_IsSettingsCopyReady(&child->alternate)) return true;
  if (!ui_IsSettingsCopyReady(&opener->alternate) && !ui_InitSettingsCopy(&opener->alternate))
    return false;
  return ui_CopySettingsCopy(&opener->alternate, &child->alternate);
}

UiSettingsSnapshot* ui_GetSheetRoot(HWND window) {
  if (window == nullptr) return nullptr;
  return reinterpret_cast<UiSettingsSnapshot*>(GetWindowLongPtrW(window, DWLP_USER));
}

// Hands out the snapshot's own buffers, so writes through them edit the working copy and the
// caller must not free them. Restoring copies into the same blocks, so the pointers stay valid
// until the snapshot is freed. Either output may be null when not wanted.
bool ui_GetSheetBuffers(HWND window, SettingsBuffer** settings, PrinterData** printerData) {
  UiSettingsSnapshot* snapshot = ui_GetSheetRoot(window);
  if (snapshot == nullptr || !ui_IsSettingsCopyReady(&snapshot->current)) return false;
  if (settings != nullptr) *settings = snapshot->current.settings;
  if (printerData != nullptr) *printerData = snapshot->current.printerData;
  return true;
}

// These point at the opening copy itself; writing through them would change what a forced restore
// brings back.
bool ui_GetOpeningBuffers(HWND window, SettingsBuffer** settings, PrinterData** printerData) {
  UiSettingsSnapshot* snapshot = ui_GetSheetRoot(window);
  if (snapshot == nullptr || !ui_IsSettingsCopyReady(&snapshot->opening)) return false;
  if (settings != nullptr) *settings = snapshot->opening.settings;
  if (printerData != nullptr) *printerData = snapshot->opening.printerData;
  return true;
}
