// Stamps in the sheets: the stamp settings and the stamp store meet here.
#include "pages/pg_stamp.h"

#include "settings/cat.h"
#include "ddmid.h"
#include "description/dm.h"
#include "pages/pg_common.h"
#include "pages/pg_records.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "sheet/ui_snapshot.h"
#include "sheet/ui_util.h"

#include <platform/win/commdlg.h>

#include <cstring>
#include <iterator>

namespace {

// Moves a stamp between the sheet's settings and the printer's stamp store, and runs the dialog
// that creates or edits one. Both dialog procedures share one message routine and one control
// table; group 18 means a new stamp and group 19 an existing one. The controls work on the
// settings, and Save builds its record from those settings, so typed text must be validated into
// them first. Outside the editor, pg_CheckSelectedStamp compares the settings with the store and
// either saves the stamp or resets the settings.
constexpr WORD kColourChoice = 300;
constexpr WORD kCustomColour = 1855;
constexpr LONGLONG kCustomChoice = 8;
constexpr INT kDataKind = 2;
constexpr INT kNameEdit = 1369;
constexpr INT kTextEdit = 1388;
constexpr INT kSaveButton = 1408;
constexpr UINT kTitleNew = 423;
constexpr UINT kFull = 427;
constexpr UINT kNameUsed = 428;
constexpr UINT kDiffers = 429;
constexpr UINT kAdded = 430;
constexpr UINT kNotAdded = 431;
constexpr UINT kUnprintable = 432;
constexpr INT kNameBytes = 32;

// Null when the window has no sheet session; the Save button then does nothing.
HANDLE PrinterOf(HWND window) {
  UiSheetSession* session = ui_GetSheetSession(window);
  return session != nullptr ? session->printer : nullptr;
}

bool ReadNumber(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, LONGLONG* value) {
  return ui_ReadSetting(ddmid, settings, printerData, value);
}

bool WriteFont(SettingsBuffer* settings, PrinterData* printerData, const LOGFONTW& font) {
  // A font setting travels as the address of a LOGFONTW held in a number, so the call gets a
  // pointer to that number. pg_BuildStampRecord reads it back the same way.
  const ULONGLONG address = reinterpret_cast<ULONGLONG>(&font);
  return dm_SetValue(DDMID_STAMP_FONT, settings, printerData, VALTYPE_LOGFONT, sizeof(LOGFONTW),
                     &address) == DMA_STATUS_OK;
}

bool WriteRecord(const StampRecord& r, SettingsBuffer* settings, PrinterData* printerData) {
  // The chain stops at the first setting that cannot be written, and those before it stay changed.
  // The record's size field carries the position setting; pg_BuildStampRecord fills it from there,
  // so the two functions must change together.
  return pg_SetText(settings, printerData, DDMID_STAMP_NAME, r.name) &&
         pg_SetText(settings, printerData, DDMID_STAMP_TEXT, r.text) &&
         ui_WriteSetting(DDMID_STAMP_COLOR, settings, printerData, r.colour) &&
         ui_WriteSetting(kColourChoice, settings, printerData, r.value300) &&
         ui_WriteSetting(DDMID_MARK_TRANSPARENT, settings, printerData, r.flag1287) &&
         ui_WriteSetting(DDMID_STAMP_FRAME, settings, printerData, r.frame) &&
         ui_WriteSetting(DDMID_STAMP_POSITION, settings, printerData, r.size) &&
         ui_WriteSetting(DDMID_STAMP_REPEATED, settings, printerData, r.flag1288) &&
         WriteFont(settings, printerData, r.font);
}

// The stamp's name cut to 32 ANSI bytes, never inside a double-byte
// character.
void CutName(LPCWSTR text, LPWSTR name) {
  // Each character is converted alone to learn its ANSI length. After 31 single-byte characters a
  // double-byte one would make 33, so the name ends at 31 bytes. The count of wide characters is
  // limited as well, which leaves room for the terminator.
  INT bytes = 0;
  INT n = 0;
  for (; text[n] != 0 && n < static_cast<INT>(STP_NAME_CHARS) - 1; ++n) {
    CHAR one[8] = {};
    const int size = WideCharToMultiByte(CP_ACP, 0, &text[n], 1, one, sizeof one, nullptr, nullptr);
    if (size <= 0 || bytes + size > kNameBytes) break;
    bytes += size;
    name[n] = text[n];
  }
  name[n] = 0;
}

// --- The editor ------------------------------------------------------------------

struct EditorState {
  // The dialog's control group: 18 for a new stamp, 19 for an existing one. It decides the title,
  // what the reload button loads and whether a name already in use needs confirmation.
  INT group;
  // The stamp's name when the dialog opened. The editor compares against it to tell whether the
  // name was changed, whether a save replaces the same stamp, and which built-in stamp to reload.
  WCHAR keptName[STP_NAME_CHARS];
};

EditorState* StateOf(HWND window) {
  // The 18 here is the key of the attached data, not the group. Both dialogs attach, read and
  // detach their state under it, so the three places must agree.
  return static_cast<EditorState*>(ui_GetControlData(kDataKind, window, UI_ID_NONE, 18));
}

INT Group(HWND window) {
  const EditorState* state = StateOf(window);
  // Without a state the dialog acts as the one for a new stamp.
  return state != nullptr ? state->group : 18;
}

// Shows a text setting in its edit, or takes the edit's text into it.
void ShowText(UiDispatchContext* context, INT edit, WORD setting) {
  LPCWSTR text = pg_GetText(context, setting);
  SetDlgItemTextW(context->window, edit, text != nullptr ? text : u"");
}

// 1 taken, 0 refused with a message (the focus back in the edit).
INT TakeText(UiDispatchContext* context, INT edit, WORD setting, INT limit) {
  WCHAR text[STP_TEXT_CHARS + 8] = {};
  // The limit leaves out the terminator, so one more is passed as the buffer size.
  pg_ItemText(context->window, edit, text, limit + 1);
  if (!pg_IsPrintableStampText(text)) {
    pg_WarnBox(context->window, kUnprintable, MB_OK | MB_ICONWARNING, 0);
    SetFocus(GetDlgItem(context->window, edit));
    return 0;
  }
  // A text that cannot be stored answers 0 too, but without a message and without moving the
  // focus.
  return pg_SetText(context->settings, context->printerData, setting, text) ? 1 : 0;
}

INT_PTR NameEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiControlRecord* record, const void*) {
  if (message == WM_INITDIALOG || (message == WM_NOTIFY && lParam == 0) ||
      message == UI_MSG_REFRESH) {
    // The edit accepts one character less than the stored name holds, which leaves room for the
    // terminator.
    SendDlgItemMessageW(context->window, record->controlId, EM_LIMITTEXT, STP_NAME_CHARS - 1, 0);
    ShowText(context, record->controlId, DDMID_STAMP_NAME);
    return 0;
  }
  // The answer is turned round: taken gives 0 and refused gives 1, because Validate accepts only a
  // total of 0.
  if ((message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) || message == UI_MSG_VALIDATE)
    return TakeText(context, record->controlId, DDMID_STAMP_NAME, STP_NAME_CHARS - 1) == 1 ? 0 : 1;
  return 0;
}

