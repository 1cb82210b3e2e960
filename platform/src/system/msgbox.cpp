// Message boxes without a screen: each box is recorded, and answered from
// the control side's queue or by its default button. Nobody reads a box
// here, so a caller that asks the same question again and again (a write
// retried for as long as the answer is OK) would never hear anything else:
// after a few unscripted repeats the box answers the button that stops.
#include <platform/control.h>

#include "system/codepage_text.h"
#include "system/state.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <span>

namespace {

// The title a box gets when the caller gives none.
constexpr char16_t kDefaultCaption[] = u"Error";

// Unscripted repeats of one box answered by the default button; the next
// gets the stopping answer.
constexpr int kRepeatsAnswered = 8;

struct MessageBoxState {
  std::deque<int> answers;
  std::deque<ctl::MessageBoxCall> calls;  // the latest ctl::kMessageBoxCallsKept
  int repeats = 0;                        // unscripted showings of the last box
};

std::mutex g_lock;
MessageBoxState g_state;

const plat::ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  g_state = MessageBoxState{};
});

// The buttons of each button set, left to right.
constexpr int kOk[] = {IDOK};
constexpr int kOkCancel[] = {IDOK, IDCANCEL};
constexpr int kAbortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
constexpr int kYesNoCancel[] = {IDYES, IDNO, IDCANCEL};
constexpr int kYesNo[] = {IDYES, IDNO};
constexpr int kRetryCancel[] = {IDRETRY, IDCANCEL};
constexpr int kCancelTryContinue[] = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
constexpr std::span<const int> kButtonSets[] = {
    kOk, kOkCancel, kAbortRetryIgnore, kYesNoCancel, kYesNo, kRetryCancel, kCancelTryContinue};

// The button that stops what the box asks about: Cancel, Abort or No.
int StoppingAnswer(std::span<const int> buttons) {
  for (int stop : {IDCANCEL, IDABORT, IDNO}) {
    if (std::find(buttons.begin(), buttons.end(), stop) != buttons.end()) return stop;
  }
  return buttons[0];
}

bool SameBox(const ctl::MessageBoxCall& call, HWND owner, const std::u16string& text,
             const std::u16string& caption, UINT type) {
  return call.owner == owner && call.type == type && call.text == text && call.caption == caption;
}

// What pressing Enter answers: the default button, or the first button
// when the default names none of the set (or the Help button, which closes
// no box).
int DefaultAnswer(std::span<const int> buttons, UINT type) {
  size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons[0];
}

int Show(HWND owner, std::u16string text, std::u16string caption, UINT type) {
  size_t set = type & MB_TYPEMASK;
  if (set >= std::size(kButtonSets)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard guard(g_lock);
  int answer = DefaultAnswer(kButtonSets[set], type);
  if (!g_state.answers.empty()) {
    answer = g_state.answers.front();
    g_state.answers.pop_front();
    g_state.repeats = 0;
  } else {
    const bool again =
        !g_state.calls.empty() && SameBox(g_state.calls.back(), owner, text, caption, type);
    g_state.repeats = again ? g_state.repeats + 1 : 1;
    if (g_state.repeats > kRepeatsAnswered) answer = StoppingAnswer(kButtonSets[set]);
  }
  if (g_state.calls.size() == ctl::kMessageBoxCallsKept) g_state.calls.pop_front();
  g_state.calls.push_back(
      ctl::MessageBoxCall{owner, std::move(text), std::move(caption), type, answer});
  return answer;
}

}  // namespace

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return Show(owner, text != nullptr ? text : u"", caption != nullptr ? caption : kDefaultCaption,
              type);
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return Show(owner, text != nullptr ? plat::AnsiToWide(text) : u"",
              caption != nullptr ? plat::AnsiToWide(caption) : kDefaultCaption, type);
}

namespace ctl {

void QueueMessageBoxAnswer(int answer) {
  std::lock_guard guard(g_lock);
  g_state.answers.push_back(answer);
}

std::vector<MessageBoxCall> MessageBoxCalls() {
  std::lock_guard guard(g_lock);
  return {g_state.calls.begin(), g_state.calls.end()};
}

void ClearMessageBoxCalls() {
  std::lock_guard guard(g_lock);
  g_state.calls.clear();
}

}  // namespace ctl
