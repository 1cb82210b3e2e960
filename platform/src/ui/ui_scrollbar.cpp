// The scroll bar class and the scroll functions (SB_CTL for scroll bar
// controls, SB_HORZ and SB_VERT for a window's own bars). A scroll bar
// does not move on the user's act: it tells its parent (WM_HSCROLL or
// WM_VSCROLL with the scroll bar as lParam), which sets the new position.
#include "ui_window.h"

#include <algorithm>

namespace plat::ui {
namespace {

// Keeps one SCROLLINFO record for each scroll bar and lets the window procedure and the exported
// scroll functions work on it. Every write goes through Apply, which fits page and position to the
// range, and Fill hands values out by mask. Clicks, keys and drags leave the position alone: Tell
// sends a code to the parent, and the position changes only when a set message or set function
// comes back. InfoOf chooses between a control's own state and the two bars stored with a window,
// so the exported functions serve both kinds.
struct ScrollState : ControlState {
  SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
};

// The last position at which a full page still fits: range 0 to 100 with page 10 gives 91. The max
// matters when a later, smaller range leaves an old page larger than the range: page 101 with
// range 0 to 9 would give -91, and the clamp in Apply needs a bound no lower than nMin.
int Highest(const SCROLLINFO& info) {
  return info.nPage == 0 ? info.nMax : std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1);
}

// Applies the parts of `in` that its mask names; answers the position.
int Apply(SCROLLINFO& info, const SCROLLINFO& in) {
  // The order counts: the page is capped against the range just set, and the position is clamped
  // against both. A maximum below the minimum collapses the range to the single value nMin.
  if ((in.fMask & SIF_RANGE) != 0) {
    info.nMin = in.nMin;
    info.nMax = std::max(in.nMin, in.nMax);
  }
  if ((in.fMask & SIF_PAGE) != 0)
    info.nPage = std::min<UINT>(in.nPage, static_cast<UINT>(info.nMax - info.nMin + 1));
  if ((in.fMask & SIF_POS) != 0) info.nPos = in.nPos;
  // Runs whatever the mask says, because a new range or page alone can push the old position out.
  // With range 0 to 100 and page 10, a position of 95 becomes 91.
  info.nPos = std::clamp(info.nPos, info.nMin, Highest(info));
  return info.nPos;
}

// Writes only the fields named by the caller's own fMask; the others keep what the caller had in
// them.
void Fill(const SCROLLINFO& info, SCROLLINFO* out) {
  if ((out->fMask & SIF_RANGE) != 0) {
    out->nMin = info.nMin;
    out->nMax = info.nMax;
  }
  if ((out->fMask & SIF_PAGE) != 0) out->nPage = info.nPage;
  if ((out->fMask & SIF_POS) != 0) out->nPos = info.nPos;
  if ((out->fMask & SIF_TRACKPOS) != 0) out->nTrackPos = info.nTrackPos;
}

// SBS_HORZ is zero, so a horizontal bar shows only as the absence of SBS_VERT.
bool Vertical(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & SBS_VERT) != 0; }

// The position travels in the high word and is cut to 16 bits, so 70000 arrives as 4464.
// SendMessageW returns after the parent has handled the notice, so the parent may already have
// changed the record by then.
void Tell(HWND window, WORD code, int position) {
  SendMessageW(GetParent(window), Vertical(window) ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(code, static_cast<WORD>(position)), reinterpret_cast<LPARAM>(window));
}

