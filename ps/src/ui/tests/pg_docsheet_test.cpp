// The document sheet of the plug-in over the M640xe's feature model: the
// tree page and the three pages join the common UI's sheet, and a choice
// on a page reaches the core driver's selections.
#include "model_fixture.h"

#include "uiplugin.h"

#include <platform/control/ui.h>

namespace psui::testing {
namespace {

class DocumentSheetTest : public ModelTest {
 protected:
  static LONG CALLBACK Sheet(PPROPSHEETUI_INFO info, LPARAM lparam) {
    return PluginDocumentPropertySheets(info, lparam, g_core) ? 1 : 0;
  }
  inline static IPrintCoreUI2* g_core = nullptr;
};

TEST_F(DocumentSheetTest, PagesOverTheModelChangeTheCoresSelections) {
  g_core = core_;
  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  param.poemuiobj = &obj_;
  param.hPrinter = printer_;
  param.pPublicDM = reinterpret_cast<PDEVMODEW>(devmode_.data());
  const std::string before = CoreOption("Duplex");
  std::vector<std::u16string> tabs;
  std::vector<std::u16string> duplex_items;
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    tabs = ctl::ReadControl(GetDlgItem(sheet, ID_PSTABCONTROL)).items;
    HWND page = ctl::CurrentSheetPage(sheet);
    HWND duplex = GetDlgItem(page, 10913);
    duplex_items = ctl::ReadControl(duplex).items;
    const int chosen = ctl::ReadControl(duplex).selection == 0 ? 1 : 0;
    EXPECT_TRUE(ctl::SelectItem(duplex, chosen));
    ctl::PressSheetButton(sheet, IDOK);
  });
  DWORD result = 0;
  EXPECT_GE(CommonPropertySheetUIW(nullptr, Sheet, reinterpret_cast<LPARAM>(&param), &result), 0);
  ASSERT_GE(tabs.size(), 4u);
  EXPECT_NE(std::find(tabs.begin(), tabs.end(), u"Paperi/l\u00e4ht\u00f6"), tabs.end());
  EXPECT_NE(std::find(tabs.begin(), tabs.end(), u"Sommittelu"), tabs.end());
  EXPECT_NE(std::find(tabs.begin(), tabs.end(), u"Grafiikka"), tabs.end()) << "a colour printer";
  ASSERT_GE(duplex_items.size(), 2u);
  EXPECT_NE(CoreOption("Duplex"), before);
  EXPECT_EQ(param.pOEMUserData, nullptr);
}

}  // namespace
}  // namespace psui::testing
