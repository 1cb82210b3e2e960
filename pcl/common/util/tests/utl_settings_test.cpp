// Settings buffers, groups and the value a setting takes effect with.
#include "ddmid.h"
#include "driver_fixture.h"

#include <vector>

namespace {

using pcltest::kDriverDir;

// Setting values come from a test store module rather than from the buffer: Put tells the store
// what to answer, and the functions under test read it through dm. The order in SetUp matters,
// because GetModuleHandleW finds only a module that dm_LoadStore has already brought in. The store
// is unloaded before the base class tears down.
class UtlSettingsTest : public pcltest::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    Install("pcl_teststore", u"teststore.dll");
    LoadHost();
    ASSERT_TRUE(dm_LoadStore(host_));
    // GetModuleHandleW takes no reference, so nothing is freed here, and put_ may be called only
    // while the store stays loaded.
    const HMODULE store =
        GetModuleHandleW((std::u16string(kDriverDir) + u"\\teststore.dll").c_str());
    ASSERT_NE(store, nullptr);
    put_ = reinterpret_cast<PutFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(store, "teststore_Put")));
    ASSERT_NE(put_, nullptr);
  }
  void TearDown() override {
    dm_UnloadStore();
    DriverTest::TearDown();
  }

  // The store answers ddmid with value (types: 2, 3 two bytes, 8 one byte,
  // 6 an offset into the settings, others four bytes).
  void Put(WORD ddmid, WORD type, ULONGLONG value) {
    // The size has to match the type, since it is handed to the store with the value. A text gets
    // 64 bytes, and its value is an offset instead of the text itself.
    const LONG size = type == 2 || type == 3 ? 2 : type == 8 ? 1 : type == 6 ? 64 : 4;
    put_(ddmid, type, size, value);
  }
  void Forget(WORD ddmid) { put_(ddmid, 0, 0, 0); }

  // The answer is 1 when the setting applies, 2 when it does not, and 3 when a setting it depends
  // on cannot be read.
  INT Applies(WORD ddmid) { return utl_CheckSettingApplies(ddmid, &settings_, nullptr); }

  using PutFn = void (*)(WORD, WORD, LONG, ULONGLONG);
  PutFn put_ = nullptr;
  SettingsBuffer settings_{};
  BYTE* raw_ = reinterpret_cast<BYTE*>(&settings_);
};

TEST_F(UtlSettingsTest, SettingsApplyByTheirGoverningSettings) {
  struct Case {
    WORD ddmid;
    ULONGLONG s270;
    ULONGLONG s271;
    ULONGLONG s293;
    INT answer;
  };
  const Case cases[] = {
      // Matching follows the colour-management method (2 driver, 4 printer).
      {DDMID_WHITE_POINT, 0, 0, 2, 1},
      {DDMID_WHITE_POINT, 0, 0, 4, 1},
      {DDMID_WHITE_POINT, 0, 0, 3, 2},
      {DDMID_PROFILE_TEXT_GRAPHICS, 0, 0, 1, 2},
      {1833, 1, 0, 4, 1},
      {DDMID_COLOR_ENGINE, 0, 0, 1, 2},
      {DDMID_COLOR_ENGINE, 1, 0, 2, 2},
      // The adjustments apply under every method; saturation not to gray.
      {DDMID_ADJUST_GROUPS, 0, 0, 1, 1},
      {DDMID_ADJUST_GROUPS, 1, 0, 3, 1},
      {DDMID_BRIGHTNESS + 3, 0, 0, 1, 1},
      {DDMID_CONTRAST, 1, 0, 1, 1},
      {DDMID_SATURATION, 0, 0, 1, 1},
      {DDMID_SATURATION, 0, 0, 2, 1},
      {DDMID_SATURATION + 2, 1, 0, 2, 2},
      {DDMID_FIRST_PACKED_BYTE, 0, 0, 0, 1},
      {1317, 1, 0, 0, 2},
      {DDMID_BLACK_PRINTING, 1, 0, 0, 1},
      {1318, 2, 0, 0, 2},
      {1307, 0, 0x108, 0, 1},
      {1307, 0, 0x109, 0, 2},
      {DDMID_PAPER_SIZE, 1, 1, 1, 1},
  };
  // All three governing settings are put again for every row, because the store keeps its values
  // and those of the row before could otherwise decide the answer.
  for (const Case& c : cases) {
    Put(DDMID_COLOR_MODE, 3, c.s270);
    Put(DDMID_COLOR_PROFILE, 3, c.s271);
    Put(DDMID_COLOR_MANAGEMENT, 3, c.s293);
    EXPECT_EQ(Applies(c.ddmid), c.answer) << c.ddmid;
  }
}

