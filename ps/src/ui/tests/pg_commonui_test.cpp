// The plug-in's part of the core driver's trees: met through the core's
// document sheet as a user would, and called by the core's two-call
// protocol on a device tree of the test's own.
#include "model_fixture.h"

#include "pg_commonui.h"
#include "uiplugin.h"

#include <platform/control/dialogs.h>
#include <platform/control/printui.h>
#include <platform/control/ui.h>

#include <algorithm>
#include <cstring>

namespace psui::testing {
namespace {



class CommonUiSheet : public UiPrinterTest {};

TEST_F(CommonUiSheet, DocumentTreeHasNoPluginItemAndAChangeReachesTheDevmode) {
  InstallPrinter();
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(pscore::testing::kPrinter), &printer, nullptr));
  const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
  ASSERT_GT(size, static_cast<LONG>(sizeof(DEVMODEW)));
  std::vector<BYTE> devmode(static_cast<size_t>(size), 0);
  std::vector<std::u16string> lines;
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    HWND page = ctl::CurrentSheetPage(sheet);
    lines = ctl::ReadControl(ctl::FindControl(page, pscore::testing::kTreeControl)).items;
    pscore::testing::PickTreeItem(page, u"2-Sided Printing");
    ctl::SelectItemText(ctl::FindControl(page, pscore::testing::kListControl), u"Short Edge");
    ctl::PressSheetButton(sheet, IDOK);
  });
  const LONG answer = DocumentPropertiesW(nullptr, printer, nullptr,
                                          reinterpret_cast<PDEVMODEW>(devmode.data()), nullptr,
                                          DM_OUT_BUFFER | DM_PROMPT);
  ClosePrinter(printer);
  EXPECT_EQ(answer, IDOK) << ctl::PsCoreProblem();
  ASSERT_FALSE(lines.empty());
  // The printer-function module names no user-size feature: the tree holds
  // the core's items only, one per feature a job may choose.
  std::string error;
  const auto ppd = pscore::LoadPpd((ModuleDir() / "M640XE.PPD").string(), &error);
  ASSERT_TRUE(ppd.has_value()) << error;
  const auto features = std::count_if(ppd->features.begin(), ppd->features.end(), [](const auto& f) {
    return !f.installable && !f.options.empty();
  });
  EXPECT_EQ(static_cast<long>(lines.size()), static_cast<long>(features));
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmDuplex, DMDUP_HORIZONTAL);
}

TEST_F(CommonUiSheet, DeviceTreeKeepsTheInstalledOptionsOutOfSight) {
  InstallPrinter();
  std::vector<std::u16string> lines;
  bool shown = false;
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
    shown = true;
    HWND page = ctl::CurrentSheetPage(sheet);
    lines = ctl::ReadControl(ctl::FindControl(page, pscore::testing::kTreeControl)).items;
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  ctl::ShowPrinterSheet(pscore::testing::kPrinter, ctl::PrinterSheet::kDevice);
  EXPECT_TRUE(shown) << ctl::PsCoreProblem();
  for (const std::u16string& line : lines)
    EXPECT_EQ(line.find(u"Paper Feed Unit"), std::u16string::npos) << "set from the printer instead";
}

// A device tree as the core builds it: features, the installed-options
// group (name id 64798) with two levels below it, and a feature after it.
class CommonUiCalls : public ModelTest {
 protected:
  struct Record {
    BYTE reserved[16] = {};
    const char* keyword = nullptr;
  };
  void SetUp() override {
    ModelTest::SetUp();
    heap_ = HeapCreate(0, 0, 0);
    const struct {
      LPCWSTR name;
      BYTE level;
      const char* keyword;
    } rows[] = {{u"Paper", 1, "PageSize"},
                {MAKEINTRESOURCEW(64798), 1, nullptr},
                {u"Paper Feed Unit", 2, "Option1"},
                {u"Tray", 3, nullptr},
                {u"Printer Memory", 2, "InstalledMemory"},
                {u"Duplex", 1, "Duplex"}};
    for (const auto& row : rows) {
      records_.push_back({{}, row.keyword});
      OPTITEM item{};
      item.cbSize = sizeof item;
      item.Level = row.level;
      item.pName = const_cast<LPWSTR>(row.name);
      items_.push_back(item);
    }
    for (size_t i = 0; i < items_.size(); ++i)
      items_[i].UserData = reinterpret_cast<ULONG_PTR>(&records_[i]);
    param_.cbSize = sizeof param_;
    param_.poemuiobj = &obj_;
    param_.hPrinter = printer_;
    param_.hOEMHeap = heap_;
    param_.pPublicDM = reinterpret_cast<PDEVMODEW>(devmode_.data());
    param_.pOEMDM = PartOf(devmode_);
    param_.pDrvOptItems = items_.data();
    param_.cDrvOptItems = static_cast<DWORD>(items_.size());
  }
  void TearDown() override {
    HeapDestroy(heap_);
    ModelTest::TearDown();
  }
  // Both calls of the core; false when either fails.
  bool BothCalls(DWORD mode) {
    if (!PluginCommonUIProp(mode, &param_, core_)) return false;
    std::vector<OPTITEM> own(param_.cOEMOptItems + 1);
    param_.pOEMOptItems = own.data();
    const BOOL filled = PluginCommonUIProp(mode, &param_, core_);
    param_.pOEMOptItems = nullptr;
    return filled != FALSE;
  }
  LONG Callback(WORD reason, POPTITEM current) {
    CPSUICBPARAM cb{};
    cb.cbSize = sizeof cb;
    cb.Reason = reason;
    cb.pOptItem = items_.data();
    cb.cOptItem = static_cast<WORD>(items_.size());
    cb.pCurItem = current;
    return param_.OEMCUIPCallback(&cb, &param_);
  }
  HANDLE heap_ = nullptr;
  std::vector<Record> records_;
  std::vector<OPTITEM> items_;
  OEMCUIPPARAM param_{};
};

