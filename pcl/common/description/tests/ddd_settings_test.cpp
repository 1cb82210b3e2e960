// Settings and options: DDMIDs to records, options by value and by
// position, defaults read from the file with and without the locale's say,
// and the name, value and picture copies.
#include "ddd_fixture.h"
#include "ddmid.h"

#include <cmath>
#include <cstring>

namespace {

using ddd_testing::DescriptionTest;
using ddd_testing::Header;
using ddd_testing::Take;

// Two icons of one 24-bit pixel: a colour row and a mask row.
const std::string kIconHead =
    "28000000 01000000 02000000 0100 1800 00000000 00000000 00000000 00000000 00000000 00000000";
// Both icons share the same 40-byte head and add 8 bytes of their own, 48 in all. Only those last
// 8 bytes tell them apart, so a test that compares whole pictures notices when the wrong one is
// returned.
const std::string kIcon1 = kIconHead + " 01020300 80000000";
const std::string kIcon2 = kIconHead + " aabbcc00 00000000";

// Turns spaced hex into bytes. Spaces are dropped first, so the grouping in the icon texts is
// free: "0100 1800" gives 01, 00, 18, 00.
std::vector<BYTE> Bytes(const std::string& hex) {
  std::vector<BYTE> out;
  std::string digits;
  for (char ch : hex) {
    if (ch != ' ') digits += ch;
  }
  // The bound i + 1 leaves out an unpaired last digit, so substr always has two digits to hand to
  // stoi.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(BYTE(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// Works on its own copy of the source and puts the icon hex in place of each placeholder. The 7 is
// the length of "%ICON1%" and must change with it. If a placeholder is absent, find gives npos and
// replace throws, so both must stay in the text.
std::string WithIcons(std::string source) {
  source.replace(source.find("%ICON1%"), 7, kIcon1);
  source.replace(source.find("%ICON2%"), 7, kIcon2);
  return source;
}

// Options get their ids from their place in the list, counted from 1: letter is 2, a4 is 3, seven
// is 5, big is 14. Adding an option anywhere but at the end shifts the ids the tests expect. A
// setting's default is also a position from 1 within its own options. Two are out of range on
// purpose: Count has default 4 with three options, and Empty has default 0.
const std::string kSettingsSource = R"(
pairs:
  - {id: 1, first: [2159, 2794], second: [2159, 2794]}
  - {id: 2, first: [2100, 2970], second: [2100, 2970]}
papers:
  - {id: 1, name: Letter, size: 1, printable: 1, margins: 1}
  - {id: 9, name: A4, size: 2, printable: 2, margins: 2}
source_tables:
  - {id: 3, name: Tray 1, pair: 1, code: 4}
value_infos:
  - {id: 6, name: Plain, flag: 1}
option_pictures:
  - {id: 1, data: {hex: "%ICON1%"}}
  - {id: 2, data: {hex: "%ICON2%"}}
document_settings:
  - {id: 274, name: Quad, default: 1, options: [quad]}
  - {id: 8, name: Paper, style: 2, default: 2, options: [letter, a4], picture: 1}
  - {id: 20, name: Count, default: 4, options: [five, seven, nine]}
  - {id: 30, name: Mode, default: 2, options: [auto, fast]}
  - {id: 40, name: Scale, default: 1, options: [half, nan]}
  - {id: 1824, name: Paper 2, default: 2, options: [letter2, a42]}
  - {id: 50, name: Empty, default: 0, options: [empty]}
  - {id: 60, name: Big, default: 1, options: [big]}
  - {id: 70, name: Mixed, default: 1, options: [fast, seven]}
printer_settings:
  - {id: 4356, name: Region, default: 1, options: [region]}
  - {id: 4358, name: Region flag, default: 1, options: [regionflag]}
document_options:
  - {label: quad, name: Q, value: {word: 1}}
  - {label: letter, name: Letter, link: {kind: 10, id: 1}, value: {short: 1}}
  - {label: a4, name: A4, link: {kind: 10, id: 9}, value: {short: 9}, picture: 2}
  - {label: five, name: Five, value: {word: 5}}
  - {label: seven, name: Seven, value: {word: 7}}
  - {label: nine, name: Nine, value: {word: 9}}
  - {label: auto, name: Automatic, value: {string: Auto}}
  - {label: fast, name: Fast, value: {string: Fast}}
  - {label: half, name: Half, value: {float: 0.5}}
  - {label: nan, name: Not a number, value: {float: nan}}
  - {label: letter2, name: Letter, value: {short: 1}}
  - {label: a42, name: A4, value: {short: 9}}
  - {label: empty, name: Empty, value: {word: 3}}
  - {label: big, name: Big, value: {dword: 0x10007}}
printer_options:
  - {label: region, name: Region, value: {byte: 7}}
  - {label: regionflag, name: Flag, value: {byte: 5}}
)";
// Must stay below kIcon1, kIcon2 and kSettingsSource: constants in one source file are initialized
// from top to bottom, and this one reads all three.
const std::string kSettings = WithIcons(kSettingsSource);

// A typed value slot holding a text's address or a float.
ULONGLONG Slot(const char16_t* text) {
  // Only the address goes into the slot, so the text has to outlive the lookup; the string
  // literals passed in the tests do. Starting from zero leaves no stray bits where a pointer is
  // shorter than the slot.
  ULONGLONG slot = 0;
  std::memcpy(&slot, &text, sizeof text);
  return slot;
}
// The float's four bytes are copied as they are, not converted to an integer. The other four bytes
// of the slot stay zero.
ULONGLONG Slot(float number) {
  ULONGLONG slot = 0;
  std::memcpy(&slot, &number, sizeof number);
  return slot;
}

// Adds the shared settings source to the fixture, so that a test opens the same settings, options
// and pictures with one call.
class DddSettingsTest : public DescriptionTest {
 protected:
  // The attributes go between the header and the settings, and kSettings begins with a line break
  // of its own. ASSERT_EQ returns from this helper only, so after a failed open the calling test
  // still runs on, with the failure recorded.
  void OpenSettings(const std::string& attributes = "") {
    ASSERT_EQ(Open(Header() + attributes + kSettings), DDD_OK);
  }
};

// Checks the mapping by numbers alone; no description is opened. Brightness, saturation and
// contrast each cover four DDMIDs that fall back to the first, so 276 gives 274 and 285 gives 282,
// whatever value comes with it. 4097 and 4360 are printer settings, while 4361 is a document
// setting again. For the ids from 0x8001 the value names the record, and only its low 16 bits
// count: 0x10003 gives source table 3. Without a value the id is 0.
TEST_F(DddSettingsTest, MapSettingToRecord) {
  struct {
    WORD ddmid;
    bool hasValue;
    ULONGLONG value;
    WORD kind, id;
  } cases[] = {
      {DDMID_DEVICE_NAME, false, 0, DDD_KIND_HEADER, 1},
      {DDMID_MODEL_NAME, false, 0, DDD_KIND_HEADER, 259},
      {DDMID_BRIGHTNESS, false, 0, DDD_KIND_DOCUMENT_SETTING, 274},
      {276, false, 0, DDD_KIND_DOCUMENT_SETTING, 274},
      {277, false, 0, DDD_KIND_DOCUMENT_SETTING, 274},
      {DDMID_SATURATION, false, 0, DDD_KIND_DOCUMENT_SETTING, 278},
      {281, false, 0, DDD_KIND_DOCUMENT_SETTING, 278},
      {DDMID_CONTRAST, false, 0, DDD_KIND_DOCUMENT_SETTING, 282},
      {285, true, 9, DDD_KIND_DOCUMENT_SETTING, 282},
      {DDMID_COLOR_MATCHING, false, 0, DDD_KIND_DOCUMENT_SETTING, 286},
      {DDMID_PAPER_SIZE, true, 9, DDD_KIND_DOCUMENT_SETTING, 8},
      {DDMID_OPTIONAL_TRAY, false, 0, DDD_KIND_PRINTER_SETTING, 4097},
      {DDMID_LAST_PRINTER_OPTION, false, 0, DDD_KIND_PRINTER_SETTING, 4360},
      {4361, false, 0, DDD_KIND_DOCUMENT_SETTING, 4361},
      {0x8001, true, 9, DDD_KIND_PAPER, 9},
      {0x8001, false, 0, DDD_KIND_PAPER, 0},
      {0x8002, true, 0x10003, DDD_KIND_SOURCE_TABLE, 3},
      {0x8003, true, 2, DDD_KIND_BIN_TABLE, 2},
      {0x800B, true, 6, DDD_KIND_VALUE_INFO, 6},
      {0x8004, true, 6, DDD_KIND_DOCUMENT_SETTING, 0x8004},
  };
  for (const auto& c : cases) {
    WORD kind = 0, id = 0;
    EXPECT_EQ(ddd_MapSettingToRecord(c.ddmid, c.hasValue ? &c.value : nullptr, &kind, &id), 1);
    EXPECT_EQ(kind, c.kind) << c.ddmid;
    EXPECT_EQ(id, c.id) << c.ddmid;
  }
}

// Without a value the lookup gives the setting, with one it gives the option that holds this
// value. The width of the option's value decides how much of the slot is compared: 0x10007 finds
// the 16-bit option Seven, since its low word is 7, but for the 32-bit option Big the value 7 is
// not enough.
TEST_F(DddSettingsTest, FindSettingRecord) {
  OpenSettings();
  // A null recordName stands for a record without a name, or for no record at all. The value is a
  // bare 64-bit slot that does not say whether it holds a number, a float or an address. Setting
  // 70, which mixes a text with a number, therefore expects the number to be found and the text
  // not.
  struct {
    const char* name;
    WORD ddmid;
    bool hasValue;
    ULONGLONG value;
    WORD status, kind, id;
    const char16_t* recordName;
  } cases[] = {
      {"setting of a ddmid range", 276, false, 0, DDD_OK, DDD_KIND_DOCUMENT_SETTING, 274, u"Quad"},
      {"setting itself", DDMID_PAPER_SIZE, false, 0, DDD_OK, DDD_KIND_DOCUMENT_SETTING, 8,
       u"Paper"},
      {"option by value", DDMID_PAPER_SIZE, true, 9, DDD_OK, DDD_KIND_DOCUMENT_OPTION, 3, u"A4"},
      {"no option of that value", DDMID_PAPER_SIZE, true, 8, DDD_NOT_FOUND, 0, 0, nullptr},
      {"16-bit value", DDMID_PRINT_QUALITY, true, 7, DDD_OK, DDD_KIND_DOCUMENT_OPTION, 5, u"Seven"},
      {"16-bit value with more in its slot", DDMID_PRINT_QUALITY, true, 0x10007, DDD_OK,
       DDD_KIND_DOCUMENT_OPTION, 5, u"Seven"},
      {"32-bit value", 60, true, 0x10007, DDD_OK, DDD_KIND_DOCUMENT_OPTION, 14, u"Big"},
      {"32-bit value differing above 16 bits", 60, true, 7, DDD_NOT_FOUND, 0, 0, nullptr},
      {"text with its case", 30, true, Slot(u"Auto"), DDD_OK, DDD_KIND_DOCUMENT_OPTION, 7,
       u"Automatic"},
      {"text in another case", 30, true, Slot(u"auto"), DDD_NOT_FOUND, 0, 0, nullptr},
      {"longer text", 30, true, Slot(u"Autom"), DDD_NOT_FOUND, 0, 0, nullptr},
      {"number of a setting with texts too", 70, true, 7, DDD_OK, DDD_KIND_DOCUMENT_OPTION, 5,
       u"Seven"},
      {"no text of a setting with numbers too", 70, true, Slot(u"Fast"), DDD_NOT_FOUND, 0, 0,
       nullptr},
      {"float", 40, true, Slot(0.5f), DDD_OK, DDD_KIND_DOCUMENT_OPTION, 9, u"Half"},
      {"NaN never matches", 40, true, Slot(std::nanf("")), DDD_NOT_FOUND, 0, 0, nullptr},
      {"paper by value", DDD_ID_PAPER, true, 9, DDD_OK, DDD_KIND_PAPER, 9, u"A4"},
      {"paper without value", DDD_ID_PAPER, false, 0, DDD_NOT_FOUND, 0, 0, nullptr},
      {"paper source table", DDD_ID_SOURCE_TABLE, true, 3, DDD_OK, DDD_KIND_SOURCE_TABLE, 3,
       u"Tray 1"},
      {"value information", DDD_ID_VALUE_INFO, true, 6, DDD_OK, DDD_KIND_VALUE_INFO, 6, nullptr},
      {"unknown setting", 99, false, 0, DDD_NOT_FOUND, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    // Starts at a value that no row expects, so a failed lookup passes only if it sets the kind to
    // 0 itself.
    WORD kind = 77;
    DescriptionRecord* record = nullptr;
    EXPECT_EQ(ddd_FindSettingRecord(1, &model, &companion, c.ddmid, c.hasValue ? &c.value : nullptr,
                                    &kind, &record),
              c.status)
        << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
    if (c.status != DDD_OK || record == nullptr) {
      EXPECT_EQ(record, nullptr) << c.name;
      ddd_FreeRecord(&record, -1);
      continue;
    }
    EXPECT_EQ(record->kind, c.kind) << c.name;
    EXPECT_EQ(record->id, c.id) << c.name;
    LPCWSTR name = ddd_GetRecordName(record);
    // Value information has no name, and a string must not be built from a null pointer, so null
    // is compared as the empty text.
    EXPECT_EQ(name != nullptr ? std::u16string(name) : u"",
              c.recordName != nullptr ? c.recordName : u"")
        << c.name;
    // Freed by the kind that the lookup reported, where the other calls in these tests pass -1.
    // This checks that the reported kind also fits the record for freeing.
    EXPECT_EQ(ddd_FreeRecord(&record, kind), DDD_OK) << c.name;
  }

  // The header DDMIDs hand out the model name as a plain text.
  WORD kind = 77;
  // Despite its type, this pointer receives a text here. Kind 0 together with DDD_OK is the sign
  // of that, so a caller must look at the kind before using the result as a record. The text goes
  // to Take and not to ddd_FreeRecord.
  DescriptionRecord* record = nullptr;
  ASSERT_EQ(ddd_FindSettingRecord(0, &model, &companion, DDMID_MODEL_NAME, nullptr, &kind, &record),
            DDD_OK);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(Take(reinterpret_cast<LPWSTR>(record)), u"Test");
}

// Positions count from 1. Position 0 is a wrong call and gives DDD_FAILED, while one past the end
// gives DDD_NOT_FOUND, which lets a caller step through the options until then. For papers the
// position runs through the list and is not the id: position 2 is paper 9.
TEST_F(DddSettingsTest, OptionsByPosition) {
  OpenSettings();
  struct {
    WORD ddmid, position, status, kind, id;
  } cases[] = {
      {DDMID_PAPER_SIZE, 1, DDD_OK, DDD_KIND_DOCUMENT_OPTION, 2},
      {DDMID_PAPER_SIZE, 2, DDD_OK, DDD_KIND_DOCUMENT_OPTION, 3},
      {DDMID_PAPER_SIZE, 3, DDD_NOT_FOUND, 0, 0},
      {DDMID_PAPER_SIZE, 0, DDD_FAILED, 0, 0},
      {DDMID_REGION_CODE, 1, DDD_OK, DDD_KIND_PRINTER_OPTION, 1},
      {DDD_ID_PAPER, 2, DDD_OK, DDD_KIND_PAPER, 9},
      {DDD_ID_PAPER, 3, DDD_NOT_FOUND, 0, 0},
      {DDD_ID_SOURCE_TABLE, 1, DDD_OK, DDD_KIND_SOURCE_TABLE, 3},
      {DDD_ID_BIN_TABLE, 1, DDD_NOT_FOUND, 0, 0},
      {DDD_ID_VALUE_INFO, 1, DDD_NOT_FOUND, 0, 0},
      {DDMID_DEVICE_NAME, 1, DDD_NOT_FOUND, 0, 0},
  };
  for (const auto& c : cases) {
    WORD kind = 77;
    DescriptionRecord* record = nullptr;
    EXPECT_EQ(ddd_GetOptionByPosition(0, &model, &companion, c.ddmid, c.position, &kind, &record),
              c.status)
        << c.ddmid << " " << c.position;
    EXPECT_EQ(kind, c.kind) << c.ddmid << " " << c.position;
    if (record != nullptr) {
      EXPECT_EQ(record->id, c.id) << c.ddmid << " " << c.position;
      ddd_FreeRecord(&record, -1);
    }
  }

  // The same by a setting record already in hand, and at its default.
  DescriptionRecord* setting = nullptr;
  // Setting 20 has the options five, seven and nine, with ids 4, 5 and 6, so position 3 must give
  // id 6.
  ASSERT_EQ(ddd_GetRecord(0, &model, &companion, DDD_KIND_DOCUMENT_SETTING, 20, 0, &setting),
            DDD_OK);
  // With useDefault set, the position passed in is ignored and the setting's default is used. The
  // last row passes 1, which would find Five, yet the default 4 lies past the three options and
  // nothing is found.
  struct {
    WORD useDefault, position, status, id;
  } held[] = {
      {0, 3, DDD_OK, 6}, {0, 4, DDD_NOT_FOUND, 0}, {0, 0, DDD_FAILED, 0}, {1, 1, DDD_NOT_FOUND, 0}};
  for (const auto& c : held) {
    WORD kind = 0;
    DescriptionRecord* option = nullptr;
    EXPECT_EQ(ddd_GetSettingOption(1, c.useDefault, &model, &companion, setting, c.position, &kind,
                                   &option),
              c.status)
        << c.useDefault << " " << c.position;
    if (option != nullptr) {
      EXPECT_EQ(option->id, c.id);
      EXPECT_EQ(kind, 14);
      ddd_FreeRecord(&option, -1);
    }
  }
  // Freed before the pointer is used again for setting 8; the next lookup overwrites it.
  ddd_FreeRecord(&setting, -1);
  ASSERT_EQ(ddd_GetRecord(0, &model, &companion, DDD_KIND_DOCUMENT_SETTING, 8, 0, &setting),
            DDD_OK);
  WORD kind = 0;
  DescriptionRecord* option = nullptr;
  // Position 0 was refused above, but here it is not looked at: default 2 of setting 8 leads to
  // A4.
  ASSERT_EQ(ddd_GetSettingOption(0, 1, &model, &companion, setting, 0, &kind, &option), DDD_OK);
  EXPECT_EQ(std::u16string(ddd_GetRecordName(option)), u"A4");
  ddd_FreeRecord(&option, -1);
  // An option is no setting.
  ASSERT_EQ(ddd_GetRecord(0, &model, &companion, DDD_KIND_DOCUMENT_OPTION, 1, 0, &option), DDD_OK);
  DescriptionRecord* none = nullptr;
  // A record of the wrong kind gives DDD_FAILED and not DDD_NOT_FOUND, and the lookup by value
  // below does the same.
  EXPECT_EQ(ddd_GetSettingOption(0, 1, &model, &companion, option, 0, &kind, &none), DDD_FAILED);
  ULONGLONG nine = 9;
  EXPECT_EQ(ddd_FindOptionByValue(0, &model, &companion, option, &nine, &kind, &none), DDD_FAILED);
  ddd_FreeRecord(&option, -1);
  ddd_FreeRecord(&setting, -1);
}

// Reads defaults exactly as the file stores them. A default that points at no option, such as 4 of
// three or 0, gives DDD_FAILED, although ddd_GetSettingOption reports the same default 4 as
// DDD_NOT_FOUND. An unknown setting is DDD_NOT_FOUND, while papers and the header have no default
// to read and fail.
TEST_F(DddSettingsTest, SettingDefaults) {
  OpenSettings();
  struct {
    WORD ddmid, status, type;
    DWORD value;
  } cases[] = {
      {DDMID_PAPER_SIZE, DDD_OK, 2, 9},
      {DDMID_PRINT_QUALITY, DDD_FAILED, 0, 0},
      {50, DDD_FAILED, 0, 0},
      {DDMID_REGION_CODE, DDD_OK, 8, 7},
      {99, DDD_NOT_FOUND, 0, 0},
      {DDD_ID_PAPER, DDD_FAILED, 0, 0},
      {DDMID_DEVICE_NAME, DDD_FAILED, 0, 0},
      {DDMID_BRIGHTNESS, DDD_OK, 3, 1},
  };
  for (const auto& c : cases) {
    // Neither start value is a valid result, so the checks below prove that a failing call clears
    // both the pointer and the type.
    void* value = reinterpret_cast<void*>(1);
    WORD type = 77;
    EXPECT_EQ(ddd_ReadSettingDefault(&model, &companion, c.ddmid, &value, &type), c.status)
        << c.ddmid;
    EXPECT_EQ(type, c.type) << c.ddmid;
    if (c.status != DDD_OK) {
      EXPECT_EQ(value, nullptr) << c.ddmid;
      continue;
    }
    ASSERT_NE(value, nullptr);
    DWORD number = 0;
    // Type 8 holds one byte, and the other types in this table hold two. Copying more would read
    // past the value, and the zeroed number keeps the bytes that are not copied from mattering.
    std::memcpy(&number, value, c.type == 8 ? 1 : 2);
    EXPECT_EQ(number, c.value) << c.ddmid;
    ddd_FreeMemory(value);
  }

  // A text default is a new text of its own.
  void* value = nullptr;
  WORD type = 0;
  // Setting 30 has default 2, the option Fast. Its value arrives as a text, so it is released
  // through Take and not through ddd_FreeMemory as the numbers are.
  ASSERT_EQ(ddd_ReadSettingDefault(&model, &companion, 30, &value, &type), DDD_OK);
  EXPECT_EQ(type, 6);
  EXPECT_EQ(Take(static_cast<LPWSTR>(value)), u"Fast");
}

// Compares two ways to read a default: ddd_ReadDefaultValue may adapt it to the locale,
// ddd_ReadSettingDefault must not. Paper follows the country only if bit 0x00400000 of the model
// flags is set; the row with 0xFFBFFFFF sets every other bit and keeps A4. In the second flag
// word, bit 1 lets the region code follow and bit 2 the region flag, but that word counts only
// from format 0x1600 on.
TEST_F(DddSettingsTest, DefaultsFollowTheLocale) {
  // Not a locale to set, but a mark for the row in which the country item is removed. That row
  // switches on all three adaptations and still expects the stored values 9, 7 and 5.
  constexpr LCID kUnreadable = 0;
  struct {
    const char* name;
    unsigned format;
    DWORD modelFlags;
    DWORD modelFlags2;
    LCID locale;
    SHORT paper;
    BYTE regionCode, regionFlag;
  } cases[] = {
      {"letter country", 0x500, 0x00400000, 0, 0x0409, 1, 7, 5},
      {"Canada is a letter country", 0x500, 0x00400000, 0, 0x1009, 1, 7, 5},
      {"A4 country", 0x500, 0x00400000, 0, 0x0407, 9, 7, 5},
      {"paper region not followed", 0x500, 0x00000000, 0, 0x0409, 9, 7, 5},
      {"other bits only", 0x500, 0xFFBFFFFF, 0, 0x0409, 9, 7, 5},
      {"region code and flag", 0x1600, 0, 3, 0x0804, 9, 2, 1},
      {"region of Japan", 0x1600, 0, 3, 0x0411, 9, 1, 0},
      {"region code only", 0x1600, 0, 1, 0x0804, 9, 2, 5},
      {"no region features", 0x1600, 0xFFFFFFFF, 0, 0x0804, 9, 7, 5},
      {"no second flag word below 0x1600", 0x500, 0, 3, 0x0804, 9, 7, 5},
      // Last: the country stays unreadable in every locale from here on.
      {"unreadable locale", 0x1600, 0x00400000, 3, kUnreadable, 9, 7, 5},
  };
  for (const auto& c : cases) {
    // Comes before the locale changes, so that nothing remembered under the previous row's locale
    // can decide this row.
    utl_ResetCaches();
    if (c.locale == kUnreadable) {
      ctl::RemoveLocaleItem(LOCALE_ICOUNTRY);
    } else {
      ASSERT_TRUE(ctl::SetLocale(c.locale));
    }
    // The flags are written in decimal, so the bit patterns of the table reach the source as plain
    // numbers. Each row needs its own description, because the format and the flags are part of
    // it.
    ASSERT_EQ(Open(Header(c.format) + "attributes: {model_flags: " + std::to_string(c.modelFlags) +
                   ", model_flags_2: [" + std::to_string(c.modelFlags2) + "]}\n" + kSettings),
              DDD_OK);
    // The stored column is the same for every row, whatever the locale. Both paper settings must
    // adapt alike, so they share one expected value.
    struct {
      WORD ddmid;
      DWORD adjusted, stored;
    } settings[] = {{DDMID_PAPER_SIZE, WORD(c.paper), 9},
                    {DDMID_PAPER_SIZE_2, WORD(c.paper), 9},
                    {DDMID_REGION_CODE, c.regionCode, 7},
                    {DDMID_REGION_FLAG, c.regionFlag, 5}};
    for (const auto& setting : settings) {
      // The two region settings hold a single byte and the paper settings a 16-bit number, as
      // their options in the source declare.
      DWORD bytes = setting.ddmid >= 4356 ? 1 : 2;
      void* value = nullptr;
      WORD type = 0;
      ASSERT_EQ(ddd_ReadDefaultValue(&model, &companion, setting.ddmid, &value, &type), DDD_OK)
          << c.name;
      DWORD number = 0;
      std::memcpy(&number, value, bytes);
      EXPECT_EQ(number, setting.adjusted) << c.name << " " << setting.ddmid;
      ddd_FreeMemory(value);
      // Reads the same setting again from the same open pair, which shows that the adapted read
      // before it did not change what is stored. The first value is already freed, since this call
      // overwrites the pointer.
      ASSERT_EQ(ddd_ReadSettingDefault(&model, &companion, setting.ddmid, &value, &type), DDD_OK);
      number = 0;
      std::memcpy(&number, value, bytes);
      EXPECT_EQ(number, setting.stored) << c.name << " " << setting.ddmid;
      ddd_FreeMemory(value);
    }
    // Closed within the loop, because the next row opens another description into the same two
    // members.
    ddd_ClosePair(&model, &companion);
  }
}

// What counts as the value depends on the kind of record. An option gives its own typed value, a
// paper or source table gives its id as type 3, and a setting has a name but no value, which shows
// as type 0 with a null pointer. Pairs and value information fail.
TEST_F(DddSettingsTest, NameAndValueCopies) {
  OpenSettings();
  struct {
    WORD kind, id, status;
    const char16_t* name;
    WORD type;
    DWORD value;
  } cases[] = {
      {DDD_KIND_DOCUMENT_SETTING, 8, DDD_OK, u"Paper", 0, 0},
      {DDD_KIND_PAPER, 9, DDD_OK, u"A4", 3, 9},
      {DDD_KIND_SOURCE_TABLE, 3, DDD_OK, u"Tray 1", 3, 3},
      {DDD_KIND_DOCUMENT_OPTION, 3, DDD_OK, u"A4", 2, 9},
      {DDD_KIND_PRINTER_OPTION, 1, DDD_OK, u"Region", 8, 7},
      {DDD_KIND_PAIR, 1, DDD_FAILED, nullptr, 0, 0},
      {DDD_KIND_VALUE_INFO, 6, DDD_FAILED, nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    DescriptionRecord* record = nullptr;
    ASSERT_EQ(ddd_GetRecord(0, &model, &companion, c.kind, c.id, 0, &record), DDD_OK) << c.kind;
    LPWSTR name = nullptr;
    void* value = nullptr;
    WORD type = 77;
    EXPECT_EQ(ddd_CopyNameAndValue(&model, &companion, record, &name, &value, &type), c.status)
        << c.kind;
    EXPECT_EQ(type, c.type) << c.kind;
    EXPECT_EQ(Take(name), c.name != nullptr ? c.name : u"") << c.kind;
    // Type 0 must come with a null value. Only the other branch may read through the pointer.
    if (c.type == 0) {
      EXPECT_EQ(value, nullptr) << c.kind;
    } else {
      DWORD number = 0;
      std::memcpy(&number, value, c.type == 8 ? 1 : 2);
      EXPECT_EQ(number, c.value) << c.kind;
    }
    ddd_FreeMemory(value);
    ddd_FreeRecord(&record, -1);
  }

  LPWSTR name = nullptr;
  void* value = nullptr;
  WORD type = 0;
  // Copies by setting and position in one step: option 1 of setting 30 is named Automatic and
  // holds the text Auto, so a mix-up of name and value would show.
  ASSERT_EQ(ddd_GetOptionValueCopy(&model, &companion, 30, 1, &name, &value, &type), DDD_OK);
  EXPECT_EQ(Take(name), u"Automatic");
  EXPECT_EQ(type, 6);
  EXPECT_EQ(Take(static_cast<LPWSTR>(value)), u"Auto");
  EXPECT_EQ(ddd_GetOptionValueCopy(&model, &companion, 30, 0, &name, &value, &type), DDD_FAILED);
  EXPECT_EQ(ddd_GetOptionValueCopy(&model, &companion, 30, 3, &name, &value, &type), DDD_NOT_FOUND);
  // Take was given only a copy of the pointer, so name still held the old address after it. Null
  // here shows that the failing calls clear it and leave nothing to free twice.
  EXPECT_EQ(name, nullptr);

  // Without a value the name is that of the setting, with one it is that of the matching option:
  // Paper against A4. Value information 6 exists and can be found as a record, but it has no name,
  // so asking for its name gives DDD_NOT_FOUND.
  struct {
    WORD ddmid;
    bool hasValue;
    ULONGLONG value;
    WORD status;
    const char16_t* name;
  } names[] = {
      {DDMID_PAPER_SIZE, false, 0, DDD_OK, u"Paper"},
      {DDMID_PAPER_SIZE, true, 9, DDD_OK, u"A4"},
      {DDMID_DEVICE_NAME, false, 0, DDD_OK, u"Test"},
      {DDD_ID_VALUE_INFO, true, 6, DDD_NOT_FOUND, nullptr},
      {DDMID_PAPER_SIZE, true, 8, DDD_NOT_FOUND, nullptr},
  };
  for (const auto& c : names) {
    LPWSTR text = nullptr;
    EXPECT_EQ(
        ddd_GetOptionName(&model, &companion, c.ddmid, c.hasValue ? &c.value : nullptr, &text),
        c.status)
        << c.ddmid;
    EXPECT_EQ(Take(text), c.name != nullptr ? c.name : u"") << c.ddmid;
  }
}

// Builds one record that holds name, value and picture together. Unlike in
// ddd_GetOptionByPosition, position 0 is valid here and stands for the setting itself, which has a
// name and perhaps a picture but no value. The setting and its option A4 use different icons, so a
// picture taken from the wrong one is noticed.
TEST_F(DddSettingsTest, OptionValueRecords) {
  OpenSettings();
  struct {
    const char* name;
    WORD ddmid, position, status;
    const char16_t* recordName;
    WORD type;
    // An empty list means that the record must have no picture at all.
    std::vector<BYTE> picture;
  } cases[] = {
      {"option with a picture", DDMID_PAPER_SIZE, 2, DDD_OK, u"A4", 2, Bytes(kIcon2)},
      {"option without picture", DDMID_PAPER_SIZE, 1, DDD_OK, u"Letter", 2, {}},
      {"the setting itself", DDMID_PAPER_SIZE, 0, DDD_OK, u"Paper", 0, Bytes(kIcon1)},
      {"past the options", DDMID_PAPER_SIZE, 3, DDD_NOT_FOUND, nullptr, 0, {}},
      {"a paper by position", DDD_ID_PAPER, 1, DDD_OK, u"Letter", 3, {}},
      {"the header", DDMID_DEVICE_NAME, 0, DDD_FAILED, nullptr, 0, {}},
  };
  for (const auto& c : cases) {
    DescriptionRecord* record = nullptr;
    EXPECT_EQ(ddd_BuildOptionValueRecord(&model, &companion, c.ddmid, c.position, &record),
              c.status)
        << c.name;
    if (c.status != DDD_OK) {
      EXPECT_EQ(record, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(record, nullptr) << c.name;
    // The cast checks nothing at run time, so it comes after the null check, and the kind is
    // compared right below.
    auto* r = static_cast<OptionValueRecord*>(record);
    EXPECT_EQ(record->kind, 523);
    EXPECT_EQ(std::u16string(r->name), c.recordName) << c.name;
    EXPECT_EQ(r->valueType, c.type) << c.name;
    EXPECT_EQ(r->value == nullptr, c.type == 0) << c.name;
    if (c.picture.empty()) {
      EXPECT_EQ(r->picture, nullptr) << c.name;
    } else {
      // Has to stop the test when the picture is missing, since the lines below read through the
      // pointer.
      ASSERT_NE(r->picture, nullptr) << c.name;
      EXPECT_EQ(r->picture->kind, 522);
      // Compares size and content at once: the range is built from the record's own size, so a
      // picture that is too short or too long differs as well.
      EXPECT_EQ(std::vector<BYTE>(r->picture->picture.bytes,
                                  r->picture->picture.bytes + r->picture->picture.size),
                c.picture)
          << c.name;
    }
    // The one release for the whole record; its name, value and picture are not freed one by one.
    EXPECT_EQ(ddd_FreeRecord(&record, -1), DDD_OK);
  }
  DescriptionRecord* record = nullptr;
  // A missing model or a missing place for the result is refused with DDD_FAILED, even though the
  // setting and position are valid.
  EXPECT_EQ(ddd_BuildOptionValueRecord(nullptr, &companion, DDMID_PAPER_SIZE, 1, &record),
            DDD_FAILED);
  EXPECT_EQ(ddd_BuildOptionValueRecord(&model, &companion, DDMID_PAPER_SIZE, 1, nullptr),
            DDD_FAILED);
}

}  // namespace
