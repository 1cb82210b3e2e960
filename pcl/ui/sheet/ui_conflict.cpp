// Conflicts as the sheet sees them.
#include "sheet/ui_conflict.h"

#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"

// Searches the records of the dialog's current group for the first edit that shows a setting and
// turns that edit's type data into a number of decimals and range flags, with both outputs preset
// to the no-edit answer.
INT ui_FindSettingControl(HWND dialog, INT lookupMode, WORD setting, WORD* decimals, WORD* state) {
  if (decimals == nullptr || state == nullptr) return 0;
  *decimals = 0;
  *state = UI_RANGE_NO_EDIT;
  UiSheetSession* session = dialog != nullptr ? ui_GetSheetSession(dialog) : nullptr;
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  // Without a session or a group table the answer is still 1, and the caller finds
  // UI_RANGE_NO_EDIT with 0 decimals.
  if (session == nullptr ||
      !ui_GetGroupTable(dialog, ui_GetCurrentGroupIndex(session), &controls, &count))
    return 1;
  for (DWORD i = 0; i < count; ++i) {
    const UiControlRecord& control = controls[i];
    if (control.type != UI_CTL_EDIT) continue;
    bool shows = false;
    if (lookupMode != 0) {
      INT index = 0;
      shows = ui_FindValueKeyIndex(&control, setting, &index);
    } else {
      shows = ui_GetCurrentKeyId(dialog, &control) == setting;
    }
    if (!shows) continue;
    const auto* edit = static_cast<const UiEditRecord*>(control.typeData);
    // An edit without type data still replaces UI_RANGE_NO_EDIT, by 0.
    WORD found = 0;
    if (edit != nullptr) {
      if ((edit->flags & UI_EDIT_MEASURED) != 0) found |= UI_RANGE_MEASURED;
      if (edit->decimals != nullptr) {
        *decimals = edit->decimals->decimals;
        if (edit->decimals->scale != 0) found |= UI_RANGE_SCALED;
      }
    }
    *state = found;
    return 1;
  }
  return 1;
}
