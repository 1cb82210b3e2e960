// The up-down class: two arrows that step a position within a range,
// showing it in a buddy window (UDS_SETBUDDYINT) and telling the parent
// first with UDN_DELTAPOS (an answer other than 0 refuses the step), then
// with WM_VSCROLL (WM_HSCROLL for UDS_HORZ) SB_THUMBPOSITION and, when the
// arrow is released, SB_ENDSCROLL.
#include "ui_window.h"

#include <algorithm>

namespace plat::ui {
namespace {

// Steps a number when one half of the control is clicked or an arrow key is pressed. UpDownProc
// creates an UpDownState at WM_NCCREATE and works on it for the messages that follow. Clicks and
// keys go to Step, which takes in text typed into the buddy, asks the parent, moves the position,
// rewrites the buddy and reports the result. Format and ReadBuddy translate between number and
// text and have to agree on base and separators. The range may run in either direction, so its two
// ends are sorted before they serve as limits.
constexpr int kArrowWidth = 17;

struct UpDownState : ControlState {
  int minimum = 100;  // the reference page's default range runs from 100 down to 0
  int maximum = 0;
  int position = 0;
  int base = 10;
  HWND buddy = nullptr;
  // Must hold at least one entry, because Step reads front() without a check; UDM_SETACCEL refuses
  // an empty table for that reason.
  std::vector<UDACCEL> accel{{0, 1}};
};

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

// std::clamp needs its low bound first, so the ends are sorted here; the default range of 100 down
// to 0 clamps to 0..100.
int Clamp(const UpDownState* state, int value) {
  return std::clamp(value, std::min(state->minimum, state->maximum), std::max(state->minimum, state->maximum));
}

std::u16string Format(const UpDownState* state, int value, bool separators) {
  std::u16string digits;
  const bool negative = value < 0;
  // Widening to long long before negating keeps the smallest int from overflowing.
  unsigned long long magnitude = negative ? -static_cast<long long>(value) : value;
  if (state->base == 16) {
    // The loop runs once even for zero, so 0 becomes "0x0" and not a bare prefix.
    do {
      const int d = static_cast<int>(magnitude % 16);
      digits.insert(digits.begin(), static_cast<char16_t>(d < 10 ? u'0' + d : u'A' + d - 10));
      magnitude /= 16;
    } while (magnitude != 0);
    return u"0x" + digits;
  }
  int count = 0;
  do {
    // Digits are added from the right, and the comma goes in just before a further digit: 1234567
    // gives 1,234,567, while 123 gets no leading comma.
    if (separators && count > 0 && count % 3 == 0) digits.insert(digits.begin(), u',');
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
    ++count;
  } while (magnitude != 0);
  return negative ? u"-" + digits : digits;
}

// The buddy's text as a number (separators allowed); false when it is none.
bool ReadBuddy(const UpDownState* state, int* value) {
  // *value is written only on success, so a caller's starting value survives each failing return.
  if (state->buddy == nullptr) return false;
  std::u16string text = TextOf(state->buddy);
  long long number = 0;
  bool negative = false;
  size_t i = 0;
  bool hex = state->base == 16;
  // The prefix is skipped only when something follows it; a bare "0x" fails later, because x is
  // not a digit.
  if (hex && text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) i = 2;
  if (!hex && i < text.size() && text[i] == u'-') negative = true, ++i;
  // Remembers where the digits should begin, after a prefix or sign, so that empty text and a lone
  // "-" are refused below.
  const size_t start = i;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    int d = -1;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    if (c == u',' && !hex) continue;
    if (d < 0) return false;
    number = number * state->base + d;
    // Testing after each digit keeps the long long far from overflow, however long the text is.
    if (number > 0x7FFFFFFF) return false;
  }
  if (i == start) return false;
  *value = static_cast<int>(negative ? -number : number);
  return true;
}

// Does nothing without UDS_SETBUDDYINT or a buddy, so callers may call it after a change without
// checking first.
void ShowInBuddy(HWND window, UpDownState* state) {
  if ((StyleOf(window) & UDS_SETBUDDYINT) == 0 || state->buddy == nullptr) return;
  const bool separators = (StyleOf(window) & UDS_NOTHOUSANDS) == 0;
  SetWindowTextW(state->buddy, Format(state, state->position, separators).c_str());
}

void Attach(HWND window, UpDownState* state, HWND buddy) {
  // Stored before the alignment test, so a buddy without an alignment style is still used for its
  // text, and a null buddy detaches the old one.
  state->buddy = buddy;
  const DWORD style = StyleOf(window);
  if (buddy == nullptr || (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) == 0) return;
  // The arrows take the buddy's height and the edge it names; the buddy
  // gives up that width.
  RECT place;
  GetWindowRect(buddy, &place);
  // GetWindowRect answers in screen coordinates, but MoveWindow expects those of the parent's
  // client area.
  POINT origin{place.left, place.top};
  ScreenToClient(GetParent(buddy), &origin);
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  const bool right = (style & UDS_ALIGNRIGHT) != 0;
  // With a buddy at x 10 and 100 wide, right alignment leaves it 83 wide at 10 and puts the arrows
  // at 93; left alignment moves it to 27 with the arrows at 10.
  MoveWindow(buddy, right ? origin.x : origin.x + kArrowWidth, origin.y, width - kArrowWidth, height, TRUE);
  MoveWindow(window, right ? origin.x + width - kArrowWidth : origin.x, origin.y, kArrowWidth, height, TRUE);
}

void Step(HWND window, UpDownState* state, int direction) {
  int current = state->position;
  // A number typed into the buddy since the last step becomes the starting point, clamped to the
  // range; unreadable text leaves the stored position in use.
  if ((StyleOf(window) & UDS_SETBUDDYINT) != 0 && ReadBuddy(state, &current))
    state->position = Clamp(state, current);
  // "Up" runs toward the maximum, whichever way the range goes.
  const int toward = state->maximum >= state->minimum ? 1 : -1;
  NMUPDOWN change{};
  change.iPos = state->position;
  // With the default range, toward is -1, so an up step with increment 1 asks for -1.
  change.iDelta = direction * toward * static_cast<int>(state->accel.front().nInc);
  if (NotifyParent(window, &change.hdr, UDN_DELTAPOS) != 0) return;
  // The delta is read back from the structure after the notification, so a parent that changed
  // iDelta decides how far the step goes.
  int target = state->position + change.iDelta;
  const int low = std::min(state->minimum, state->maximum);
  const int high = std::max(state->minimum, state->maximum);
  if ((StyleOf(window) & UDS_WRAP) != 0) {
    // Wrapping lands on the opposite end and does not carry the excess: in 0..10, a step of 5 from
    // 8 gives 0, not 2.
    if (target > high) target = low;
    if (target < low) target = high;
  }
  state->position = std::clamp(target, low, high);
  ShowInBuddy(window, state);
  const UINT message = (StyleOf(window) & UDS_HORZ) != 0 ? WM_HSCROLL : WM_VSCROLL;
  // The position shares wParam with the scroll code, so just its low 16 bits reach the parent
  // here.
  SendMessageW(GetParent(window), message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(state->position)),
               reinterpret_cast<LPARAM>(window));
  SendMessageW(GetParent(window), message, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(state->position)),
               reinterpret_cast<LPARAM>(window));
}

