// The tooltip class: a list of tools (a window, or a rectangle of one) with
// their texts, fixed or asked of the tool's window with TTN_GETDISPINFOW
// when shown. Nothing hovers without a mouse: the control side rests the
// mouse on a control (ctl::Hover), which shows the tip of the first active
// tooltip that has a tool for it.
#include "ui_tooltip.h"

#include <algorithm>

namespace plat::ui {
namespace {

// Each tooltip window holds a list of tools that programs edit with TTM messages, and each thread
// keeps a list of its tooltip windows. TooltipProc enters a window there on WM_NCCREATE and takes
// it out on WM_NCDESTROY. ShowTooltipFor searches that list for a tool matching a control, gets
// its text, sizes and shows the window, and tells the tool's window. The text is kept in the
// state, where a later WM_PAINT finds it.
struct Tool {
  UINT flags = 0;
  HWND window = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE instance = nullptr;
  std::u16string text;
  bool callback = false;
  LPARAM param = 0;
};

// shown is the text last looked up for display, and Paint draws it. A max_width of 0 or less means
// a single line without wrapping. The colours are read from the system when the window is made and
// stay until a message sets others.
struct TipState : ControlState {
  std::vector<Tool> tools;
  bool active = true;
  int max_width = -1;
  std::u16string shown;
  COLORREF background = GetSysColor(COLOR_INFOBK);
  COLORREF foreground = GetSysColor(COLOR_INFOTEXT);
};

// One list per thread, so ShowTooltipFor finds just the tooltips made on the thread that calls it.
// The order is that of creation, which decides who is asked first.
std::vector<HWND>& Tooltips() {
  static thread_local std::vector<HWND> list;
  return list;
}

// Window and id together are a tool's key; flags, rectangle and text play no part.
bool SameTool(const Tool& tool, const TTTOOLINFOW& info) {
  return tool.window == info.hwnd && tool.id == info.uId;
}

// The pointer leads into the vector, so it must not be kept across adding or deleting a tool.
Tool* FindTool(TipState* state, const TTTOOLINFOW* info) {
  if (info == nullptr) return nullptr;
  for (auto& tool : state->tools)
    if (SameTool(tool, *info)) return &tool;
  return nullptr;
}

void SetText(Tool& tool, const TTTOOLINFOW& info) {
  // The callback mark is a special pointer value, not an address, so it is tested before anything
  // reads the text. Null is ruled out next, because IS_INTRESOURCE would take it for ordinal 0.
  tool.callback = info.lpszText == LPSTR_TEXTCALLBACKW;
  tool.text.clear();
  if (tool.callback || info.lpszText == nullptr) return;
  if (IS_INTRESOURCE(info.lpszText)) {
    WCHAR buffer[1024];
    const int length = LoadStringW(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)), buffer, 1024);
    // A string that cannot be loaded has length 0 and leaves the text empty. One longer than the
    // buffer is cut to 1023 characters.
    tool.text.assign(buffer, static_cast<size_t>(std::max(length, 0)));
    return;
  }
  tool.text = info.lpszText;
}

void Fill(const Tool& tool, TTTOOLINFOW* out) {
  out->uFlags = tool.flags;
  out->hwnd = tool.window;
  out->uId = tool.id;
  out->rect = tool.rect;
  out->hinst = tool.instance;
  out->lParam = tool.param;
}

// The text a tool shows now: its own, or what its window answers.
std::u16string TextOf(HWND tooltip, const Tool& tool) {
  if (!tool.callback) return tool.text;
  // Starts zeroed, so a window that does not answer yields an empty text.
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = tooltip;
  info.hdr.idFrom = tool.id;
  info.hdr.code = TTN_GETDISPINFOW;
  info.uFlags = tool.flags;
  info.lParam = tool.param;
  SendMessageW(tool.window, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
  // The answer may come in szText, as a string resource or through a pointer. Null is tested
  // first, as it would also pass for a resource ordinal.
  if (info.lpszText == nullptr) return std::u16string(info.szText);
  if (IS_INTRESOURCE(info.lpszText)) {
    WCHAR buffer[1024];
    const int length = LoadStringW(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)), buffer, 1024);
    return std::u16string(buffer, static_cast<size_t>(std::max(length, 0)));
  }
  // Copied at once, because the buffer belongs to the window that answered and it may reuse it.
  return std::u16string(info.lpszText);
}

