// The default handler of every control type of the dialog engine, the type
// data each type reads, and the routines the handlers share: display states
// applied to windows, the icons of option lists, the refresh id list, the
// commit of a control's value.
//
// Handler contract (own and default handlers alike): (context, message,
// wParam, lParam, record, type data) -> 0 when handled or nothing to
// object. A non-zero answer to PSN_KILLACTIVE keeps the page; a non-zero
// answer to UI_MSG_VALIDATE refuses a dialog's OK. While an own handler
// runs, context->defaultHandler holds its type's default, which it may call
// with its own six arguments.
//
// The engine passes a page's activation as WM_NOTIFY with lParam 0 (a group
// dialog's first one may come as WM_INITDIALOG with lParam 0); wParam is
// UI_REACTIVATION when it follows a refused PSN_KILLACTIVE.
#pragma once

#include <platform/win32.h>

#include "sheet/ui_dispatch.h"
#include "sheet/ui_model.h"
#include "sheet/ui_snapshot.h"
#include "sheet/ui_tables.h"
#include "sheet/ui_validate.h"

inline constexpr WPARAM UI_REACTIVATION = static_cast<WPARAM>(-201);
inline constexpr WORD UI_STATE_READ_ONLY = 14;

// The notification a handler is given: PSN_SETACTIVE for the engine's
// activation, the code of a WM_NOTIFY, else 0.
UINT ui_NotifyCode(UINT message, LPARAM lParam);
bool ui_IsActivation(UINT message, LPARAM lParam);

// --- Display states --------------------------------------------------------------

// Shows and enables a window by a display state. 0 for a missing window.
INT ui_ApplyItemState(HWND window, WORD state);
// The same for an edit control, with its read-only style (state 14).
INT ui_ApplyEditState(HWND window, INT controlId, WORD state);
// Applies the display state of the control's current setting to its window
// and hands it out. 0 when the control or the state cannot be read.
INT ui_RefreshControlState(HWND dialog, const UiControlRecord* record, WORD* state);

// The display state the rules give the control's current setting now,
// every state but 0 and 6 shown disabled without permission to change
// settings. false for a control without a setting or a failed check.
bool ui_CheckControlState(UiDispatchContext* context, const UiControlRecord* record, WORD* state);

// --- Option-list icons ---------------------------------------------------------------

inline constexpr INT UI_ICON_MARK_WARNING = 859;  // option states 2, 10-13
inline constexpr INT UI_ICON_MARK_NOTICE = 384;   // option states 3, 5
// Loads the icons of option lists once per dialog. 1 when all loaded.
INT ui_LoadListIcons(UiDispatchContext* context);
void ui_FreeListIcons(UiDispatchContext* context);
HICON ui_GetListIcon(UiDispatchContext* context, INT iconId);

// Appends ids to the context's refresh id list. 1, or 0 without memory.
INT ui_AppendIdList(UiDispatchContext* context, const WORD* ids, INT count);

// Commits value for the control's current setting through the engine; an
// accepted change (1) asks for a refresh with the ids it touched. The
// commit's answer: 1, 2 not taken, 3 unchanged, -1 refused or failed.
INT ui_CommitCurrentValue(UiDispatchContext* context, const UiControlRecord* record,
                          ULONGLONG value);
// The number a slot holds, sign-extended by its type.
LONGLONG ui_SlotNumber(const UiValueSlot* slot);
// The slot form of a number for the slot's type.
ULONGLONG ui_NumberToSlot(WORD type, LONGLONG number);

// --- Type data ------------------------------------------------------------------------

struct UiEditRecord;

