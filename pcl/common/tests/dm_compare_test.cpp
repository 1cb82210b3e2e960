// Comparing the current settings with a saved set.
#include "cat_fixture.h"

namespace {

using cat_testing::SettingsTest;

using CompareTest = cat_testing::FilledSettingsTest;

TEST_F(CompareTest, WhatCounts) {
  const struct {
    const char* name;
    WORD ddmid;
    LONG value;
    BOOL equal;
    // clang-format off
  } cases[] = {
      {"paper length", 9, 1234, TRUE},     {"fields", 6, 0x7, TRUE},      {"TrueType option", 17, 2, TRUE},
      {"266", 266, 9, TRUE},               {"scale", 11, 50, FALSE},     {"collate", 18, 1, FALSE},
      {"orientation", 7, 2, FALSE},        {"a flag", 1324, 1, FALSE},   {"extension", 1794, 3, FALSE},
      {"gated without a stamp", 300, 5, TRUE}, {"job identity", 366, 1, TRUE},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsBuffer changed = settings_;
    Set(c.ddmid, c.value, &changed);
    EXPECT_EQ(dm_CompareSettings(&changed, &settings_, &printer_data_), c.equal);
    EXPECT_EQ(dm_CompareSettings(&settings_, &changed, &printer_data_), c.equal);
  }
  SettingsBuffer named = settings_;
  SetText(1, u"Another Printer", &named);
  SetText(19, u"Letter", &named);
  EXPECT_TRUE(dm_CompareSettings(&named, &settings_, &printer_data_));
  SetText(1829, u"Memo", &named);  // a text that counts
  EXPECT_FALSE(dm_CompareSettings(&named, &settings_, &printer_data_));
}

TEST_F(CompareTest, StampTextOpensTheGate) {
  SettingsBuffer a = settings_;
  SettingsBuffer b = settings_;
  Set(300, 5, &a);
  EXPECT_TRUE(dm_CompareSettings(&a, &b, &printer_data_));
  SetText(297, u"Draft", &b);
  EXPECT_FALSE(dm_CompareSettings(&a, &b, &printer_data_));
  SetText(297, u"Draft", &a);
  Set(300, 0, &a);
  EXPECT_TRUE(dm_CompareSettings(&a, &b, &printer_data_));
  const struct {
    WORD ddmid;
    BOOL gated;
  } ids[] = {{296, FALSE},  {297, TRUE},  {320, TRUE}, {321, FALSE},
             {1285, FALSE}, {1286, TRUE}, {1288, TRUE}};
  for (const auto& c : ids) EXPECT_EQ(dm_IsTextGatedId(c.ddmid), c.gated) << c.ddmid;
}

TEST_F(CompareTest, ForcedValues) {
  SettingsBuffer first = settings_;
  SettingsBuffer second = settings_;
  Set(270, 2, &first);
  Set(270, 2, &second);
  EXPECT_TRUE(dm_CompareSettings(&first, &second, &printer_data_));
  Set(5187, 1, nullptr, &printer_data_);
  // Compared with the forced value, whatever the saved set holds.
  EXPECT_FALSE(dm_CompareSettings(&first, &second, &printer_data_));
  Set(270, 1, &first);
  Set(271, 0x401, &first);
  Set(345, 1, &first);
  Set(270, 0, &second);
  Set(345, 2, &second);
  EXPECT_TRUE(dm_CompareSettings(&first, &second, &printer_data_));
  // A PrinterData difference never counts.
  Set(5187, 0, nullptr, &printer_data_);
  SettingsBuffer same = settings_;
  PrinterData other = printer_data_;
  Set(5125, 1, nullptr, &other);
  EXPECT_TRUE(dm_CompareSettings(&same, &settings_, &other));
}

}  // namespace
