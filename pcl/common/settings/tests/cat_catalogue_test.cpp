// The setting catalogue: its rows against setstore's value table, lookups,
// typed values, the checks of current values, and the defaults of whole
// buffers.
#include "cat_fixture.h"

#include "ddmid.h"
#include "sst_table.h"

#include <map>
#include <set>

namespace {

using cat_testing::SettingsTest;

// Value-table rows the catalogue leaves out on purpose: the halves of the
// resolution pair, the stamp font record with the font settings beside it,
// the job-identity and transfer texts of 362-372, a reserved byte, the
// PrinterData settings 5633-5654 and the tray custom sizes 6190-6219.
std::set<WORD> NotCatalogued() {
  // These are 15 single ids and ranges of 11, 22 and 30, together 78. With the 633 catalogued ids
  // the value table therefore has 711 different ids, and a new row there must be added either to
  // the catalogue or to this set.
  std::set<WORD> ids = {20, 21, 304, 309, 310, 312, 313, 314, 315, 316, 317, 318, 319, 329, 442};
  for (WORD id = 362; id <= 372; ++id) ids.insert(id);
  for (WORD id = 5633; id <= 5654; ++id) ids.insert(id);
  for (WORD id = 6190; id <= 6219; ++id) ids.insert(id);
  return ids;
}

// Compares the two tables in both directions: each catalogue entry must have a value-table row in
// the matching range, and the rows left over must be exactly those of NotCatalogued.
TEST(CatalogueTable, MatchesTheValueTable) {
  // Maps an id to its range and row. It keeps addresses inside the value table, so the table has
  // to outlive the loop that fills the map.
  std::map<WORD, std::pair<const ValueRange*, const ValueEntry*>> rows;
  for (const ValueRange& range : sst_ValueRanges()) {
    for (const ValueEntry& row : range.rows) rows[row.id] = {&range, &row};
  }
  std::set<WORD> catalogued;
  WORD total = 0;
  for (WORD group = 0; group < CAT_GROUP_COUNT; ++group) {
    SCOPED_TRACE(group);
    const CatalogueEntry* entries = nullptr;
    WORD count = 0;
    // Starts at 0xFF so that a lookup which forgets to report the kind shows up in the location
    // comparison below.
    WORD kind = 0xFF;
    ASSERT_TRUE(cat_GetGroup(group, &entries, &count, &kind));
    total = static_cast<WORD>(total + count);
    const CatGroupRange* range = nullptr;
    for (const CatGroupRange& r : cat_GroupRanges()) {
      if (r.group == group) range = &r;
    }
    ASSERT_NE(range, nullptr);
    for (WORD i = 0; i < count; ++i) {
      const WORD id = entries[i].ddmid;
      SCOPED_TRACE(id);
      // The set spans the groups, so an id listed in two different groups is caught as well as one
      // repeated within a group.
      EXPECT_TRUE(catalogued.insert(id).second) << "listed twice";
      const auto found = rows.find(id);
      ASSERT_NE(found, rows.end()) << "no value-table row";
      // The same group: the value range of the row is the group's range, in
      // the group's location.
      EXPECT_EQ(found->second.first->first, range->first);
      EXPECT_EQ(found->second.first->last, range->last);
      EXPECT_EQ(found->second.first->location, kind);
      // Addresses are compared, not contents: a lookup by id must lead to the very entry that the
      // group listing hands out.
      EXPECT_EQ(cat_FindEntry(id), &entries[i]);
    }
  }
  // A fixed total, so that adding or dropping an entry shows here even if both tables change
  // together.
  EXPECT_EQ(total, 633);
  std::set<WORD> missing;
  for (const auto& [id, row] : rows) {
    if (catalogued.count(id) == 0) missing.insert(id);
  }
  EXPECT_EQ(missing, NotCatalogued());
  EXPECT_FALSE(cat_GetGroup(12, nullptr, nullptr, nullptr));
  // The outputs start with a junk pointer and a count of 7, which proves that a failed lookup
  // clears them and does not merely leave them alone.
  const CatalogueEntry* entries = reinterpret_cast<const CatalogueEntry*>(1);
  WORD count = 7;
  EXPECT_FALSE(cat_GetGroup(99, &entries, &count, nullptr));
  EXPECT_EQ(entries, nullptr);
  EXPECT_EQ(count, 0);
}

TEST(CatalogueTable, Lookups) {
  // The third column is compared just for ids that are found. An entry may exist without an
  // attribute, as the resolution pair and 4359 do, so code that uses an entry has to test its
  // attribute for null first.
  const struct {
    WORD ddmid;
    bool found;
    bool attribute;
  } cases[] = {
      {DDMID_PRINT_QUALITY, false, false},
      {DDMID_Y_RESOLUTION, false, false},
      {289, false, false},
      {DDMID_RESOLUTION_PAIR, true, false},
      {DDMID_COPIES, true, true},
      {DDMID_PRINTER_DATA_SIZE, true, true},
      {DDMID_LAST_USER_PAPER_NAME, true, true},
      {4359, true, false},
      {5633, false, false},
      {0, false, false},
      {9000, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ddmid);
    const CatalogueEntry* entry = cat_FindEntry(c.ddmid);
    EXPECT_EQ(entry != nullptr, c.found);
    if (entry != nullptr) {
      EXPECT_EQ(entry->attribute != nullptr, c.attribute);
    }
  }
  // The group order of a new buffer: PrinterData first, the SettingsExtension last.
  const struct {
    WORD group, first, kind;
  } groups[] = {{0, 4097, CAT_KIND_PRINTER},
                {3, 8201, CAT_KIND_PRINTER},
                {4, 1, CAT_KIND_DEVMODE},
                {1, 4609, CAT_KIND_PRINTER},
                {11, 1793, CAT_KIND_EXTENSION}};
  for (const auto& g : groups) {
    const CatalogueEntry* entries = nullptr;
    WORD kind = 0xFF;
    // The count pointer is null here: a caller may leave out results it does not need.
    ASSERT_TRUE(cat_GetGroup(g.group, &entries, nullptr, &kind));
    EXPECT_EQ(entries[0].ddmid, g.first);
    EXPECT_EQ(kind, g.kind);
  }
}

ULONGLONG Slot(ULONGLONG v) { return v; }

TEST(CatalogueValues, SizesConversionsAndComparisons) {
  const char16_t* abc = u"abc";
  const char16_t* abd = u"abd";
  const ULONGLONG text = reinterpret_cast<ULONGLONG>(abc);
  const ULONGLONG none = 0;
  // With -1 the size is measured: "abc" is three characters and a terminator, 4 * 2 = 8 bytes. A
  // given size of 66 is returned as it stands, and a null text has size 0.
  EXPECT_EQ(cat_ValueSize(&text, VALTYPE_STRING, -1), 8);
  EXPECT_EQ(cat_ValueSize(&text, VALTYPE_STRING, 66), 66);
  EXPECT_EQ(cat_ValueSize(&none, VALTYPE_STRING, -1), 0);
  const struct {
    WORD type;
    LONG size;
  } sizes[] = {{1, 4}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {7, 0}, {8, 1}, {9, 92}, {10, 4}, {11, 0}};
  // The slot is 0 throughout, so these sizes follow from the type alone; types 7 and 11 answer 0.
  for (const auto& s : sizes) EXPECT_EQ(cat_ValueSize(&none, s.type, -1), s.size) << s.type;

  // A slot is 64 bits wide whatever the type, and the type decides how many of its bits count and
  // whether they are signed. 0xFFFF is -1 as a SHORT but 65535 as a WORD, and 0x1FF as a BYTE
  // keeps its low eight bits, 0xFF.
  const ULONGLONG ffff = Slot(0xFFFF);
  const ULONGLONG byteMax = Slot(0x1FF);
  EXPECT_EQ(cat_ValueToInt(VALTYPE_SHORT, &ffff), -1);
  EXPECT_EQ(cat_ValueToInt(VALTYPE_WORD, &ffff), 0xFFFF);
  EXPECT_EQ(cat_ValueToInt(VALTYPE_BYTE, &byteMax), 0xFF);
  // A text has no number and a null slot no value; both answer 0, which a caller cannot tell from
  // a stored 0.
  EXPECT_EQ(cat_ValueToInt(VALTYPE_STRING, &ffff), 0);
  EXPECT_EQ(cat_ValueToInt(VALTYPE_SHORT, nullptr), 0);
  EXPECT_EQ(cat_ValueToShort(VALTYPE_DWORD, &byteMax), 0x1FF);
  EXPECT_EQ(cat_ValueToShort(VALTYPE_BYTE, &byteMax), 0xFF);

  // Storing clears the low 32 bits only, then takes the type's bytes.
  ULONGLONG slot = 0xAAAAAAAABBBBBBBBull;
  // The source is wider than the WORD to be stored: its first two bytes in memory are 0x78 and
  // 0x56, so 0x5678 arrives in the slot and 0x1234 is dropped.
  const DWORD source = 0x12345678;
  EXPECT_TRUE(cat_StoreTypedValue(VALTYPE_WORD, &slot, &source));
  EXPECT_EQ(slot, 0xAAAAAAAA00005678ull);
  // For a text the source is the text itself, and the slot receives its full 64-bit address. No
  // copy is made, so the text must live as long as the slot is used.
  EXPECT_TRUE(cat_StoreTypedValue(VALTYPE_STRING, &slot, abc));
  EXPECT_EQ(slot, text);
  EXPECT_FALSE(cat_StoreTypedValue(VALTYPE_FLOAT, &slot, &source));
  EXPECT_FALSE(cat_StoreTypedValue(VALTYPE_WORD, &slot, nullptr));

  const ULONGLONG one = 1;
  const ULONGLONG minusOne = 0xFFFF;
  const ULONGLONG textB = reinterpret_cast<ULONGLONG>(abd);
  const ULONGLONG big = 0xFFFFFFFF;
  // The results are -1, 0 and 1 for an order and 2 for values that cannot be compared: a null
  // slot, a null text, or a type without an order. The same bits can order differently by type:
  // 0xFFFFFFFF is above 1 as a DWORD but below it as a LONG.
  const struct {
    WORD type;
    const ULONGLONG* a;
    const ULONGLONG* b;
    SHORT result;
    // clang-format off
  } compares[] = {
      {VALTYPE_WORD, &ffff, &one, 1},        {VALTYPE_SHORT, &minusOne, &one, -1},
      {VALTYPE_DWORD, &big, &one, 1},        {VALTYPE_LONG, &big, &one, -1},
      {VALTYPE_BYTE, &byteMax, &one, 1},     {VALTYPE_STRING, &text, &textB, -1},
      {VALTYPE_STRING, &text, &text, 0},     {VALTYPE_STRING, &text, &none, 2},
      {VALTYPE_LOGFONT, &one, &one, 2},      {VALTYPE_FLOAT, &one, &one, 2},
      {VALTYPE_WORD, nullptr, &one, 2},
  };
  // clang-format on
  for (const auto& c : compares) EXPECT_EQ(cat_CompareValues(c.type, c.a, c.b), c.result) << c.type;

  // The caller provides the buffer for the text. For a LOGFONT the answer is null, and the slot
  // holds 1, which is no usable address, so the function must not follow it.
  WCHAR buffer[32] = {};
  EXPECT_EQ(std::u16string(cat_FormatValue(VALTYPE_SHORT, &ffff, buffer)), u"-1");
  EXPECT_EQ(std::u16string(cat_FormatValue(VALTYPE_DWORD, &one, buffer)), u"1");
  EXPECT_EQ(std::u16string(cat_FormatValue(VALTYPE_STRING, &text, buffer)), u"abc");
  EXPECT_EQ(cat_FormatValue(VALTYPE_LOGFONT, &one, buffer), nullptr);
}

// Opens the fixture's standard description before each test. Tests that need another model or a
// policy derive from SettingsTest directly and open their own.
class CatalogueTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Open();
  }
};

