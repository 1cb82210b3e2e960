// The feature model over the M640xe's PPD: a core of the test's own that
// answers the feature calls from the platform core's model of the PPD, the
// installed printer (printer data, psfuncs' strings) and a DEVMODE the core
// built with the plug-in's part.
#pragma once

#include "psui_fixture.h"

#include "binding.h"
#include "featuremodel.h"
#include "ps_model.h"
#include "ps_ppd.h"

#include <platform/control/msgbox.h>

#include <memory>
#include <string>
#include <vector>

namespace psui::testing {

// Sets up a feature model against a core that runs in the test process. The model under test calls
// TestCore through COM, TestCore forwards to the one core model held in this static pointer, and
// tests read that same core model to see what was written. Load builds the chain in order: PPD,
// core model, static pointer, TestCore, DEVMODE, then the feature model; TearDown takes the
// feature model down first because it uses the others. The pointer does not own its target.
inline pscore::FeatureModel*& CurrentCoreModel() {
  static pscore::FeatureModel* model = nullptr;
  return model;
}
// Serves as the template argument through which FeatureCalls finds its model. The POEMUIOBJ is
// ignored, so just one core model can be current at a time.
inline pscore::FeatureModel* CoreModelOf(POEMUIOBJ) { return CurrentCoreModel(); }

class TestCore final : public pscore::FeatureCalls<IPrintCoreUI2, IID_IPrintCoreUI2, POEMUIOBJ,
                                                   &CoreModelOf> {
 public:
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD,
                                                PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override {
    return E_NOTIMPL;
  }
  // The size travels with the pairs because the list has NULs between its strings, which strlen
  // could not see past.
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ, DWORD, PCSTR pairs, DWORD in_size,
                                       PDWORD result) override {
    return CurrentCoreModel()->SetOptions(pairs, in_size, result);
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR feature, PSTR out,
                                                   DWORD out_size, PDWORD needed) override {
    return CurrentCoreModel()->EnumConstrainedOptions(feature, out, out_size, needed);
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ, DWORD, PCSTR feature, PCSTR option,
                                           PSTR out, DWORD out_size, PDWORD needed) override {
    return CurrentCoreModel()->WhyConstrained(feature, option, out, out_size, needed);
  }
  HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD,
                                                   PDWORD) override {
    return E_NOTIMPL;
  }
};

class ModelTest : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    InstallPrinter();
    Load("M640XE.PPD");
  }
  // The feature model goes before the core and the printer handle it was given, and the static
  // pointer is cleared so the next test cannot reach this test's core model.
  void TearDown() override {
    model_.reset();
    if (core_ != nullptr) core_->Release();
    CurrentCoreModel() = nullptr;
    if (printer_ != nullptr) ClosePrinter(printer_);
    UiPrinterTest::TearDown();
  }

  // A fresh model over `ppd`, with the core's selections changed first by
  // `core_options` (feature, option pairs) and the installed options.
  void Load(const char* ppd, const std::vector<std::pair<std::string, std::string>>& core_options =
                                 {{"Option3", "Finisher"}, {"Option2", "HardDisk"}}) {
    model_.reset();
    if (core_ != nullptr) core_->Release();
    std::string error;
    ppd_ = pscore::LoadPpd((ModuleDir() / ppd).string(), &error);
    ASSERT_TRUE(ppd_.has_value()) << error;
    core_model_ = std::make_unique<pscore::FeatureModel>(*ppd_);
    for (const auto& [feature, option] : core_options) {
      ASSERT_TRUE(core_model_->Set(feature, option)) << feature;
    }
    // Must be set before BuildItems below, whose questions to the core end up at this pointer.
    CurrentCoreModel() = core_model_.get();
    core_ = new TestCore();
    // The handle is opened once and kept across later calls of Load, so a reload changes the PPD
    // and the selections but not the printer.
    if (printer_ == nullptr) {
      ASSERT_TRUE(OpenPrinterW(pscore::testing::kPrinter, &printer_, nullptr));
    }
    devmode_ = Devmode();
    ASSERT_NE(PartOf(devmode_), nullptr);
    model_ = std::make_unique<FeatureModel>(core_, &obj_, printer_);
    ASSERT_NE(model_->BuildItems(reinterpret_cast<DEVMODEW*>(devmode_.data())), nullptr);
    // Drops messages from building the model, so Messages() starts empty for the test.
    ctl::ClearMessageBoxCalls();
  }

  std::string Option(const char* feature) const {
    char text[256] = {};
    return model_->GetOption(feature, text, sizeof text) ? text : "<none>";
  }
  std::string CoreOption(const char* feature) const { return core_model_->Option(feature); }
  // The string ids of the message boxes shown since the model was made.
  std::vector<std::u16string> Messages() const {
    std::vector<std::u16string> texts;
    // Collects the displayed texts, which tests compare with Resource(id).
    for (const auto& call : ctl::MessageBoxCalls()) texts.push_back(call.text);
    return texts;
  }
  // An id that cannot be loaded leaves the zeroed buffer as it is and gives an empty string.
  std::u16string Resource(UINT id) const {
    WCHAR text[2048] = {};
    LoadStringW(GetFunctionModule(), id, text, 2048);
    return text;
  }
  std::vector<std::string> ItemKeywords() const {
    std::vector<std::string> keywords;
    for (WORD i = 0; i < model_->GetCount(); ++i) {
      // An item without user data keeps its place as "<unbuilt>", so positions in the result equal
      // item indexes.
      const auto* data = reinterpret_cast<const FeatureItemData*>(model_->items()[i].UserData);
      keywords.push_back(data == nullptr ? "<unbuilt>" : data->keyword);
    }
    return keywords;
  }

  std::optional<pscore::Ppd> ppd_;
  std::unique_ptr<pscore::FeatureModel> core_model_;
  TestCore* core_ = nullptr;
  OEMUIOBJ obj_{sizeof(OEMUIOBJ), nullptr};
  HANDLE printer_ = nullptr;
  std::vector<BYTE> devmode_;
  std::unique_ptr<FeatureModel> model_;
};

}  // namespace psui::testing
