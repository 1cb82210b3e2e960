// The edit class: single-line and multiline edits with their limits,
// number-only, upper- and lower-case, password and read-only styles,
// selection and one level of undo. Typed characters (WM_CHAR) and
// replaced selections notify the parent with EN_UPDATE then EN_CHANGE; so
// does WM_SETTEXT on a single-line edit, as the edit's reference pages say.
#include "ui_window.h"

#include <algorithm>

namespace plat::ui {
namespace {

// The limit before EM_LIMITTEXT, and what EM_LIMITTEXT 0 sets.
constexpr size_t kDefaultLimit = 32767;
// What EM_LIMITTEXT with 0 sets on a single-line edit; a multiline one gets 0xFFFFFFFF instead.
constexpr size_t kSingleLineMaximum = 0x7FFFFFFE;

// Positions and lengths count UTF-16 units, and a line break in the text is the pair \r\n, which
// counts as two. Whoever changes `text` must also keep start <= end <= text.size(), because
// Replace subtracts and indexes with them unchecked.
struct EditState : ControlState {
  std::u16string text;
  size_t start = 0;  // selection, start <= end
  size_t end = 0;
  size_t limit = kDefaultLimit;
  bool modified = false;
  bool can_undo = false;
  // The whole text as it was before the last undoable Replace; it means something only while
  // can_undo is set.
  std::u16string undo_text;
  WCHAR password = 0;
  bool focused = false;
};

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }
bool Multiline(HWND window) { return (StyleOf(window) & ES_MULTILINE) != 0; }

void Changed(HWND window) {
  NotifyCommand(window, EN_UPDATE);
  NotifyCommand(window, EN_CHANGE);
}

// Puts `text` in place of the selection; false when nothing fitted.
bool Replace(HWND window, EditState* state, std::u16string text, bool undoable) {
  // What remains once the selection is gone. With limit 5, text "abcd" and no selection, inserting
  // "xyz" has kept = 4, so the insertion is cut to "x" and the text becomes "abcdx".
  const size_t kept = state->text.size() - (state->end - state->start);
  if (kept + text.size() > state->limit) {
    NotifyCommand(window, EN_MAXTEXT);
    // WM_SETTEXT and the creation text ignore the limit, so kept can already exceed it; the test
    // stops the unsigned subtraction from wrapping to a huge size.
    text.resize(state->limit > kept ? state->limit - kept : 0);
    // With a selection, an insertion cut to nothing still goes on and deletes the selected run.
    if (text.empty() && state->start == state->end) return false;
  }
  // Must come before the text is altered, since the snapshot is the old text.
  if (undoable) {
    state->undo_text = state->text;
    state->can_undo = true;
  }
  state->text.replace(state->start, state->end - state->start, text);
  state->start = state->end = state->start + text.size();
  state->modified = true;
  // Comes last so that a parent reading the edit back from its handler finds the new text,
  // selection and modified flag.
  Changed(window);
  return true;
}

// Handles one typed character. Backspace and Enter are control codes, so they are dealt with
// before the test that drops everything below 0x20; on a single-line edit Enter falls through to
// that test and is ignored. The style filters live here, so text from EM_REPLACESEL or WM_SETTEXT
// does not pass them.
void Type(HWND window, EditState* state, WCHAR c) {
  const DWORD style = StyleOf(window);
  if ((style & ES_READONLY) != 0) return;
  if (c == VK_BACK) {
    if (state->start == state->end) {
      if (state->start == 0) return;
      // Without a selection, Backspace selects the character to the left and lets Replace delete
      // it.
      --state->start;
    }
    Replace(window, state, u"", true);
    return;
  }
  if (c == u'\r' && (style & ES_MULTILINE) != 0) {
    Replace(window, state, u"\r\n", true);
    return;
  }
  if (c < 0x20) return;
  if ((style & ES_NUMBER) != 0 && (c < u'0' || c > u'9')) return;
  if ((style & ES_UPPERCASE) != 0 && c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
  if ((style & ES_LOWERCASE) != 0 && c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
  Replace(window, state, std::u16string(1, c), true);
}

// Splits at \r\n only; a lone \r or \n stays inside its line. There is always at least one line:
// "" gives one empty line, and "a\r\n" gives "a" and "". The line messages rely on each break
// being two units when they add size() + 2.
std::vector<std::u16string> Lines(const std::u16string& text) {
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      lines.emplace_back();
      ++i;
    } else {
      lines.back().push_back(text[i]);
    }
  }
  return lines;
}

void Paint(HWND window, EditState* state) {
  const DWORD style = StyleOf(window);
  const bool plain = (style & ES_READONLY) != 0 || !IsWindowEnabled(window);
  ControlPaint paint(window, plain ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, true);
  RECT rect = paint.client;
  InflateRect(&rect, -2, -1);
  std::u16string shown = state->text;
  // The mask has the same length as the text, so the selection offsets still fit it.
  if (state->password != 0) shown.assign(shown.size(), state->password);
  UINT format = DT_NOPREFIX | DT_EXPANDTABS;
  if ((style & ES_MULTILINE) != 0) {
    format |= DT_WORDBREAK;
  } else {
    format |= DT_SINGLELINE | DT_VCENTER;
  }
  if ((style & ES_CENTER) != 0) format |= DT_CENTER;
  if ((style & ES_RIGHT) != 0) format |= DT_RIGHT;
  if (state->focused && state->end > state->start && (style & ES_MULTILINE) == 0) {
    // The selection: the text before it, then the selected run highlighted.
    SIZE before{}, run{};
    GetTextExtentPoint32W(paint.dc, shown.c_str(), static_cast<int>(state->start), &before);
    GetTextExtentPoint32W(paint.dc, shown.c_str() + state->start,
                          static_cast<int>(state->end - state->start), &run);
    TEXTMETRICW metrics{};
    GetTextMetricsW(paint.dc, &metrics);
    const int top = (rect.top + rect.bottom - metrics.tmHeight) / 2;
    // The highlight goes down before the text, which it would otherwise cover; the selected run is
    // then drawn a second time in the highlight text colour.
    FillSolid(paint.dc, {rect.left + before.cx, top, rect.left + before.cx + run.cx, top + metrics.tmHeight},
              GetSysColor(COLOR_HIGHLIGHT));
    DrawLabel(paint.dc, shown, rect, format, paint.enabled);
    const COLORREF old = SetTextColor(paint.dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    RECT selected{rect.left + before.cx, rect.top, rect.left + before.cx + run.cx, rect.bottom};
    DrawTextW(paint.dc, shown.c_str() + state->start, static_cast<int>(state->end - state->start),
              &selected, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    SetTextColor(paint.dc, old);
    return;
  }
  DrawLabel(paint.dc, shown, rect, format, paint.enabled);
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = StateOf<EditState>(window);
  // Messages can arrive before WM_NCCREATE has made the state, so they take the default path.
  if (state == nullptr && message != WM_NCCREATE) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_NCCREATE: {
      auto* made = MakeState<EditState>(window);
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      // The title may be a resource ordinal instead of a string, either as a small integer or
      // behind a leading 0xFFFF; the integer test must come before the pointer is read.
      if (create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName) &&
          create->lpszName[0] != 0xFFFF)
        made->text = create->lpszName;
      if ((create->style & ES_PASSWORD) != 0) made->password = u'*';
      return TRUE;
    }
    case WM_SETTEXT:
      state->text = lparam != 0 ? reinterpret_cast<LPCWSTR>(lparam) : u"";
      state->start = state->end = 0;
      state->modified = false;
      state->can_undo = false;
      if (!Multiline(window)) Changed(window);
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lparam);
      if (out == nullptr || wparam == 0) return 0;
      // wparam counts the terminator: with room for 4, "hello" yields "hel" plus the null and
      // answers 3. Zero was turned away above because the subtraction would wrap.
      const size_t count = std::min(state->text.size(), static_cast<size_t>(wparam) - 1);
      std::copy_n(state->text.begin(), count, out);
      out[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(state->text.size());
    case WM_CHAR:
      Type(window, state, static_cast<WCHAR>(wparam));
      return 0;
    case WM_KEYDOWN:
      switch (wparam) {
        case VK_DELETE:
          if ((StyleOf(window) & ES_READONLY) != 0) return 0;
          if (state->start == state->end) {
            if (state->end >= state->text.size()) return 0;
            // Mirrors Backspace: select the character to the right, then delete the selection.
            ++state->end;
          }
          Replace(window, state, u"", true);
          return 0;
        case VK_HOME:
          state->start = state->end = 0;
          return 0;
        case VK_END:
          state->start = state->end = state->text.size();
          return 0;
        case VK_LEFT:
          // Left moves from the start of a selection and Right from its end, so with 2..5 selected
          // they land on 1 and 6 (or the end of the text).
          state->end = state->start = state->start > 0 ? state->start - 1 : 0;
          return 0;
        case VK_RIGHT:
          state->start = state->end = std::min(state->end + 1, state->text.size());
          return 0;
        default:
          return 0;
      }
    case EM_GETSEL:
      if (wparam != 0) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(state->start);
      if (lparam != 0) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(state->end);
      // The packed answer holds 16 bits per position, so larger ones are clamped to 0xFFFF; the
      // two pointers receive the unclamped values.
      return MAKELRESULT(std::min<size_t>(state->start, 0xFFFF), std::min<size_t>(state->end, 0xFFFF));
    case EM_SETSEL: {
      // Going through int makes -1 negative whatever the upper half of the parameter holds. A
      // negative first drops the selection at its end; a negative last means the end of the text,
      // so (0, -1) selects everything. Reversed ends are swapped: (5, 2) gives 2..5.
      const auto first = static_cast<long long>(static_cast<int>(wparam));
      const auto last = static_cast<long long>(static_cast<int>(lparam));
      if (first < 0) {
        state->start = state->end;
        return 0;
      }
      const size_t size = state->text.size();
      size_t a = std::min<size_t>(static_cast<size_t>(first), size);
      size_t b = last < 0 ? size : std::min<size_t>(static_cast<size_t>(last), size);
      state->start = std::min(a, b);
      state->end = std::max(a, b);
      return 0;
    }
    case EM_REPLACESEL:
      Replace(window, state, lparam != 0 ? reinterpret_cast<LPCWSTR>(lparam) : u"", wparam != 0);
      return 0;
    case EM_LIMITTEXT:
      // Applies to later insertions only; text already longer is left as it is.
      state->limit = wparam != 0 ? static_cast<size_t>(wparam)
                                 : (Multiline(window) ? 0xFFFFFFFFu : kSingleLineMaximum);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(state->limit);
    case EM_GETMODIFY:
      return state->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      state->modified = wparam != 0;
      return 0;
    case EM_CANUNDO:
      return state->can_undo ? TRUE : FALSE;
    case EM_UNDO:
      if (!state->can_undo) return FALSE;
      // Swapping keeps the undone text, so a second EM_UNDO puts it back.
      std::swap(state->text, state->undo_text);
      state->start = state->end = state->text.size();
      Changed(window);
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      state->can_undo = false;
      state->undo_text.clear();
      return 0;
    case EM_SETREADONLY: {
      auto w = Peek(window);
      if (wparam != 0) {
        w->style |= ES_READONLY;
      } else {
        w->style &= ~static_cast<DWORD>(ES_READONLY);
      }
      return TRUE;
    }
    case EM_SETPASSWORDCHAR:
      if (Multiline(window)) return 0;
      state->password = static_cast<WCHAR>(wparam);
      return 0;
    case EM_GETPASSWORDCHAR:
      return state->password;
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(Lines(state->text).size());
    case EM_LINELENGTH: {
      if (!Multiline(window)) return static_cast<LRESULT>(state->text.size());
      const auto lines = Lines(state->text);
      size_t at = 0;
      // For "ab\r\ncde", index 4 is past the first line (0..2), `at` moves to 4, and the answer is
      // 3.
      const size_t index = std::min(static_cast<size_t>(wparam), state->text.size());
      for (const auto& line : lines) {
        if (index <= at + line.size()) return static_cast<LRESULT>(line.size());
        at += line.size() + 2;
      }
      return 0;
    }
    case EM_GETLINE: {
      const auto lines = Lines(state->text);
      if (wparam >= lines.size() || lparam == 0) return 0;
      auto* out = reinterpret_cast<WCHAR*>(lparam);
      // The caller passes the buffer's capacity in its first WORD, so it is read before the copy
      // overwrites it. No terminator is written; the caller goes by the returned count.
      const size_t room = *reinterpret_cast<WORD*>(out);
      const size_t count = std::min(room, lines[wparam].size());
      std::copy_n(lines[wparam].begin(), count, out);
      return static_cast<LRESULT>(count);
    }
    case EM_LINEINDEX: {
      const auto lines = Lines(state->text);
      size_t line = static_cast<int>(wparam) < 0 ? 0 : static_cast<size_t>(wparam);
      if (line >= lines.size()) return -1;
      size_t at = 0;
      for (size_t i = 0; i < line; ++i) at += lines[i].size() + 2;
      return static_cast<LRESULT>(at);
    }
    case EM_GETFIRSTVISIBLELINE:
      return 0;
    case EM_SCROLLCARET:
      return TRUE;
    case WM_GETDLGCODE:
      // A multiline edit asks for all keys so that a dialog leaves Enter to it, and Type can
      // insert a line break.
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
             (Multiline(window) ? DLGC_WANTALLKEYS : 0);
    case WM_LBUTTONDOWN:
      SetFocus(window);
      return 0;
    case WM_SETFOCUS:
      state->focused = true;
      NotifyCommand(window, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      state->focused = false;
      NotifyCommand(window, EN_KILLFOCUS);
      return 0;
    case WM_PAINT:
      Paint(window, state);
      return 0;
    default:
      return ControlDefault(window, message, wparam, lparam);
  }
}

const SystemClass g_class(u"Edit", EditProc, 0, COLOR_WINDOW, CS_DBLCLKS | CS_PARENTDC);

}  // namespace
}  // namespace plat::ui
