// The M640xe description as its readers take it: every option and default
// can be stored in the settings, the defaults of the settings the job engine,
// the PJL composer and the front end read are values they accept, each tray
// and bin the settings offer exists, and every PJL record compares its
// conditions in the type of the setting it tests.
#include "ddmid.h"
#include "description/ddd_answers.h"
#include "m640xe_fixture.h"

#include <cstring>
#include <functional>
#include <set>
#include <string>

namespace {

using m640xe_testing::M640xeTest;

// The stored size of a value of a setting type (a text by its length).
LONG ValueSize(WORD type, const void* value) {
  switch (type) {
    case VALTYPE_BOOL:
    case VALTYPE_LONG:
    case VALTYPE_DWORD:
    case VALTYPE_FONTLONG:
      return 4;
    case VALTYPE_SHORT:
    case VALTYPE_WORD:
      return 2;
    case VALTYPE_BYTE:
      return 1;
    case VALTYPE_STRING:
      return static_cast<LONG>(
          (std::char_traits<char16_t>::length(static_cast<const char16_t*>(value)) + 1) * 2);
    default:
      return -1;
  }
}

// A value block of the description as the 64-bit slot the store takes.
ULONGLONG Slot(WORD type, const void* value) {
  ULONGLONG slot = 0;
  if (type == VALTYPE_STRING) {
    std::memcpy(&slot, &value, sizeof value);
  } else if (value != nullptr) {
    std::memcpy(&slot, value, static_cast<std::size_t>(ValueSize(type, value)));
  }
  return slot;
}

// The value as its readers widen it: signed types sign-extended.
LONGLONG Number(WORD type, ULONGLONG slot) {
  switch (type) {
    case VALTYPE_SHORT:
      return static_cast<SHORT>(slot & 0xFFFF);
    case VALTYPE_WORD:
      return static_cast<WORD>(slot & 0xFFFF);
    case VALTYPE_BYTE:
      return static_cast<BYTE>(slot & 0xFF);
    case VALTYPE_LONG:
      return static_cast<LONG>(slot & 0xFFFFFFFF);
    default:
      return static_cast<LONGLONG>(slot & 0xFFFFFFFF);
  }
}

class M640xeSettingsTest : public M640xeTest {};

// Ids from here on are items, not settings.
constexpr WORD kFirstItem = 0x9000;

// Each option of each setting is written to the settings as the settings
// model writes a chosen option: in the option's own value type. A type the
// store does not take for that DDMID fails every default fill.
TEST_F(M640xeSettingsTest, EveryOptionAndDefaultIsStorable) {
  for (WORD kind : {WORD(3), WORD(4)}) {
    for (WORD position = 1;; ++position) {
      DescriptionRecord* record = nullptr;
      if (ddd_GetRecordByIndex(0, &model, &companion, kind, position, &record) != DDD_OK) break;
      const auto* setting = reinterpret_cast<const SettingRecord*>(record);
      const WORD ddmid = setting->id;
      const WORD count = setting->optionCount;
      const bool named = setting->name != nullptr && setting->name[0] != 0;
      ddd_FreeRecord(&record, -1);
      SCOPED_TRACE("DDMID " + std::to_string(ddmid));
      // An item names a choice of the pages and stores nothing.
      if (ddmid >= kFirstItem) {
        EXPECT_TRUE(named) << "an item without a name";
        continue;
      }
      EXPECT_GT(count, 0);
      // A text setting's first options are the least and most bytes of
      // its text: numbers that are read, never stored.
      WORD lastType = 0;
      {
        LPWSTR name = nullptr;
        void* value = nullptr;
        ddd_GetOptionValueCopy(&model, &companion, ddmid, count, &name, &value, &lastType);
        ddd_FreeMemory(name);
        ddd_FreeMemory(value);
      }
      const WORD firstStored = lastType == VALTYPE_STRING ? count : 1;
      for (WORD n = firstStored; n <= count; ++n) {
        LPWSTR name = nullptr;
        void* value = nullptr;
        WORD type = 0;
        ASSERT_EQ(ddd_GetOptionValueCopy(&model, &companion, ddmid, n, &name, &value, &type),
                  DDD_OK)
            << n;
        EXPECT_NE(name, nullptr) << "option " << n << " has no name";
        const ULONGLONG slot = Slot(type, value);
        EXPECT_EQ(
            dm_SetValue(ddmid, settings(), printerData(), type, ValueSize(type, value), &slot),
            DMA_STATUS_OK)
            << "option " << n << " of type " << type;
        ddd_FreeMemory(name);
        ddd_FreeMemory(value);
      }
      void* value = nullptr;
      WORD type = 0;
      EXPECT_EQ(ddd_ReadSettingDefault(&model, &companion, ddmid, &value, &type), DDD_OK)
          << "no default";
      ddd_FreeMemory(value);
    }
  }
}

// What a reader accepts of a setting.
struct Accepts {
  const char* reader;
  std::function<bool(LONGLONG)> ok;
};
Accepts OneOf(const char* reader, std::set<LONGLONG> values) {
  return {reader, [values](LONGLONG v) { return values.count(v) != 0; }};
}
Accepts Within(const char* reader, LONGLONG low, LONGLONG high) {
  return {reader, [low, high](LONGLONG v) { return v >= low && v <= high; }};
}

struct DefaultCase {
  WORD ddmid;
  Accepts accepts;
};

// The default of each setting, stored and read back through the settings
// manager, against the values its readers take. A value outside them fails
// the job at its first page, refuses the DEVMODE or fails the PJL header.
TEST_F(M640xeSettingsTest, DefaultsAreValuesTheirReadersAccept) {
  const DefaultCase cases[] = {
      {DDMID_ORIENTATION, OneOf("orientation: 1 or 2, else the page layout fails", {1, 2})},
      {DDMID_PAPER_SIZE, OneOf("paper size: a paper of the model", {1, 5, 7, 9, 11, 13})},
      {DDMID_COPIES, Within("copies: 1 to the copy limit", 1, 999)},
      {DDMID_DEFAULT_SOURCE, OneOf("dmDefaultSource: a tray of the model", {1, 3, 4, 7})},
      {DDMID_RESOLUTION_PAIR,
       OneOf("resolution: 600 or 1200 dpi in both directions", {0x02580258, 0x04B004B0})},
      {DDMID_DUPLEX, OneOf("dmDuplex 1-3, else the job settings fail", {1, 2, 3})},
      {DDMID_COLLATE, OneOf("dmCollate 0 or 1", {0, 1})},
      {DDMID_OUTPUT_SIZE, OneOf("output paper: 267 follows the page, or a paper of the model",
                                {267, 1, 5, 7, 9, 11, 13})},
      {DDMID_ZOOM_PERCENT, Within("zoom 25-400 percent", 25, 400)},
      {DDMID_PAGE_ORDER, Within("N-up order 0-6", 0, 6)},
      {DDMID_PAPER_SOURCE,
       OneOf("paper source: a tray, or 258 for dmDefaultSource", {1, 3, 4, 7, 258})},
      {DDMID_OUTPUT_BIN, OneOf("output bin: one with a bin table", {1})},
      {DDMID_COLOR_MODE, OneOf("colour mode 0-3", {0, 1, 2, 3})},
      {DDMID_COLOR_MATCHING, OneOf("no colour matching method until profiles are read", {0})},
      {DDMID_COLOR_ENGINE, OneOf("no outside colour engine", {0})},
      {DDMID_PAGES_PER_SHEET, OneOf("N-up 1, 2, 4, 8, 16 or 32", {1, 2, 4, 8, 16, 32})},
      {DDMID_POSTER_GRID, OneOf("poster grid 2x2, 3x3 or 4x4", {0x0202, 0x0303, 0x0404})},
      {DDMID_LAYOUT, OneOf("layout: normal, poster or booklet", {0, 1, 2})},
      {DDMID_IMAGE_COMPRESSION, OneOf("image compression: none, lossless or JPEG", {0, 1, 2})},
      {DDMID_JOB_NAME_SOURCE, OneOf("PJL job name source 0 or 1, else the header fails", {0, 1})},
      {DDMID_GRAYSCALE, OneOf("grayscale off or on", {0, 1})},
      {DDMID_SEND_JOB_HEADERS, OneOf("job headers are uploaded", {1})},
      {DDMID_XL_CLASS, Within("PCL XL class 2.0 to 2.1", 0x02000000, 0x02010000)},
      {DDMID_SCALE, Within("dmScale above 0", 1, 1000)},
      {DDMID_TRUETYPE_OPTION, Within("dmTTOption 1-4", 1, 4)},
      {DDMID_ICM_INTENT, Within("dmICMIntent 1-4", 1, 4)},
      {DDMID_BINDING_EDGE, Within("binding edge 0-8, else the layout read fails", 0, 8)},
      {DDMID_BINDING_MARGIN, Within("binding margin", 0, 300)},
      {DDMID_WHITE_POINT, Within("white point index below 6", 0, 5)},
      {DDMID_GAMMA, Within("gamma index below 10", 0, 9)},
      {DDMID_TRUETYPE_HANDLING, OneOf("TrueType handling 0-2", {0, 1, 2})},
      {DDMID_LAYOUT_ORIENTATION,
       OneOf("layout orientation: 0 takes dmOrientation, else 1 or 2", {0, 1, 2})},
      {DDMID_STAMP_FRAME, OneOf("stamp frame: none, rectangle, ellipse", {0, 1, 2})},
      {DDMID_STAMP_POSITION,
       {"stamp position: rows 1-3 in the low bits, columns 1-3 in bits 8-11",
        [](LONGLONG
               v) { return (v & 0xF) >= 1 && (v & 0xF) <= 3 && (v >> 8) >= 1 && (v >> 8) <= 3; }}},
      {DDMID_BOOKLET_BINDING, OneOf("booklet binding 0 or 1", {0, 1})},
      {DDMID_SHEETS_PER_SET, Within("sheets per booklet set", 1, 15)},
      {DDMID_COVER_SHEET, OneOf("cover mode 0-2", {0, 1, 2})},
      {DDMID_COVER_TRAY, OneOf("cover tray: a tray of the model", {1, 3, 4, 7})},
      {DDMID_JOB_TYPE, OneOf("normal print: no PIN or box settings behind it", {0})},
      {DDMID_STORE_IN_PRINTER, OneOf("no store-in-printer job", {0})},
      {DDMID_RESET_STATE_PER_SHEET, OneOf("graphics-state reset 0 or 1", {0, 1})},
      {DDMID_PATTERN_RESOLUTION, Within("pattern resolution, which divides", 1, 1200)},
      {DDMID_IMAGE_REDUCTION_TARGET, OneOf("image reduction off or a resolution", {0, 150, 300})},
      {DDMID_DEFAULT_FONT_SIZE, Within("default font size in tenths of a point", 1, 7200)},
      {DDMID_USER_MARGINS_ON, OneOf("user margins 0 or 1", {0, 1})},
      {DDMID_LAYOUT_OPTION, Within("layout option 0-3", 0, 3)},
      {DDMID_BOOKLET_SETS, OneOf("booklet split 0-2", {0, 1, 2})},
      {DDMID_IMAGE_SHIFT, OneOf("image shift 0-2", {0, 1, 2})},
      {DDMID_NEAR_GRAY, OneOf("near gray off", {0})},
      {DDMID_REVERSE_ORDER, OneOf("reverse order 0 or 1", {0, 1})},
      {DDMID_JOB_TICKET, OneOf("no job ticket: the header writes the one-shot text", {0})},
      {DDMID_SKIP_BLANK_PAGES, OneOf("blank pages are printed", {0})},
      {DDMID_HARD_DISK, OneOf("no hard disk", {0})},
      {DDMID_RAM_DISK, OneOf("no RAM disk", {0})},
      {DDMID_OWNER_SOURCE, OneOf("owner source that writes an owner line", {0, 1, 3, 4, 5, 6, 7})},
      {DDMID_ACCOUNT_MODE, OneOf("account mode off", {0})},
      {DDMID_JOB_TICKET_SUPPORT, OneOf("no job ticket", {0})},
  };
  for (const DefaultCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ddmid) + " " + c.accepts.reader);
    void* value = nullptr;
    WORD type = 0;
    ASSERT_EQ(ddd_ReadDefaultValue(&model, &companion, c.ddmid, &value, &type), DDD_OK);
    ULONGLONG slot = Slot(type, value);
    ASSERT_EQ(dm_SetValue(c.ddmid, settings(), printerData(), type, ValueSize(type, value), &slot),
              DMA_STATUS_OK);
    ddd_FreeMemory(value);
    WORD readType = 0;
    LONG size = 0;
    slot = 0;
    ASSERT_EQ(dm_GetValue(c.ddmid, settings(), printerData(), &readType, &size, &slot),
              DMA_STATUS_OK);
    const LONGLONG number = Number(readType, slot);
    EXPECT_TRUE(c.accepts.ok(number)) << "default " << number;
  }
}

