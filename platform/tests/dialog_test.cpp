// Dialog boxes from templates: the modal loop and its scripts, dialog units,
// the dialog manager's keys and items, and templates that are damaged.
#include "ui_fixture.h"

#include <functional>
#include <map>

namespace {

using vorn::testing::Seen;
using DialogTest = vorn::testing::UiTest;

// A dialog procedure that notes every message and ends on OK and Cancel.
struct Recorder {
  std::vector<Seen> seen;
  // While true, RecordingProc ends the dialog on IDOK or IDCANCEL. False leaves it open after a
  // click, so that the platform has to close it.
  bool end_on_buttons = true;
  LPARAM init_param = 0;
  HWND init_focus = nullptr;
};
// A dialog procedure is a plain function pointer and can capture nothing, so it finds its recorder
// here. RecordingProc uses the pointer without a null check: it must point at a live Recorder as
// long as such a dialog can get messages.
Recorder* g_recorder = nullptr;

INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  g_recorder->seen.push_back({message, wparam, lparam});
  if (message == WM_INITDIALOG) {
    g_recorder->init_param = lparam;
    g_recorder->init_focus = reinterpret_cast<HWND>(wparam);
    // TRUE from WM_INITDIALOG leaves the dialog manager to set the focus to the control passed in
    // wparam.
    return TRUE;
  }
  if (message == WM_COMMAND && g_recorder->end_on_buttons &&
      (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    // 100 and 200 differ from IDOK (1) and IDCANCEL (2), so a test can tell a dialog ended here
    // from one that was closed with IDCANCEL.
    EndDialog(dialog, LOWORD(wparam) == IDOK ? 100 : 200);
    return TRUE;
  }
  return FALSE;
}

class RecordingDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    g_recorder = &recorder_;
  }
  void TearDown() override {
    g_recorder = nullptr;
    DialogTest::TearDown();
  }
  // Pairs of control id and notification code taken from the recorded messages, such as {IDOK,
  // BN_CLICKED}.
  std::vector<std::pair<int, int>> Commands() const { return vorn::testing::Commands(recorder_.seen); }
  Recorder recorder_;
};

TEST_F(RecordingDialogTest, ScriptsPlayTheUser) {
  struct Case {
    const char* name;
    std::function<void()> queue;
    bool end_on_buttons;
    INT_PTR result;
    std::vector<std::pair<int, int>> commands;
  } cases[] = {
      {"nothing queued: Enter presses the default button", [] {}, true, 100, {{IDOK, BN_CLICKED}}},
      {"a queued button", [] { ctl::QueueDialogAnswer(IDCANCEL); }, true, 200, {{IDCANCEL, BN_CLICKED}}},
      {"a script of its own",
       [] {
         // Button 102 is neither OK nor Cancel, so RecordingProc notes the click and lets the
         // dialog stand. The script's own EndDialog then gives the result 7.
         ctl::QueueDialogScript([](HWND dialog, DLGPROC) {
           ctl::Click(GetDlgItem(dialog, 102));
           EndDialog(dialog, 7);
         });
       },
       true,
       7,
       {{102, BN_CLICKED}}},
      {"a dialog that never ends is closed and answers IDCANCEL",
       [] { ctl::QueueDialogAnswer(IDOK); },
       false,
       IDCANCEL,
       {{IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}},
  };
  const auto owner = CreateWindowExW(0, u"Static", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                     nullptr, nullptr, nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place, so g_recorder stays valid while the messages of the previous case are
    // dropped.
    recorder_ = Recorder{};
    recorder_.end_on_buttons = c.end_on_buttons;
    // The answer or script has to be queued first, because DialogBoxParamW returns only after the
    // dialog has ended.
    c.queue();
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(200), owner, RecordingProc, 42), c.result);
    ASSERT_FALSE(recorder_.seen.empty());
    EXPECT_EQ(recorder_.init_param, 42);
    EXPECT_EQ(Commands(), c.commands);
    // The owner is given back its input when the dialog ends.
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
  const auto calls = ctl::DialogCalls();
  // The log runs on through the loop, one entry for each case in order, so calls[2] is the script
  // that answered 7.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].template_name, u"#200");
  EXPECT_EQ(calls[0].owner, owner);
  EXPECT_EQ(calls[2].result, 7);
}

