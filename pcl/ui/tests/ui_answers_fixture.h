// The document sheet of an installed M640xe driven as a user drives it:
// opened on the printer's settings with some changed, played on by a
// script that finds controls by their text, and what OK handed back.
#pragma once

#include "ui_fixture.h"

#include <platform/control/msgbox.h>
#include <platform/control/ui.h>

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui_testing {

inline std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

// Fills `area` of a page with `colour`.
inline void Fill(HDC dc, const RECT& area, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

class SheetAnswersTest : public UiSheetTest {
 protected:
  struct Left {
    INT answer = 0;                            // DocumentPropertiesW's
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
    return DocumentSheetOn(input.get(), play);
  }
  // The same on the settings of a DEVMODE a document already holds.
  Left DocumentSheetOn(const SettingsBuffer* input, const std::function<void(HWND sheet)>& play) {
    std::vector<BYTE> in(reinterpret_cast<const BYTE*>(input),
                         reinterpret_cast<const BYTE*>(input) + SETTINGS_DEVMODE_SIZE);
    std::vector<BYTE> out(SETTINGS_DEVMODE_SIZE, 0);
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) { play(sheet); });
    std::u16string name = kPrinter;
    Left left;
    left.answer = DocumentPropertiesW(
        nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
        reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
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

  // On the printer sheet, the installed option of the line named `line`
  // takes `value`; the sheet is left with OK.
  void SetPrinterOption(const char16_t* line, const char16_t* value) {
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
      HWND page = ctl::CurrentSheetPage(sheet);
      HWND list = ctl::FindControl(page, 1046);
      const std::vector<std::u16string> lines = ctl::ReadControl(list).items;
      const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::u16string& l) {
        return l.starts_with(std::u16string(line) + u"\t");
      });
      ASSERT_NE(at, lines.end()) << Narrow(line);
      EXPECT_TRUE(ctl::SelectItem(list, static_cast<int>(at - lines.begin())));
      EXPECT_TRUE(ctl::SelectItemText(ctl::FindControl(page, 3742), value)) << Narrow(value);
      EXPECT_TRUE(ctl::PressSheetButton(sheet, IDOK));
    });
    ASSERT_TRUE(ShowPrinterProperties(printer_));
  }

  // The texts of the message boxes shown since the last clear.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const ctl::MessageBoxCall& call : ctl::MessageBoxCalls())
      texts.push_back(Narrow(call.text));
    return texts;
  }
};

}  // namespace ui_testing
