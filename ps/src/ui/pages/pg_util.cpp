#include "pg_util.h"

#include "oupm.h"
#include "pg_dialog.h"
#include "ppd.h"
#include "ps_core.h"

#include <string>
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
  if (checked == (*stored != FALSE)) return false;
  *stored = checked;
  return true;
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
  if (row == nullptr || std::u16string_view(text) == std::u16string_view(last)) return false;
  int reason = INPUT_OK;
  ValidateItemText(dialog, row, id, &reason);
  const bool refused = reason == INPUT_TOO_LONG ||
                       (reject_while_typing && (reason == INPUT_BAD_CHAR || reason == INPUT_EMPTY));
  HWND item = GetDlgItem(dialog, id);
  if (refused) {
    SendMessageW(item, EM_UNDO, 0, 0);
  } else {
    std::char_traits<WCHAR>::copy(last, text, std::char_traits<WCHAR>::length(text) + 1);
  }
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
    if (*q == 0) break;
    if (next != args.end()) {
      if (next->is_text) {
        out += next->text;
      } else {
        for (WCHAR c : std::to_string(next->number)) out.push_back(c);
      }
      ++next;
    }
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
    const std::u16string half =
        (row->flags & 0x8) != 0 ? FormatString(module, 23024, {row->maxLength / 2}) : std::u16string();
    note = FormatString(module, 23025, {static_cast<int>(row->maxLength), half});
  }
  const std::u16string text =
      FormatString(module, message, {static_cast<int>(row->minLength), static_cast<int>(row->maxLength), note});
  if (text.empty()) return;
  ShowMessage(module, owner, text.c_str(), MB_ICONWARNING);
}

}  // namespace pg
