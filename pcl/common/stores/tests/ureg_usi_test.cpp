// The UserSettingInfo record: taking it out of a PrinterData block and
// back, storing it per user and with the printer, older versions, and the
// scope marker that follows the printer's flag 4128.
#include "stores/ureg.h"

#include "description/dm.h"
#include "stores/pds.h"

#include "ddd_db_fixture.h"
#include "ddmid.h"

#include <cstring>
#include <string>

namespace {

// Exercises the conversions between three places where the same user settings live: the
// PrinterData block in block_, a UserSettingInfo record in memory and the record stored for
// printer_. Block settings are reached by number through dm_SetValue and dm_GetValue, while record
// fields are reached by raw byte offset, so a test proves both the value and its place. Section 2
// has its length word at byte 72 and section 3 at byte 428. Tests that need old, damaged or
// hand-edited records write them with StoreUserRecord, past the checks of
// ureg_SaveUserSettingInfo.
class UregUsiTest : public ddb_testing::M640xeStoreTest {
 protected:
  // The base class sets up first, because LoadStore and the module installation build on it. A
  // fatal failure here keeps the test body from running.
  void SetUp() override {
    M640xeStoreTest::SetUp();
    ASSERT_TRUE(LoadStore());
    // The host names its resource container testres.dll: the real one.
    ASSERT_FALSE(ctl::InstallModule("pxlres", ctl::DriverDirectory(), u"testres.dll").empty());
  }

  // The value slot carries the address of the text, not the text itself. The size is in bytes and
  // counts the terminator: "Finance" has 7 characters, so (7 + 1) * 2 = 16.
  void SetText(WORD ddmid, const std::u16string& text) {
    ULONGLONG slot = reinterpret_cast<ULONGLONG>(text.c_str());
    ASSERT_EQ(
        dm_SetValue(ddmid, nullptr, &block_, VALTYPE_STRING, LONG((text.size() + 1) * 2), &slot), 0)
        << ddmid;
  }
  // The size has to agree with the type: the callers pass 2 for a WORD, 4 for a BOOL and 1 for a
  // BYTE. A failed ASSERT leaves only this helper, and the calling test runs on, already marked as
  // failed.
  void SetNumber(WORD ddmid, WORD type, LONG size, ULONGLONG value) {
    ASSERT_EQ(dm_SetValue(ddmid, nullptr, &block_, type, size, &value), 0) << ddmid;
  }
  // A failed read gives a marker text instead of following a null pointer, so the comparison in
  // the test fails with a readable message. The result is a copy and outlives later changes to
  // block_.
  std::u16string Text(WORD ddmid) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    if (dm_GetValue(ddmid, nullptr, &block_, &type, &size, &value) != 0) return u"<unreadable>";
    return reinterpret_cast<const char16_t*>(value);
  }
  // Returns 0 after a failed read, but the EXPECT has then marked the test as failed, so an
  // expected 0 cannot hide the error.
  ULONGLONG Number(WORD ddmid) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    EXPECT_EQ(dm_GetValue(ddmid, nullptr, &block_, &type, &size, &value), 0) << ddmid;
    return value;
  }
  // The offset counts bytes, not characters. The text is read up to its first null, so the field
  // must be terminated within the record.
  static std::u16string FieldText(const UserSettingInfo& record, DWORD offset) {
    return reinterpret_cast<const char16_t*>(record.bytes + offset);
  }
  // Writes the terminator too and checks no bounds: the array must hold offset + (length + 1) * 2
  // bytes. "D" at offset 74 fills bytes 74 to 77.
  static void PutText(BYTE* bytes, DWORD offset, const std::u16string& text) {
    memcpy(bytes + offset, text.c_str(), (text.size() + 1) * 2);
  }
  // Stores the bytes exactly as given, whatever version or length they claim, which is how records
  // of other drivers get into the store.
  void StoreUserRecord(const BYTE* bytes, DWORD size) {
    ASSERT_TRUE(ureg_SetValue(printer_, bytes, size, REG_BINARY, nullptr, u"UserSettingInfo"));
  }
  // Reads the stored bytes without the version handling of ureg_LoadUserSettingInfo. EXPECT is
  // used because ASSERT cannot return from a function that has a result.
  UserSettingInfo StoredUserRecord() {
    UserSettingInfo record{};
    EXPECT_EQ(ureg_QueryValue(printer_, record.bytes, USI_SIZE, nullptr, u"UserSettingInfo"), 0);
    return record;
  }

  PrinterData block_{};
};