INT_PTR TextEditHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiControlRecord* record, const void*) {
  HWND window = context->window;
  if (message == WM_INITDIALOG || (message == WM_NOTIFY && lParam == 0) ||
      message == UI_MSG_REFRESH) {
    SendDlgItemMessageW(window, record->controlId, EM_LIMITTEXT, STP_TEXT_CHARS - 1, 0);
    ShowText(context, record->controlId, DDMID_STAMP_TEXT);
    return 0;
  }
  const bool leaving = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS;
  if (!leaving && message != UI_MSG_VALIDATE) return 0;
  // A refused text ends here, so it never becomes the stamp's name.
  if (TakeText(context, record->controlId, DDMID_STAMP_TEXT, STP_TEXT_CHARS - 1) != 1) return 1;
  // A name not yet typed follows the text.
  const EditorState* state = StateOf(window);
  WCHAR typed[STP_NAME_CHARS] = {};
  pg_ItemText(window, kNameEdit, typed, STP_NAME_CHARS);
  // The name follows only while its edit still shows the name kept at opening. With "Old" kept and
  // "Draft" typed as text, leaving the text edit makes the name "Draft"; the next time the names
  // differ and it stays. Validation alone does not change the name.
  if (leaving && state != nullptr && lstrcmpW(typed, state->keptName) == 0) {
    WCHAR text[STP_TEXT_CHARS] = {};
    pg_ItemText(window, record->controlId, text, STP_TEXT_CHARS);
    WCHAR name[STP_NAME_CHARS] = {};
    CutName(text, name);
    SetDlgItemTextW(window, kNameEdit, name);
    // Setting the edit's text does not store it, since the name edit stores only when it loses the
    // focus or is validated.
    pg_SetText(context->settings, context->printerData, DDMID_STAMP_NAME, name);
  }
  return 0;
}

