// Messages of the saved-set dialogs and the check of the names and
// comments a user types: texts are measured in ANSI bytes of the system's
// code page, as the store and the export file keep them.
#include "sets/fav.h"

#include "util/pxlres_ids.h"
#include "sheet/ui_validate.h"
#include "util/utl.h"

#include <cstdarg>
#include <iterator>

namespace {

// A count of WCHARs, terminator included, so fav_MessageBox allocates 2048 * sizeof(WCHAR) bytes
// but passes the plain count to the formatter.
constexpr INT kMessageChars = 2048;

}  // namespace

// Any failure leaves an empty, terminated string, so callers use the buffer without a check. chars
// counts WCHARs, not bytes.
void fav_LoadString(INT id, LPWSTR text, INT chars) {
  if (text == nullptr || chars <= 0) return;
  text[0] = 0;
  HMODULE resources = utl_GetResourceModule();
  if (resources == nullptr || LoadStringW(resources, static_cast<UINT>(id), text, chars) <= 0)
    text[0] = 0;
}

// Returns the button pressed, or 0 when the text buffer can't be allocated or the box fails.
// Callers that ask a question must therefore treat 0 as "no answer", not as a button.
INT fav_MessageBox(HWND window, INT textId, UINT type, ...) {
  WCHAR format[512];
  WCHAR caption[128];
  fav_LoadString(textId, format, 512);
  fav_LoadString(IDS_CONFLICT_CAPTION, caption, 128);
  auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, kMessageChars * sizeof(WCHAR)));
  if (text == nullptr) return 0;
  va_list args;
  va_start(args, type);
  utl_FormatMessageV(text, kMessageChars, format, args);
  va_end(args);
  const INT answer = MessageBoxW(window, text, caption, type);
  GlobalFree(text);
  return answer;
}

void fav_WarnListFull(HWND window, INT maximum) {
  WCHAR word[64];
  fav_LoadString(IDS_FAV_SET_WORD, word, 64);
  fav_MessageBox(window, IDS_FAV_LIST_FULL, MB_OK | MB_ICONWARNING, word, maximum);
}

void fav_WarnInvalidText(HWND window, INT fieldNameId, INT maximum) {
  WCHAR field[64];
  fav_LoadString(fieldNameId, field, 64);
  // Only a name needs at least one byte. With maximum 64 the arguments are the field, 1, 64, 64
  // and 32: the last is how many double-byte characters fit.
  const INT minimum = fieldNameId == IDS_FAV_NAME_FIELD ? 1 : 0;
  fav_MessageBox(window, IDS_FAV_TEXT_INVALID, MB_OK | MB_ICONWARNING, field, minimum, maximum,
                 maximum, maximum / 2);
}

void fav_WarnNameExists(HWND window, INT fieldNameId, LPCWSTR name) {
  WCHAR word[64];
  fav_LoadString(fieldNameId == IDS_FAV_NAME_FIELD ? static_cast<INT>(IDS_FAV_SET_WORD) : fieldNameId,
                 word, 64);
  fav_MessageBox(window, IDS_FAV_NAME_DUPLICATE, MB_OK | MB_ICONWARNING, word,
                 name != nullptr ? name : u"");
}

// When the conversion reports a negative length, two bytes per WCHAR are assumed, so 5 characters
// count as 10 and a limit check errs towards rejecting.
INT fav_AnsiLength(LPCWSTR text) {
  const INT length = ui_AnsiByteLength(text);
  return length < 0 ? lstrlenW(text) * 2 : length;
}

void fav_CutToAnsiBytes(LPWSTR text, INT maxBytes) {
  if (text != nullptr) ui_TruncateAnsiBytes(maxBytes, text);
}

namespace {

// A null text fails even with emptyOk, and an empty one is decided by emptyOk alone. Other texts
// must pass the character tables and then the byte limit. A table that fails to load makes the
// text invalid.
INT CheckChars(LPCWSTR text, const UINT* singleClasses, INT maxBytes, bool emptyOk,
               bool notBlank) {
  if (text == nullptr) return 0;
  if (text[0] == 0) return emptyOk ? 1 : 0;
  static constexpr UINT kDouble[] = {9222, 0};
  BYTE* single = ui_LoadCharRanges(singleClasses);
  BYTE* dual = ui_LoadCharRanges(kDouble);
  const WORD flags = static_cast<WORD>(UI_EDIT_TEXT | (notBlank ? UI_EDIT_HIDE_ZERO_FRACTION : 0));
  const INT valid = single != nullptr && dual != nullptr &&
                    ui_ValidateTextChars(text, single, dual, nullptr, nullptr, flags, 0);
  ui_FreeNoResult(single);
  ui_FreeNoResult(dual);
  return valid && fav_AnsiLength(text) <= maxBytes ? 1 : 0;
}

}  // namespace

INT fav_CheckText(LPCWSTR text, INT maxBytes, bool emptyOk, bool notBlank) {
  // The printable characters of the code page, single- and double-byte.
  static constexpr UINT kSingle[] = {9235, 9220, 9221, 0};
  return CheckChars(text, kSingle, maxBytes, emptyOk, notBlank);
}

INT fav_CheckComment(LPCWSTR text) {
  // A comment may run over several lines (the export file keeps each line).
  static constexpr UINT kSingle[] = {9231, 9235, 9220, 9221, 0};
  return CheckChars(text, kSingle, FAV_COMMENT_BYTES, true, false);
}

// The notification is read only once the message is known to be WM_NOTIFY, because the lParam of
// other messages need not be a pointer.
bool fav_IsActivation(UINT message, LPARAM lParam) {
  if ((message == WM_NOTIFY || message == WM_INITDIALOG) && lParam == 0) return true;
  const auto* notify = reinterpret_cast<const NMHDR*>(lParam);
  return message == WM_NOTIFY && notify != nullptr && notify->code == PSN_SETACTIVE;
}

bool fav_FocusOnCancel(HWND dialog) {
  HWND focus = GetFocus();
  // The null test comes first: with no focus and no control 1091, two null handles would compare
  // equal.
  return focus != nullptr && focus == GetDlgItem(dialog, 1091);
}

// True means the message was dealt with here. The caller names the limit message because edit and
// combo box controls use different ones.
bool fav_TextFieldFrame(UiDispatchContext* context, UINT message, LPARAM lParam, HWND field,
                        UINT limitMessage, INT chars) {
  if (fav_IsActivation(message, lParam)) {
    SendMessageW(field, limitMessage, static_cast<WPARAM>(chars), 0);
    return true;
  }
  const auto* notify = reinterpret_cast<const NMHDR*>(lParam);
  if (message == WM_NOTIFY && notify != nullptr && notify->code == PSN_KILLACTIVE &&
      context->buttonKind == UI_BTN_CANCEL) {
    // Puts the focus where fav_FocusOnCancel looks for it.
    SetFocus(GetDlgItem(context->window, 1091));
    return true;
  }
  return false;
}

void fav_UndoOverLimit(HWND edit, INT maxBytes) {
  WCHAR text[FAV_COMMENT_CHARS * 2] = {};
  GetWindowTextW(edit, text, static_cast<INT>(std::size(text)));
  if (fav_AnsiLength(text) > maxBytes && SendMessageW(edit, EM_CANUNDO, 0, 0) != 0)
    SendMessageW(edit, EM_UNDO, 0, 0);
  // Emptied even when the text fits, so that the next call can undo only what was changed since,
  // and a second undo can't bring the rejected text back.
  SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
}
