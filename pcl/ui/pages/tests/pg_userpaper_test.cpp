// The user-defined paper sizes dialog, driven through the window system's
// script: a size defined, named, printed and restored; typed sizes out of
// range, unreadable or wider than high refused with their message and
// nothing stored.
#include "ui_pages_fixture.h"

#include "pages/pg_margins.h"
#include "pages/pg_userpaper.h"

#include <platform/control/sysinfo.h>

#include <cstring>
#include <functional>

namespace {

using ui_testing::PagesTest;

constexpr INT kList = 1286;
constexpr INT kWidth = 1010;
constexpr INT kHeight = 1011;
constexpr INT kNameCheck = 1014;
constexpr INT kPaperName = 1204;
constexpr INT kDefaultsId = 1304;
constexpr INT kOkId = 1306;
constexpr INT kCancelId = 1305;
constexpr INT kInches = 1566;
constexpr INT kWidthSpin = 1029;
constexpr INT kLengthSpin = 1030;

class UserPaperTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    // Only administrators name the sizes; names count in the ANSI code page.
    ctl::SetAdministrator(true);
    ASSERT_TRUE(ctl::SetAnsiCodePage(932));
    OpenSession(UI_SHEET_DEVICE);
  }
  static HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
  // Types text into an edit and leaves it, as a user tabbing on does.
  static void Enter(HWND dialog, int id, const std::u16string& text) {
    EXPECT_TRUE(ctl::TypeText(Item(dialog, id), text));
    // A refused value takes the focus back.
    ctl::Focus(Item(dialog, kList));
  }
  // The spooler's number of a form (1 for its first), as DEVMODEs carry it.
  DWORD FormNumber(const char16_t* name) {
    DWORD needed = 0, count = 0;
    EnumFormsW(printer_, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &count));
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
      if (std::u16string(forms[i].pName) == name) return i + 1;
    return 0;
  }
  std::u16string FormSize(const char16_t* name) {
    DWORD needed = 0;
    GetFormW(printer_, name, 1, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetFormW(printer_, name, 1, buffer.data(), needed, &needed)) return u"none";
    const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    WCHAR text[64] = {};
    wsprintfW(text, u"%d x %d", form->Size.cx, form->Size.cy);
    return text;
  }
};

TEST(UserPaperText, DimensionsParseInTheirUnitOnly) {
  struct Row {
    const char16_t* text;
    WORD unit;
    LONG value;
  } const rows[] = {
      {u"210.5", 0, 2105}, {u"210", 0, 2100},  {u"210.", 0, 2100}, {u".5", 0, 5},
      {u"210.55", 0, -1},  {u"-5", 0, -1},     {u"+5", 0, -1},     {u"2 10", 0, -1},
      {u"8.27", 1, 827},   {u"8.", 1, 800},    {u"8.2", 1, 820},   {u"8.275", 1, -1},
      {u"8.2x", 1, -1},    {u"1.2.3", 0, -1},  {u"", 0, 0},        {u"99999999", 0, -1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(pg_ParsePaperDimension(r.text, r.unit), r.value)
        << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
    if (r.value < 0) continue;
    WCHAR shown[32] = {};
    pg_FormatPaperDimension(r.value, shown, 32, r.unit);
    EXPECT_EQ(pg_ParsePaperDimension(shown, r.unit), r.value) << "round trip";
  }
}

TEST_F(UserPaperTest, ASizeDefinedAndNamedIsPrintedAsItsCustomMediaSizeAndRestored) {
  std::vector<std::u16string> lines;
  const INT_PTR answer = RunGroupDialog(514, dlg_CustomPaperProc, [&](HWND dialog) {
    EXPECT_EQ(ctl::ReadControl(Item(dialog, kWidth)).text, u"210.0");
    Enter(dialog, kWidth, u"150.0");
    Enter(dialog, kHeight, u"250.5");
    // Every slot starts named after its form.
    EXPECT_EQ(ctl::ReadControl(Item(dialog, kPaperName)).text, u"Custom1");
    EXPECT_TRUE(ctl::TypeText(Item(dialog, kPaperName), u"Postcards"));
    lines = ctl::ReadControl(Item(dialog, kList)).items;
    EXPECT_TRUE(ctl::Click(Item(dialog, kOkId)));
  });
  EXPECT_EQ(answer, kOkId);
  EXPECT_THAT(BoxTexts(), ::testing::IsEmpty());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], u"Custom1\t150 x 250 mm\tPostcards");
  // The spooler's form, the stored settings and the dialog's settings.
  EXPECT_EQ(FormSize(u"Custom1"), u"150000 x 250500");
  EXPECT_EQ(StoredSetting(DDMID_FIRST_USER_PAPER_WIDTH), 1500);
  EXPECT_EQ(StoredSetting(DDMID_FIRST_USER_PAPER_LENGTH), 2505);
  EXPECT_EQ(StoredText(DDMID_FIRST_USER_PAPER_NAME), u"Postcards");
  LONGLONG inDialog = 0;
  EXPECT_TRUE(ui_ReadSetting(DDMID_FIRST_USER_PAPER_WIDTH, root_->current.settings,
                             root_->current.printerData, &inDialog));
  EXPECT_EQ(inDialog, 1500);

  // A job on that paper carries its size.
  auto settings = PrinterSettings();
  auto* devmode = reinterpret_cast<DEVMODEW*>(settings.get());
  devmode->dmPaperSize = static_cast<SHORT>(FormNumber(u"Custom1"));
  const auto printed = PrintOnePage(devmode);
  EXPECT_TRUE(Contains(printed, "CustomMediaSize=real32_xy(150,250.5)")) << ::testing::PrintToString(printed);

  // Restore defaults brings the slot back to A4 and its name to the form's.
  RunGroupDialog(514, dlg_CustomPaperProc, [&](HWND dialog) {
    EXPECT_EQ(ctl::ReadControl(Item(dialog, kWidth)).text, u"150.0") << "the form is read back";
    EXPECT_TRUE(ctl::Click(Item(dialog, kDefaultsId)));
    EXPECT_TRUE(ctl::Click(Item(dialog, kOkId)));
  });
  EXPECT_EQ(FormSize(u"Custom1"), u"210000 x 297000");
  EXPECT_EQ(StoredText(DDMID_FIRST_USER_PAPER_NAME), u"Custom1");
}

