// The job settings reader over the real settings manager: what it takes,
// what it refuses, and the layout it derives.
#include "job_fixture.h"
#include "setting_values.h"
#include "job/job_settings.h"

#include "ddmid.h"
#include "xl/out_file.h"
#include "out_test_support.h"
#include "front/pdev.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <utility>

namespace {

using jobtest::JobTest;

// Exercises the job settings readers by writing numbered values into a raw settings buffer and
// checking what comes back. The fixture's buffer and result struct last for one whole test, so
// each write layers on earlier ones and a later read works over what an earlier read left. Tests
// that run a table of bad values therefore restore good ones and prove a clean read before each
// row. The layout reader takes the result of the job read, so the job read has to come first. The
// margin, class word and fax file tests use a device structure of their own, with its own settings
// buffer.
constexpr DWORD kNoFeatures[2] = {0, 0};

class JobSettingsTest : public JobTest {
 protected:
  // The base fixture is set up first, before any value is stored through the printer data. The six
  // values written here are a baseline that reads successfully, so a test need only write what it
  // changes.
  void SetUp() override {
    JobTest::SetUp();
    // A plain job: simplex, 1-up, colour, portrait.
    Put({{DDMID_DUPLEX, 1},
         {DDMID_PAGES_PER_SHEET, 1},
         {DDMID_COLOR_MODE, 2},
         {DDMID_ORIENTATION, 1},
         {DDMID_COPIES, 1},
         {DDMID_ZOOM_PERCENT, 100}});
  }

  // Overwrites just the ids given; the others keep their last value. The values are stored in the
  // order listed.
  void Put(std::initializer_list<std::pair<WORD, LONGLONG>> values) {
    for (auto [id, v] : values) setting_testing::PutNumber(id, v, Buffer(), Printer());
  }
  void PutText(WORD id, const std::u16string& text) {
    setting_testing::PutText(id, text, Buffer(), Printer());
  }
  // Returns the reader's own result, 0 for accepted and -1 for refused. The result struct is not
  // cleared between calls, so a field the reader leaves alone still shows the previous read.
  int Read(const DWORD features[2] = kNoFeatures, DWORD xlClass = kXlClass21) {
    return job_ReadJobSettings(&js_, xlClass, Buffer(), Printer(), features);
  }
  SettingsBuffer* Buffer() { return reinterpret_cast<SettingsBuffer*>(settings_); }
  PrinterData* Printer() { return &printerData_; }

