// Records: every kind parsed from one fixture, full and partial reads,
// format gates, array expansion and damaged records, and the answers a
// device query maps.
#include "ddd_fixture.h"
#include "ddmid.h"
#include "description/ddd_answers.h"

#include <cstring>

namespace {

using ddd_testing::DescriptionTest;
using ddd_testing::Header;
using ddd_testing::Take;

// One source with a section for each kind from 3 to 23. Pair 17 stands behind the tables, the
// paper and the first printer option, so a reference can be followed by its numbers 100, 200, 300
// and 400. The labels p_on and p_off turn into the option numbers 1 and 2. The array reference in
// the condition goes by position and not by id, since the array it finds has the id 7.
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
  - {id: 5, data: {hex: "28000000 01000000 02000000 0100 1800 00000000 00000000 00000000 00000000 00000000 00000000
                         aabbcc00 80000000"}}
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
  const WORD kinds[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                        14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  // Position 1 must exist for each kind and position 9 for none, since no section of the source
  // has more than two records. A full read takes in the bulky parts, a partial one leaves them
  // out.
  for (WORD full : {0, 1}) {
    for (WORD kind : kinds) {
      DescriptionRecord* record = nullptr;
      ASSERT_EQ(ddd_GetRecordByIndex(full, &model, &companion, kind, 1, &record), DDD_OK) << kind;
      EXPECT_EQ(record->kind, kind);
      EXPECT_EQ(record->selector, DDD_FILE_MODEL);
      EXPECT_EQ(ddd_FreeRecord(&record, -1), DDD_OK) << kind;
      EXPECT_EQ(ddd_GetRecordByIndex(full, &model, &companion, kind, 9, &record), DDD_NOT_FOUND)
          << kind;
    }
  }
  DescriptionRecord* record = nullptr;
  // Positions start at 1. Position 0 is a failure, unlike a position past the end, which is
  // reported as not found.
  EXPECT_EQ(ddd_GetRecordByIndex(1, &model, &companion, DDD_KIND_PAPER, 0, &record), DDD_FAILED);
}

TEST_F(DddRecordsTest, FieldsOfTheKinds) {
  ASSERT_EQ(Open(Header(0x1600) + kEveryKind), DDD_OK);
  DescriptionRecord* record = nullptr;

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_PRINTER_SETTING, 4097, 0, &record),
            DDD_OK);
  auto* setting = static_cast<SettingRecord*>(record);
  EXPECT_EQ(std::u16string(ddd_GetRecordName(record)), u"Tray");
  EXPECT_EQ(setting->optionCount, 2);
  EXPECT_EQ(setting->options[1].number, 2);
  EXPECT_EQ(std::u16string(setting->secondText), u"second");
  ddd_FreeRecord(&record, -1);

  // The setting's second option, with and without its bulky parts.
  ASSERT_EQ(ddd_GetRecord(0, &model, &companion, DDD_KIND_PRINTER_SETTING, 4097, 1, &record),
            DDD_OK);
  // The lookup went by the setting's id, but with 1 as the argument after it the result is an
  // option, kind 13: p_on, with the value true and the link to paper 9.
  auto* option = static_cast<OptionRecord*>(record);
  EXPECT_EQ(record->kind, 13);
  // The source gives this option one condition rule; the partial read leaves it out.
  EXPECT_EQ(option->conditionRuleCount, 0);
  EXPECT_EQ(option->value.type, 1);
  EXPECT_EQ(*static_cast<DWORD*>(option->value.value), 1u);
  WORD kind = 0;
  DescriptionRecord* paper = nullptr;
  ASSERT_EQ(ddd_GetLinkedRecord(1, &model, &companion, record, &kind, &paper), DDD_OK);
  EXPECT_EQ(kind, 10);
  // Size, printable area and margins of the paper all name pair 17. The paper size comes from its
  // first half, 100 x 200, and the largest printable size from the second, 300 x 400.
  EXPECT_EQ(ddd_GetPaperSize(paper)->a, 100);
  EXPECT_EQ(ddd_GetPaperMaxPrintableSize(paper)->b, 400);
  WORD extra = 0;
  EXPECT_EQ(ddd_GetRecordExtra(paper, &extra), DDD_OK);
  EXPECT_EQ(extra, 5);
  ddd_FreeRecord(&paper, -1);
  ddd_FreeRecord(&record, -1);

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_SOURCE_TABLE, 1, 0, &record), DDD_OK);
  WORD level = 0;
  // Positions in the table start at 1: the second level of [3, 1] is 1, and with two keys position
  // 3 is not found.
  EXPECT_EQ(ddd_GetKind5Value(record, 2, &level), DDD_OK);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(ddd_GetKind5Item(record, 3, &level), DDD_NOT_FOUND);
  EXPECT_EQ(ddd_GetKind5PairB(record)->a, 300);
  ddd_FreeRecord(&record, -1);

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_CONDITION_RULE, 1, 0, &record), DDD_OK);
  auto* rule = static_cast<ConstraintRule*>(record);
  EXPECT_EQ(rule->conditionCount, 1);
  EXPECT_EQ(rule->actionCount, 2);
  EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(rule->actions[0].value.value)), u"Auto");
  // The array reference becomes three 32-bit values {1, 0, 1}.
  TypedValue& value = rule->conditions[0].condition.value;
  // The value is rewritten in place inside the record: the element type replaces the type that
  // marked a reference, and length is that of one element, not of the whole array. The source
  // elements are 1, 0 and 5, and the 5 comes out as 1.
  ASSERT_EQ(ddd_ExpandArrayValue(&model, &value), DDD_OK);
  EXPECT_EQ(value.type, 1);
  EXPECT_EQ(value.length, 4);
  ASSERT_EQ(value.elementCount, 3);
  auto* bools = static_cast<DWORD*>(value.value);
  EXPECT_EQ(bools[0], 1u);
  EXPECT_EQ(bools[1], 0u);
  EXPECT_EQ(bools[2], 1u);
  ddd_FreeRecord(&record, -1);

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_PICTURE, 3, 0, &record), DDD_OK);
  // 40 bytes of info header and one 24-bit pixel padded to 4; the 14 bytes of the file header do
  // not count.
  EXPECT_EQ(static_cast<PictureRecord*>(record)->dibSize, 44u);
  ddd_FreeRecord(&record, -1);
  ASSERT_EQ(ddd_GetRecord(0, &model, &companion, DDD_KIND_PICTURE, 3, 0, &record), DDD_OK);
  EXPECT_EQ(static_cast<PictureRecord*>(record)->dib, nullptr);
  // The record says 2 where the bitmap header says 1, so this width is the record's own word.
  EXPECT_EQ(static_cast<PictureRecord*>(record)->width, 2);
  ddd_FreeRecord(&record, -1);

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_PJL, 1, 0, &record), DDD_OK);
  EXPECT_EQ(ddd_GetPjlCommand(record)[0], u'%');
  EXPECT_EQ(std::u16string(ddd_GetPjlText(record)), u"x");
  ddd_FreeRecord(&record, -1);

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_PRESET, 1, 0, &record), DDD_OK);
  WORD count = 0;
  EXPECT_EQ(ddd_GetPresetValueCount(record, &count), DDD_OK);
  EXPECT_EQ(count, 2);
  WORD ddmid = 0, length = 0, type = 0;
  const void* slot = nullptr;
  EXPECT_EQ(ddd_GetPresetValue(record, 2, &ddmid, &length, &type, &slot), DDD_OK);
  EXPECT_EQ(ddmid, 297);
  EXPECT_EQ(type, 6);
  // slot points to the place of the value, and for a text that place holds a pointer to the
  // characters, so one more step is needed to reach them.
  EXPECT_EQ(std::u16string(*static_cast<const LPCWSTR*>(slot)), u"Stamp");
  ddd_FreeRecord(&record, -1);

  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_DEVICE_QUERY, 1, 0, &record), DDD_OK);
  EXPECT_EQ(static_cast<DeviceQueryRecord*>(record)->valueSize, 4);  // type 1 counts as 4
  LPCWSTR text = nullptr;
  EXPECT_EQ(ddd_GetListString(record, 1, &text), DDD_OK);
  EXPECT_EQ(std::u16string(text), u"HardDisk");
  ddd_FreeRecord(&record, -1);
}

