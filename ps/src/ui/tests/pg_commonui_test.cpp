// The plug-in's part of the core driver's trees: met through the core's
// device sheet as a user would, and called by the core's two-call protocol
// on trees of the test's own.
#include "model_fixture.h"

#include "pg_commonui.h"
#include "uiplugin.h"

#include <platform/control/dialogs.h>
#include <platform/control/modules.h>
#include <platform/control/printui.h>
#include <platform/control/ui.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace psui::testing {
namespace {



// Checks how the plug-in hides, reverts and applies tree items, first in a sheet shown on screen
// and then by direct calls. For the direct calls a fixture builds an item array and points param_
// at it; BothCalls lets the plug-in count and fill, and Callback then sends reasons through the
// function pointer left in param_. A derived fixture adds a form list and puts the filled
// user-size item into param_, so the same callbacks act on it. The stored result is read back from
// the devmode. A last test needs no fixture and looks up keywords in a byte list.
class CommonUiSheet : public UiPrinterTest {};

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
  // The loop below passes on an empty list, so this check is what proves that the script ran.
  EXPECT_TRUE(shown) << ctl::PsCoreProblem();
  for (const std::u16string& line : lines)
    EXPECT_EQ(line.find(u"Optional Paper Tray"), std::u16string::npos) << "set from the printer instead";
}