INT_PTR EditGroupHandler(UiDispatchContext* context, UINT message, WPARAM, LPARAM,
                         const UiControlRecord*, const void*) {
  if (message != WM_INITDIALOG) return 0;
  HWND window = context->window;
  EditorState* state = StateOf(window);
  if (state == nullptr) return 0;
  // Only a new stamp loads fields here; an existing one keeps the settings the dialog was opened
  // with.
  if (state->group == 18) {
    WCHAR title[128] = {};
    if (ui_LoadResourceString(kTitleNew, title, 128) > 0) SetWindowTextW(window, title);
    pg_ResetStampFields(nullptr, window, PG_STAMP_STORED, context->db, context->settings,
                        context->printerData);
  }
  LPCWSTR name = pg_GetText(context, DDMID_STAMP_NAME);
  // Read after the reset, so for a new stamp this is the name of the stamp just loaded and not the
  // one the settings held before.
  lstrcpynW(state->keptName, name != nullptr ? name : u"", STP_NAME_CHARS);
  return 0;
}

// Every control of the editor takes what was typed; false when one refused.
bool Validate(UiDispatchContext* context) {
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  // A group table that cannot be found counts as a refusal, so nothing is saved unchecked.
  return ui_GetGroupTable(context->window, Group(context->window), &controls, &count) &&
         ui_DispatchToControls(context, UI_MSG_VALIDATE, 0, 0, controls, count, 0) == 0;
}

INT_PTR SaveButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                          const UiControlRecord*, const void*) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  HWND window = context->window;
  // Enter can press the button while an edit still has the focus, so its text may not have reached
  // the settings yet. Everything below reads the settings, not the controls.
  if (!Validate(context)) return 0;
  HANDLE printer = PrinterOf(window);
  LPCWSTR name = pg_GetText(context, DDMID_STAMP_NAME);
  if (printer == nullptr || name == nullptr) return 0;
  const EditorState* state = StateOf(window);
  const INT check = stp_CheckNewStampName(printer, name, context->db);
  if (check == STP_FULL) {
    pg_WarnBox(window, kFull, MB_OK | MB_ICONWARNING, 0);
    SetFocus(GetDlgItem(window, kNameEdit));
    return 0;
  }
  if (check == STP_NAME_TAKEN) {
    // Saving an existing stamp under its kept name replaces it without a question. A new stamp, or
    // one renamed to a name in use, needs OK first; Cancel leads back to the name edit.
    const bool ownName = Group(window) == 19 && state != nullptr && lstrcmpW(name, state->keptName) == 0;
    if (!ownName &&
        pg_WarnBox(window, kNameUsed, MB_OKCANCEL | MB_ICONWARNING, 1, name) != IDOK) {
      SetFocus(GetDlgItem(window, kNameEdit));
      return 0;
    }
  } else if (check != STP_OK) {
    return 0;
  }
  StampRecord record{};
  // Building the record and storing it share one message. The dialog stays open after a failure,
  // so the entries can be corrected or saved again.
  if (!pg_BuildStampRecord(window, context->db, context->settings, context->printerData, &record) ||
      stp_SaveStamp(printer, &record, context->db) != STP_OK) {
    pg_WarnBox(window, kNotAdded, MB_OK | MB_ICONWARNING, 0);
    return 0;
  }
  // Reached only once the store has accepted the stamp, so IDOK tells the caller that it was
  // saved.
  EndDialog(window, IDOK);
  return 0;
}

