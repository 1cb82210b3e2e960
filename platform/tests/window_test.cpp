// Windows and messages: classes, creation and destruction, window data and
// subclassing, the queue and timers, focus, enabling and visibility.
#include "ui_fixture.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <algorithm>

namespace {

using vorn::testing::Seen;
using WindowTest = vorn::testing::PlatformTest;

// Messages every window of the recording class gets, by window.
std::vector<std::pair<HWND, UINT>> g_log;
LRESULT g_create_answer = 0;

LRESULT CALLBACK LoggingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  g_log.emplace_back(window, message);
  if (message == WM_CREATE) return g_create_answer;
  return DefWindowProcW(window, message, wparam, lparam);
}

class ClassTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    g_log.clear();
    g_create_answer = 0;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = LoggingProc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"Recorder";
    ASSERT_NE(RegisterClassExW(&wc), 0);
  }
  HWND Make(HWND parent = nullptr, DWORD style = WS_POPUP, int id = 0) {
    return CreateWindowExW(0, u"recorder", u"title", style, 10, 20, 200, 100, parent,
                           reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
  }
  std::vector<UINT> MessagesOf(HWND window) const {
    std::vector<UINT> out;
    for (const auto& [w, m] : g_log)
      if (w == window) out.push_back(m);
    return out;
  }
};

TEST_F(ClassTest, ClassesAreFoundIgnoringCaseAndRegisteredOnce) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = LoggingProc;
  wc.lpszClassName = u"RECORDER";
  // RegisterClassEx: a name already registered fails with ERROR_CLASS_ALREADY_EXISTS.
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
  WNDCLASSEXW info{};
  EXPECT_NE(GetClassInfoExW(nullptr, u"recorder", &info), 0);
  EXPECT_EQ(info.cbWndExtra, 16);
  // The system classes exist without registration.
  EXPECT_NE(GetClassInfoExW(nullptr, u"button", &info), 0);
  EXPECT_NE(GetClassInfoExW(nullptr, u"SysTreeView32", &info), 0);
  // CreateWindowEx: an unknown class fails with ERROR_CANNOT_FIND_WND_CLASS.
  EXPECT_EQ(CreateWindowExW(0, u"Nothing", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
  // A child needs a parent (ERROR_TLW_WITH_WSCHILD).
  EXPECT_EQ(CreateWindowExW(0, u"Recorder", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TLW_WITH_WSCHILD));
  HWND window = Make();
  WCHAR name[32];
  EXPECT_EQ(GetClassNameW(window, name, 32), 8);
  EXPECT_EQ(std::u16string(name), u"Recorder");
  EXPECT_TRUE(UnregisterClassW(u"Recorder", nullptr));
  EXPECT_FALSE(UnregisterClassW(u"Button", nullptr));
}

TEST_F(ClassTest, CreationAndDestructionSendTheirMessagesInOrder) {
  HWND parent = Make();
  HWND child = Make(parent, WS_CHILD, 7);
  HWND grandchild = Make(child, WS_CHILD, 8);
  // WM_NCCREATE, WM_CREATE, then WM_SIZE and WM_MOVE; a child tells its
  // parent with WM_PARENTNOTIFY.
  EXPECT_EQ(MessagesOf(child),
            (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY}));
  g_log.clear();
  EXPECT_TRUE(DestroyWindow(parent));
  // DestroyWindow: WM_DESTROY to the window and then to its children;
  // WM_NCDESTROY after the children are gone.
  std::vector<std::pair<HWND, UINT>> ends;
  for (const auto& entry : g_log)
    if (entry.second == WM_DESTROY || entry.second == WM_NCDESTROY) ends.push_back(entry);
  EXPECT_EQ(ends, (std::vector<std::pair<HWND, UINT>>{{parent, WM_DESTROY},
                                                        {child, WM_DESTROY},
                                                        {grandchild, WM_DESTROY},
                                                        {grandchild, WM_NCDESTROY},
                                                        {child, WM_NCDESTROY},
                                                        {parent, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(child));
  // A message to a window that is gone: 0 and ERROR_INVALID_WINDOW_HANDLE.
  SetLastError(0);
  EXPECT_EQ(SendMessageW(child, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  // WM_CREATE answering -1 fails CreateWindowEx and destroys the window.
  g_create_answer = -1;
  EXPECT_EQ(Make(), nullptr);
}

LRESULT CALLBACK Doubler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto old = reinterpret_cast<WNDPROC>(GetPropW(window, u"old"));
  if (message == WM_USER) return 2 * CallWindowProcW(old, window, message, wparam, lparam);
  return CallWindowProcW(old, window, message, wparam, lparam);
}

LRESULT CALLBACK Answers21(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return message == WM_USER ? 21 : DefWindowProcW(window, message, wparam, lparam);
}

TEST_F(ClassTest, WindowDataAndSubclassing) {
  HWND window = Make();
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Answers21));
  const auto old = SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Doubler));
  EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(Answers21));
  SetPropW(window, u"old", reinterpret_cast<HANDLE>(old));
  EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 42);
  // Properties: by name ignoring case, removed once.
  EXPECT_EQ(GetPropW(window, u"OLD"), reinterpret_cast<HANDLE>(old));
  EXPECT_EQ(RemovePropW(window, u"old"), reinterpret_cast<HANDLE>(old));
  EXPECT_EQ(RemovePropW(window, u"old"), nullptr);
  SetWindowLongPtrW(window, GWLP_WNDPROC, old);
  // Extra window bytes: in range they keep a value, past them
  // ERROR_INVALID_INDEX.
  SetWindowLongPtrW(window, 8, 1234);
  EXPECT_EQ(GetWindowLongPtrW(window, 8), 1234);
  EXPECT_EQ(GetWindowLongPtrW(window, 12), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  // Text: GetWindowText copies at most size - 1 characters.
  EXPECT_TRUE(SetWindowTextW(window, u"Printing Preferences"));
  WCHAR text[9];
  EXPECT_EQ(GetWindowTextW(window, text, 9), 8);
  EXPECT_EQ(std::u16string(text), u"Printing");
  EXPECT_EQ(GetWindowTextLengthW(window), 20);
}

