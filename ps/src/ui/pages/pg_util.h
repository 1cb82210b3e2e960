// Helpers of the plug-in's dialogs written as plain dialog procedures and
// of the text fields: items, input rules of text items from the
// printer-function module, and the printer type those rules depend on.
#pragma once

#include "inputcheck.h"

#include <platform/win32.h>

#include <initializer_list>
#include <string>

namespace pg {

// One argument of a message: a number or a text.
struct MessageArg {
  MessageArg(long value) : number(value) {}
  MessageArg(int value) : number(value) {}
  MessageArg(LPCWSTR value) : is_text(true), text(value != nullptr ? value : u"") {}
  MessageArg(const std::u16string& value) : is_text(true), text(value) {}
  bool is_text = false;
  long number = 0;
  std::u16string text;
};

// Fills the placeholders of a message (%d, %u, %s, %S, %%) with `args` in
// order, each as what it is, whatever letter the text uses: the texts come
// from the resource module, so a mismatched placeholder must not read a
// number as a text. Placeholders beyond the arguments stay empty.
std::u16string FormatText(LPCWSTR format, std::initializer_list<MessageArg> args);
// The same with the string `id` of `module`; empty when it is missing.
std::u16string FormatString(HMODULE module, UINT id, std::initializer_list<MessageArg> args);

BOOL EnableItem(HWND dialog, int id, BOOL enable);
BOOL ShowItem(HWND dialog, int id, int show);
void CheckAndEnable(HWND dialog, int id, BOOL checked, BOOL enable);
// True when the check box's state differs from *stored, which then follows it.
bool TrackCheckBox(HWND dialog, int id, BOOL* stored);

// The port name of the printer (PRINTER_INFO_2); empty when unknown.
std::u16string PrinterPortName(HANDLE printer);

// The printer type of the PPD's product (function 1 of psfuncs); false
// when the product cannot be read or the function is not supported.
bool QueryPrinterType(HANDLE printer, WORD* type);
// Lets psfuncs replace rows of `rows` (ended by id 0) with its own rows of
// the same id (function 1004); answers whether the module answered.
bool LoadInputLimits(WORD printer_type, InputLimitRow* rows);
const InputLimitRow* FindInputLimitRow(const InputLimitRow* rows, int id);
void LimitItemText(HWND dialog, const InputLimitRow* rows, int id);
// Checks the item's text against `row`; *reason 0 valid, 1 bad character,
// 2 too short, 3 too long, 4 empty.
bool ValidateItemText(HWND dialog, const InputLimitRow* row, int id, int* reason);
// EN_CHANGE of a text item: refuses (undoes) a text too long, and one with
// a bad character or empty when `reject_while_typing`; an accepted text
// becomes `last` (1025 characters). True when the text changed and was
// accepted.
bool OnItemTextChange(HWND dialog, WPARAM wParam, const InputLimitRow* rows, bool reject_while_typing,
                      WCHAR* last);
// The warning of a text outside its rules: `message` formatted with the
// minimum, the maximum and a note on the characters allowed.
void ShowInputLimitWarning(HWND owner, HMODULE module, const InputLimitRow* row, UINT message);

// Owner-drawn combo boxes with small icons.
struct IconComboEntry {
  LPCWSTR text;  // below 0x10000: a string id of the module
  LPARAM data;
};
// The answer of an icon callback: whether to draw and the icon.
struct IconAnswer {
  INT shown;
  INT reserved;
  HICON icon;
};
using IconComboSelect = INT_PTR (*)(HWND dialog, int id, LPARAM data);
using IconComboClose = void (*)(HWND dialog, int id);
using IconComboIcon = BOOL (*)(HWND dialog, int id, LPARAM data, IconAnswer* answer);

// Fills combo `id` with `entries` (ended by a null text) and selects
// `selection`; false when an argument is missing.
bool FillIconCombo(HWND dialog, HMODULE module, int id, int selection, const IconComboEntry* entries);
void AddIconComboItem(HWND dialog, HMODULE module, int id, const IconComboEntry& entry);
// Draws, measures and commits such a combo: WM_DRAWITEM and WM_MEASUREITEM
// answer 1; CBN_SELENDOK answers `on_select`'s answer; anything else 0.
INT_PTR HandleIconComboMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, IconComboSelect on_select,
                               IconComboClose on_close, IconComboIcon icon);

}  // namespace pg