// The stamp's colour follows the colour choice: a preset colour, or the
// custom colour (1855) for choice 8.
bool WriteChosenColour(UiDispatchContext* context) {
  LONGLONG choice = 0;
  if (!pg_GetNumber(context, kColourChoice, &choice)) return false;
  COLORREF colour = 0;
  // Choice 8 copies the colour in setting 1855, while a choice such as 3 is looked up as preset 3.
  // A choice without a preset leaves the stamp's colour as it was.
  if (choice == kCustomChoice) {
    LONGLONG custom = 0;
    if (!pg_GetNumber(context, kCustomColour, &custom)) return false;
    colour = static_cast<COLORREF>(custom);
  } else if (!cat_GetPresetColor(static_cast<INT>(choice), &colour, -1)) {
    return false;
  }
  return pg_SetNumber(context, DDMID_STAMP_COLOR, colour);
}

INT_PTR ColourComboHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiControlRecord* record, const void* typeData) {
  // The default handler must run first: WriteChosenColour reads the choice from its setting and
  // not from the combo box.
  const INT_PTR answer = context->defaultHandler != nullptr
                             ? context->defaultHandler(context, message, wParam, lParam, record, typeData)
                             : 0;
  if (message == WM_COMMAND && (HIWORD(wParam) == CBN_SELENDOK || HIWORD(wParam) == CBN_SELCHANGE))
    WriteChosenColour(context);
  return answer;
}

// The system's colour dialog, opened on the custom colour; its choice
// becomes the custom colour and the stamp's.
INT_PTR ColourButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                            const UiControlRecord*, const void*) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  HWND window = context->window;
  if (!Validate(context)) return 0;
  LONGLONG custom = 0;
  pg_GetNumber(context, kCustomColour, &custom);
  // The system dialog needs an array of 16 colours. The first is the current custom colour and the
  // rest are white; the array is local, so other colours mixed in the dialog are not kept for the
  // next time.
  COLORREF customs[16];
  for (COLORREF& c : customs) c = RGB(255, 255, 255);
  customs[0] = static_cast<COLORREF>(custom);
  CHOOSECOLORW choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = window;
  choose.rgbResult = static_cast<COLORREF>(custom);
  choose.lpCustColors = customs;
  // CC_RGBINIT makes the dialog start on rgbResult; without it the custom colour would not be
  // selected at first.
  choose.Flags = CC_FULLOPEN | CC_RGBINIT;
  // Cancel, like a failure of the dialog, leaves both colour settings as they were.
  if (!ChooseColorW(&choose)) return 0;
  pg_SetNumber(context, kCustomColour, choose.rgbResult);
  // Both settings get the colour: 1855 so that choice 8 finds it again, and the stamp's colour so
  // that it applies now. The colour choice itself is not changed here.
  pg_SetNumber(context, DDMID_STAMP_COLOR, choose.rgbResult);
  return 0;
}

// Loads the built-in stamp's fields (the default stamp for a new one, the
// built-in stamp of the edited name for an edit) and keeps the typed name.
INT_PTR ReloadButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                            const UiControlRecord* record, const void*) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  HWND window = context->window;
  const EditorState* state = StateOf(window);
  WCHAR typed[STP_NAME_CHARS] = {};
  // Taken before the reset, which overwrites the name setting along with the other fields. It is
  // read straight from the edit, so a name not yet stored survives too.
  pg_ItemText(window, kNameEdit, typed, STP_NAME_CHARS);
  INT reset = 0;
  if (Group(window) == 18) {
    // The same call as when the dialog opens for a new stamp, so it returns to that starting
    // point.
    reset = pg_ResetStampFields(nullptr, window, PG_STAMP_STORED, context->db, context->settings,
                                context->printerData);
  } else if (state != nullptr && stp_IsDefaultStampName(state->keptName)) {
    reset = pg_ResetStampFields(state->keptName, window, PG_STAMP_BUILTIN, context->db,
                                context->settings, context->printerData);
  } else {
    // An existing stamp whose kept name is not a built-in one has nothing to reload, and its
    // fields stay as they are.
    return 0;
  }
  if (reset != 0 || !pg_SetText(context->settings, context->printerData, DDMID_STAMP_NAME, typed))
    return 1;
  // The reset changed only the settings; the refresh makes the controls read them again.
  ui_CtxSetRefresh(context, 1, nullptr, record);
  return 0;
}

