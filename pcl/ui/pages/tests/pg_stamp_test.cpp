// Stamps: one made in the editor dialog is stored and printed on the page;
// texts that cannot be printed are refused; the selected stamp is
// reconciled with the user's store.
#include "ui_pages_fixture.h"

#include "pages/pg_stamp.h"
#include "pxl_render.h"

namespace {

using ui_testing::PagesTest;

constexpr INT kName = 1369;
constexpr INT kText = 1388;
constexpr INT kSave = 1408;

class StampTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    // The editor's groups belong to no page a sheet shows; the session
    // gets them as the stamp page would give them.
    records_.push_back({18, &pg_StampEditLayout, nullptr});
    records_.push_back({19, &pg_StampEditVariantLayout, nullptr});
    OpenSession(UI_SHEET_DOCUMENT);
  }
  // Makes a stamp in the new-stamp editor; the dialog's answer.
  INT_PTR MakeStamp(const std::u16string& name, const std::u16string& text) {
    return RunGroupDialog(525, dlg_StampEditProc, [&](HWND dialog) {
      SetDlgItemTextW(dialog, kName, name.c_str());
      SetDlgItemTextW(dialog, kText, text.c_str());
      const size_t boxes = ctl::MessageBoxCalls().size();
      EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, kSave)));
      // A refusal keeps the editor open; the user then cancels it.
      if (ctl::MessageBoxCalls().size() > boxes) EndDialog(dialog, IDCANCEL);
    });
  }
  INT Stored(LPCWSTR name) { return stp_StampExists(printer_, name, db_); }
};

TEST(StampText, ControlCharactersCannotBePrinted) {
  struct Row {
    const char16_t* text;
    INT printable;
  } const rows[] = {{u"CONFIDENTIAL", 1}, {u"@PJL SET COPIES=99", 1}, {u"\u793e\u5916\u79d8", 1},
                    {u"Line\nbreak", 0},  {u"Tab\there", 0},         {u"\x1b%-12345X", 0},
                    {u"del\x7f", 0},      {u"c1\x85", 0},            {u"", 1}};
  for (const Row& r : rows) EXPECT_EQ(pg_IsPrintableStampText(r.text), r.printable);
}

TEST_F(StampTest, AStampMadeInTheEditorIsStoredAndPrintedOnThePage) {
  ASSERT_EQ(MakeStamp(u"Approved", u"APPROVED"), IDOK);
  EXPECT_THAT(BoxTexts(), ::testing::IsEmpty());
  EXPECT_EQ(Stored(u"Approved"), 1) << "stored";
  EXPECT_EQ(std::u16string(ui_ReadText(DDMID_STAMP_TEXT, root_->current.settings, nullptr)), u"APPROVED");

  // The job of these settings carries the stamp: its page shows it in the
  // stamp's colour (the default stamp's orange-red, lightened).
  const auto lines = PrintOnePage(reinterpret_cast<DEVMODEW*>(root_->current.settings));
  EXPECT_FALSE(Contains(lines, "APPROVED")) << "drawn as glyphs, never as a job line";
  pxl::RenderOptions options;
  options.dpi = 50;
  const pxl::Rendering drawn = pxl::RenderJob(lastJob_, options);
  ASSERT_TRUE(drawn.problems.empty()) << drawn.problems[0].message;
  ASSERT_EQ(drawn.pages.size(), 1u);
  long reddish = 0;
  for (const std::uint32_t pixel : drawn.pages[0].pixels) {
    const int r = static_cast<int>(pixel >> 16), g = static_cast<int>((pixel >> 8) & 0xFF),
              b = static_cast<int>(pixel & 0xFF);
    reddish += r > g + 40 && r > b + 40;
  }
  EXPECT_GT(reddish, 20);
}

TEST_F(StampTest, TextsThatCannotBePrintedOrNamesTheStoreRefusesKeepTheEditorOpen) {
  struct Row {
    const char* name;
    const char16_t* stampName;
    const char16_t* text;
    const char16_t* message;
  } const rows[] = {
      {"a line break", u"Two lines", u"ONE\nTWO", u"control characters"},
      {"a printer command", u"Escape", u"\x1b%-12345X@PJL", u"control characters"},
      {"a backslash in the name", u"A\\B", u"TEXT", u"cannot be added"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ctl::ClearMessageBoxCalls();
    EXPECT_EQ(MakeStamp(r.stampName, r.text), IDCANCEL);
    const auto texts = BoxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts[0].find(r.message), std::u16string::npos);
    EXPECT_NE(Stored(r.stampName), 1);
  }
  // A text that merely reads like a printer command is a text: it prints
  // as glyphs and the job's own commands stay as they were.
  ASSERT_EQ(MakeStamp(u"Looks like PJL", u"@PJL SET COPIES=99"), IDOK);
  const auto lines = PrintOnePage(reinterpret_cast<DEVMODEW*>(root_->current.settings));
  EXPECT_FALSE(Contains(lines, "COPIES=99"));
  EXPECT_TRUE(Contains(lines, "@PJL SET QTY=1"));
}

