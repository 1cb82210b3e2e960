// The icons of the options of the drop-down lists, chosen by the option's
// value and by the orientation of the page or of the sheet.
#include "ui_fixture.h"

#include "ddmid.h"
#include "controls/ui_picture_options.h"

#include <platform/win/controls.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {


using OptionPictureTest = ui_testing::UiSettingsTest;

// Each control number leads to one picture function, and that function turns an option's value and
// the current settings into an icon number, with 0 for no icon. The rows fix both halves, and the
// two lines after the loop fix a control that has no function.
TEST_F(OptionPictureTest, IconsFollowTheValueAndTheOrientationOfPageOrSheet) {
  struct Row {
    const char* name;
    INT control;
    LONGLONG option;
    std::initializer_list<std::pair<WORD, LONGLONG>> values;
    WORD icon;
  } const rows[] = {
      {"2-sided, 2 pages turn the sheet", 1012, 2,
       {{DDMID_ORIENTATION, 1}, {DDMID_PAGES_PER_SHEET, 2}, {DDMID_LAYOUT, 0}}, 2406},
      {"2-sided, 4 pages keep it", 1012, 2,
       {{DDMID_ORIENTATION, 1}, {DDMID_PAGES_PER_SHEET, 4}, {DDMID_LAYOUT, 0}}, 2355},
      {"2-sided in a booklet follows the page", 1012, 2,
       {{DDMID_ORIENTATION, 1}, {DDMID_PAGES_PER_SHEET, 2}, {DDMID_LAYOUT, 2}}, 2355},
      {"2-sided landscape, 8 pages turn it back", 1012, 3,
       {{DDMID_ORIENTATION, 2}, {DDMID_PAGES_PER_SHEET, 8}, {DDMID_LAYOUT, 0}}, 2356},
      {"2-sided, an unknown option", 1012, 9, {{DDMID_ORIENTATION, 1}}, 0},
      {"pages per sheet, landscape", 1351, 4, {{DDMID_ORIENTATION, 2}}, 2361},
      {"pages per sheet, portrait", 1351, 16, {{DDMID_ORIENTATION, 1}}, 2364},
      {"page order 0 has none", 1007, 0, {{DDMID_ORIENTATION, 1}}, 0},
      {"page order 2, landscape", 1007, 2, {{DDMID_ORIENTATION, 2}}, 2370},
      {"colour mode", 1615, 1, {}, 2377},
      {"colour mode of page 3", 1079, 2, {}, 2378},
      {"poster 3 x 3", 1476, 771, {}, 2380},
      {"poster of no grid", 1476, 5, {}, 0},
      {"setting 291", 1225, 5, {}, 2403},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // One settings buffer serves every row, so a value stays until a later row sets it again. The
    // unknown-option row sets only the orientation and still runs with the 8 pages per sheet of
    // the row before it.
    for (const auto& [ddmid, value] : r.values) Set(settings_.get(), ddmid, value);
    const UiOptionItem option{static_cast<ULONGLONG>(r.option), VALTYPE_WORD, nullptr, nullptr};
    // The lookup goes by control alone; the option comes in only at the call below.
    const UiOptionPictureFunction function = pg_OptionPictureFunction(r.control);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(pg_HasOptionPicture(r.control), 1);
    EXPECT_EQ(function(r.control, &option, settings_.get(), &printerData_), r.icon);
    // A missing option or missing settings must give 0 even in rows whose icon is not 0.
    EXPECT_EQ(function(r.control, nullptr, settings_.get(), &printerData_), 0);
    EXPECT_EQ(function(r.control, &option, nullptr, &printerData_), 0);
    // Every icon named is one the resource container holds.
    if (r.icon != 0) {
      // Number 0 is left out because it means no icon and names no resource.
      EXPECT_NE(LoadIconW(utl_GetResourceModule(), MAKEINTRESOURCEW(r.icon)), nullptr);
    }
  }
  // For a control without pictures the two queries must agree: 0 here and a null function below.
  EXPECT_EQ(pg_HasOptionPicture(1006), 0);
  EXPECT_EQ(pg_OptionPictureFunction(1006), nullptr);
}

}  // namespace