// The default paper follows the user's country: Letter where Letter is the
// custom, A4 everywhere else.
TEST_F(M640xeSettingsTest, DefaultPaperFollowsTheLocale) {
  const struct {
    LCID locale;
    SHORT paper;
  } cases[] = {{0x0409, 1}, {0x0809, 9}, {0x0411, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    ASSERT_TRUE(ctl::SetLocale(c.locale));
    utl_ResetCaches();
    void* value = nullptr;
    WORD type = 0;
    ASSERT_EQ(ddd_ReadDefaultValue(&model, &companion, DDMID_PAPER_SIZE, &value, &type), DDD_OK);
    ASSERT_EQ(type, VALTYPE_SHORT);
    EXPECT_EQ(static_cast<SHORT>(Slot(type, value)), c.paper);
    ddd_FreeMemory(value);
  }
}

// The resolution pair is the one setting whose halves the readers take
// from other DDMIDs: dmPrintQuality (20) feeds the page and the PJL
// resolution line, dmYResolution (21) the page.
TEST_F(M640xeSettingsTest, ResolutionDefaultFillsBothHalves) {
  void* value = nullptr;
  WORD type = 0;
  ASSERT_EQ(ddd_ReadDefaultValue(&model, &companion, DDMID_RESOLUTION_PAIR, &value, &type), DDD_OK);
  ULONGLONG slot = Slot(type, value);
  ddd_FreeMemory(value);
  ASSERT_EQ(dm_SetValue(DDMID_RESOLUTION_PAIR, settings(), printerData(), type, 4, &slot),
            DMA_STATUS_OK);
  EXPECT_EQ(static_cast<SHORT>(
                dm_GetValueAs(settings(), printerData(), DDMID_PRINT_QUALITY, VALTYPE_SHORT)),
            600);
  EXPECT_EQ(static_cast<SHORT>(
                dm_GetValueAs(settings(), printerData(), DDMID_Y_RESOLUTION, VALTYPE_SHORT)),
            600);
}

// The printer's count of inputs as the model reads it (README: "Counting
// input trays"): two inputs are the printer's own, so 2 is Tray 1 alone
// and 3 to 5 the optional tray; a count it pairs nothing with leaves the
// setting as it is.
TEST_F(M640xeSettingsTest, TheCountOfInputsDecidesTheOptionalTray) {
  DescriptionDb db{&model, &companion, nullptr};
  struct Row {
    LONG inputs;
    int installed;  // -1: not decided
  } const rows[] = {{0, -1}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, -1}};
  for (const Row& row : rows) {
    WORD setting = 0;
    ULONGLONG value = 0;
    const bool mapped = ddd_MapDeviceAnswer(&db, u"NumberOfInputTray", row.inputs, &setting, &value);
    EXPECT_EQ(mapped, row.installed >= 0) << row.inputs;
    if (!mapped) continue;
    EXPECT_EQ(setting, DDMID_OPTIONAL_TRAY) << row.inputs;
    EXPECT_EQ(value, static_cast<ULONGLONG>(row.installed)) << row.inputs;
  }
}

