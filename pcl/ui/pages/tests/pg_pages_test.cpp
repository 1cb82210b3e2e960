// The paper and layout pages of the document sheet: what the user chooses
// on them reaches the DEVMODE and the printed job, page-number lists are
// checked and kept, and the preview pictures show the layers that belong to
// each layout.
#include "ui_fixture.h"

#include "description/ddd.h"
#include "ddmid.h"
#include "pages/pg_groups.h"
#include "pages/pg_layout.h"
#include "pages/pg_pagelist.h"
#include "pages/pg_preview.h"
#include "pages/pg_printmode.h"
#include "pxl_reader.h"
#include "sheet/ui_model.h"
#include "sheet/ui_snapshot.h"

#include <platform/control/msgbox.h>
#include <platform/control/printui.h>
#include <platform/control/ui.h>

#include <dddc.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ui_testing::UiTest;

// --- Page-number lists -----------------------------------------------------------------

TEST(PageListTest, ListTextsParseIntoPageNumbersOrAreRefused) {
  struct Case {
    const char* name;
    const char16_t* text;
    INT mode;
    INT answer;
    std::vector<WORD> numbers;
  } const cases[] = {
      {"empty: no pages", u"", 1, PNL_OK, {}},
      {"three pages", u"1,3,5", 1, PNL_OK, {1, 3, 5}},
      {"an empty item between commas is skipped", u"1,,2", 1, PNL_OK, {1, 2}},
      {"a trailing comma", u"4,", 1, PNL_OK, {4}},
      {"the largest page", u"999", 1, PNL_OK, {999}},
      {"an open range", u"1-", 1, PNL_BAD_TEXT, {}},
      {"a range", u"3-1", 1, PNL_BAD_TEXT, {}},
      {"letters", u"1,a", 1, PNL_BAD_TEXT, {}},
      {"a blank", u"1, 2", 1, PNL_BAD_TEXT, {}},
      {"full-width digits", u"\uff11", 1, PNL_BAD_TEXT, {}},
      {"commas alone", u",,", 1, PNL_BAD_TEXT, {}},
      {"page 0", u"0", 1, PNL_BAD_NUMBER, {}},
      {"above the range", u"99999999", 1, PNL_BAD_NUMBER, {}},
      {"ten digits", u"1234567890", 1, PNL_BAD_NUMBER, {}},
      {"leading zeros that make it too long", u"0000000001", 1, PNL_BAD_NUMBER, {}},
      {"a page twice", u"1,3,1", 1, PNL_REPEATED, {}},
      {"a page twice where repeats are allowed", u"1,3,1", 2, PNL_OK, {1, 3, 1}},
      {"a page twice without list checks", u"1,3,1", 0, PNL_OK, {1, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<WORD, PNL_COUNT> numbers{};
    EXPECT_EQ(pnl_ParseNumbers(c.text, 1, 999, c.mode, numbers.data(), PNL_COUNT), c.answer);
    if (c.answer != PNL_OK) continue;
    std::vector<WORD> taken(numbers.begin(), numbers.end());
    taken.resize(c.numbers.size());
    EXPECT_EQ(taken, c.numbers);
    EXPECT_TRUE(std::all_of(numbers.begin() + c.numbers.size(), numbers.end(),
                            [](WORD n) { return n == 0; }));
  }
}

TEST(PageListTest, TwentyPagesAreTakenTheTwentyFirstIsRefused) {
  std::u16string text;
  for (int i = 1; i <= 20; ++i) text += (i > 1 ? u"," : u"") + std::u16string(1, u'0' + i % 10);
  std::array<WORD, PNL_COUNT> numbers{};
  // Repeats are allowed in mode 2, so twenty single digits make a list.
  EXPECT_EQ(pnl_ParseNumbers(text.c_str(), 0, 999, 2, numbers.data(), PNL_COUNT), PNL_OK);
  EXPECT_EQ(pnl_ParseNumbers((text + u",7").c_str(), 0, 999, 2, numbers.data(), PNL_COUNT),
            PNL_TOO_MANY);
}

TEST(PageListTest, NumbersJoinUpToTheFirstZeroAndWithinTheBuffer) {
  struct Case {
    const char* name;
    std::vector<WORD> numbers;
    INT length;
    const char16_t* text;
  } const cases[] = {
      {"three pages", {1, 3, 5, 0, 0}, 100, u"1,3,5"},
      {"the list ends at the first zero", {2, 0, 7}, 100, u"2"},
      {"no pages", {0, 0}, 100, u""},
      {"the largest numbers", {65535, 1000}, 100, u"65535,1000"},
      {"a short buffer keeps whole numbers", {1, 3, 5}, 4, u"1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR text[100];
    std::fill(std::begin(text), std::end(text), u'#');
    pnl_JoinNumbers(text, c.length, c.numbers.data(), static_cast<INT>(c.numbers.size()));
    EXPECT_EQ(std::u16string(text), c.text);
  }
}

// --- Pictures ----------------------------------------------------------------------------

LayoutPictureSettings PlainSettings() {
  LayoutPictureSettings s{};
  s.orientation = 1;
  s.duplex = 1;
  s.colourMode = 1;
  s.pagesPerSheet = 1;
  s.poster = 514;
  s.paperSize = 9;
  s.bannerKind = 2;
  s.insertOther = 1;
  s.collate = 1;
  s.sheetOrientation = 1;
  return s;
}

struct Layer {
  LONG bitmap;
  int x, y;
  bool operator==(const Layer&) const = default;
};
void PrintTo(const Layer& l, std::ostream* os) { *os << l.bitmap << "@(" << l.x << "," << l.y << ")"; }

std::vector<Layer> Layers(const PgLayer* layers, INT count) {
  std::vector<Layer> out;
  for (INT i = 0; i < count; ++i) out.push_back({layers[i].bitmap, layers[i].x, layers[i].y});
  return out;
}

TEST(PreviewPictureTest, CompositeLayersFollowTheLayout) {
  struct Case {
    const char* name;
    std::function<void(LayoutPictureSettings&)> change;
    bool fax;
    INT status;
    std::vector<Layer> layers;
  } const cases[] = {
      {"one page, portrait", [](auto&) {}, false, PG_PIC_OK,
       {{7000, 95, 15}, {7002, 104, 24}, {7706, 2, 0}, {7715, 2, 32}}},
      {"two pages lie on a turned sheet",
       [](auto& s) { s.pagesPerSheet = 2, s.pageOrder = 1, s.sheetOrientation = 2; }, false,
       PG_PIC_OK, {{7001, 87, 27}, {7006, 96, 36}, {7706, 2, 0}, {7715, 2, 32}}},
      {"three pages per sheet cannot be drawn",
       [](auto& s) { s.pagesPerSheet = 3; }, false, PG_PIC_BAD_ARGUMENT, {}},
      {"an unknown layout type", [](auto& s) { s.layoutType = 3; }, false, PG_PIC_UNREADABLE, {}},
      {"two-sided in colour adds backs, their colour and the binding edge",
       [](auto& s) { s.duplex = 2, s.colourMode = 2; }, false, PG_PIC_OK,
       {{7000, 95, 15}, {7002, 104, 24}, {7126, 104, 24}, {7202, 104, 24}, {7378, 104, 24},
        {7495, 104, 24}, {7706, 2, 0}, {7715, 2, 32}}},
      {"an unknown two-sided value", [](auto& s) { s.duplex = 4; }, false, PG_PIC_BAD_ARGUMENT, {}},
      {"a booklet", [](auto& s) { s.layoutType = 2; }, false, PG_PIC_OK,
       {{7537, 104, 24}, {7706, 2, 0}, {7715, 2, 32}}},
      {"a 3 x 3 poster on landscape with crop marks",
       [](auto& s) {
         s.layoutType = 1, s.poster = 771, s.orientation = 2, s.posterMarks = 1,
         s.sheetOrientation = 2;
       },
       false, PG_PIC_OK, {{7561, 96, 36}, {7581, 96, 36}, {7710, 2, 0}, {7715, 2, 32}}},
      {"a poster grid the pictures do not know", [](auto& s) { s.layoutType = 1, s.poster = 1285; },
       false, PG_PIC_BAD_ARGUMENT, {}},
      {"not collated, with insert sheets",
       [](auto& s) { s.collate = 0, s.insertKind = 2, s.insertSide = 1; }, false, PG_PIC_OK,
       {{7000, 95, 15}, {7002, 104, 24}, {7706, 2, 0}, {7714, 2, 32}, {7745, 36, 32}}},
      {"a direct-fax model shows no collate, banner or insert icon",
       [](auto& s) { s.insertKind = 2, s.banner = 1, s.banner1313 = 1; }, true, PG_PIC_OK,
       {{7000, 95, 15}, {7002, 104, 24}, {7706, 2, 0}}},
      {"a stamp text with reset per sheet",
       [](auto& s) { s.text = u"Draft", s.resetPerSheet = 1; }, false, PG_PIC_OK,
       {{7000, 95, 15}, {7002, 104, 24}, {7706, 2, 0}, {7715, 2, 32}, {7718, 2, 96}}},
      {"a binding option out of its list fails the icons",
       [](auto& s) { s.bindingOption = 4; }, false, PG_PIC_BAD_ARGUMENT, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutPictureSettings s = PlainSettings();
    c.change(s);
    PgLayer layers[PG_MAX_COMPOSITE_LAYERS] = {};
    INT count = -1;
    EXPECT_EQ(pg_CompositeLayers(s, c.fax, layers, &count), c.status);
    EXPECT_EQ(Layers(layers, c.status == PG_PIC_OK ? count : 0), c.layers);
  }
}

TEST(PreviewPictureTest, LayoutPictureLayersFollowPaperFeedAndFinishing) {
  struct Case {
    const char* name;
    LayoutSettings settings;
    std::vector<Layer> layers;
  } const cases[] = {
      {"A4 portrait, fed long edge", {1, 1, 9, 0, 0, 0, 0, 0, 0},
       {{7583, 32, 31}, {7589, 2, 2}, {7585, 27, 26}}},
      // Unknown papers count as large ones.
      {"a paper outside the list has no outline", {1, 1, 11, 0, 0, 0, 0, 0, 0},
       {{7586, 40, 19}, {7670, 35, 14}}},
      {"one staple, two punch holes", {1, 1, 9, 1, 1, 0, 0, 0, 0},
       {{7583, 32, 31}, {7589, 2, 2}, {7585, 27, 26}, {7505, 29, 28}, {7518, 30, 53}}},
      // i0 = 6, i1 = 157: outline, feed arrow and margin of row 39.
      {"large paper, landscape, fed short edge, bound, extra", {2, 2, 8, 0, 0, 1, 1, 0, 0},
       {{7585, 32, 31}, {7628, 2, 2}, {7671, 27, 14}, {7680, 2, 2}, {7696, 2, 2},
        {7705, 52, 39}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PgLayer layers[PG_MAX_LAYOUT_LAYERS] = {};
    const INT count = pg_CollectLayoutLayers(pg_LayoutPictureIndexes(pg_ClassifyLayout(c.settings)), layers);
    EXPECT_EQ(Layers(layers, count), c.layers);
  }
}

TEST(PreviewPictureTest, IconsAndColourPicturesFollowTheirSettings) {
  struct Icon {
    LONG first, second;
    INT control;
    bool found;
    INT id;
  } const icons[] = {
      {0, 0, 1199, true, 358}, {2, 4, 1199, true, 996}, {1, 0, 1205, true, 368},
      {0, 9, 1199, false, 0},  {0, 0, 1531, true, 807}, {1, 1, 1508, true, 803},
      {1, 0, 1531, true, 808}, {0, 0, 1000, false, 0},
  };
  for (const Icon& c : icons) {
    SCOPED_TRACE(c.control);
    INT id = 0;
    EXPECT_EQ(pg_LayoutIconId(c.first, c.second, c.control, &id), c.found);
    if (c.found) {
      EXPECT_EQ(id, c.id);
    }
  }
  struct Colour {
    LONG mode, management, kind, variant;
    INT status, id;
  } const colours[] = {
      {1, 0, 1025, 0, PG_PIC_OK, 901}, {1, 0, 1032, 0, PG_PIC_NONE, 0},
      {0, 2, 257, 1, PG_PIC_NONE, 0},  {0, 2, 1, 0, PG_PIC_OK, 900},
      {3, 2, 1032, 9, PG_PIC_NONE, 0}, {2, 3, 1, 0, PG_PIC_OK, 915},
      {2, 2, 769, 8, PG_PIC_OK, 921},  {4, 1, 1, 0, PG_PIC_NONE, 0},
  };
  for (const Colour& c : colours) {
    SCOPED_TRACE(testing::Message() << c.mode << "/" << c.management << "/" << c.kind);
    INT id = 0;
    EXPECT_EQ(pg_ColourModeBitmap(c.mode, c.management, c.kind, c.variant, &id), c.status);
    if (c.status == PG_PIC_OK) {
      EXPECT_EQ(id, c.id);
    }
  }
}

TEST(LayoutPageTest, FeedTextNamesTheEdgeThatLeads) {
  struct Case {
    LONG paper, orientation, feed, binding;
    bool capability32;
    INT id;
  } const cases[] = {
      {3, 2, 2, 0, false, 441}, {3, 2, 2, 0, true, 748}, {9, 1, 2, 0, false, 442},
      {9, 1, 2, 1, false, 441}, {9, 1, 1, 0, false, 441}, {11, 1, 1, 0, false, UI_ID_NONE},
      {9, 3, 1, 0, false, UI_ID_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << "/" << c.orientation << "/" << c.feed);
    EXPECT_EQ(pg_FeedTextId(c.paper, c.orientation, c.feed, c.binding, c.capability32), c.id);
  }
}

TEST(PrintModeTest, EditLengthsFollowThePrintersCapabilities) {
  struct Case {
    INT control;
    bool longIds, longPasswords;
    LONG mode;
    INT maxLength;
    WORD setting;
  } const cases[] = {
      {1549, true, false, 1, 24, 5129},  {1549, false, false, 1, 8, 5129},
      {1550, false, true, 1, 12, 5159},  {1550, false, false, 1, 4, 5130},
      {1558, false, true, 3, 20, 1858},  {1558, false, false, 3, 4, 436},
      {1557, false, false, 3, 3, 435},   {1552, false, false, 3, 24, 1831},
      {1552, true, false, 1, 24, 1831},  {1552, false, false, 1, 12, 1831},
      {3371, false, false, 4, 2, 451},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " mode " << c.mode);
    PrintModeRule rule{};
    ASSERT_TRUE(dlg_PrintModeRule(c.control, c.longIds, c.longPasswords, c.mode, &rule));
    EXPECT_EQ(rule.maxLength, c.maxLength);
    EXPECT_EQ(rule.setting, c.setting);
  }
  PrintModeRule rule{};
  EXPECT_FALSE(dlg_PrintModeRule(1011, false, false, 0, &rule));
}

// Page logic read from a job's settings buffers, without a sheet.
class PageSettingsTest : public UiTest {};

// The printer picture's placements: which apply for the settings.
TEST_F(PageSettingsTest, PlacementsApplyByTheirChainsOfConditions) {
  InstallPrinter(/*withUi=*/false);
  auto settings = PrinterSettings();
  PrinterData data{};
  ASSERT_TRUE(pds_LoadPrinterData(printer_, &data, db_));
  Set(settings.get(), DDMID_ORIENTATION, 2);
  ASSERT_TRUE(ui_WriteSetting(4097, nullptr, &data, 1));
  struct Test {
    WORD setting;
    WORD expected;
    BYTE op;    // 2: the values differ
    BYTE link;  // 2 or, 3 and 4 end an alternative, others and
  };
  constexpr WORD kUnreadable = 0x7FF0;
  struct Case {
    const char* name;
    std::vector<Test> tests;
    INT control;
    INT applies;
  } const cases[] = {
      {"no conditions", {}, 1187, 1},
      {"one that holds", {{DDMID_ORIENTATION, 2, 1, 3}}, 1187, 1},
      {"one that does not hold", {{DDMID_ORIENTATION, 1, 1, 3}}, 1187, 0},
      {"the values differ", {{DDMID_ORIENTATION, 1, 2, 3}}, 1187, 1},
      {"both of an and-chain", {{DDMID_ORIENTATION, 2, 1, 1}, {4097, 1, 1, 3}}, 1187, 1},
      {"one of an and-chain fails", {{DDMID_ORIENTATION, 2, 1, 1}, {4097, 0, 1, 3}}, 1187, 0},
      {"the second of an or-chain", {{DDMID_ORIENTATION, 1, 1, 2}, {4097, 1, 1, 3}}, 1187, 1},
      {"an or-chain stops at the first that holds",
       {{DDMID_ORIENTATION, 2, 1, 2}, {kUnreadable, 1, 1, 3}}, 1187, 1},
      {"a failed alternative gives way to the next",
       {{DDMID_ORIENTATION, 1, 1, 1}, {4097, 1, 1, 3}, {4097, 1, 1, 4}}, 1187, 1},
      {"every alternative fails",
       {{DDMID_ORIENTATION, 1, 1, 3}, {4097, 0, 1, 4}}, 1187, 0},
      {"a setting that cannot be read", {{kUnreadable, 1, 1, 3}}, 1187, -1},
      {"the options page asks only for installed options",
       {{DDMID_ORIENTATION, 2, 1, 3}}, 1310, 0},
      {"an installed option on the options page", {{4097, 1, 1, 3}}, 1310, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The description keeps each value in the width of its setting's type;
    // four little-endian bytes serve every width.
    std::vector<DWORD> values;
    values.reserve(c.tests.size());
    std::vector<LinkedCondition> conditions(c.tests.size());
    for (size_t i = 0; i < c.tests.size(); ++i) {
      values.push_back(c.tests[i].expected);
      Condition& condition = conditions[i].condition;
      condition.ddmid = c.tests[i].setting;
      condition.op = c.tests[i].op;
      condition.value = {VALTYPE_WORD, sizeof(DWORD), &values.back(), FALSE, 1};
      condition.hasValue = TRUE;
      conditions[i].link = c.tests[i].link;
    }
    PicturePlacement placement{};
    placement.conditionCount = static_cast<WORD>(conditions.size());
    placement.conditions = conditions.data();
    EXPECT_EQ(pg_PlacementApplies(&placement, c.control, false, settings.get(), &data), c.applies);
  }
}

// The composite preview reads its settings from the job's buffers: a
// landscape job with two pages per sheet lies on a portrait sheet and shows
// the turned sheet.
TEST_F(PageSettingsTest, CompositeSettingsAreReadFromTheJob) {
  InstallPrinter(/*withUi=*/false);
  auto settings = PrinterSettings();
  PrinterData data{};
  ASSERT_TRUE(pds_LoadPrinterData(printer_, &data, db_));
  Set(settings.get(), DDMID_ORIENTATION, 2);
  Set(settings.get(), 295, 2);
  Set(settings.get(), 16, 3);
  LayoutPictureSettings s{};
  ASSERT_EQ(pg_ReadLayoutPictureSettings(settings.get(), &data, nullptr, &s), 0);
  EXPECT_EQ(s.orientation, 2);
  EXPECT_EQ(s.pagesPerSheet, 2);
  EXPECT_EQ(s.duplex, 3);
  EXPECT_EQ(s.sheetOrientation, 1);
  EXPECT_EQ(s.pageOrder, 3);  // the M640xe's first page order
  // Its page orders are those of 4 pages and more: two pages per sheet
  // has no picture for them.
  PgLayer layers[PG_MAX_COMPOSITE_LAYERS] = {};
  INT count = 0;
  EXPECT_EQ(pg_CompositeLayers(s, false, layers, &count), PG_PIC_BAD_ARGUMENT);
  EXPECT_EQ(pg_ReadLayoutPictureSettings(nullptr, &data, nullptr, &s), 2);
}

// The radio pair of group 38 serves the setting that the kind of inserts
// (448) names.
TEST_F(PageSettingsTest, TheInsertRadiosServeTheSettingTheirKindNames) {
  InstallPrinter(/*withUi=*/false);
  auto settings = PrinterSettings();
  UiDispatchContext context{};
  context.settings = settings.get();
  struct Case {
    LONGLONG kind;
    bool found;
    WORD setting;
  } const cases[] = {{0, true, 449}, {1, true, 449}, {2, true, 450}, {3, true, 450},
                     {4, true, 450}, {5, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Set(settings.get(), 448, c.kind);
    WORD setting = 0;
    EXPECT_EQ(dlg_Group38Key(&context, &setting), c.found);
    if (c.found) {
      EXPECT_EQ(setting, c.setting);
    }
  }
  WORD setting = 0;
  context.settings = nullptr;
  EXPECT_FALSE(dlg_Group38Key(&context, &setting));
}

// --- The pages on the installed printer ------------------------------------------------------

class DocumentPagesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_FALSE(ctl::InstallModule("compstui", u"C:\\Windows\\System32", u"compstui.dll").empty());
    InstallPrinter(/*withUi=*/true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx");
  }

  static HWND Page(HWND sheet) { return ctl::CurrentSheetPage(sheet); }
  // The M640xe's description with colour matching by ICC profiles offered,
  // and the profile settings whose fixed "Off" gives way to a choice.
  static std::string MatchingModelSource(const std::vector<WORD>& profileSettings) {
    std::vector<std::pair<std::string, std::string>> edits = {
        {"options: [matching_off]", "options: [matching_off, matching_icc]"},
        {"document_options:\n",
         "document_options:\n  - {label: matching_icc, name: ICC Profiles, value: {word: 2}}\n"}};
    for (WORD id : profileSettings) {
      const std::string s = "s" + std::to_string(id);
      edits.push_back({"style: 3, default: 1,\n     options: [" + s + "_1]}",
                       "style: 1, default: 2,\n     options: [" + s + "_2, " + s + "_1]}"});
    }
    return ModelSource(edits);
  }
  static HWND Control(HWND sheet, int id) { return ctl::FindControl(Page(sheet), id); }

  // The settings the sheet's pages work on now.
  static SettingsBuffer* SheetSettings(HWND sheet) {
    SettingsBuffer* settings = nullptr;
    ui_GetSheetBuffers(Page(sheet), &settings, nullptr);
    return settings;
  }

  // DocumentPropertiesW with a prompt; the script plays the user. The
  // DEVMODE handed back, empty when the sheet was not left with OK.
  std::vector<BYTE> Prompt(const std::function<void(HWND)>& play, const char16_t* printer = kPrinter,
                           const DEVMODEW* input = nullptr) {
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterW(printer, &handle, nullptr));
    const LONG size = DocumentPropertiesW(nullptr, handle, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> out(static_cast<size_t>(std::max<LONG>(size, 0)), 0);
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) { play(sheet); });
    std::u16string name = printer;
    const LONG answer = DocumentPropertiesW(
        nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
        const_cast<DEVMODEW*>(input), DM_IN_PROMPT | DM_OUT_BUFFER | (input != nullptr ? DM_IN_BUFFER : 0));
    ClosePrinter(handle);
    if (answer != IDOK) out.clear();
    return out;
  }



  // A printer that holds jobs (print modes "Secure Print" and "Document
  // Box") and asks for their details as soon as a mode is chosen.
  static constexpr const char16_t* kHeldModesPrinter = u"Held M640xe";
  void InstallHeldModesPrinter() {
    std::string yaml = ModelSource();
    auto replace = [&yaml](const std::string& from, const std::string& to) {
      const size_t at = yaml.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      yaml.replace(at, from.size(), to);
    };
    replace("{id: 334, name: Job Type, style: 3, default: 1,\n     options: [s334_1]}",
            "{id: 334, name: Job Type, style: 2, default: 1,\n     options: [s334_1, s334_2, s334_4, s334_5]}");
    // The delay is an hour of 0 to 23 and a minute of 0 to 59.
    replace("{id: 451, name: Delay Hour, style: 3, default: 1,\n     options: [s451_1]}",
            "{id: 451, name: Delay Hour, style: 4, default: 3,\n     options: [s451_1, hour_max, hour_seven]}");
    replace("{id: 452, name: Delay Minute, style: 3, default: 1,\n     options: [s452_1]}",
            "{id: 452, name: Delay Minute, style: 4, default: 1,\n     options: [s452_1, minute_max, s452_1]}");
    // Identifiers, box numbers, passwords and comments are texts.
    replace("  - id: 335\n",
            "  - {id: 435, name: Box Number, style: 6, default: 3, options: [pm_min, pm_max3, pm_empty]}\n"
            "  - {id: 436, name: Box Password, style: 6, default: 3, options: [pm_min, pm_max4, pm_empty]}\n"
            "  - {id: 1831, name: Comment, style: 6, default: 3, options: [pm_min, pm_max24, pm_empty]}\n"
            "  - {id: 5129, name: User ID, style: 6, default: 3, options: [pm_min, pm_max24, pm_empty]}\n"
            "  - {id: 5130, name: Password, style: 6, default: 3, options: [pm_min, pm_max4, pm_empty]}\n"
            "  - id: 335\n");
    replace("  - {label: s334_1,", "  - {label: pm_min, name: \"0\", value: {short: 0}}\n"
                                   "  - {label: pm_max3, name: \"3\", value: {short: 3}}\n"
                                   "  - {label: pm_max4, name: \"4\", value: {short: 4}}\n"
                                   "  - {label: pm_max24, name: \"24\", value: {short: 24}}\n"
                                   "  - {label: pm_empty, name: \"\", value: {string: \"\"}}\n"
                                   "  - {label: s334_2, name: Secure Print, value: {word: 1}}\n"
                                   "  - {label: s334_4, name: Document Box, value: {word: 3}}\n"
                                   "  - {label: s334_5, name: Delayed Print, value: {word: 4}}\n"
                                   "  - {label: hour_max, name: \"23\", value: {byte: 23}}\n"
                                   "  - {label: hour_seven, name: \"7\", value: {byte: 7}}\n"
                                   "  - {label: minute_max, name: \"59\", value: {byte: 59}}\n"
                                   "  - {label: s334_1,");
    // Feature 28: a held print mode opens its dialog when it is chosen.
    replace("model_flags: 0x00440002", "model_flags: 0x10440002");
    InstallVariant(kHeldModesPrinter, yaml);
  }

  static int Count(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }
};

// Every control a group of the two pages names lies on the template the
// group is shown in: its own dialog, or the page it lies on.
TEST_F(DocumentPagesTest, EveryGroupsControlsLieOnItsTemplate) {
  HMODULE resources = utl_GetResourceModule();
  ASSERT_NE(resources, nullptr);
  struct Case {
    const UiControlLayout* layout;
    DWORD templateId;
  } const cases[] = {
      {&pg_PaperPageLayout, 520}, {&pg_GroupLayout15, 520}, {&pg_GroupLayout16, 529},
      {&pg_GroupLayout22, 533},   {&pg_GroupLayout42, 3340}, {&pg_GroupLayout43, 3377},
      {&pg_GroupLayout44, 3400},  {&pg_LayoutPageLayout, 521}, {&pg_GroupLayout20, 521},
      {&pg_GroupLayout21, 521},   {&pg_GroupLayout37, 521},  {&pg_GroupLayout38, 521},
      {&pg_GroupLayout39, 521},   {&pg_GroupLayout10, 509},  {&pg_GroupLayout40, 3460},
      {&pg_GroupLayout41, 3490},
  };
  HWND frame = CreateWindowExW(0, u"STATIC", u"frame", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr,
                               nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateId);
    HWND dialog = CreateDialogParamW(resources, MAKEINTRESOURCEW(c.templateId), frame,
                                     [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    ASSERT_NE(dialog, nullptr);
    for (DWORD i = 0; i < c.layout->count; ++i) {
      const UiControlRecord& record = c.layout->controls[i];
      if (record.controlId != UI_ID_NONE) {
        EXPECT_NE(GetDlgItem(dialog, record.controlId), nullptr) << record.controlId;
      }
      if (record.labelId != UI_ID_NONE) {
        EXPECT_NE(GetDlgItem(dialog, record.labelId), nullptr) << "label " << record.labelId;
      }
    }
    DestroyWindow(dialog);
  }
  DestroyWindow(frame);
}

// A user sets up a job on both pages and presses OK; the job printed with
// the DEVMODE handed back shows every choice.
TEST_F(DocumentPagesTest, ChoicesOnThePaperAndLayoutPagesReachThePrintedJob) {
  std::u16string sourceShown;
  bool tray2Taken = true;
  const auto devmode = Prompt([&](HWND sheet) {
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1006), u"A5"));
    EXPECT_TRUE(ctl::TypeText(Control(sheet, 1011), u"2"));
    EXPECT_TRUE(ctl::Click(Control(sheet, 3837)));
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1012), u"Long Edge"));
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1351), u"2"));
    ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
    // Tray 2 needs the optional paper tray, which is not installed.
    ctl::SelectItemText(Control(sheet, 1016), u"Tray 2");
    tray2Taken = ctl::ReadControl(Control(sheet, 1016)).text == u"Tray 2";
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1016), u"Tray 1"));
    sourceShown = ctl::ReadControl(Control(sheet, 1016)).text;
    EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
  });
  ASSERT_FALSE(devmode.empty());
  EXPECT_FALSE(tray2Taken);
  EXPECT_EQ(sourceShown, u"Tray 1");
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(dm->dmCopies, 2);
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm->dmDuplex, DMDUP_VERTICAL);

  // Four pages, two on each side of one sheet.
  const auto lines = PrintPages(reinterpret_cast<const DEVMODEW*>(devmode.data()), 4);
  // Two landscape pages side by side make a portrait sheet.
  EXPECT_EQ(Count(lines, "BeginPage Orientation=ePortraitOrientation MediaSource=ubyte(4) MediaSize=eA5Paper"), 2);
  EXPECT_EQ(Count(lines, "BeginPage"), 2);
  EXPECT_EQ(Count(lines, "@PJL SET QTY=2"), 1);
  EXPECT_EQ(Count(lines, "@PJL SET DUPLEX=ON"), 1);
  EXPECT_EQ(Count(lines, "@PJL SET BINDING=LONGEDGE"), 1);
}

