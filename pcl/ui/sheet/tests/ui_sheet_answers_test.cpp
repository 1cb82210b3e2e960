// The document and device sheets of an installed M640xe driven as a user
// drives them: controls found by their text and clicked, the sheet or the
// dialog left with OK or Cancel, and what that leaves behind read back (the
// settings OK hands back, the messages asked, the printer's forms and a job
// printed with them).
#include "ui_fixture.h"

#include "ddmid.h"
#include "sheet/ui_session.h"
#include "sheet/ui_snapshot.h"

#include <platform/control/msgbox.h>
#include <platform/control/ui.h>

#include <gmock/gmock.h>

#include <functional>
#include <string>

namespace {

using ui_testing::UiSheetTest;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class SheetAnswersTest : public UiSheetTest {
 protected:
  struct Left {
    INT answer = 0;                   // DocumentPropertiesW's
    std::unique_ptr<SettingsBuffer> settings;  // what OK handed back, with the extension
  };

  // Opens the document sheet on the printer's settings with `given` changed,
  // plays `play` on it (which leaves it as it likes; a sheet still open
  // afterwards is closed from its frame, as Cancel), and answers what the
  // sheet handed back.
  Left DocumentSheet(const std::vector<std::pair<WORD, LONGLONG>>& given,
                     const std::function<void(HWND sheet)>& play) {
    auto input = PrinterSettings();
    for (const auto& [setting, value] : given) Set(input.get(), setting, value);
    std::vector<BYTE> out(SETTINGS_DEVMODE_SIZE, 0);
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) { play(sheet); });
    std::u16string name = kPrinter;
    Left left;
    left.answer = DocumentPropertiesW(nullptr, printer_, name.data(),
                                      reinterpret_cast<DEVMODEW*>(out.data()),
                                      reinterpret_cast<DEVMODEW*>(input.get()),
                                      DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    left.settings = PrinterSettings();
    std::memcpy(left.settings.get(), out.data(), out.size());
    return left;
  }

  // The control of the window that shows text; fails the test when none.
  static HWND ByText(HWND window, const std::u16string& text) {
    HWND control = ctl::FindControlByText(window, text);
    EXPECT_NE(control, nullptr) << "no control shows \"" << Narrow(text) << "\"";
    return control;
  }

  // The texts of the message boxes shown since the last clear.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const ctl::MessageBoxCall& call : ctl::MessageBoxCalls()) texts.push_back(Narrow(call.text));
    return texts;
  }
};

