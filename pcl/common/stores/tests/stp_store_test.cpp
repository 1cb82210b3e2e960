// The user's stamp store: seeded from the built-in stamps or from the
// installer's machine defaults, stamps added, changed and removed, the limit
// of 32, lookups by the name inside the record, and values that are no
// stamp.
#include "stores/stp.h"

#include "ddd_db_fixture.h"
#include "stores/ureg.h"

#include <string>
#include <vector>

namespace {

// Runs the stamp functions against the registry and printer of the inherited fixture, with the
// description database opened in SetUp. The first call that uses the user's store seeds it. A test
// that wants machine defaults must therefore write them before that call, and one that opens the
// user's key itself must use the store first. Seeding normally leaves six built-in stamps, and the
// expected counts build on that number.
class StpStoreTest : public ddb_testing::M640xeStoreTest {
 protected:
  void SetUp() override {
    M640xeStoreTest::SetUp();
    ASSERT_FALSE(ctl::InstallModule("pxlres", ctl::DriverDirectory(), u"testres.dll").empty());
    db_ = ddd_OpenForPrinter(printer_);
    ASSERT_NE(db_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp has failed, so db_ may still be null.
    if (db_ != nullptr) ddd_CloseDb(db_);
    M640xeStoreTest::TearDown();
  }

  static StampRecord Stamp(const std::u16string& name, const std::u16string& text) {
    StampRecord record{};
    stp_GetStamp(nullptr, nullptr, &record, TRUE, nullptr);  // the default record's looks
    // Clears the whole fields, since the copies below bring no terminator and a shorter text would
    // otherwise keep the tail of the default one. Name and text must be shorter than their fields.
    std::fill(std::begin(record.name), std::end(record.name), 0);
    std::fill(std::begin(record.text), std::end(record.text), 0);
    std::copy(name.begin(), name.end(), record.name);
    std::copy(text.begin(), text.end(), record.text);
    return record;
  }
  DWORD Count() {
    DWORD count = 0;
    EXPECT_EQ(stp_CountStamps(printer_, &count, db_), STP_OK);
    return count;
  }
  // The argument selects the key as it does for the machine path: 0 for the stamps, 1 for their
  // Others key.
  std::u16string UserStampsPath(INT which) {
    WCHAR path[UREG_PATH_CHARS];
    EXPECT_TRUE(ureg_GetStampsKeyPath(printer_, path, which));
    return path;
  }

  DescriptionDb* db_ = nullptr;
};

TEST_F(StpStoreTest, AFirstUseWithoutMachineDefaultsStoresTheBuiltinStamps) {
  EXPECT_EQ(Count(), 6u);
  BYTE version[16] = {};
  DWORD size = sizeof version;
  DWORD type = 0;
  HKEY others = nullptr;
  // Count above has seeded the store, which is what puts this key in place.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, UserStampsPath(1).c_str(), 0, KEY_READ, &others),
            LONG(ERROR_SUCCESS));
  ASSERT_EQ(RegQueryValueExW(others, u"Stamp Version", nullptr, &type, version, &size),
            LONG(ERROR_SUCCESS));
  RegCloseKey(others);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(size, 8u) << "four characters without a NUL";
  // The length is given because the stored value has no terminator: its 8 bytes are just the four
  // characters.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(version), 4), u"0.01");
  StampRecord draft{};
  ASSERT_EQ(stp_GetStamp(printer_, u"Confidential", &draft, FALSE, db_), STP_OK);
  EXPECT_EQ(std::u16string(draft.text), u"CONFIDENTIAL");
  EXPECT_EQ(draft.frame, 2);
  EXPECT_EQ(draft.size, 514);
  EXPECT_EQ(draft.font.lfHeight, -72);
  EXPECT_EQ(std::u16string(draft.font.lfFaceName), u"Arial");
}

TEST_F(StpStoreTest, TheInstallersStampsAreCopiedFromTheModelsMachineKey) {
  LPWSTR path = nullptr;
  ASSERT_EQ(stp_GetMachineStampsPath(0, db_, &path), STP_OK);
  const std::u16string machine = ddb_testing::Take(path);
  EXPECT_EQ(machine, u"Software\\Vorn\\Vorn Color Laser M640xe PCL XL\\Stamps");
  ASSERT_EQ(stp_GetMachineStampsPath(1, db_, &path), STP_OK);
  EXPECT_EQ(ddb_testing::Take(path),
            u"Software\\Vorn\\Vorn Color Laser M640xe PCL XL\\Stamps\\Others");
  EXPECT_EQ(stp_GetMachineStampsPath(2, db_, &path), STP_MISSING);

  HKEY key = nullptr;
  // Has to come before the first count: seeding happens on first use, and by then the machine key
  // must hold the house stamp. Asking for the paths above does not seed.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, machine.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            LONG(ERROR_SUCCESS));
  const StampRecord house = Stamp(u"House", u"HOUSE ONLY");
  RegSetValueExW(key, u"House", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&house), sizeof house);
  RegCloseKey(key);
  // The machine's stamps take the place of the six built-in ones; they are not added to them.
  EXPECT_EQ(Count(), 1u);
  StampRecord got{};
  ASSERT_EQ(stp_GetStamp(printer_, u"House", &got, FALSE, db_), STP_OK);
  EXPECT_EQ(std::u16string(got.text), u"HOUSE ONLY");
}

