/*
 * Checks what message boxes answer and what is recorded of them when nobody is there to press a
 * button. An answer queued by the test is used first; without one the box gives its default
 * button, and after eight unscripted repeats of the same box the button that stops. The boxes
 * shown land in a bounded list that the tests read back through the control interface. Queue,
 * repeat count and list outlive a single call, so the order of calls within a test matters.
 */
#include <platform/control.h>

#include "platform_test.h"

namespace {

using MessageBoxTest = vorn::testing::PlatformTest;

TEST_F(MessageBoxTest, UnscriptedBoxesAnswerTheirDefaultButton) {
  struct Case {
    const char* name;
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {"OK", MB_OK, IDOK},
      {"OK Cancel", MB_OKCANCEL | MB_ICONWARNING, IDOK},
      {"OK Cancel, second default", MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {"Abort Retry Ignore, second", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {"Yes No Cancel, third", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {"Yes No, third is none: first", MB_YESNO | MB_DEFBUTTON3, IDYES},
      {"Retry Cancel", MB_RETRYCANCEL | MB_SETFOREGROUND, IDRETRY},
      {"Cancel Try Continue, third", MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
      {"the Help button is never the answer", MB_OK | MB_HELP | MB_DEFBUTTON2, IDOK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.answer) << c.name;
  }
  // The last error is cleared first, so the check below proves that this call set it. Type 7 lies
  // one past MB_CANCELTRYCONTINUE, which is 6.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", 7), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MessageBoxTest, ScriptedAnswersComeInOrder) {
  ctl::QueueMessageBoxAnswer(IDCANCEL);
  ctl::QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"1", nullptr, MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"2", nullptr, MB_YESNO), IDNO);
  // Both queued answers are used up by now, so the third box falls back to its default, Yes.
  EXPECT_EQ(MessageBoxW(nullptr, u"3", nullptr, MB_YESNO), IDYES);
}

TEST_F(MessageBoxTest, EveryBoxIsRecorded) {
  // The page must be set before the ANSI call below: in 932 its four bytes are two double-byte
  // characters, recorded as U+8B66 U+544A.
  ASSERT_TRUE(ctl::SetAnsiCodePage(932));
  auto owner = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x1234));
  UINT type = MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND;
  ctl::QueueMessageBoxAnswer(IDCANCEL);
  MessageBoxW(owner, u"Save the file?", u"Output", type);
  MessageBoxA(nullptr, "\x8C\x78\x8D\x90", nullptr, MB_OK);  // "warning" in the ANSI page
  MessageBoxW(nullptr, nullptr, u"", MB_OK);

  auto calls = ctl::MessageBoxCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].owner, owner);
  EXPECT_EQ(calls[0].text, u"Save the file?");
  EXPECT_EQ(calls[0].caption, u"Output");
  EXPECT_EQ(calls[0].type, type);
  EXPECT_EQ(calls[0].answer, IDCANCEL);
  EXPECT_EQ(calls[1].text, u"\u8B66\u544A");
  // A null caption is recorded as "Error", while the empty caption of the third box stays empty.
  EXPECT_EQ(calls[1].caption, u"Error");
  EXPECT_EQ(calls[1].answer, IDOK);
  EXPECT_EQ(calls[2].text, u"");
  EXPECT_EQ(calls[2].caption, u"");

  ctl::ClearMessageBoxCalls();
  EXPECT_TRUE(ctl::MessageBoxCalls().empty());
}

// Nobody answers a box here: the same box asked again and again without a
// scripted answer gets its default eight times, then the button that stops,
// so a caller retrying for as long as the answer is OK comes to an end.
TEST_F(MessageBoxTest, AnUnscriptedBoxAskedOverAndOverEndsWithTheStoppingButton) {
  struct Case {
    const char* name;
    UINT type;
    int first;  // the default button
    int stop;
  };
  const Case cases[] = {
      {"OK Cancel", MB_OKCANCEL | MB_ICONINFORMATION, IDOK, IDCANCEL},
      {"Abort Retry Ignore", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY, IDABORT},
      {"Yes No", MB_YESNO, IDYES, IDNO},
      {"Retry Cancel", MB_RETRYCANCEL, IDRETRY, IDCANCEL},
      {"OK alone", MB_OK, IDOK, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxW(nullptr, u"another box", u"caption", c.type);  // a different box starts afresh
    for (int i = 0; i < 8; ++i) EXPECT_EQ(MessageBoxW(nullptr, u"disk full", u"t", c.type), c.first);
    EXPECT_EQ(MessageBoxW(nullptr, u"disk full", u"t", c.type), c.stop);
    // The stopping button stays: the tenth asking gets it as the ninth did.
    EXPECT_EQ(MessageBoxW(nullptr, u"disk full", u"t", c.type), c.stop);
  }
  // A scripted answer is a person's: the count starts again after it.
  for (int i = 0; i < 8; ++i) MessageBoxW(nullptr, u"again", u"t", MB_OKCANCEL);
  // Eight defaults have been given, so an unscripted box would now answer Cancel. The scripted OK
  // takes that turn, and the OK after it shows that the count was cleared.
  ctl::QueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"again", u"t", MB_OKCANCEL), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"again", u"t", MB_OKCANCEL), IDOK);
}

TEST_F(MessageBoxTest, TheRecordKeepsTheLatestBoxes) {
  const size_t shown = ctl::kMessageBoxCallsKept + 10;
  for (size_t i = 0; i < shown; ++i) {
    // The length changes with i modulo 7 and the digit with i modulo 10, so neighbouring boxes
    // differ and a text returns only after 70. Box 12 is six x and a "2".
    const std::u16string text(1 + i % 7, u'x');
    MessageBoxW(nullptr, (text + char16_t(u'0' + i % 10)).c_str(), u"t", MB_OK);
  }
  const auto calls = ctl::MessageBoxCalls();
  ASSERT_EQ(calls.size(), ctl::kMessageBoxCallsKept);
  const size_t last = shown - 1;
  EXPECT_EQ(calls.back().text, std::u16string(1 + last % 7, u'x') + char16_t(u'0' + last % 10));
}

TEST_F(MessageBoxTest, ResetForgetsScriptAndRecord) {
  ctl::QueueMessageBoxAnswer(IDCANCEL);
  MessageBoxW(nullptr, u"x", u"y", MB_OK);
  // The first answer went to the box above. This one is left waiting, so had Reset kept it, the
  // last box would answer Cancel instead of OK.
  ctl::QueueMessageBoxAnswer(IDCANCEL);
  ctl::Reset(Root().string());
  EXPECT_TRUE(ctl::MessageBoxCalls().empty());
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", MB_OKCANCEL), IDOK);
}

}  // namespace
