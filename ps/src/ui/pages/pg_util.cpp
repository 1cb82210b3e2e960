/*
 * Win32 helpers that dialog procedures call for small item changes, for text fields bound by limit
 * rows, for messages built from resource strings, and for combo boxes drawn with icons. The
 * printer's PPD product leads to a printer type, the type to rows of the function module that
 * overwrite the caller's table, and that table to the row a text item is checked against. Limit
 * tables end at id 0 and combo entries at a null text. No state is kept here between calls: what
 * must last, such as the last accepted text, lies in buffers the caller owns.
 */
#include "pg_util.h"

#include "oupm.h"
#include "pg_dialog.h"
#include "ppd.h"
#include "ps_core.h"

#include <platform/win/gdi_text.h>

#include <string>
#include <vector>
#include <string_view>

namespace pg {

BOOL EnableItem(HWND dialog, int id, BOOL enable) { return EnableWindow(GetDlgItem(dialog, id), enable); }

BOOL ShowItem(HWND dialog, int id, int show) { return ShowWindow(GetDlgItem(dialog, id), show); }

void CheckAndEnable(HWND dialog, int id, BOOL checked, BOOL enable) {
  CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
  EnableItem(dialog, id, enable);
}

bool TrackCheckBox(HWND dialog, int id, BOOL* stored) {
  if (stored == nullptr) return false;
  const BOOL checked = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
  // Both sides are brought to 0 or 1 first, so a stored value such as 5 equals a checked box. The
  // indeterminate state counts as unchecked.
  if (checked == (*stored != FALSE)) return false;
  *stored = checked;
  return true;
}

std::u16string PrinterPortName(HANDLE printer) {
  DWORD needed = 0;
  // This first call is expected to fail for want of a buffer and only fetches the size. If it sets
  // none, needed stays 0 and the next test ends the method.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::vector<BYTE> block(needed);
  if (!GetPrinterW(printer, 2, block.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
  // The port name points into block, so it has to be copied before block is freed on return.
  return info->pPortName != nullptr ? std::u16string(info->pPortName) : std::u16string();
}

bool QueryPrinterType(HANDLE printer, WORD* type) {
  if (type == nullptr) return false;
  char product[66] = {};
  DWORD size = 65;
  if (!GetPpdProduct(printer, product, &size)) return false;
  if (!CallPrinterFunction(QVPS_PRNFUNC_GETPRINTERTYPE, 0, product, type)) {
    PSLOG(LOG_ERROR, "printer type of \"%s\" is not known", product);
    return false;
  }
  return true;
}

bool LoadInputLimits(WORD printer_type, InputLimitRow* rows) {
  if (rows == nullptr) return false;
  const InputLimitRow* module_rows = nullptr;
  if (!CallPrinterFunction(OUPM_CONTROL_LIMITS, printer_type, nullptr, &module_rows)) return false;
  if (module_rows == nullptr) return true;
  for (const InputLimitRow* from = module_rows; from->id != 0; ++from) {
    for (InputLimitRow* to = rows; to->id != 0; ++to) {
      if (to->id == from->id) {
        *to = *from;
        // Only the caller's first row of an id is replaced. If the module lists an id twice, its
        // later row wins.
        break;
      }
    }
  }
  return true;
}

const InputLimitRow* FindInputLimitRow(const InputLimitRow* rows, int id) {
  for (const InputLimitRow* row = rows; row != nullptr && row->id != 0; ++row) {
    if (row->id == id) return row;
  }
  return nullptr;
}

void LimitItemText(HWND dialog, const InputLimitRow* rows, int id) {
  if (const InputLimitRow* row = FindInputLimitRow(rows, id); row != nullptr) {
    SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, row->maxLength, 0);
  }
}

bool ValidateItemText(HWND dialog, const InputLimitRow* row, int id, int* reason) {
  if (row == nullptr || reason == nullptr) return false;
  WCHAR text[1025] = {};
  GetDlgItemTextW(dialog, id, text, 1025);
  char checked[1025 * 2] = {};
  int status = INPUT_OK;
  const BOOL valid =
      ValidateInputText(text, row->flags, row->minLength, row->maxLength, &status, checked, sizeof checked);
  // A check that could not run (no memory, no conversion) passes nothing.
  *reason = !valid && status == INPUT_OK ? INPUT_BAD_CHAR : status;
  return status == INPUT_OK;
}

bool OnItemTextChange(HWND dialog, WPARAM wParam, const InputLimitRow* rows, bool reject_while_typing,
                      WCHAR* last) {
  if (HIWORD(wParam) != EN_CHANGE || last == nullptr) return false;
  const int id = LOWORD(wParam);
  const InputLimitRow* row = FindInputLimitRow(rows, id);
  WCHAR text[1025] = {};
  GetDlgItemTextW(dialog, id, text, 1025);
  // The undo below raises EN_CHANGE again, inside the SendMessageW call. The text then equals
  // last, so the nested call stops here instead of checking and undoing once more.
  if (row == nullptr || std::u16string_view(text) == std::u16string_view(last)) return false;
  int reason = INPUT_OK;
  ValidateItemText(dialog, row, id, &reason);
  // A text that is too short is let through: with a minimum of 2, the first digit typed could
  // never stay otherwise.
  const bool refused = reason == INPUT_TOO_LONG ||
                       (reject_while_typing && (reason == INPUT_BAD_CHAR || reason == INPUT_EMPTY));
  HWND item = GetDlgItem(dialog, id);
  if (refused) {
    SendMessageW(item, EM_UNDO, 0, 0);
  } else {
    std::char_traits<WCHAR>::copy(last, text, std::char_traits<WCHAR>::length(text) + 1);
  }
  // Emptied after either outcome, so that the next EM_UNDO takes back just the next change.
  // Otherwise it could also remove accepted characters, or bring the refused text back.
  SendMessageW(item, EM_EMPTYUNDOBUFFER, 0, 0);
  return !refused;
}

std::u16string FormatText(LPCWSTR format, std::initializer_list<MessageArg> args) {
  std::u16string out;
  if (format == nullptr) return out;
  auto next = args.begin();
  for (const WCHAR* p = format; *p != 0; ++p) {
    if (*p != u'%') {
      out.push_back(*p);
      continue;
    }
    if (p[1] == u'%') {
      out.push_back(u'%');
      ++p;
      continue;
    }
    // Flags, width and the length letter of a placeholder are skipped.
    const WCHAR* q = p + 1;
    while (*q != 0 && std::u16string_view(u"-+ #0123456789.lhI").find(*q) != std::u16string_view::npos) ++q;
    // The text ends inside a placeholder, which is dropped: "tail %" gives "tail ".
    if (*q == 0) break;
    if (next != args.end()) {
      if (next->is_text) {
        out += next->text;
      } else {
        for (WCHAR c : std::to_string(next->number)) out.push_back(c);
      }
      ++next;
    }
    // q is on the conversion letter, which the loop's ++p then steps over. For "%I64d" the scan
    // passes I, 6 and 4 and stops at d.
    p = q;
  }
  return out;
}

std::u16string FormatString(HMODULE module, UINT id, std::initializer_list<MessageArg> args) {
  WCHAR format[1024] = {};
  if (LoadStringW(module, id, format, 1024) <= 0) return {};
  return FormatText(format, args);
}

void ShowInputLimitWarning(HWND owner, HMODULE module, const InputLimitRow* row, UINT message) {
  if (row == nullptr) return;
  std::u16string note;
  if ((row->flags & 0x4) != 0) {
    // With bit 0x8 the note also gets half the maximum: a maxLength of 32 yields 32 and 16.
    // Without it the second argument is empty and its placeholder prints nothing.
    const std::u16string half =
        (row->flags & 0x8) != 0 ? FormatString(module, 23024, {row->maxLength / 2}) : std::u16string();
    note = FormatString(module, 23025, {static_cast<int>(row->maxLength), half});
  }
  const std::u16string text =
      FormatString(module, message, {static_cast<int>(row->minLength), static_cast<int>(row->maxLength), note});
  if (text.empty()) return;
  ShowMessage(module, owner, text.c_str(), MB_ICONWARNING);
}

// --- Owner-drawn combo boxes with icons --------------------------------------

namespace {

// Scales the font height of the dialog's DC from 96 dpi to the DC's own, adding 48 to round to
// nearest: 13 at 144 dpi is (1872 + 48) / 96 = 20. The product is formed in 64 bits so that it
// cannot overflow.
int DialogTextHeight(HWND dialog) {
  HDC dc = GetDC(dialog);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(dialog, dc);
  return static_cast<int>((static_cast<long long>(metrics.tmHeight) * dpi + 48) / 96);
}

}  // namespace

void AddIconComboItem(HWND dialog, HMODULE module, int id, const IconComboEntry& entry) {
  WCHAR loaded[257] = {};
  LPCWSTR text = entry.text;
  // A value this low is a string id, not an address. A missing string leaves loaded empty, and the
  // item is still added.
  if (reinterpret_cast<ULONG_PTR>(text) < 0x10000) {
    LoadStringW(module, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), loaded, 257);
    text = loaded;
  }
  const LRESULT index = SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // The index comes from the answer because a sorted combo may place the item anywhere. CB_ERR and
  // CB_ERRSPACE are negative, and then there is no item to give data to.
  if (index >= 0) SendDlgItemMessageW(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(index), entry.data);
}

bool FillIconCombo(HWND dialog, HMODULE module, int id, int selection, const IconComboEntry* entries) {
  if (dialog == nullptr || module == nullptr || entries == nullptr || id == 0) return false;
  SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
  const int height = DialogTextHeight(dialog);
  // Index -1 sets the height of the selection field; the next call, with index 0, that of the list
  // rows.
  SendDlgItemMessageW(dialog, id, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
  SendDlgItemMessageW(dialog, id, CB_SETITEMHEIGHT, 0, height);
  for (const IconComboEntry* entry = entries; entry->text != nullptr; ++entry) {
    AddIconComboItem(dialog, module, id, *entry);
  }
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
  return true;
}

INT_PTR HandleIconComboMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, IconComboSelect on_select,
                               IconComboClose on_close, IconComboIcon icon) {
  if (dialog == nullptr) return 0;
  switch (message) {
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      // An empty combo sends itemID -1. A mere focus change is answered without drawing, so no
      // focus rectangle appears.
      if (item == nullptr || static_cast<int>(item->itemID) < 0 ||
          (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0) {
        return 1;
      }
      const bool selected = (item->itemState & ODS_SELECTED) != 0;
      COLORREF old_text = 0;
      COLORREF old_back = 0;
      if (selected) {
        old_text = SetTextColor(item->hDC, GetSysColor(COLOR_HIGHLIGHTTEXT));
        old_back = SetBkColor(item->hDC, GetSysColor(COLOR_HIGHLIGHT));
      }
      FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      const LRESULT length = SendMessageW(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0);
      if (length >= 0 && length <= 1024) {
        std::u16string text(static_cast<size_t>(length) + 1, u'\0');
        SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        TEXTMETRICW metrics{};
        GetTextMetricsW(item->hDC, &metrics);
        RECT place = item->rcItem;
        // Leaves the icon its place: with a font height of 16 and no leading the text starts 22
        // pixels in, while the icon covers 3 to 14.
        place.left += metrics.tmHeight + metrics.tmExternalLeading + 6;
        DrawTextW(item->hDC, text.c_str(), static_cast<int>(text.size()), &place,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      }
      // Zeroed so that a callback that answers TRUE without filling it draws no icon.
      IconAnswer answer{};
      if (icon != nullptr && icon(dialog, static_cast<int>(item->CtlID), static_cast<LPARAM>(item->itemData), &answer) &&
          answer.shown != 0 && answer.icon != nullptr) {
        DrawIconEx(item->hDC, item->rcItem.left + 3, item->rcItem.top + 3, answer.icon, 11, 11, 0,
                   GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW), DI_NORMAL);
      }
      if (selected) {
        SetTextColor(item->hDC, old_text);
        SetBkColor(item->hDC, old_back);
      }
      return 1;
    }
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (measure == nullptr || measure->CtlType != ODT_COMBOBOX) return 1;
      // The platform has no system metrics: the dialog's own font stands in
      // for the message font.
      HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
      HDC dc = GetDC(dialog);
      HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
      TEXTMETRICW text{};
      GetTextMetricsW(dc, &text);
      if (old != nullptr) SelectObject(dc, old);
      ReleaseDC(dialog, dc);
      measure->itemHeight = static_cast<UINT>(text.tmHeight + text.tmExternalLeading);
      return 1;
    }
    case WM_COMMAND: {
      if (on_select == nullptr || on_close == nullptr) return 0;
      const int id = LOWORD(wParam);
      if (HIWORD(wParam) == CBN_SELENDOK) {
        const LRESULT row = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
        // With no row selected on_select gets 0, the same as for an entry whose data is 0.
        const LRESULT data = row >= 0 ? SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(row), 0) : 0;
        return on_select(dialog, id, static_cast<LPARAM>(data));
      }
      if (HIWORD(wParam) == CBN_CLOSEUP) on_close(dialog, id);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace pg