TEST_F(UserPaperTest, BadSizesAreRefusedWithTheirMessageAndNothingIsStored) {
  struct Row {
    const char* name;
    bool inches;
    int edit;
    const char16_t* typed;
    const char16_t* message;  // a part of the box's text
    bool againstOther = false;  // the slot first holds a valid 180 x 190 mm
  } const rows[] = {
      {"zero", false, kWidth, u"0", u"from 90.0 to 215.9"},
      {"negative", false, kWidth, u"-100", u"from 90.0 to 215.9"},
      {"huge", false, kHeight, u"99999", u"from 148.0 to 355.6"},
      {"two decimals", false, kWidth, u"210.55", u"from 90.0 to 215.9"},
      {"letters", false, kHeight, u"abc", u"from 148.0 to 355.6"},
      {"just above the largest", false, kWidth, u"216.0", u"from 90.0 to 215.9"},
      {"inches out of range", true, kWidth, u"9.00", u"from 3.54 to 8.50"},
      {"wider than high", false, kWidth, u"200.0", u"width cannot be longer", true},
      {"higher than allowed for a width but below it", false, kHeight, u"149.0", u"length cannot be shorter", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ctl::ClearMessageBoxCalls();
    const INT_PTR answer = RunGroupDialog(514, dlg_CustomPaperProc, [&](HWND dialog) {
      if (r.againstOther) {
        Enter(dialog, kWidth, u"180.0");
        Enter(dialog, kHeight, u"190.0");
      }
      if (r.inches) {
        EXPECT_TRUE(ctl::Click(Item(dialog, kInches)));
      }
      Enter(dialog, r.edit, r.typed);
      EXPECT_TRUE(ctl::Click(Item(dialog, kCancelId)));
    });
    EXPECT_EQ(answer, kCancelId);
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(r.message), std::u16string::npos)
        << std::string(texts[0].begin(), texts[0].end());
    EXPECT_EQ(FormSize(u"Custom1"), u"210000 x 297000");
    EXPECT_EQ(StoredSetting(DDMID_FIRST_USER_PAPER_WIDTH), 2100);
  }
}

