// The custom page size dialog against a core driver of the test's own: the
// size and its limits read when it opens, units switched, OK writing whole
// points.
#include "pg_fixture.h"
#include "pg_pages.h"

#include <platform/control/msgbox.h>
#include <platform/control/ui.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace pgtest {
namespace {

// A core with a custom size of 595 x 842 points, width limits 90 to 320 mm,
// height limits 140 to 460 mm and A4 as the default paper.
class FakeCore : public IPrintCoreUI2 {
 public:
  std::vector<std::string> written;  // the pairs of every SetOptions, "feature=option"
  // What SetOptions returns. The pair is recorded even when this is a failure.
  HRESULT set_answer = S_OK;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Constant counts: the object is a member of the fixture and must not delete itself at the last
  // Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ, DWORD, PCSTR features, DWORD, PSTR out, DWORD size,
                                       PDWORD needed) override {
    // A list of strings: the feature, its option, and the empty string that ends the list, 39
    // bytes in all. The literal is split because a \0 directly before 595 would take in the 5 as
    // part of an octal escape.
    static const char kAnswer[] = "%CustomPageSize\0" "595 842 0 0 ShortEdge\0";
    // Answers one feature only and reports no needed size on failure, so a caller learns nothing
    // from asking with a small buffer first.
    if (std::strcmp(features, "%CustomPageSize") != 0 || size < sizeof kAnswer) return E_FAIL;
    std::memcpy(out, kAnswer, sizeof kAnswer);
    *needed = sizeof kAnswer;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ, DWORD flags, PCSTR pairs, DWORD, PDWORD result) override {
    EXPECT_EQ(flags, static_cast<DWORD>(SETOPTIONS_FLAG_KEEP_CONFLICT));
    const std::string feature = pairs;
    // pairs is feature, NUL, option: the string above stops at the first NUL, and one past it the
    // option begins. Only the first pair is recorded.
    written.push_back(feature + "=" + (pairs + feature.size() + 1));
    *result = SETOPTIONS_RESULT_NO_CONFLICT;
    return set_answer;
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ, DWORD, PCSTR, PCSTR, PSTR, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ, DWORD, PCSTR feature, PCSTR attribute, PDWORD type,
                                                PBYTE data, DWORD size, PDWORD needed) override {
    if (std::strcmp(feature, "PageSize") != 0 || std::strcmp(attribute, "DefaultOption") != 0 || size < 3) {
      return E_FAIL;
    }
    std::memcpy(data, "A4", 3);
    *type = kADT_ASCII;
    *needed = 3;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR feature, PCSTR option, PCSTR attribute,
                                               PDWORD type, PBYTE data, DWORD size, PDWORD needed) override {
    if (std::strcmp(feature, "PageSize") != 0) return E_FAIL;
    if (std::strcmp(option, "CustomPageSize") == 0 && std::strcmp(attribute, "ParamCustomPageSize") == 0 &&
        size >= 60) {
      // Groups of three, 15 values or 60 bytes: a number, a minimum and a maximum. The first two
      // groups are the width and the height in micrometres, so 90000 is 90 mm.
      const DWORD limits[15] = {1, 90000, 320000, 2, 140000, 460000, 3, 0, 0, 4, 0, 0, 5, 0, 3};
      std::memcpy(data, limits, sizeof limits);
      *type = kADT_CUSTOMSIZEPARAMS;
      *needed = sizeof limits;
      return S_OK;
    }
    if (std::strcmp(option, "A4") == 0 && std::strcmp(attribute, "PaperDimension") == 0 && size >= 8) {
      // A4 in micrometres, 210 x 297 mm.
      const LONG dimension[2] = {210000, 297000};
      std::memcpy(data, dimension, sizeof dimension);
      *type = kADT_SIZE;
      *needed = sizeof dimension;
      return S_OK;
    }
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ, DWORD, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
};

// Runs CustomPageSizeDialog as a modal dialog over the FakeCore. Each test drives it with a script
// and then checks the pairs the core recorded or the message boxes shown.
class CustomSizeTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    model_.AddList("$FeatureNone", {});
    context_.core = &core_;
  }
  INT_PTR Run(const std::function<void(HWND)>& script) {
    auto* dialog = new pg::CustomPageSizeDialog(&context_);
    // Queued before the dialog is created, since DialogBoxParamW returns only after the dialog has
    // closed. The script has to close it itself, and the captured reference stays valid until
    // then.
    ctl::QueueDialogScript([&](HWND window, DLGPROC) { script(window); });
    const INT_PTR result = DialogBoxParamW(resources_, MAKEINTRESOURCEW(pg::kCustomSizeTemplate), nullptr,
                                           pg::ModalProc, reinterpret_cast<LPARAM>(dialog));
    delete dialog;
    return result;
  }
  // The tests count on typed text replacing what the field held once it has the focus.
  static void Type(HWND dialog, int id, const char16_t* text) {
    HWND edit = GetDlgItem(dialog, id);
    ctl::Focus(edit);
    ctl::TypeText(edit, text);
  }
  FakeCore core_;
};