// Only settings that are needed for the decision are read. With 270 alone present, saturation
// still gets an answer, while those that also need 293 or 271 give 3.
TEST_F(UtlSettingsTest, UnreadableGoverningSettingGives3) {
  Put(DDMID_COLOR_MODE, 3, 0);
  EXPECT_EQ(Applies(DDMID_COLOR_ENGINE), 3);  // 293 is missing
  EXPECT_EQ(Applies(DDMID_SATURATION), 1);    // governed by 270 alone
  EXPECT_EQ(Applies(1307), 3);                // 271 is missing
  EXPECT_EQ(Applies(DDMID_FIRST_PACKED_BYTE), 1);
  EXPECT_EQ(Applies(DDMID_DRIVER_EXTRA), 1);  // governed by nothing: nothing is read
}

// A setting that does not apply is read as 0, but only as many low bits are cleared as its type is
// wide. For a two-byte type 0x12345 becomes 0x10000, and for a four-byte type the upper 32 bits
// stay. Callers must therefore look only at the width of the type.
TEST_F(UtlSettingsTest, EffectiveValueIsClearedAtItsWidth) {
  // With 270 at 1 and 293 at 3, the profile, saturation and white point do not apply, while
  // brightness and the adjustment groups do.
  Put(DDMID_COLOR_MODE, 3, 1);
  Put(DDMID_COLOR_MANAGEMENT, 3, 3);
  struct Case {
    WORD ddmid;
    WORD type;
    ULONGLONG stored;
    ULONGLONG effective;
  };
  const Case cases[] = {
      {DDMID_PROFILE_IMAGES, 5, 0x1234'5678'9ABC'DEF0, 0x1234'5678'0000'0000},  // 32 bits
      {DDMID_SATURATION, 2, 0x12345, 0x10000},                                  // 16 bits
      {DDMID_WHITE_POINT, 3, 0x12345, 0x10000},
      {DDMID_BRIGHTNESS, 2, 0x12345, 0x12345},  // applies: kept whole
      {DDMID_ADJUST_GROUPS, 5, 7, 7},
      {DDMID_FIRST_PACKED_BYTE, 5, 0xFFFFFFFF, 0},
      {1832, 6, 100, 0},  // a text: its address
  };
  for (const Case& c : cases) {
    Put(c.ddmid, c.type, c.stored);
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    // The result is 0 for cleared values too: it says that the value could be read, not that the
    // setting applies.
    ASSERT_EQ(utl_GetEffectiveValue(c.ddmid, &settings_, nullptr, &type, &size, &value), 0);
    EXPECT_EQ(value, c.effective) << c.ddmid;
  }
  Put(DDMID_COLOR_MODE, 3, 1);
  Put(DDMID_BLACK_PRINTING, 8, 0x1FF);
  EXPECT_EQ(utl_GetEffectiveInt(&settings_, nullptr, DDMID_BLACK_PRINTING, 8), 0x1FFu);
  // Black printing does not apply when 270 is 2. Its type is one byte wide, so 0x1FF loses its low
  // byte and 0x100 remains.
  Put(DDMID_COLOR_MODE, 3, 2);
  EXPECT_EQ(utl_GetEffectiveInt(&settings_, nullptr, DDMID_BLACK_PRINTING, 8), 0x100u);
}

// Some values are changed because of another setting even though they apply. Text as black reads
// as 0 at a print quality of 300 and keeps its 7 at 600. The XL class reads as 0x1010802 while
// storing in the printer is on.
TEST_F(UtlSettingsTest, DependentValuesAreCorrected) {
  Put(DDMID_TEXT_AS_BLACK, 5, 7);
  Put(DDMID_PRINT_QUALITY, 2, 300);
  EXPECT_EQ(utl_GetEffectiveInt(&settings_, nullptr, DDMID_TEXT_AS_BLACK, 5), 0u);
  Put(DDMID_PRINT_QUALITY, 2, 600);
  EXPECT_EQ(utl_GetEffectiveInt(&settings_, nullptr, DDMID_TEXT_AS_BLACK, 5), 7u);
  // A missing print quality leaves the value alone and is no failure, unlike a missing governing
  // setting, which gives 3.
  Forget(DDMID_PRINT_QUALITY);
  EXPECT_EQ(utl_GetEffectiveInt(&settings_, nullptr, DDMID_TEXT_AS_BLACK, 5), 7u);

  Put(DDMID_XL_CLASS, 5, 5);
  Put(DDMID_STORE_IN_PRINTER, 3, 1);
  EXPECT_EQ(utl_GetEffectiveInt(&settings_, nullptr, DDMID_XL_CLASS, 5), 0x1010802u);
  Put(DDMID_STORE_IN_PRINTER, 3, 0);
  EXPECT_EQ(utl_GetEffectiveInt(&settings_, nullptr, DDMID_XL_CLASS, 5), 5u);
}