// Combo and list boxes.
inline constexpr WORD UI_LIST_CYCLE_ON_DOUBLE_CLICK = 0x0001;
inline constexpr WORD UI_LIST_STATE_ICONS = 0x0004;
inline constexpr WORD UI_LIST_EDITABLE = 0x0008;
inline constexpr WORD UI_LIST_FILLED_BY_CALLBACK = 0x0010;
inline constexpr WORD UI_LIST_DRAWN_BY_CALLBACK = 0x0020;
inline constexpr WORD UI_LIST_KEEP_ON_REFRESH = 0x0040;
inline constexpr WORD UI_LIST_COLOUR_SWATCHES = 0x0100;
inline constexpr WORD UI_LIST_OPTION_ICONS = 0x0200;
inline constexpr SHORT UI_LIST_KIND_OPTIONS = 1;
inline constexpr SHORT UI_LIST_KIND_KEYS = 2;
inline constexpr INT UI_MODE_LIST = 0;
inline constexpr INT UI_MODE_COMBO = 1;

struct UiListTypeData;
using UiListFillRoutine = INT (*)(UiDispatchContext* context, const UiControlRecord* record,
                                  const UiListTypeData* data, INT mode);
using UiListDrawRoutine = INT (*)(UiDispatchContext* context, const DRAWITEMSTRUCT* item,
                                  const UiControlRecord* record, const UiListTypeData* data,
                                  INT mode);
// The icon of an option (pxlres id, 0 for none); the option-picture
// functions of the pages have this form.
using UiListIconRoutine = WORD (*)(INT controlId, const UiOptionItem* item, SettingsBuffer* settings,
                                   PrinterData* printerData);
// A caller's replacement of a line's text output: (context, record, item,
// line, x, y).
using UiListTextRoutine = void (*)(UiDispatchContext* context, const UiControlRecord* record,
                                   const DRAWITEMSTRUCT* item, INT line, INT x, INT y);
struct UiListTypeData {
  SHORT kind;    // UI_LIST_KIND_*
  BYTE columns;  // 0x03: two columns (kind 2)
  WORD tabStop;  // dialog units
  WORD flags;    // UI_LIST_*
  const UiEditRecord* edit;   // editable combos
  UiListFillRoutine fill;     // UI_LIST_FILLED_BY_CALLBACK
  UiListDrawRoutine draw;     // UI_LIST_DRAWN_BY_CALLBACK
  UiListIconRoutine icon;     // UI_LIST_OPTION_ICONS
};

// Edits: a UiEditRecord is the type data of an edit control.
struct UiCharClassRecord {
  UiStringIdList allowedSingle;  // null: no limit
  UiStringIdList allowedDouble;
  UiStringIdList forbiddenSingle;
  UiStringIdList forbiddenDouble;
  INT rangeMessage;  // string id, UI_ID_NONE none
};
struct UiDecimalsRecord {
  WORD decimals;
  DWORD scale;  // non-zero: ui_ScaleControlValue converts the value
};
inline constexpr BYTE UI_CHECK_ON_KILLACTIVE = 0x04;
inline constexpr BYTE UI_CHECK_ON_KILLFOCUS = 0x08;
inline constexpr BYTE UI_CHECK_ON_OK = 0x10;
inline constexpr BYTE UI_CHECK_ALL = 0x1C;
struct UiEditRecord {
  WORD flags;      // UI_EDIT_*
  INT maxLength;   // characters the control takes
  const UiCharClassRecord* classes;  // text edits
  const UiDecimalsRecord* decimals;  // number edits, or null
  BYTE checkBits;  // UI_CHECK_*
};
// The working state of an edit between its activation and its page's end.
struct UiEditState {
  LPWSTR kept;   // the last accepted value in stored form
  LPWSTR shown;  // the last text accepted into the control
  INT keptChars;
  INT shownChars;
  DWORD stepping;      // an up-down steps its buddy
  DWORD messageShown;  // the range message is up
};

// Radio buttons: UiRadioGroup (ui_tables.h), one per setting.
using UiRadioTypeData = UiRadioGroup;

