// Setting, option and paper questions of the DescriptionDb, over the
// M640xe's description and over small ones compiled for the odd cases.
#include "ddd_db_fixture.h"
#include "ddmid.h"

#include <cstring>

namespace {

using ddb_testing::DbTest;
using ddb_testing::Take;

// Questions a DescriptionDb about settings, options and papers, checking the answer and the status
// word together. DbQueryTest opens the M640xe's description anew for each test, while the last
// test compiles its own to cover further value types. Records, names and defaults that are handed
// out go back through the release call that belongs to them. Slot builds the 64-bit values for the
// queries; going through DWORD keeps the upper half zero, so -1 becomes 0xFFFFFFFF.
ULONGLONG Slot(LONG number) { return ULONGLONG(DWORD(number)); }

class DbQueryTest : public DbTest {
 protected:
  void SetUp() override {
    // The base fixture is set up before the description is installed, and TearDown undoes this in
    // reverse order.
    DbTest::SetUp();
    db_ = ddd_OpenForPrinter(InstallM640xe());
    ASSERT_NE(db_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp has failed, and then there is no database to
    // close.
    if (db_ != nullptr) ddd_CloseDb(db_);
    DbTest::TearDown();
  }
  DescriptionDb* db_ = nullptr;
};

TEST_F(DbQueryTest, SettingDefaultsAndRecords) {
  // All bits start set, so the comparison with 1 below also proves that the unused upper bytes
  // were cleared.
  ULONGLONG value = 0xFFFFFFFFFFFFFFFFull;
  WORD type = 0;
  WORD status = 0xFF;
  ASSERT_TRUE(ddd_GetSettingDefault(db_, DDMID_ORIENTATION, &value, &type, &status));
  EXPECT_EQ(status, DDB_OK);
  EXPECT_EQ(type, VALTYPE_SHORT);
  EXPECT_EQ(value, 1u);  // portrait, and nothing above the value's bytes
  // A default is given back together with its type, and this is accepted for plain numbers as well
  // as for texts.
  EXPECT_TRUE(ddd_FreeSettingDefault(value, type));
  EXPECT_FALSE(ddd_GetSettingDefault(db_, 9999, &value, &type, &status));
  EXPECT_EQ(status, DDB_NOT_FOUND);

  WORD style = 0;
  WORD count = 0;
  LPCWSTR name = nullptr;
  DescriptionRecord* record = nullptr;
  ASSERT_TRUE(ddd_GetSettingInfo(db_, DDMID_PAPER_SIZE, &style, &count, &name, &record, &status));
  EXPECT_EQ(style, 2);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(std::u16string(name), u"Paper Size");
  EXPECT_TRUE(ddd_ReleaseRecord(record));
  // Style, count and name are optional; the record pointer is not, as the call with a null one
  // further down shows.
  ASSERT_TRUE(
      ddd_GetSettingInfo(db_, DDMID_PAPER_SIZE, nullptr, nullptr, nullptr, &record, &status));
  EXPECT_TRUE(ddd_ReleaseRecord(record));
  // The model name of DDMID 1 is no setting; an unknown setting is not found.
  EXPECT_FALSE(ddd_GetSettingInfo(db_, DDMID_DEVICE_NAME, &style, &count, &name, &record, &status));
  // The pointer still held the released record from before, so the failed call must have reset it.
  EXPECT_EQ(record, nullptr);
  EXPECT_FALSE(ddd_GetSettingInfo(db_, 9999, &style, &count, &name, &record, &status));
  EXPECT_EQ(status, DDB_NOT_FOUND);
  EXPECT_FALSE(ddd_GetSettingInfo(db_, DDMID_PAPER_SIZE, &style, &count, &name, nullptr, &status));
  EXPECT_FALSE(ddd_ReleaseRecord(nullptr));

  void* block = nullptr;
  // The default arrives as a block of raw bytes owned by the caller, hence the copy into a SHORT
  // and the free at the end.
  ASSERT_TRUE(ddd_GetDefaultOptionValue(db_, DDMID_COPIES, &block, &status));
  SHORT copies = 0;
  std::memcpy(&copies, block, sizeof copies);
  EXPECT_EQ(copies, 1);
  ddd_FreeRecord(&block, 0);
}

TEST_F(DbQueryTest, OptionsAsValueRecords) {
  DescriptionRecord* option = nullptr;
  WORD status = 0xFF;
  // Options count from 1: the fourth one is A4, stored as paper code 9.
  ASSERT_TRUE(ddd_GetOptionValueRecord(db_, DDMID_PAPER_SIZE, 4, &option, &status));
  const void* value = nullptr;
  LPCWSTR name = nullptr;
  WORD type = 0;
  const PictureBlockRecord* picture = nullptr;
  ASSERT_TRUE(ddd_GetOptionFields(option, &value, &name, &type, &picture));
  EXPECT_EQ(std::u16string(name), u"A4");
  EXPECT_EQ(type, VALTYPE_SHORT);
  SHORT code = 0;
  std::memcpy(&code, value, sizeof code);
  EXPECT_EQ(code, 9);
  EXPECT_EQ(picture, nullptr);
  // Each output may be left out, even all of them at once.
  EXPECT_TRUE(ddd_GetOptionFields(option, nullptr, nullptr, nullptr, nullptr));
  // The call takes the address of the pointer and clears it, so a second call finds null and still
  // succeeds. A null address is refused.
  EXPECT_TRUE(ddd_FreeRecordRef(&option));
  EXPECT_EQ(option, nullptr);
  EXPECT_TRUE(ddd_FreeRecordRef(&option));
  EXPECT_FALSE(ddd_FreeRecordRef(nullptr));

  // The setting has seven options, so 8 is the first position past the end.
  EXPECT_FALSE(ddd_GetOptionValueRecord(db_, DDMID_PAPER_SIZE, 8, &option, &status));
  EXPECT_EQ(status, DDB_NOT_FOUND);
  EXPECT_EQ(option, nullptr);

  // A record that is no OptionValueRecord has no option fields.
  DescriptionRecord* setting = nullptr;
  ASSERT_TRUE(
      ddd_GetSettingInfo(db_, DDMID_PAPER_SIZE, nullptr, nullptr, nullptr, &setting, &status));
  EXPECT_FALSE(ddd_GetOptionFields(setting, &value, &name, &type, &picture));
  ddd_ReleaseRecord(setting);

  const ULONGLONG a4 = Slot(9);
  const ULONGLONG a3 = Slot(8);
  // A4 with code 9 is among the options of this model; code 8 is not.
  EXPECT_TRUE(ddd_IsOptionValue(db_, DDMID_PAPER_SIZE, &a4));
  EXPECT_FALSE(ddd_IsOptionValue(db_, DDMID_PAPER_SIZE, &a3));
  EXPECT_FALSE(ddd_IsOptionValue(db_, DDMID_PAPER_SIZE, nullptr));
  // A paper record is found by its id, but it is no option of a setting.
  EXPECT_FALSE(ddd_IsOptionValue(db_, DDD_ID_PAPER, &a4));
}

TEST_F(DbQueryTest, PapersOfValues) {
  // Sizes are in tenths of a millimetre, so A4 is 2100 by 2970. A fixed paper has equal least and
  // largest sizes, while 262 spans from 900 by 1480 up to 2159 by 3556.
  const struct {
    LONG value;
    SHORT width, length, maxWidth, maxLength;
  } cases[] = {
      {9, 2100, 2970, 2100, 2970},
      {1, 2159, 2794, 2159, 2794},
      {262, 900, 1480, 2159, 3556},  // a user size: its least and largest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const ULONGLONG value = Slot(c.value);
    WORD status = 0xFF;
    DescriptionRecord* paper = ddd_GetPaperRecordOfValue(db_, DDMID_PAPER_SIZE, &value, &status);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(status, DDB_OK);
    // The id of the paper record is the option's value itself, which is how the value leads to the
    // paper.
    EXPECT_EQ(paper->id, c.value);
    ddd_ReleaseRecord(paper);
    SHORT w = 0, l = 0, mw = 0, ml = 0;
    ASSERT_TRUE(ddd_GetPaperSizesOfValue(db_, DDMID_PAPER_SIZE, &value, &w, &l, &mw, &ml, &status));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(l, c.length);
    EXPECT_EQ(mw, c.maxWidth);
    EXPECT_EQ(ml, c.maxLength);
  }
  const ULONGLONG missing = Slot(8);
  WORD status = 0;
  // The two queries name the same missing paper differently: the record query says not found, the
  // size query says failed.
  EXPECT_EQ(ddd_GetPaperRecordOfValue(db_, DDMID_PAPER_SIZE, &missing, &status), nullptr);
  EXPECT_EQ(status, DDB_NOT_FOUND);
  SHORT w = 0, l = 0, mw = 0, ml = 0;
  EXPECT_FALSE(
      ddd_GetPaperSizesOfValue(db_, DDMID_PAPER_SIZE, &missing, &w, &l, &mw, &ml, &status));
  EXPECT_EQ(status, DDB_FAILED);
  // Orientation options link to no paper.
  const ULONGLONG portrait = Slot(1);
  // The value is a valid option here, but there is no paper behind it; the test asks for some
  // status other than OK.
  EXPECT_EQ(ddd_GetPaperRecordOfValue(db_, DDMID_ORIENTATION, &portrait, &status), nullptr);
  EXPECT_NE(status, DDB_OK);

  // The M640xe's default paper is A4.
  ASSERT_TRUE(ddd_GetDefaultPaperSize(db_, DDMID_PAPER_SIZE, &w, &l, &status));
  EXPECT_EQ(w, 2100);
  EXPECT_EQ(l, 2970);
  EXPECT_EQ(Take(ddd_GetDefaultPaperName(db_, DDMID_PAPER_SIZE, &status)), u"A4");
  // A setting without papers has no default paper name, and an unknown setting has no default
  // size.
  EXPECT_EQ(ddd_GetDefaultPaperName(db_, DDMID_ORIENTATION, &status), nullptr);
  EXPECT_FALSE(ddd_GetDefaultPaperSize(db_, 9999, &w, &l, &status));
}

TEST_F(DbQueryTest, FindPaperOption) {
  // By size, 2105 by 2965 is 5 units off A4 on each side and matches, while a width of 2112 is 12
  // off and exceeds the 10 units allowed. Turned sides match too, but the answer keeps the paper's
  // own width and length. Names must match in case. A value that is not offered gives not found,
  // whereas a missing name or an unknown mode gives failed.
  const struct {
    const char* name;
    WORD mode;
    PaperChoice wanted;
    WORD status;
    WORD code;
    SHORT width, length;
    const char16_t* paperName;
    // clang-format off
  } cases[] = {
      {"by code", DDB_PAPER_BY_CODE, {9, 0, 0, nullptr}, DDB_OK, 9, 2100, 2970, u"A4"},
      {"by code of a user size", DDB_PAPER_BY_CODE, {262, 0, 0, nullptr}, DDB_OK, 262, 900, 1480,
       u"User Defined Size"},
      {"by unknown code", DDB_PAPER_BY_CODE, {3, 0, 0, nullptr}, DDB_NOT_FOUND, 0, 0, 0, nullptr},
      {"by size", DDB_PAPER_BY_SIZE, {0, 2105, 2965, nullptr}, DDB_OK, 9, 2100, 2970, u"A4"},
      {"by size turned", DDB_PAPER_BY_SIZE, {0, 2970, 2100, nullptr}, DDB_OK, 9, 2100, 2970, u"A4"},
      {"by size, none within 1 mm", DDB_PAPER_BY_SIZE, {0, 2112, 2970, nullptr}, DDB_NOT_FOUND, 0, 0, 0, nullptr},
      {"by name", DDB_PAPER_BY_NAME, {0, 0, 0, const_cast<LPWSTR>(u"B5 (JIS)")}, DDB_OK, 13, 1820, 2570,
       u"B5 (JIS)"},
      {"by name with case", DDB_PAPER_BY_NAME, {0, 0, 0, const_cast<LPWSTR>(u"a4")}, DDB_NOT_FOUND, 0, 0, 0,
       nullptr},
      {"by no name", DDB_PAPER_BY_NAME, {9, 2100, 2970, nullptr}, DDB_FAILED, 0, 0, 0, nullptr},
      {"unknown mode", 4, {9, 2100, 2970, nullptr}, DDB_FAILED, 0, 0, 0, nullptr},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaperChoice found{};
    WORD status = 0xFF;
    EXPECT_EQ(ddd_FindPaperOption(db_, DDMID_PAPER_SIZE, c.mode, &c.wanted, &found, &status),
              c.status == DDB_OK);
    EXPECT_EQ(status, c.status);
    // After a failure the contents of found are not checked, and there is no name to give back.
    if (c.status != DDB_OK) continue;
    EXPECT_EQ(found.code, c.code);
    EXPECT_EQ(found.width, c.width);
    EXPECT_EQ(found.length, c.length);
    ASSERT_NE(found.name, nullptr);
    EXPECT_EQ(std::u16string(found.name), c.paperName);
    // The name in found belongs to the caller and has to be freed for each hit.
    ddd_FreePaperChoiceName(&found);
  }
  PaperChoice found{};
  WORD status = 0;
  const PaperChoice a4{9, 0, 0, nullptr};
  // An unknown setting answers not found; a null database, result or status pointer is refused
  // outright.
  EXPECT_FALSE(ddd_FindPaperOption(db_, 9999, DDB_PAPER_BY_CODE, &a4, &found, &status));
  EXPECT_EQ(status, DDB_NOT_FOUND);
  EXPECT_FALSE(
      ddd_FindPaperOption(nullptr, DDMID_PAPER_SIZE, DDB_PAPER_BY_CODE, &a4, &found, &status));
  EXPECT_FALSE(
      ddd_FindPaperOption(db_, DDMID_PAPER_SIZE, DDB_PAPER_BY_CODE, &a4, nullptr, &status));
  EXPECT_FALSE(ddd_FindPaperOption(db_, DDMID_PAPER_SIZE, DDB_PAPER_BY_CODE, &a4, &found, nullptr));
}

// A text default is handed over as it is; the other types never bring more
// than their own bytes.
TEST_F(DbTest, DefaultsOfEveryWidth) {
  // A default is a position in the option list, counted from 1: setting 30 has default 2 and so
  // means fast. Default 0 in setting 34 points at no option.
  const std::string source = R"(header: {version: "T V:1.0.0", format: 0x500, model: Widths}
document_settings:
  - {id: 30, name: Mode, default: 2, options: [auto, fast]}
  - {id: 31, name: Byte, default: 1, options: [byte]}
  - {id: 32, name: Word, default: 1, options: [word]}
  - {id: 33, name: Dword, default: 1, options: [dword]}
  - {id: 34, name: None, default: 0, options: [word]}
document_options:
  - {label: auto, name: Automatic, value: {string: Auto}}
  - {label: fast, name: Fast, value: {string: Fast}}
  - {label: byte, name: Byte, value: {byte: 0xAB}}
  - {label: word, name: Word, value: {word: 0xBEEF}}
  - {label: dword, name: Dword, value: {dword: 0x12345678}}
)";
  DescriptionDb* db = ddd_OpenForPrinter(InstallCompiled(u"Widths", source));
  ASSERT_NE(db, nullptr);
  // 0xAB and 0xBEEF have the top bit of their width set, so a sign extension would show up as ones
  // in the upper bytes.
  const struct {
    WORD ddmid;
    WORD type;
    ULONGLONG value;
  } cases[] = {
      {31, VALTYPE_BYTE, 0xAB}, {32, VALTYPE_WORD, 0xBEEF}, {33, VALTYPE_DWORD, 0x12345678}};
  for (const auto& c : cases) {
    ULONGLONG value = 0xFFFFFFFFFFFFFFFFull;
    WORD type = 0;
    WORD status = 0;
    ASSERT_TRUE(ddd_GetSettingDefault(db, c.ddmid, &value, &type, &status)) << c.ddmid;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(value, c.value);
  }
  ULONGLONG value = 0;
  WORD type = 0;
  WORD status = 0;
  ASSERT_TRUE(ddd_GetSettingDefault(db, 30, &value, &type, &status));
  EXPECT_EQ(type, VALTYPE_STRING);
  // For a text the slot carries an address, which stays valid until ddd_FreeSettingDefault is
  // called with the string type.
  EXPECT_EQ(std::u16string(reinterpret_cast<LPCWSTR>(value)), u"Fast");
  EXPECT_TRUE(ddd_FreeSettingDefault(value, type));
  // The setting exists but has no default option, so the status is failed and not the not found of
  // an unknown id.
  EXPECT_FALSE(ddd_GetSettingDefault(db, 34, &value, &type, &status));
  EXPECT_EQ(status, DDB_FAILED);
  // A null output or a null database makes the call answer FALSE.
  EXPECT_FALSE(ddd_GetSettingDefault(db, 30, nullptr, &type, &status));
  EXPECT_FALSE(ddd_GetSettingDefault(nullptr, 30, &value, &type, &status));
  ddd_CloseDb(db);
}

}  // namespace
