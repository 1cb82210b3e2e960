// Applying a policy: defaults replaced in their slots, enforced values
// written into real settings through the settings manager, the trace mask
// read again when a policy is loaded.
#include "stores/pol.h"

#include "ddmid.h"
#include "driver_fixture.h"

#include <initializer_list>
#include <map>
#include <string>

namespace {

using pcltest::kDriverDir;

// Checks a policy from its file to the settings it changes. Load writes ini text and parses it
// into a CustomPolicy, pol_ApplyPolicy writes the policy's values through the settings manager,
// and Set and Get reach the same settings from the test's side. The manager therefore has to be
// loaded before a setting is touched. pol_ApplyDefault is tested without the fixture, since it
// only replaces a value in a slot that the caller passes. A loaded policy belongs to the caller
// and goes back through pol_FreePolicy.
const std::u16string kPolicyFile = std::u16string(kDriverDir) + u"\\TEST.cfg";
constexpr const WCHAR* kModel1 = u"Model 1";

class PolicyStoreTest : public pcltest::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // The real settings manager, under the name the host's resources give.
    Install("setstore", u"teststore.dll");
    // The module must be installed and the host loaded before dm_LoadStore, which finds the
    // manager by way of the host's resources.
    LoadHost();
    ASSERT_TRUE(dm_LoadStore(host_));
  }
  void TearDown() override {
    // The manager is unloaded while the host that the base fixture takes down is still there.
    dm_UnloadStore();
    DriverTest::TearDown();
  }

  // Overwrites the same file each time, so only the latest text is in force. The result may be
  // null and otherwise has to be freed by the caller.
  CustomPolicy* Load(const std::string& ini) {
    WriteFile(kPolicyFile, ini);
    return pol_LoadPolicy(kModel1, kPolicyFile.c_str());
  }

  // Reads the setting first just to learn its type and size, then writes the new value with them.
  // Callers can therefore set a field by number without knowing its width.
  void Set(WORD ddmid, ULONGLONG value) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    ASSERT_EQ(dm_GetValue(ddmid, &settings_, &printer_, &type, &size, &slot), DMA_STATUS_OK)
        << ddmid;
    ASSERT_EQ(dm_SetValue(ddmid, &settings_, &printer_, type, size, &value), DMA_STATUS_OK)
        << ddmid;
  }
  ULONGLONG Get(WORD ddmid) {
    WORD type = 0;
    LONG size = 0;
    // Starting at 0 keeps the upper bytes clear if the setting is narrower than the slot.
    ULONGLONG slot = 0;
    EXPECT_EQ(dm_GetValue(ddmid, &settings_, &printer_, &type, &size, &slot), DMA_STATUS_OK)
        << ddmid;
    return slot;
  }

  SettingsBuffer settings_{};
  PrinterData printer_{};
};