// The positions' frame and labels follow the first position's state.
INT_PTR PositionRadioHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiControlRecord* record, const void* typeData) {
  // The default handler goes first, so the state copied below is the one it leaves on the first
  // radio button. Only that button's row in the table has this handler; the other eight use the
  // default.
  const INT_PTR answer = context->defaultHandler != nullptr
                             ? context->defaultHandler(context, message, wParam, lParam, record, typeData)
                             : 0;
  HWND first = GetDlgItem(context->window, record->controlId);
  const BOOL enabled = IsWindowEnabled(first);
  const int shown = IsWindowVisible(first) ? SW_SHOW : SW_HIDE;
  for (const INT id : {1385, 1367, 1386, 1387, 1365}) {
    HWND other = GetDlgItem(context->window, id);
    EnableWindow(other, enabled);
    ShowWindow(other, shown);
  }
  return answer;
}

INT_PTR EditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT group) {
  if (message == WM_DESTROY) {
    pg_ReleaseOnDestroy(window, message, group);
    // Pairs with the allocation at WM_INITDIALOG. Detaching comes first, so a later lookup finds
    // no state instead of freed memory.
    if (void* state = ui_DetachControlData(kDataKind, window, UI_ID_NONE, 18)) GlobalFree(state);
  }
  UiSlotHandler handler = nullptr;
  INT slot = -1;
  // A message without a slot handler answers 0, which leaves it to the system's dialog handling.
  if (!ui_LookupSlotHandler(message, wParam, lParam, UI_DLG_GROUP, &handler, &slot)) return 0;
  if (message == WM_INITDIALOG) {
    // The snapshot becomes the window's data in the dispatch; the state
    // joins it from the first message on.
    const INT_PTR answer = [&] {
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      auto* state = static_cast<EditorState*>(GlobalAlloc(GPTR, sizeof(EditorState)));
      if (state != nullptr) {
        // The group must be set before the dispatch below, because the group handler already reads
        // it during WM_INITDIALOG. The zeroed allocation leaves the kept name empty until then.
        state->group = group;
        // If the state cannot be attached it is freed here, as the WM_DESTROY branch could not
        // find it. The dialog still runs, and its handlers test for a missing state.
        if (ui_AttachControlData(kDataKind, window, UI_ID_NONE, 18, state) != 0) GlobalFree(state);
      }
      return ui_DispatchMessage(window, message, wParam, lParam, group, UI_DLG_GROUP, handler);
    }();
    return answer;
  }
  // Escape and the title bar's close button arrive as IDCANCEL too. The dialog ends before any
  // control is validated, and nothing goes to the stamp store.
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(window, IDCANCEL);
    return 1;
  }
  return ui_DispatchMessage(window, message, wParam, lParam, group, UI_DLG_GROUP, handler);
}

// --- Tables ---------------------------------------------------------------------

constexpr UiValueKey kName[] = {{DDMID_STAMP_NAME, 3}};
constexpr UiValueKey kText[] = {{DDMID_STAMP_TEXT, 3}};
constexpr UiValueKey kFace[] = {{DDMID_STAMP_FACE_NAME, 3}};
constexpr UiValueKey kSize[] = {{DDMID_STAMP_FONT_HEIGHT, 3}};
// Number rules for typing in the size box; the list data below hands them to the editable combo.
constexpr UiEditRecord kSizeEdit{UI_EDIT_NUMBER | UI_EDIT_HIDE_ZERO_FRACTION, 3, nullptr, nullptr,
                                 UI_CHECK_ALL};
constexpr UiListTypeData kSizeList{UI_LIST_KIND_OPTIONS, 0, 0, UI_LIST_EDITABLE, &kSizeEdit,
                                   nullptr, nullptr, nullptr};