// Asks each entry that can produce a default for it, then holds type and size against the
// value-table row.
TEST_F(CatalogueTest, BuiltInDefaultsHaveTheStoredTypes) {
  // Every built-in default is produced in the storage or presentation type
  // of its value-table row, so that a fill can write it.
  std::map<WORD, const ValueEntry*> rows;
  for (const ValueRange& range : sst_ValueRanges()) {
    for (const ValueEntry& row : range.rows) rows[row.id] = &row;
  }
  for (WORD group = 0; group < CAT_GROUP_COUNT; ++group) {
    const CatalogueEntry* entries = nullptr;
    WORD count = 0;
    cat_GetGroup(group, &entries, &count, nullptr);
    for (WORD i = 0; i < count; ++i) {
      const CatalogueEntry& entry = entries[i];
      // An entry takes part if it has an attribute whose mask contains the default operation; the
      // attribute is tested for null before the mask is read.
      if (entry.attribute == nullptr || (entry.attribute->mask & CAT_OP_DEFAULT) == 0) continue;
      SCOPED_TRACE(entry.ddmid);
      ULONGLONG value = 0;
      WORD type = 0;
      LONG size = 0;
      WORD status = 0xFF;
      // A device name is passed because the device name setting has no default without one, and
      // this loop expects every default to succeed.
      ASSERT_TRUE(
          cat_GetDefault(db_, &printer_data_, u"Device", &entry, &value, &type, &size, &status));
      EXPECT_EQ(status, CAT_DEFAULT_OK);
      const ValueEntry* row = rows.at(entry.ddmid);
      EXPECT_TRUE(type == row->storageType || type == row->presentationType) << type;
      // Texts and fonts are checked against the room the row allows, since a larger block would
      // not fit the field during a fill.
      if (type == VALTYPE_STRING || type == VALTYPE_LOGFONT) {
        EXPECT_LE(DWORD(size), row->maxSize);
      }
      // Freed with the type that came back, since the type tells whether the slot holds a block or
      // a plain number.
      EXPECT_TRUE(cat_FreeDefault(&entry, &value, type));
    }
  }
}

