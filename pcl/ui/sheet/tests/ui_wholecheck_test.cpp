// The whole-settings check before settings from outside are used: papers
// the model lacks, a print mode without its text, and settings that need
// no change.
#include "ui_fixture.h"

#include "ddmid.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_wholecheck.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using ui_testing::UiTest;

class WholeCheckTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(/*withUi=*/false);
  }

  // The printer's settings and data on A4 paper, then values written in
  // their order.
  struct Buffers {
    std::unique_ptr<SettingsBuffer> settings;
    PrinterData printerData{};
  };
  std::unique_ptr<Buffers> Load(std::initializer_list<std::pair<WORD, LONGLONG>> values) {
    auto buffers = std::make_unique<Buffers>();
    buffers->settings = PrinterSettings();
    EXPECT_TRUE(pds_LoadPrinterData(printer_, &buffers->printerData, db_));
    Set(buffers->settings.get(), DDMID_PAPER_SIZE, DMPAPER_A4);
    for (const auto& [ddmid, value] : values) Set(buffers->settings.get(), ddmid, value);
    return buffers;
  }

  // The whole-settings check of buffers: its answer and the text told
  // (empty when none).
  std::pair<INT, std::u16string> Validate(Buffers* buffers) {
    LPWSTR message = nullptr;
    const INT answer = ui_ValidateWholeSettings(FALSE, utl_GetResourceModule(), printer_, db_,
                                                buffers->settings.get(), &buffers->printerData,
                                                nullptr, nullptr, &message);
    std::u16string text;
    if (message != nullptr) {
      text = message;
      GlobalFree(message);
    }
    return {answer, text};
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
    auto settings = PrinterSettings();
    PrinterData printerData{};
    ASSERT_TRUE(pds_LoadPrinterData(printer_, &printerData, db_));
    Set(settings.get(), DDMID_PAPER_SIZE, c.paper);
    ASSERT_TRUE(ui_WriteSetting(DDMID_JOB_TYPE, settings.get(), &printerData, c.printMode));
    LPWSTR message = nullptr;
    EXPECT_EQ(ui_ValidateWholeSettings(FALSE, resources, printer_, db_, settings.get(),
                                       &printerData, nullptr, nullptr, &message),
              c.answer);
    EXPECT_EQ(Get(settings.get(), DDMID_PAPER_SIZE), c.paperAfter);
    LONGLONG mode = -1;
    ASSERT_TRUE(ui_ReadSetting(DDMID_JOB_TYPE, settings.get(), &printerData, &mode));
    EXPECT_EQ(mode, c.printModeAfter);
    EXPECT_EQ(message != nullptr, c.answer == UI_CHECK_MESSAGE);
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
  special.Size = {100000, 100000};
  special.ImageableArea = {0, 0, 100000, 100000};
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&special)));
  DWORD needed = 0, count = 0;
  EnumFormsW(printer_, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> forms(needed);
  ASSERT_TRUE(EnumFormsW(printer_, 1, forms.data(), needed, &needed, &count));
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

// Settings from outside that the model's rules forbid are brought in line
// as a device context made with them brings them: a booklet kept 1-sided
// is printed on both sides (its rule turns 2-sided printing on), and so it
// opens.
TEST_F(WholeCheckTest, TheRulesOfTheCurrentValuesAreSettledAsTheJobSettlesThem) {
  constexpr LONG kBooklet = 2;
  struct Case {
    const char* name;
    LONGLONG duplex;
    INT answer;
    LONGLONG duplexAfter;
  } const cases[] = {
      {"a booklet printed on one side", 1, UI_CHECK_MESSAGE, 2},
      {"a booklet printed on both sides", 2, UI_CHECK_NOTHING, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto buffers = Load({{16, c.duplex}, {DDMID_LAYOUT, kBooklet}});
    auto job = PrinterSettings();
    *job = *buffers->settings;
    const auto [answer, told] = Validate(buffers.get());
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Get(buffers->settings.get(), DDMID_LAYOUT), kBooklet);
    EXPECT_EQ(Get(buffers->settings.get(), 16), c.duplexAfter);
    EXPECT_EQ(told.find(u"2-Sided Printing") != std::u16string::npos,
              c.answer == UI_CHECK_MESSAGE)
        << "2-sided printing is told";
    // A job's device context settles the same settings the same way.
    PrinterData data = buffers->printerData;
    ASSERT_TRUE(ui_SettleJobRules(printer_, db_, job.get(), &data));
    EXPECT_EQ(Get(job.get(), DDMID_LAYOUT), kBooklet);
    EXPECT_EQ(Get(job.get(), 16), c.duplexAfter);
  }
}

// The staple and punch values shown follow the stored position codes for
// the page: a corner code read on a landscape page is another corner.
TEST_F(WholeCheckTest, StapleAndPunchFollowTheTurnedPage) {
  constexpr LONG kTopLeftCode = 0x0101;
  struct Case {
    const char* name;
    LONGLONG orientation;
    LONGLONG stapleBefore;
    INT answer;
    LONGLONG stapleAfter;
    LONGLONG punchAfter;
  } const cases[] = {
      {"portrait, already in line", 1, 3, UI_CHECK_NOTHING, 3, 2},
      {"landscape turns both", 2, 3, UI_CHECK_MESSAGE, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The shown values before the codes: the store derives the codes from
    // the values.
    auto buffers = Load({{DDMID_ORIENTATION, c.orientation},
                         {295, 1},
                         {320, c.stapleBefore},
                         {341, 2},
                         {326, kTopLeftCode},
                         {344, kTopLeftCode}});
    EXPECT_EQ(Validate(buffers.get()).first, c.answer);
    EXPECT_EQ(Get(buffers->settings.get(), 320), c.stapleAfter);
    EXPECT_EQ(Get(buffers->settings.get(), 341), c.punchAfter);
    EXPECT_EQ(Get(buffers->settings.get(), DDMID_ORIENTATION), c.orientation);
  }
}

// A poster scaled up or down so far that it no longer fits its sheets is
// told with the settings it rests on; one that fits is not told.
TEST_F(WholeCheckTest, APosterThatDoesNotFitItsSheetsIsTold) {
  constexpr LONG kPoster = 1, kTwoByTwo = 0x0202;
  struct Case {
    const char* name;
    LONG layout;
    LONG zoom;
    INT answer;
  } const cases[] = {
      {"no poster", 0, 400, 12},
      {"a 2 x 2 poster at 150 %", kPoster, 150, 12},
      {"a 2 x 2 poster at 400 % is too large", kPoster, 400, 11},
      {"a 2 x 2 poster at 25 % is too small", kPoster, 25, 11},
  };
  HMODULE resources = utl_GetResourceModule();
  ASSERT_NE(resources, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto buffers = Load({{DDMID_OUTPUT_SIZE, OUTPUT_SIZE_SAME_AS_PAPER},
                         {DDMID_LAYOUT, c.layout},
                         {DDMID_POSTER_GRID, kTwoByTwo},
                         {DDMID_ZOOM_ON, 1},
                         {DDMID_ZOOM_PERCENT, c.zoom}});
    LPWSTR message = nullptr;
    EXPECT_EQ(ui_BuildConflictMessage(resources, printer_, db_, buffers->settings.get(),
                                      &buffers->printerData, nullptr, &message),
              c.answer);
    EXPECT_EQ(message != nullptr, c.answer == 11);
    if (message != nullptr) {
      EXPECT_NE(std::u16string(message).find(u"Paper Size"), std::u16string::npos);
      EXPECT_EQ(GlobalSize(message), 1024u);
      GlobalFree(message);
    }
  }
  LPWSTR message = nullptr;
  EXPECT_EQ(ui_BuildConflictMessage(resources, printer_, db_, nullptr, nullptr, nullptr, &message),
            1);
  EXPECT_EQ(message, nullptr);
}

}  // namespace
