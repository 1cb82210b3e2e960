// Saved-set keys and the paper-source tables.
#include "util/utl.h"

#include "ddmid.h"
#include "platform_test.h"

namespace {

using UtlKeysTest = vorn::testing::PlatformTest;

// Key numbers depend on the version passed in, so every row names one. Key 1281 gives
// DDMID_JOB_TICKET_SUPPORT under version 0 but DDMID_ZOOM_ON under 0x5002, while 0x121 gives 1832
// under both. A new row must carry the version whose numbering it means.
TEST_F(UtlKeysTest, MapsSavedSetKeysToSettings) {
  struct Case {
    WORD key;
    WORD version;
    WORD ddmid;  // 0: no setting
  };
  const Case cases[] = {
      {0x001, 0, DDMID_DEVICE_NAME},
      {0x019, 0, DDMID_DITHER_TYPE},
      {0x01A, 0, 0},
      {0x121, 0, 1832},
      {0x123, 0, DDMID_COLOR_ENGINE},
      {0x151, 0, DDMID_SAVE_FOLDER},
      {0x228, 0, DDMID_ACCOUNT_ID},
      {0x227, 0, 1857},
      {0x229, 0, 1861},
      {0x1C0, 0, 0},
      {0x1C1, 0, DDMID_ZOOM_ON},
      {0x320, 0, 0},
      {0x321, 0, 4353},
      {0x40D, 0, 456},
      {0x427, 0, 5159},
      {0x437, 0, 5175},
      {0x43E, 0, 5182},
      {0x441, 0, DDMID_ACCOUNT_PASSWORD},
      {0x443, 0, DDMID_USER_SCOPE_OVERRIDE},
      {0x502, 0, 0},
      {0x53D, 0, 6145},
      {0x587, 0, 6219},
      {0x5A0, 0, 0},
      {0x613, 0, DDMID_LAST_USER_PAPER_NAME},
      {0x1001, 0, 448},
      {0x100E, 0, DDMID_USER_MARGINS},
      {0x9001, 0, 0},
      {1281, 0x5002, DDMID_ZOOM_ON},
      {1330, 0x5002, 1330},
      {448, 0x5002, 448},
      {1331, 0x5002, DDMID_FIRST_USER_PAPER_NAME},
      {0x121, 0x5002, 1832},
      {1281, 0, DDMID_JOB_TICKET_SUPPORT},
  };
  for (const Case& c : cases) {
    // The preset shows that a hit really writes the id: a lookup that returned true without
    // storing anything would leave 0xFFFF behind.
    WORD ddmid = 0xFFFF;
    const BOOL found = utl_ExportKeyToSettingId(c.key, &ddmid, c.version);
    if (c.ddmid == 0) {
      EXPECT_FALSE(found) << std::hex << c.key;
    } else {
      // Stops the test at a missing key, because ddmid would still hold the preset and the
      // comparison below would say nothing useful.
      ASSERT_TRUE(found) << std::hex << c.key;
      EXPECT_EQ(ddmid, c.ddmid) << std::hex << c.key;
    }
  }
}

TEST_F(UtlKeysTest, MapsSettingsBackToTheirFirstKey) {
  struct Case {
    WORD ddmid;
    WORD key;  // 0: no key
  };
  const Case cases[] = {{DDMID_SAVE_FOLDER, 0x151},
                        {DDMID_DEVICE_NAME, 0x001},
                        {DDMID_ACCOUNT_ID, 0x228},
                        {5159, 0x427},
                        {456, 0x40D},
                        {6219, 0x587},
                        {8211, 0x595},
                        {289, 0},
                        {5122, 0},
                        {DDMID_EXTENSION_XL_CLASS, 0x404},
                        {DDMID_LAST_USER_PAPER_NAME, 0x613}};
  for (const Case& c : cases) {
    WORD key = 0;
    const BOOL found = utl_SettingIdToExportKey(c.ddmid, &key);
    // found is a BOOL, so it is reduced to a bool before it is compared. Rows with key 0 expect
    // the lookup to fail.
    EXPECT_EQ(found != FALSE, c.key != 0) << c.ddmid;
    if (found) {
      EXPECT_EQ(key, c.key) << c.ddmid;
      WORD back = 0;
      // The way back uses version 0, because the keys in this table are in that numbering.
      ASSERT_TRUE(utl_ExportKeyToSettingId(key, &back, 0));
      EXPECT_EQ(back, c.ddmid);
    }
  }
}

// The five ids of a source lie 15 apart: source 257 gives 6148, 6163, 6178, 6193 and 6208. The ids
// do not simply follow the source number, since source 268 starts at 6155, only 7 higher for a
// source 11 higher.
TEST_F(UtlKeysTest, NamesTheSettingsOfEachPaperSource) {
  WORD ids[5] = {};
  ASSERT_TRUE(utl_GetTraySettingIds(257, ids));
  EXPECT_EQ(ids[0], 6148);
  EXPECT_EQ(ids[1], 6163);
  EXPECT_EQ(ids[2], 6178);
  EXPECT_EQ(ids[3], 6193);
  EXPECT_EQ(ids[4], 6208);
  ASSERT_TRUE(utl_GetTraySettingIds(268, ids));
  EXPECT_EQ(ids[0], 6155);
  EXPECT_FALSE(utl_GetTraySettingIds(4, ids));
  EXPECT_FALSE(utl_GetTraySettingIds(1, nullptr));

  WORD width = 0, length = 0;
  // The pair belongs to the source whose first id is passed in. For 6151 the width is 6151 + 45 =
  // 6196 and the length 6151 + 60 = 6211, which are the fourth and fifth places of the row.
  ASSERT_TRUE(utl_GetTraySettingPair(6151, &width, &length));
  EXPECT_EQ(width, 6196);
  EXPECT_EQ(length, 6211);
  // 6156 and 6144 lie on either side of the accepted first ids, one past 6155 and a little below
  // 6148.
  EXPECT_FALSE(utl_GetTraySettingPair(6156, &width, &length));
  EXPECT_FALSE(utl_GetTraySettingPair(6144, &width, &length));
}

}  // namespace
