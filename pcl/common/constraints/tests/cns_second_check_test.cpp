// The second check of a change: which flags a setting gets, the built-in
// and described ranges with what the range box shows, the stamp prompt,
// and whether a scaled poster still fits its paper.
#include "cns_fixture.h"

#include "util/utl.h"

#include <platform/control/msgbox.h>

#include <gmock/gmock.h>

namespace {

using cns_testing::RulesTest;

// Whether a value is given can change the flags: the poster grid has 0x44 with a value and 0x24
// without, the orientation 0x84 and 0x1.
TEST(CnsSecondCheckFlagsTest, FlagsBySettingAndValue) {
  struct Case {
    WORD ddmid;
    BOOL hasValue;
    WORD flags;
  } const cases[] = {
      {DDMID_COPIES, TRUE, 0xC},
      {DDMID_ZOOM_PERCENT, TRUE, 0x8},
      {DDMID_POSTER_GRID, TRUE, 0x44},
      {DDMID_POSTER_GRID, FALSE, 0x24},
      {DDMID_LAYOUT, TRUE, 0x64},
      {DDMID_ORIENTATION, TRUE, 0x84},
      {DDMID_ORIENTATION, FALSE, 0x1},
      {CNS_ITEM_ADD_STAMP, TRUE, 0x10},
      // A setting without a row is resolved by its conflict class, with a
      // value or without.
      {DDMID_IMAGE_COMPRESSION, TRUE, 0x4},
      {DDMID_IMAGE_COMPRESSION, FALSE, 0x4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cns_GetSecondCheckFlags(c.ddmid, c.hasValue), c.flags) << c.ddmid;
}

class CnsSecondCheckTest : public RulesTest {
 protected:
  // Runs one range check on a freshly reset message. The context is built on each call, after the
  // test has stored its settings.
  WORD Range(WORD ddmid, WORD type, LONG value, WORD displayFlags, RangeMessage* range,
             WORD* followUp) {
    // Cuts the value to 16 bits. For -901 the slot holds 0xFC7B (64635), which becomes -901 again
    // only when it is read as VALTYPE_SHORT; without the mask the sign would fill the upper bits
    // too.
    ULONGLONG slot = static_cast<ULONGLONG>(value) & 0xFFFF;
    const SettingChange change{ddmid, type, &slot};
    const SettingsContext context = Context();
    *range = RangeMessage{};
    // An input of the check, although it sits in the output structure, so it is set after the
    // reset.
    range->displayFlags = displayFlags;
    return cns_CheckValueRange(&context, &change, list_.get(), followUp, range);
  }
};

// The bounds themselves are allowed: font size 50 and 240 pass and 49 does not. Copies have no
// built-in range and are answered 1, with no follow-up.
TEST_F(CnsSecondCheckTest, BuiltInRanges) {
  struct Case {
    WORD ddmid;
    WORD type;
    LONG value;
    WORD answer;
    // Bounds as the box gets them, not as stored: stored font sizes 50 to 240 appear as 5 to 24
    // with divisor 1, whereas the rotation keeps -900 to 900 and leaves the division by 10 to the
    // text.
    INT least, most;
    WORD divisor;
  } const cases[] = {
      {DDMID_DEFAULT_FONT_SIZE, VALTYPE_WORD, 49, CNS_FOLLOW_UP, 5, 24, 1},
      {DDMID_DEFAULT_FONT_SIZE, VALTYPE_WORD, 50, CNS_ACCEPT, 0, 0, 0},
      {DDMID_DEFAULT_FONT_SIZE, VALTYPE_WORD, 240, CNS_ACCEPT, 0, 0, 0},
      {DDMID_STAMP_ESCAPEMENT, VALTYPE_SHORT, -901, CNS_FOLLOW_UP, -900, 900, 10},
      {DDMID_STAMP_ESCAPEMENT, VALTYPE_SHORT, -900, CNS_ACCEPT, 0, 0, 0},
      {DDMID_STAMP_FONT_HEIGHT, VALTYPE_WORD, 7, CNS_ACCEPT, 0, 0, 0},
      {DDMID_STAMP_FONT_HEIGHT, VALTYPE_WORD, 601, CNS_FOLLOW_UP, 7, 600, 1},
      {DDMID_COPIES, VALTYPE_SHORT, 5, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    RangeMessage range;
    WORD followUp = 0;
    EXPECT_EQ(Range(c.ddmid, c.type, c.value, CNS_RANGE_BUILT_IN, &range, &followUp), c.answer)
        << c.ddmid << " " << c.value;
    // The zeros in the other rows only fill the table and are not compared.
    if (c.answer != CNS_FOLLOW_UP) continue;
    EXPECT_EQ(followUp, CNS_FOLLOW_RANGE);
    EXPECT_EQ(range.shownMinimum, c.least);
    EXPECT_EQ(range.shownMaximum, c.most);
    EXPECT_EQ(range.shownDivisor, c.divisor);
    EXPECT_EQ(range.wholeNumbers, 1u);
  }
  // What the box says of the rotation: the bounds shown as -90 and 90.
  RangeMessage range;
  WORD followUp = 0;
  // Called just to fill the message. The formatter then divides by the divisor: -900 / 10 = -90
  // and 900 / 10 = 90.
  Range(DDMID_STAMP_ESCAPEMENT, VALTYPE_SHORT, -901, CNS_RANGE_BUILT_IN, &range, &followUp);
  const SettingsContext context = Context();
  LPWSTR text = cns_FormatRangeMessage(utl_GetResourceModule(), &context, range.shownDivisor,
                                       range.wholeNumbers, 0, &range, range.valueType,
                                       range.shownMinimum, range.shownMaximum, nullptr);
  EXPECT_EQ(ddb_testing::Take(text), u"Enter a value for Text rotation from -90 to 90.");
}

// Display flags of 0 select the range from the setting's description, here 25 to 400 with both
// ends allowed. The zoom switch comes first: while it is off, even 999 is accepted.
TEST_F(CnsSecondCheckTest, DescribedRangesAndTheZoomSwitch) {
  struct Case {
    const char* name;
    LONG zoomOn;
    LONG value;
    WORD answer;
  } const cases[] = {
      {"zoom off: never checked", 0, 999, CNS_ACCEPT},
      {"inside", 1, 100, CNS_ACCEPT},
      {"the least", 1, 25, CNS_ACCEPT},
      {"below", 1, 24, CNS_FOLLOW_UP},
      {"above", 1, 401, CNS_FOLLOW_UP},
  };
  for (const Case& c : cases) {
    Set(DDMID_ZOOM_ON, c.zoomOn, &settings_);
    RangeMessage range;
    WORD followUp = 0;
    EXPECT_EQ(Range(DDMID_ZOOM_PERCENT, VALTYPE_WORD, c.value, 0, &range, &followUp), c.answer)
        << c.name;
    if (c.answer == CNS_FOLLOW_UP) {
      EXPECT_EQ(range.shownMinimum, 25) << c.name;
      EXPECT_EQ(range.shownMaximum, 400) << c.name;
      // An empty text: the description supplies only bounds and no message of its own.
      EXPECT_EQ(range.messageText[0], 0) << c.name;
    }
  }
  // No value: nothing to check.
  const SettingChange change{DDMID_ZOOM_PERCENT, VALTYPE_WORD, nullptr};
  const SettingsContext context = Context();
  RangeMessage range{};
  WORD followUp = 0;
  EXPECT_EQ(cns_CheckValueRange(&context, &change, list_.get(), &followUp, &range), CNS_KEEP);
}

// The change stays the same in all rows, so the flags alone make the difference. Bit 0x40 leads to
// follow-up 4, also when 0x20 is set beside it, as in 0x64.
TEST_F(CnsSecondCheckTest, FlagsDecideTheFollowUp) {
  const SettingsContext context = Context();
  ULONGLONG copies = 5;
  const SettingChange change{DDMID_IMAGE_COMPRESSION, VALTYPE_WORD, &copies};
  struct Case {
    WORD flags;
    WORD answer;
    // Set to non-zero in every row, even where the answer is CNS_KEEP, so it has a meaning only
    // together with the answer.
    WORD followUp;
  } const cases[] = {
      {0x1, CNS_KEEP, 1},
      {0x4, CNS_FOLLOW_UP, 1},
      {0x24, CNS_FOLLOW_UP, 1},
      {0x84, CNS_FOLLOW_UP, 1},
      {0x44, CNS_FOLLOW_UP, 4},
      {0x64, CNS_FOLLOW_UP, 4},
      {0x3, 1, 1},
  };
  for (const Case& c : cases) {
    WORD followUp = 0;
    RangeMessage range{};
    EXPECT_EQ(
        cns_CheckSpecialRule(printer_, &context, &change, list_.get(), c.flags, &followUp, &range),
        c.answer)
        << c.flags;
    EXPECT_EQ(followUp, c.followUp) << c.flags;
  }
}

// The check only prepares the prompt and the changes; cns_ApplyChangeSet writes them afterwards.
// Its answer is 0 for a layout change, with or without a stamp, so changeCount tells whether there
// is something to clear, and 1 for a setting that has no such dependency.
TEST_F(CnsSecondCheckTest, ThePromptBeforeAStampIsCleared) {
  const SettingsContext context = Context();
  ULONGLONG poster = 1;
  const SettingChange toPoster{DDMID_LAYOUT, VALTYPE_WORD, &poster};
  TextPrompt prompt{};
  // No stamp named: nothing to prepare.
  EXPECT_EQ(cns_CheckTextDependency(printer_, &context, &toPoster, &prompt), 0);
  EXPECT_EQ(prompt.changeCount, 0);
  SetText(DDMID_STAMP_NAME, u"Draft", &settings_);
  SetText(DDMID_STAMP_TEXT, u"DRAFT", &settings_);
  ASSERT_EQ(cns_CheckTextDependency(printer_, &context, &toPoster, &prompt), 0);
  // The value shown is the stamp's name, "Draft", although the line is labelled as text and the
  // stored text is "DRAFT".
  EXPECT_EQ(std::u16string(prompt.firstLine), u"\n\tStamp text : Draft");
  EXPECT_EQ(std::u16string(prompt.secondLine), u"\n\tStamp text : (None)");
  // Two changes, since the name and the text are cleared together.
  ASSERT_EQ(prompt.changeCount, 2);
  EXPECT_EQ(cns_ApplyChangeSet(&context, nullptr, prompt.changeCount, prompt.changes), CNS_WRITTEN);
  EXPECT_EQ(GetText(DDMID_STAMP_NAME, &settings_), u"");
  EXPECT_EQ(GetText(DDMID_STAMP_TEXT, &settings_), u"");
  // Released only now, because applying the set reads the changes held in the prompt.
  cns_FreeTextPrompt(&prompt);
  const SettingChange other{DDMID_COPIES, VALTYPE_SHORT, &poster};
  EXPECT_EQ(cns_CheckTextDependency(printer_, &context, &other, &prompt), 1);
}

TEST_F(CnsSecondCheckTest, AScaledPosterAgainstItsPaper) {
  // A4 paper (printable 2100 x 2970 in this model) on A4 output.
  Set(DDMID_LAYOUT, 1, &settings_);
  Set(DDMID_ZOOM_ON, 1, &settings_);
  Set(DDMID_OUTPUT_SIZE, 9, &settings_);
  // A grid keeps one count in each byte, so 0x0202 is 2 x 2. That is 4200 x 5940 of paper, which
  // A4 at 200 % fills exactly. At 300 % the picture needs 6300 x 8910 and is cut. A 3 x 3 grid
  // offers 6300 x 8910, but at 100 % only 2100 x 2970 is used.
  struct Case {
    const char* name;
    LONG grid;
    LONG zoom;
    WORD answer;
  } const cases[] = {
      {"2 x 2 at 200 %", 0x0202, 200, 0},
      {"2 x 2 at 300 %: cut", 0x0202, 300, 13},
      {"3 x 3 at 100 %: paper left empty", 0x0303, 100, 14},
  };
  // Built once before the loop; the rows still get different answers because the context refers to
  // settings_ and sees each new value.
  const SettingsContext context = Context();
  for (const Case& c : cases) {
    Set(DDMID_POSTER_GRID, c.grid, &settings_);
    Set(DDMID_ZOOM_PERCENT, c.zoom, &settings_);
    WORD* others = nullptr;
    EXPECT_EQ(cns_CheckScaledFit(&context, nullptr, &others), c.answer) << c.name;
    // A misfit comes with an allocated list of the other settings, closed by a zero at index 5,
    // which the caller has to free.
    if (c.answer != 0) {
      ASSERT_NE(others, nullptr);
      EXPECT_EQ(others[0], DDMID_PAPER_SIZE) << c.name;
      EXPECT_EQ(others[5], 0) << c.name;
      GlobalFree(others);
    }
  }
  // The cut poster is told in an OK box that lists the other settings.
  Set(DDMID_POSTER_GRID, 0x0202, &settings_);
  // The loop ended at 3 x 3 and 100 %, so the cut case is stored again before the box is tested.
  Set(DDMID_ZOOM_PERCENT, 300, &settings_);
  ctl::ClearMessageBoxCalls();
  constexpr INT kUnits[2] = {0, 0};
  ULONGLONG zoom = 300;
  const SettingChange change{DDMID_ZOOM_PERCENT, VALTYPE_WORD, &zoom};
  // The box only informs, so no answer is queued and the change is accepted despite the misfit.
  EXPECT_EQ(cns_ApplyScaledFit(nullptr, &context, &change, kUnits), CNS_ACCEPT);
  const auto boxes = ctl::MessageBoxCalls();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, UINT{MB_ICONINFORMATION | MB_OK});
  // Only the first 24 characters are compared; the list of other settings that follows is not
  // checked here.
  EXPECT_EQ(boxes[0].text.substr(0, 24), u"\"Zoom: 300\" conflicts wi");
}

}  // namespace