// 595 points are 595 * 25.4 / 72 = 209.90 mm and 842 are 297.04, shown as 209.9 and 297.0. The
// typed 210.0 mm is 595.28 points and is written as 595.
TEST_F(CustomSizeTest, OpensWithTheCoresSizeAndWritesWholePointsAtOk) {
  const INT_PTR result = Run([&](HWND dialog) {
    EXPECT_EQ(ItemText(dialog, 10403), u"209.9");
    EXPECT_EQ(ItemText(dialog, 10406), u"297.0");
    EXPECT_EQ(ItemText(dialog, 10404), u"mm");
    EXPECT_NE(ItemText(dialog, 10402).find(u"90.0-320.0 mm"), std::u16string::npos);
    Type(dialog, 10403, u"210.0");
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(core_.written, std::vector<std::string>{"%CustomPageSize=595 842 0 0 ShortEdge"});
}

// 210.0 mm / 25.4 is 8.268, shown as 8.27 inches. Typing 999 mm passes the maximum of 460, so the
// switch to points is refused: one box, the millimetre button checked again and the stored height
// back in the field.
TEST_F(CustomSizeTest, SwitchingUnitsConvertsTheTypedTextOrRefusesItOutsideTheLimits) {
  std::u16string in_inches;
  std::vector<ctl::MessageBoxCall> boxes;
  bool millimetres_checked_again = false;
  Run([&](HWND dialog) {
    Type(dialog, 10403, u"210.0");
    ctl::Click(GetDlgItem(dialog, 10410));
    in_inches = ItemText(dialog, 10403);
    EXPECT_EQ(ItemText(dialog, 10404), u"inch");
    ctl::Click(GetDlgItem(dialog, 10409));  // back to millimetres
    Type(dialog, 10406, u"999");
    ctl::Click(GetDlgItem(dialog, 10411));  // points: the long edge is outside its limits
    boxes = ctl::MessageBoxCalls();
    millimetres_checked_again = IsDlgButtonChecked(dialog, 10409) == BST_CHECKED;
    EXPECT_EQ(ItemText(dialog, 10406), u"297.0") << "the stored value again";
    ctl::Click(GetDlgItem(dialog, pg::kIdCancel));
  });
  EXPECT_EQ(in_inches, u"8.27");
  EXPECT_TRUE(millimetres_checked_again);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(u"140.0"), std::u16string::npos) << "the limits in the old unit";
  EXPECT_TRUE(core_.written.empty()) << "cancel writes nothing";
}

TEST_F(CustomSizeTest, OkRefusesAnEdgeOutsideTheLimitsAndRestoreDefaultsShowsTheDefaultPaper) {
  std::vector<ctl::MessageBoxCall> boxes;
  Run([&](HWND dialog) {
    Type(dialog, 10403, u"50");
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
    boxes = ctl::MessageBoxCalls();
    EXPECT_TRUE(IsWindowVisible(dialog));
    ctl::Click(GetDlgItem(dialog, pg::kIdRestoreDefaults));
    EXPECT_EQ(ItemText(dialog, 10403), u"210.0");
    EXPECT_EQ(ItemText(dialog, 10406), u"297.0");
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
  });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(core_.written, std::vector<std::string>{"%CustomPageSize=595 842 0 0 ShortEdge"});
}

// The core refuses the write, so OK must leave the dialog up without a message. Cancel then ends
// it, as Run would otherwise not return.
TEST_F(CustomSizeTest, AFailingWriteKeepsTheDialogOpen) {
  core_.set_answer = E_FAIL;
  bool open_after_ok = false;
  Run([&](HWND dialog) {
    ctl::Click(GetDlgItem(dialog, pg::kIdOk));
    open_after_ok = IsWindowVisible(dialog) != FALSE;
    ctl::Click(GetDlgItem(dialog, pg::kIdCancel));
  });
  EXPECT_TRUE(open_after_ok);
  EXPECT_TRUE(ctl::MessageBoxCalls().empty()) << "no message";
}

}  // namespace
}  // namespace pgtest