// A model that takes insert sheets before chosen pages (pages 1 to 999,
// each page once): the list typed on the layout page is checked when the
// edit is left and when the page is left; a refused list shows its message,
// keeps the focus and leaves the stored list as it was.
TEST_F(DocumentPagesTest, PageNumberListsAreCheckedAndKept) {
  constexpr const char16_t* kListPrinter = u"Inserts M640xe";
  std::string yaml = ModelSource();
  {
    std::string settings;
    for (int id = 1834; id <= 1853; ++id)
      settings += "  - {id: " + std::to_string(id) +
                  ", name: Insert Page, style: 4, default: 3, options: [page_1, page_999, page_0]}\n";
    yaml.replace(yaml.find("document_options:\n"), 18,
                 settings + "\ndocument_options:\n"
                 "  - {label: page_1, name: \"1\", value: {word: 1}}\n"
                 "  - {label: page_999, name: \"999\", value: {word: 999}}\n"
                 "  - {label: page_0, name: \"0\", value: {word: 0}}\n");
    // Feature 27: lists are checked for pages given twice.
    yaml.replace(yaml.find("model_flags: 0x00440002"), 23, "model_flags: 0x08440002");
  }
  InstallVariant(kListPrinter, yaml);
  ctl::ClearMessageBoxCalls();
  auto stored = [](HWND sheet) {
    WORD ids[PNL_COUNT];
    for (int i = 0; i < PNL_COUNT; ++i) ids[i] = static_cast<WORD>(DDMID_INSERT_PAGES + i);
    WCHAR text[PNL_MAX_TEXT + 1] = {};
    EXPECT_TRUE(pnl_FormatFromSettings(text, sizeof(text), nullptr, SheetSettings(sheet), ids, PNL_COUNT));
    return std::u16string(text);
  };
  struct Typed {
    const char* name;
    const char16_t* text;
    const char16_t* message;  // the start of the box's text; null: none
    const char16_t* kept;     // the list stored afterwards
  } const typed[] = {
      {"a list", u"2,5,9", nullptr, u"2,5,9"},
      {"an open range", u"1-", u"The text contains", u"2,5,9"},
      {"a range", u"3-1", u"The text contains", u"2,5,9"},
      {"page 0", u"0", u"The text contains", u"2,5,9"},
      {"beyond the pages", u"99999999", u"The text contains", u"2,5,9"},
      {"letters", u"one", u"The text contains", u"2,5,9"},
      {"a page twice", u"4,4", u"A page number is given twice", u"2,5,9"},
      {"21 pages", u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21",
       u"Up to 20 page numbers", u"2,5,9"},
      {"an empty item is skipped", u"1,,3", nullptr, u"1,3"},
      // Backspace over the whole list.
      {"an empty list is kept when only the edit is left", u"\b", nullptr, u""},
  };
  std::vector<std::u16string> shownAgain;
  bool emptyRefusedOnLeaving = false, overLongCut = false;
  const auto devmode = Prompt(
      [&](HWND sheet) {
        ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
        HWND edit = Control(sheet, 1632);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(ctl::ReadControl(edit).enabled);
        for (const Typed& t : typed) {
          SCOPED_TRACE(t.name);
          ctl::ClearMessageBoxCalls();
          ctl::TypeText(edit, t.text);
          EXPECT_EQ(ctl::ReadControl(edit).text, t.text[0] == u'\b' ? u"" : t.text);
          ctl::Focus(Control(sheet, 1016));
          const auto boxes = ctl::MessageBoxCalls();
          if (t.message == nullptr) {
            EXPECT_THAT(boxes, IsEmpty());
          } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.rfind(t.message, 0), 0u);
            EXPECT_EQ(boxes[0].caption, u"Vorn Color Laser M640xe");
            // The focus went back to the list.
            EXPECT_TRUE(ctl::ReadControl(edit).focused);
          }
          EXPECT_EQ(stored(sheet), t.kept);
        }
        // Leaving the page with an empty list is refused.
        ctl::ClearMessageBoxCalls();
        ctl::SelectSheetPage(sheet, 0);
        emptyRefusedOnLeaving = Control(sheet, 1632) == edit && ctl::MessageBoxCalls().size() == 1;
        // Text beyond the edit's limit is not taken.
        std::u16string longList;
        while (longList.size() < 120) longList += u"12,";
        ctl::TypeText(edit, longList);
        overLongCut = ctl::ReadControl(edit).text.size() <= PNL_MAX_TEXT;
        EXPECT_TRUE(ctl::TypeText(edit, u"7,3"));
        ctl::Focus(Control(sheet, 1016));
        // Shown again from the settings when the page comes back.
        ASSERT_TRUE(ctl::SelectSheetPage(sheet, 0));
        ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
        shownAgain.push_back(ctl::ReadControl(Control(sheet, 1632)).text);
        EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
      },
      kListPrinter);
  EXPECT_TRUE(emptyRefusedOnLeaving);
  EXPECT_TRUE(overLongCut);
  EXPECT_THAT(shownAgain, ElementsAreArray({std::u16string(u"7,3")}));
  EXPECT_FALSE(devmode.empty());
}

