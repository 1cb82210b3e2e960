// The DescriptionDb handle: opened for installed printers with and without
// a policy, cloned and freed, the policy path, model attributes, the OS
// feature table, the size tolerance and the user paper codes.
#include "ddd_db_fixture.h"
#include "ddmid.h"

#include <platform/control/sysinfo.h>

#include <optional>

namespace {

using ddb_testing::DbTest;
using ddb_testing::Take;

// Builds the compiler source of a small model. An empty companion drops the whole companion line
// instead of naming an empty file. The attributes text must bring its own two-space indent and
// line ends, because it is appended unchanged under the attributes key.
std::string Source(const std::string& companion, const std::string& attributes = "") {
  std::string s = "header: {version: \"T V:1.0.0\", format: 0x1600, model: Test Model-1}\n";
  if (!companion.empty())
    s += "companion: {name: \"" + companion + "\", version: \"C V:1.0.0\", format: 0x1600}\n";
  if (!attributes.empty()) s += "attributes:\n" + attributes;
  return s;
}

TEST_F(DbTest, OpensTheM640xeWithItsPolicy) {
  HANDLE printer = InstallM640xe();
  ASSERT_NE(printer, nullptr);
  // This has to be on disk before the printer is opened: the policy is loaded as part of
  // ddd_OpenForPrinter, and a handle opened without the file has a null policy.
  WriteFile(InDriverDir(u"M640XE.cfg"),
            "[Vorn_Color_Laser_M640xe]\nduplex.enforced=1\nbanner.display=hide\n");

  DescriptionDb* db = ddd_OpenForPrinter(printer);
  ASSERT_NE(db, nullptr);
  ASSERT_NE(db->policy, nullptr);
  WORD flags = 0;
  EXPECT_TRUE(pol_GetItemState(DDMID_DUPLEX, db->policy, &flags));
  EXPECT_EQ(flags, POL_FLAG_ENFORCED);
  EXPECT_TRUE(pol_GetItemState(DDMID_COVER_SHEET, db->policy, &flags));
  EXPECT_EQ(flags, POL_FLAG_HIDE);

  WORD status = 0xFF;
  EXPECT_EQ(Take(ddd_GetModelName(db, &status)), u"Vorn Color Laser M640xe");
  EXPECT_EQ(status, DDB_OK);
  EXPECT_EQ(Take(pol_GetPolicyPath(db)), InDriverDir(u"M640XE.cfg"));
  EXPECT_EQ(ddd_GetMaxCopies(db), 999);
  EXPECT_EQ(ddd_GetColorClass(db), 2);
  EXPECT_EQ(ddd_QueryColorClass(db), 2);
  EXPECT_EQ(ddd_GetOsSwitch(db), 1);
  // Takes the model file, not the handle. The answer 1 is also what a model without the attribute
  // gives, as the table in ModelAttributes shows.
  EXPECT_EQ(ddd_GetFaxCapability(db->model), 1);
  EXPECT_TRUE(ddd_CloseDb(db));
}

TEST_F(DbTest, NoPolicyFileIsNoFailure) {
  HANDLE printer = InstallM640xe();
  DescriptionDb* db = ddd_OpenForPrinter(printer);
  ASSERT_NE(db, nullptr);
  // The null pointer is the only sign of the missing policy, since the open itself succeeds. Code
  // holding a handle therefore has to test policy before following it.
  EXPECT_EQ(db->policy, nullptr);
  EXPECT_NE(db->model->loaded, nullptr);
  EXPECT_NE(db->companion->loaded, nullptr);
  EXPECT_TRUE(ddd_CloseDb(db));
}

TEST_F(DbTest, OpeningFails) {
  EXPECT_EQ(ddd_OpenForPrinter(nullptr), nullptr);
  EXPECT_EQ(ddd_GetDataFilePath(nullptr), nullptr);
  // The data file must carry the extension DDD.
  HANDLE wrongName = InstallPrinter(u"Wrong name", ddb_testing::kBuiltModules / "M640XE.DDD",
                                    u"M640XE.BIN", {ddb_testing::kBuiltModules / "M640XE.DDC"});
  // Looking up the path does not judge the extension: the .BIN path comes back, and it is the open
  // below that turns it down.
  EXPECT_EQ(Take(ddd_GetDataFilePath(wrongName)), InDriverDir(u"M640XE.BIN"));
  EXPECT_EQ(ddd_OpenForPrinter(wrongName), nullptr);
  // A companion that is missing.
  HANDLE noCompanion =
      InstallPrinter(u"No companion", ddb_testing::kBuiltModules / "M640XE.DDD", u"OTHER.DDD", {});
  // Installing the first printer put M640XE.DDC into the driver directory that both printers
  // share. Without this delete, OTHER.DDD would find the companion there and the case would test
  // nothing.
  DeleteFileW(InDriverDir(u"M640XE.DDC").c_str());
  EXPECT_EQ(ddd_OpenForPrinter(noCompanion), nullptr);
  EXPECT_FALSE(ddd_CloseDb(nullptr));
  ddd_FreeDb(nullptr);
}

TEST_F(DbTest, CloneSharesTheFilesWithItsOwnCursor) {
  DescriptionDb* db = ddd_OpenForPrinter(InstallM640xe());
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(ddd_CloneDescriptionDb(nullptr, db->companion), nullptr);
  EXPECT_EQ(ddd_CloneDescriptionDb(db->model, nullptr), nullptr);
  DescriptionDb* clone = ddd_CloneDescriptionDb(db->model, db->companion);
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone->model, db->model);
  EXPECT_EQ(clone->model->data, db->model->data);
  EXPECT_EQ(clone->companion->data, db->companion->data);
  // A clone is handed the two files and no policy, so its policy pointer is null.
  EXPECT_EQ(clone->policy, nullptr);