struct UiScrollTypeData {
  DWORD orientation;  // 1 horizontal, the left end the minimum
  WORD pageStep;
};
struct UiUpDownTypeData {
  DWORD scale;
};
struct UiTrackbarTypeData {
  WORD pageSize;
  WORD tickFrequency;  // 0 none
  DWORD scale;
};
inline constexpr SHORT UI_VALUE_TEXT_OPTION = 1;
inline constexpr SHORT UI_VALUE_TEXT_STRING = 2;
inline constexpr SHORT UI_VALUE_TEXT_STATE = 3;
struct UiValueTextTypeData {
  SHORT mode;
  INT stringId;
};
struct UiIconTypeData {
  SHORT subclass;  // 1: the control draws the current option's icon
  BYTE flags;
  BYTE flags2;
};
// Path texts: the type data is a const INT* naming the control whose
// current setting this one follows (UI_ID_NONE or no type data: its own).

// Push buttons (UiButtonData in ui_tables.h) and the records of their kinds.
using UiFileCheckRoutine = INT (*)(UiDispatchContext* context, LPCWSTR path, INT fileOffset,
                                   INT extensionOffset);
inline constexpr WORD UI_FILE_CHECK_FOLDER_CHARS = 0x01;
inline constexpr WORD UI_FILE_CHECK_NAME_CHARS = 0x02;
inline constexpr WORD UI_FILE_CHECK_FOLDER_LENGTH = 0x04;
inline constexpr WORD UI_FILE_CHECK_NAME_LENGTH = 0x08;
inline constexpr WORD UI_FILE_CHECK_PATH_LENGTH = 0x10;
inline constexpr WORD UI_FILE_DROP_EXTENSION = 0x20;
struct UiFileDialogRecord {
  INT filterName;     // string id, UI_ID_NONE no filter
  INT filterPattern;  // string id
  INT filterIndex;
  INT fileNameMaximum;  // ANSI bytes; 0: not stored
  INT folderMaximum;
  INT pathMaximum;
  INT lengthMessage;   // string id
  INT refusalMessage;  // string id; 0 or UI_ID_NONE: reopen silently
  WORD initialFileSetting;
  INT initialFolderString;  // string id (may hold a %TEMPLATE%), UI_ID_NONE
  WORD initialFolderDefault;  // setting or item whose default is the folder
  INT title;                  // string id, UI_ID_NONE
  INT dialogFlags;            // -1: the default flags
  INT defaultExtension;       // string id, UI_ID_NONE
  UiFileCheckRoutine check;   // null accepts
  WORD folderSetting;
  WORD fileNameSetting;
  WORD pathSetting;
  WORD checkFlags;  // UI_FILE_*
  const UiCharClassRecord* folderClasses;
  const UiCharClassRecord* fileNameClasses;
};
struct UiDocumentRecord {
  INT pathString;  // UI_ID_NONE: the path in the description
};

// --- Default handlers ----------------------------------------------------------------

INT_PTR ui_ComboBoxHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                           const void*);
INT_PTR ui_ListBoxHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                          const void*);
INT_PTR ui_EditControlHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                              const void*);
INT_PTR ui_RadioButtonHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                              const void*);
INT_PTR ui_PushButtonHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                             const void*);
INT_PTR ui_CheckBoxHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                           const void*);
INT_PTR ui_ScrollBarHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                            const void*);
INT_PTR ui_UpDownHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                         const void*);
INT_PTR ui_ValueTextHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                            const void*);
INT_PTR ui_PathTextHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                           const void*);
INT_PTR ui_TrackbarHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                           const void*);
INT_PTR ui_IconPictureHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                              const void*);
INT_PTR ui_StateOnlyHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                            const void*);

// --- Combo and list boxes ----------------------------------------------------------

INT_PTR ui_OptionListHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                             LPARAM lParam, const UiControlRecord* record,
                             const UiListTypeData* data, INT mode);
// Fills the control from the model. 1 success.
INT ui_FillOptionList(UiDispatchContext* context, const UiControlRecord* record,
                      const UiListTypeData* data, INT mode, BOOL rebuild, BOOL reset);