// Before the source and output dialogs open, the layout page offers to
// switch the paper source to the one those dialogs belong to. The output
// dialog holds the list of setting 453 alone: a model without it (the
// M640xe) does not offer the dialog, one with it does.
class SourceButtonTest : public DocumentPagesTest {
 protected:
  struct Case {
    const char* name;
    const char16_t* source;  // chosen before the button
    int button;
    int answer;              // 0: no question expected
    const char16_t* shown;   // the source afterwards
    LONGLONG stored;
    bool offered = true;     // whether the button takes the click
  };

  void Run(const std::vector<Case>& cases, const char16_t* printer) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<ctl::MessageBoxCall> boxes;
      std::u16string shown;
      LONGLONG stored = -1;
      Prompt(
          [&](HWND sheet) {
            ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
            ASSERT_TRUE(ctl::SelectItemText(Control(sheet, 1016), c.source));
            ctl::ClearMessageBoxCalls();
            if (c.answer != 0) ctl::QueueMessageBoxAnswer(c.answer);
            // The dialog the button opens (once push buttons have their
            // default): where a question is awaited, its source's own
            // setting is changed and OK pressed, else it is cancelled.
            if (ui_GetTypeHandler(UI_CTL_PUSH) != nullptr)
              ctl::QueueDialogScript([&c](HWND dialog, DLGPROC) {
                if (c.answer == 0) {
                  ctl::Click(ctl::FindControl(dialog, 2));
                  return;
                }
                for (const ctl::ControlView& view : ctl::ReadWindow(dialog)) {
                  if (view.class_name != u"ComboBox" || view.items.size() < 2) continue;
                  EXPECT_TRUE(ctl::SelectItem(ctl::FindControl(dialog, view.id), view.selection == 0 ? 1 : 0));
                  break;
                }
                ctl::Click(ctl::FindControlByText(dialog, u"OK"));
              });
            EXPECT_EQ(ctl::ReadControl(Control(sheet, c.button)).enabled, c.offered);
            EXPECT_EQ(ctl::Click(Control(sheet, c.button)), c.offered);
            boxes = ctl::MessageBoxCalls();
            shown = ctl::ReadControl(Control(sheet, 1016)).text;
            ui_ReadSetting(265, SheetSettings(sheet), nullptr, &stored);
            ctl::PressSheetButton(sheet, IDCANCEL);
          },
          printer);
      EXPECT_EQ(boxes.size(), c.answer != 0 ? 1u : 0u);
      if (!boxes.empty()) {
        EXPECT_EQ(boxes[0].type & MB_YESNO, UINT(MB_YESNO));
        EXPECT_NE(boxes[0].text.find(c.answer == IDYES ? c.shown : u"Bypass Tray"), std::u16string::npos);
      }
      EXPECT_EQ(shown, c.shown);
      EXPECT_EQ(stored, c.stored);
    }
  }
};