TEST_F(StpStoreTest, StampsAreAddedChangedAndRemoved) {
  StampRecord mine = Stamp(u"Reviewed", u"REVIEWED");
  EXPECT_EQ(stp_CheckNewStampName(printer_, u"Reviewed", db_), STP_OK);
  ASSERT_EQ(stp_SaveStamp(printer_, &mine, db_), STP_OK);
  EXPECT_EQ(Count(), 7u);
  EXPECT_EQ(stp_StampExists(printer_, u"Reviewed", db_), STP_OK);
  EXPECT_EQ(stp_StampExists(printer_, u"reviewed", db_), STP_MISSING) << "case matters";
  EXPECT_EQ(stp_CheckNewStampName(printer_, u"Reviewed", db_), STP_NAME_TAKEN);
  EXPECT_EQ(stp_CompareStamp(printer_, &mine, db_), STP_OK);

  StampRecord changed = mine;
  changed.colour = 0xFF0000;
  EXPECT_EQ(stp_CompareStamp(printer_, &changed, db_), STP_DIFFERENT);
  StampRecord qualityOnly = mine;
  qualityOnly.font.lfQuality = 5;
  EXPECT_EQ(stp_CompareStamp(printer_, &qualityOnly, db_), STP_OK) << "quality is not compared";
  ASSERT_EQ(stp_SaveStamp(printer_, &changed, db_), STP_OK);
  EXPECT_EQ(Count(), 7u) << "replaced, not added";
  StampRecord got{};
  ASSERT_EQ(stp_GetStamp(printer_, u"Reviewed", &got, FALSE, db_), STP_OK);
  EXPECT_EQ(got.colour, 0xFF0000u);

  ASSERT_EQ(stp_DeleteStamp(printer_, u"Reviewed", db_), STP_OK);
  EXPECT_EQ(stp_GetStamp(printer_, u"Reviewed", &got, FALSE, db_), STP_MISSING);
  EXPECT_EQ(stp_DeleteStamp(printer_, u"Reviewed", db_), STP_MISSING);
  // Comparing a stamp whose name is gone answers STP_NOT_STORED, where reading or deleting it
  // answers STP_MISSING.
  EXPECT_EQ(stp_CompareStamp(printer_, &mine, db_), STP_NOT_STORED);
  // A built-in name is refused, and the stored stamp of that name stays.
  EXPECT_EQ(stp_DeleteStamp(printer_, u"Copy", db_), STP_BUILTIN);
  // A built-in name has its own answer here even though its stamp is in the store, so STP_OK is
  // not the only sign of a name in use.
  EXPECT_EQ(stp_StampExists(printer_, u"Copy", db_), STP_BUILTIN);
  EXPECT_EQ(stp_GetStamp(printer_, u"Copy", &got, FALSE, db_), STP_OK);
  EXPECT_EQ(Count(), 6u);
}

TEST_F(StpStoreTest, AtMost32StampsAreStored) {
  // Count seeds the store and gives 6, so the loop adds Mine 6 to Mine 31, which is 26 stamps, and
  // ends at 32.
  for (int i = Count(); i < int(STP_MAX_STORED); ++i) {
    const std::string number = std::to_string(i);
    StampRecord record = Stamp(u"Mine " + std::u16string(number.begin(), number.end()), u"X");
    ASSERT_EQ(stp_SaveStamp(printer_, &record, db_), STP_OK) << i;
  }
  EXPECT_EQ(Count(), 32u);
  StampRecord extra = Stamp(u"One more", u"X");
  EXPECT_EQ(stp_CheckNewStampName(printer_, u"One more", db_), STP_FULL);
  EXPECT_EQ(stp_SaveStamp(printer_, &extra, db_), STP_FULL);
  // Mine 10 is one of the names added above; a full store refuses new names but still takes
  // changes.
  StampRecord again = Stamp(u"Mine 10", u"changed");
  EXPECT_EQ(stp_SaveStamp(printer_, &again, db_), STP_OK) << "an existing name is replaced";
  EXPECT_EQ(Count(), 32u);
}

TEST_F(StpStoreTest, LookupsByNameAndTheBuiltinFallbacks) {
  StampRecord got{};
  StampRecord fallback{};
  ASSERT_EQ(stp_GetStamp(printer_, nullptr, &fallback, FALSE, db_), STP_OK);
  EXPECT_EQ(std::u16string(fallback.text), u"DRAFT") << "the default row";
  EXPECT_EQ(fallback.font.lfWeight, 700);
  // TRUE restricts the search to the built-in rows, and a name unknown there yields the default
  // record instead of an error.
  ASSERT_EQ(stp_GetStamp(printer_, u"Nobody", &got, TRUE, db_), STP_OK);
  EXPECT_EQ(std::memcmp(&got, &fallback, sizeof got), 0) << "built-in only: the default record";
  EXPECT_EQ(stp_GetStamp(printer_, u"Nobody", &got, FALSE, db_), STP_MISSING);
  EXPECT_EQ(stp_GetStamp(printer_, u"Nobody", nullptr, FALSE, db_), STP_MISSING);

  // A printer without a per-user store path (no description) answers the
  // built-in stamps.
  EXPECT_EQ(stp_GetStamp(nullptr, u"Copy", &got, FALSE, nullptr), STP_OK);
  EXPECT_EQ(std::u16string(got.text), u"COPY");
  // Without a store an unknown name answers STP_NO_STORE, not STP_MISSING.
  EXPECT_EQ(stp_GetStamp(nullptr, u"Nobody", &got, FALSE, nullptr), STP_NO_STORE);
}