TEST_F(UserPaperTest, TheLargestSizeIsTakenAndAnOverLongNameIsNot) {
  RunGroupDialog(514, dlg_CustomPaperProc, [&](HWND dialog) {
    // Unchecking the name empties it in the list at once; checked again,
    // the name is typed anew.
    EXPECT_TRUE(ctl::Click(Item(dialog, kNameCheck)));
    EXPECT_EQ(ctl::ReadControl(Item(dialog, kList)).items.at(0), u"Custom1\t210 x 297 mm\t");
    EXPECT_TRUE(ctl::Click(Item(dialog, kNameCheck)));
    Enter(dialog, kHeight, u"355.6");
    Enter(dialog, kWidth, u"215.9");
    // Fourteen ANSI bytes are taken; eight double-byte characters (pasted
    // past the edit's limit) are not.
    EXPECT_TRUE(ctl::TypeText(Item(dialog, kPaperName), u"Fourteen bytes"));
    SetDlgItemTextW(dialog, kPaperName, u"\u65e5\u672c\u8a9e\u306e\u540d\u524d\u3067\u3059");
    EXPECT_EQ(ctl::ReadControl(Item(dialog, kPaperName)).text, u"Fourteen bytes");
    EXPECT_TRUE(ctl::Click(Item(dialog, kOkId)));
  });
  EXPECT_THAT(BoxTexts(), ::testing::IsEmpty());
  EXPECT_EQ(FormSize(u"Custom1"), u"215900 x 355600");
  EXPECT_EQ(StoredText(DDMID_FIRST_USER_PAPER_NAME), u"Fourteen bytes");
  // A slot the model has no paper for is not offered and stays as it was.
  EXPECT_EQ(StoredText(DDMID_FIRST_USER_PAPER_NAME + 1), u"Custom2");
}

// A stored name shows ticked in its edit and in the list for every size
// chosen, and a plain OK stores every name as it was: the dialog opened
// again shows the same. An administrator may change the name while it is
// ticked; for another user the box and the edit show it and take nothing.
TEST_F(UserPaperTest, StoredNamesAreShownAndAPlainOkKeepsThem) {
  RunGroupDialog(514, dlg_CustomPaperProc, [&](HWND dialog) {
    EXPECT_TRUE(ctl::SelectItem(Item(dialog, kList), 0));
    EXPECT_TRUE(ctl::TypeText(Item(dialog, kPaperName), u"Probe"));
    EXPECT_TRUE(ctl::Click(Item(dialog, kOkId)));
  });
  ASSERT_EQ(StoredText(DDMID_FIRST_USER_PAPER_NAME), u"Probe");
  struct Row {
    const char* name;
    bool administrator;
  } const rows[] = {{"an administrator", true}, {"another user", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ctl::SetAdministrator(r.administrator);
    for (int opening = 0; opening < 2; ++opening) {
      ctl::ControlView box, edit, list;
      RunGroupDialog(514, dlg_CustomPaperProc, [&](HWND dialog) {
        EXPECT_TRUE(ctl::SelectItem(Item(dialog, kList), 0));
        box = ctl::ReadControl(Item(dialog, kNameCheck));
        edit = ctl::ReadControl(Item(dialog, kPaperName));
        list = ctl::ReadControl(Item(dialog, kList));
        EXPECT_TRUE(ctl::Click(Item(dialog, kOkId)));
      });
      EXPECT_EQ(box.check, BST_CHECKED);
      EXPECT_EQ(box.enabled, r.administrator);
      EXPECT_EQ(edit.text, u"Probe");
      EXPECT_EQ(edit.enabled, r.administrator);
      // The model has one user-defined paper: its size alone is offered.
      ASSERT_EQ(list.items.size(), 1u);
      EXPECT_EQ(list.items[0], u"Custom1\t210 x 297 mm\tProbe");
      EXPECT_EQ(StoredText(DDMID_FIRST_USER_PAPER_NAME), u"Probe");
      EXPECT_EQ(StoredText(DDMID_FIRST_USER_PAPER_NAME + 1), u"Custom2");
      EXPECT_EQ(StoredText(DDMID_FIRST_USER_PAPER_NAME + 2), u"Custom3");
    }
  }
}

// A width at which the margins stored for the paper leave no printable
// area is refused with its message.
TEST_F(UserPaperTest, AWidthTheStoredMarginsFillIsRefused) {
  PaperMarginList* list = mrg_LoadMarginList(printer_);
  ASSERT_NE(list, nullptr);
  const LONG work[4] = {800, 46, 700, 46};  // left, top, right, bottom
  MarginRecord page{};
  pg_WorkToPageOrder(work, &page);
  ASSERT_EQ(mrg_PutListMargin(printer_, 262, &page, list, 1), MRG_OK);
  ASSERT_EQ(mrg_SaveMarginList(printer_, list), MRG_OK);
  mrg_FreeMarginList(list);
  RunGroupDialog(514, dlg_CustomPaperProc, [&](HWND dialog) {
    Enter(dialog, kWidth, u"150.0");
    Enter(dialog, kWidth, u"150.1");
    EXPECT_TRUE(ctl::Click(Item(dialog, kOkId)));
  });
  const auto texts = BoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(u"no printable area at this size"), std::u16string::npos);
  EXPECT_EQ(FormSize(u"Custom1"), u"150100 x 297000");
}