TEST_F(SourceButtonTest, SourceDialogsOfferTheirSourceOnceTheirSettingsChanged) {
  Run({{"the bypass tray is asked for", u"Tray 1", 1006, IDYES, u"Bypass Tray", 4},
       {"declined", u"Tray 1", 1006, IDNO, u"Tray 1", 1},
       {"already the bypass tray", u"Bypass Tray", 1006, 0, u"Bypass Tray", 4},
       {"no output dialog without its setting", u"Tray 1", 1008, 0, u"Tray 1", 1, false}},
      kPrinter);
}

TEST_F(SourceButtonTest, TheOutputDialogOfAModelWithItsSettingOffersAutomaticSelection) {
  constexpr const char16_t* kOutputPrinter = u"Output M640xe";
  InstallVariant(kOutputPrinter,
                 ModelSource({{"document_settings:\n",
                               "document_settings:\n"
                               "  - {id: 453, name: Output Tray, style: 2, default: 1, options: [o453_1, o453_2]}\n"},
                              {"document_options:\n",
                               "document_options:\n"
                               "  - {label: o453_1, name: Face Down, value: {word: 0}}\n"
                               "  - {label: o453_2, name: Face Up, value: {word: 1}}\n"}}));
  Run({{"the output dialog asks for automatic selection", u"Tray 1", 1008, IDYES, u"Auto Select", 7}},
      kOutputPrinter);
}