// Every value of the paper-source settings has its tray table, and each
// table lists every paper the model offers: a paper missing from a tray's
// table makes the job engine take the tray number for a feed direction and
// turn the page's images.
TEST_F(M640xeSettingsTest, TraysAndBinsBehindTheSettings) {
  std::set<WORD> papers;
  ForEachOption(DDMID_PAPER_SIZE, [&](WORD, ULONGLONG v) { papers.insert(static_cast<WORD>(v)); });
  ASSERT_FALSE(papers.empty());

  struct TableCase {
    WORD setting;
    WORD pseudo;
    bool listsPapers;
  };
  for (const TableCase& c :
       {TableCase{13, DDD_ID_SOURCE_TABLE, true}, TableCase{265, DDD_ID_SOURCE_TABLE, true},
        TableCase{266, DDD_ID_BIN_TABLE, false}}) {
    ForEachOption(c.setting, [&](WORD n, ULONGLONG v) {
      SCOPED_TRACE("setting " + std::to_string(c.setting) + " option " + std::to_string(n));
      WORD kind = 0;
      DescriptionRecord* record = nullptr;
      ASSERT_EQ(ddd_FindSettingRecord(1, &model, &companion, c.pseudo, &v, &kind, &record), DDD_OK);
      const auto* table = reinterpret_cast<const PaperTableRecord*>(record);
      // MediaSource codes above 7 draw a warning from the printer.
      if (c.pseudo == DDD_ID_SOURCE_TABLE) {
        EXPECT_LE(table->code, 7);
      }
      EXPECT_EQ(table->keyCount, table->levelCount);
      if (c.listsPapers) {
        std::set<WORD> listed;
        for (WORD i = 0; i < table->keyCount; ++i) {
          listed.insert(table->keys[i].number);
          EXPECT_LE(table->levels[i].number, 3);
        }
        for (WORD paper : papers) {
          // The user size is fed from the trays whose custom range holds it.
          if (paper == 262) continue;
          EXPECT_TRUE(listed.count(paper)) << "paper " << paper << " missing";
        }
      }
      ddd_FreeRecord(&record, -1);
    });
  }
}