TEST_F(DialogTest, EveryControlKindIsMadeFromTheTemplateInDialogUnits) {
  std::vector<ctl::ControlView> shown;
  // For MapDialogRect, mapped holds left, top, width and height in dialog units. Each field is
  // scaled on its own, so right and bottom come back as a pixel width and height, not as edges.
  RECT ok_place{}, mapped{166, 192, 50, 14};
  HWND seen = nullptr;
  // The script runs inside DialogBoxParamW, so the locals it captures by reference are still
  // alive. It has to read the controls before the dialog is gone.
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
    seen = dialog;
    shown = ctl::ReadWindow(dialog);
    GetWindowRect(GetDlgItem(dialog, IDOK), &ok_place);
    // GetWindowRect answers in screen coordinates, while the template places controls in the
    // dialog's client area. A RECT is converted as two points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&ok_place), 2);
    MapDialogRect(dialog, &mapped);
    EndDialog(dialog, 5);
  });
  // There is no dialog procedure here, so the 5 can come only from the script's EndDialog.
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(200), nullptr, nullptr, 0), 5);
  EXPECT_FALSE(IsWindow(seen));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].text, u"Every control");
  std::map<int, std::u16string> classes;
  for (const auto& view : shown) classes[view.id] = view.class_name;
  const std::pair<int, const char16_t*> expected[] = {
      {IDOK, u"Button"},      {102, u"Button"},           {110, u"Edit"},
      {111, u"msctls_updown32"}, {113, u"ComboBox"},     {114, u"ListBox"},
      {115, u"ScrollBar"},    {116, u"msctls_trackbar32"}, {117, u"SysTreeView32"},
      {118, u"SysTabControl32"}, {119, u"Static"}};
  for (const auto& [id, name] : expected) {
    SCOPED_TRACE(id);
    // A control that was not made gives an empty class name through operator[], and the comparison
    // fails with its id in the trace.
    EXPECT_EQ(classes[id], name);
  }
  // The OK button stands where its dialog units say (place and size each
  // mapped with the dialog font's base units).
  EXPECT_EQ(ok_place.left, mapped.left);
  EXPECT_EQ(ok_place.top, mapped.top);
  EXPECT_EQ(ok_place.right - ok_place.left, mapped.right);
  EXPECT_EQ(ok_place.bottom - ok_place.top, mapped.bottom);
  // 50 horizontal units come to 50 pixels only if the base unit is 4 wide. A larger value shows
  // that scaling took place.
  EXPECT_GT(mapped.right, 50);
}

TEST_F(DialogTest, DamagedTemplatesFailCleanly) {
  struct Case {
    const char* name;
    WORD id;
    DWORD error;
  } cases[] = {
      {"cut short", 500, ERROR_INVALID_DATA},
      {"an item count past the end", 501, ERROR_INVALID_DATA},
      {"two controls with one id", 502, ERROR_INVALID_DATA},
      {"a title without its end", 503, ERROR_INVALID_DATA},
      {"an unknown control class", 504, ERROR_CANNOT_FIND_WND_CLASS},
      {"a template that does not exist", 999, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that an error left by the previous case cannot pass for this one.
    SetLastError(0);
    // A modal dialog that cannot be made answers -1, the modeless call below a null handle.
    // Neither may leave a modal window behind.
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(c.id), nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(CreateDialogParamW(module_, MAKEINTRESOURCEW(c.id), nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(ctl::ModalWindows().empty());
  }
  EXPECT_EQ(ctl::DialogCalls().back().result, -1);
}

TEST_F(DialogTest, ModelessDialogsTakeKeysThroughIsDialogMessage) {
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(400), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  // A standard template without a font: the system font's base units.
  RECT rect{0, 0, 4, 8};
  // Four horizontal units make one base width and eight vertical units one base height, so this
  // rectangle maps to exactly the base units themselves.
  MapDialogRect(dialog, &rect);
  const LONG units = GetDialogBaseUnits();
  EXPECT_EQ(rect.right, LOWORD(units));
  EXPECT_EQ(rect.bottom, HIWORD(units));
  // Enter presses the default button; without a procedure the dialog
  // manager's default does nothing with it, so the dialog stays.
  MSG enter{GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessageW(dialog, &enter));
  EXPECT_TRUE(IsWindow(dialog));
  // A message without a window belongs to no dialog. It has to be left to the caller's normal
  // dispatch, hence FALSE.
  MSG elsewhere{nullptr, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessageW(dialog, &elsewhere));
  // The low word is the default button's id and the high word says that there is one.
  EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  DestroyWindow(dialog);
}

TEST_F(DialogTest, ItemTextsAsNumbers) {
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(400), nullptr, nullptr, 0);
  struct Case {
    // Blanks around the number are accepted, letters after it are not. Unsigned values end at
    // 4294967295 and signed ones at 2147483647, so 2147483648 fails when read as signed. A failure
    // gives 0 and FALSE.
    const char16_t* text;
    BOOL is_signed;
    UINT value;
    BOOL translated;
  } cases[] = {
      {u"42", FALSE, 42, TRUE},        {u"  7  ", FALSE, 7, TRUE},   {u"-5", TRUE, static_cast<UINT>(-5), TRUE},
      {u"-5", FALSE, 0, FALSE},        {u"12a", FALSE, 0, FALSE},    {u"", FALSE, 0, FALSE},
      {u"4294967295", FALSE, 4294967295u, TRUE}, {u"4294967296", FALSE, 0, FALSE}, {u"2147483648", TRUE, 0, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    SetDlgItemTextW(dialog, 401, c.text);
    // Neither TRUE nor FALSE, so the check below fails if the call does not write its answer.
    BOOL translated = -1;
    EXPECT_EQ(GetDlgItemInt(dialog, 401, &translated, c.is_signed), c.value);
    EXPECT_EQ(translated, c.translated);
  }
  // The sign survives because the last argument is TRUE; read as unsigned, the same bits would be
  // 4294967284.
  EXPECT_TRUE(SetDlgItemInt(dialog, 401, static_cast<UINT>(-12), TRUE));
  WCHAR text[16];
  GetDlgItemTextW(dialog, 401, text, 16);
  EXPECT_EQ(std::u16string(text), u"-12");
  DestroyWindow(dialog);
}

}  // namespace