  // The two files are set to different positions over the same bytes. If the clone shared its
  // owner's cursor, the second seek would leave 7 where 100 is expected below.
  ASSERT_EQ(ddd_Seek(db->model, DDD_SEEK_SET, 100), DDD_OK);
  ASSERT_EQ(ddd_Seek(clone->model, DDD_SEEK_SET, 7), DDD_OK);
  EXPECT_EQ(db->model->cursor, 100u);
  WORD status = 0;
  EXPECT_EQ(Take(ddd_GetModelName(clone, &status)), u"Vorn Color Laser M640xe");

  // Freeing the clone leaves the files open for their owner.
  ddd_FreeDb(clone);
  EXPECT_EQ(Take(ddd_GetModelName(db, &status)), u"Vorn Color Laser M640xe");
  EXPECT_TRUE(ddd_CloseDb(db));
}

// The policy name is the companion name with whatever follows its last dot replaced by cfg:
// A.B.DDC gives A.B.cfg, and TRAIL. does not get a second dot. A name without a dot has the
// extension appended. With no companion in the header there is no path, yet the printer still
// opens.
TEST_F(DbTest, PolicyPathFollowsTheCompanionName) {
  const struct {
    const char* companion;
    std::optional<std::u16string> policy;
    // clang-format off
  } cases[] = {
      {"TEST.DDC", u"TEST.cfg"},
      {"A.B.DDC", u"A.B.cfg"},
      {"NODOT", u"NODOT.cfg"},
      {"TRAIL.", u"TRAIL.cfg"},
      {"", std::nullopt},
  };
  // clang-format on
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.companion);
    // Each case installs under its own name, Printer A, Printer B and so on, so no case meets the
    // printer of the one before.
    const std::u16string name = u"Printer " + std::u16string(1, char16_t(u'A' + n++));
    DescriptionDb* db = ddd_OpenForPrinter(InstallCompiled(name, Source(c.companion)));
    ASSERT_NE(db, nullptr);
    LPWSTR path = pol_GetPolicyPath(db);
    if (c.policy) {
      EXPECT_EQ(Take(path), InDriverDir(*c.policy));
    } else {
      EXPECT_EQ(path, nullptr);
    }
    ddd_CloseDb(db);
  }
  EXPECT_EQ(pol_GetPolicyPath(nullptr), nullptr);
}

TEST_F(DbTest, PolicySectionOfACompiledModel) {
  HANDLE printer = InstallCompiled(u"Compiled", Source("TEST.DDC"));
  WriteFile(InDriverDir(u"TEST.cfg"),
            "[Test_Model_1]\nSECURE_PRINT=1\n[default]\nduplex.enforced=0\n");
  DescriptionDb* db = ddd_OpenForPrinter(printer);
  ASSERT_NE(db, nullptr);
  WORD flags = 0;
  // The section is matched to the model name Test Model-1 with both its space and its hyphen
  // written as underscores. SECURE_PRINT in that section gives the job type item a state.
  EXPECT_TRUE(pol_GetItemState(DDMID_JOB_TYPE, db->policy, &flags));
  // The duplex.enforced=0 line under [default] leaves the duplex item without a state, so flags is
  // not looked at here.
  EXPECT_FALSE(pol_GetItemState(DDMID_DUPLEX, db->policy, &flags));
  EXPECT_TRUE(ddd_CloseDb(db));
}