TEST_F(StpStoreTest, NameListsReportTheirSize) {
  DWORD size = 0;
  ASSERT_EQ(stp_ListDefaultStampNames(nullptr, nullptr, &size), STP_OK);
  const std::u16string names[] = {u"Confidential", u"Copy",   u"Final",
                                  u"Urgent",       u"Sample", u"Private"};
  // Sizes are in bytes. The list ends with an extra NUL of 2 bytes, and each name takes its length
  // plus a NUL: 13 + 5 + 6 + 7 + 7 + 8 = 46 characters, so 92 + 2 = 94 bytes.
  DWORD expected = 2;
  for (const auto& name : names) expected += DWORD(name.size() + 1) * 2;
  EXPECT_EQ(size, expected);
  std::vector<WCHAR> list(expected / 2);
  DWORD count = 0;
  // One character short, 92 bytes, must be refused rather than cut.
  DWORD small = expected - 2;
  EXPECT_EQ(stp_ListDefaultStampNames(list.data(), &count, &small), STP_TOO_SMALL);
  ASSERT_EQ(stp_ListDefaultStampNames(list.data(), &count, &size), STP_OK);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(std::u16string(list.data()), u"Confidential");
  EXPECT_EQ(list.back(), 0);

  // The stored names: the six seeded ones and one of the user's.
  StampRecord mine = Stamp(u"Mine", u"MINE");
  ASSERT_EQ(stp_SaveStamp(printer_, &mine, db_), STP_OK);
  DWORD needed = 0;
  // Unlike the default list, this one answers STP_TOO_SMALL when asked just for its size, yet
  // count and size are filled in. Mine adds 5 characters, or 10 bytes, for 104 in all.
  EXPECT_EQ(stp_ListStampNames(printer_, nullptr, &count, &needed, db_), STP_TOO_SMALL);
  EXPECT_EQ(needed, expected + 10);
  EXPECT_EQ(count, 7u);
  // Filled with 0xFFFF so that the closing NUL must come from the call.
  std::vector<WCHAR> stored(needed / 2, 0xFFFF);
  // A copy, because the size is passed by address and needed is used again below.
  DWORD room = needed;
  ASSERT_EQ(stp_ListStampNames(printer_, stored.data(), &count, &room, db_), STP_OK);
  EXPECT_EQ(stored.back(), 0);
  room = needed - 2;
  EXPECT_EQ(stp_ListStampNames(printer_, stored.data(), &count, &room, db_), STP_TOO_SMALL);
}

TEST_F(StpStoreTest, ValuesThatAreNoStampAndNamesThatCannotBeStored) {
  // Counting first seeds the store, so that the key opened next exists.
  EXPECT_EQ(Count(), 6u);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, UserStampsPath(0).c_str(), 0, KEY_ALL_ACCESS, &key),
            LONG(ERROR_SUCCESS));
  // A record cut short, one too long and a value of another type.
  StampRecord cut = Stamp(u"Cut", u"CUT");
  RegSetValueExW(key, u"Cut", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&cut), 100);
  std::vector<BYTE> longer(sizeof(StampRecord) + 4, 0);
  StampRecord big = Stamp(u"Big", u"BIG");
  std::memcpy(longer.data(), &big, sizeof big);
  RegSetValueExW(key, u"Big", 0, REG_BINARY, longer.data(), DWORD(longer.size()));
  RegSetValueExW(key, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4);
  RegCloseKey(key);
  StampRecord got{};
  EXPECT_EQ(Count(), 6u);
  EXPECT_EQ(stp_GetStamp(printer_, u"Cut", &got, FALSE, db_), STP_MISSING);
  EXPECT_EQ(stp_GetStamp(printer_, u"Big", &got, FALSE, db_), STP_MISSING);

  StampRecord bad[4] = {Stamp(u"Back\\slash", u"X"), Stamp(u"", u"X"), Stamp(u"A", u"X"),
                        Stamp(u"B", u"X")};
  std::fill(std::begin(bad[2].name), std::end(bad[2].name), u'n');  // no NUL in its field
  // A backslash in the name, an empty name and a name without a terminator are refused; the fourth
  // record shows that an ordinary one still goes in.
  const INT expected[4] = {STP_MISSING, STP_MISSING, STP_MISSING, STP_OK};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stp_SaveStamp(printer_, &bad[i], db_), expected[i]) << i;
  EXPECT_EQ(Count(), 7u) << "only the good one";
}

}  // namespace
