// The whole-settings check before settings from outside are used: papers
// the model lacks, a print mode without its text, and settings that need
// no change.
#include "ui_fixture.h"

#include "ddmid.h"
#include "ui_wholecheck.h"

#include <string>
#include <vector>

namespace {

using ui_testing::UiTest;

// These tests put papers and print modes into a printer's settings, run the whole-settings check
// on them and compare its answer, the corrected values and the message. The printer is installed
// without the user-interface library. The table cases come first, then a form added to the
// spooler, which is found by its place in the enumeration, and last a call without buffers. A
// message that comes back belongs to the caller, who releases it with GlobalFree.
class WholeCheckTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(/*withUi=*/false);
  }
};

TEST_F(WholeCheckTest, WhatChangedIsToldInOneMessage) {
  struct Case {
    const char* name;
    LONGLONG paper;
    LONGLONG printMode;
    INT answer;
    LONGLONG paperAfter;
    LONGLONG printModeAfter;
    const char16_t* told;  // a line of the message
  } const cases[] = {
      {"the printer's own settings", DMPAPER_A4, 0, UI_CHECK_NOTHING, DMPAPER_A4, 0, nullptr},
      // The test system's locale is a letter country.
      {"a paper the model lacks takes its default", DMPAPER_A3, 0, UI_CHECK_MESSAGE, DMPAPER_LETTER,
       0, u"Paper Size"},
      {"print mode 2 without its text is reset", DMPAPER_A4, 2, UI_CHECK_MESSAGE, DMPAPER_A4, 0,
       nullptr},
      {"print mode 3 is left alone", DMPAPER_A4, 3, UI_CHECK_NOTHING, DMPAPER_A4, 3, nullptr},
  };
  HMODULE resources = utl_GetResourceModule();
  ASSERT_NE(resources, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh settings and printer data for each case, so a correction made in one case cannot hide
    // or cause one in the next.
    auto settings = PrinterSettings();
    PrinterData printerData{};
    ASSERT_TRUE(pds_LoadPrinterData(printer_, &printerData, db_));
    Set(settings.get(), DDMID_PAPER_SIZE, c.paper);
    // The print mode goes through ui_WriteSetting with both buffers, and is read back below the
    // same way; the paper is set in the settings buffer directly.
    ASSERT_TRUE(ui_WriteSetting(DDMID_JOB_TYPE, settings.get(), &printerData, c.printMode));
    LPWSTR message = nullptr;
    EXPECT_EQ(ui_ValidateWholeSettings(FALSE, resources, printer_, db_, settings.get(), &printerData,
                                       nullptr, nullptr, &message),
              c.answer);
    EXPECT_EQ(Get(settings.get(), DDMID_PAPER_SIZE), c.paperAfter);
    // No case expects -1, so a read that succeeds without storing a value would still fail the
    // comparison.
    LONGLONG mode = -1;
    ASSERT_TRUE(ui_ReadSetting(DDMID_JOB_TYPE, settings.get(), &printerData, &mode));
    EXPECT_EQ(mode, c.printModeAfter);
    EXPECT_EQ(message != nullptr, c.answer == UI_CHECK_MESSAGE);
    // A null told leaves the message's wording unchecked, as for print mode 2; that a message
    // exists has been checked already.
    if (message != nullptr && c.told != nullptr) {
      EXPECT_NE(std::u16string(message).find(c.told), std::u16string::npos);
    }
    if (message != nullptr) GlobalFree(message);
  }
  // A spooler form the model has no paper of, aligned with the forms:
  // the model's default paper.
  FORM_INFO_1W special{};
  special.Flags = FORM_USER;
  special.pName = const_cast<LPWSTR>(u"Special 100 x 100");
  // Form sizes are in thousandths of a millimetre, so 100000 is 100 mm on each side.
  special.Size = {100000, 100000};
  special.ImageableArea = {0, 0, 100000, 100000};
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&special)));
  DWORD needed = 0, count = 0;
  // The first call has no buffer and is expected to fail; it serves to get the size in bytes for
  // the second.
  EnumFormsW(printer_, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> forms(needed);
  ASSERT_TRUE(EnumFormsW(printer_, 1, forms.data(), needed, &needed, &count));
  // Form numbers count from 1 in the order of the enumeration: a form at index 4 has number 5.
  // That leaves 0 to mean that the name was not found.
  LONGLONG formNumber = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (std::u16string(reinterpret_cast<FORM_INFO_1W*>(forms.data())[i].pName) == special.pName)
      formNumber = i + 1;
  }
  ASSERT_GT(formNumber, 0);
  {
    auto settings = PrinterSettings();
    PrinterData printerData{};
    ASSERT_TRUE(pds_LoadPrinterData(printer_, &printerData, db_));
    Set(settings.get(), DDMID_PAPER_SIZE, formNumber);
    LPWSTR message = nullptr;
    // TRUE makes the check read the paper number as a place among the spooler's forms.
    EXPECT_EQ(ui_ValidateWholeSettings(TRUE, resources, printer_, db_, settings.get(), &printerData,
                                       nullptr, nullptr, &message),
              UI_CHECK_MESSAGE);
    EXPECT_EQ(Get(settings.get(), DDMID_PAPER_SIZE), DMPAPER_LETTER);
    if (message != nullptr) GlobalFree(message);
  }
  // Missing buffers are an error, nothing told.
  LPWSTR message = nullptr;
  EXPECT_EQ(ui_ValidateWholeSettings(FALSE, resources, printer_, db_, nullptr, nullptr, nullptr,
                                     nullptr, &message),
            UI_CHECK_ERROR);
  EXPECT_EQ(message, nullptr);
}

}  // namespace
