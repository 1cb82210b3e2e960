// Paper margins: the check that opposite margins leave a printable area,
// the margins page of the paper sub-sheet driven through the window
// system's script, and the user-defined paper sizes meeting stored margins.
#include "ui_pages_fixture.h"

#include "pages/pg_margins.h"
#include "pages/pg_sheet_warnings.h"

namespace {

using ui_testing::PagesTest;

constexpr WORD kA4 = 9;
constexpr WORD kA5 = 11;
constexpr WORD kUserPaper = 262;

class MarginsTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    OpenSession(UI_SHEET_DOCUMENT);
    settings_ = root_->current.settings;
  }
  INT Fit(WORD orientation, WORD code, INT side, const LONG (&sides)[4]) {
    Set(settings_, DDMID_ORIENTATION, orientation);
    const SettingsContext context{db_, settings_, root_->current.printerData};
    PaperMarginList* list = mrg_LoadMarginList(printer_);
    const INT answer = pg_CheckMarginFit(printer_, &context, code, side, sides, 0, list, 0, 0);
    mrg_FreeMarginList(list);
    return answer;
  }
  // Margins in page order (top, bottom, right, left) as the store keeps them
  // for a portrait page.
  void StoreMargins(WORD code, LONG left, LONG top, LONG right, LONG bottom) {
    PaperMarginList* list = mrg_LoadMarginList(printer_);
    ASSERT_NE(list, nullptr);
    const LONG work[4] = {left, top, right, bottom};
    MarginRecord page{};
    pg_WorkToPageOrder(work, &page);
    ASSERT_EQ(mrg_PutListMargin(printer_, code, &page, list, 1), MRG_OK);
    ASSERT_EQ(mrg_SaveMarginList(printer_, list), MRG_OK);
    mrg_FreeMarginList(list);
  }
  MarginRecord StoredMargins(WORD code) {
    MarginRecord page{};
    PaperMarginList* list = mrg_LoadMarginList(printer_);
    EXPECT_EQ(mrg_GetListMargin(printer_, code, &page, list, 1), MRG_OK);
    mrg_FreeMarginList(list);
    return page;
  }
  // A setting as the sheet opened with it (Cancel goes back to that).
  void Opened(WORD ddmid, LONGLONG value) {
    Set(settings_, ddmid, value);
    Set(root_->opening.settings, ddmid, value);
  }
  SettingsBuffer* settings_ = nullptr;
};

// Left + right are measured against the width of a portrait page and
// against the height of a landscape one; the sum must stay below it.
TEST_F(MarginsTest, OppositeMarginsMustLeaveRoomOnThePaper) {
  struct Row {
    const char* name;
    WORD orientation;
    WORD code;
    INT side;
    LONG sides[4];  // left, top, right, bottom
    INT answer;
  } const rows[] = {
      {"A5 portrait fits", 1, kA5, PG_SIDE_LEFT, {700, 46, 700, 46}, PG_MARGIN_FITS},
      {"A5 width reached", 1, kA5, PG_SIDE_LEFT, {740, 46, 740, 46}, PG_MARGIN_NO_AREA},
      {"A5 width passed", 1, kA5, PG_SIDE_RIGHT, {999, 46, 999, 46}, PG_MARGIN_NO_AREA},
      {"A5 height against top and bottom", 1, kA5, PG_SIDE_TOP, {999, 999, 999, 999}, PG_MARGIN_FITS},
      {"landscape: left and right along the height", 2, kA5, PG_SIDE_LEFT, {999, 46, 999, 46},
       PG_MARGIN_FITS},
      {"landscape: top and bottom along the width", 2, kA5, PG_SIDE_TOP, {46, 740, 46, 740},
       PG_MARGIN_NO_AREA},
      // Summed in 16 bits these two would wrap to 0 and seem to fit.
      {"sides that wrap a 16-bit sum", 1, kA4, PG_SIDE_LEFT, {32768, 46, 32768, 46},
       PG_MARGIN_NO_AREA},
      {"no paper of that code", 1, 4711, PG_SIDE_LEFT, {46, 46, 46, 46}, PG_MARGIN_ERROR},
      {"no such side", 1, kA4, 4, {46, 46, 46, 46}, PG_MARGIN_ERROR},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Fit(r.orientation, r.code, r.side, r.sides), r.answer) << r.name;
  }
}