void Paint(HWND window, TipState* state) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillSolid(hdc, client, state->background);
  FrameRect(hdc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
  HGDIOBJ old = SelectObject(hdc, FontOf(window));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, state->foreground);
  // Goes with the 10 and 6 that ShowTooltipFor adds: a text of 100 by 16 gets a window of 110 by
  // 22, and the inset leaves 102 by 18 when the window has no border. Change them together, or the
  // text may be clipped.
  InflateRect(&client, -4, -2);
  // Wrapping has to follow the same test as the measuring in ShowTooltipFor, or the text would not
  // fit the size worked out there.
  DrawTextW(hdc, state->shown.c_str(), -1, &client, state->max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  SelectObject(hdc, old);
  EndPaint(window, &paint);
}

LRESULT CALLBACK TooltipProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    MakeState<TipState>(window);
    Tooltips().push_back(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* state = StateOf<TipState>(window);
  if (state == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  // Just these messages carry a TTTOOLINFOW in lparam; for others it may be a plain number and
  // must not be read as a pointer.
  const bool takes_tool = message == TTM_ADDTOOLW || message == TTM_DELTOOLW || message == TTM_NEWTOOLRECTW ||
                          message == TTM_UPDATETIPTEXTW || message == TTM_GETTOOLINFOW ||
                          message == TTM_SETTOOLINFOW || message == TTM_GETTEXTW || message == TTM_ENUMTOOLSW;
  const auto* info = takes_tool ? reinterpret_cast<const TTTOOLINFOW*>(lparam) : nullptr;
  // Callers may pass an older, shorter structure, as long as it holds the fields up to lParam.
  // When this is false, the cases below report failure or do nothing.
  const bool good = info != nullptr && info->cbSize >= offsetof(TTTOOLINFOW, lParam);
  switch (message) {
    case TTM_ADDTOOLW: {
      if (!good) return FALSE;
      Tool tool;
      tool.flags = info->uFlags;
      tool.window = info->hwnd;
      tool.id = info->uId;
      tool.rect = info->rect;
      tool.instance = info->hinst;
      // lParam is read just when the caller's structure reaches past it; otherwise the tool gets
      // 0.
      tool.param = info->cbSize >= offsetof(TTTOOLINFOW, lpReserved) ? info->lParam : 0;
      SetText(tool, *info);
      // Adding a tool whose key is already there replaces it in place, which keeps keys unique and
      // the order unchanged.
      if (Tool* old = FindTool(state, info)) {
        *old = tool;
      } else {
        state->tools.push_back(tool);
      }
      return TRUE;
    }
    case TTM_DELTOOLW:
      if (good)
        state->tools.erase(std::remove_if(state->tools.begin(), state->tools.end(),
                                          [&](const Tool& t) { return SameTool(t, *info); }),
                           state->tools.end());
      return 0;
    case TTM_NEWTOOLRECTW:
      if (Tool* tool = good ? FindTool(state, info) : nullptr) tool->rect = info->rect;
      return 0;
    case TTM_UPDATETIPTEXTW:
      if (Tool* tool = good ? FindTool(state, info) : nullptr) SetText(*tool, *info);
      return 0;
    case TTM_GETTOOLINFOW: {
      Tool* tool = good ? FindTool(state, info) : nullptr;
      if (tool == nullptr) return FALSE;
      Fill(*tool, const_cast<TTTOOLINFOW*>(info));
      return TRUE;
    }
    case TTM_SETTOOLINFOW: {
      Tool* tool = good ? FindTool(state, info) : nullptr;
      if (tool == nullptr) return 0;
      // The window and id are the key the tool was found by, so they stay as they are.
      tool->flags = info->uFlags;
      tool->rect = info->rect;
      tool->instance = info->hinst;
      SetText(*tool, *info);
      return 0;
    }
    case TTM_GETTEXTW: {
      Tool* tool = good ? FindTool(state, info) : nullptr;
      auto* out = good ? info->lpszText : nullptr;
      if (tool == nullptr || out == nullptr || wparam == 0) return 0;
      const std::u16string text = tool->callback ? u"" : tool->text;
      // wparam is the buffer size with the NUL: 5 turns "Save file" into "Save" and returns 4. A
      // size of 0 was turned away above, where the subtraction would wrap.
      const size_t count = std::min(text.size(), static_cast<size_t>(wparam) - 1);
      std::copy_n(text.begin(), count, out);
      out[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(state->tools.size());
    case TTM_ENUMTOOLSW: {
      if (wparam >= state->tools.size() || !good) return FALSE;
      Fill(state->tools[wparam], const_cast<TTTOOLINFOW*>(info));
      return TRUE;
    }
    case TTM_ACTIVATE:
      state->active = wparam != 0;
      // Turning a tooltip off hides it at once; turning it on shows nothing until the next
      // ShowTooltipFor.
      if (!state->active) ShowWindow(window, SW_HIDE);
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      const int old = state->max_width;
      state->max_width = static_cast<int>(lparam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return state->max_width;
    case TTM_SETTIPBKCOLOR:
      state->background = static_cast<COLORREF>(wparam);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      state->foreground = static_cast<COLORREF>(wparam);
      return 0;
    case TTM_POP:
      // A tooltip that is already hidden sends no second TTN_POP.
      if (IsWindowVisible(window)) {
        ShowWindow(window, SW_HIDE);
        NMHDR header{};
        if (!state->tools.empty()) NotifyParent(window, &header, TTN_POP);
      }
      return 0;
    // Accepted without effect, since no timer or mouse tracking runs here.
    case TTM_SETDELAYTIME:
    case TTM_RELAYEVENT:
    case TTM_TRACKACTIVATE:
    case TTM_TRACKPOSITION:
    case TTM_UPDATE:
    case TTM_POPUP:
    case TTM_SETTITLEW:
      return 0;
    // The window text has to stay readable, as ShowTooltipFor stores the shown text there too.
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETTEXT:
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_NCDESTROY: {
      auto& list = Tooltips();
      // Without this the list would keep a dead handle for ShowTooltipFor to find.
      list.erase(std::remove(list.begin(), list.end(), window), list.end());
      return DefWindowProcW(window, message, wparam, lparam);
    }
    case WM_PAINT:
      Paint(window, state);
      return 0;
    default:
      return ControlDefault(window, message, wparam, lparam);
  }
}

const SystemClass g_class(TOOLTIPS_CLASSW, TooltipProc, 0, COLOR_INFOBK, CS_SAVEBITS);

}  // namespace

std::u16string ShowTooltipFor(HWND control) {
  // Walks a copy, because the messages sent inside the loop can make or destroy tooltips and so
  // change the list.
  for (HWND tooltip : std::vector<HWND>(Tooltips())) {
    auto* state = StateOf<TipState>(tooltip);
    if (state == nullptr || !state->active) continue;
    for (const Tool& tool : state->tools) {
      // With TTF_IDISHWND the id is itself the handle of the control. Otherwise the tool is an
      // area of its window; the rectangle is not looked at here, so the first such tool of the
      // window is taken.
      const bool match = (tool.flags & TTF_IDISHWND) != 0
                             ? reinterpret_cast<HWND>(tool.id) == control
                             : tool.window == control;
      if (!match) continue;
      state->shown = TextOf(tooltip, tool);
      // An empty text ends the search with nothing newly shown, even if a later tooltip has a tool
      // for the control.
      if (state->shown.empty()) return {};
      SetWindowTextW(tooltip, state->shown.c_str());
      RECT place;
      GetWindowRect(control, &place);
      HDC hdc = GetDC(tooltip);
      HGDIOBJ old = SelectObject(hdc, FontOf(tooltip));
      // DT_CALCRECT draws nothing and changes this rectangle to the size the text needs. The width
      // given is the wrapping limit, or 2000 as ample room for a single line.
      RECT size{0, 0, state->max_width > 0 ? state->max_width : 2000, 0};
      DrawTextW(hdc, state->shown.c_str(), -1, &size,
                DT_CALCRECT | (state->max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
      SelectObject(hdc, old);
      ReleaseDC(tooltip, hdc);
      // Two pixels below the control and level with its left edge, in screen coordinates.
      // SWP_NOACTIVATE leaves the active window as it is.
      SetWindowPos(tooltip, nullptr, place.left, place.bottom + 2, size.right + 10, size.bottom + 6,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      NMHDR header{};
      header.hwndFrom = tooltip;
      header.idFrom = tool.id;
      header.code = TTN_SHOW;
      SendMessageW(tool.window, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&header));
      return state->shown;
    }
  }
  return {};
}

}  // namespace plat::ui
