// Settings snapshots: what every page and dialog of a property sheet edits.
// A snapshot holds the settings as they are now (current), as they were
// when it was made (opening) and as they were last applied (alternate); it
// is also the window data (DWLP_USER) of every engine dialog.
#pragma once

#include <platform/win32.h>

#include "setstore.h"
#include "util/ui_services.h"

struct UiSheetSession;

// One set of settings: the SettingsBuffer, the PrinterData block and the
// direct-fax list (GlobalAlloc blocks owned by the copy).
struct UiSettingsCopy {
  SettingsBuffer* settings;
  PrinterData* printerData;
  WORD faxListSize;
  void* faxList;
};

// The value and option states of the controls (kept by the model layer).
struct UiStateLists {
  UiKeyedList* valueStates;   // keyed by control id, sub-key the dialog window
  UiKeyedList* optionStates;  // keyed by setting id
};

struct UiSettingsSnapshot {
  UiSheetSession* session;  // not owned
  UiSettingsCopy current;
  UiSettingsCopy opening;
  UiSettingsCopy alternate;
  HWND owner;  // the dialog that made a child snapshot; null for a sheet's root
  UiKeyedList* controlData[3];
  UiStateLists* states;
};
static_assert(sizeof(UiSettingsSnapshot) == 144);

// Allocates both buffers zeroed, no fax list. false when either allocation
// fails (nothing is then left allocated).
bool ui_InitSettingsCopy(UiSettingsCopy* copy);
// Frees both buffers and the fax list and clears the copy.
void ui_FreeSettingsCopy(UiSettingsCopy* copy);
bool ui_IsSettingsCopyReady(const UiSettingsCopy* copy);
// Copies both buffers and replaces the destination's fax list by a copy of
// the source's. false when a copy is not ready or the fax list cannot be
// copied (the destination then has no fax list).
bool ui_CopySettingsCopy(UiSettingsCopy* destination, const UiSettingsCopy* source);

// A new snapshot whose current and opening copies start from initial (and
// alternate from alternate when given and ready); null when session is
// missing, initial is not ready or memory runs out (nothing left behind).
UiSettingsSnapshot* ui_CreateSettingsSnapshot(HWND owner, UiSheetSession* session,
                                              const UiSettingsCopy* initial,
                                              const UiSettingsCopy* alternate);
// Frees the snapshot and clears *snapshot. Always 1.
INT ui_FreeSettingsSnapshot(UiSettingsSnapshot** snapshot);
void ui_FreeSnapshotSlots(UiSettingsSnapshot* snapshot);
// Cancel: the current copy takes the opening copy when nothing was applied
// or force is set, else the applied (alternate) copy.
void ui_RestoreSnapshot(UiSettingsSnapshot* snapshot, bool force);
// Apply: the alternate copy takes the current copy. false when the
// alternate copy cannot be allocated (the settings are left as they were).
bool ui_SaveSnapshot(UiSettingsSnapshot* snapshot);
// A modal dialog's child snapshot handed back to its opener: the opener's
// current copy takes the child's, its alternate the child's alternate when
// the child has one. false when the opener's alternate cannot be made.
bool ui_MergeChildSnapshot(UiSettingsSnapshot* opener, const UiSettingsSnapshot* child);

UiSettingsSnapshot* ui_GetSheetRoot(HWND window);
// The current (or opening) copy's buffers of the window's snapshot; false
// without one.
bool ui_GetSheetBuffers(HWND window, SettingsBuffer** settings, PrinterData** printerData);
bool ui_GetOpeningBuffers(HWND window, SettingsBuffer** settings, PrinterData** printerData);