TEST_F(CommonUiCalls, DeviceTreeHidesTheInstalledOptionsSubtreeOnly) {
  ASSERT_TRUE(BothCalls(OEMCUIP_PRNPROP));
  EXPECT_EQ(param_.cOEMOptItems, 0u);
  ASSERT_NE(param_.OEMCUIPCallback, nullptr);
  const bool hidden[] = {false, true, true, true, true, false};
  for (size_t i = 0; i < items_.size(); ++i)
    EXPECT_EQ((items_[i].Flags & OPTIF_HIDE) != 0, hidden[i]) << i;
  EXPECT_EQ(Callback(CPSUICB_REASON_SETACTIVE, nullptr), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(Callback(CPSUICB_REASON_SEL_CHANGED, &items_[2]), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(Callback(CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_NONE);
  POPTITEM items = nullptr;
  DWORD count = 0;
  GetCoreTreeItems(&items, &count);
  EXPECT_EQ(items, items_.data());
  EXPECT_EQ(count, items_.size());
}

TEST_F(CommonUiCalls, DocumentTreeRevertGivesHiddenItemsTheirSavedSelection) {
  ASSERT_TRUE(BothCalls(OEMCUIP_DOCPROP)) << "no user-size item with this system's module";
  EXPECT_EQ(param_.cOEMOptItems, 0u);
  items_[2].Flags |= OPTIF_HIDE;
  items_[2].Sel = 1;
  items_[5].Sel = 1;
  EXPECT_EQ(Callback(CPSUICB_REASON_SETACTIVE, nullptr), CPSUICB_ACTION_NONE);
  items_[2].Sel = 0;
  items_[5].Sel = 2;
  EXPECT_EQ(Callback(CPSUICB_REASON_ITEMS_REVERTED, nullptr), CPSUICB_ACTION_NONE);
  EXPECT_EQ(items_[2].Sel, 1) << "hidden: restored";
  EXPECT_EQ(items_[5].Sel, 2) << "shown: the common UI's own revert";
  EXPECT_EQ(Callback(CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_ITEMS_APPLIED);
}

TEST_F(CommonUiCalls, BadCallsAreRefused) {
  const struct {
    const char* what;
    DWORD mode;
    bool param;
    bool core;
    bool heap;
    DWORD error;
  } cases[] = {{"mode 0", 0, true, true, true, ERROR_INVALID_PARAMETER},
               {"mode 3", 3, true, true, true, ERROR_INVALID_PARAMETER},
               {"no record", OEMCUIP_DOCPROP, false, true, true, ERROR_INVALID_PARAMETER},
               {"no core", OEMCUIP_DOCPROP, true, false, true, ERROR_INVALID_PARAMETER},
               {"no heap", OEMCUIP_PRNPROP, true, true, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    param_.hOEMHeap = c.heap ? heap_ : nullptr;
    param_.pOEMUserData = nullptr;
    SetLastError(0);
    EXPECT_FALSE(PluginCommonUIProp(c.mode, c.param ? &param_ : nullptr, c.core ? core_ : nullptr));
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(param_.pOEMUserData, nullptr);
  }
}

TEST(CommonUiKeywords, FeatureKeywordListIsReadWithinItsSize) {
  const char list[] = "Option1\0PaperFeed\0\nInstalledMemory\0M512\0\n\0Option3\0X\0\n";
  const struct {
    const char* keyword;
    size_t size;
    bool listed;
  } cases[] = {{"Option1", sizeof list, true},
               {"InstalledMemory", sizeof list, true},
               {"PaperFeed", sizeof list, false},  // a value, not a keyword
               {"Option", sizeof list, false},
               {"Option3", sizeof list, false},          // after the list's end
               {"InstalledMemory", 25, false},           // cut inside the entry
               {"", sizeof list, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    EXPECT_EQ(KeywordListed(reinterpret_cast<const BYTE*>(list), c.size, c.keyword), c.listed);
  }
}

}  // namespace
}  // namespace psui::testing
