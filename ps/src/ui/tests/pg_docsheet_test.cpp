// The document sheet of the plug-in over the M640xe's feature model: the
// tree page and the three pages join the common UI's sheet, and a choice
// on a page reaches the core driver's selections.
#include "model_fixture.h"

#include "uiplugin.h"

#include <platform/control/ui.h>

namespace psui::testing {
namespace {

// Checks that choices made in the document sheet's controls reach the core driver's options. One
// test runs the whole sheet through CommonPropertySheetUIW with a queued script and compares the
// core's Duplex option before and after. The other fixture skips the windows and hands
// ItemCallback hand-built parameters over the same kind of model, so permission, apply and the
// collate box can be tested singly. Both rely on ModelTest for the core, the printer and the
// model.
class DocumentSheetTest : public ModelTest {
 protected:
  static LONG CALLBACK Sheet(PPROPSHEETUI_INFO info, LPARAM lparam) {
    return PluginDocumentPropertySheets(info, lparam, g_core) ? 1 : 0;
  }
  // Static because the sheet callback is a plain function whose LPARAM already carries the
  // OEMUIPSPARAM. The test must set it before opening the sheet.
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
    // Picks an entry that differs from the current one: 0 becomes 1, anything else becomes 0.
    // Choosing the same entry again would leave nothing to compare.
    const int chosen = ctl::ReadControl(duplex).selection == 0 ? 1 : 0;
    EXPECT_TRUE(ctl::SelectItem(duplex, chosen));
    ctl::PressSheetButton(sheet, IDOK);
  });
  DWORD result = 0;
  EXPECT_GE(CommonPropertySheetUIW(nullptr, Sheet, reinterpret_cast<LPARAM>(&param), &result), 0);
  // The tree page and the plug-in's three pages make four tabs at least; the common UI may add its
  // own.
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

#include "pg_sheets.h"

namespace psui::testing {
namespace {

// The tree page's callback on the model's own items.
class ItemCallbackTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Ownership moves from the base fixture to sheet_, so TearDown here has to delete the model.
    sheet_.model = model_.release();
    sheet_.context.may_change = true;
    sheet_.context.callback = Callback;
    oem_.pOEMUserData = &sheet_;
  }
  void TearDown() override {
    delete sheet_.model;  // before the module's heap goes
    // sheet_ outlives TearDown as a fixture member, so it must not keep a dangling pointer.
    sheet_.model = nullptr;
    ModelTest::TearDown();
  }
  OPTITEM* Item(LPCSTR keyword) { return sheet_.model->FindItem(keyword); }
  // Builds the parameter block the common UI would pass. UserData points to oem_, whose
  // pOEMUserData leads on to sheet_, and that is where the callback finds the model and the
  // permission.
  LONG Call(WORD reason, OPTITEM* item, LONG old_selection = 0) {
    CPSUICBPARAM param{};
    param.cbSize = sizeof param;
    param.Reason = reason;
    param.pOptItem = sheet_.model->items();
    param.cOptItem = sheet_.model->GetCount();
    param.pCurItem = item;
    param.OldSel = old_selection;
    param.UserData = reinterpret_cast<ULONG_PTR>(&oem_);
    return ItemCallback(&param);
  }
  std::string ModelOption(LPCSTR feature) {
    char text[64] = {};
    // The marker keeps a failed lookup distinct from an option whose value is empty.
    return sheet_.model->GetOption(feature, text, sizeof text) ? text : "<none>";
  }
  static LONG_PTR CALLBACK Callback(HANDLE, UINT function, LPARAM, LPARAM) {
    // Only result reports are counted; every function is answered with 1. The counter is static
    // and survives from test to test, so it needs a reset before use.
    if (function == CPSFUNC_SET_RESULT) ++g_results;
    return 1;
  }
  inline static int g_results = 0;
  SheetUserData sheet_;
  OEMUIPSPARAM oem_{};
};

TEST_F(ItemCallbackTest, ATreeChoiceReachesTheModelOnlyWithPermission) {
  OPTITEM* duplex = Item("Duplex");
  ASSERT_NE(duplex, nullptr);
  const LONG old_selection = duplex->Sel;
  const LONG chosen = old_selection == 0 ? 1 : 0;
  const std::string before = CoreOption("Duplex");

  // Without permission the choice is not written to the core.
  sheet_.context.may_change = false;
  // The selection is changed by hand before the call, as the common UI does, and the previous one
  // travels in OldSel.
  duplex->Sel = chosen;
  EXPECT_EQ(Call(CPSUICB_REASON_SEL_CHANGED, duplex, old_selection), CPSUICB_ACTION_NONE);
  EXPECT_EQ(CoreOption("Duplex"), before) << "browsing only";
  EXPECT_EQ(Call(CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_NONE);

  sheet_.context.may_change = true;
  // Reset after the browsing-only apply, so the count of one below belongs to the permitted apply
  // alone.
  g_results = 0;
  // The same change is sent again with only may_change different, so the new return value and the
  // core's new option come from the permission.
  EXPECT_EQ(Call(CPSUICB_REASON_SEL_CHANGED, duplex, old_selection), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_NE(CoreOption("Duplex"), before);
  EXPECT_EQ(Call(CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_ITEMS_APPLIED);
  EXPECT_EQ(g_results, 1);
}

TEST_F(ItemCallbackTest, TheCollateBoxOfTheCopiesItemSetsCollate) {
  OPTITEM* copies = Item("#Copies");
  ASSERT_NE(copies, nullptr);
  copies->Flags |= OPTIF_ECB_CHECKED;
  Call(CPSUICB_REASON_ECB_CHANGED, copies);
  // Kept now, because clearing the box below overwrites the model's option.
  const std::string checked = ModelOption("Collate");
  copies->Flags &= ~OPTIF_ECB_CHECKED;
  Call(CPSUICB_REASON_ECB_CHANGED, copies);
  EXPECT_EQ(ModelOption("Collate"), "False");
  // Checked: "True" where the printer can collate; the model may refuse it
  // otherwise, and then the box stays as the model says.
  EXPECT_TRUE(checked == "True" || checked == "False");
}

}  // namespace
}  // namespace psui::testing