// The swatch flag is passed without the option-icon flag, so pg_ListData sets no picture function
// for this list.
constexpr UiListTypeData kColourList = pg_ListData(UI_LIST_COLOUR_SWATCHES);
constexpr UiValueKey kBold[] = {{DDMID_STAMP_FONT_WEIGHT, 3}};
constexpr UiValueKey kItalic[] = {{DDMID_STAMP_FONT_ITALIC, 3}};
constexpr UiValueKey kRepeat[] = {{DDMID_STAMP_REPEATED, 3}};
constexpr UiValueKey kTransparent[] = {{DDMID_MARK_TRANSPARENT, 3}};
constexpr UiValueKey kColour[] = {{kColourChoice, 3}};
constexpr UiValueKey kStampColour[] = {{DDMID_STAMP_COLOR, 3}};
constexpr UiValueKey kFrame[] = {{DDMID_STAMP_FRAME, 3}};
// Shared by the track bar, the up-down and the edit, so all three show and change one angle.
constexpr UiValueKey kAngle[] = {{DDMID_STAMP_FONT_ROTATION, 3}};
constexpr UiValueKey kPosition[] = {{DDMID_STAMP_POSITION, 3}};
// The three frame rows all refer to this one list, so a further button needs an id here, a new
// count below and a row of its own.
constexpr INT kFrameTriple[] = {1398, 1373, 1392};
constexpr UiRadioGroup kFrameRadios{kFrameTriple, 3};
constexpr INT kPositionIds[] = {1437, 1438, 1439, 1440, 1441, 1442, 1443, 1444, 1445};
constexpr UiRadioGroup kPositionRadios{kPositionIds, 9};
constexpr UiButtonData kOkButton{UI_BTN_OK, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};

