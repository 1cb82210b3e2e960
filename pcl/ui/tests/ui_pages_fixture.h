// Fixture of the page and dialog tests: an M640xe printed through the real
// graphics library, a sheet session of the document or device sheet with
// the group table of its pages, and the road to run one of its group
// dialogs or sub-sheet pages under a script as the user would.
#pragma once

#include "ui_fixture.h"

#include "ddmid.h"
#include "pxl_reader.h"
#include "pages/pg_common.h"
#include "sheet/ui_exports.h"
#include "sheet/ui_session.h"

#include <platform/control/dialogs.h>
#include <platform/control/msgbox.h>
#include <platform/control/spool.h>
#include <platform/control/ui.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ui_testing {

class PagesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InstallPrinter(/*withUi=*/true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx");
    ASSERT_TRUE(ui_AddModelForms(printer_, db_));
  }
  void TearDown() override {
    ui_DestroySheetSession(&root_);
    UiTest::TearDown();
  }

  // A session of the sheet kind whose group table holds every page and
  // group of that sheet, as the sheet's start makes it.
  void OpenSession(INT sheetKind) {
    root_ = ui_CreateSheetSession(printer_, nullptr, 0);
    ASSERT_NE(root_, nullptr);
    session_ = root_->session;
    session_->db = ddd_OpenForPrinter(printer_);
    session_->permission = 1;
    session_->sheetMode = sheetKind == UI_SHEET_DEVICE ? UI_MODE_DEVICE : UI_MODE_DOCUMENT_APPLICATION;
    DWORD count = 0;
    const UiSheetPage* pages = ui_SheetPages(sheetKind, &count);
    for (DWORD i = 0; i < count; ++i) {
      const UiPageEntry* entry = pages[i].entry;
      records_.push_back({entry->index, entry->layout, entry->dialog});
      for (DWORD g = 0; g < entry->dialog->groupCount; ++g)
        records_.push_back(
            {entry->dialog->groups[g]->groupId, entry->dialog->groups[g]->layout, nullptr});
    }
    session_->groups = ui_CreateGroupState(records_.data(), static_cast<DWORD>(records_.size()));
    ASSERT_NE(session_->groups, nullptr);
  }

  // Runs a group dialog of the session under the script; its answer.
  INT_PTR RunGroupDialog(DWORD templateId, DLGPROC procedure,
                         const std::function<void(HWND)>& script) {
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) { script(dialog); });
    return DialogBoxParamW(utl_GetResourceModule(), MAKEINTRESOURCEW(templateId), nullptr,
                           procedure, reinterpret_cast<LPARAM>(root_));
  }

  // Shows pages of a sub-sheet of the session under the script (which
  // presses the sheet's buttons); the sheet's answer.
  INT_PTR RunSubSheet(const std::vector<std::pair<DWORD, DLGPROC>>& pages,
                      const std::function<void(HWND)>& script) {
    std::vector<HPROPSHEETPAGE> handles;
    for (const auto& [templateId, procedure] : pages) {
      PROPSHEETPAGEW page{};
      page.dwSize = sizeof page;
      page.hInstance = utl_GetResourceModule();
      page.pszTemplate = MAKEINTRESOURCEW(templateId);
      page.pfnDlgProc = procedure;
      page.lParam = reinterpret_cast<LPARAM>(root_);
      handles.push_back(CreatePropertySheetPageW(&page));
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_NOAPPLYNOW;
    header.pszCaption = u"Paper";
    header.nPages = static_cast<UINT>(handles.size());
    header.phpage = handles.data();
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) { script(sheet); });
    return PropertySheetW(&header);
  }

  // The printer's stored settings block.
  LONGLONG StoredSetting(WORD ddmid) {
    PrinterData data{};
    EXPECT_TRUE(pds_LoadPrinterData(printer_, &data, db_));
    LONGLONG value = -99999;
    EXPECT_TRUE(ui_ReadSetting(ddmid, nullptr, &data, &value)) << ddmid;
    return value;
  }
  std::u16string StoredText(WORD ddmid) {
    static PrinterData data{};
    EXPECT_TRUE(pds_LoadPrinterData(printer_, &data, db_));
    LPCWSTR text = ui_ReadText(ddmid, nullptr, &data);
    return text != nullptr ? std::u16string(text) : u"<none>";
  }

  std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const auto& call : ctl::MessageBoxCalls()) texts.push_back(call.text);
    return texts;
  }

  UiSettingsSnapshot* root_ = nullptr;
  UiSheetSession* session_ = nullptr;
  std::vector<UiSheetRecord> records_;
};

}  // namespace ui_testing
