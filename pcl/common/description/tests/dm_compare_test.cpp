// Comparing the current settings with a saved set.
#include "cat_fixture.h"
#include "ddmid.h"

namespace {

using cat_testing::SettingsTest;

using CompareTest = cat_testing::FilledSettingsTest;

TEST_F(CompareTest, WhatCounts) {
  const struct {
    const char* name;
    WORD ddmid;
    LONG value;
    BOOL equal;
  } cases[] = {
      {"paper length", DDMID_PAPER_LENGTH, 1234, TRUE},
      {"fields", DDMID_FIELDS, 0x7, TRUE},
      {"TrueType option", DDMID_TRUETYPE_OPTION, 2, TRUE},
      {"266", DDMID_OUTPUT_BIN, 9, TRUE},
      {"scale", DDMID_SCALE, 50, FALSE},
      {"collate", DDMID_COLLATE, 1, FALSE},
      {"orientation", DDMID_ORIENTATION, 2, FALSE},
      {"a flag", DDMID_APPLICATION_SCALE, 1, FALSE},
      {"extension", 1794, 3, FALSE},
      {"gated without a stamp", 300, 5, TRUE},
      {"job identity", 366, 1, TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsBuffer changed = settings_;
    Set(c.ddmid, c.value, &changed);
    EXPECT_EQ(dm_CompareSettings(&changed, &settings_, &printer_data_), c.equal);
    EXPECT_EQ(dm_CompareSettings(&settings_, &changed, &printer_data_), c.equal);
  }
  SettingsBuffer named = settings_;
  SetText(DDMID_DEVICE_NAME, u"Another Printer", &named);
  SetText(DDMID_FORM_NAME, u"Letter", &named);
  EXPECT_TRUE(dm_CompareSettings(&named, &settings_, &printer_data_));
  SetText(DDMID_SAVE_FOLDER, u"Memo", &named);  // a text that counts
  EXPECT_FALSE(dm_CompareSettings(&named, &settings_, &printer_data_));
}

TEST_F(CompareTest, StampTextOpensTheGate) {
  SettingsBuffer a = settings_;
  SettingsBuffer b = settings_;
  Set(300, 5, &a);
  EXPECT_TRUE(dm_CompareSettings(&a, &b, &printer_data_));
  SetText(DDMID_STAMP_NAME, u"Draft", &b);
  EXPECT_FALSE(dm_CompareSettings(&a, &b, &printer_data_));
  SetText(DDMID_STAMP_NAME, u"Draft", &a);
  Set(300, 0, &a);
  EXPECT_TRUE(dm_CompareSettings(&a, &b, &printer_data_));
  const struct {
    WORD ddmid;
    BOOL gated;
  } ids[] = {{DDMID_POSTER_GRID, FALSE},  {DDMID_STAMP_NAME, TRUE},
             {DDMID_STAPLE, TRUE},        {DDMID_LAYOUT, FALSE},
             {DDMID_POSTER_MARKS, FALSE}, {DDMID_MARK_FIRST_PAGE_ONLY, TRUE},
             {DDMID_STAMP_REPEATED, TRUE}};
  for (const auto& c : ids) EXPECT_EQ(dm_IsTextGatedId(c.ddmid), c.gated) << c.ddmid;
}

TEST_F(CompareTest, ForcedValues) {
  SettingsBuffer first = settings_;
  SettingsBuffer second = settings_;
  Set(DDMID_COLOR_MODE, 2, &first);
  Set(DDMID_COLOR_MODE, 2, &second);
  EXPECT_TRUE(dm_CompareSettings(&first, &second, &printer_data_));
  Set(DDMID_USER_SCOPE_OVERRIDE, 1, nullptr, &printer_data_);
  // Compared with the forced value, whatever the saved set holds.
  EXPECT_FALSE(dm_CompareSettings(&first, &second, &printer_data_));
  Set(DDMID_COLOR_MODE, 1, &first);
  Set(DDMID_COLOR_PROFILE, 0x401, &first);
  Set(DDMID_GRAYSCALE, 1, &first);
  Set(DDMID_COLOR_MODE, 0, &second);
  Set(DDMID_GRAYSCALE, 2, &second);
  EXPECT_TRUE(dm_CompareSettings(&first, &second, &printer_data_));
  // A PrinterData difference never counts.
  Set(DDMID_USER_SCOPE_OVERRIDE, 0, nullptr, &printer_data_);
  SettingsBuffer same = settings_;
  PrinterData other = printer_data_;
  Set(5125, 1, nullptr, &other);
  EXPECT_TRUE(dm_CompareSettings(&same, &settings_, &other));
}

}  // namespace