// The font, colour and position controls run on their type defaults; the
// colour button, the reload button and the preview come with the page
// pictures.
const UiControlRecord kEditor[] = {
    {UI_ID_NONE, 0, nullptr, UI_CTL_CUSTOM, EditGroupHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    pg_Row(kNameEdit, kName, UI_CTL_EDIT, NameEditHandler, 1370, 9032),
    pg_Row(kTextEdit, kText, UI_CTL_EDIT, TextEditHandler, 1389, 9033),
    pg_Row(1371, kFace, UI_CTL_COMBO, nullptr, 1393, UI_ID_NONE, &pg_List),
    pg_Row(1390, kSize, UI_CTL_COMBO, nullptr, 1394, 9034, &kSizeList),
    pg_Row(1435, kBold, UI_CTL_CHECK, nullptr),
    pg_Row(1436, kItalic, UI_CTL_CHECK, nullptr),
    pg_Row(1405, kRepeat, UI_CTL_CHECK, nullptr, 1405, 9035),
    pg_Row(1368, kTransparent, UI_CTL_CHECK, nullptr, 1368, 9036),
    pg_Row(1372, kColour, UI_CTL_COMBO, ColourComboHandler, 1447, 9037, &kColourList),
    pg_Row(1424, kStampColour, UI_CTL_PUSH, ColourButtonHandler),
    pg_Row(1398, kFrame, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kFrameRadios),
    pg_Row(1373, kFrame, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kFrameRadios),
    pg_Row(1392, kFrame, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kFrameRadios),
    pg_Row(1383, kAngle, UI_CTL_TRACKBAR, nullptr),
    pg_Row(1399, kAngle, UI_CTL_UPDOWN, nullptr),
    pg_Row(1397, kAngle, UI_CTL_EDIT, nullptr),
    pg_Row(1437, kPosition, UI_CTL_RADIO, PositionRadioHandler, UI_ID_NONE, UI_ID_NONE,
           &kPositionRadios),
    pg_Row(1438, kPosition, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kPositionRadios),
    pg_Row(1439, kPosition, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kPositionRadios),
    pg_Row(1440, kPosition, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kPositionRadios),
    pg_Row(1441, kPosition, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kPositionRadios),
    pg_Row(1442, kPosition, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kPositionRadios),
    pg_Row(1443, kPosition, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kPositionRadios),
    pg_Row(1444, kPosition, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kPositionRadios),
    pg_Row(1445, kPosition, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kPositionRadios),
    {kSaveButton, 0, nullptr, UI_CTL_PUSH, SaveButtonHandler, &kOkButton, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {1406, 0, nullptr, UI_CTL_PUSH, ReloadButtonHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1453, 0, nullptr, UI_CTL_CUSTOM, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};

// Pairs a control with its help number, and {0, 0} ends the list. A label shares the number of its
// control: 1370 and 1369 both lead to 7120.
constexpr UiHelpPair kEditorHelp[] = {
    {1453, 7100}, {1365, 7105}, {1385, 7105}, {1386, 7105}, {1387, 7105}, {1367, 7105},
    {1437, 7105}, {1438, 7105}, {1439, 7105}, {1440, 7105}, {1441, 7105}, {1442, 7105},
    {1443, 7105}, {1444, 7105}, {1445, 7105}, {1405, 7115}, {1370, 7120}, {1369, 7120},
    {1389, 7125}, {1388, 7125}, {1374, 7130}, {1393, 7135}, {1371, 7135}, {1394, 7140},
    {1390, 7140}, {1435, 7145}, {1436, 7150}, {1447, 7260}, {1372, 7260}, {1424, 7195},
    {1368, 7200}, {1426, 7205}, {1398, 7210}, {1392, 7215}, {1373, 7220}, {1395, 7225},
    {1384, 7225}, {1383, 7225}, {1396, 7225}, {1454, 7225}, {1397, 7225}, {1399, 7225},
    {1400, 7225}, {1401, 7225}, {1402, 7225}, {1403, 7225}, {1404, 7225}, {1408, 1520},
    {1091, 1530}, {1406, 1580}, {1341, 7777}, {0, 0}};
// Ends with UI_ID_NONE. It includes the five position controls whose state PositionRadioHandler
// copies from the first radio button.
constexpr INT kEditorDisabled[] = {1374, 1400, 1401, 1402, 1403, 1404, 1385, 1367, 1386, 1387,
                                   1365, UI_ID_NONE};
// Each layout has its own reload value, although the two share every table.
DWORD g_editorReload = 0;
DWORD g_variantReload = 0;

}  // namespace

// Rejects control characters: everything below 0x20, which includes tabs and line breaks, and 0x7F
// to 0x9F. A no-break space, 0xA0, passes. An empty text passes as well, but null does not.
INT pg_IsPrintableStampText(LPCWSTR text) {
  if (text == nullptr) return 0;
  for (; *text != 0; ++text)
    if (*text < 0x20 || *text == 0x7F || (*text >= 0x80 && *text < 0xA0)) return 0;
  return 1;
}

INT pg_BuildStampRecord(HWND, DescriptionDb*, SettingsBuffer* settings, PrinterData* printerData,
                        StampRecord* record) {
  if (record == nullptr) return 0;
  // Clearing first leaves no stray bytes in fields the settings do not fill. After a 0 the record
  // may be partly filled, so callers use it only after a 1.
  std::memset(record, 0, sizeof *record);
  LPCWSTR name = ui_ReadText(DDMID_STAMP_NAME, settings, printerData);
  LPCWSTR text = ui_ReadText(DDMID_STAMP_TEXT, settings, printerData);
  if (name == nullptr || text == nullptr) return 0;
  lstrcpynW(record->name, name, STP_NAME_CHARS);
  lstrcpynW(record->text, text, STP_TEXT_CHARS);
  LONGLONG colour = 0, choice = 0, transparent = 0, frame = 0, position = 0, repeated = 0;
  if (!ReadNumber(DDMID_STAMP_COLOR, settings, printerData, &colour) ||
      !ReadNumber(kColourChoice, settings, printerData, &choice) ||
      !ReadNumber(DDMID_MARK_TRANSPARENT, settings, printerData, &transparent) ||
      !ReadNumber(DDMID_STAMP_FRAME, settings, printerData, &frame) ||
      !ReadNumber(DDMID_STAMP_POSITION, settings, printerData, &position) ||
      !ReadNumber(DDMID_STAMP_REPEATED, settings, printerData, &repeated))
    return 0;
  record->colour = static_cast<DWORD>(colour);
  record->value300 = static_cast<DWORD>(choice);
  record->flag1287 = static_cast<DWORD>(transparent);
  record->frame = static_cast<WORD>(frame);
  record->size = static_cast<WORD>(position);
  record->flag1288 = static_cast<DWORD>(repeated);
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  // The value is used as an address, so its type must be LOGFONT and the address not null before
  // anything is read through it.
  if (dm_GetValue(DDMID_STAMP_FONT, settings, printerData, &type, &size, &slot) != DMA_STATUS_OK ||
      type != VALTYPE_LOGFONT || slot == 0)
    return 0;
  // The record gets its own copy of the font and no longer depends on the settings buffer.
  std::memcpy(&record->font, reinterpret_cast<const void*>(slot), sizeof(LOGFONTW));
  return 1;
}

INT pg_ResetStampFields(LPCWSTR name, HWND window, INT mode, DescriptionDb* db,
                        SettingsBuffer* settings, PrinterData* printerData) {
  // Answers 0 when all fields were written, -3 when the store gave no stamp and -1 when a setting
  // could not be written. In the -3 case the settings are untouched.
  HANDLE printer = PrinterOf(window);
  StampRecord record{};
  if (stp_GetStamp(printer, name, &record, mode == PG_STAMP_BUILTIN ? TRUE : FALSE, db) != STP_OK)
    return -3;
  // This mode keeps the stamp's colour, font and position but clears name and text.
  // pg_CheckSelectedStamp takes an empty name to mean that there is nothing to check.
  if (mode == PG_STAMP_DEFAULT_EMPTY) {
    record.name[0] = 0;
    record.text[0] = 0;
  }
  return WriteRecord(record, settings, printerData) ? 0 : -1;
}

// Answers 1 when the settings may stay as they are or were brought into line with the store, and 0
// when that failed. It may change either side: saving writes to the store, resetting writes to the
// settings.
INT pg_CheckSelectedStamp(HWND window) {
  UiSheetSession* session = ui_GetSheetSession(window);
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (session == nullptr || !ui_GetSheetBuffers(window, &settings, &printerData)) return 0;
  StampRecord record{};
  if (!pg_BuildStampRecord(window, session->db, settings, printerData, &record)) return 0;
  if (record.name[0] == 0) return 1;
  const INT compared = stp_CompareStamp(session->printer, &record, session->db);
  if (compared == STP_OK) return 1;
  if (compared == STP_NOT_STORED) {
    // An unknown stamp is added if its name can be taken as new. Otherwise the user is told, and
    // the settings go back to a stamp without name and text.
    if (stp_CheckNewStampName(session->printer, record.name, session->db) == STP_OK) {
      pg_WarnBox(window, kAdded, MB_OK | MB_ICONWARNING, 0);
      return stp_SaveStamp(session->printer, &record, session->db) == STP_OK ? 1 : 0;
    }
    pg_WarnBox(window, kNotAdded, MB_OK | MB_ICONWARNING, 0);
    return pg_ResetStampFields(nullptr, window, PG_STAMP_DEFAULT_EMPTY, session->db, settings,
                               printerData) == 0
               ? 1
               : 0;
  }
  if (compared == STP_DIFFERENT) {
    // The same name with other contents: OK stores the version from the settings, Cancel loads the
    // stored version over them.
    if (pg_WarnBox(window, kDiffers, MB_OKCANCEL | MB_ICONWARNING, 0) == IDOK)
      return stp_SaveStamp(session->printer, &record, session->db) == STP_OK ? 1 : 0;
    WCHAR name[STP_NAME_CHARS] = {};
    lstrcpynW(name, record.name, STP_NAME_CHARS);
    return pg_ResetStampFields(name, window, PG_STAMP_STORED, session->db, settings, printerData) == 0
               ? 1
               : 0;
  }
  // Any other result of the comparison counts as a failure and changes nothing.
  return 0;
}

INT_PTR CALLBACK dlg_StampEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return EditorProc(window, message, wParam, lParam, 18);
}
INT_PTR CALLBACK dlg_StampEditVariantProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return EditorProc(window, message, wParam, lParam, 19);
}

// Both layouts use the same controls, help and disabled list and differ only in the reload value.
// What sets the two dialogs apart is the group number their procedures pass on.
const UiControlLayout pg_StampEditLayout{kEditor, static_cast<DWORD>(std::size(kEditor)), 7250,
                                         kEditorHelp, kEditorDisabled, &g_editorReload};
const UiControlLayout pg_StampEditVariantLayout{kEditor, static_cast<DWORD>(std::size(kEditor)),
                                                7250, kEditorHelp, kEditorDisabled,
                                                &g_variantReload};