TEST_F(MarginsTest, ASizeBeingEnteredMeetsThePapersStoredMargins) {
  StoreMargins(kUserPaper, 800, 46, 700, 46);
  Set(settings_, DDMID_ORIENTATION, 1);
  const SettingsContext context{db_, settings_, root_->current.printerData};
  PaperMarginList* list = mrg_LoadMarginList(printer_);
  struct Row {
    INT selector;
    LONG size;
    INT answer;
  } const rows[] = {{0, 1501, PG_MARGIN_FITS}, {0, 1500, PG_MARGIN_NO_AREA}, {1, 1480, PG_MARGIN_FITS}};
  for (const Row& r : rows)
    EXPECT_EQ(pg_CheckMarginFit(printer_, &context, kUserPaper, r.selector, nullptr, r.size, list, 0, 1),
              r.answer)
        << r.selector << " " << r.size;
  mrg_FreeMarginList(list);

}

class MarginsPageTest : public MarginsTest {
 protected:
  // The margins page alone in a sub-sheet of the session; the script sees
  // the page.
  INT_PTR RunPage(const std::function<void(HWND page)>& play, int button = IDOK) {
    return RunSubSheet({{2440, dlg_PaperMarginProc}}, [&](HWND sheet) {
      play(ctl::CurrentSheetPage(sheet));
      ctl::PressSheetButton(sheet, button);
    });
  }
};

// The page writes the user's store when the sheet has a host (an
// application's own sheet, the printing preferences) and the printer's
// list for any other default sheet; setting 463 says which.
TEST_F(MarginsPageTest, MarginsTypedForAPaperAreStoredWhenThePageIsApplied) {
  struct Row {
    const char* name;
    WORD sheetMode;
    LONGLONG perUser;
  } const rows[] = {
      {"an application's sheet", UI_MODE_DOCUMENT_APPLICATION, 1},
      {"a default sheet outside the preferences window", UI_MODE_DOCUMENT_DEFAULT, 0},
  };
  Opened(DDMID_USER_MARGINS_ON, 1);
  Opened(DDMID_PAPER_SIZE, kA5);
  LPWSTR keyPath = pg_MarginKeyPath(db_);
  ASSERT_NE(keyPath, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    session_->sheetMode = r.sheetMode;
    RunPage([&](HWND page) {
      // The document's paper is selected, with the default margins.
      EXPECT_EQ(ctl::ReadControl(GetDlgItem(page, 1361)).selection, 4);
      EXPECT_EQ(ctl::ReadControl(GetDlgItem(page, 1681)).text, u"4.6");
      EXPECT_EQ(ctl::ReadControl(GetDlgItem(page, 1668)).text, u"mm");
      EXPECT_TRUE(ctl::TypeText(GetDlgItem(page, 1666), u"12.5"));
      EXPECT_TRUE(ctl::TypeText(GetDlgItem(page, 1676), u"20.0"));
      ctl::Focus(GetDlgItem(page, 1361));
    });
    EXPECT_THAT(BoxTexts(), ::testing::IsEmpty());
    MarginRecord stored{};
    if (r.perUser != 0) {
      EXPECT_EQ(mrg_GetUserMargin(printer_, kA5, &stored, keyPath, 1), MRG_OK);
    } else {
      stored = StoredMargins(kA5);
    }
    EXPECT_EQ(stored.margins[3], 125) << "left";
    EXPECT_EQ(stored.margins[0], 200) << "top";
    EXPECT_EQ(stored.margins[2], 46) << "right";
    EXPECT_EQ(Get(settings_, DDMID_USER_MARGINS), r.perUser);
  }
  GlobalFree(keyPath);
}