// Checks every option of the control's current list against the rules and
// keeps each option's state. 1 success, 0 when a check fails.
INT ui_EvaluateListItemStates(UiDispatchContext* context, const UiControlRecord* record);
// Sets a line's item data (state icon or colour). 0 on a list error.
INT ui_AddListItem(UiDispatchContext* context, const UiControlRecord* record,
                   const UiListTypeData* data, INT mode, INT key, INT option, INT line);
// Draws one line of a list (state icon, swatch, option icon, text). 1 drawn.
INT ui_DrawListItem(UiDispatchContext* context, const UiControlRecord* record,
                    const UiListTypeData* data, const DRAWITEMSTRUCT* item, INT line,
                    UiListTextRoutine text, LPCWSTR lineText, ULONG_PTR itemData);
// A copy of text ending before its last carriage return (GlobalAlloc in
// *copy); no copy when it has none. 1.
INT ui_CutAtCarriageReturn(LPCWSTR text, LPWSTR* copy);
// Draws the line of a WM_DRAWITEM through ui_DrawListItem, its text by
// text when given.
void ui_DrawListEntry(UiDispatchContext* context, const UiControlRecord* record,
                      const UiListTypeData* data, const DRAWITEMSTRUCT* item, INT mode,
                      UiListTextRoutine text);
// The WM_MEASUREITEM height of a list line: 15 pixels at 96 dpi, 26 for
// the controls whose options carry a picture, scaled to the screen.
INT ui_GetListItemHeight(HWND window, INT controlId);

// --- Edits, check boxes, path texts, icons, state-only controls ------------------------

INT ui_InitEditControl(HWND dialog, UiDispatchContext* context, const UiControlRecord* record,
                       const UiEditRecord* edit);
INT ui_ShowEditValue(UiDispatchContext* context, const UiControlRecord* record,
                     const UiEditRecord* edit);
// Reads the control's text: 0 valid (*value, or *text for text edits, a
// GlobalAlloc text the caller frees), -1 error, -2 invalid (numbers: *value
// one above the shown maximum).
INT ui_ReadEditValue(UiDispatchContext* context, const UiControlRecord* record, LONGLONG* value,
                     LPWSTR* text, const UiEditRecord* edit, BOOL check);
// 3 control disabled, 1 accepted, 2 invalid or not taken (the focus is back
// on the control), -1 refused or error; 3 also when unchanged.
INT ui_ValidateAndCommitEdit(UiDispatchContext* context, UINT message, const UiControlRecord* record,
                             const UiEditRecord* edit, BOOL check);
// direction 1 shown -> stored, 2 stored -> shown, by the sheet's display
// unit. 1 when the setting is a measured one (*decimals then set).
INT ui_ConvertMeasureForDisplay(HWND window, INT direction, WORD setting, INT value, INT* out,
                                WORD* decimals, WORD* flags);
void ui_DropEditState(UiDispatchContext* context, INT controlId);
void ui_FreeEditState(UiEditState* state);
UiEditState* ui_GetEditState(HWND dialog, INT controlId);
INT ui_ShowCheckState(UiDispatchContext* context, const UiControlRecord* record);
// A check box or radio button with no option to stand for: cleared, and
// hidden for an option past its setting's list (listed) or for a setting a
// rule hides, else disabled (a setting the model lacks). 1 when shown so.
INT ui_ShowButtonWithoutOption(UiDispatchContext* context, const UiControlRecord* record, bool listed);
// The range message of a text edit for its setting.
INT ui_ShowRangeMessage(UiDispatchContext* context, const UiControlRecord* record,
                        const UiEditRecord* edit);

// --- Radio buttons, scroll bars, trackbars, up-downs, value texts -----------------------