TEST_F(ClassTest, FamilyAndPlaces) {
  HWND owner = Make();
  HWND popup = CreateWindowExW(0, u"Recorder", u"", WS_POPUP | WS_CAPTION, 100, 50, 300, 200, owner, nullptr,
                               nullptr, nullptr);
  HWND a = Make(popup, WS_CHILD, 1);
  HWND b = Make(popup, WS_CHILD, 2);
  HWND a1 = Make(a, WS_CHILD, 3);
  // GetParent answers the owner of a top-level window, the parent of a child.
  EXPECT_EQ(GetParent(popup), owner);
  EXPECT_EQ(GetParent(a1), a);
  EXPECT_EQ(GetAncestor(a1, GA_ROOT), popup);
  EXPECT_EQ(GetWindow(popup, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetDlgItem(popup, 2), b);
  EXPECT_EQ(GetDlgItem(popup, 3), nullptr);  // only direct children
  std::vector<HWND> order;
  EnumChildWindows(
      popup,
      [](HWND w, LPARAM p) {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&order));
  EXPECT_EQ(order, (std::vector<HWND>{a, a1, b}));
  // The client area starts below the caption, inside the frame.
  RECT client;
  GetClientRect(popup, &client);
  POINT origin{0, 0};
  ClientToScreen(popup, &origin);
  EXPECT_EQ(origin.x, 100 + GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(origin.y, 50 + GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(client.right, 300 - 2 * GetSystemMetrics(SM_CXDLGFRAME));
  POINT point{5, 5};
  MapWindowPoints(a1, popup, &point, 1);
  EXPECT_EQ(point.x, 10 + 10 + 5);
  EXPECT_EQ(point.y, 20 + 20 + 5);
}

TEST_F(ClassTest, FocusEnablingAndVisibility) {
  HWND parent = Make(nullptr, WS_POPUP);
  HWND a = Make(parent, WS_CHILD | WS_VISIBLE, 1);
  HWND b = Make(parent, WS_CHILD | WS_VISIBLE, 2);
  SetFocus(a);
  g_log.clear();
  // SetFocus: WM_KILLFOCUS to the old window, then WM_SETFOCUS to the new.
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(g_log, (std::vector<std::pair<HWND, UINT>>{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
  EXPECT_EQ(GetFocus(), b);
  // EnableWindow answers whether it was disabled; disabling the focus takes it.
  EXPECT_FALSE(EnableWindow(b, FALSE));
  EXPECT_TRUE(EnableWindow(b, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  // A visible child of a hidden parent is not visible; ShowWindow answers
  // the old state.
  EXPECT_FALSE(IsWindowVisible(a));
  EXPECT_FALSE(ShowWindow(parent, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_TRUE(ShowWindow(a, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(a));
}

TEST_F(ClassTest, PostedMessagesAndTimersComeThroughTheQueue) {
  ctl::SetTickCount(1000);
  HWND window = Make();
  PostMessageW(window, WM_USER + 1, 1, 0);
  PostMessageW(window, WM_USER + 2, 2, 0);
  MSG msg;
  // PeekMessage with a range takes the first message inside it.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 2));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, UINT(WM_USER + 1));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

  // A timer is due once its elapse has passed on the platform's clock.
  static int fired = 0;
  fired = 0;
  EXPECT_EQ(SetTimer(window, 5, 100, nullptr), 5u);
  UINT_PTR other = SetTimer(nullptr, 0, 250, [](HWND, UINT, UINT_PTR, DWORD) { ++fired; });
  EXPECT_NE(other, 0u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  ctl::AdvanceClock(100);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_TIMER));
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  ctl::AdvanceClock(150);
  int timers = 0;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ++timers;
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(timers, 2);
  EXPECT_EQ(fired, 1);  // the timer procedure runs from DispatchMessage
  EXPECT_TRUE(KillTimer(window, 5));
  EXPECT_FALSE(KillTimer(window, 5));
  // GetMessage answers FALSE for WM_QUIT, after the messages posted before it.
  PostMessageW(window, WM_USER, 0, 0);
  PostQuitMessage(3);
  EXPECT_TRUE(GetMessageW(&msg, window, 0, 0));
  EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 3u);
}

// Outside a paint a window's context has the display's colour format, so a
// bitmap made compatible with it keeps colours.
TEST_F(WindowTest, AWindowsContextOutsideAPaintHasTheDisplaysFormat) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), int{sizeof info});
  EXPECT_EQ(info.bmBitsPixel, 32);
  DeleteObject(bitmap);
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  DestroyWindow(window);
}

}  // namespace