// OK leaves the page, with user margins on or off: its work area lives
// until every control took the Apply.
TEST_F(MarginsPageTest, OkLeavesThePage) {
  for (const LONGLONG on : {0, 1}) {
    SCOPED_TRACE(on);
    Opened(DDMID_USER_MARGINS_ON, on);
    EXPECT_EQ(RunPage([](HWND) {}), 1);
    EXPECT_THAT(BoxTexts(), ::testing::IsEmpty());
  }
}

TEST_F(MarginsPageTest, MarginsBeyondThePaperOrTheRangeAreRefusedAndNothingIsStored) {
  struct Row {
    const char* name;
    const char16_t* left;
    const char16_t* right;
    const char16_t* message;
  } const rows[] = {
      {"above the range", u"100.0", u"4.6", u"from 0.0 to 99.9"},
      {"left and right wider than A5", u"99.9", u"60.0", u"no printable area on the paper"},
  };
  Opened(DDMID_USER_MARGINS_ON, 1);
  Opened(DDMID_PAPER_SIZE, kA5);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ctl::ClearMessageBoxCalls();
    RunPage([&](HWND page) {
      EXPECT_TRUE(ctl::TypeText(GetDlgItem(page, 1666), r.left));
      EXPECT_TRUE(ctl::TypeText(GetDlgItem(page, 1681), r.right));
      ctl::Focus(GetDlgItem(page, 1361));
    }, IDCANCEL);
    const auto texts = BoxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts[0].find(r.message), std::u16string::npos)
        << std::string(texts[0].begin(), texts[0].end());
    PaperMarginList* list = mrg_LoadMarginList(printer_);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0u) << "nothing stored";
    mrg_FreeMarginList(list);
  }
}

// A document sheet that starts with a user-defined size whose stored
// margins no longer fit it gives that size the default margins and says
// so in its first warning.
TEST_F(MarginsTest, AUserSizeItsMarginsNoLongerFitGetsTheDefaultsAndAWarning) {
  LPWSTR keyPath = pg_MarginKeyPath(db_);
  ASSERT_NE(keyPath, nullptr);
  const LONG work[4] = {800, 46, 700, 46};
  MarginRecord page{};
  pg_WorkToPageOrder(work, &page);
  ASSERT_EQ(mrg_PutUserMargin(printer_, kUserPaper, &page, keyPath, 1), MRG_OK);
  PrinterData* data = root_->current.printerData;
  ASSERT_TRUE(ui_WriteSetting(DDMID_FIRST_USER_PAPER_WIDTH, settings_, data, 1500));
  ASSERT_TRUE(ui_WriteSetting(DDMID_FIRST_USER_PAPER_LENGTH, settings_, data, 2100));
  ASSERT_TRUE(pg_SetText(settings_, data, DDMID_FIRST_USER_PAPER_NAME, u"Postcards"));
  Set(settings_, DDMID_USER_MARGINS, 1);
  Set(settings_, DDMID_ORIENTATION, 1);

  LPWSTR warnings[2] = {};
  ASSERT_EQ(pg_CollectSheetWarnings(utl_GetResourceModule(), printer_, db_, settings_, data, TRUE, 0,
                                    TRUE, -3, nullptr, warnings),
            1);
  ASSERT_NE(warnings[0], nullptr);
  const std::u16string text = warnings[0];
  EXPECT_NE(text.find(u"Postcards (150 x 210mm) was given the default margins"), std::u16string::npos)
      << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(u"4.6 mm"), std::u16string::npos);
  EXPECT_EQ(warnings[1], nullptr);
  GlobalFree(warnings[0]);
  MarginRecord now{};
  ASSERT_EQ(mrg_GetUserMargin(printer_, kUserPaper, &now, keyPath, 1), MRG_OK);
  EXPECT_EQ(now.margins[3], 46);
  EXPECT_EQ(now.margins[2], 46);
  EXPECT_EQ(Get(settings_, DDMID_USER_MARGINS), 1);

  // Once they fit, the next start has nothing to say.
  ASSERT_EQ(pg_CollectSheetWarnings(utl_GetResourceModule(), printer_, db_, settings_, data, TRUE, 0,
                                    TRUE, -3, nullptr, warnings),
            1);
  EXPECT_EQ(warnings[0], nullptr);
  GlobalFree(keyPath);
}

}  // namespace