// Covers the answers of a lookup by id, the ownership of text and font defaults, and the reset of
// a single setting.
TEST_F(CatalogueTest, DefaultsOfOneSetting) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  // Built-in, from the description, none in the description, no entry.
  EXPECT_EQ(cat_GetDefaultById(db_, DDMID_COPIES, &type, &size, &value), 1);
  EXPECT_EQ(type, VALTYPE_SHORT);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(cat_GetDefaultById(db_, DDMID_PAPER_SIZE, &type, &size, &value), 1);
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(cat_GetDefaultById(db_, 7000, &type, &size, &value), -1);
  EXPECT_EQ(cat_GetDefaultById(db_, 300, &type, &size, &value), 2);
  // The answer -1 is shared: here the setting has no catalogue entry, while the device name below
  // has one but cannot produce its value.
  EXPECT_EQ(cat_GetDefaultById(db_, DDMID_PRINT_QUALITY, &type, &size, &value), -1);
  // Without a device name the device name has none: a failure.
  EXPECT_EQ(cat_GetDefaultById(db_, DDMID_DEVICE_NAME, &type, &size, &value), -1);
  // Texts come in new blocks of the field's size.
  ASSERT_EQ(cat_GetDefaultById(db_, DDMID_STAMP_LIST_NAME, &type, &size, &value), 1);
  // Even an empty text gets the whole field, 66 bytes or 33 characters, so the reported size says
  // nothing about the length of the text.
  EXPECT_EQ(size, 66);
  EXPECT_EQ(std::u16string(reinterpret_cast<LPCWSTR>(value)), u"");
  EXPECT_TRUE(cat_FreeDefaultById(DDMID_STAMP_LIST_NAME, &value, type));
  ASSERT_EQ(cat_GetDefaultById(db_, 5933, &type, &size, &value), 1);
  // Again the field, not the text: "Custom5" with its terminator needs 16 bytes, but the block has
  // 30.
  EXPECT_EQ(size, 30);
  EXPECT_EQ(std::u16string(reinterpret_cast<LPCWSTR>(value)), u"Custom5");
  EXPECT_TRUE(cat_FreeDefaultById(5933, &value, type));
  ASSERT_EQ(cat_GetDefaultById(db_, DDMID_JOB_INFO_FONT, &type, &size, &value), 1);
  EXPECT_EQ(type, VALTYPE_LOGFONT);
  // The slot holds the address of the font, so the pointer is good until cat_FreeDefaultById
  // below; the fields have to be read before that.
  const auto* font = reinterpret_cast<const LOGFONTW*>(value);
  EXPECT_EQ(font->lfHeight, -48);
  EXPECT_EQ(font->lfWeight, 400);
  EXPECT_EQ(font->lfQuality, 2);
  EXPECT_EQ(std::u16string(font->lfFaceName), u"Arial");
  EXPECT_TRUE(cat_FreeDefaultById(DDMID_JOB_INFO_FONT, &value, type));

  // A reset writes the default; a setting without entry is left alone.
  Set(DDMID_ORIENTATION, 2, &settings_);
  // Orientation was set to 2 beforehand, so the 1 read back can come only from the reset.
  EXPECT_TRUE(cat_ResetToDefault(db_, &settings_, DDMID_ORIENTATION, &printer_data_));
  EXPECT_EQ(Get(DDMID_ORIENTATION, &settings_), 1);
  Set(DDMID_PRINT_QUALITY, 300, &settings_);
  // A full copy, so the comparison shows that no byte of the buffer moves when the setting has no
  // entry. The reset still answers TRUE in that case.
  const SettingsBuffer before = settings_;
  EXPECT_TRUE(cat_ResetToDefault(db_, &settings_, DDMID_PRINT_QUALITY, &printer_data_));
  EXPECT_EQ(std::memcmp(&before, &settings_, sizeof before), 0);
}