// A zoomed 2 x 2 poster whose page does not fill its four sheets is a
// combination the sheet calls unusable: OK says so and leaves the sheet
// open on it, and only a sheet the user has put right hands its settings
// back.
TEST_F(SheetAnswersTest, AZoomedPosterThatDoesNotFitItsSheetsNeverLeavesTheSheet) {
  struct Row {
    const char* name;
    std::function<void(HWND page)> mend;  // what the user does after the refusal; null: nothing
    INT answer;
    LONGLONG zoomOn, zoom;
  };
  const Row rows[] = {
      {"left as it is, then closed", nullptr, IDCANCEL, 0, 100},
      {"zoom typed to fill the grid",
       [](HWND page) {
         HWND edit = ctl::FindControl(page, 1010);
         ASSERT_NE(edit, nullptr);
         EXPECT_TRUE(ctl::Focus(edit));
         EXPECT_TRUE(ctl::TypeText(edit, u"200"));
       },
       IDOK, 1, 200},
      {"zoom unticked", [](HWND page) { EXPECT_TRUE(ctl::Click(ByText(page, u"Zoom"))); }, IDOK, 0,
       100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ctl::ClearMessageBoxCalls();
    std::vector<std::string> atOk;
    const Left left = DocumentSheet({{DDMID_LAYOUT, 1}, {DDMID_POSTER_GRID, 0x0202}}, [&](HWND sheet) {
      HWND page = ctl::CurrentSheetPage(sheet);
      ASSERT_TRUE(ctl::Click(ByText(page, u"Zoom")));
      ctl::ClearMessageBoxCalls();
      ctl::PressSheetButton(sheet, IDOK);
      atOk = Boxes();
      if (!row.mend) return;
      page = ctl::CurrentSheetPage(sheet);
      ASSERT_NE(page, nullptr);
      row.mend(page);
      ctl::ClearMessageBoxCalls();
      ctl::PressSheetButton(sheet, IDOK);
      EXPECT_THAT(Boxes(), ::testing::IsEmpty()) << "a sheet put right closes without a word";
    });
    ASSERT_EQ(atOk.size(), 1u) << "OK tells why the sheet stays";
    EXPECT_THAT(atOk[0], ::testing::HasSubstr("Poster : 2 x 2"));
    EXPECT_EQ(left.answer, row.answer);
    if (left.answer != IDOK) continue;
    EXPECT_EQ(Get(left.settings.get(), DDMID_LAYOUT), 1);
    EXPECT_EQ(Get(left.settings.get(), DDMID_ZOOM_ON), row.zoomOn);
    if (row.zoomOn != 0) {
      EXPECT_EQ(Get(left.settings.get(), DDMID_ZOOM_PERCENT), row.zoom);
    }
  }
}

// The layout page's "Source..." opens the bypass tray's own settings. Only
// a change of them, taken with OK, asks whether the bypass tray should feed
// the job; Cancel changes nothing and asks nothing.
TEST_F(SheetAnswersTest, TheSourceDialogAsksForTheBypassTrayOnlyAfterItsSettingsChanged) {
  constexpr WORD kSource = 265, kBypassPaper = 388;
  constexpr LONGLONG kAuto = 7, kBypass = 4;
  struct Row {
    const char* name;
    const char16_t* paperType;  // chosen in the dialog; null: nothing touched
    const char16_t* leftWith;   // the dialog's button
    int answer;                 // the question's answer
    bool asked;
    LONGLONG source;
    bool paperChanged;
  };
  const Row rows[] = {
      {"Cancel, nothing touched", nullptr, u"Cancel", IDYES, false, kAuto, false},
      {"OK, nothing touched", nullptr, u"OK", IDYES, false, kAuto, false},
      {"Cancel after a change", u"Thick 1", u"Cancel", IDYES, false, kAuto, false},
      {"OK after a change, Yes", u"Thick 1", u"OK", IDYES, true, kBypass, true},
      {"OK after a change, No", u"Thick 1", u"OK", IDNO, true, kAuto, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> asked;
    LONGLONG paperBefore = -1;
    const Left left = DocumentSheet({{kSource, kAuto}}, [&](HWND sheet) {
      ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
      HWND page = ctl::CurrentSheetPage(sheet);
      SettingsBuffer* settings = nullptr;
      PrinterData* printerData = nullptr;
      ASSERT_TRUE(ui_GetSheetBuffers(page, &settings, &printerData));
      ASSERT_TRUE(ui_ReadSetting(kBypassPaper, settings, printerData, &paperBefore));
      bool opened = false;
      ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
        opened = true;
        if (row.paperType != nullptr) {
          EXPECT_TRUE(ctl::SelectItemText(ByText(dialog, u"Plain Paper"), row.paperType));
        }
        ctl::ClearMessageBoxCalls();
        // A question asked where none belongs takes its default, Yes.
        if (row.asked) ctl::QueueMessageBoxAnswer(row.answer);
        EXPECT_TRUE(ctl::Click(ByText(dialog, row.leftWith)));
      });
      ctl::ClearMessageBoxCalls();
      ASSERT_TRUE(ctl::Click(ByText(page, u"Source...")));
      EXPECT_TRUE(opened);
      asked = Boxes();
      ctl::PressSheetButton(sheet, IDOK);
    });
    ASSERT_EQ(left.answer, IDOK);
    EXPECT_EQ(asked.size(), row.asked ? 1u : 0u) << (asked.empty() ? "" : asked[0]);
    if (row.asked && !asked.empty()) {
      EXPECT_THAT(asked[0], ::testing::HasSubstr("Bypass Tray"));
    }
    EXPECT_EQ(Get(left.settings.get(), kSource), row.source);
    EXPECT_EQ(Get(left.settings.get(), kBypassPaper) != paperBefore, row.paperChanged);
  }
}

}  // namespace
