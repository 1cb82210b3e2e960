// Modal dialog boxes played by scripts, window queries while a dialog runs,
// and program starts that are recorded and never run.
#include <platform_test.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DialogTest = vorn::testing::PlatformTest;

// A dialog procedure that notes every message and ends on OK and Cancel.
struct Seen {
  std::vector<std::pair<UINT, WPARAM>> messages;
  LPARAM init_param = 0;
  HWND owner = nullptr;
  bool window_alive = false;
};
Seen g_seen;
bool g_end_on_buttons = true;

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  g_seen.messages.emplace_back(message, wparam);
  if (message == WM_INITDIALOG) {
    g_seen.init_param = lparam;
    g_seen.owner = GetParent(dialog);
    g_seen.window_alive = IsWindow(dialog) != FALSE;
    return TRUE;
  }
  if (message == WM_COMMAND && g_end_on_buttons &&
      (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wparam) == IDOK ? 100 : 200);
  }
  return TRUE;
}

TEST_F(DialogTest, ScriptsPlayTheUser) {
  const auto owner = reinterpret_cast<HWND>(0x5000);
  struct Case {
    const char* name;
    std::function<void()> queue;
    bool end_on_buttons;
    INT_PTR result;
    std::vector<WPARAM> commands;
  } cases[] = {
      {"nothing queued: Enter", [] {}, true, 100, {IDOK}},
      {"a queued button", [] { ctl::QueueDialogAnswer(IDCANCEL); }, true, 200, {IDCANCEL}},
      {"a script of its own",
       [] {
         ctl::QueueDialogScript([](HWND dialog, DLGPROC procedure) {
           procedure(dialog, WM_COMMAND, MAKEWPARAM(1234, 0), 0);
           EndDialog(dialog, 7);
         });
       },
       true,
       7,
       {1234}},
      {"a procedure that never ends its dialog is closed",
       [] { ctl::QueueDialogAnswer(IDOK); },
       false,
       IDCANCEL,
       {IDOK, IDCANCEL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_seen = Seen{};
    g_end_on_buttons = c.end_on_buttons;
    c.queue();
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(310), owner, Procedure, 42), c.result);
    ASSERT_FALSE(g_seen.messages.empty());
    EXPECT_EQ(g_seen.messages[0].first, UINT(WM_INITDIALOG));
    EXPECT_EQ(g_seen.init_param, 42);
    EXPECT_EQ(g_seen.owner, owner);
    EXPECT_TRUE(g_seen.window_alive);
    std::vector<WPARAM> commands;
    for (size_t i = 1; i < g_seen.messages.size(); ++i)
      commands.push_back(LOWORD(g_seen.messages[i].second));
    EXPECT_EQ(commands, c.commands);
  }
  const auto calls = ctl::DialogCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].template_name, u"#310");
  EXPECT_EQ(calls[2].result, 7);
}

TEST_F(DialogTest, WindowsExistOnlyWhileTheirDialogRuns) {
  HWND seen = nullptr;
  ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
    seen = dialog;
    EndDialog(dialog, 1);
  });
  g_end_on_buttons = true;
  EXPECT_EQ(DialogBoxParamW(nullptr, u"IDENTITY", nullptr, Procedure, 0), 1);
  EXPECT_EQ(ctl::DialogCalls().back().template_name, u"IDENTITY");
  ASSERT_NE(seen, nullptr);
  EXPECT_FALSE(IsWindow(seen));
  EXPECT_FALSE(EndDialog(seen, 1));
  EXPECT_EQ(GetParent(seen), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(DialogBoxParamW(nullptr, u"X", nullptr, nullptr, 0), -1);
}

TEST_F(DialogTest, ProgramsAreRecordedAndNeverStarted) {
  std::u16string command = u"\"C:\\Tools\\setup.exe\" /quiet";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION information{reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(2), 3, 4};
  EXPECT_FALSE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              u"C:\\Tools", &startup, &information));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(information.hProcess, nullptr);
  const auto launches = ctl::ProcessLaunches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].command_line, command);
  EXPECT_EQ(launches[0].application, u"");
  EXPECT_EQ(launches[0].directory, u"C:\\Tools");
}

}  // namespace
