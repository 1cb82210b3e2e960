// Messages: sending, the per-thread queues of posted messages and timers,
// the default window procedure, focus and the active window.
#include "ui_window.h"

#include "system/state.h"
#include "system/sync_wait.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>

namespace plat::ui {

// One SetTimer registration, found by the pair (window, id). `due` is an absolute GetTickCount64()
// value; `elapse` is kept so that NextMessage can set the next `due`. A null `procedure` means
// WM_TIMER goes to the window procedure instead.
struct Timer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  ULONGLONG due;
  TIMERPROC procedure;
};

// What one thread owns, created empty on its first lookup. The quit request is a flag beside the
// queue and not a queued message, because it has to come after everything posted.
struct ThreadState {
  std::deque<MSG> posted;
  std::vector<Timer> timers;
  bool quit = false;
  int quit_code = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  std::vector<HWND> modal;
  // Starts at 1 because SetTimer answers 0 for failure.
  UINT_PTR next_timer_id = 1;
};

namespace {

// Guarded by SyncLock(), so that a post or a clock move wakes GetMessageW.
std::map<DWORD, ThreadState> g_threads;

// Forgets the queues, timers, focus and modal stack of every thread; the next StateOf() starts a
// thread afresh. References into the map do not survive this.
const ResetHook g_reset([] {
  std::lock_guard guard(SyncLock());
  g_threads.clear();
});

// Call with SyncLock() held: operator[] inserts an entry for a thread not seen before, so even a
// lookup may change the map.
ThreadState& StateOf(DWORD thread) { return g_threads[thread]; }

// Both bounds are inclusive, and the pair 0, 0 means no filter.
bool InRange(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

// A null filter also lets through thread messages, which have no target; a window filter takes in
// the window's descendants.
bool ForWindow(HWND target, HWND filter) {
  return filter == nullptr || target == filter || IsChild(filter, target);
}

// Takes (or looks at) the next message for the filters, with SyncLock()
// held: posted messages first, then the first due timer.
bool NextMessage(ThreadState& state, MSG* out, HWND window, UINT first, UINT last, bool remove) {
  // The oldest match wins. Messages the filters turn down stay queued in their order.
  for (auto it = state.posted.begin(); it != state.posted.end(); ++it) {
    if (!ForWindow(it->hwnd, window) || !InRange(it->message, first, last)) continue;
    *out = *it;
    if (remove) state.posted.erase(it);
    return true;
  }
  // WM_TIMER is never stored in `posted`: it is made here on demand, so posted messages that match
  // go first. Among due timers the first in the list is taken, not the one longest overdue.
  if (InRange(WM_TIMER, first, last)) {
    const ULONGLONG now = GetTickCount64();
    for (auto& timer : state.timers) {
      if (timer.due > now || !ForWindow(timer.window, window)) continue;
      *out = MSG{timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.procedure),
                 static_cast<DWORD>(now), {0, 0}};
      // Counted from now and not from the old due time, so missed periods merge into one message.
      // With an elapse of 100 and due at 1000, a take at 1350 gives one message and the next due
      // time 1450.
      if (remove) timer.due = now + timer.elapse;
      return true;
    }
  }
  // The filters are not applied to WM_QUIT, but the queue must be wholly empty: a posted message
  // that the filters reject still holds it back. A look without `remove` leaves the flag set.
  if (state.quit && state.posted.empty()) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(state.quit_code), 0, 0, {0, 0}};
    if (remove) state.quit = false;
    return true;
  }
  return false;
}

}  // namespace

// The reference is used after the lock is released. That works because std::map keeps its nodes in
// place when other threads add entries.
ThreadState& CurrentThread() {
  std::lock_guard guard(SyncLock());
  return StateOf(GetCurrentThreadId());
}

HWND FocusWindow() { return CurrentThread().focus; }

void SetActive(HWND window) {
  auto& state = CurrentThread();
  if (state.active == window) return;
  HWND old = state.active;
  // Stored before either message is sent, so a handler that asks for the active window sees the
  // new one, and a handler that activates the same window again returns at once.
  state.active = window;
  if (IsWindow(old)) SendMessageW(old, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(window));
  SendMessageW(window, WM_ACTIVATE, 1, reinterpret_cast<LPARAM>(old));
}

std::vector<HWND> ModalStack() { return CurrentThread().modal; }

void PushModal(HWND window) { CurrentThread().modal.push_back(window); }

// Removes the window wherever it stands in the stack, so modal windows need not end in the reverse
// of their opening order.
void PopModal(HWND window) {
  auto& modal = CurrentThread().modal;
  modal.erase(std::remove(modal.begin(), modal.end(), window), modal.end());
}