INT ui_GetControlNumber(HWND dialog, const UiControlRecord* record, BOOL scale, INT* value);
INT ui_StepUpDownValue(HWND dialog, UiDispatchContext* context, WPARAM wParam, LPARAM lParam,
                       const UiControlRecord* record, const UiUpDownTypeData* data, BOOL measured,
                       INT* value);
INT ui_CloneListDescriptor(const UiValueTextTypeData* data, INT stringId,
                           UiValueTextTypeData** copy);

// --- Push buttons --------------------------------------------------------------------

INT_PTR ui_DoButtonAction(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiControlRecord* record, const void* typeData);
INT ui_ShowButtonState(UiDispatchContext* context, const UiControlRecord* record);
INT ui_RestoreDefaults(UiDispatchContext* context, const UiControlRecord* record);
INT ui_OpenGroupDialog(HWND dialog, UiDispatchContext* context, const UiControlRecord* record,
                       const UiButtonData* data);
INT ui_OpenSubSheet(HWND dialog, UiDispatchContext* context, const UiControlRecord* record,
                    const UiButtonData* data, UiSettingsSnapshot* snapshot);
INT ui_RunFileDialog(HWND dialog, UiDispatchContext* context, const UiControlRecord* record,
                     const UiButtonData* data);
// Expands a %SYSTEM%, %ICM% or %DRIVER% folder template into a new
// GlobalAlloc text. 1 success.
INT ui_ExpandPathTemplate(LPCWSTR text, LPWSTR* expanded);
// The group's controls notified as a page is left, applied, reset or
// activated (for a group dialog's buttons).
INT_PTR ui_NotifyGroup(UiDispatchContext* context, UINT code);

// --- Shared own handlers and composed labels ------------------------------------------

// A control of the group shown (with its label) only while another control
// shows a setting, in mode 1 only with a given value.
struct UiShowCondition {
  DWORD controlId;
  SHORT setting;
  DWORD compareMode;  // 1: the value must equal constant
  DWORD constant;
  DWORD labelId;  // shown and hidden with it; UI_ID_NONE none
};
// Value texts: the allowed range of a measured setting in the display unit.
INT_PTR ui_RangeHintHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                            const void*);
// Value texts: the display unit's name.
INT_PTR ui_UnitLabelHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                            const void*);
// The millimetre/inch radio pair (type data: UiRadioGroup of the two ids).
INT_PTR ui_UnitRadioHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                            const void*);
// The web-page button of the paper and layout pages: a click opens the
// printer's device tool or web page; 0 when one was opened, else 1.
INT_PTR ui_WebPageButtonHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                const void*);
INT ui_EvalShowCondition(UiDispatchContext* context, HWND dialog, const UiControlRecord* record,
                         const UiShowCondition* condition, INT* show);
INT ui_ApplyShowCondition(UiDispatchContext* context, HWND dialog, const UiControlRecord* record,
                          const UiShowCondition* condition);
// Drops and rebuilds a setting's cached option list and option states.
INT ui_ReloadOptionList(HWND dialog, INT group, WORD setting);
// "(minimum - maximum unit)" of a measured setting (a new GlobalAlloc text).
INT ui_FormatRangeHint(HWND dialog, INT controlId, WORD setting, INT maximum, INT minimum,
                       WORD unit, LPWSTR* text);
INT ui_SetUnitLabels(HWND dialog, WORD unit, const INT* controlIds);
// name with the accelerator of the label string placed in it (or the label
// appended), the extra text and the suffix; a new GlobalAlloc text.
INT ui_ComposeLabel(HMODULE resources, LPWSTR* text, LPCWSTR name, INT labelId, INT suffixId,
                    LPCWSTR extra);
INT ui_LoadSettingLabel(HWND dialog, LPWSTR* text, WORD setting, INT labelId, INT suffixId,
                        LPCWSTR extra);
INT ui_LoadAndFormatText(HMODULE resources, LPWSTR* text, INT nameId, INT labelId, INT suffixId,
                         LPCWSTR extra);