// A condition of a PJL record is compared in its setting's own type; any
// other type fails the whole header. The DDMID a record writes must be one
// the store knows, and every line is PJL.
TEST_F(M640xeSettingsTest, PjlRecordsMatchTheirSettings) {
  int records = 0;
  for (WORD position = 1;; ++position) {
    DescriptionRecord* record = nullptr;
    if (ddd_GetRecordByIndex(0, &model, &companion, DDD_KIND_PJL, position, &record) != DDD_OK)
      break;
    ++records;
    const auto* pjl = reinterpret_cast<const PjlRecord*>(record);
    ASSERT_NE(pjl->command, nullptr);
    const std::u16string command(pjl->command);
    SCOPED_TRACE(std::string(command.begin(), command.end()));
    EXPECT_TRUE(command.rfind(u"@PJL ", 0) == 0 || command.rfind(u"%", 0) == 0);
    if (pjl->ddmid == 0 && command[0] != u'%') {
      EXPECT_NE(pjl->valueText, nullptr) << "a fixed line without value";
    }
    if (pjl->ddmid != 0 && pjl->ddmid < 0x8000) {
      WORD type = 0;
      LONG size = 0;
      ULONGLONG slot = 0;
      EXPECT_EQ(dm_GetValue(pjl->ddmid, settings(), printerData(), &type, &size, &slot),
                DMA_STATUS_OK);
    }
    for (WORD i = 0; i < pjl->conditionCount; ++i) {
      const Condition& condition = pjl->conditions[i].condition;
      WORD type = 0;
      LONG size = 0;
      ULONGLONG slot = 0;
      ASSERT_EQ(dm_GetValue(condition.ddmid, settings(), printerData(), &type, &size, &slot),
                DMA_STATUS_OK)
          << "condition on " << condition.ddmid;
      EXPECT_EQ(condition.value.type, type) << "condition on " << condition.ddmid;
      EXPECT_TRUE(condition.op == 1 || condition.op == 2) << "operator " << int(condition.op);
    }
    ddd_FreeRecord(&record, -1);
  }
  EXPECT_GT(records, 0);
}

}  // namespace