// Delivers posted messages until the queue is empty. The round limit ends the loop even if a
// handler posts a new message each time it runs. The lock covers only the take, since handlers may
// post and PostMessageW takes the same lock.
void Pump() {
  MSG message;
  // Timers are left to the caller's own loop: a pump after an act only
  // delivers what the act posted.
  for (int guard = 0; guard < 10000; ++guard) {
    {
      std::lock_guard lock(SyncLock());
      auto& state = StateOf(GetCurrentThreadId());
      if (state.posted.empty()) return;
      message = state.posted.front();
      state.posted.pop_front();
    }
    // The root window is offered the message first for dialog keyboard handling; only what that
    // declines is dispatched. A thread message has no window and is dropped here.
    if (message.hwnd != nullptr && !IsDialogMessageW(GetAncestor(message.hwnd, GA_ROOT), &message))
      DispatchMessageW(&message);
  }
}

// The pump runs whether or not the script succeeded, so its consequences are delivered before the
// caller looks at the result.
bool Act(const std::function<bool()>& script) {
  const bool done = script();
  Pump();
  return done;
}

}  // namespace plat::ui

using namespace plat;
using namespace plat::ui;

extern "C" {

LRESULT WINAPI CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wparam,
                               LPARAM lparam) {
  return procedure != nullptr ? procedure(window, message, wparam, lparam) : 0;
}

// Runs the window procedure directly on the calling thread; nothing is queued, so a sent message
// overtakes those already posted.
LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto found = Get(window);
  if (found == nullptr) return 0;
  return CallWindowProcW(found->proc, window, message, wparam, lparam);
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // With no window the message goes to the caller's own queue; otherwise to the queue of the
  // thread recorded for the window.
  DWORD thread = GetCurrentThreadId();
  if (window != nullptr) {
    auto found = Get(window);
    if (found == nullptr) return FALSE;
    thread = found->thread;
  }
  {
    std::lock_guard guard(SyncLock());
    StateOf(thread).posted.push_back(
        MSG{window, message, wparam, lparam, static_cast<DWORD>(GetTickCount64()), {0, 0}});
  }
  WakeWaiters();
  return TRUE;
}

// The queue is created on demand, so a message can be posted before the thread first looks for
// one.
BOOL WINAPI PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  {
    std::lock_guard guard(SyncLock());
    StateOf(thread_id).posted.push_back(
        MSG{nullptr, message, wparam, lparam, static_cast<DWORD>(GetTickCount64()), {0, 0}});
  }
  WakeWaiters();
  return TRUE;
}

void WINAPI PostQuitMessage(int exit_code) {
  {
    std::lock_guard guard(SyncLock());
    auto& state = StateOf(GetCurrentThreadId());
    // A second call before WM_QUIT is taken replaces the exit code; the quit is still reported
    // once.
    state.quit = true;
    state.quit_code = exit_code;
  }
  WakeWaiters();
}

// One pass without waiting. Without PM_REMOVE the message stays, and a due timer is not moved on,
// so the next call can find the same one.
BOOL WINAPI PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard guard(SyncLock());
  return NextMessage(StateOf(GetCurrentThreadId()), message, window, first, last,
                     (remove & PM_REMOVE) != 0)
             ? TRUE
             : FALSE;
}

BOOL WINAPI GetMessageW(LPMSG message, HWND window, UINT first, UINT last) {
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::unique_lock lock(SyncLock());
  const DWORD me = GetCurrentThreadId();
  // The state is looked up afresh each round because the wait releases the lock, and a reset
  // meanwhile would leave an earlier reference dangling. The loop also makes an early wake
  // harmless.
  while (!NextMessage(StateOf(me), message, window, first, last, true)) {
    // A clock moved by hand wakes the wait; a running one is looked at again
    // every few milliseconds.
    SyncCondition().wait_for(lock, std::chrono::milliseconds(20));
  }
  return message->message == WM_QUIT ? FALSE : TRUE;
}

// Handles keys whose virtual-key code equals their character code. Shift is not consulted, so
// letters come out as capitals. The WM_CHAR joins the end of the queue, behind what is already
// posted.
BOOL WINAPI TranslateMessage(const MSG* message) {
  if (message == nullptr || message->message != WM_KEYDOWN) return FALSE;
  const UINT key = static_cast<UINT>(message->wParam);
  WCHAR c = 0;
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) c = static_cast<WCHAR>(key);
  if (key == VK_SPACE || key == VK_RETURN || key == VK_BACK || key == VK_ESCAPE ||
      key == VK_TAB)
    c = static_cast<WCHAR>(key);
  if (c == 0) return FALSE;
  PostMessageW(message->hwnd, WM_CHAR, c, message->lParam);
  return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* message) {
  if (message == nullptr) return 0;
  // Comes before the window check because a timer made without a window has only its procedure to
  // receive it.
  if (message->message == WM_TIMER && message->lParam != 0) {
    reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER,
                                                 static_cast<UINT_PTR>(message->wParam),
                                                 static_cast<DWORD>(GetTickCount64()));
    return 0;
  }
  if (message->hwnd == nullptr) return 0;
  return SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
}

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  if (window != nullptr && Get(window) == nullptr) return 0;
  // The lower bound keeps a timer from being due at every look: an elapse of 0 becomes 10.
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
  std::lock_guard guard(SyncLock());
  auto& state = StateOf(GetCurrentThreadId());
  // Without a window the caller's id is ignored; the fresh one returned is what KillTimer needs.
  if (window == nullptr) id = state.next_timer_id++;
  const ULONGLONG due = GetTickCount64() + elapse;
  // Setting the same window and id again restarts that timer instead of adding a second.
  for (auto& timer : state.timers) {
    if (timer.window == window && timer.id == id) {
      timer = Timer{window, id, elapse, due, procedure};
      return window != nullptr ? 1 : id;
    }
  }
  state.timers.push_back(Timer{window, id, elapse, due, procedure});
  // Id 0 is allowed for a window's timer, but 0 as an answer means failure, so 1 is returned while
  // the stored id stays 0.
  return window != nullptr ? (id != 0 ? id : 1) : id;
}