// A device tree as the core builds it: features, the installed-options
// group (name id 64798) with two levels below it, and a feature after it.
class CommonUiCalls : public ModelTest {
 protected:
  // What an item's UserData points to. The keyword pointer lies 16 bytes in, and that offset has
  // to stay where readers of UserData expect it.
  struct Record {
    BYTE reserved[16] = {};
    const char* keyword = nullptr;
  };
  void SetUp() override {
    ModelTest::SetUp();
    heap_ = HeapCreate(0, 0, 0);
    // The tests address these rows by index, for example 2 for the feed unit and 5 for Duplex, so
    // their order is fixed. The group's name is an integer id in a pointer's place and must not be
    // read as a string.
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
    // A separate loop, because records_ may move its elements while it grows; addresses taken in
    // the loop above could dangle.
    for (size_t i = 0; i < items_.size(); ++i)
      items_[i].UserData = reinterpret_cast<ULONG_PTR>(&records_[i]);
    param_.cbSize = sizeof param_;
    param_.poemuiobj = &obj_;
    param_.hPrinter = printer_;
    param_.hOEMHeap = heap_;
    param_.pPublicDM = reinterpret_cast<PDEVMODEW>(devmode_.data());
    param_.pOEMDM = PartOf(devmode_);
    // param_ keeps raw pointers into items_ and devmode_, so neither may be resized after this.
    param_.pDrvOptItems = items_.data();
    param_.cDrvOptItems = static_cast<DWORD>(items_.size());
  }
  void TearDown() override {
    // Frees in one step whatever was still allocated from this heap.
    HeapDestroy(heap_);
    ModelTest::TearDown();
  }
  // Both calls of the core; false when either fails.
  bool BothCalls(DWORD mode) {
    if (!PluginCommonUIProp(mode, &param_, core_)) return false;
    // One element more than counted, so that data() is not null when the count is 0. A null
    // pOEMOptItems would make the second call look like the counting call again.
    std::vector<OPTITEM> own(param_.cOEMOptItems + 1);
    param_.pOEMOptItems = own.data();
    const BOOL filled = PluginCommonUIProp(mode, &param_, core_);
    // The array ends with this function; clearing the pointer keeps later callbacks off it and
    // lets another BothCalls start with a counting call.
    param_.pOEMOptItems = nullptr;
    return filled != FALSE;
  }
  // Needs a successful BothCalls first, since the callback pointer comes from the plug-in. The
  // current item matters for reasons that concern one item, such as a selection change or a push,
  // and is null otherwise.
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
  // The group at index 1 has level 1, and indexes 2 to 4 have levels 2, 3 and 2, so they belong to
  // it. Index 5 is back at level 1, which ends the subtree and stays visible.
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
  // Activating the page is the moment the selections are saved: both items hold 1 here. After the
  // changes below, the revert brings hidden item 2 back from 0 to 1 and leaves shown item 5 at 2.
  EXPECT_EQ(Callback(CPSUICB_REASON_SETACTIVE, nullptr), CPSUICB_ACTION_NONE);
  items_[2].Sel = 0;
  items_[5].Sel = 2;
  EXPECT_EQ(Callback(CPSUICB_REASON_ITEMS_REVERTED, nullptr), CPSUICB_ACTION_NONE);
  EXPECT_EQ(items_[2].Sel, 1) << "hidden: restored";
  EXPECT_EQ(items_[5].Sel, 2) << "shown: the common UI's own revert";
  EXPECT_EQ(Callback(CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_ITEMS_APPLIED);
}

// The user-size item over a core form item of the test's own: a built-in
// form, a form a user added, one the system does not know, and the core's
// custom size entry (icon 0).
class UserSizeItemTest : public CommonUiCalls {
 protected:
  void SetUp() override {
    CommonUiCalls::SetUp();
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(pscore::testing::kPrinter), &admin, &access));
    // Form sizes are in thousandths of a millimetre, so this card is 210 mm by 99 mm.
    FORM_INFO_1W card{FORM_USER, const_cast<LPWSTR>(u"Vorn Card"), {210000, 99000}, {0, 0, 210000, 99000}};
    ASSERT_TRUE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&card)));
    ClosePrinter(admin);
    ASSERT_FALSE(ctl::InstallModule("psui_testres", ctl::DriverDirectory(), u"testres.dll").empty());
    // Loaded as a data file: its resources can be read, but none of its code runs.
    resources_ = LoadLibraryExW((ctl::DriverDirectory() + u"\\testres.dll").c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources_, nullptr);
    // The order decides the indexes in the tests. A4 is dropped from the user-size list, so Vorn
    // Card becomes 0, Tiny 50x50 becomes 1 and Custom Size becomes 2.
    const char16_t* names[] = {u"A4", u"Vorn Card", u"Tiny 50x50", u"Custom Size"};
    for (const char16_t* name : names) {
      OPTPARAM form{};
      form.cbSize = sizeof form;
      form.pData = const_cast<LPWSTR>(name);
      form.IconID = std::u16string_view(name) == u"Custom Size" ? 0 : 1;
      forms_.push_back(form);
    }
    form_type_.cbSize = sizeof form_type_;
    form_type_.Type = TVOT_LISTBOX;
    form_type_.Count = static_cast<WORD>(forms_.size());
    // Taken only after the loop, when forms_ no longer grows and its elements stay in place.
    form_type_.pOptParam = forms_.data();
    items_[0].DMPubID = DMPUB_FORMNAME;  // "Paper"
    items_[0].pOptType = &form_type_;
    // Comes after the form item is complete, and also sets the callback that the tests call later.
    ASSERT_TRUE(BothCalls(OEMCUIP_DOCPROP));
  }
  void TearDown() override {
    if (resources_ != nullptr) FreeLibrary(resources_);
    CommonUiCalls::TearDown();
  }
  // The item filled and handed to the callbacks as the plug-in's own.
  void Fill() {
    // Filling again reads the devmode afresh, which is how a test sees what an earlier apply has
    // stored.
    ASSERT_TRUE(FillUserSizeItem(&param_, resources_, &item_));
    param_.pOEMOptItems = &item_;
    param_.cOEMOptItems = 1;
  }
  std::u16string Text(LONG index) const { return item_.pOptType->pOptParam[index].pData; }
  DWORD Number(LPCSTR keyword) {
    int type = 0;
    DWORD value[2] = {};  // the field and room past it
    EXPECT_TRUE(GetDevmodeField(PartOf(devmode_), keyword, &type, value, sizeof value));
    return value[0];
  }
  std::u16string Name() {
    int type = 0;
    WCHAR name[128] = {};
    // The size is passed in bytes, so it is twice the 128 characters of the buffer.
    EXPECT_TRUE(GetDevmodeField(PartOf(devmode_), "$IntUserSizeName", &type, name, sizeof name));
    return name;
  }
  HMODULE resources_ = nullptr;
  std::vector<OPTPARAM> forms_;
  OPTTYPE form_type_{};
  OPTITEM item_{};
};

TEST_F(UserSizeItemTest, OffersTheUserDefinedFormsAndStartsOnTheCustomEntry) {
  Fill();
  EXPECT_EQ(item_.cbSize, sizeof(OPTITEM));
  EXPECT_EQ(item_.Level, 2);
  EXPECT_EQ(item_.DMPubID, DMPUB_USER);
  EXPECT_EQ(item_.UserItemID, 1);
  EXPECT_EQ(std::u16string(item_.pName), u"User size");
  EXPECT_NE(item_.Flags & OPTIF_DISABLED, 0u) << "the part's user size is off";
  EXPECT_EQ(CoreItemKeyword(item_), nullptr) << "read as a core item, it names no feature";
  ASSERT_EQ(item_.pOptType->Count, 3) << "the built-in A4 is not a user size";
  EXPECT_EQ(item_.pOptType->Style, OTS_LBCB_SORT);
  EXPECT_EQ(Text(0), u"Vorn Card");
  EXPECT_EQ(Text(1), u"Tiny 50x50");
  EXPECT_EQ(Text(2), u"Custom Size");
  EXPECT_EQ(item_.pOptType->pOptParam[2].lParam, 1) << "the core's custom size entry";
  EXPECT_EQ(item_.pOptType->pOptParam[0].lParam, 0);
  EXPECT_EQ(item_.Sel, 2) << "no stored name: the custom entry";
}