// The colour sub-sheet holds the pages that leave something to set: on
// the M640xe, which matches no colours and has no density settings, the
// adjustment page alone; the buttons that would start on the other pages
// are disabled. A model that matches colours with profiles has their page
// too. The Pages... button of the layout page, whose dialog holds only
// settings the model lacks and the bypass tray's paper the page shows
// already, is disabled.
TEST_F(DocumentPagesTest, ColourPagesAndPageDialogsOfNothingToSetAreNotOffered) {
  constexpr const char16_t* kMatchingPrinter = u"Matching M640xe";
  struct Case {
    const char16_t* printer;
    bool profiles;
    std::vector<std::u16string> tabs;
  } const cases[] = {
      {kPrinter, false, {u"Colour Adjustment"}},
      {kMatchingPrinter, true, {u"Colour Adjustment", u"Colour Profiles"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer, c.printer + 8));
    // The variant's description takes the driver's file name: it is
    // installed once the model's own case is done.
    if (c.printer == kMatchingPrinter)
      InstallVariant(kMatchingPrinter, MatchingModelSource({1303, 1304}));

    bool adjust = false, density = true, profiles = !c.profiles, pages = true;
    std::vector<std::u16string> tabs;
    Prompt(
        [&](HWND sheet) {
          ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
          pages = ctl::ReadControl(Control(sheet, 1001)).enabled;
          ASSERT_TRUE(ctl::SelectSheetPage(sheet, 2));
          adjust = ctl::ReadControl(Control(sheet, 1087)).enabled;
          density = ctl::ReadControl(Control(sheet, 1091)).enabled;
          profiles = ctl::ReadControl(Control(sheet, 1088)).enabled;
          ctl::QueueDialogScript([&](HWND colour, DLGPROC) {
            HWND tab = reinterpret_cast<HWND>(SendMessageW(colour, PSM_GETTABCONTROL, 0, 0));
            tabs = ctl::ReadControl(tab).items;
            ctl::PressSheetButton(colour, IDCANCEL);
          });
          EXPECT_TRUE(ctl::Click(Control(sheet, 1087)));
          ctl::PressSheetButton(sheet, IDCANCEL);
        },
        c.printer);
    EXPECT_FALSE(pages);
    EXPECT_TRUE(adjust);
    EXPECT_FALSE(density);
    EXPECT_EQ(profiles, c.profiles);
    EXPECT_EQ(tabs, c.tabs);
  }
}