TEST_F(CatalogueTest, FilledBuffers) {
  // The name has 40 characters, more than the DEVMODE field of 32 can take, so that the cut is
  // tested further down.
  FillDefaults(u"A Device Name That Is Forty Characters!!");
  // Sizes and versions that cat_ValidateHeader relies on stand beside ordinary defaults. Size 220
  // and extra 1312 add up to 1532, the larger size that the header test accepts too. Paper lengths
  // are in tenths of a millimetre: 2970 by 2100 is A4.
  const struct {
    WORD ddmid;
    LONG value;
  } numbers[] = {
      {DDMID_DM_VERSION, 0x401},
      {DDMID_DRIVER_VERSION, 0x5020},
      {DDMID_DEVMODE_SIZE, 220},
      {DDMID_DRIVER_EXTRA, 1312},
      {DDMID_ORIENTATION, 1},
      {DDMID_PAPER_SIZE, 9},
      {DDMID_PAPER_LENGTH, 2970},
      {DDMID_PAPER_WIDTH, 2100},
      {DDMID_COPIES, 1},
      {DDMID_DEFAULT_SOURCE, 7},
      {DDMID_COLOR, 2},
      {DDMID_DUPLEX, 1},
      {DDMID_ICM_METHOD, 1},
      {DDMID_PRIVATE_FORMAT, 0x5020},
      {DDMID_PRIVATE_DRIVER_VERSION, 0x1013},
      {DDMID_EXTENSION_FORMAT, 0x5020},
      {DDMID_GRAYSCALE, 2},
      {300, 0},
      {DDMID_PRINTER_DATA_SIZE, 4472},
      {DDMID_PRINTER_DATA_DRIVER_VERSION, 0x1013},
      {DDMID_PRINTER_DATA_FORMAT, 0x5020},
      {DDMID_FIRST_USER_PAPER_WIDTH, 2100},
      {DDMID_LAST_USER_PAPER_LENGTH, 2970},
  };
  for (const auto& n : numbers)
    EXPECT_EQ(Get(n.ddmid, &settings_, &printer_data_), n.value) << n.ddmid;
  // Cut to 31 characters, which leaves the 32nd for the terminator.
  EXPECT_EQ(GetText(DDMID_DEVICE_NAME, &settings_), u"A Device Name That Is Forty Cha");
  EXPECT_EQ(GetText(DDMID_FORM_NAME, &settings_), u"A4");
  EXPECT_EQ(GetText(DDMID_MODEL_NAME, &settings_), u"Test Model");
  EXPECT_EQ(GetText(DDMID_JOB_INFO_FACE_NAME, &settings_), u"Arial");
  EXPECT_EQ(GetText(DDMID_FIRST_USER_PAPER_NAME, &settings_, &printer_data_), u"Custom1");
  // The PrinterData block starts with its size, format and driver version.
  const WORD head[3] = {4472, 0x5020, 0x1013};
  EXPECT_EQ(std::memcmp(printer_data_.bytes, head, sizeof head), 0);

  // Only the buffers given are filled.
  SettingsBuffer devmodeOnly{};
  // Without PrinterData the fill still succeeds. The extension fields are part of the settings
  // buffer, so they are filled along with the DEVMODE fields.
  EXPECT_TRUE(cat_FillDefaults(db_, &devmodeOnly, nullptr, u"Dev"));
  EXPECT_EQ(Get(DDMID_DM_VERSION, &devmodeOnly), 0x401);
  EXPECT_EQ(Get(DDMID_EXTENSION_FORMAT, &devmodeOnly), 0x5020);
  PrinterData printerOnly{};
  // Junk is laid down first and the whole block compared afterwards, so the result must not depend
  // on what the buffer held before. The null device name does no harm here, because the DEVMODE
  // fields are not asked for.
  std::memset(&printerOnly, 0xEE, sizeof printerOnly);
  EXPECT_TRUE(cat_FillDefaults(db_, nullptr, &printerOnly, nullptr));
  EXPECT_EQ(std::memcmp(&printerOnly, &printer_data_, sizeof printerOnly), 0);
}