// Every kind, read full and partial, from files of each format number: the
// parsers read a gated field only from its format number on (the format of
// the file holding the record), the accessors hand it out only while the
// process-wide format number has reached it.
TEST_F(DddRecordsTest, FormatGates) {
  // The gates tested below open at 0x200, 0x300, 0x400, 0x500 and 0x1000; 0x100 lies beneath the
  // first and 0x1600 above the last.
  const unsigned formats[] = {0x100, 0x200, 0x300, 0x400, 0x500, 0x1000, 0x1600};
  for (unsigned format : formats) {
    std::string source = kEveryKind;
    if (format < 0x200) {
      // Value information records exist from 0x200 on.
      std::size_t at = source.find("value_infos:");
      // Cuts from the section's heading up to the next one, arrays, so the other sections stay
      // whole.
      source.erase(at, source.find("arrays:") - at);
    }
    ASSERT_EQ(Open(Header(format) + source), DDD_OK) << std::hex << format;
    for (WORD full : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << format << " full " << full);
      // EXPECT is used because ASSERT returns without a value, which a lambda that hands back a
      // record cannot do.
      auto get = [&](WORD kind, WORD id) {
        DescriptionRecord* record = nullptr;
        EXPECT_EQ(ddd_GetRecord(full, &model, &companion, kind, id, 0, &record), DDD_OK)
            << "kind " << kind;
        return record;
      };
      // 0xFFFF stands for a refusal by the accessor; the extra words in the source are small
      // numbers, so the two cannot be mixed up.
      auto extra = [](const DescriptionRecord* record) {
        WORD word = 0;
        return ddd_GetRecordExtra(record, &word) == DDD_OK ? word : WORD(0xFFFF);
      };
      DescriptionRecord* r = get(3, 4097);
      EXPECT_EQ(static_cast<SettingRecord*>(r)->secondText != nullptr, format >= 0x400);
      ddd_FreeRecord(&r, -1);
      r = get(5, 1);
      EXPECT_EQ(static_cast<PaperTableRecord*>(r)->flag, format >= 0x200 ? 1 : 0);
      EXPECT_EQ(static_cast<PaperTableRecord*>(r)->text != nullptr, format >= 0x400);
      ddd_FreeRecord(&r, -1);
      r = get(10, 9);
      EXPECT_EQ(static_cast<PaperRecord*>(r)->fitMode, format >= 0x200 ? 2 : 0);
      // bounds names pair 17, whose second half ends in 400. Below 0x200 the field stays 0.
      EXPECT_EQ(static_cast<PaperRecord*>(r)->bounds[1].b, format >= 0x200 ? 400 : 0);
      EXPECT_EQ(extra(r), format >= 0x500 ? 5 : 0xFFFF);
      ddd_FreeRecord(&r, -1);
      r = get(11, 1);
      EXPECT_EQ(static_cast<DeviceFontRecord*>(r)->valueCount, format >= 0x400 ? 2 : 0);
      EXPECT_EQ(ddd_GetKind11Data(r) != nullptr, full == 1);
      // This extra word has no gate: it is 4 even at format 0x100.
      EXPECT_EQ(extra(r), 4);
      ddd_FreeRecord(&r, -1);
      r = get(12, 3);
      EXPECT_EQ(static_cast<PictureRecord*>(r)->dib != nullptr, full == 1);
      ddd_FreeRecord(&r, -1);
      r = get(13, 1);
      // The format makes no difference here: the rules and the pair id depend on the full read
      // alone.
      EXPECT_EQ(static_cast<OptionRecord*>(r)->conditionRuleCount, full == 1 ? 1 : 0);
      EXPECT_EQ(static_cast<OptionRecord*>(r)->pairId, full == 1 ? 17 : 0);
      ddd_FreeRecord(&r, -1);
      r = get(15, 1);
      EXPECT_EQ(extra(r), format >= 0x500 ? 9 : 0xFFFF);
      ddd_FreeRecord(&r, -1);
      if (format >= 0x200) {
        r = get(19, 6);
        BYTE flag = 0;
        EXPECT_EQ(ddd_GetKind19Flag(r, &flag), DDD_OK);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(static_cast<ValueInfoRecord*>(r)->text != nullptr, format >= 0x400);
        ddd_FreeRecord(&r, -1);
      }
      r = get(21, 1);
      WORD count = 0;
      // The preset record itself is found at 0x100 and 0x200 too; it is the accessor that refuses
      // to count its values there.
      EXPECT_EQ(ddd_GetPresetValueCount(r, &count), format >= 0x300 ? DDD_OK : DDD_FAILED);
      ddd_FreeRecord(&r, -1);
      r = get(22, 1);
      EXPECT_EQ(extra(r), format >= 0x1000 ? 1 : 0xFFFF);
      ddd_FreeRecord(&r, -1);
    }
    ddd_ClosePair(&model, &companion);
  }

  // A record in the companion follows the companion's format number, the
  // accessor the model's.
  std::string header =
      "header: {version: \"T V:1.0.0\", format: 0x500, model: Test}\n"
      "companion: {name: TEST.DDC, version: \"C V:1.2.3\", format: 0x400}\n";
  // The entry companion: 1 puts the record into the companion, whose format 0x400 is below the
  // 0x500 that the extra word needs. The 7 is therefore not read, while the accessor goes by the
  // model's 0x500, succeeds and hands out 0.
  ASSERT_EQ(Open(header + "pjl: [{id: 1, command: C, value: V, extra: 7, companion: 1}]\n"),
            DDD_OK);
  DescriptionRecord* record = nullptr;
  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_PJL, 1, 0, &record), DDD_OK);
  EXPECT_EQ(record->selector, DDD_FILE_COMPANION);
  EXPECT_EQ(std::u16string(ddd_GetPjlText(record)), u"V");
  // Starting from 0xFFFF shows that the 0 was written by the call.
  WORD word = 0xFFFF;
  EXPECT_EQ(ddd_GetRecordExtra(record, &word), DDD_OK);
  EXPECT_EQ(word, 0);
  ddd_FreeRecord(&record, -1);
}

