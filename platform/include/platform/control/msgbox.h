// Control side of the message boxes: scripted answers and the record of
// every box shown. ctl::Reset empties both.
#pragma once
#include <platform/win32.h>

#include <string>
#include <vector>

namespace ctl {

struct MessageBoxCall {
  HWND owner;
  std::u16string text;     // the A form's text converted from the ANSI page
  std::u16string caption;  // "Error" for a null caption, as Windows titles it
  UINT type;
  int answer;
};

// Queue the answer of the next unanswered box (IDOK, IDCANCEL, ...). Boxes
// beyond the queue answer their default button, except that the same box
// (owner, text, caption and type) shown more than 8 times in a row without
// a scripted answer then answers the button that stops: Cancel, Abort or
// No, whichever it has (OK for a box of OK alone).
VORN_API void QueueMessageBoxAnswer(int answer);
// The boxes shown since the last reset or clear, oldest first: the latest
// kMessageBoxCallsKept of them.
inline constexpr size_t kMessageBoxCallsKept = 1024;
VORN_API std::vector<MessageBoxCall> MessageBoxCalls();
VORN_API void ClearMessageBoxCalls();

}  // namespace ctl