TEST_F(CatalogueTest, AFailedGroupIsRemembered) {
  // Without a device name the standard DEVMODE fields stop at their first
  // entry; the later groups are still filled, but the answer says the
  // buffer is not complete.
  EXPECT_FALSE(cat_FillDefaults(db_, &settings_, &printer_data_, nullptr));
  // A version of 0 shows that the standard group was given up, while the values below come from
  // three other groups. A caller that ignores the FALSE would thus hold a buffer that looks partly
  // valid.
  EXPECT_EQ(Get(DDMID_DM_VERSION, &settings_), 0);
  EXPECT_EQ(Get(DDMID_PRIVATE_FORMAT, &settings_), 0x5020);
  EXPECT_EQ(Get(DDMID_EXTENSION_FORMAT, &settings_), 0x5020);
  EXPECT_EQ(Get(DDMID_PRINTER_DATA_SIZE, &settings_, &printer_data_), 4472);
}

TEST_F(CatalogueTest, CurrentValueChecks) {
  FillDefaults();
  // Each row sets one field and checks it under one of two operations. CAT_OP_CHECK holds the
  // value against the model, while CAT_OP_LENIENT_CHECK accepts more: 1000 copies and source 15
  // pass it and fail the strict check. Lenient is not unlimited, since 0 copies and duplex 4 fail
  // it as well.
  const struct {
    const char* name;
    WORD ddmid;
    LONG value;
    DWORD op;
    BOOL valid;
  } cases[] = {
      {"copies 0 against the model", DDMID_COPIES, 0, CAT_OP_CHECK, FALSE},
      {"copies 0 in a field", DDMID_COPIES, 0, CAT_OP_LENIENT_CHECK, FALSE},
      {"copies above the limit against the model", DDMID_COPIES, 1000, CAT_OP_CHECK, FALSE},
      {"copies above the limit in a field", DDMID_COPIES, 1000, CAT_OP_LENIENT_CHECK, TRUE},
      {"copies at the limit", DDMID_COPIES, 999, CAT_OP_CHECK, TRUE},
      {"negative copies", DDMID_COPIES, -5, CAT_OP_CHECK, FALSE},
      {"orientation 3", DDMID_ORIENTATION, 3, CAT_OP_CHECK, FALSE},
      {"orientation 2", DDMID_ORIENTATION, 2, CAT_OP_LENIENT_CHECK, TRUE},
      {"source not an option", DDMID_DEFAULT_SOURCE, 15, CAT_OP_CHECK, FALSE},
      {"source positive in a field", DDMID_DEFAULT_SOURCE, 15, CAT_OP_LENIENT_CHECK, TRUE},
      {"source option", DDMID_DEFAULT_SOURCE, 258, CAT_OP_CHECK, TRUE},
      {"duplex 4 in a field", DDMID_DUPLEX, 4, CAT_OP_LENIENT_CHECK, FALSE},
      {"duplex 3 against the model", DDMID_DUPLEX, 3, CAT_OP_CHECK, TRUE},
      {"collate 2", DDMID_COLLATE, 2, CAT_OP_CHECK, FALSE},
      {"scale 0", DDMID_SCALE, 0, CAT_OP_LENIENT_CHECK, FALSE},
      {"icm method 5", DDMID_ICM_METHOD, 5, CAT_OP_CHECK, FALSE},
      {"icm intent 4", DDMID_ICM_INTENT, 4, CAT_OP_CHECK, TRUE},
      {"media type anything in a field", DDMID_MEDIA_TYPE, 12345, CAT_OP_LENIENT_CHECK, TRUE},
      {"DEVMODE version", DDMID_DM_VERSION, 0x400, CAT_OP_CHECK, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copy of the filled buffer, so no case sees the value set by the
    // one before.
    SettingsBuffer settings = settings_;
    Set(c.ddmid, c.value, &settings);
    EXPECT_EQ(cat_CheckCurrentValue(db_, c.ddmid, &settings, &printer_data_, c.op), c.valid);
  }
  // A setting without a catalogue entry and a missing buffer both count as not valid, so FALSE
  // does not prove that a value was looked at.
  EXPECT_FALSE(
      cat_CheckCurrentValue(db_, DDMID_PRINT_QUALITY, &settings_, &printer_data_, CAT_OP_CHECK));
  EXPECT_FALSE(cat_CheckCurrentValue(db_, DDMID_COPIES, nullptr, &printer_data_, CAT_OP_CHECK));
}

TEST_F(CatalogueTest, PublicFieldsAndHeader) {
  FillDefaults();
  EXPECT_TRUE(cat_ValidateHeader(db_, &settings_, &printer_data_));
  EXPECT_FALSE(cat_ValidateHeader(db_, nullptr, &printer_data_));
  // Each row spoils or varies one field of a header that was just found valid, so the outcome
  // depends on that field alone. Size 1532 is the 220 bytes of the DEVMODE plus the 1312 of the
  // driver's part; driver version 0x1012 is one below the 0x1013 that a fill writes.
  const struct {
    const char* name;
    WORD ddmid;
    LONG value;
    BOOL valid;
  } header[] = {
      {"size 212", DDMID_DEVMODE_SIZE, 212, TRUE},
      {"size 1532", DDMID_DEVMODE_SIZE, 1532, TRUE},
      {"size 200", DDMID_DEVMODE_SIZE, 200, FALSE},
      {"extra 1300", DDMID_DRIVER_EXTRA, 1300, FALSE},
      {"older driver", DDMID_PRIVATE_DRIVER_VERSION, 0x1012, FALSE},
      {"DEVMODE version 0x400", DDMID_DM_VERSION, 0x400, FALSE},
  };
  for (const auto& c : header) {
    SCOPED_TRACE(c.name);
    SettingsBuffer settings = settings_;
    Set(c.ddmid, c.value, &settings);
    EXPECT_EQ(cat_ValidateHeader(db_, &settings, &printer_data_), c.valid);
  }
  SettingsBuffer other = settings_;
  SetText(DDMID_MODEL_NAME, u"Test model", &other);  // names compare with case
  EXPECT_FALSE(cat_ValidateHeader(db_, &other, &printer_data_));

  // A DEVMODE of 211 bytes ends before the ICM fields, whatever they hold.
  SettingsBuffer small = settings_;
  Set(DDMID_DEVMODE_SIZE, 211, &small);
  // The lenient check is used on purpose: the fields keep their filled values, so a refusal must
  // come from the size.
  for (WORD id = 22; id <= 25; ++id) {
    EXPECT_FALSE(cat_CheckPublicField(db_, &small, &printer_data_, id, CAT_OP_LENIENT_CHECK)) << id;
  }
  // One byte more and the ICM method is judged by its value again: the filled value passes, and 9
  // fails.
  Set(DDMID_DEVMODE_SIZE, 212, &small);
  EXPECT_TRUE(cat_CheckPublicField(db_, &small, &printer_data_, DDMID_ICM_METHOD, CAT_OP_CHECK));
  Set(DDMID_ICM_METHOD, 9, &small);
  EXPECT_FALSE(cat_CheckPublicField(db_, &small, &printer_data_, DDMID_ICM_METHOD, CAT_OP_CHECK));
  // The bad ICM method is still in the buffer, yet the media type passes, because each field is
  // checked by itself.
  EXPECT_TRUE(cat_CheckPublicField(db_, &small, &printer_data_, DDMID_MEDIA_TYPE, CAT_OP_CHECK));
  // Fields without a check are valid.
  EXPECT_TRUE(cat_CheckPublicField(db_, &small, &printer_data_, DDMID_FORM_NAME, CAT_OP_CHECK));
}

// Calls the attribute handlers directly, in the order a list is built: the head gives style and
// count, then one call for each index gives an item.
TEST_F(CatalogueTest, BuiltInLists) {
  const CatalogueEntry* copies = cat_FindEntry(DDMID_COPIES);
  WORD style = 0;
  WORD count = 0;
  // The head keeps the addresses of style and count, so the later calls with the same head
  // overwrite both variables.
  CatListHeadArgs head{nullptr, &style, &count, 0, nullptr};
  ASSERT_TRUE(copies->attribute->handler(db_, CAT_OP_LIST_HEAD, 12, &head));
  EXPECT_EQ(style, CAT_LIST_RANGE);
  EXPECT_EQ(count, 3);
  // The first two items are the limits that CurrentValueChecks meets from the other side: 0 and
  // 1000 copies fail the strict check, 999 passes.
  const LONG range[] = {1, 999, 1};
  for (WORD i = 0; i < 3; ++i) {
    LPWSTR name = nullptr;
    ULONGLONG value = 0;
    WORD type = 0;
    CatListItemArgs item{nullptr, &name, &value, &type, i, nullptr, nullptr};
    ASSERT_TRUE(copies->attribute->handler(db_, CAT_OP_LIST_ITEM, 12, &item));
    EXPECT_EQ(cat_ValueToInt(type, &value), range[i]);
    // The item's name belongs to the caller. It starts as null, and GlobalFree accepts null if the
    // handler gives a number no name.
    GlobalFree(name);
  }
  // The face list has the caller's names and nothing without them.
  const CatalogueEntry* faces = cat_FindEntry(DDMID_STAMP_FACE_NAME);
  // The hint tells the handler how many names the caller will supply; with 0 the face list has
  // nothing to show and the head fails.
  head.countHint = 0;
  EXPECT_FALSE(faces->attribute->handler(db_, CAT_OP_LIST_HEAD, 305, &head));
  // The stamp list starts with "no stamp".
  const LPCWSTR stamps[] = {u"Mine"};
  const CatalogueEntry* stamp = cat_FindEntry(DDMID_STAMP_LIST_NAME);
  head.countHint = 1;
  head.resources = utl_GetResourceModule();
  ASSERT_TRUE(stamp->attribute->handler(db_, CAT_OP_LIST_HEAD, 298, &head));
  // One name from the caller and the "no stamp" item in front make 2, so the caller's name number
  // i appears at index i + 1.
  EXPECT_EQ(count, 2);
  const char16_t* expected[] = {u"(None)", u"Mine"};
  for (WORD i = 0; i < 2; ++i) {
    LPWSTR name = nullptr;
    ULONGLONG value = 0;
    WORD type = 0;
    CatListItemArgs item{head.resources, &name, &value, &type, i, stamps, nullptr};
    ASSERT_TRUE(stamp->attribute->handler(db_, CAT_OP_LIST_ITEM, 298, &item));
    EXPECT_EQ(std::u16string(name), expected[i]);
    GlobalFree(name);
    // Unlike the copies range, where the value is a number, a stamp item's value is a text block
    // of its own, so both name and value have to be freed.
    GlobalFree(reinterpret_cast<void*>(value));
  }
  // Checks of settings without a built-in check fail.
  ULONGLONG value = 0;
  CatCheckArgs check{&value, &settings_, &printer_data_};
  EXPECT_FALSE(stamp->attribute->handler(db_, CAT_OP_CHECK, 298, &check));
}

}  // namespace