TEST_F(DbTest, ModelAttributes) {
  const struct {
    const char* attributes;
    WORD copies;
    SHORT colorClass;
    SHORT osSwitch;
    SHORT fax;
  } cases[] = {
      {"  max_copies: 250\n  colour_class: 2\n  os_switch: 1\n  fax_capability: 1\n", 250, 2, 1, 2},
      {"  colour_class: 1\n  os_switch: 0\n  fax_capability: 0\n", 0, 1, 0, 1},
      {"  colour_class: 7\n  os_switch: 255\n  fax_capability: 9\n", 0, 1, 255, 0},
      {"  colour_class: 0\n", 0, -1, 0, 1},
      {"", 0, -1, 0, 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    const std::u16string name = u"Printer " + std::u16string(1, char16_t(u'A' + n++));
    DescriptionDb* db = ddd_OpenForPrinter(InstallCompiled(name, Source("TEST.DDC", c.attributes)));
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(ddd_GetMaxCopies(db), c.copies);
    // 2 and 1 come back as they are, 7 is read as 1, and both 0 and an absent attribute give -1.
    EXPECT_EQ(ddd_GetColorClass(db), c.colorClass);
    // The stored number is passed through without a range check, 255 included; an absent attribute
    // gives 0.
    EXPECT_EQ(ddd_GetOsSwitch(db), c.osSwitch);
    // The answer is not the stored number: 1 becomes 2, 0 or an absent attribute becomes 1, and
    // the unknown value 9 becomes 0.
    EXPECT_EQ(ddd_GetFaxCapability(db->model), c.fax);
    ddd_CloseDb(db);
  }
  // Without a handle the OS switch is -1, which differs from the 0 of a model that lacks the
  // attribute. Fax capability gives 1 in both situations.
  EXPECT_EQ(ddd_GetMaxCopies(nullptr), 0);
  EXPECT_EQ(ddd_GetColorClass(nullptr), -1);
  EXPECT_EQ(ddd_GetOsSwitch(nullptr), -1);
  EXPECT_EQ(ddd_GetFaxCapability(nullptr), 1);
}

TEST_F(DbTest, OsFeatureTable) {
  constexpr DWORD kCommon = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES |
                            DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX |
                            DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE;
  // These bits need both the model's os_switch and a recent enough system: NT 5.1 and 9x 4.10 get
  // them, while NT 4 and 9x 4.0 go without even when the switch is on.
  constexpr DWORD kSwitched = DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;
  const struct {
    const char* name;
    DWORD platform;
    DWORD major;
    DWORD minor;
    int osSwitch;
    std::optional<DWORD> bits;  // none: no column for this OS
  } cases[] = {
      {"NT 5.1, switch on", VER_PLATFORM_WIN32_NT, 5, 1, 1, kCommon | DM_FORMNAME | kSwitched},
      {"NT 10, switch on", VER_PLATFORM_WIN32_NT, 10, 0, 1, kCommon | DM_FORMNAME | kSwitched},
      {"NT 5.1, switch off", VER_PLATFORM_WIN32_NT, 5, 1, 0, kCommon | DM_FORMNAME},
      {"NT 4 has no OS feature flag", VER_PLATFORM_WIN32_NT, 4, 0, 1, kCommon | DM_FORMNAME},
      {"9x 4.10, switch on", VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1, kCommon | kSwitched},
      {"9x 4.0", VER_PLATFORM_WIN32_WINDOWS, 4, 0, 1, kCommon},
      {"NT 3.51", VER_PLATFORM_WIN32_NT, 3, 51, 1, std::nullopt},
      {"Windows 3", VER_PLATFORM_WIN32_WINDOWS, 3, 10, 1, std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    version.dwPlatformId = c.platform;
    version.dwMajorVersion = c.major;
    version.dwMinorVersion = c.minor;
    // The version is replaced before the open, so the open and the queries after it all run under
    // the system of this case.
    ctl::SetOsVersion(version);
    const std::u16string name = u"Printer " + std::u16string(1, char16_t(u'A' + n++));
    DescriptionDb* db = ddd_OpenForPrinter(InstallCompiled(
        name, Source("TEST.DDC", "  os_switch: " + std::to_string(c.osSwitch) + "\n")));
    ASSERT_NE(db, nullptr);
    // Default and allowed fields are expected to be the same set for each system in the table.
    for (WORD mode : {DDB_OS_FIELDS_DEFAULT, DDB_OS_FIELDS_ALLOWED}) {
      DWORD bits = 0xDEAD;
      EXPECT_EQ(ddd_GetOsFeatureBits(db, &bits, mode), c.bits.has_value());
      if (c.bits) {
        EXPECT_EQ(bits, *c.bits) << mode;
      }
    }
    // A null output is refused even on systems that have a column.
    EXPECT_FALSE(ddd_GetOsFeatureBits(db, nullptr, DDB_OS_FIELDS_DEFAULT));
    ddd_CloseDb(db);
  }
}

TEST(DbPaperSizes, ToleranceOfOneMillimetre) {
  const struct {
    // Sizes are in tenths of a millimetre, A4 being 2100 by 2970, so one millimetre is 10 units. A
    // difference of exactly 10 still matches (2100 and 2110); 11 does not (2100 and 2111).
    LONG w1, l1, w2, l2;
    BOOL match;
    // clang-format off
  } cases[] = {
      {2100, 2970, 2100, 2970, TRUE},   {2100, 2970, 2970, 2100, TRUE},   // A4 and A4 turned
      {2100, 2970, 2110, 2980, TRUE},   {2100, 2970, 2090, 2960, TRUE},   // 1 mm each way
      {2100, 2970, 2111, 2970, FALSE},  {2100, 2970, 2100, 2981, FALSE},  // just over
      {2970, 2100, 2980, 2110, TRUE},   {2970, 2100, 2100, 2970, TRUE},   // landscape
      {2000, 2000, 2000, 2005, TRUE},   {2000, 2000, 2005, 2000, TRUE},   // squares cross
      {2000, 2000, 1990, 2011, FALSE},  {0, 0, 0, 0, TRUE},
      {2159, 2794, 2100, 2970, FALSE},  // letter is no A4
  };
  // clang-format on
  for (const auto& c : cases) {
    // A turned sheet counts as the same size: 2100x2970 against 2970x2100 is 870 off side by side,
    // but 0 off when width is compared with length.
    EXPECT_EQ(ddd_SizesMatch(c.w1, c.l1, c.w2, c.l2), c.match)
        << c.w1 << "x" << c.l1 << " " << c.w2 << "x" << c.l2;
  }
}

TEST(DbPaperSizes, UserPaperCodesAndSlots) {
  // The codes form two runs: 262 to 266 are slots 0 to 4, and 287 to 301 are slots 5 to 19. In the
  // first run the code is 262 + slot, in the second 282 + slot, so 300 is slot 18. The codes 267
  // to 286 between them belong to no slot.
  const struct {
    WORD code;
    INT slot;
  } codes[] = {{261, -1}, {262, 0},  {266, 4},  {267, -1}, {286, -1}, {287, 5},
               {300, 18}, {301, 19}, {302, -1}, {256, -1}, {0, -1}};
  for (const auto& c : codes) {
    EXPECT_EQ(dm_UserPaperSlotFromCode(c.code), c.slot) << c.code;
    EXPECT_EQ(dm_IsUserPaperCode(c.code), c.slot >= 0) << c.code;
    // Only codes with a slot can make the round trip; the others all fall together on -1.
    if (c.slot >= 0) {
      EXPECT_EQ(dm_UserPaperCodeFromSlot(c.slot), c.code);
    }
  }
  EXPECT_EQ(dm_UserPaperCodeFromSlot(4), 266);
  EXPECT_EQ(dm_UserPaperCodeFromSlot(5), 287);
  EXPECT_EQ(dm_UserPaperCodeFromSlot(20), -1);
  EXPECT_EQ(dm_UserPaperCodeFromSlot(-1), -1);
  const struct {
    WORD ddmid;
    BOOL size;
  } ids[] = {{5888, FALSE},
             {DDMID_FIRST_USER_PAPER_WIDTH, TRUE},
             {5908, TRUE},
             {DDMID_FIRST_USER_PAPER_LENGTH, TRUE},
             {DDMID_LAST_USER_PAPER_LENGTH, TRUE},
             {DDMID_FIRST_USER_PAPER_NAME, FALSE}};
  // Width and length ids count as sizes, while a name id of the same user papers does not.
  for (const auto& c : ids) EXPECT_EQ(dm_IsUserPaperSizeId(c.ddmid), c.size) << c.ddmid;
}

TEST(DbPaperSizes, FreeingAChoiceName) {
  // Copies just the first 2 characters and terminates them, so the name is A4 and not the whole
  // literal.
  PaperChoice choice{9, 2100, 2970, ddd_DupText(u"A4 paper", 2)};
  ASSERT_NE(choice.name, nullptr);
  EXPECT_EQ(std::u16string(choice.name), u"A4");
  ddd_FreePaperChoiceName(&choice);
  EXPECT_EQ(choice.name, nullptr);
  // The first call set the name to null, so freeing the same choice twice is allowed, as is a null
  // choice.
  ddd_FreePaperChoiceName(&choice);
  ddd_FreePaperChoiceName(nullptr);
  const struct {
    WORD in;
    WORD out;
  } statuses[] = {{DDD_OK, DDB_OK},
                  {DDD_FAILED, DDB_FAILED},
                  {DDD_NOT_FOUND, DDB_NOT_FOUND},
                  {DDD_NO_MEMORY, DDB_NO_MEMORY},
                  {DDD_BAD_VERSION, DDB_FAILED}};
  // DDD_BAD_VERSION has no counterpart among these DDB codes and is folded into DDB_FAILED; the
  // other four map one to one.
  for (const auto& s : statuses) EXPECT_EQ(ddd_DbStatus(s.in), s.out) << s.in;
}

}  // namespace