TEST_F(UtlSettingsTest, FailuresAnswer3OrAllOnes) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  // Nothing has been put for 999, so the store has no value to give.
  EXPECT_EQ(utl_GetEffectiveValue(999, &settings_, nullptr, &type, &size, &value), 3);
  // The type pointer is null, and that is refused with the same answer.
  EXPECT_EQ(utl_GetEffectiveValue(DDMID_PAPER_SIZE, &settings_, nullptr, nullptr, &size, &value),
            3);
  Put(DDMID_PROFILE_TEXT_GRAPHICS, 5, 1);  // 293 cannot be read
  EXPECT_EQ(
      utl_GetEffectiveValue(DDMID_PROFILE_TEXT_GRAPHICS, &settings_, nullptr, &type, &size, &value),
      3);
  // This form has no room for a result code, so the failure is reported in the value itself, as
  // all ones.
  EXPECT_EQ(utl_GetEffectiveInt(&settings_, nullptr, DDMID_PROFILE_TEXT_GRAPHICS, 5), 0xFFFFFFFFu);
}

TEST_F(UtlSettingsTest, BuffersHaveTheSizeOfTheirKind) {
  // Kind 1 is the short buffer of 1532 bytes; kinds 0 and 2 have the full 5376.
  EXPECT_EQ(utl_SettingsSize(1), 1532u);
  EXPECT_EQ(utl_SettingsSize(0), 5376u);
  EXPECT_EQ(utl_SettingsSize(2), 5376u);
  auto* buffer = static_cast<BYTE*>(utl_AllocSettings(0));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(GlobalSize(buffer), 5376u);
  // The last byte of the full buffer serves as a marker. It shows that the copy reaches the end,
  // that clearing as kind 1 stops at 1532 bytes, and that clearing as kind 0 wipes everything.
  buffer[5375] = 7;
  std::vector<BYTE> copy(5376);
  utl_CopySettings(0, copy.data(), buffer);
  EXPECT_EQ(copy[5375], 7);
  utl_ClearSettings(1, copy.data());
  EXPECT_EQ(copy[5375], 7);  // beyond the DEVMODE
  utl_ClearSettings(0, copy.data());
  EXPECT_EQ(copy[5375], 0);
  GlobalFree(buffer);

  WORD kind = 9;
  // Groups run from 0 to 11, and each has a buffer kind: group 0 has kind 2, group 4 kind 0 and
  // group 11 kind 1. Group 12 is refused.
  ASSERT_TRUE(utl_GetGroupKind(0, &kind));
  EXPECT_EQ(kind, 2);
  ASSERT_TRUE(utl_GetGroupKind(4, &kind));
  EXPECT_EQ(kind, 0);
  ASSERT_TRUE(utl_GetGroupKind(11, &kind));
  EXPECT_EQ(kind, 1);
  EXPECT_FALSE(utl_GetGroupKind(12, &kind));

  // Positions in a group's catalogue rows; 0 past the end or the groups.
  const struct {
    // Both are signed so that the table can hold -1, which must give 0 just as a value past the
    // end does.
    INT group, position;
    WORD ddmid;
  } ids[] = {{0, 0, DDMID_OPTIONAL_TRAY},
             {0, 32, DDMID_LAST_PRINTER_OPTION},
             {0, 39, DDMID_REGION_FLAG},
             {0, 40, 0},
             {1, 12, 4622},
             {4, 19, DDMID_ICM_METHOD},
             {11, 97, 1890},
             {12, 0, 0},
             {-1, 0, 0},
             {3, -1, 0}};
  // There is no separate failure result, so 0 stands for no setting. Group 0 has 40 positions: 39
  // is the last one and 40 already gives 0.
  for (const auto& c : ids) {
    EXPECT_EQ(utl_GetGroupSettingId(c.group, c.position), c.ddmid) << c.group << "/" << c.position;
  }
}

}  // namespace