TEST_F(DddRecordsTest, DamagedRecordsAreRefused) {
  // The paper names pair 3, which its source does not hold. The second row claims 16 rows (0x10)
  // of one 24-bit pixel, 64 bytes in all, with none after the header.
  struct {
    const char* name;
    std::string source;
    WORD kind;
  } cases[] = {
      {"missing pair of a paper", "papers: [{id: 1, size: 3}]\n", DDD_KIND_PAPER},
      {"bitmap with more rows than bytes",
       "pictures: [{id: 1, format: 1, bitmap: {hex: \"424d000000000000000000000000 28000000 "
       "01000000 "
       "10000000 0100 1800 00000000 00000000 00000000 00000000 00000000 00000000\"}}]\n",
       DDD_KIND_PICTURE},
      {"picture format 3",
       "pictures: [{id: 1, format: 3, bitmap: {hex: \"424d000000000000000000000000\"}}]\n",
       DDD_KIND_PICTURE},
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
  // The count follows from the list in the source, so the damage is made in the compiled bytes.
  // The sum steps from the start of the record to the count, and a change to the record's layout
  // has to be followed here. The count of 1 becomes 0xFF01, 65281 triples.
  out.model[place.offset + 6 + 4 + 2 + 4 + 1] = 0xFF;  // the triple count's high byte
  ASSERT_EQ(Open(Install(out)), DDD_OK);
  DescriptionRecord* record = nullptr;
  EXPECT_EQ(ddd_GetRecordByIndex(1, &model, &companion, DDD_KIND_TRIPLE_LIST, 1, &record),
            DDD_FAILED);
}

// Every record of the M640xe description parses with its bulky parts, and
// every reference between records, or from the attributes, finds its record.
TEST_F(DddRecordsTest, TheM640xeRecordsHoldTogether) {
  ASSERT_EQ(OpenM640xe(), DDD_OK);
  for (WORD kind = 3; kind <= 23; ++kind) {
    WORD count = ddd_CountRecords(&model, kind);
    for (WORD position = 1; position <= count; ++position) {
      DescriptionRecord* record = nullptr;
      ASSERT_EQ(ddd_GetRecordByIndex(1, &model, &companion, kind, position, &record), DDD_OK)
          << "kind " << kind << " position " << position;
      if (kind == 3 || kind == 4) {
        auto* setting = static_cast<SettingRecord*>(record);
        for (WORD i = 1; i <= setting->optionCount; ++i) {
          WORD optionKind = 0;
          DescriptionRecord* option = nullptr;
          ASSERT_EQ(ddd_GetSettingOption(1, 0, &model, &companion, record, i, &optionKind, &option),
                    DDD_OK)
              << "setting " << record->id << " option " << i;
          auto* o = static_cast<OptionRecord*>(option);
          // A linked kind of 0 means that the option has no link to follow.
          if (o->linkedKind != 0) {
            WORD linkedKind = 0;
            DescriptionRecord* linked = nullptr;
            EXPECT_EQ(ddd_GetLinkedRecord(1, &model, &companion, option, &linkedKind, &linked),
                      DDD_OK)
                << "setting " << record->id << " option " << i;
            ddd_FreeRecord(&linked, -1);
          }
          ddd_FreeRecord(&option, -1);
        }
        // Items (ids from 0x9000) name a choice and hold no value.
        if (record->id < 0x9000) {
          void* value = nullptr;
          WORD type = 0;
          // The default comes back in memory of its own, which the caller returns with
          // ddd_FreeMemory.
          EXPECT_EQ(ddd_ReadSettingDefault(&model, &companion, record->id, &value, &type), DDD_OK)
              << "setting " << record->id;
          ddd_FreeMemory(value);
        } else {
          EXPECT_TRUE(setting->name != nullptr && setting->name[0] != 0) << "item " << record->id;
        }
      }
      ddd_FreeRecord(&record, -1);
    }
  }

  WORD width = 0, height = 0;
  BYTE* picture = ddd_GetDefaultPicture(&model, &companion, &width, &height);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  GlobalFree(picture);

  // Attribute 27 lists the cover fonts by record id. Its indexes start at 0, unlike the record
  // positions above.
  for (WORD n = 0; n < ddd_GetAttributeCount(&model, 27); ++n) {
    WORD font = static_cast<WORD>(ddd_GetAttributeValue(&model, 27, 2, n));
    DescriptionRecord* record = nullptr;
    ASSERT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_DEVICE_FONT, font, 0, &record), DDD_OK)
        << "cover font " << font;
    const BYTE* metrics = ddd_GetKind11Data(record);
    ASSERT_NE(metrics, nullptr);
    // The metric block after the data's first 6 bytes names the font.
    const BYTE* block = metrics + 6;
    // A little-endian offset counted from block, not from metrics. The check below therefore adds
    // the 6 bytes back before it compares with the size of the whole data.
    WORD nameOffset = static_cast<WORD>(block[39] | (block[40] << 8));
    ASSERT_LT(6u + nameOffset, static_cast<DeviceFontRecord*>(record)->metricSize);
    // rfind with position 0 looks at the start alone, so this asks whether the name begins with
    // Helvetica.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + nameOffset)).rfind("Helvetica", 0),
              0u);
    ddd_FreeRecord(&record, -1);
  }
}