// With the inch unit offered and rounded (capabilities 34 and 35) the list
// cuts the hundredths while the edits keep them.
TEST_F(UserPaperTest, TheRoundedInchListCutsTheHundredths) {
  session_->measureUnit = 1;
  session_->capabilities[1] |= (1u << (34 - 32)) | (1u << (35 - 32));
  RunGroupDialog(514, dlg_CustomPaperProc, [&](HWND dialog) {
    EXPECT_EQ(ctl::ReadControl(Item(dialog, kList)).items.at(0), u"Custom1\t 8.2 x 11.6 in\tCustom1");
    EXPECT_EQ(ctl::ReadControl(Item(dialog, kWidth)).text, u"8.27");
    EXPECT_TRUE(ctl::Click(Item(dialog, kCancelId)));
  });
}

// A bad size never slips through: typed again right after a refusal it is
// refused again, and OK pressed while the edit holds one refuses it and
// keeps the dialog open. Nothing of either is stored.
TEST_F(UserPaperTest, EveryBadSizeIsRefusedHoweverTheUserGoesOn) {
  struct Row {
    const char* name;
    std::function<void(HWND)> play;
    size_t boxes;
  };
  const Row rows[] = {
      {"a second bad width right after the first",
       [](HWND dialog) {
         Enter(dialog, kWidth, u"0");
         Enter(dialog, kWidth, u"-5");
         EXPECT_EQ(ctl::ReadControl(Item(dialog, kWidth)).text, u"210.0");
       },
       2},
      {"OK pressed from a width out of range",
       [](HWND dialog) {
         ASSERT_TRUE(ctl::Focus(Item(dialog, kWidth)));
         EXPECT_TRUE(ctl::TypeText(Item(dialog, kWidth), u"999.0"));
         EXPECT_TRUE(ctl::Click(Item(dialog, kOkId)));
         EXPECT_TRUE(IsWindowVisible(dialog)) << "OK closed the dialog";
       },
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ctl::ClearMessageBoxCalls();
    const INT_PTR answer = RunGroupDialog(514, dlg_CustomPaperProc, [&](HWND dialog) {
      row.play(dialog);
      if (IsWindowVisible(dialog)) {
        EXPECT_TRUE(ctl::Click(Item(dialog, kCancelId)));
      }
    });
    EXPECT_EQ(answer, kCancelId);
    EXPECT_EQ(BoxTexts().size(), row.boxes);
    EXPECT_EQ(FormSize(u"Custom1"), u"210000 x 297000");
    EXPECT_EQ(StoredSetting(DDMID_FIRST_USER_PAPER_WIDTH), 2100);
  }
}

// The arrows beside the width and the length run over the sizes the
// printer takes, in the unit shown, and step from the size shown.
TEST_F(UserPaperTest, TheArrowsRunOverTheSizesThePrinterTakes) {
  RunGroupDialog(514, dlg_CustomPaperProc, [&](HWND dialog) {
    const ctl::ControlView width = ctl::ReadControl(Item(dialog, kWidthSpin));
    EXPECT_EQ(width.minimum, 900);
    EXPECT_EQ(width.maximum, 2159);
    EXPECT_EQ(width.position, 2100);
    const ctl::ControlView length = ctl::ReadControl(Item(dialog, kLengthSpin));
    EXPECT_EQ(length.minimum, 1480);
    EXPECT_EQ(length.maximum, 3556);
    EXPECT_TRUE(ctl::ClickArrow(Item(dialog, kWidthSpin), 1));
    EXPECT_EQ(ctl::ReadControl(Item(dialog, kWidth)).text, u"210.1");
    EXPECT_TRUE(ctl::ClickArrow(Item(dialog, kWidthSpin), -1));
    EXPECT_TRUE(ctl::ClickArrow(Item(dialog, kWidthSpin), -1));
    EXPECT_EQ(ctl::ReadControl(Item(dialog, kWidth)).text, u"209.9");
    EXPECT_TRUE(ctl::Click(Item(dialog, kInches)));
    const ctl::ControlView inches = ctl::ReadControl(Item(dialog, kWidthSpin));
    EXPECT_EQ(inches.minimum, 354);
    EXPECT_EQ(inches.maximum, 850);
    EXPECT_TRUE(ctl::Click(Item(dialog, kCancelId)));
  });
}

}  // namespace
