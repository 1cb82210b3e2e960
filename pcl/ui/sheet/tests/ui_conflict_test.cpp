// The edit that shows a setting tells how a range is shown: found on the
// paper page by its current key or any key, or not found.
#include "ui_fixture.h"

#include "ddmid.h"
#include "sheet/ui_conflict.h"
#include "sheet/ui_rules.h"
#include "sheet/ui_session.h"
#include "sheet/ui_snapshot.h"

#include <platform/control/msgbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {


using SettingControlTest = ui_testing::UiSheetTest;

TEST_F(SettingControlTest, TheEditShowingASettingIsFoundOnThePage) {
  struct Row {
    const char* name;
    // Passed straight to the lookup: 0 asks by the current key, 1 by any key.
    INT mode;
    WORD setting;
    WORD state;
  } const rows[] = {
      {"copies by its current key: a plain number", 0, DDMID_COPIES, 0},
      {"copies by any key", 1, DDMID_COPIES, 0},
      {"the paper size has a list, no edit", 1, DDMID_PAPER_SIZE, UI_RANGE_NO_EDIT},
      {"the zoom by its edit", 0, DDMID_ZOOM_PERCENT, 0},
      {"a setting the page does not show", 0, DDMID_STAMP_FONT_HEIGHT, UI_RANGE_NO_EDIT},
  };
  // Set inside the callback and checked after it, since a sheet that never opened would skip every
  // expectation in there and still pass.
  bool ran = false;
  OnDocumentSheet([&](HWND, HWND page) {
    ran = true;
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      // Both start at 99, a value no row expects, so a call that leaves either one unwritten fails
      // the comparisons below.
      WORD decimals = 99, state = 99;
      // The return value is 1 even for the rows without an edit; only the state tells found from
      // not found.
      EXPECT_EQ(ui_FindSettingControl(page, r.mode, r.setting, &decimals, &state), 1);
      EXPECT_EQ(state, r.state);
      EXPECT_EQ(decimals, 0);
    }
    WORD decimals = 0;
    // The same lookup as the first row, but with no place for the state, returns 0 instead of 1.
    EXPECT_EQ(ui_FindSettingControl(page, 0, DDMID_COPIES, &decimals, nullptr), 0);
  });
  EXPECT_TRUE(ran);
  // Without a sheet nothing shows it.
  WORD decimals = 0, state = 0;
  EXPECT_EQ(ui_FindSettingControl(nullptr, 0, DDMID_COPIES, &decimals, &state), 1);
  EXPECT_EQ(state, UI_RANGE_NO_EDIT);
}

// A change made in a page: nothing for the value it has, changes made with
// a notice, finishing that follows the page's orientation, a question
// agreed or declined, and what the settings hold afterwards.
TEST_F(SettingControlTest, AChangeIsResolvedAsItsRulesSayAndStoredSo) {
  constexpr LONG kTray1 = 1, kBypass = 4, kEnvelope = 8, kPoster = 1;
  struct Row {
    const char* name;
    // Written in this order before the change. The rows share one pair of buffers, so a setting
    // not listed here keeps what earlier rows left: the agreed poster row ends with 321 at 0, and
    // the declined row has to set it to 1 again.
    std::initializer_list<std::pair<WORD, LONGLONG>> start;
    WORD setting;
    LONGLONG value;
    int boxAnswer;  // queued only where a box is expected
    // In these rows 3 goes with settings left as they were and 4 with a change that was stored.
    INT result;
    size_t boxes;
    // Ids that must be in the returned list; order and further ids are not checked. An empty list
    // here demands a null pointer.
    std::initializer_list<WORD> changed;
    std::initializer_list<std::pair<WORD, LONGLONG>> after;
  } const rows[] = {
      {"the value it has", {{16, 1}}, 16, 1, 0, 3, 0, {}, {{16, 1}}},
      {"envelopes move the source to the bypass tray, with a notice",
       {{265, kTray1}, {388, 0}, {16, 1}}, 388, kEnvelope, IDOK, 4, 1, {388, 265},
       {{388, kEnvelope}, {265, kBypass}}},
      {"landscape takes the finishing along", {{DDMID_ORIENTATION, 1}}, DDMID_ORIENTATION, 2, 0, 4,
       0, {DDMID_ORIENTATION, 267, 320, 341}, {{DDMID_ORIENTATION, 2}}},
      {"two pages per sheet end a poster, agreed", {{321, kPoster}, {295, 1}}, 295, 2, IDOK, 4, 1,
       {295, 321}, {{295, 2}, {321, 0}}},
      {"two pages per sheet end a poster, declined", {{321, kPoster}, {295, 1}}, 295, 2, IDCANCEL, 3,
       1, {}, {{295, 1}, {321, kPoster}}},
  };
  bool ran = false;
  OnDocumentSheet([&](HWND, HWND page) {
    ran = true;
    SettingsBuffer* settings = nullptr;
    PrinterData* printerData = nullptr;
    UiSheetSession* session = ui_GetSheetSession(page);
    // A failed ASSERT leaves only this callback, with the remaining rows not run.
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(ui_GetSheetBuffers(page, &settings, &printerData));
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      for (const auto& [ddmid, value] : r.start)
        ASSERT_TRUE(ui_WriteSetting(ddmid, settings, printerData, value)) << ddmid;
      // Drops the calls of the previous row, so the count below is for this row alone.
      ctl::ClearMessageBoxCalls();
      if (r.boxAnswer != 0) ctl::QueueMessageBoxAnswer(r.boxAnswer);
      WORD type = 0;
      LONG size = 0;
      ULONGLONG current = 0;
      // Only the type and size are used further on, as arguments for the check and the handler;
      // the current value is not compared.
      ASSERT_EQ(dm_GetValue(r.setting, settings, printerData, &type, &size, &current), DMA_STATUS_OK);
      ULONGLONG value = static_cast<ULONGLONG>(r.value);
      UiConflictState check{};
      // Has to run before the handler, which takes the state filled in here. It returns 0 for
      // conflicting values too, so a conflict shows only in what the handler does. For envelopes,
      // 388 goes from 0 to 8 while 265 is 1: one box appears, the result is 4, and 265 then reads
      // 4.
      ASSERT_EQ(ui_RunConstraintCheck(page, session->db, settings, printerData, r.setting, type,
                                      &value, &check),
                0);
      WORD* changed = nullptr;
      EXPECT_EQ(ui_HandleValueConflict(page, session->db, settings, printerData, r.setting, type,
                                       size, &value, &check, &changed),
                r.result);
      EXPECT_EQ(ctl::MessageBoxCalls().size(), r.boxes);
      std::vector<WORD> ids;
      // The list ends with a zero id, and a null list gives no ids.
      for (const WORD* id = changed; id != nullptr && *id != 0; ++id) ids.push_back(*id);
      for (WORD id : r.changed)
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "changed " << id;
      if (r.changed.size() == 0) {
        EXPECT_EQ(changed, nullptr);
      }
      // The list belongs to the caller, who releases it with GlobalFree.
      if (changed != nullptr) GlobalFree(changed);
      for (const auto& [ddmid, expected] : r.after) {
        // No row expects -1, so a read that stores nothing cannot match by chance.
        LONGLONG held = -1;
        EXPECT_TRUE(ui_ReadSetting(ddmid, settings, printerData, &held));
        EXPECT_EQ(held, expected) << ddmid;
      }
    }
  });
  EXPECT_TRUE(ran);
}

}  // namespace
