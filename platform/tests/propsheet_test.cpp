// Property sheets (two pages, Apply, OK and Cancel) and the common
// property-sheet UI (sheet functions, the callback, option items of every
// type on the tree-view page).
#include "ui_fixture.h"

#include <functional>

namespace {

using vorn::testing::UiTest;

// What each page of the sheet was told, and how it answers.
struct PageLog {
  std::vector<std::pair<int, int>> events;  // page, PSN code
  int refuse_kill = -1;                     // page that answers PSN_KILLACTIVE with TRUE
  int refuse_apply = -1;                    // page that answers PSN_APPLY with PSNRET_INVALID
  LPARAM ok_flag = -1;                      // PSHNOTIFY.lParam of the last PSN_APPLY
  std::vector<UINT> callbacks;              // PSPCB_*
};
// The sheet calls PageProc and PageCallback as plain functions with no fixture argument, so they
// reach the running test's log through this pointer. It must be set before PropertySheetW runs,
// since both dereference it unchecked.
PageLog* g_pages = nullptr;

// Tags each notification with the index of its page. The index arrives in the PROPSHEETPAGEW
// passed to WM_INITDIALOG and is kept in DWLP_USER, because later messages carry only the window.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
    SetWindowLongPtrW(page, DWLP_USER, record->lParam);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    // A command from whichever control marks the page as changed, which is what enables Apply. The
    // parent of a page is the sheet, so the message goes there.
    SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  const int index = static_cast<int>(GetWindowLongPtrW(page, DWLP_USER));
  const auto* notify = reinterpret_cast<const PSHNOTIFY*>(lparam);
  // Logged before the answer is chosen, so a notification that the page refuses still shows up in
  // the events.
  g_pages->events.emplace_back(index, static_cast<int>(notify->hdr.code));
  // Zero accepts: it is FALSE for PSN_KILLACTIVE and PSNRET_NOERROR for PSN_APPLY.
  LONG_PTR answer = 0;
  if (notify->hdr.code == PSN_KILLACTIVE && index == g_pages->refuse_kill) answer = TRUE;
  if (notify->hdr.code == PSN_APPLY) {
    g_pages->ok_flag = notify->lParam;
    if (index == g_pages->refuse_apply) answer = PSNRET_INVALID;
  }
  // A dialog procedure hands a notification's result back through DWLP_MSGRESULT; the TRUE it
  // returns only says the message was handled. Without this line the sheet would not see a
  // refusal.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
  return TRUE;
}

// Records the message but not the page, so the tests can check the order of the callbacks and not
// whose they were. A nonzero return lets the page be created at PSPCB_CREATE.
UINT CALLBACK PageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
  g_pages->callbacks.push_back(message);
  return 1;
}

class SheetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_pages = &log_;
  }
  void TearDown() override {
    g_pages = nullptr;
    UiTest::TearDown();
  }
  // Runs the two-page sheet with `script` playing the user.
  INT_PTR Run(std::function<void(HWND)> script) {
    PROPSHEETPAGEW pages[2]{};
    for (int i = 0; i < 2; ++i) {
      pages[i].dwSize = sizeof(PROPSHEETPAGEW);
      // PSP_USECALLBACK makes the sheet honour pfnCallback. Only the second page asks for Help, so
      // the button's visibility depends on which page is shown.
      pages[i].dwFlags = PSP_USECALLBACK | (i == 1 ? PSP_HASHELP : 0);
      pages[i].hInstance = module_;
      pages[i].pszTemplate = MAKEINTRESOURCEW(i == 0 ? 300 : 310);
      pages[i].pfnDlgProc = PageProc;
      pages[i].lParam = i;
      pages[i].pfnCallback = PageCallback;
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // With this flag the header takes its pages from the ppsp array; without it, from the handles
    // in phpage, as BadSheetsFail does.
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.pszCaption = u"Test sheet";
    header.nPages = 2;
    header.ppsp = pages;
    // Queued first because PropertySheetW is modal and returns only when the sheet ends. A script
    // therefore has to close the sheet itself.
    ctl::QueueDialogScript([script](HWND sheet, DLGPROC) { script(sheet); });
    return PropertySheetW(&header);
  }
  // Keeps the order in which the notifications came, across both pages.
  std::vector<std::pair<int, int>> Events(int code) const {
    std::vector<std::pair<int, int>> out;
    for (const auto& e : log_.events)
      if (e.second == code) out.push_back(e);
    return out;
  }
  PageLog log_;
};

// The PSN codes are unsigned, and PageProc casts them to int before logging. The same cast here
// lets them compare equal and stand in the braced pairs without narrowing.
constexpr int kSetActive = static_cast<int>(PSN_SETACTIVE);
constexpr int kKillActive = static_cast<int>(PSN_KILLACTIVE);
constexpr int kApply = static_cast<int>(PSN_APPLY);
constexpr int kReset = static_cast<int>(PSN_RESET);
constexpr int kQueryCancel = static_cast<int>(PSN_QUERYCANCEL);