TEST_F(UserSizeItemTest, FillingFailsWithoutItsNameOrAUserDefinedForm) {
  EXPECT_FALSE(FillUserSizeItem(&param_, GetFunctionModule(), &item_))
      << "this system's module has no string for the item";
  form_type_.Count = 1;  // A4 only
  EXPECT_FALSE(FillUserSizeItem(&param_, resources_, &item_));
  items_[0].DMPubID = DMPUB_NONE;
  // The full list is back, so the missing form item is the only reason left for the next call to
  // fail.
  form_type_.Count = static_cast<WORD>(forms_.size());
  EXPECT_FALSE(FillUserSizeItem(&param_, resources_, &item_)) << "no core form item";
}

TEST_F(UserSizeItemTest, ApplyStoresTheChosenFormInPointsAndTheResetPushForgetsIt) {
  Fill();
  // Fill leaves the item disabled while the user size is off, and applying a disabled item stores
  // it as off. The flag has to go before the choice can take effect.
  item_.Flags &= ~static_cast<DWORD>(OPTIF_DISABLED);
  item_.Sel = 0;  // 210 x 99 mm
  EXPECT_EQ(Callback(CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_ITEMS_APPLIED);
  EXPECT_NE(Number("$IntUserSize"), 0u);
  EXPECT_EQ(Name(), u"Vorn Card");
  // At 72 points to 25.4 mm, 210 mm is 595.28 points and 99 mm is 280.63. The expected 595 and 281
  // show rounding to the nearest point; cutting off would give 280 for the height.
  EXPECT_EQ(Number("$IntUserPtWidth"), 595u);
  EXPECT_EQ(Number("$IntUserPtHeight"), 281u);
  Fill();
  EXPECT_EQ(item_.Sel, 0) << "the stored name chooses the entry";
  EXPECT_EQ(item_.Flags & OPTIF_DISABLED, 0u) << "the part's user size is on";

  // The custom entry's size comes from the core, which does not give it
  // here: the commit stops after the name, the size stays.
  item_.Sel = 2;
  Callback(CPSUICB_REASON_APPLYNOW, nullptr);
  EXPECT_EQ(Name(), u"Custom Size");
  EXPECT_EQ(Number("$IntUserPtWidth"), 595u);

  // Another item's push changes nothing; the core's reset push clears all.
  EXTPUSH push{};
  push.cbSize = sizeof push;
  push.pTitle = MAKEINTRESOURCEW(417);
  items_[5].Flags |= OPTIF_EXT_IS_EXTPUSH;
  items_[5].pExtPush = &push;
  EXPECT_EQ(Callback(CPSUICB_REASON_EXTPUSH, &items_[5]), CPSUICB_ACTION_NONE);
  EXPECT_NE(Number("$IntUserSize"), 0u);
  // The push titled 417 did nothing while its item had a plain string name. With the item's name
  // set to id 418 the same push counts as the reset.
  items_[5].pName = MAKEINTRESOURCEW(418);
  // Moved off the custom entry first, so that the return to 2 can be seen.
  item_.Sel = 0;
  EXPECT_EQ(Callback(CPSUICB_REASON_EXTPUSH, &items_[5]), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(Number("$IntUserSize"), 0u);
  EXPECT_EQ(Name(), u"");
  EXPECT_EQ(Number("$IntUserPtWidth"), 0u);
  EXPECT_EQ(Number("$IntUserPtHeight"), 0u);
  EXPECT_EQ(item_.Sel, 2) << "back on the custom entry";
  EXPECT_NE(item_.Flags & OPTIF_CHANGED, 0u);

  // Disabled at apply: the user size is off.
  item_.Flags |= OPTIF_DISABLED;
  item_.Sel = 1;
  // The name is stored even for a disabled item; only the user size itself remains off.
  Callback(CPSUICB_REASON_APPLYNOW, nullptr);
  EXPECT_EQ(Number("$IntUserSize"), 0u);
  EXPECT_EQ(Name(), u"Tiny 50x50");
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
    // Cleared for each case, so the check at the end shows that a refused call left no user data
    // behind.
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
  // An entry is a keyword and a value, each ended by a null, then a newline. A null where the next
  // keyword would start ends the list, which puts Option3 out of reach. InstalledMemory starts at
  // offset 19, so a size of 25 leaves only its first six characters, and the lookup must neither
  // match them nor read on. The empty keyword must not match that closing null.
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
