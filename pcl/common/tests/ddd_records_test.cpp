// Records: every kind parsed from one fixture, full and partial reads,
// format gates, array expansion and damaged records.
#include "ddd_fixture.h"

#include <cstring>

namespace {

using ddd_testing::DescriptionTest;
using ddd_testing::Header;
using ddd_testing::Take;

const std::string kEveryKind = R"(
printer_settings:
  - {id: 4097, name: Tray, style: 1, default: 1, options: [p_on, p_off], condition_rules: [1],
     transition_rules: [1], picture: 5, text: second}
document_settings:
  - {id: 8, name: Paper, default: 1, options: [1]}
source_tables:
  - {id: 1, name: Tray 1, pair: 17, code: 4, keys: [9, 262], levels: [3, 1], duplex: 1, text: t}
bin_tables:
  - {id: 2, name: Bin, pair: 17, code: 1}
pairs:
  - {id: 17, first: [100, 200], second: [300, 400]}
condition_rules:
  - condition: {number: 1, op: 2, ddmid: 8, value: {word: 9}}
    flags: 3
    text: Rule
    conditions:
      - {number: 1, op: 1, ddmid: 13, value: {array: 1}, link: 2}
    actions:
      - {number: 0, op: 0, ddmid: 8, value: {string: Auto}}
      - {number: 0, op: 0, ddmid: 9, value: {bool: true}}
transition_rules:
  - {condition: {number: 1, op: 0, ddmid: 7, value: {short: -2}}}
placements:
  - {id: 1, conditions: [{number: 1, op: 0, ddmid: 7, value: {byte: 3}, link: 0}], x: 10, y: 20, picture: 3}
papers:
  - {id: 9, name: A4, size: 17, printable: 17, margins: 17, media_code: 3, fit_mode: 2, bounds: 17, extra: 5}
device_fonts:
  - {id: 1, name: Font, second_name: F2, substitutes: [Arial, Times], texts: [x],
     metrics: {hex: "0a0b0c"}, extra: 4, values: [{word: 1}, {string: PCL}]}
pictures:
  - {id: 3, format: 1, width: 2, height: 1,
     bitmap: {hex: "424d000000000000000000000000 28000000 01000000 01000000 0100 1800 00000000 04000000
                    00000000 00000000 00000000 00000000 ffffff00"}}
printer_options:
  - {label: p_on, name: On, link: {kind: 10, id: 9}, pair: 17, value: {bool: true}, condition_rules: [1]}
  - {label: p_off, name: Off, value: {bool: false}}
document_options:
  - {name: A4, link: {kind: 10, id: 9}, value: {short: 9}}
pjl:
  - {id: 1, ddmid: 0, command: "%JOBNAME", value: "x", extra: 9}
byte_strings:
  - {id: 1, byte_1: 1, byte_2: 2, data: {hex: "000102"}}
option_pictures:
  - {id: 5, data: {hex: "28000000"}}
value_infos:
  - {id: 6, name: Plain, flag: 1, text: More}
arrays:
  - {id: 7, element_type: bool, elements: [1, 0, 5]}
presets:
  - {id: 1, name: Preset, values: [{ddmid: 8, value: {word: 9}}, {ddmid: 297, value: {string: Stamp}}]}
device_queries:
  - {id: 1, group: 3, item: 2, type: 1, size: 2, query: 129, flags: 1, number: 2, texts: [HardDisk],
     values: [{word: 7}]}
triple_lists:
  - {id: 1, triples: [[1, 2, 3], [4, 5, 6]]}
)";

class DddRecordsTest : public DescriptionTest {};

TEST_F(DddRecordsTest, EveryKindParsesFullAndPartial) {
  ASSERT_EQ(Open(Header(0x1600) + kEveryKind), DDD_OK);
  const WORD kinds[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  for (WORD full : {0, 1}) {
    for (WORD kind : kinds) {
      DescriptionRecord* record = nullptr;
      ASSERT_EQ(ddd_GetRecordByIndex(full, &model, &companion, kind, 1, &record), DDD_OK) << kind;
      EXPECT_EQ(record->kind, kind);
      EXPECT_EQ(record->selector, DDD_FILE_MODEL);
      EXPECT_EQ(ddd_FreeRecord(&record, -1), DDD_OK) << kind;
      EXPECT_EQ(ddd_GetRecordByIndex(full, &model, &companion, kind, 9, &record), DDD_NOT_FOUND) << kind;
    }
  }
  DescriptionRecord* record = nullptr;
  EXPECT_EQ(ddd_GetRecordByIndex(1, &model, &companion, 10, 0, &record), DDD_FAILED);
}

TEST_F(DddRecordsTest, FieldsOfTheKinds) {
  ASSERT_EQ(Open(Header(0x1600) + kEveryKind), DDD_OK);
  DescriptionRecord* record = nullptr;

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, 3, 4097, 0, &record), DDD_OK);
  auto* setting = static_cast<SettingRecord*>(record);
  EXPECT_EQ(std::u16string(ddd_GetRecordName(record)), u"Tray");
  EXPECT_EQ(setting->optionCount, 2);
  EXPECT_EQ(setting->options[1].number, 2);
  EXPECT_EQ(std::u16string(setting->secondText), u"second");
  ddd_FreeRecord(&record, -1);

  // The setting's second option, with and without its bulky parts.
  ASSERT_EQ(ddd_GetRecord(0, &model, &companion, 3, 4097, 1, &record), DDD_OK);
  auto* option = static_cast<OptionRecord*>(record);
  EXPECT_EQ(record->kind, 13);
  EXPECT_EQ(option->conditionRuleCount, 0);
  EXPECT_EQ(option->value.type, 1);
  EXPECT_EQ(*static_cast<DWORD*>(option->value.value), 1u);
  WORD kind = 0;
  DescriptionRecord* paper = nullptr;
  ASSERT_EQ(ddd_GetLinkedRecord(1, &model, &companion, record, &kind, &paper), DDD_OK);
  EXPECT_EQ(kind, 10);
  EXPECT_EQ(ddd_GetPaperSize(paper)->a, 100);
  EXPECT_EQ(ddd_GetPaperMaxPrintableSize(paper)->b, 400);
  WORD extra = 0;
  EXPECT_EQ(ddd_GetRecordExtra(paper, &extra), DDD_OK);
  EXPECT_EQ(extra, 5);
  ddd_FreeRecord(&paper, -1);
  ddd_FreeRecord(&record, -1);

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, 5, 1, 0, &record), DDD_OK);
  WORD level = 0;
  EXPECT_EQ(ddd_GetKind5Value(record, 2, &level), DDD_OK);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(ddd_GetKind5Item(record, 3, &level), DDD_NOT_FOUND);
  EXPECT_EQ(ddd_GetKind5PairB(record)->a, 300);
  ddd_FreeRecord(&record, -1);

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, 7, 1, 0, &record), DDD_OK);
  auto* rule = static_cast<ConstraintRule*>(record);
  EXPECT_EQ(rule->conditionCount, 1);
  EXPECT_EQ(rule->actionCount, 2);
  EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(rule->actions[0].value.value)), u"Auto");
  // The array reference becomes three 32-bit values {1, 0, 1}.
  TypedValue& value = rule->conditions[0].condition.value;
  ASSERT_EQ(ddd_ExpandArrayValue(&model, &value), DDD_OK);
  EXPECT_EQ(value.type, 1);
  EXPECT_EQ(value.length, 4);
  ASSERT_EQ(value.elementCount, 3);
  auto* bools = static_cast<DWORD*>(value.value);
  EXPECT_EQ(bools[0], 1u);
  EXPECT_EQ(bools[1], 0u);
  EXPECT_EQ(bools[2], 1u);
  ddd_FreeRecord(&record, -1);

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, 12, 3, 0, &record), DDD_OK);
  EXPECT_EQ(static_cast<PictureRecord*>(record)->dibSize, 44u);
  ddd_FreeRecord(&record, -1);
  ASSERT_EQ(ddd_GetRecord(0, &model, &companion, 12, 3, 0, &record), DDD_OK);
  EXPECT_EQ(static_cast<PictureRecord*>(record)->dib, nullptr);
  EXPECT_EQ(static_cast<PictureRecord*>(record)->width, 2);
  ddd_FreeRecord(&record, -1);

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, 15, 1, 0, &record), DDD_OK);
  EXPECT_EQ(ddd_GetPjlCommand(record)[0], u'%');
  EXPECT_EQ(std::u16string(ddd_GetPjlText(record)), u"x");
  ddd_FreeRecord(&record, -1);

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, 21, 1, 0, &record), DDD_OK);
  WORD count = 0;
  EXPECT_EQ(ddd_GetPresetValueCount(record, &count), DDD_OK);
  EXPECT_EQ(count, 2);
  WORD ddmid = 0, length = 0, type = 0;
  const void* slot = nullptr;
  EXPECT_EQ(ddd_GetPresetValue(record, 2, &ddmid, &length, &type, &slot), DDD_OK);
  EXPECT_EQ(ddmid, 297);
  EXPECT_EQ(type, 6);
  EXPECT_EQ(std::u16string(*static_cast<const LPCWSTR*>(slot)), u"Stamp");
  ddd_FreeRecord(&record, -1);

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, 22, 1, 0, &record), DDD_OK);
  EXPECT_EQ(static_cast<DeviceQueryRecord*>(record)->valueSize, 4);  // type 1 counts as 4
  LPCWSTR text = nullptr;
  EXPECT_EQ(ddd_GetListString(record, 1, &text), DDD_OK);
  EXPECT_EQ(std::u16string(text), u"HardDisk");
  ddd_FreeRecord(&record, -1);
}

