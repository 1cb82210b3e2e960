// The trackbar class. Unlike a scroll bar it moves itself on the user's act
// and then tells its parent with WM_HSCROLL (WM_VSCROLL for TBS_VERT): the
// step's code (TB_LINEUP, TB_PAGEDOWN, TB_THUMBTRACK, ...), then TB_ENDTRACK
// when the key or the mouse button is released.
#include "ui_window.h"

#include <algorithm>

namespace plat::ui {
namespace {

// One of these is made per window at WM_NCCREATE. The position is clamped again after each change
// to it or to either limit, so new code that writes any of the three must do the same.
struct TrackState : ControlState {
  int minimum = 0;
  int maximum = 100;
  int position = 0;
  int line = 1;
  int page = 20;  // a fifth of the default range
  int tic_frequency = 1;
  std::vector<int> tics;
  int selection_start = 0;
  int selection_end = 0;
  HWND buddy_left = nullptr;
  HWND buddy_right = nullptr;
};

bool Vertical(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & TBS_VERT) != 0; }

// The parent's handler runs to its end before this returns. Only the low 16 bits of the position
// fit beside the code, so a parent with a larger range has to ask TBM_GETPOS.
void Tell(HWND window, WORD code, int position) {
  SendMessageW(GetParent(window), Vertical(window) ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(code, static_cast<WORD>(position)), reinterpret_cast<LPARAM>(window));
}

void Move(HWND window, TrackState* state, int target, WORD code) {
  // Stored before the parent is told, so a handler that asks TBM_GETPOS already gets the new
  // value. With the range 0..100, position 95 and page 20, a page down aims at 115 and lands on
  // 100.
  state->position = std::clamp(target, state->minimum, state->maximum);
  // Just the two thumb codes carry the position; the other codes send 0 there. The message goes
  // out even when the clamp left the position where it was.
  Tell(window, code, code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? state->position : 0);
}

void Paint(HWND window, TrackState* state) {
  ControlPaint paint(window, WM_CTLCOLORSTATIC, true);
  const RECT& r = paint.client;
  const bool vertical = Vertical(window);
  const int length = vertical ? r.bottom : r.right;
  const int across = vertical ? r.right : r.bottom;
  const int margin = 8;
  const int middle = across / 2;
  RECT channel = vertical ? RECT{middle - 2, margin, middle + 2, length - margin}
                          : RECT{margin, middle - 2, length - margin, middle + 2};
  DrawEdge(paint.dc, &channel, EDGE_SUNKEN, BF_RECT);
  // At least 1, since an empty range (minimum equal to maximum) would otherwise make place()
  // divide by zero.
  const int span = std::max(1, state->maximum - state->minimum);
  const int travel = length - 2 * margin;
  auto place = [&](int value) {
    // For a length of 216 the travel is 200, so in the range 0..100 the value 25 lands at 8 + 200
    // * 25 / 100 = 58. The product is taken in 64 bits because a wide range could overflow an int.
    return margin + static_cast<int>(static_cast<long long>(travel) * (value - state->minimum) / span);
  };
  if ((GetWindowLongW(window, GWL_STYLE) & TBS_NOTICKS) == 0 && state->tic_frequency > 0) {
    const COLORREF tic = GetSysColor(COLOR_BTNSHADOW);
    for (int v = state->minimum; v <= state->maximum; v += state->tic_frequency) {
      const int at = place(v);
      FillSolid(paint.dc, vertical ? RECT{across - 5, at, across - 2, at + 1} : RECT{at, across - 5, at + 1, across - 2}, tic);
      // Checked after the first tic is drawn: a range of more than 200 steps shows the tic at the
      // minimum and no others. 0..1000 with a frequency of 1 stops there, with a frequency of 5 it
      // draws them all.
      if (state->maximum - state->minimum > 200 * state->tic_frequency) break;
    }
  }
  const int at = place(state->position);
  // Reaches 4 pixels before the position and 5 past it, which the margin of 8 keeps within the
  // client area at both ends.
  RECT thumb = vertical ? RECT{middle - 8, at - 4, middle + 8, at + 5} : RECT{at - 4, middle - 8, at + 5, middle + 8};
  DrawButtonFace(paint.dc, thumb, false, false);
}

LRESULT CALLBACK TrackbarProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    MakeState<TrackState>(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* state = StateOf<TrackState>(window);
  // The cases below use the state unchecked, so a message that comes before WM_NCCREATE has made
  // it must leave here.
  if (state == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  auto clamp = [state] { state->position = std::clamp(state->position, state->minimum, state->maximum); };
  switch (message) {
    case TBM_GETPOS:
      return state->position;
    // A position set by the program is clamped but not reported; only Move and kScrollDrag tell
    // the parent.
    case TBM_SETPOS:
      state->position = static_cast<int>(lparam);
      clamp();
      return 0;
    case TBM_GETRANGEMIN:
      return state->minimum;
    case TBM_GETRANGEMAX:
      return state->maximum;
    case TBM_SETRANGE:
      // The limits are packed as signed 16-bit halves. Without the SHORT cast a minimum of -10
      // (0xFFF6) would read as 65526. TBM_SETRANGEMIN and TBM_SETRANGEMAX take a whole int
      // instead.
      state->minimum = static_cast<SHORT>(LOWORD(lparam));
      state->maximum = static_cast<SHORT>(HIWORD(lparam));
      clamp();
      return 0;
    case TBM_SETRANGEMIN:
      state->minimum = static_cast<int>(lparam);
      clamp();
      return 0;
    case TBM_SETRANGEMAX:
      state->maximum = static_cast<int>(lparam);
      clamp();
      return 0;
    case TBM_SETPAGESIZE: {
      const int old = state->page;
      state->page = static_cast<int>(lparam);
      return old;
    }
    case TBM_GETPAGESIZE:
      return state->page;
    case TBM_SETLINESIZE: {
      const int old = state->line;
      state->line = static_cast<int>(lparam);
      return old;
    }
    case TBM_GETLINESIZE:
      return state->line;
    case TBM_SETTICFREQ:
      state->tic_frequency = static_cast<int>(wparam);
      return 0;
    case TBM_SETTIC:
      if (static_cast<int>(lparam) < state->minimum || static_cast<int>(lparam) > state->maximum) return FALSE;
      state->tics.push_back(static_cast<int>(lparam));
      return TRUE;
    case TBM_CLEARTICS:
      state->tics.clear();
      return 0;
    case TBM_GETNUMTICS:
      if ((GetWindowLongW(window, GWL_STYLE) & TBS_NOTICKS) != 0) return 0;
      // The tics at the two ends are not in the list but count: after three TBM_SETTIC the answer
      // is 5.
      return static_cast<LRESULT>(state->tics.size()) + 2;
    case TBM_GETTIC:
      return static_cast<size_t>(wparam) < state->tics.size() ? state->tics[wparam] : -1;
    case TBM_SETSEL:
      state->selection_start = static_cast<SHORT>(LOWORD(lparam));
      state->selection_end = static_cast<SHORT>(HIWORD(lparam));
      return 0;
    case TBM_SETSELSTART:
      state->selection_start = static_cast<int>(lparam);
      return 0;
    case TBM_SETSELEND:
      state->selection_end = static_cast<int>(lparam);
      return 0;
    case TBM_GETSELSTART:
      return state->selection_start;
    case TBM_GETSELEND:
      return state->selection_end;
    case TBM_CLEARSEL:
      state->selection_start = state->selection_end = 0;
      return 0;
    case TBM_SETBUDDY: {
      // A reference, so the same lines swap either side and answer the buddy that was there
      // before.
      HWND& slot = wparam != 0 ? state->buddy_left : state->buddy_right;
      HWND old = slot;
      slot = reinterpret_cast<HWND>(lparam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TBM_GETBUDDY:
      return reinterpret_cast<LRESULT>(wparam != 0 ? state->buddy_left : state->buddy_right);
    // Plays a whole drag in one message, with the target in wparam: the parent gets TB_THUMBTRACK,
    // TB_THUMBPOSITION and TB_ENDTRACK in that order. A disabled trackbar refuses before it takes
    // the focus or moves.
    case kScrollDrag:
      if (!IsWindowEnabled(window)) return FALSE;
      SetFocus(window);
      Move(window, state, static_cast<int>(wparam), TB_THUMBTRACK);
      Move(window, state, static_cast<int>(wparam), TB_THUMBPOSITION);
      Tell(window, TB_ENDTRACK, 0);
      return TRUE;
    // No TB_ENDTRACK here: a key held down repeats this message, and the one WM_KEYUP closes the
    // whole run of steps.
    case WM_KEYDOWN:
      switch (wparam) {
        case VK_RIGHT:
        case VK_DOWN:
          Move(window, state, state->position + state->line, TB_LINEDOWN);
          return 0;
        case VK_LEFT:
        case VK_UP:
          Move(window, state, state->position - state->line, TB_LINEUP);
          return 0;
        case VK_NEXT:
          Move(window, state, state->position + state->page, TB_PAGEDOWN);
          return 0;
        case VK_PRIOR:
          Move(window, state, state->position - state->page, TB_PAGEUP);
          return 0;
        case VK_HOME:
          Move(window, state, state->minimum, TB_TOP);
          return 0;
        case VK_END:
          Move(window, state, state->maximum, TB_BOTTOM);
          return 0;
        default:
          return 0;
      }
    case WM_KEYUP:
      // Must name the same keys as WM_KEYDOWN; a key missing here would step without ever sending
      // its TB_ENDTRACK.
      if (wparam == VK_RIGHT || wparam == VK_DOWN || wparam == VK_LEFT || wparam == VK_UP ||
          wparam == VK_NEXT || wparam == VK_PRIOR || wparam == VK_HOME || wparam == VK_END)
        Tell(window, TB_ENDTRACK, 0);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would take the arrow keys to move the focus between its controls.
      return DLGC_WANTARROWS;
    case WM_PAINT:
      Paint(window, state);
      return 0;
    default:
      return ControlDefault(window, message, wparam, lparam);
  }
}

const SystemClass g_class(TRACKBAR_CLASSW, TrackbarProc, 0, COLOR_BTNFACE, CS_DBLCLKS);

}  // namespace
}  // namespace plat::ui