// The layout detail dialog opened from the paper page: the layout type
// shows the controls of its own kind, and the job printed afterwards is
// laid out as chosen.
TEST_F(DocumentPagesTest, BookletAndPosterAreChosenInTheLayoutDialog) {
  struct Case {
    const char* name;
    int radio;            // 1513 normal, 1514 poster, 1515 booklet
    bool titleShown;      // 1519 with the type's name
    const char16_t* title;
    // 1498, 1504, 1531, 1508, 1777 (the count of a set and its range go
    // with the sets chosen, not with the layout)
    bool secondKindShown;
    int pages;            // printed
    int sides;            // BeginPage operators of the job
    bool twoSided;
  } const cases[] = {
      {"normal", 1513, false, u"", false, 2, 2, false},
      {"a 2 x 2 poster", 1514, true, u"Poster", false, 1, 4, false},
      {"a booklet", 1515, true, u"Booklet", true, 4, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool titleShown = !c.titleShown, secondShown = !c.secondKindShown, opened = false;
    std::u16string title, perSet;
    const auto devmode = Prompt([&](HWND sheet) {
      ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
        opened = true;
        EXPECT_TRUE(ctl::Click(ctl::FindControl(dialog, c.radio)));
        const ctl::ControlView heading = ctl::ReadControl(GetDlgItem(dialog, 1519));
        titleShown = heading.visible;
        title = heading.text;
        secondShown = true;
        for (int id : {1498, 1504, 1531, 1508, 1777})
          secondShown = secondShown && ctl::ReadControl(GetDlgItem(dialog, id)).visible;
        perSet = ctl::ReadControl(GetDlgItem(dialog, 1777)).text;
        EXPECT_TRUE(ctl::Click(ctl::FindControl(dialog, 1092)));
      });
      EXPECT_TRUE(ctl::Click(Control(sheet, 1352)));
      EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(titleShown, c.titleShown);
    if (c.titleShown) {
      EXPECT_EQ(title, c.title);
    }
    EXPECT_EQ(secondShown, c.secondKindShown);
    if (c.secondKindShown) {
      // A booklet is not split into sets by default: no count of a set.
      EXPECT_EQ(perSet, u"");
    }
    ASSERT_FALSE(devmode.empty());
    const auto lines = PrintPages(reinterpret_cast<const DEVMODEW*>(devmode.data()), c.pages);
    EXPECT_EQ(Count(lines, "BeginPage"), c.sides);
    EXPECT_EQ(Count(lines, "@PJL SET DUPLEX=ON"), c.twoSided ? 1 : 0);
  }
}

// A model that holds jobs in document boxes (print mode 3) and asks for the
// details as soon as the mode is chosen: box numbers outside 1 to 500 are
// refused with their message, a box password must have all four digits.
TEST_F(DocumentPagesTest, TheBoxPrintDialogChecksItsNumberAndPassword) {
  InstallHeldModesPrinter();
  struct Typed {
    const char* name;
    int control;
    const char16_t* text;
    const char16_t* message;  // start of the box's text; null: none
  } const typed[] = {
      {"box 501", 1557, u"501", u"Box"},
      {"box 0", 1557, u"0", u"Box"},
      {"box 500", 1557, u"500", nullptr},
      {"a two-digit password", 1558, u"12", u"Box"},
      {"a four-digit password", 1558, u"1234", nullptr},
  };
  bool opened = false;
  std::vector<std::string> problems;
  Prompt(
      [&](HWND sheet) {
        ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
          opened = true;
          for (const Typed& t : typed) {
            ctl::ClearMessageBoxCalls();
            if (!ctl::TypeText(ctl::FindControl(dialog, t.control), t.text))
              problems.push_back(std::string("cannot type ") + t.name);
            ctl::Focus(ctl::FindControl(dialog, 1552));
            const auto boxes = ctl::MessageBoxCalls();
            const bool asExpected = t.message == nullptr ? boxes.empty()
                                                         : boxes.size() == 1 &&
                                                               boxes[0].text.find(t.message) != std::u16string::npos;
            if (!asExpected) problems.push_back(t.name);
          }
          ctl::Click(ctl::FindControl(dialog, 1092));
        });
        EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1699), u"Document Box"));
        ctl::PressSheetButton(sheet, IDCANCEL);
      },
      kHeldModesPrinter);
  EXPECT_TRUE(opened);
  EXPECT_THAT(problems, IsEmpty());
}