TEST_F(DddRecordsTest, FormatGates) {
  struct {
    unsigned format;
    WORD pjlExtra;
    WORD presetCount;
  } cases[] = {{0x200, 1, 1}, {0x400, 1, 0}, {0x500, 0, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(Open(Header(c.format) + "pjl: [{id: 1, extra: 7}]\npresets: [{id: 1, name: P}]\n"), DDD_OK);
    DescriptionRecord* record = nullptr;
    ASSERT_EQ(ddd_GetRecord(1, &model, &companion, 15, 1, 0, &record), DDD_OK);
    WORD extra = 0;
    EXPECT_EQ(ddd_GetRecordExtra(record, &extra), c.pjlExtra) << std::hex << c.format;
    ddd_FreeRecord(&record, -1);
    ASSERT_EQ(ddd_GetRecord(1, &model, &companion, 21, 1, 0, &record), DDD_OK);
    WORD count = 0;
    EXPECT_EQ(ddd_GetPresetValueCount(record, &count), c.presetCount) << std::hex << c.format;
    ddd_FreeRecord(&record, -1);
    ddd_ClosePair(&model, &companion);
  }
}

TEST_F(DddRecordsTest, DamagedRecordsAreRefused) {
  struct {
    const char* name;
    std::string source;
    WORD kind;
  } cases[] = {
      {"missing pair of a paper", "papers: [{id: 1, size: 3}]\n", 10},
      {"bitmap with more rows than bytes",
       "pictures: [{id: 1, format: 1, bitmap: {hex: \"424d000000000000000000000000 28000000 01000000 "
       "10000000 0100 1800 00000000 00000000 00000000 00000000 00000000 00000000\"}}]\n",
       12},
      {"picture format 3", "pictures: [{id: 1, format: 3, bitmap: {hex: \"424d000000000000000000000000\"}}]\n", 12},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Open(Header() + c.source), DDD_OK) << c.name;
    DescriptionRecord* record = nullptr;
    EXPECT_NE(ddd_GetRecordByIndex(1, &model, &companion, c.kind, 1, &record), DDD_OK) << c.name;
    EXPECT_EQ(record, nullptr);
    ddd_ClosePair(&model, &companion);
  }
  // A list count past the end of the record.
  dddc::Output out = Compile(Header() + "triple_lists: [{id: 1, triples: [[1, 2, 3]]}]\n");
  const dddc::RecordPlace& place = out.modelLayout.records[0];
  out.model[place.offset + 6 + 4 + 2 + 4 + 1] = 0xFF;  // the triple count's high byte
  ASSERT_EQ(Open(Install(out)), DDD_OK);
  DescriptionRecord* record = nullptr;
  EXPECT_EQ(ddd_GetRecordByIndex(1, &model, &companion, 23, 1, &record), DDD_FAILED);
}

}  // namespace
