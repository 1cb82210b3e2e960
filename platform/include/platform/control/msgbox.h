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
// beyond the queue answer their default button.
VORN_API void QueueMessageBoxAnswer(int answer);
// Every box shown since the last reset or clear, oldest first.
VORN_API std::vector<MessageBoxCall> MessageBoxCalls();
VORN_API void ClearMessageBoxCalls();

}  // namespace ctl