TEST_F(SheetTest, PagesAreMadeWhenFirstShownAndToldOfEachChange) {
  std::vector<std::u16string> tabs;
  HWND first_page = nullptr;
  const INT_PTR result = Run([&](HWND sheet) {
    tabs = ctl::ReadControl(GetDlgItem(sheet, ID_PSTABCONTROL)).items;
    first_page = ctl::CurrentSheetPage(sheet);
    // Only the page shown is made.
    EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOHWND, 1, 0), 0);
    EXPECT_TRUE(ctl::SelectSheetPage(sheet, 1));
    EXPECT_NE(ctl::CurrentSheetPage(sheet), first_page);
    // The Help button shows for a page with PSP_HASHELP.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(sheet, IDHELP)));
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDCANCEL));
  });
  EXPECT_EQ(result, 0);  // nothing was applied
  EXPECT_EQ(tabs, (std::vector<std::u16string>{u"Paper", u"Layout"}));
  // Selecting page 1 gives the kill and the second activation. Cancel then asks only the page
  // shown, 1, but resets both, starting from page 0.
  EXPECT_EQ(log_.events, (std::vector<std::pair<int, int>>{{0, kSetActive},
                                                            {0, kKillActive},
                                                            {1, kSetActive},
                                                            {1, kQueryCancel},
                                                            {0, kReset},
                                                            {1, kReset}}));
  // PSPCB_ADDREF when the page is made, PSPCB_CREATE before its dialog,
  // PSPCB_RELEASE when the sheet ends.
  EXPECT_EQ(log_.callbacks, (std::vector<UINT>{PSPCB_ADDREF, PSPCB_ADDREF, PSPCB_CREATE, PSPCB_CREATE,
                                               PSPCB_RELEASE, PSPCB_RELEASE}));
  EXPECT_FALSE(IsWindow(first_page));
}

TEST_F(SheetTest, ApplyIsEnabledByAChangeAndAppliesEveryPageMade) {
  bool apply_before = true, apply_after_change = false, apply_after_apply = true;
  const INT_PTR result = Run([&](HWND sheet) {
    HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
    apply_before = IsWindowEnabled(apply);
    // Going to page 1 and back makes both pages exist; otherwise PSN_APPLY would reach page 0
    // alone.
    ctl::SelectSheetPage(sheet, 1);
    ctl::SelectSheetPage(sheet, 0);
    ctl::Click(ctl::FindControl(sheet, 302));  // the page sends PSM_CHANGED
    apply_after_change = IsWindowEnabled(apply);
    // Drops the activations made so far, so that the expected list starts at the Apply button.
    log_.events.clear();
    ctl::PressSheetButton(sheet, ID_APPLY_NOW);
    apply_after_apply = IsWindowEnabled(apply);
    EXPECT_EQ(log_.ok_flag, FALSE);  // Apply, not OK
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_FALSE(apply_before);
  EXPECT_TRUE(apply_after_change);
  EXPECT_FALSE(apply_after_apply);
  // PSN_KILLACTIVE to the page shown, then PSN_APPLY to every page made.
  EXPECT_EQ(log_.events, (std::vector<std::pair<int, int>>{{0, kKillActive},
                                                            {0, kApply},
                                                            {1, kApply},
                                                            {0, kQueryCancel},
                                                            {0, kReset},
                                                            {1, kReset}}));
  EXPECT_EQ(result, 1);  // an Apply counts even when the sheet is cancelled
}

TEST_F(SheetTest, PagesCanKeepTheSheetOpen) {
  struct Case {
    const char* name;
    int refuse_kill;
    int refuse_apply;
    INT_PTR result;
    std::vector<std::pair<int, int>> applies;
  } cases[] = {
      {"OK applies every page made and closes", -1, -1, 1, {{0, kApply}}},
      {"PSN_KILLACTIVE answered TRUE keeps the page and the sheet", 0, -1, 0, {}},
      {"PSN_APPLY answered PSNRET_INVALID keeps the sheet", -1, 0, 0, {{0, kApply}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place, so g_pages keeps pointing at the same object while the previous case's
    // events and flag are cleared.
    log_ = PageLog{};
    log_.refuse_kill = c.refuse_kill;
    log_.refuse_apply = c.refuse_apply;
    bool open_after_ok = false;
    const INT_PTR result = Run([&](HWND sheet) {
      ctl::PressSheetButton(sheet, IDOK);
      open_after_ok = IsWindowVisible(sheet) != FALSE;
      // A sheet held open still has to be closed or Run would not return. Cancel does that without
      // applying, so the result stays 0.
      if (open_after_ok) {
        log_.refuse_kill = log_.refuse_apply = -1;
        ctl::PressSheetButton(sheet, IDCANCEL);
      }
    });
    // -1 matches no page index, so the first case refuses nothing and OK closes the sheet.
    EXPECT_EQ(open_after_ok, c.refuse_kill >= 0 || c.refuse_apply >= 0);
    EXPECT_EQ(result, c.result);
    // Page 1 is never shown here, so only page 0 can appear. A refused PSN_KILLACTIVE stops OK
    // before any PSN_APPLY, hence the empty list in the second case.
    EXPECT_EQ(Events(kApply), c.applies);
    // The third case also logs one PSN_APPLY, but its result is 0; the result check limits the
    // flag test to the OK that went through.
    if (c.applies.size() == 1 && c.result == 1) {
      EXPECT_EQ(log_.ok_flag, TRUE);
    }
  }
}

TEST_F(SheetTest, BadSheetsFail) {
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  EXPECT_EQ(PropertySheetW(&header), -1);  // no page
  PROPSHEETPAGEW page{};
  // Too small for the structure, so the page is turned down at creation and no handle comes back.
  page.dwSize = 20;
  EXPECT_EQ(CreatePropertySheetPageW(&page), nullptr);
  page.dwSize = sizeof page;
  page.hInstance = module_;
  page.pszTemplate = MAKEINTRESOURCEW(999);
  // The handle is not checked here; the failure expected is that of the sheet built on it.
  HPROPSHEETPAGE missing = CreatePropertySheetPageW(&page);
  header.nPages = 1;
  header.phpage = &missing;
  EXPECT_EQ(PropertySheetW(&header), -1);  // its template is missing
}

}  // namespace