// The selected stamp against the store: a new one is added with a note, a
// stored one that differs is stored again (OK) or read back (Cancel).
TEST_F(StampTest, TheSelectedStampIsReconciledWithTheStore) {
  HWND window = CreateWindowExW(0, u"#32770", u"page", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(root_));
  SettingsBuffer* settings = root_->current.settings;
  ASSERT_EQ(pg_ResetStampFields(nullptr, window, PG_STAMP_STORED, db_, settings, nullptr), 0);
  ASSERT_TRUE(pg_SetText(settings, nullptr, DDMID_STAMP_NAME, u"Draft copy"));
  ASSERT_TRUE(pg_SetText(settings, nullptr, DDMID_STAMP_TEXT, u"DRAFT"));

  EXPECT_EQ(pg_CheckSelectedStamp(window), 1);
  EXPECT_EQ(Stored(u"Draft copy"), 1);
  EXPECT_NE(BoxTexts().at(0).find(u"added"), std::u16string::npos);

  ctl::ClearMessageBoxCalls();
  EXPECT_EQ(pg_CheckSelectedStamp(window), 1);
  EXPECT_THAT(BoxTexts(), ::testing::IsEmpty()) << "the same as stored";

  ASSERT_TRUE(pg_SetText(settings, nullptr, DDMID_STAMP_TEXT, u"DRAFT 2"));
  ctl::QueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(pg_CheckSelectedStamp(window), 1);
  EXPECT_EQ(std::u16string(ui_ReadText(DDMID_STAMP_TEXT, settings, nullptr)), u"DRAFT") << "read back";

  ASSERT_TRUE(pg_SetText(settings, nullptr, DDMID_STAMP_TEXT, u"DRAFT 3"));
  ctl::QueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(pg_CheckSelectedStamp(window), 1);
  StampRecord stored{};
  ASSERT_EQ(stp_GetStamp(printer_, u"Draft copy", &stored, FALSE, db_), STP_OK);
  EXPECT_EQ(std::u16string(stored.text), u"DRAFT 3");
  DestroyWindow(window);
}

// The colour button opens the system's colour dialog on the custom colour;
// what it answers becomes the stamp's colour, and so the stored stamp's.
TEST_F(StampTest, TheCustomColourComesFromTheColourDialog) {
  ctl::QueueColorAnswer(true, RGB(0, 128, 0));
  ASSERT_EQ(RunGroupDialog(525, dlg_StampEditProc,
                           [&](HWND dialog) {
                             SetDlgItemTextW(dialog, kName, u"Green");
                             SetDlgItemTextW(dialog, kText, u"CHECKED");
                             EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 1424)));
                             EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, kSave)));
                           }),
            IDOK);
  const auto calls = ctl::CommonDialogCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, u"color");
  StampRecord stored{};
  ASSERT_EQ(stp_GetStamp(printer_, u"Green", &stored, FALSE, db_), STP_OK);
  EXPECT_EQ(stored.colour, RGB(0, 128, 0));
}

// The reload button brings back the default stamp's fields and keeps the
// name the user typed.
TEST_F(StampTest, ReloadKeepsTheTypedName) {
  StampRecord defaults{};
  ASSERT_EQ(stp_GetStamp(printer_, nullptr, &defaults, FALSE, db_), STP_OK);
  std::u16string name, text;
  RunGroupDialog(525, dlg_StampEditProc, [&](HWND dialog) {
    SetDlgItemTextW(dialog, kName, u"Mine");
    ctl::Focus(GetDlgItem(dialog, kName));
    EXPECT_TRUE(ctl::TypeText(GetDlgItem(dialog, kText), u"SOMETHING ELSE"));
    EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 1406)));
    name = ctl::ReadControl(GetDlgItem(dialog, kName)).text;
    text = ctl::ReadControl(GetDlgItem(dialog, kText)).text;
    EndDialog(dialog, IDCANCEL);
  });
  EXPECT_EQ(name, u"Mine");
  EXPECT_EQ(text, std::u16string(defaults.text));
}

}  // namespace
