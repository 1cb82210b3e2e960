// Saved sets of settings as the sheets show them: the work area of a
// sheet, the chooser and the save dialog of the paper page, the manager
// dialog, the export file of one set and the summary tree of a set's
// settings. The sets themselves live in the per-user store (ureg.h).
#pragma once

#include <platform/win32.h>

#include "description/ddd_db.h"
#include "settings/mrg.h"
#include "setstore.h"
#include "sheet/ui_dispatch.h"
#include "util/ui_services.h"
#include "sheet/ui_tables.h"

struct UiSheetSession;

// Characters of the texts with their NUL.
inline constexpr INT FAV_NAME_CHARS = 33;        // a name: 32 characters
inline constexpr INT FAV_ENTRY_NAME_CHARS = 36;  // an entry's name field
inline constexpr INT FAV_COMMENT_CHARS = 256;    // a comment: 255 ANSI bytes
inline constexpr INT FAV_NAME_BYTES = 32;
inline constexpr INT FAV_COMMENT_BYTES = 255;
// User sets a list holds beside the model's factory sets.
inline constexpr INT FAV_USER_SETS = 24;

// One set as the sheet lists it. The comment is a GlobalAlloc text owned
// by the entry.
struct SavedSetEntry {
  WCHAR name[FAV_ENTRY_NAME_CHARS];
  LPWSTR comment;
  DWORD userFlag;  // 1 a user's set, 0 a factory set
  DWORD number;    // "UserSel%02d"
};
// The manager dialog's items have the same fields and the same owner rules.
using SavedSetListItem = SavedSetEntry;

// One per sheet, created with its session and freed when the sheet ends.
struct FavoritesWorkArea {
  SettingsBuffer* settings;  // lent to the manager dialog while it is open
  UiKeyedList* entries;      // SavedSetEntry in "UserIndex" order
  WCHAR name[FAV_NAME_CHARS];
  WCHAR comment[FAV_COMMENT_CHARS];
  INT managerSelection;
  INT edited;  // the sheet's settings no longer equal the chosen set
  // The chosen position names a user's set the sheet's settings never
  // came from (they differed from it as the chooser was first filled): the
  // chooser then names none.
  INT foreign;
  HWND tooltip;
  INT optionCount;  // options of the preset list; 1 when the model has none
  INT maximum;      // factory sets and user sets together, plus the picture option
  INT skipNext;
  INT cancelled;
  INT dropped;
};

// ---- Work area and entries (fav_sets.cpp) --------------------------------

// A zeroed work area attached to the session. 1, or 0 out of memory.
INT fav_CreateWorkArea(UiSheetSession* session);
// Frees the entries, their comments, the list and the area; detaches it.
void fav_FreeWorkArea(UiSheetSession* session);
FavoritesWorkArea* fav_GetWorkArea(HWND window);

// When applied: the settings become those of the factory set 2 (its name,
// comment and flag unchanged) with their margins. Then, always, the work
// area is freed.
void fav_SaveLastSettings(UiSheetSession* session, SettingsBuffer* settings, DWORD applied);

// Entries of the list (0 = first) and their count; null / 0 without a list.
SavedSetEntry* fav_EntryAt(const FavoritesWorkArea* area, INT position);
INT fav_EntryCount(const FavoritesWorkArea* area);
// Frees every entry and the list.
void fav_FreeEntries(FavoritesWorkArea* area);
// A new entry (GlobalAlloc) with a copy of comment; null out of memory.
SavedSetEntry* fav_NewEntry(LPCWSTR name, LPCWSTR comment, DWORD userFlag, DWORD number);
void fav_FreeEntry(SavedSetEntry* entry);

// The option count of the preset list and the maximum into the area.
void fav_ReadLimits(DescriptionDb* db, FavoritesWorkArea* area);
// Reads "UserIndex" into order (area->maximum entries). When there is none
// the factory sets are created (and 442 set to 0); a model without them
// starts with an empty order. 1 / 0.
INT fav_ReadOrder(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                  PrinterData* printerData, FavoritesWorkArea* area, WORD* order);
// Reads each set of order (until 0) into a new entry list; unreadable sets
// are passed over. 1, or 0 when memory runs out.
INT fav_LoadEntries(HANDLE printer, SettingsBuffer* settings, FavoritesWorkArea* area,
                    const WORD* order);
// The chooser's start: limits, order (factory sets made when needed) and
// entries. 1 / 0.
INT fav_InitChooser(UiDispatchContext* context, FavoritesWorkArea* area);