void Paint(HWND window) {
  ControlPaint paint(window, WM_CTLCOLORSTATIC, true);
  const RECT& r = paint.client;
  const bool horizontal = (StyleOf(window) & UDS_HORZ) != 0;
  // Integer division gives an odd pixel to the second half: a width of 17 splits into 8 and 9.
  // WM_LBUTTONDOWN divides the client area the same way, and the two must stay in step.
  RECT first = horizontal ? RECT{0, 0, r.right / 2, r.bottom} : RECT{0, 0, r.right, r.bottom / 2};
  RECT second = horizontal ? RECT{r.right / 2, 0, r.right, r.bottom} : RECT{0, r.bottom / 2, r.right, r.bottom};
  DrawButtonFace(paint.dc, first, false, false);
  DrawButtonFace(paint.dc, second, false, false);
  DrawArrow(paint.dc, first, horizontal ? 2 : 0, paint.enabled);
  DrawArrow(paint.dc, second, horizontal ? 3 : 1, paint.enabled);
}

LRESULT CALLBACK UpDownProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // The state has to exist before WM_CREATE, which may attach a buddy; messages that arrive
    // without a state go to DefWindowProcW.
    MakeState<UpDownState>(window);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* state = StateOf<UpDownState>(window);
  if (state == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_CREATE:
      // CreateWindowExW lists a child with its siblings before sending WM_CREATE, so the previous
      // sibling is normally the control created just before this one.
      if ((StyleOf(window) & UDS_AUTOBUDDY) != 0) Attach(window, state, GetWindow(window, GW_HWNDPREV));
      return 0;
    case UDM_SETRANGE:
      // The low word is the maximum and the high word the minimum, and the SHORT casts restore the
      // sign: 0xFFFF becomes -1.
      state->maximum = static_cast<SHORT>(LOWORD(lparam));
      state->minimum = static_cast<SHORT>(HIWORD(lparam));
      state->position = Clamp(state, state->position);
      return 0;
    case UDM_GETRANGE:
      return MAKELRESULT(static_cast<WORD>(state->maximum), static_cast<WORD>(state->minimum));
    case UDM_SETRANGE32:
      state->minimum = static_cast<int>(wparam);
      state->maximum = static_cast<int>(lparam);
      state->position = Clamp(state, state->position);
      return 0;
    case UDM_GETRANGE32:
      if (wparam != 0) *reinterpret_cast<int*>(wparam) = state->minimum;
      if (lparam != 0) *reinterpret_cast<int*>(lparam) = state->maximum;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = state->position;
      // The 16-bit message carries a signed low word, so it is sign-extended before clamping; the
      // 32-bit one uses the value as it comes.
      const int wanted = message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lparam)) : static_cast<int>(lparam);
      state->position = Clamp(state, wanted);
      ShowInBuddy(window, state);
      return message == UDM_SETPOS ? static_cast<WORD>(old) : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool error = false;
      if ((StyleOf(window) & UDS_SETBUDDYINT) != 0 && state->buddy != nullptr) {
        int value = 0;
        // Comparing the value with its clamped self tests that it is in range; text outside the
        // range is reported as an error and leaves the stored position alone.
        if (ReadBuddy(state, &value) && value == Clamp(state, value)) {
          state->position = value;
        } else {
          error = true;
        }
      }
      // The 32-bit form reports the error through an optional BOOL, the 16-bit form in the high
      // word of the result.
      if (message == UDM_GETPOS32) {
        if (lparam != 0) *reinterpret_cast<BOOL*>(lparam) = error ? TRUE : FALSE;
        return state->position;
      }
      return MAKELRESULT(static_cast<WORD>(state->position), error ? 1 : 0);
    }
    case UDM_SETBUDDY: {
      HWND old = state->buddy;
      Attach(window, state, reinterpret_cast<HWND>(wparam));
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(state->buddy);
    case UDM_SETBASE: {
      // Returning 0 marks a refused base, since a stored base is 10 or 16.
      if (wparam != 10 && wparam != 16) return 0;
      const int old = state->base;
      state->base = static_cast<int>(wparam);
      // Rewrites the buddy in the new base at once: 255 turns into 0xFF.
      ShowInBuddy(window, state);
      return old;
    }
    case UDM_GETBASE:
      return state->base;
    case UDM_SETACCEL: {
      const auto* accel = reinterpret_cast<const UDACCEL*>(lparam);
      if (wparam == 0 || accel == nullptr) return FALSE;
      // Copies the entries, so the caller's array is not needed after the message.
      state->accel.assign(accel, accel + wparam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* out = reinterpret_cast<UDACCEL*>(lparam);
      const size_t count = std::min<size_t>(wparam, state->accel.size());
      if (out != nullptr) std::copy_n(state->accel.begin(), count, out);
      // Returns the full count even if fewer entries were copied, so a caller can pass a null
      // pointer first to learn the size.
      return static_cast<LRESULT>(state->accel.size());
    }
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(window)) return 0;
      RECT client;
      GetClientRect(window, &client);
      const bool horizontal = (StyleOf(window) & UDS_HORZ) != 0;
      const bool first_half = horizontal ? GET_X_LPARAM(lparam) < client.right / 2
                                         : GET_Y_LPARAM(lparam) < client.bottom / 2;
      // The top (left) arrow steps up for a vertical control, down for a
      // horizontal one.
      Step(window, state, horizontal ? (first_half ? -1 : 1) : (first_half ? 1 : -1));
      return 0;
    }
    case WM_KEYDOWN:
      if ((StyleOf(window) & UDS_ARROWKEYS) != 0 && (wparam == VK_UP || wparam == VK_DOWN))
        Step(window, state, wparam == VK_UP ? 1 : -1);
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    default:
      return ControlDefault(window, message, wparam, lparam);
  }
}

const SystemClass g_class(UPDOWN_CLASSW, UpDownProc, 0, COLOR_BTNFACE);

}  // namespace
}  // namespace plat::ui