// The composite preview of the paper page follows the layout chosen on it;
// each picture is compared with the stored one (drawn once and looked at).
TEST_F(DocumentPagesTest, TheCompositePreviewShowsEachLayout) {
  const std::filesystem::path drawn = std::filesystem::path(VORN_BINARY_DIR) / "pictures";
  const std::filesystem::path stored = std::filesystem::path(VORN_SOURCE_DIR) / "pcl/ui/tests/pictures";
  std::filesystem::create_directories(drawn);
  struct Case {
    const char* name;
    int control;  // chosen on the paper page; 0 for the opening layout
    const char16_t* item;  // for lists, else the control is clicked
  } const cases[] = {
      {"portrait", 0, nullptr},
      {"landscape", 3837, nullptr},
      {"four_up", 1351, u"4"},
      {"two_sided", 1012, u"Long Edge"},
      {"black_and_white", 1615, u"Black and White"},
  };
  std::vector<std::string> differing;
  Prompt([&](HWND sheet) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.control != 0) {
        EXPECT_TRUE(c.item != nullptr ? ctl::SelectItemText(Control(sheet, c.control), c.item)
                                      : ctl::Click(Control(sheet, c.control)));
      }
      HWND page = Page(sheet);
      HWND preview = GetDlgItem(page, 1186);
      const ctl::Picture picture = ui_testing::CropToControl(ctl::DrawWindow(page), page, preview);
      const std::string file = std::string("preview_") + c.name + ".png";
      ctl::WritePng(picture, (drawn / file).string());
      ctl::Picture expected;
      if (!ctl::ReadPng((stored / file).string(), &expected) ||
          ctl::CountDifferentPixels(picture, expected, 8) != 0)
        differing.push_back(file);
    }
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_THAT(differing, IsEmpty()) << "look at them in " << drawn << " and keep them in " << stored;
}

