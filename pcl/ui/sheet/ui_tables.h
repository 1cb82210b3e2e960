// The constant tables that describe every property page, sub-sheet page and
// group dialog of the driver: templates, procedures, controls with the
// settings they show, their control types and handlers, help topics, and
// which groups of controls belong to which page.
#pragma once

#include <platform/win32.h>

struct UiDispatchContext;
struct UiControlRecord;

// Control types; each has a default handler except the custom kinds.
enum UiControlType : INT {
  UI_CTL_CUSTOM = 0,
  UI_CTL_COMBO = 1,
  UI_CTL_LIST = 2,
  UI_CTL_CUSTOM_DRAWN = 3,
  UI_CTL_EDIT = 4,
  UI_CTL_RADIO = 5,
  UI_CTL_PUSH = 6,
  UI_CTL_CHECK = 7,
  UI_CTL_SCROLL = 8,
  UI_CTL_UPDOWN = 9,
  UI_CTL_VALUE_TEXT = 10,
  UI_CTL_PATH_TEXT = 11,
  UI_CTL_TRACKBAR = 12,
  UI_CTL_ICON = 13,
  UI_CTL_STATE_ONLY = 14,
};

// What a push button does (the first field of its type data).
enum UiButtonKind : INT {
  UI_BTN_OK = 1,
  UI_BTN_CANCEL = 2,
  UI_BTN_DEFAULTS = 3,
  UI_BTN_GROUP_DIALOG = 4,
  UI_BTN_SUB_SHEET = 5,
  UI_BTN_HELP = 6,
  UI_BTN_NONE = 7,
  UI_BTN_OPEN_FILE = 8,
  UI_BTN_SAVE_FILE = 9,
  UI_BTN_SHELL_OPEN = 10,
};

// Kinds of dialog the dispatcher runs.
enum UiDialogKind : WORD {
  UI_DLG_PAGE = 1,
  UI_DLG_SUB_PAGE = 3,
  UI_DLG_GROUP = 4,
};

inline constexpr INT UI_ID_NONE = -3;     // no control, label or string; the dialog itself
inline constexpr INT UI_GROUP_NONE = -4;  // a dialog without engine controls
inline constexpr INT UI_GROUP_SLOTS = 50;
inline constexpr WORD UI_ITEM_FIRST = 0x9000;  // item ids: choices without storage
inline constexpr WORD UI_ITEM_LAST = 0x9029;
inline constexpr WORD UI_ITEM_NO_LIST_LABEL = 0x9029;

// A control's handler: (context, message, wParam, lParam, record, type
// data) -> its answer, 0 when handled.
using UiControlHandler = INT_PTR (*)(UiDispatchContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const UiControlRecord* record,
                                     const void* typeData);

// A setting (or item id) a control shows. checkMask bit 0: check its
// constraints when the page is activated; bit 1: when a value changed.
struct UiValueKey {
  WORD id;
  WORD checkMask;
};
static_assert(sizeof(UiValueKey) == 4);

// State flags of a control record.
inline constexpr DWORD UI_FLAG_KEEP_ENABLED = 0x1;  // stays enabled without permission
inline constexpr DWORD UI_FLAG_NOT_COLLECTED = 0x2;  // left out of restore-defaults
inline constexpr DWORD UI_FLAG_LABEL_FOLLOWS = 0x4;  // its label follows its enabled state

struct UiControlRecord {
  INT controlId;  // UI_ID_NONE: the dialog itself
  INT valueCount;
  const UiValueKey* keys;
  INT type;  // UiControlType
  UiControlHandler handler;
  const void* typeData;
  INT labelId;
  INT labelString;
  const DWORD* stateFlags;
};

struct UiHelpPair {
  INT controlId;  // 0 ends the map
  INT helpId;
};

struct UiControlLayout {
  const UiControlRecord* controls;
  DWORD count;
  DWORD helpContext;
  const UiHelpPair* helpMap;
  const INT* disabledList;  // ended by UI_ID_NONE, or null
  DWORD* reload;            // written at run time: rebuild at the next activation
};

struct UiGroupEntry {
  INT groupId;
  const UiControlLayout* layout;
};

struct UiDialogRecord {
  DWORD templateId;
  DLGPROC procedure;
  INT number;       // page index or group id; UI_GROUP_NONE
  INT titleString;  // UI_ID_NONE: none
  WORD titleItem;   // a setting or item whose name is the title; 0 none
  // Page records only:
  const UiGroupEntry* const* groups;
  DWORD groupCount;
};

struct UiPageEntry {
  INT index;
  const UiControlLayout* layout;
  const UiDialogRecord* dialog;
};

// Type data of a push button.
struct UiButtonData {
  INT kind;  // UiButtonKind
  const UiDialogRecord* dialog;  // kind 4: the group's dialog; kind 5: the sub-sheet's pages
  DWORD pageCount;               // kind 5
  WORD checkSetting;             // kind 4: an item whose rules run first (value 0); 0 none
  INT titleString;               // kind 5: UI_ID_NONE none
  WORD titleItem;                // kind 5: a setting or item whose name is the title; 0 none
  DWORD startPage;               // kind 5: the template shown first (0 or no match: the first)
  const void* record;            // kinds 8, 9: UiFileDialogRecord; 10: UiDocumentRecord
};

// Sheets and their pages, in the order they are shown.
inline constexpr INT UI_SHEET_DEVICE = 1;
inline constexpr INT UI_SHEET_DOCUMENT = 2;
struct UiSheetPage {
  const UiPageEntry* entry;
  const UiPageEntry* variant;  // null: none
  INT variantKind;  // 1 monochrome models, 2 capability 0x2000000, 3 no page-number lists
};
// The pages of a sheet kind (count in *count), or null.
const UiSheetPage* ui_SheetPages(INT sheetKind, DWORD* count);

// The five button records that apply when a control id is in no record of
// the dialog's group.
const UiControlRecord* ui_CommonButtonRecords(DWORD* count);

// Accessors; each tolerates null and answers null, 0 or -1.
bool ui_ControlRecordId(const UiControlRecord* record, INT* id);
INT ui_ControlValueCount(const UiControlRecord* record);
const void* ui_ControlTypeData(const UiControlRecord* record);
bool ui_ControlRecordType(const UiControlRecord* record, INT* type);
const UiControlRecord* ui_ControlRecordAt(const UiControlRecord* table, DWORD count, DWORD n);
const UiDialogRecord* ui_DialogRecordAt(const UiDialogRecord* array, DWORD count, DWORD n);
const UiValueKey* ui_GetValueKeyAt(const UiControlRecord* record, INT n);
bool ui_FindValueKeyIndex(const UiControlRecord* record, WORD setting, INT* index);
const UiControlRecord* ui_FindControlInGroup(HWND window, INT group, INT controlId);
const UiControlRecord* ui_FindBuddyControl(HWND window, INT group, const UiControlRecord* record,
                                           INT type);
// The default handler of a control type, or null.
UiControlHandler ui_GetTypeHandler(INT type);

// Type data of a radio button: the buttons of one setting, in option order.
struct UiRadioGroup {
  const INT* ids;
  INT count;
};