  // Starts zeroed for each test, since the test framework builds a new fixture object every time.
  // Ids that were never written are read from that zeroed state.
  BYTE settings_[kPdevSettingsSize] = {};
  ::JobSettings js_{};
  PageLayout layout_{};
};

TEST_F(JobSettingsTest, RefusesValuesTheJobCannotTake) {
  const struct {
    const char* name;
    std::initializer_list<std::pair<WORD, LONGLONG>> values;
  } cases[] = {
      {"colour mode 4", {{DDMID_COLOR_MODE, 4}}},
      {"duplex 0", {{DDMID_DUPLEX, 0}}},
      {"duplex 4", {{DDMID_DUPLEX, 4}}},
      {"3-up", {{DDMID_PAGES_PER_SHEET, 3}}},
      {"page kind 3", {{DDMID_LAYOUT, 3}}},
      {"poster of 2 by 3", {{DDMID_LAYOUT, 1}, {DDMID_POSTER_GRID, 0x0203}}},
      {"poster of 5 by 5", {{DDMID_LAYOUT, 1}, {DDMID_POSTER_GRID, 0x0505}}},
      {"booklet split 3", {{DDMID_LAYOUT, 2}, {DDMID_BOOKLET_SETS, 3}}},
      {"cover mode 3", {{DDMID_COVER_SHEET, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous row. Without this the layout of 1 from the poster rows would still be
    // set when the cover mode row runs, and a refusal could come from the wrong value.
    Put({{DDMID_DUPLEX, 1},
         {DDMID_PAGES_PER_SHEET, 1},
         {DDMID_COLOR_MODE, 2},
         {DDMID_LAYOUT, 0},
         {DDMID_POSTER_GRID, 0},
         {DDMID_BOOKLET_SETS, 0},
         {DDMID_COVER_SHEET, 0}});
    // A good read here ties the -1 below to the row's own values.
    ASSERT_EQ(Read(), 0);
    Put(c.values);
    EXPECT_EQ(Read(), -1);
  }
  // The last row left cover mode 3 behind, which alone makes a read fail. It has to go before the
  // calls below can show that the class word or a null pointer is the cause.
  Put({{DDMID_DUPLEX, 1},
       {DDMID_PAGES_PER_SHEET, 1},
       {DDMID_COLOR_MODE, 2},
       {DDMID_LAYOUT, 0},
       {DDMID_COVER_SHEET, 0}});
  EXPECT_EQ(Read(kNoFeatures, 0x1010802), -1) << "class word outside 2.0..2.1";
  EXPECT_EQ(Read(kNoFeatures, 0x2020000), -1);
  EXPECT_EQ(job_ReadJobSettings(&js_, kXlClass21, nullptr, Printer(), kNoFeatures), -1);
  EXPECT_EQ(job_ReadJobSettings(nullptr, kXlClass21, Buffer(), Printer(), kNoFeatures), -1);
}

// The job read runs on good values and is not repeated after the bad ones are stored, so the
// refusal comes from the layout reader itself. That is why 3-up appears here as well as in the job
// reader's table.
TEST_F(JobSettingsTest, LayoutRefusals) {
  const struct {
    const char* name;
    std::initializer_list<std::pair<WORD, LONGLONG>> values;
  } cases[] = {
      {"zoom 24 percent", {{DDMID_ZOOM_ON, 1}, {DDMID_ZOOM_PERCENT, 24}}},
      {"zoom 401 percent", {{DDMID_ZOOM_ON, 1}, {DDMID_ZOOM_PERCENT, 401}}},
      {"N-up order 7", {{DDMID_PAGE_ORDER, 7}}},
      {"layout option 4", {{DDMID_LAYOUT_OPTION, 4}}},
      {"3-up", {{DDMID_PAGES_PER_SHEET, 3}}},
      {"orientation 3", {{DDMID_LAYOUT_ORIENTATION, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores each id the rows touch; otherwise zoom 24 would stay switched on and the next row
    // would already fail its baseline.
    Put({{DDMID_PAGES_PER_SHEET, 1},
         {DDMID_ZOOM_ON, 0},
         {DDMID_ZOOM_PERCENT, 100},
         {DDMID_PAGE_ORDER, 0},
         {DDMID_LAYOUT_OPTION, 0},
         {DDMID_BINDING_EDGE, 0},
         {DDMID_LAYOUT_ORIENTATION, 0}});
    ASSERT_EQ(Read(), 0);
    ASSERT_EQ(job_ReadLayoutSettings(&layout_, &js_, Buffer()), 0);
    Put(c.values);
    EXPECT_EQ(job_ReadLayoutSettings(&layout_, &js_, Buffer()), -1);
  }
}

// Clamping moves an out-of-range class word to the nearer end instead of refusing it: 0x1010802
// rises to the 2.0 class and 0x2020000 drops to the 2.1 class. The job reader returns -1 for these
// same two words.
TEST_F(JobSettingsTest, ClassWordIsClamped) {
  Pdev pdev{};
  pdev.printerBlock = Printer();
  const struct {
    ULONGLONG word;
    DWORD clamped;
  } cases[] = {{0x1010802, kXlClass20},
               {0x2000000, kXlClass20},
               {0x2010000, kXlClass21},
               {0x2020000, kXlClass21}};
  for (const auto& c : cases) {
    // The setter takes the address of a 64-bit slot even for a four-byte value, so the word is
    // copied into one first.
    const ULONGLONG slot = c.word;
    ASSERT_EQ(dm_SetValue(DDMID_XL_CLASS, &pdev.settings, Printer(), VALTYPE_DWORD, 4, &slot), 0);
    EXPECT_EQ(job_ClampXlClass(&pdev), c.clamped) << std::hex << c.word;
  }
  EXPECT_EQ(job_ClampXlClass(nullptr), kXlClass20);
}

// Near gray matters for mode 3, which becomes colour when it is off and automatic when it is on.
// Mode 2 stays colour even with near gray on.
TEST_F(JobSettingsTest, ColourModeAndNearGray) {
  const struct {
    LONGLONG mode, nearGray;
    LONG expected;
  } cases[] = {{0, 0, JOB_COLOR_AUTO},
               {1, 0, JOB_COLOR_MONO},
               {2, 1, JOB_COLOR_COLOR},
               {3, 0, JOB_COLOR_COLOR},
               {3, 1, JOB_COLOR_AUTO}};
  for (const auto& c : cases) {
    Put({{DDMID_COLOR_MODE, c.mode}, {DDMID_NEAR_GRAY, c.nearGray}});
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(js_.colorMode, c.expected) << c.mode << "/" << c.nearGray;
    EXPECT_EQ(js_.nearGray, c.nearGray);
  }
}

TEST_F(JobSettingsTest, MarksCopiesAndSheetFeatures) {
  PutText(DDMID_STAMP_NAME, u"Confidential");
  PutText(DDMID_STAMP_TEXT, u"Stamp");
  Put({{DDMID_STAMP_REPEATED, 1},
       {DDMID_COPIES, 3},
       {DDMID_COLLATE, 1},
       {DDMID_PRINTER_COLLATES, 0},
       {DDMID_REVERSE_ORDER, 0}});
  DWORD features[2] = {1u << 16, 0};
  ASSERT_EQ(Read(features), 0);
  EXPECT_EQ(js_.sheetStamp, 1);
  EXPECT_EQ(js_.pageStamp, 0);
  EXPECT_EQ(js_.collateByReplay, 1);
  EXPECT_EQ(js_.replayPages, 1);
  // Only the copy count changes; collation is still requested and still not done by the printer,
  // so the cleared replay flag follows from the count.
  Put({{DDMID_COPIES, 1}});
  ASSERT_EQ(Read(features), 0);
  EXPECT_EQ(js_.collateByReplay, 0) << "one copy needs no replay";

  // Insert sheets (model feature 38) stay on once a read found them on.
  features[1] = 1u << (38 - 32);
  // Feature numbers run on across the two words: 38 is bit 6 of the second word, as 38 - 32 = 6.
  Put({{DDMID_INSERT_SHEETS, 1}, {DDMID_INSERT_SHEET_TRAY, 2}, {DDMID_INSERT_PAGES, 3}});
  ASSERT_EQ(Read(features), 0);
  EXPECT_EQ(js_.insertSheets, 1);
  EXPECT_EQ(js_.insertBefore[0], 3);
  // Reads into the same struct that already holds 1, which is what lets the flag survive the
  // setting going back to 0.
  Put({{DDMID_INSERT_SHEETS, 0}});
  ASSERT_EQ(Read(features), 0);
  EXPECT_EQ(js_.insertSheets, 1);
  // Without the feature nothing is read at all.
  ::JobSettings fresh{};
  // Needs a new struct, because the fixture's one would carry its 1 over from the reads above.
  ASSERT_EQ(job_ReadJobSettings(&fresh, kXlClass21, Buffer(), Printer(), kNoFeatures), 0);
  EXPECT_EQ(fresh.insertSheets, 0);
}

// Setting 1288 places a stamp: repeated over each sheet, or in each page's
// cell. Every built-in stamp has 0 there and is a page stamp; neither is a
// job-information mark, which has its own switch.
TEST_F(JobSettingsTest, TheStampsPlacementDecidesWhenItIsDue) {
  struct Row {
    const char16_t* name;
    const char16_t* text;
    LONGLONG repeated;
    LONG sheetStamp;
    LONG pageStamp;
  } const rows[] = {
      {u"Confidential", u"Confidential", 0, 0, 1},
      {u"Confidential", u"Confidential", 1, 1, 0},
      {u"Confidential", u"", 1, 0, 0},
      {u"", u"Confidential", 0, 0, 0},
  };
  // All rows share one result struct, so going from the first row to the second also shows that a
  // read clears the page flag as well as setting the sheet flag.
  for (const Row& r : rows) {
    PutText(DDMID_STAMP_NAME, r.name);
    PutText(DDMID_STAMP_TEXT, r.text);
    Put({{DDMID_STAMP_REPEATED, r.repeated}});
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(js_.sheetStamp, r.sheetStamp) << r.repeated;
    EXPECT_EQ(js_.pageStamp, r.pageStamp) << r.repeated;
  }
}

TEST_F(JobSettingsTest, PosterTakesOnePagePerSheet) {
  Put({{DDMID_LAYOUT, 1},
       {DDMID_POSTER_GRID, 0x0303},
       {DDMID_PAGES_PER_SHEET, 4},
       {DDMID_ZOOM_ON, 1},
       {DDMID_ZOOM_PERCENT, 150},
       {DDMID_PAGE_ORDER, 3}});
  // The job read must come before the layout read, which learns from its result that this is a
  // poster. The 4-up setting still yields two columns, but the sheet's page count drops to 1 and
  // the order 3 to 0.
  ASSERT_EQ(Read(), 0);
  ASSERT_EQ(js_.poster, 1);
  EXPECT_EQ(js_.posterColumns, 3);
  ASSERT_EQ(job_ReadLayoutSettings(&layout_, &js_, Buffer()), 0);
  EXPECT_EQ(layout_.nupGrid, 1);
  EXPECT_EQ(layout_.nupOrder, 0u);
  EXPECT_EQ(layout_.nupColumns, 2) << "the grid is still derived from the N-up setting";
  EXPECT_EQ(layout_.posterColumns, 3);
  EXPECT_EQ(layout_.nupStart, 0u);
}

TEST_F(JobSettingsTest, UserMarginsThatFillThePaperAreIgnored) {
  Pdev pdev{};
  pdev.printerBlock = Printer();
  // A4 at 18432 units an inch with 4.2 mm unprintable on every edge.
  auto device = [](LONG tenth) {
    // Converts tenths of a millimetre, 254 to the inch, and truncates: 42 becomes 42 * 18432 / 254
    // = 3047.
    return static_cast<LONG>(static_cast<LONGLONG>(tenth) * 18432 / 254);
  };
  pdev.paper.width = device(2100);
  pdev.paper.length = device(2970);
  pdev.paper.printable = RECTL{device(42), device(42), device(2058), device(2928)};
  // The layout is computed from the device's own buffer, so the baseline values are copied over
  // from the fixture's.
  std::memcpy(&pdev.settings, settings_, sizeof settings_);
  pdev.job.userMargins = 1;
  PageLayout layout{};
  // Seeded with 9 so that the zeros expected below must have been written by the call.
  DWORD landscape = 9, noCode = 9;
  // Ordered left, right, top, bottom. Left and right add up to 1000 + 1100 = 2100, the full paper
  // width, so nothing would remain to print on and the device's margins are used.
  const SHORT wide[4] = {1000, 1100, 10, 10};
  std::memcpy(layout.userMarginValues, wide, sizeof wide);
  ASSERT_EQ(job_ComputePageLayout(&pdev, &pdev.settings, &layout, &landscape, &noCode), 0);
  EXPECT_EQ(layout.page.width, 2100);
  EXPECT_EQ(layout.page.marginLeft, layout.page.offsetX);
  EXPECT_EQ(layout.page.marginRight,
            layout.page.width - layout.page.printableWidth - layout.page.offsetX);
  EXPECT_EQ(landscape, 0u);
  EXPECT_EQ(noCode, 0u);
  // Here 100 + 110 leaves 1890 of the 2100 width, so the four values are taken as given.
  const SHORT fit[4] = {100, 110, 120, 130};
  std::memcpy(layout.userMarginValues, fit, sizeof fit);
  ASSERT_EQ(job_ComputePageLayout(&pdev, &pdev.settings, &layout, &landscape, &noCode), 0);
  EXPECT_EQ(layout.page.marginLeft, 100);
  EXPECT_EQ(layout.page.marginRight, 110);
  EXPECT_EQ(layout.page.marginTop, 120);
  EXPECT_EQ(layout.page.marginBottom, 130);
}

TEST_F(JobSettingsTest, OnlyTheDriversOwnFaxFileIsDeleted) {
  Pdev pdev{};
  pdev.printerBlock = Printer();
  auto* buffer = &pdev.settings;
  auto setPath = [&](const std::u16string& path) {
    // The slot carries a pointer to the text, and the length passed is in bytes with the
    // terminator counted. A failed assertion in this lambda leaves the lambda, not the test.
    const ULONGLONG slot = reinterpret_cast<uintptr_t>(path.c_str());
    ASSERT_EQ(dm_SetValue(DDMID_FAX_TEMP_FILE, buffer, Printer(), VALTYPE_STRING,
                          static_cast<LONG>((path.size() + 1) * 2), &slot),
              0);
  };
  WCHAR own[MAX_PATH] = {};
  // Creates the file as well as naming it, which the next check confirms before deletion is tried.
  ASSERT_EQ(out_MakeTempFileName(own), 1);
  ASSERT_TRUE(vorn::testing::HostFileExists(own));
  setPath(own);
  EXPECT_EQ(job_DeleteFaxFile(&pdev), 0);
  EXPECT_FALSE(vorn::testing::HostFileExists(own));

  // A file the application named is not the driver's to delete.
  const std::u16string other = u"C:\\Users\\Public\\report.doc";
  std::filesystem::create_directories(ctl::HostPath(u"C:\\Users\\Public"));
  std::ofstream(ctl::HostPath(other)) << "keep";
  setPath(other);
  // Declining to delete also returns 0, so the file's presence afterwards is what tells the two
  // outcomes apart.
  EXPECT_EQ(job_DeleteFaxFile(&pdev), 0);
  EXPECT_TRUE(vorn::testing::HostFileExists(other));
  setPath(u"");
  EXPECT_EQ(job_DeleteFaxFile(&pdev), 0);
}

}  // namespace