TEST_F(PolicyStoreTest, EnforcedValuesAreWritten) {
  // Every case starts from these settings.
  const std::map<WORD, ULONGLONG> initial = {{16, 1},   {270, 0}, {1295, 1}, {320, 0}, {334, 0},
                                             {5153, 0}, {341, 0}, {332, 0},  {292, 1}};
  struct Case {
    const char* name;
    const char* ini;
    // Lists just the settings that should differ from the start. Policy numbers are not setting
    // values: enforced duplex 1 puts 2 into setting 16. 4294967297 is 2^32 + 1 and would turn into
    // a valid 1 if cut to 32 bits, so it must write nothing.
    std::map<WORD, ULONGLONG> changed;
  };
  // clang-format off
  const Case cases[] = {
      {"a default leaves settings alone", "[default]\nduplex.default=1\n", {}},
      {"enforced duplex 1 is dmDuplex 2", "[default]\nduplex.enforced=1\n", {{16, 2}}},
      {"staple 9 is written as 10", "[default]\nstaple.enforced=9\n", {{320, 10}}},
      {"staple 10 is written as 9", "[default]\nstaple.enforced=10\n", {{320, 9}}},
      {"font substitution maps backwards", "[default]\nfont_subst.enforced=0\n", {{292, 2}}},
      {"monochrome plain key wins over the colour item",
       "[default]\nColorMode.enforced=color\nMONOCOLOR_PRINT=1\n",
       {{270, 1}, {1295, 0}}},
      {"colour item alone", "[default]\nColorMode.enforced=color\nMONOCOLOR_PRINT=0\n", {{270, 2}}},
      {"secure print plain key", "[default]\nJobType.enforced=box_print\nSECURE_PRINT=1\n", {{334, 1}}},
      {"special key", "[default]\nUSE_SPECIAL1=1\n", {{5153, 1}}},
      {"display alone writes nothing", "[default]\nJobType.display=dimout\n", {}},
      {"unmapped and overflowing values write nothing",
       "[default]\npunch.enforced=4294967297\nbanner.enforced=3\nduplex.enforced=NODATA\n",
       {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [ddmid, value] : initial) Set(ddmid, value);
    CustomPolicy* policy = Load(c.ini);
    ASSERT_NE(policy, nullptr);
    // Returns TRUE even for a policy that ends up writing nothing.
    EXPECT_TRUE(pol_ApplyPolicy(policy, &settings_, &printer_, POL_MODE_ENFORCED));
    for (const auto& [ddmid, value] : initial) {
      auto changed = c.changed.find(ddmid);
      // Settings the case doesn't name must still have their starting value, which catches writes
      // to the wrong place.
      EXPECT_EQ(Get(ddmid), changed != c.changed.end() ? changed->second : value) << ddmid;
    }
    pol_FreePolicy(policy);
  }
}

TEST_F(PolicyStoreTest, DefaultModeWritesDefaultsToo) {
  Set(DDMID_DUPLEX, 1);
  CustomPolicy* policy = Load("[default]\nduplex.default=2\n");
  ASSERT_NE(policy, nullptr);
  EXPECT_TRUE(pol_ApplyPolicy(policy, &settings_, &printer_, POL_MODE_DEFAULT));
  // Policy value 2 becomes 3 in the setting, the same step of one as for enforced duplex. In
  // enforced mode this default would have been left out.
  EXPECT_EQ(Get(DDMID_DUPLEX), 3u);
  pol_FreePolicy(policy);
  EXPECT_FALSE(pol_ApplyPolicy(nullptr, &settings_, &printer_, POL_MODE_ENFORCED));
}

TEST_F(PolicyStoreTest, WriteValueSkipsTextsAndUnknownSettings) {
  // The number goes in as given: 2 is read back as 2, with no conversion from policy values.
  EXPECT_TRUE(pol_WriteValue(DDMID_COVER_SHEET, &settings_, &printer_, 2));
  EXPECT_EQ(Get(DDMID_COVER_SHEET), 2u);
  // dmFormName is a text: a number must not land in it.
  settings_.dmPublic.dmFormName[0] = u'A';
  // 0x42 is the letter B, so a write into the name would replace the A checked next.
  EXPECT_FALSE(pol_WriteValue(DDMID_FORM_NAME, &settings_, &printer_, 0x42));
  EXPECT_EQ(settings_.dmPublic.dmFormName[0], u'A');
  EXPECT_FALSE(pol_WriteValue(0xFFF0, &settings_, &printer_, 1));
}

// A policy loaded with its file reads the trace configuration again; a
// missing file is no policy and changes nothing.
TEST_F(PolicyStoreTest, LoadingReadsTheTraceMaskAgain) {
  EXPECT_FALSE(trc_IsEnabled());
  // Merely writing the trace configuration changes nothing yet. The failed load that follows must
  // not pick it up either.
  WriteFile(std::u16string(kDriverDir) + u"\\pxldrv.cfg", "[DEFAULT]\nLog=0x3\n");
  EXPECT_EQ(pol_LoadPolicy(kModel1, (std::u16string(kDriverDir) + u"\\MISSING.cfg").c_str()),
            nullptr);
  EXPECT_FALSE(trc_IsEnabled());
  // The section is named Model_1 while the model is "Model 1", so the space is matched by an
  // underscore.
  CustomPolicy* policy = Load("[Model_1]\nbanner.default=1\n");
  ASSERT_NE(policy, nullptr);
  EXPECT_TRUE(trc_IsEnabled());
  EXPECT_EQ(policy->itemCount, 1);
  pol_FreePolicy(policy);
  EXPECT_EQ(pol_LoadPolicy(nullptr, kPolicyFile.c_str()), nullptr);
  EXPECT_EQ(pol_LoadPolicy(kModel1, nullptr), nullptr);
  // A folder of that name is no policy file.
  CreateDirectoryW((std::u16string(kDriverDir) + u"\\DIR.cfg").c_str(), nullptr);
  EXPECT_EQ(pol_LoadPolicy(kModel1, (std::u16string(kDriverDir) + u"\\DIR.cfg").c_str()), nullptr);
}

TEST(PolicyDefault, StoredInTheDefaultsType) {
  // One item for each kind of flag. The enforced one also serves as a default, whereas the hidden
  // one affects display only and supplies no value.
  PolicyItem items[] = {
      {16, 1, POL_FLAG_DEFAULT}, {320, 9, POL_FLAG_ENFORCED}, {332, 0, POL_FLAG_HIDE}};
  PolicyPlainKey keys[] = {{POL_KEY_MONOCOLOR_PRINT, 1}};
  // The two counts must match the arrays. Both arrays are locals, so this policy must not go to
  // pol_FreePolicy.
  const CustomPolicy policy{3, 1, items, keys};
  // A recognisable pattern shows how much of the slot is written. The low four bytes are replaced
  // even for a BYTE or SHORT, and the upper four stay: staple 9 turns the slot into
  // 0xAAAAAAAA0000000A.
  constexpr ULONGLONG kBefore = 0xAAAAAAAABBBBBBBBull;
  const struct {
    WORD ddmid;
    WORD type;
    BOOL stored;
    ULONGLONG slot;
    // clang-format off
  } cases[] = {
      {DDMID_DUPLEX, VALTYPE_SHORT, TRUE, 0xAAAAAAAA00000002ull},
      {DDMID_STAPLE, VALTYPE_BYTE, TRUE, 0xAAAAAAAA0000000Aull},
      {DDMID_COLOR_MODE, VALTYPE_WORD, TRUE, 0xAAAAAAAA00000001ull},   // from the plain key
      {DDMID_GRAY_FLAG, VALTYPE_BOOL, TRUE, 0xAAAAAAAA00000000ull},  // from the plain key
      {DDMID_COVER_SHEET, VALTYPE_WORD, FALSE, kBefore},                 // display only
      {DDMID_PUNCH, VALTYPE_WORD, FALSE, kBefore},                 // no entry
      {DDMID_DUPLEX, VALTYPE_STRING, FALSE, kBefore},
      {DDMID_DUPLEX, VALTYPE_LOGFONT, FALSE, kBefore},
  };
  // clang-format on
  for (const auto& c : cases) {
    ULONGLONG slot = kBefore;
    // The type is an input that describes the slot. Duplex is refused as a string or LOGFONT,
    // although the same setting is stored as a SHORT.
    EXPECT_EQ(pol_ApplyDefault(c.ddmid, &policy, &slot, &c.type), c.stored)
        << c.ddmid << " type " << c.type;
    EXPECT_EQ(slot, c.slot) << c.ddmid << " type " << c.type;
  }
  ULONGLONG slot = kBefore;
  const WORD type = VALTYPE_WORD;
  EXPECT_FALSE(pol_ApplyDefault(DDMID_DUPLEX, nullptr, &slot, &type));
  EXPECT_FALSE(pol_ApplyDefault(DDMID_DUPLEX, &policy, nullptr, &type));
  EXPECT_FALSE(pol_ApplyDefault(DDMID_DUPLEX, &policy, &slot, nullptr));
  // None of the three refused calls may have touched the slot.
  EXPECT_EQ(slot, kBefore);
}

}  // namespace