// The place of the first record of kind in a compiled model.
const dddc::RecordPlace& PlaceOf(const dddc::Output& out, WORD kind) {
  for (const auto& place : out.modelLayout.records) {
    if (place.kind == kind) return place;
  }
  ADD_FAILURE() << "no record of kind " << kind;
  return out.modelLayout.records.front();
}

TEST_F(DddRecordsTest, ArrayReferencesAndInlineSlotsAreChecked) {
  // The second rule names array 2, though the source has just one. The preset's logfont value is 8
  // bytes long and so exactly fills its slot.
  const std::string source = Header() + R"(
condition_rules:
  - condition: {number: 1, op: 0, ddmid: 8, value: {array: 1}}
  - condition: {number: 1, op: 0, ddmid: 8, value: {array: 2}}
arrays:
  - {id: 1, element_type: word, elements: [5, 6]}
presets:
  - {id: 1, values: [{ddmid: 8, value: {type: logfont, data: {hex: "0102030405060708"}}}]}
triple_lists:
  - {id: 1, triples: [[1, 2, 3]]}
)";
  struct {
    const char* name;
    WORD rule;
    WORD expandStatus;
    WORD elements;
  } references[] = {
      {"inside the index", 1, DDD_OK, 2},
      {"past the kind-20 index", 2, DDD_NOT_FOUND, 0},
  };
  ASSERT_EQ(Open(source), DDD_OK);
  for (const auto& c : references) {
    DescriptionRecord* record = nullptr;
    // A bad array reference does not stop the rule from being read. It shows when the value is
    // expanded, and the value then keeps type 128 and has no elements.
    ASSERT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_CONDITION_RULE, c.rule, 0, &record),
              DDD_OK)
        << c.name;
    TypedValue& value = static_cast<ConstraintRule*>(record)->condition.value;
    EXPECT_EQ(ddd_ExpandArrayValue(&model, &value), c.expandStatus) << c.name;
    EXPECT_EQ(value.elementCount, c.elements) << c.name;
    EXPECT_EQ(value.type, c.expandStatus == DDD_OK ? 3 : 128) << c.name;
    ddd_FreeRecord(&record, -1);
  }
  DescriptionRecord* record = nullptr;
  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_PRESET, 1, 0, &record), DDD_OK);
  ddd_FreeRecord(&record, -1);
  ddd_ClosePair(&model, &companion);

  // An array whose element count runs past the file, and an inline value
  // one byte longer than its 8-byte slot.
  dddc::Output out = Compile(source);
  const dddc::RecordPlace& array = PlaceOf(out, 20);
  // The count of 2 becomes 0xFF02, 65282 words, far more than the file holds. As with the triple
  // list, the sum is the place of the byte inside the record and depends on its layout.
  out.model[array.offset + 6 + 2 + 1 + 2 + 4 + 1] = 0xFF;  // the element count's high byte
  const dddc::RecordPlace& preset = PlaceOf(out, 21);
  out.model[preset.offset + 6 + 2 + 4 + 2 + 2 + 1] = 9;  // the value's length
  ASSERT_EQ(Open(Install(out)), DDD_OK);
  // The rule still parses. Expanding a damaged array gives DDD_FAILED, where a missing one gave
  // DDD_NOT_FOUND, and the reference stays as it was. The overlong preset value is caught earlier,
  // when its record is read.
  ASSERT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_CONDITION_RULE, 1, 0, &record), DDD_OK);
  TypedValue& value = static_cast<ConstraintRule*>(record)->condition.value;
  EXPECT_EQ(ddd_ExpandArrayValue(&model, &value), DDD_FAILED);
  EXPECT_EQ(value.type, 128);
  ddd_FreeRecord(&record, -1);
  EXPECT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_PRESET, 1, 0, &record), DDD_FAILED);
  EXPECT_EQ(record, nullptr);
}

