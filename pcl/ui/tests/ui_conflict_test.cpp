// The edit that shows a setting tells how a range is shown: found on the
// paper page by its current key or any key, or not found.
#include "ui_fixture.h"

#include "ddmid.h"
#include "ui_conflict.h"

#include <gtest/gtest.h>

namespace {

using ui_testing::UiTest;

class SettingControlTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_FALSE(ctl::InstallModule("compstui", u"C:\\Windows\\System32", u"compstui.dll").empty());
    InstallPrinter(/*withUi=*/true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx");
  }
};

TEST_F(SettingControlTest, TheEditShowingASettingIsFoundOnThePage) {
  struct Row {
    const char* name;
    INT mode;
    WORD setting;
    WORD state;
  } const rows[] = {
      {"copies by its current key: a plain number", 0, DDMID_COPIES, 0},
      {"copies by any key", 1, DDMID_COPIES, 0},
      {"the paper size has a list, no edit", 1, DDMID_PAPER_SIZE, UI_RANGE_NO_EDIT},
      {"a setting the page does not show", 0, DDMID_ZOOM_PERCENT, UI_RANGE_NO_EDIT},
  };
  bool ran = false;
  OnDocumentSheet([&](HWND, HWND page) {
    ran = true;
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      WORD decimals = 99, state = 99;
      EXPECT_EQ(ui_FindSettingControl(page, r.mode, r.setting, &decimals, &state), 1);
      EXPECT_EQ(state, r.state);
      EXPECT_EQ(decimals, 0);
    }
    WORD decimals = 0;
    EXPECT_EQ(ui_FindSettingControl(page, 0, DDMID_COPIES, &decimals, nullptr), 0);
  });
  EXPECT_TRUE(ran);
  // Without a sheet nothing shows it.
  WORD decimals = 0, state = 0;
  EXPECT_EQ(ui_FindSettingControl(nullptr, 0, DDMID_COPIES, &decimals, &state), 1);
  EXPECT_EQ(state, UI_RANGE_NO_EDIT);
}

}  // namespace