void Paint(HWND window, ScrollState* state) {
  ControlPaint paint(window, WM_CTLCOLORSCROLLBAR, false);
  const RECT& r = paint.client;
  FillRect(paint.dc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
  const bool vertical = Vertical(window);
  const int length = vertical ? r.bottom : r.right;
  // Arrows are square until the bar gets too short for two of them; then each takes half. A bar 20
  // long and 16 thick gets arrows of 10.
  const int arrow = std::min<int>(vertical ? r.right : r.bottom, length / 2);
  RECT first = vertical ? RECT{0, 0, r.right, arrow} : RECT{0, 0, arrow, r.bottom};
  RECT last = vertical ? RECT{0, r.bottom - arrow, r.right, r.bottom} : RECT{r.right - arrow, 0, r.right, r.bottom};
  DrawButtonFace(paint.dc, first, false, false);
  DrawButtonFace(paint.dc, last, false, false);
  DrawArrow(paint.dc, first, vertical ? 0 : 2, paint.enabled);
  DrawArrow(paint.dc, last, vertical ? 1 : 3, paint.enabled);
  const auto& info = state->info;
  const int track = length - 2 * arrow;
  const int range = info.nMax - info.nMin + 1;
  // The thumb is at least 8 pixels long, so a shorter track has no room for it. The range test
  // also guards the division below.
  if (track <= 8 || range <= 0) return;
  // The thumb takes the page's share of the track: track 168, page 10 and range 101 give 16.
  // Without a page it is as long as an arrow. The product is 64-bit because track times page can
  // exceed an int.
  const int thumb = std::max(8, info.nPage == 0 ? arrow : static_cast<int>(static_cast<long long>(track) * info.nPage / range));
  const int travel = std::max(1, Highest(info) - info.nMin);
  // Maps nMin to the end of the first arrow and the highest position to the start of the last one.
  // With length 200, arrow 16 and thumb 16, position 91 of 91 gives 16 + 152 = 168, and the thumb
  // ends at 184. Travel is at least 1 so that a page filling the range does not divide by zero.
  const int at = arrow + static_cast<int>(static_cast<long long>(track - thumb) * (info.nPos - info.nMin) / travel);
  RECT box = vertical ? RECT{0, at, r.right, at + thumb} : RECT{at, 0, at + thumb, r.bottom};
  DrawButtonFace(paint.dc, box, false, false);
}

LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    MakeState<ScrollState>(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // The state is made at WM_NCCREATE, so a message that finds none gets the default handling.
  auto* state = StateOf<ScrollState>(window);
  if (state == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  auto& info = state->info;
  switch (message) {
    case SBM_SETPOS: {
      const int old = info.nPos;
      SCROLLINFO in{sizeof in, SIF_POS, 0, 0, 0, static_cast<int>(wparam), 0};
      Apply(info, in);
      return old;
    }
    case SBM_GETPOS:
      return info.nPos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      const int old = info.nPos;
      SCROLLINFO in{sizeof in, SIF_RANGE, static_cast<int>(wparam), static_cast<int>(lparam), 0, 0, 0};
      Apply(info, in);
      // Answers the old position only if the new range moved it: position 50 with a new range of 0
      // to 20 becomes 20 and answers 50.
      return info.nPos != old ? old : 0;
    }
    case SBM_GETRANGE:
      if (wparam != 0) *reinterpret_cast<LPINT>(wparam) = info.nMin;
      if (lparam != 0) *reinterpret_cast<LPINT>(lparam) = info.nMax;
      return 0;
    case SBM_SETSCROLLINFO: {
      const auto* in = reinterpret_cast<const SCROLLINFO*>(lparam);
      if (in == nullptr || in->cbSize < sizeof(SCROLLINFO)) return info.nPos;
      return Apply(info, *in);
    }
    case SBM_GETSCROLLINFO: {
      auto* out = reinterpret_cast<SCROLLINFO*>(lparam);
      if (out == nullptr || out->cbSize < sizeof(SCROLLINFO)) return FALSE;
      Fill(info, out);
      return TRUE;
    }
    case kScrollDrag: {
      const int target = std::clamp(static_cast<int>(wparam), info.nMin, Highest(info));
      // Stored before the notices, so a parent can read the full 32-bit value with SIF_TRACKPOS
      // while handling them. nPos stays as it was until the parent sets it.
      info.nTrackPos = target;
      Tell(window, SB_THUMBTRACK, target);
      Tell(window, SB_THUMBPOSITION, target);
      Tell(window, SB_ENDSCROLL, 0);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(window)) return 0;
      RECT client;
      GetClientRect(window, &client);
      const bool vertical = Vertical(window);
      const int at = vertical ? GET_Y_LPARAM(lparam) : GET_X_LPARAM(lparam);
      const int length = vertical ? client.bottom : client.right;
      const int arrow = std::min<int>(vertical ? client.right : client.bottom, length / 2);
      // Sorts the click by place along the bar. With length 200 and arrow 16, 0 to 15 is line up,
      // 16 to 99 page up, 100 to 183 page down and the rest line down. The left and right codes
      // share these values, so horizontal bars need no others.
      WORD code = SB_PAGEDOWN;
      if (at < arrow) {
        code = SB_LINEUP;
      } else if (at >= length - arrow) {
        code = SB_LINEDOWN;
      } else if (at < length / 2) {
        code = SB_PAGEUP;
      }
      Tell(window, code, 0);
      Tell(window, SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_KEYDOWN: {
      // 0xFFFF marks a key that has no scroll code; such a key is swallowed without telling the
      // parent.
      WORD code = 0xFFFF;
      if (wparam == VK_UP || wparam == VK_LEFT) code = SB_LINEUP;
      if (wparam == VK_DOWN || wparam == VK_RIGHT) code = SB_LINEDOWN;
      if (wparam == VK_PRIOR) code = SB_PAGEUP;
      if (wparam == VK_NEXT) code = SB_PAGEDOWN;
      if (wparam == VK_HOME) code = SB_TOP;
      if (wparam == VK_END) code = SB_BOTTOM;
      if (code != 0xFFFF) {
        Tell(window, code, 0);
        Tell(window, SB_ENDSCROLL, 0);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      // Keeps the dialog manager from using the arrow keys to move the focus, so they reach
      // WM_KEYDOWN above.
      return DLGC_WANTARROWS;
    case WM_PAINT:
      Paint(window, state);
      return 0;
    default:
      return ControlDefault(window, message, wparam, lparam);
  }
}

const SystemClass g_class(u"ScrollBar", ScrollBarProc, 0, COLOR_SCROLLBAR, CS_DBLCLKS | CS_PARENTDC);

// The record a window's own bar (SB_HORZ, SB_VERT) or a scroll bar
// control's keeps.
SCROLLINFO* InfoOf(HWND window, int bar) {
  if (bar == SB_CTL) {
    auto* state = StateOf<ScrollState>(window);
    return state != nullptr ? &state->info : nullptr;
  }
  auto found = Peek(window);
  // SB_HORZ is 0 and SB_VERT is 1, so they index the array directly; other values must be refused
  // before that.
  if (found == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
  return &found->bars[bar];
}

}  // namespace
}  // namespace plat::ui

using namespace plat::ui;

extern "C" {

// Answers the position after clamping, which may differ from the one asked for. A missing bar is
// reported ahead of a bad structure.
int WINAPI SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL) {
  SCROLLINFO* target = InfoOf(window, bar);
  if (target == nullptr || info == nullptr || info->cbSize < sizeof(SCROLLINFO)) {
    SetLastError(target == nullptr ? ERROR_NO_SCROLLBARS : ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Apply(*target, *info);
}

BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  const SCROLLINFO* source = InfoOf(window, bar);
  if (source == nullptr || info == nullptr || info->cbSize < sizeof(SCROLLINFO)) {
    SetLastError(source == nullptr ? ERROR_NO_SCROLLBARS : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Fill(*source, info);
  return TRUE;
}

int WINAPI SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  const SCROLLINFO* now = InfoOf(window, bar);
  if (now == nullptr) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return 0;
  }
  // Must be read before the set call, since `now` points at the live record and not at a copy.
  const int old = now->nPos;
  SCROLLINFO in{sizeof in, SIF_POS, 0, 0, 0, position, 0};
  SetScrollInfo(window, bar, &in, redraw);
  return old;
}

int WINAPI GetScrollPos(HWND window, int bar) {
  const SCROLLINFO* now = InfoOf(window, bar);
  if (now == nullptr) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return 0;
  }
  return now->nPos;
}

BOOL WINAPI SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
  // The widest spread accepted is 65534: 0 to 65534 passes and 0 to 65535 fails.
  if (InfoOf(window, bar) == nullptr || maximum - minimum > 0x7FFF * 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SCROLLINFO in{sizeof in, SIF_RANGE, minimum, maximum, 0, 0, 0};
  SetScrollInfo(window, bar, &in, redraw);
  return TRUE;
}

BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum) {
  const SCROLLINFO* now = InfoOf(window, bar);
  if (now == nullptr || minimum == nullptr || maximum == nullptr) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return FALSE;
  }
  *minimum = now->nMin;
  *maximum = now->nMax;
  return TRUE;
}

}  // extern "C"