TEST_F(UregUsiTest, ExtractAndApplyCarryTheUserFieldsOfTheBlock) {
  SetText(5129, u"Finance");
  SetText(DDMID_ACCOUNT_OWNER_NAME, u"alice");
  SetText(DDMID_ACCOUNT_PASSWORD, u"secret-ish");
  SetNumber(5146, VALTYPE_WORD, 2, 0x1234);
  SetNumber(5169, VALTYPE_BOOL, 4, 1);
  SetNumber(DDMID_ACCOUNT_OWNER_SOURCE, VALTYPE_WORD, 2, 77);
  UserSettingInfo record{};
  ASSERT_TRUE(ureg_ExtractUserSettingInfo(printer_, &block_, &record));
  EXPECT_EQ(record.bytes[0], 3);
  // Words lie low byte first: 354 is 0x0162, so byte 72 holds 0x62 and byte 73 holds 0x01. The
  // shift binds tighter than the OR, so no parentheses are needed.
  EXPECT_EQ(record.bytes[72] | record.bytes[73] << 8, 354);
  EXPECT_EQ(record.bytes[428] | record.bytes[429] << 8, 548);
  // The test puts no such text into the block, so extraction has to supply the name itself.
  EXPECT_EQ(FieldText(record, 8), u"Vorn Color Laser M640xe");
  EXPECT_EQ(FieldText(record, 74), u"Finance");
  EXPECT_EQ(FieldText(record, 432), u"alice");
  EXPECT_EQ(record.bytes[134] | record.bytes[135] << 8, 0x1234);

  // Each mode is listed with the sections it must carry into the block. The printer's copy behaves
  // like section 2 alone, so the account fields of section 3 stay out of it.
  const struct {
    const char* name;
    INT mode;
    bool section2;
    bool section3;
  } cases[] = {{"whole", USI_WHOLE, true, true},
               {"section 3", USI_SECTION3, false, true},
               {"section 2", USI_SECTION2, true, false},
               {"printer copy", USI_PRINTER, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without clearing the block, the values left by the "whole" case would still be there and the
    // section 3 case would wrongly find "Finance".
    block_ = {};
    ASSERT_TRUE(ureg_ApplyUserSettingInfo(printer_, &block_, &record, c.mode));
    // Comparing the match with a bool checks both directions: a selected section must arrive and
    // an unselected one must not.
    EXPECT_EQ(Text(5129) == u"Finance", c.section2);
    EXPECT_EQ(Number(5146) == 0x1234, c.section2);
    EXPECT_EQ(Text(DDMID_ACCOUNT_OWNER_NAME) == u"alice", c.section3);
    EXPECT_EQ(Number(DDMID_ACCOUNT_OWNER_SOURCE) == 77, c.section3);
  }
}

TEST_F(UregUsiTest, StoredRecordsOfEachVersionLoadOverTheDefaults) {
  // Only the version byte is set and the rest is zero, so the group text of this record is empty.
  // The user name already lies at 432, as in version 3.
  BYTE v2[USI_V2_SIZE] = {2};
  PutText(v2, 432, u"A");
  BYTE v1[USI_V1_SIZE] = {1};
  // Version 1 has its own layout: loading must move 5150 from byte 72 to 432 and 5129 from byte
  // 164 to 74.
  PutText(v1, 72, u"B");       // 5150
  PutText(v1, 164, u"Sales");  // 5129
  BYTE v4[USI_SIZE] = {4};
  PutText(v4, 432, u"C");
  // The version is the current one and "D" lies inside the 100 bytes, yet section 3 at 428 is
  // missing. The record is dropped as a whole, so the expected group is empty and not "D".
  BYTE shortV3[100] = {3};
  PutText(shortV3, 74, u"D");
  const struct {
    const char* name;
    const BYTE* bytes;
    DWORD size;
    std::u16string user;   // 5150
    std::u16string group;  // 5129
  } cases[] = {
      {"version 2", v2, sizeof v2, u"A", u""},
      {"version 1", v1, sizeof v1, u"B", u"Sales"},
      {"version 4 is unknown", v4, sizeof v4, u"User", u""},
      {"version 3 cut short", shortV3, sizeof shortV3, u"User", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the record of the case before, so each load sees only its own version.
    StoreUserRecord(c.bytes, c.size);
    UserSettingInfo record{};
    ASSERT_TRUE(ureg_LoadUserSettingInfo(printer_, &record, USI_WHOLE));
    EXPECT_EQ(record.bytes[0], 3);
    EXPECT_EQ(record.bytes[72] | record.bytes[73] << 8, 354);
    EXPECT_EQ(record.bytes[428] | record.bytes[429] << 8, 548);
    EXPECT_EQ(FieldText(record, 432), c.user);
    EXPECT_EQ(FieldText(record, 74), c.group);
    EXPECT_EQ(FieldText(record, 558), u"") << "5167 at its default";
    // No stored record above has a 1 at this place, so the value can come only from the defaults.
    EXPECT_EQ(record.bytes[628], 1) << "5169 at its default";
  }
}

// Offset 74 belongs to section 2, the part that the printer's copy carries, so the text must
// survive saving with USI_PRINTER and come back when a whole load finds no user record.
TEST_F(UregUsiTest, WithoutAUserRecordThePrintersCopyIsLoaded) {
  UserSettingInfo printerCopy{};
  ureg_InitUserSettingInfo(printer_, &printerCopy);
  PutText(printerCopy.bytes, 74, u"Shared");
  ASSERT_TRUE(ureg_SaveUserSettingInfo(printer_, &printerCopy, USI_PRINTER));
  UserSettingInfo record{};
  ASSERT_TRUE(ureg_LoadUserSettingInfo(printer_, &record, USI_WHOLE));
  EXPECT_EQ(FieldText(record, 74), u"Shared");
  ASSERT_TRUE(ureg_LoadUserSettingInfo(printer_, &record, USI_PRINTER));
  EXPECT_EQ(FieldText(record, 74), u"Shared");
}

TEST_F(UregUsiTest, SavingOneSectionKeepsTheStoredOther) {
  UserSettingInfo stored{};
  ureg_InitUserSettingInfo(printer_, &stored);
  PutText(stored.bytes, 74, u"X");
  StoreUserRecord(stored.bytes, USI_SIZE);

  UserSettingInfo given{};
  ureg_InitUserSettingInfo(printer_, &given);
  PutText(given.bytes, 74, u"Y");
  PutText(given.bytes, 432, u"bob");
  // The given record also differs in section 2 ("Y"), so finding "X" afterwards proves that only
  // section 3 was replaced.
  ASSERT_TRUE(ureg_SaveUserSettingInfo(printer_, &given, USI_SECTION3));
  UserSettingInfo now = StoredUserRecord();
  EXPECT_EQ(FieldText(now, 74), u"X");
  EXPECT_EQ(FieldText(now, 432), u"bob");

  // The opposite direction: section 2 now turns from "X" to "Y", while the name saved a step
  // earlier stays.
  ASSERT_TRUE(ureg_SaveUserSettingInfo(printer_, &given, USI_SECTION2));
  now = StoredUserRecord();
  EXPECT_EQ(FieldText(now, 74), u"Y");
  EXPECT_EQ(FieldText(now, 432), u"bob");
}

TEST_F(UregUsiTest, ASectionLengthInTheStoredHeaderNeverReachesPastTheSection) {
  UserSettingInfo stored{};
  ureg_InitUserSettingInfo(printer_, &stored);
  PutText(stored.bytes, 74, u"X");
  // This name differs from the given "bob". If keeping section 2 followed the claimed length
  // beyond byte 428, the old name would overwrite the new one and show up in the last check.
  PutText(stored.bytes, 432, u"stored-user");
  stored.bytes[72] = 0xFF;  // section 2 claims 65535 bytes
  stored.bytes[73] = 0xFF;
  StoreUserRecord(stored.bytes, USI_SIZE);
  UserSettingInfo given{};
  ureg_InitUserSettingInfo(printer_, &given);
  PutText(given.bytes, 432, u"bob");
  ASSERT_TRUE(ureg_SaveUserSettingInfo(printer_, &given, USI_SECTION3));
  const UserSettingInfo now = StoredUserRecord();
  EXPECT_EQ(FieldText(now, 74), u"X");
  EXPECT_EQ(FieldText(now, 432), u"bob") << "section 3 is the given one";
}

// The record remembers the state of flag 4128 it was last reconciled with. When that differs from
// the printer's flag, the printer's scope replaces the user's and the new state is remembered;
// when they agree, the user's value counts.
TEST_F(UregUsiTest, ScopeMarkerFollowsTheFlagOfThePrinterOnce) {
  // The user chose 5186 = 0 while flag 4128 was clear.
  UserSettingInfo mine{};
  ureg_InitUserSettingInfo(printer_, &mine);
  mine.bytes[USI_SCOPE_OFFSET] = 0;
  mine.bytes[USI_FLAG_OFFSET] = 0;
  StoreUserRecord(mine.bytes, USI_SIZE);

  // The printer's flag is set and its 5187 says "for everyone".
  block_.bytes[11] |= 0x80;
  SetNumber(DDMID_USER_SCOPE_OVERRIDE, VALTYPE_BYTE, 1, 1);
  // Applying changes the record it is given, so a copy is passed.
  UserSettingInfo record = mine;
  ASSERT_TRUE(ureg_ApplyUserSettingInfo(printer_, &block_, &record, USI_WHOLE));
  EXPECT_EQ(Number(DDMID_USER_SCOPE), 1u);
  // Remembered 0 against a set flag is a difference, so scope and marker both become 1, and the
  // change must reach the stored record, not just the one in memory.
  UserSettingInfo stored = StoredUserRecord();
  EXPECT_EQ(stored.bytes[USI_SCOPE_OFFSET], 1);
  EXPECT_EQ(stored.bytes[USI_FLAG_OFFSET], 1);

  // The user sets it back; with the flag unchanged it holds.
  stored.bytes[USI_SCOPE_OFFSET] = 0;
  // The marker byte is still 1 and equals the printer's flag, so the next apply finds no
  // difference and leaves the 0 alone.
  StoreUserRecord(stored.bytes, USI_SIZE);
  record = stored;
  ASSERT_TRUE(ureg_ApplyUserSettingInfo(printer_, &block_, &record, USI_WHOLE));
  EXPECT_EQ(Number(DDMID_USER_SCOPE), 0u);
}

TEST_F(UregUsiTest, WithoutAPrinterTheScopeMarkerStartsFromTheDefaults) {
  // Nothing can be loaded or stored without a printer: the user's record
  // counts as the defaults (flag 4128 clear when last reconciled).
  block_.bytes[11] |= 0x80;
  SetNumber(DDMID_USER_SCOPE_OVERRIDE, VALTYPE_BYTE, 1, 1);
  const struct {
    const char* name;
    bool flagSet;
    BYTE userScope;
    BYTE expectedScope;
    BYTE expectedMarker;
  } cases[] = {
      {"flag set: the printer's scope is taken", true, 0, 1, 1},
      {"flag clear: the user's own value holds", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Bit 7 of byte 11 is flag 4128; the mask 0x7F clears that bit and keeps the others.
    if (c.flagSet) block_.bytes[11] |= 0x80;
    else block_.bytes[11] &= 0x7F;
    // A fresh record for each case, since apply writes its scope and marker bytes.
    UserSettingInfo record{};
    ureg_InitUserSettingInfo(nullptr, &record);
    record.bytes[USI_SCOPE_OFFSET] = c.userScope;
    ASSERT_TRUE(ureg_ApplyUserSettingInfo(nullptr, &block_, &record, USI_WHOLE));
    EXPECT_EQ(record.bytes[USI_FLAG_OFFSET], c.expectedMarker);
    EXPECT_EQ(record.bytes[USI_SCOPE_OFFSET], c.expectedScope);
    // The block is not cleared between the cases, so the first leaves a 1 here and the second must
    // actively write its 0.
    EXPECT_EQ(Number(DDMID_USER_SCOPE), c.expectedScope);
  }
}

}  // namespace
