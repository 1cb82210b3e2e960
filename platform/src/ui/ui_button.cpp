// The button class: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons. A click (the left button pressed and released
// on an enabled button, BM_CLICK, or the space bar) changes an automatic
// check box or radio button and sends BN_CLICKED to the parent.
#include "ui_window.h"

#include <algorithm>
#include <cmath>

namespace plat::ui {
namespace {

constexpr int kBoxSize = 13;

struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  HANDLE image = nullptr;
  UINT image_type = IMAGE_BITMAP;
};

DWORD TypeOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK; }

bool IsCheckBox(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
         type == BS_AUTO3STATE;
}
bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// Unchecks the other automatic radio buttons of the group.
void UncheckGroup(HWND button) {
  HWND parent = GetParent(button);
  if (parent == nullptr) return;
  for (HWND other = GetNextDlgGroupItem(parent, button, FALSE); other != nullptr && other != button;
       other = GetNextDlgGroupItem(parent, other, FALSE)) {
    if (TypeOf(other) == BS_AUTORADIOBUTTON) SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  // Disabled or hidden members are skipped by the walk above; clear them too.
  auto window = Peek(parent);
  if (window == nullptr) return;
  auto& list = window->children;
  auto at = std::find(list.begin(), list.end(), button);
  if (at == list.end()) return;
  auto begin = at;
  while (begin != list.begin() && (GetWindowLongW(*begin, GWL_STYLE) & WS_GROUP) == 0) --begin;
  for (auto it = begin; it != list.end(); ++it) {
    if (it != begin && (GetWindowLongW(*it, GWL_STYLE) & WS_GROUP) != 0) break;
    if (*it != button && TypeOf(*it) == BS_AUTORADIOBUTTON)
      SendMessageW(*it, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void Click(HWND window, ButtonState* state) {
  const DWORD type = TypeOf(window);
  switch (type) {
    case BS_AUTOCHECKBOX:
      SendMessageW(window, BM_SETCHECK, state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      SendMessageW(window, BM_SETCHECK, (state->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessageW(window, BM_SETCHECK, BST_CHECKED, 0);
      UncheckGroup(window);
      break;
    default:
      break;
  }
  NotifyCommand(window, BN_CLICKED);
}

void PaintOwnerDrawn(HWND window, ButtonState* state) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(window, &paint);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = (state->pushed ? ODS_SELECTED : 0) | (state->focused ? ODS_FOCUS : 0) |
                   (IsWindowEnabled(window) ? 0 : ODS_DISABLED);
  item.hwndItem = window;
  item.hDC = hdc;
  GetClientRect(window, &item.rcItem);
  SendMessageW(GetParent(window), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  EndPaint(window, &paint);
}

void PaintBox(HDC hdc, RECT box, bool radio, UINT check, bool enabled) {
  const COLORREF frame = GetSysColor(enabled ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
  const COLORREF mark = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  if (radio) {
    // A ring and, when checked, a dot, each pixel by its distance from the
    // middle.
    const double r = (box.right - box.left) / 2.0;
    const double cx = box.left + r;
    const double cy = box.top + r;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > r) continue;
        COLORREF color = d > r - 1.2 ? frame : RGB(255, 255, 255);
        if (check == BST_CHECKED && d <= r / 2.2) color = mark;
        FillSolid(hdc, {x, y, x + 1, y + 1}, color);
      }
    }
    return;
  }
  FillSolid(hdc, box, frame);
  RECT inside = box;
  InflateRect(&inside, -1, -1);
  FillSolid(hdc, inside, check == BST_INDETERMINATE ? GetSysColor(COLOR_3DLIGHT) : RGB(255, 255, 255));
  if (check == BST_CHECKED || check == BST_INDETERMINATE) {
    // A tick: down from the left, then up to the right, two pixels thick.
    const int left = inside.left + 2;
    const int bottom = inside.bottom - 3;
    const COLORREF color = check == BST_CHECKED ? mark : GetSysColor(COLOR_BTNSHADOW);
    for (int i = 0; i < 3; ++i) FillSolid(hdc, {left + i, bottom - 2 + i, left + i + 1, bottom + i}, color);
    for (int i = 0; i < 5; ++i)
      FillSolid(hdc, {left + 3 + i, bottom - i - 1, left + 4 + i, bottom - i + 1}, color);
  }
}

void Paint(HWND window, ButtonState* state) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  const DWORD type = style & BS_TYPEMASK;
  if (type == BS_OWNERDRAW) {
    PaintOwnerDrawn(window, state);
    return;
  }
  const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON ||
                    type == BS_PUSHBOX || (style & BS_PUSHLIKE) != 0;
  ControlPaint paint(window, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, type != BS_GROUPBOX);
  const std::u16string text = TextOf(window);
  RECT rect = paint.client;
  if (type == BS_GROUPBOX) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(paint.dc, &metrics);
    const int middle = metrics.tmHeight / 2;
    RECT frame{rect.left, rect.top + middle, rect.right, rect.bottom};
    FrameRect(paint.dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    if (!text.empty()) {
      RECT label{rect.left + 8, rect.top, rect.right - 8, rect.top + metrics.tmHeight};
      RECT measure = label;
      DrawTextW(paint.dc, text.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT);
      label.right = std::min(label.right, measure.right + 2);
      label.left -= 2;
      FillRect(paint.dc, &label, paint.brush != nullptr ? paint.brush : GetSysColorBrush(COLOR_BTNFACE));
      label.left += 2;
      DrawLabel(paint.dc, text, label, DT_SINGLELINE | DT_LEFT | DT_TOP, paint.enabled);
    }
    return;
  }
  UINT align = DT_LEFT;
  if ((style & BS_CENTER) == BS_CENTER) {
    align = DT_CENTER;
  } else if ((style & BS_RIGHT) != 0) {
    align = DT_RIGHT;
  } else if ((style & BS_LEFT) != 0) {
    align = DT_LEFT;
  } else if (push) {
    align = DT_CENTER;
  }
  const UINT wrap = (style & BS_MULTILINE) != 0 ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
  if (push) {
    const bool is_default = type == BS_DEFPUSHBUTTON;
    DrawButtonFace(paint.dc, rect, state->pushed || state->check == BST_CHECKED, is_default);
    InflateRect(&rect, -4, -2);
    if ((state->image != nullptr) && (style & (BS_ICON | BS_BITMAP)) != 0) {
      if (state->image_type == IMAGE_ICON)
        DrawIconEx(paint.dc, (rect.left + rect.right - 32) / 2, (rect.top + rect.bottom - 32) / 2,
                   static_cast<HICON>(state->image), 32, 32, 0, nullptr, DI_NORMAL);
      return;
    }
    if (state->pushed) OffsetRect(&rect, 1, 1);
    DrawLabel(paint.dc, text, rect, align | wrap, paint.enabled);
    return;
  }
  // Check boxes and radio buttons: the box at the left (right with
  // BS_LEFTTEXT), the text beside it.
  const bool left_text = (style & BS_LEFTTEXT) != 0;
  const int box_top = (rect.top + rect.bottom - kBoxSize) / 2;
  RECT box = left_text ? RECT{rect.right - kBoxSize, box_top, rect.right, box_top + kBoxSize}
                       : RECT{rect.left, box_top, rect.left + kBoxSize, box_top + kBoxSize};
  PaintBox(paint.dc, box, IsRadio(type), state->check, paint.enabled);
  RECT label = rect;
  if (left_text) {
    label.right = box.left - 4;
  } else {
    label.left = box.right + 4;
  }
  DrawLabel(paint.dc, text, label, align | wrap, paint.enabled);
  if (state->focused && !text.empty()) {
    RECT focus = label;
    DrawTextW(paint.dc, text.c_str(), -1, &focus, DT_SINGLELINE | DT_CALCRECT);
    OffsetRect(&focus, 0, (label.top + label.bottom - focus.bottom - focus.top) / 2);
    InflateRect(&focus, 1, 1);
    DrawFocusRect(paint.dc, &focus);
  }
}

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = StateOf<ButtonState>(window);
  if (state == nullptr && message != WM_NCCREATE) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_NCCREATE:
      MakeState<ButtonState>(window);
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_GETDLGCODE: {
      const DWORD type = TypeOf(window);
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    }
    case BM_GETCHECK:
      return IsCheckBox(TypeOf(window)) || IsRadio(TypeOf(window)) ? state->check : BST_UNCHECKED;
    case BM_SETCHECK: {
      const DWORD type = TypeOf(window);
      if (!IsCheckBox(type) && !IsRadio(type)) return 0;
      UINT check = static_cast<UINT>(wparam);
      if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
        check = BST_CHECKED;
      state->check = check > BST_INDETERMINATE ? BST_UNCHECKED : check;
      // A checked radio button becomes the group's tab stop.
      if (IsRadio(type)) {
        auto w = Peek(window);
        if (state->check == BST_CHECKED) {
          w->style |= WS_TABSTOP;
        } else {
          w->style &= ~static_cast<DWORD>(WS_TABSTOP);
        }
      }
      return 0;
    }
    case BM_GETSTATE:
      return state->check | (state->pushed ? BST_PUSHED : 0) | (state->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      state->pushed = wparam != 0;
      return 0;
    case BM_SETSTYLE: {
      auto w = Peek(window);
      w->style = (w->style & 0xFFFF0000u) | static_cast<WORD>(wparam);
      return 0;
    }
    case BM_CLICK:
      if (!IsWindowEnabled(window)) return 0;
      SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(window, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(state->image);
    case BM_SETIMAGE: {
      HANDLE old = state->image;
      state->image_type = static_cast<UINT>(wparam);
      state->image = reinterpret_cast<HANDLE>(lparam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (TypeOf(window) == BS_GROUPBOX) return 0;
      SetFocus(window);
      state->pushed = true;
      if (message == WM_LBUTTONDBLCLK && (GetWindowLongW(window, GWL_STYLE) & BS_NOTIFY) != 0)
        NotifyCommand(window, BN_DBLCLK);
      return 0;
    case WM_LBUTTONUP:
      if (!state->pushed) return 0;
      state->pushed = false;
      Click(window, state);
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_SPACE) state->pushed = true;
      return 0;
    case WM_KEYUP:
      if (wparam == VK_SPACE && state->pushed) {
        state->pushed = false;
        Click(window, state);
      }
      return 0;
    case WM_SETFOCUS:
      state->focused = true;
      if ((GetWindowLongW(window, GWL_STYLE) & BS_NOTIFY) != 0) NotifyCommand(window, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      state->focused = false;
      state->pushed = false;
      if ((GetWindowLongW(window, GWL_STYLE) & BS_NOTIFY) != 0) NotifyCommand(window, BN_KILLFOCUS);
      return 0;
    case WM_PAINT:
      Paint(window, state);
      return 0;
    default:
      return ControlDefault(window, message, wparam, lparam);
  }
}

const SystemClass g_class(u"Button", ButtonProc, 0, -1, CS_DBLCLKS | CS_PARENTDC);

}  // namespace
}  // namespace plat::ui