namespace {

using cat_testing::SettingsTest;

TEST_F(SettingsTest, PolicyDefaultsInAFilledBuffer) {
  // The policy has to be given when the description is opened, before the fill asks for defaults.
  // The section names the model that it applies to.
  Open(u"Test", cat_testing::kTestModel,
       "[Test_Model]\nduplex.enforced=1\nColorMode.default=gray\n");
  FillDefaults();
  // Policy value 1 is stored as 1 + 1 = 2, while the fill without a policy gives 1.
  EXPECT_EQ(Get(DDMID_DUPLEX, &settings_), 2);  // the policy counts duplex from 0
  // A policy default of a setting the description gives none stays unused.
  EXPECT_EQ(Get(DDMID_COLOR_MODE, &settings_), 0);
}

// Repeats the main checks of a fill with an installed model instead of the small test description.
// The asserts stop the test early, because the later steps need an open description.
TEST_F(SettingsTest, FilledM640xeBuffers) {
  ASSERT_FALSE(ctl::InstallModule("pxlres", ctl::DriverDirectory(), u"testres.dll").empty());
  db_ = ddd_OpenForPrinter(InstallM640xe());
  ASSERT_NE(db_, nullptr);
  ASSERT_TRUE(LoadStore());
  // The answer of the fill is not looked at; the fields below and the final header check judge the
  // buffers.
  cat_FillDefaults(db_, &settings_, &printer_data_, u"M640xe");
  // Versions and sizes equal those in FilledBuffers, since they belong to the buffer format and
  // not to the model. What differs is the model and device names checked after the loop.
  const struct {
    WORD ddmid;
    LONG value;
  } numbers[] = {{DDMID_DM_VERSION, 0x401},
                 {DDMID_DRIVER_VERSION, 0x5020},
                 {DDMID_DEVMODE_SIZE, 220},
                 {DDMID_DRIVER_EXTRA, 1312},
                 {DDMID_PRIVATE_FORMAT, 0x5020},
                 {DDMID_PRIVATE_DRIVER_VERSION, 0x1013},
                 {DDMID_EXTENSION_FORMAT, 0x5020},
                 {DDMID_PRINTER_DATA_SIZE, 4472},
                 {DDMID_PRINTER_DATA_DRIVER_VERSION, 0x1013},
                 {DDMID_PRINTER_DATA_FORMAT, 0x5020},
                 {DDMID_COPIES, 1}};
  for (const auto& n : numbers)
    EXPECT_EQ(Get(n.ddmid, &settings_, &printer_data_), n.value) << n.ddmid;
  EXPECT_EQ(GetText(DDMID_MODEL_NAME, &settings_), u"Vorn Color Laser M640xe");
  EXPECT_EQ(GetText(DDMID_DEVICE_NAME, &settings_), u"M640xe");
  // Comes last because it ties the parts together: the model name, versions and sizes just filled
  // must satisfy the check that buffers undergo against the same description.
  EXPECT_TRUE(cat_ValidateHeader(db_, &settings_, &printer_data_));
}

}  // namespace