// The zoom follows the output size until the user switches manual zoom
// on, which starts from 100 % with the focus in the zoom field; switching
// it off brings the fitting percentage back.
TEST_F(DocumentPagesTest, ZoomFollowsTheOutputSizeUntilSetByHand) {
  struct Step {
    const char* name;
    int control;
    const char16_t* item;  // null: click
    const char16_t* shown;  // the zoom field afterwards
    LONGLONG stored;
    bool focused;
    bool typed;  // the field takes typing: only while zoom is set by hand
  } const steps[] = {
      {"same size as the paper", 0, nullptr, u"100", 100, false, false},
      // Legal's printable area onto Letter's: 2710 / 3472 of its length.
      {"Legal onto Letter", 1008, u"Letter", u"78", 78, false, false},
      {"manual zoom on", 1184, nullptr, u"100", 100, true, true},
      {"manual zoom off", 1184, nullptr, u"78", 78, false, false},
  };
  Prompt([&](HWND sheet) {
    ASSERT_TRUE(ctl::SelectItemText(Control(sheet, 1006), u"Legal"));
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      if (step.control != 0) {
        EXPECT_TRUE(step.item != nullptr ? ctl::SelectItemText(Control(sheet, step.control), step.item)
                                         : ctl::Click(Control(sheet, step.control)));
      }
      const ctl::ControlView zoom = ctl::ReadControl(Control(sheet, 1010));
      EXPECT_EQ(zoom.text, step.shown);
      EXPECT_EQ(zoom.focused, step.focused);
      EXPECT_EQ(zoom.enabled, step.typed);
      LONGLONG stored = -1;
      ui_ReadSetting(263, SheetSettings(sheet), nullptr, &stored);
      EXPECT_EQ(stored, step.stored);
    }
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
}

// Restore Defaults brings every control of its place back to the model's
// default: on the paper page also the layout's orientation and option,
// which lie on it in a group of their own; on the colour profiles page of
// a model that matches colours the images' profile shows "None", its
// default, whatever was chosen.
TEST_F(DocumentPagesTest, RestoreDefaultsBringsBackEveryControlOfItsPlace) {
  std::u16string orientation, option;
  Prompt([&](HWND sheet) {
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1757), u"Landscape"));
    EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1754), u"Upside Down"));
    EXPECT_TRUE(ctl::Click(Control(sheet, 1090)));
    orientation = ctl::ReadControl(Control(sheet, 1757)).text;
    option = ctl::ReadControl(Control(sheet, 1754)).text;
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(orientation, u"Same as Document");
  EXPECT_EQ(option, u"Normal");

  constexpr const char16_t* kMatchingPrinter = u"Matching M640xe";
  InstallVariant(kMatchingPrinter, MatchingModelSource({1304, 1305}));
  std::u16string chosen, restored;
  LONGLONG images = -1, asText = -1;
  Prompt(
      [&](HWND sheet) {
        ASSERT_TRUE(ctl::SelectSheetPage(sheet, 2));
        ctl::QueueDialogScript([&](HWND colour, DLGPROC) {
          HWND page = nullptr;
          for (int i = 0; page == nullptr && ctl::SelectSheetPage(colour, i); ++i)
            if (GetDlgItem(ctl::CurrentSheetPage(colour), 1082) != nullptr)
              page = ctl::CurrentSheetPage(colour);
          ASSERT_NE(page, nullptr);
          EXPECT_TRUE(ctl::SelectItem(GetDlgItem(page, 1082), 0));
          chosen = ctl::ReadControl(GetDlgItem(page, 1082)).text;
          EXPECT_TRUE(ctl::Click(GetDlgItem(page, 1090)));
          restored = ctl::ReadControl(GetDlgItem(page, 1082)).text;
          SettingsBuffer* settings = nullptr;
          ui_GetSheetBuffers(page, &settings, nullptr);
          ui_ReadSetting(1304, settings, nullptr, &images);
          ui_ReadSetting(1305, settings, nullptr, &asText);
          ctl::PressSheetButton(colour, IDCANCEL);
        });
        EXPECT_TRUE(ctl::Click(Control(sheet, 1088)));
        ctl::PressSheetButton(sheet, IDCANCEL);
      },
      kMatchingPrinter);
  EXPECT_EQ(chosen, u"Same as text and graphics");
  EXPECT_EQ(restored, u"None");
  EXPECT_EQ(images, 0);
  EXPECT_EQ(asText, 0);
}

// Restore defaults on the paper page also gives up a grayscale setting the
// restored colour mode no longer asks for (it lives on no page of its own).
TEST_F(DocumentPagesTest, RestoreDefaultsAlsoGivesUpGrayscaleForColour) {
  auto input = PrinterSettings();
  Set(input.get(), 270, 2);
  Set(input.get(), 345, 1);
  WORD type = 0;
  LONG size = 0;
  ULONGLONG grayDefault = 99, colourDefault = 99;
  ASSERT_EQ(cat_GetDefaultById(db_, 345, &type, &size, &grayDefault), 1);
  ASSERT_EQ(cat_GetDefaultById(db_, 270, &type, &size, &colourDefault), 1);
  LONGLONG grayBefore = -1, grayAfter = -1, colourAfter = -1;
  Prompt(
      [&](HWND sheet) {
        ui_ReadSetting(345, SheetSettings(sheet), nullptr, &grayBefore);
        EXPECT_TRUE(ctl::Click(Control(sheet, 1090)));
        ui_ReadSetting(345, SheetSettings(sheet), nullptr, &grayAfter);
        ui_ReadSetting(270, SheetSettings(sheet), nullptr, &colourAfter);
        ctl::PressSheetButton(sheet, IDCANCEL);
      },
      kPrinter, reinterpret_cast<const DEVMODEW*>(input.get()));
  EXPECT_EQ(grayBefore, 1);
  EXPECT_EQ(colourAfter, static_cast<LONGLONG>(colourDefault));
  EXPECT_EQ(grayAfter, static_cast<LONGLONG>(grayDefault));
}

// A secure job needs a user identifier: OK without one is refused with
// the mode's message and the dialog stays; cancelling without one gives the
// held mode up.
TEST_F(DocumentPagesTest, ASecureJobWithoutUserIdIsGivenUp) {
  InstallHeldModesPrinter();
  std::vector<std::u16string> boxes;
  bool stayed = false;
  std::u16string modeShown;
  LONGLONG mode = -1;
  Prompt(
      [&](HWND sheet) {
        ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
          ctl::ClearMessageBoxCalls();
          ctl::Click(ctl::FindControl(dialog, 1092));
          stayed = IsWindow(dialog) && IsWindowVisible(dialog);
          ctl::Click(ctl::FindControl(dialog, 2));
          for (const auto& call : ctl::MessageBoxCalls()) boxes.push_back(call.text);
        });
        EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1699), u"Secure Print"));
        modeShown = ctl::ReadControl(Control(sheet, 1699)).text;
        ui_ReadSetting(334, SheetSettings(sheet), nullptr, &mode);
        ctl::PressSheetButton(sheet, IDCANCEL);
      },
      kHeldModesPrinter);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.size(), 2u);
  // 701: the mode and what it lacks; 711: the change made.
  EXPECT_NE(boxes[0].find(u"Secure Print"), std::u16string::npos);
  EXPECT_NE(boxes[0].find(u"User ID"), std::u16string::npos);
  EXPECT_NE(boxes[1].find(u"Normal Print"), std::u16string::npos);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(modeShown, u"Normal Print");
}

// The delayed-print dialog shows hours and minutes with two digits, and its
// arrows wrap around at both ends.
TEST_F(DocumentPagesTest, DelayTimesShowTwoDigitsAndWrapAround) {
  InstallHeldModesPrinter();
  std::vector<std::u16string> shown;
  Prompt(
      [&](HWND sheet) {
        ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
          HWND hour = ctl::FindControl(dialog, 3371);
          HWND minute = ctl::FindControl(dialog, 3374);
          shown.push_back(ctl::ReadControl(hour).text);    // 7 as 07
          shown.push_back(ctl::ReadControl(minute).text);  // 0 as 00
          ctl::ClickArrow(ctl::FindControl(dialog, 3375), -1);
          shown.push_back(ctl::ReadControl(minute).text);  // below 0: 59
          ctl::ClickArrow(ctl::FindControl(dialog, 3375), +1);
          shown.push_back(ctl::ReadControl(minute).text);  // above 59: 00
          ctl::Click(ctl::FindControl(dialog, 2));
        });
        EXPECT_TRUE(ctl::SelectItemText(Control(sheet, 1699), u"Delayed Print"));
        ctl::PressSheetButton(sheet, IDCANCEL);
      },
      kHeldModesPrinter);
  EXPECT_THAT(shown, ElementsAreArray(std::vector<std::u16string>{u"07", u"00", u"59", u"00"}));
}

}  // namespace