// The set chosen as standard (the first entry of number 1) becomes the
// chosen one; 0 when there is none.
INT fav_SelectStandardSet(UiDispatchContext* context, FavoritesWorkArea* area, INT edited);
// Stores the sheet's settings as a new user set named and commented by the
// work area, first in the list and chosen; order (area->maximum entries)
// is rewritten. 1, or 0 when no number is free or a write fails.
INT fav_StoreNewSet(UiDispatchContext* context, FavoritesWorkArea* area, WORD* order);
// Takes the entry of name out of the list and order (later numbers move
// forward). 1 removed or none, 0 a factory set has that name.
INT fav_DeleteSetByName(FavoritesWorkArea* area, LPCWSTR name, WORD* order);
// The set at list position replaces the sheet's settings (the device name
// kept), its margins go where the sheet keeps margins, the sheet checks
// run. 1, 0 on failure (the settings replaced as far as it got).
INT fav_ApplySelectedSet(UiDispatchContext* context, FavoritesWorkArea* area, INT position);
// The base that an export leaves out and an import starts from: factory
// set 1, or the model's defaults when the model has no factory set 1.
bool fav_ReadBaseSettings(HANDLE printer, DescriptionDb* db, SettingsBuffer* current,
                          SettingsBuffer* base);

// ---- Paper page controls and the save dialog (fav_chooser.cpp) -----------

INT_PTR fav_ChooserHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                           const void*);
INT_PTR fav_SaveButtonHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                              const void*);
INT_PTR fav_ManageButtonHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                const void*);
INT_PTR fav_SaveNameComboHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                 const void*);
INT_PTR fav_SaveCommentEditHandler(UiDispatchContext*, UINT, WPARAM, LPARAM,
                                   const UiControlRecord*, const void*);
INT_PTR fav_SaveOkHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                          const void*);
// The chooser's tooltip shows the work area's comment; add creates it the
// first time.
void fav_UpdateChooserTooltip(UiDispatchContext* context, FavoritesWorkArea* area, bool add);
// Empties and fills the chooser, deciding the edited flag (message is the
// one that asked).
void fav_FillChooser(UiDispatchContext* context, FavoritesWorkArea* area, UINT message);

// The type data of the paper page's buttons 1355 and 1356, and the groups
// of the save dialog (35) and the manager (36).
extern const UiButtonData fav_SaveButtonData;
extern const UiButtonData fav_ManageButtonData;
extern const UiGroupEntry fav_SaveGroup;
extern const UiGroupEntry fav_ManagerGroup;
// A push button's action: the engine's default for push buttons when there
// is one; else closing the dialog with OK or Cancel, or opening a group
// dialog on a child snapshot (the result in context->result: 1 OK, 2 not).
INT_PTR fav_ButtonDefault(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiControlRecord* record, const void* typeData);

// ---- Messages and text checks (fav_messages.cpp) -------------------------

// Message boxes of the saved-set dialogs: caption string 265, text string
// id filled with the positional arguments (texts LPCWSTR, numbers INT).
INT fav_MessageBox(HWND window, INT textId, UINT type, ...);
void fav_WarnListFull(HWND window, INT maximum);
void fav_WarnInvalidText(HWND window, INT fieldNameId, INT maximum);
void fav_WarnNameExists(HWND window, INT fieldNameId, LPCWSTR name);
// The text of a string id (at most chars - 1 characters); empty when none.
void fav_LoadString(INT id, LPWSTR text, INT chars);
// Typed names and comments: at most maxBytes ANSI bytes, printable
// characters only, empty only when emptyOk, never blanks only when
// notBlank. 1 valid.
INT fav_CheckText(LPCWSTR text, INT maxBytes, bool emptyOk, bool notBlank);
// A set's comment: printable characters, tabs and line breaks, at most
// FAV_COMMENT_BYTES ANSI bytes, empty allowed. 1 valid.
INT fav_CheckComment(LPCWSTR text);
// ANSI bytes of text in the ANSI code page.
INT fav_AnsiLength(LPCWSTR text);
// Cuts text to at most maxBytes ANSI bytes without splitting a character.
void fav_CutToAnsiBytes(LPWSTR text, INT maxBytes);

// What the text fields of the saved-set dialogs share. Activation (a
// notification or a group dialog's WM_INITDIALOG without its record) sets
// the field's limit (limitMessage, chars); leaving the page while Cancel
// runs moves the focus to Cancel. true when the message was one of those.
bool fav_TextFieldFrame(UiDispatchContext* context, UINT message, LPARAM lParam, HWND field,
                        UINT limitMessage, INT chars);
bool fav_IsActivation(UINT message, LPARAM lParam);
// 1 while the focus is on the dialog's Cancel button (1091).
bool fav_FocusOnCancel(HWND dialog);
// A change that took an edit beyond maxBytes ANSI bytes is undone where the
// edit can; the undo buffer is emptied either way.
void fav_UndoOverLimit(HWND edit, INT maxBytes);

// ---- Export file (fav_file.cpp) --------------------------------------------

// Writes the set shown in the manager (settings of the work area, name and
// comment from edits 1705 and 1702) to path. 1 / 0.
INT fav_ExportSet(HWND window, DescriptionDb* db, WORD number, LPCWSTR path);
// Writes the file of set number whose settings, name and comment are given.
INT fav_WriteSetFile(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                     SettingsBuffer* current, WORD number, LPCWSTR name, LPCWSTR comment,
                     LPCWSTR path);