// What a description makes of a printer's integer answer: the first
// value-mapped query of the keyword decides, by the pair that holds the
// answer; a query that asks the keyword as it stands is passed over.
const std::string kMappedQueries = R"(
device_queries:
  - {id: 1, group: 3, item: 4099, type: 1, size: 4, query: 1, flags: 0, number: 0,
     texts: [NumberOfInputTray]}
  - {id: 2, group: 3, item: 4097, type: 1, size: 4, query: 129, flags: 0x80, number: 0,
     texts: [NumberOfInputTray], values: [{short: -1}, {bool: false}, {long: 3}, {bool: true}]}
  - {id: 3, group: 3, item: 4100, type: 1, size: 4, query: 129, flags: 0x80, number: 0,
     texts: [NumberOfInputTray], values: [{long: 7}, {bool: true}]}
  - {id: 4, group: 3, item: 4101, type: 3, size: 2, query: 129, flags: 0x80, number: 0,
     texts: [MemorySizeInMByte], values: [{long: 1}]}
)";

TEST_F(DddRecordsTest, TheFirstMappedQueryOfTheKeywordDecides) {
  // Values come in twos, the device's answer and then the setting's value, and item names the
  // setting. Query 2 thus maps -1 to false and 3 to true for setting 4097. Query 1 asks for
  // NumberOfInputTray without values and is passed over. Query 3 would map 7 to true for setting
  // 4100, but query 2 has already decided. Query 4 has a single value, which makes no pair.
  ASSERT_EQ(Open(Header(0x1600) + kMappedQueries), DDD_OK);
  DescriptionDb db{&model, &companion, nullptr};
  struct Case {
    const char* name;
    const char16_t* keyword;
    // The answer is a signed 32-bit number. The 16-bit -1 of query 2 has to be widened with its
    // sign to match it; without the sign it would be 65535.
    LONG answer;
    bool mapped;
    WORD setting;
    ULONGLONG value;
  } const cases[] = {
      {"a pair holds the answer", u"NumberOfInputTray", 3, true, 4097, 1},
      {"a 16-bit device value is signed", u"NumberOfInputTray", -1, true, 4097, 0},
      {"no pair of the first query holds it; a later query is not read", u"NumberOfInputTray", 7,
       false, 0, 0},
      {"no query asks the keyword", u"HardDisk", 1, false, 0, 0},
      {"values that are no pairs", u"MemorySizeInMByte", 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    WORD setting = 0;
    ULONGLONG value = 0;
    EXPECT_EQ(ddd_MapDeviceAnswer(&db, c.keyword, c.answer, &setting, &value), c.mapped) << c.name;
    EXPECT_EQ(setting, c.setting) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

}  // namespace