// Looks in the calling thread's timers only.
BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
  std::lock_guard guard(SyncLock());
  auto& timers = StateOf(GetCurrentThreadId()).timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it == timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  timers.erase(it);
  return TRUE;
}

LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto found = Peek(window);
  if (found == nullptr) return 0;
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      // A small integer in lpszName is a resource id and not a pointer, so it must not be read as
      // text.
      if (create != nullptr && create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName))
        found->text = create->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      found->text = lparam != 0 ? reinterpret_cast<LPCWSTR>(lparam) : u"";
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lparam);
      // Also keeps the subtraction below from wrapping round at a buffer size of 0.
      if (out == nullptr || wparam == 0) return 0;
      // wparam counts the terminator: for a text of 5 characters and a wparam of 4, 3 are copied
      // and 3 is returned.
      const size_t count = std::min(found->text.size(), static_cast<size_t>(wparam) - 1);
      std::copy_n(found->text.begin(), count, out);
      out[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(found->text.size());
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_NCDESTROY: {
      std::lock_guard guard(SyncLock());
      // Uses the state of the window's own thread, which may not be the caller's. Its timers go
      // too, so none found there fires for a dead window.
      auto& state = g_threads[found->thread];
      auto& timers = state.timers;
      timers.erase(std::remove_if(timers.begin(), timers.end(),
                                  [&](const Timer& t) { return t.window == window; }),
                   timers.end());
      if (state.focus == window) state.focus = nullptr;
      if (state.active == window) state.active = nullptr;
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = found->klass->background;
      if (brush == nullptr) return 0;
      const auto value = reinterpret_cast<ULONG_PTR>(brush);
      // A class background may be a colour index plus one instead of a brush: COLOR_WINDOW + 1 is
      // 6 and becomes index 5.
      if (value <= COLOR_HOTLIGHT + 1) brush = GetSysColorBrush(static_cast<int>(value) - 1);
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // Edits and list boxes get the window colour, the rest the button face. The background
      // colour and the returned brush must agree, or text would stand on patches of another
      // colour.
      const bool white = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
      auto hdc = reinterpret_cast<HDC>(wparam);
      SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(hdc, GetSysColor(white ? COLOR_WINDOW : COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(white ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
      // A child passes help and context-menu requests to its parent.
      if (found->parent != nullptr) return SendMessageW(found->parent, message, wparam, lparam);
      return 0;
    case WM_SETREDRAW:
      found->redraw = wparam != 0;
      return 0;
    case WM_NCPAINT:
    default:
      return 0;
  }
}

HWND WINAPI SetFocus(HWND window) {
  if (window != nullptr && Get(window) == nullptr) return nullptr;
  auto& state = CurrentThread();
  HWND old = state.focus;
  if (old == window) return old;
  // Set before the messages go out, so that the handlers see the new focus.
  state.focus = window;
  if (old != nullptr && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere; then this window no longer has it
  // and must not be told that it does.
  if (window != nullptr && state.focus == window)
    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND WINAPI GetFocus() { return CurrentThread().focus; }

HWND WINAPI GetActiveWindow() {
  auto& state = CurrentThread();
  // The root of the innermost modal window takes precedence over the recorded active window,
  // unless it is gone.
  if (!state.modal.empty()) {
    HWND top = GetAncestor(state.modal.back(), GA_ROOT);
    if (IsWindow(top)) return top;
  }
  return IsWindow(state.active) ? state.active : nullptr;
}

HWND WINAPI SetActiveWindow(HWND window) {
  if (Get(window) == nullptr) return nullptr;
  HWND old = CurrentThread().active;
  SetActive(GetAncestor(window, GA_ROOT));
  return old;
}

HWND WINAPI GetForegroundWindow() { return GetActiveWindow(); }

BOOL WINAPI SetForegroundWindow(HWND window) {
  // A null answer can also mean that no window was active before, so the window itself is checked
  // as well.
  return SetActiveWindow(window) != nullptr || IsWindow(window) ? TRUE : FALSE;
}

}  // extern "C"