// What a file holds once read and checked: the settings over the base,
// name, comment and the paper margins by paper code.
struct FavMarginLine {
  WCHAR name[16];
  MarginRecord margins;
};
// Setting sections an export file may hold: their names share one list of
// 2048 characters, at least two characters each.
inline constexpr DWORD FAV_FILE_SETTINGS = 1024;
// Bytes an export file may take: the largest file the writer makes (every
// list full, in UTF-16) is well below; anything larger is refused unread.
inline constexpr DWORD FAV_FILE_BYTES = 128 * 1024;
struct FavFileContent {
  WCHAR name[FAV_NAME_CHARS];
  LPWSTR comment;  // GlobalAlloc
  FavMarginLine* margins;  // GlobalAlloc, count of them
  DWORD marginCount;
  WORD settingIds[FAV_FILE_SETTINGS];  // the settings the file set, in file order
  DWORD settingCount;
};
void fav_FreeFileContent(FavFileContent* content);
// Reads path over settings (which holds the base with the sheet's device
// name): size bounded (FAV_FILE_BYTES), header checked against the model
// name of current, every setting section read within its setting's type
// and size. 1 / 0 (content freed).
INT fav_ReadSetFile(LPCWSTR path, SettingsBuffer* current, SettingsBuffer* settings,
                    FavFileContent* content);
// Whether every value a file read into settings is one the model offers
// (the check a DEVMODE from outside gets) and every margin line lies in the
// margin settings' ranges and leaves its paper a printable area. 1 / 0.
INT fav_CheckFileValues(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                        const FavFileContent* content);
// Reads path as a new set under the lowest number that no item of list
// (count items) holds, up to maximum; stores it with its margins. 1 / 0.
INT fav_ImportFile(HWND window, LPCWSTR path, SettingsBuffer* settings, LPWSTR name,
                   LPWSTR* comment, WORD* number);
INT_PTR fav_ExportButtonHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                const void*);
// The import button: the open-file dialog, the import, and a name that
// another item has already put up for renaming.
INT_PTR fav_ImportCheckHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                               const void*);
// The import of a chosen file: a new item at the end of list 1707. 1 / 0.
INT fav_ImportButtonHandler(UiDispatchContext* context, LPCWSTR path);

INT fav_WriteMultiLine(LPCWSTR section, LPCWSTR text, LPCWSTR file);
// A new text (GlobalAlloc) or null.
LPWSTR fav_ReadMultiLine(LPCWSTR section, LPCWSTR file);
INT fav_ReadIniNumber(LPCWSTR section, LPCWSTR key, LPCWSTR file, INT* value);
// The number after letter up to delimiter (or the end) in text. 1 / 0.
INT fav_ParseMarginValue(LPCWSTR text, WCHAR letter, WCHAR delimiter, INT* value);
// Characters that a file name cannot hold taken out of name, in place.
void fav_StripFileNameChars(LPWSTR name);
// A decimal text of 1 to 10 digits with an optional sign, within
// -2147483648 .. 4294967295. 1 / 0.
INT fav_ParseDecimal(LPCWSTR text, INT* value);

// ---- Manager dialog (fav_manager.cpp) --------------------------------------

void fav_FillManagerList(HWND window, INT listId);
// Item at position (-1: the selection); 1 when there is one.
INT fav_GetListItem(HWND window, LPWSTR text, SavedSetListItem** item, INT position);
// Inserts at position (-1 appends); the position, or -1.
INT fav_PutListItem(HWND window, LPCWSTR text, SavedSetListItem* item, INT position);
void fav_FreeListItem(SavedSetListItem* item);
void fav_EnableManagerButtons(HWND window, DWORD userFlag, INT count, INT selection, INT maximum);
void fav_MoveListItem(HWND window, INT listId, INT step);
INT fav_WriteOrder(HWND window, SavedSetListItem** items, INT count);
INT fav_CommitManagerList(HWND window, SavedSetListItem** items, INT count);
// Shows the selected item: summary, name, comment, buttons.
void fav_ShowSelectedItem(UiDispatchContext* context);
// Draws one line of the manager's list (WM_DRAWITEM): the picture of the
// set's option of the preset list (the last option for a user's set, the
// set's own for a factory set) when the model gives one, and its name.
void fav_DrawManagerItem(UiDispatchContext* context, const DRAWITEMSTRUCT* draw);
// One line of a list of sets (the manager's list, the chooser): the text,
// and before it the picture of the set's option of the preset list (the
// last option for the user's sets, the set's own for a factory set).
void fav_DrawSetLine(UiDispatchContext* context, const UiControlRecord* record, const DRAWITEMSTRUCT* draw,
                     LPCWSTR text, const SavedSetListItem& set);

// ---- Summary tree (sum_tree.cpp) -------------------------------------------

// Fills tree treeId with the settings of set number (settings given: a
// copy of them into the work area's buffer; else the set is read there).
// 1, or 0 when the set cannot be had (the tree is then empty).
INT sum_ShowSetSummary(UiDispatchContext* context, HWND window, DescriptionDb* db,
                       SettingsBuffer* settings, WORD number, INT treeId);
