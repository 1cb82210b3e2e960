// The driver's rules read over what a sheet handed back or a job printed:
// which settings of a DEVMODE the PPD's constraints and the plug-in's own
// forbid together (the core's model of the PPD with the printer's
// installed options, and the plug-in's feature model over it as a sheet
// builds it, nothing settled), and which PPD features of a job's setup
// the PPD forbids together.
#pragma once

#include "model_fixture.h"

#include <map>
#include <string>
#include <vector>

namespace psui::testing {

class RuleReader {
 public:
  RuleReader(HANDLE printer, const pscore::Ppd& ppd, std::vector<BYTE> devmode)
      : devmode_(std::move(devmode)), core_model_(ppd) {
    core_model_.FromPrinterData(printer);
    core_model_.FromDevmode(reinterpret_cast<const DEVMODEW*>(devmode_.data()));
    outer_ = CurrentCoreModel();
    CurrentCoreModel() = &core_model_;
    core_ = new TestCore();
    model_ = std::make_unique<FeatureModel>(core_, &obj_, printer);
    built_ = model_->BuildItems(reinterpret_cast<DEVMODEW*>(devmode_.data())) != nullptr;
  }
  ~RuleReader() {
    model_.reset();
    core_->Release();
    CurrentCoreModel() = outer_;
  }
  RuleReader(const RuleReader&) = delete;
  RuleReader& operator=(const RuleReader&) = delete;

  bool built() const { return built_; }
  FeatureModel& model() { return *model_; }

  // Every list setting's option and every number's value ("=3"), by keyword.
  std::map<std::string, std::string> Settings() {
    CurrentCoreModel() = &core_model_;
    std::map<std::string, std::string> settings;
    for (WORD i = 0; i < model_->GetCount(); ++i) {
      const OPTITEM& item = model_->items()[i];
      const auto* data = reinterpret_cast<const FeatureItemData*>(item.UserData);
      if (data == nullptr || data->keyword == nullptr || data->keyword[0] == '!' ||
          item.pOptType == nullptr)
        continue;
      if (item.pOptType->Type == TVOT_LISTBOX) {
        char option[256] = {};
        if (model_->GetOption(data->keyword, option, sizeof option))
          settings[data->keyword] = option;
      } else if (item.pOptType->Type == TVOT_UDARROW) {
        LONG value = 0;
        if (model_->GetSelection(data->keyword, &value))
          settings[data->keyword] = "=" + std::to_string(value);
      }
    }
    return settings;
  }

  // Sets settings as Settings() names them, without rules.
  void Set(const std::map<std::string, std::string>& settings) {
    CurrentCoreModel() = &core_model_;
    for (const auto& [keyword, value] : settings) {
      if (!value.empty() && value[0] == '=')
        model_->SetFeatureNumber(keyword.c_str(), std::stol(value.substr(1)));
      else
        model_->SetFeatureOption(keyword.c_str(), value.c_str());
    }
  }

  // The DEVMODE with the settings as they stand now: the core's part and
  // the public fields from the core's model, the plug-in's part as its
  // model wrote it.
  std::vector<BYTE> Bytes() {
    core_model_.ToDevmode(reinterpret_cast<DEVMODEW*>(devmode_.data()));
    return devmode_;
  }

  // The settings (of `only`, or all) whose option the rules forbid with
  // the others: "keyword=option".
  std::vector<std::string> Conflicts(const std::map<std::string, std::string>* only = nullptr) {
    CurrentCoreModel() = &core_model_;
    std::vector<std::string> found;
    for (const auto& [keyword, value] : only != nullptr ? *only : Settings()) {
      char option[256] = {};
      if (model_->IsCurrentConstrained(keyword.c_str(), option, sizeof option))
        found.push_back(keyword + "=" + option);
    }
    return found;
  }

  // The PPD features a job's setup sets ("%%BeginFeature: *Keyword
  // Option") that the PPD's constraints forbid with the others or with the
  // printer's installed options: "job Keyword=Option".
  static std::vector<std::string> JobConflicts(HANDLE printer, const pscore::Ppd& ppd,
                                               const std::vector<BYTE>& job) {
    pscore::FeatureModel model(ppd);
    model.FromPrinterData(printer);
    const std::string text(job.begin(), job.end());
    std::vector<std::string> features;
    constexpr std::string_view kMark = "%%BeginFeature: *";
    for (size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at + 1)) {
      const size_t end = text.find('\n', at);
      const std::string line = text.substr(at + kMark.size(), end - at - kMark.size());
      const size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      const std::string feature = line.substr(0, space);
      if (model.Set(feature, line.substr(space + 1))) features.push_back(feature);
    }
    std::vector<std::string> found;
    for (const std::string& feature : features) {
      const std::string option = model.Option(feature);
      if (!model.WhyConstrained(feature, option).empty())
        found.push_back("job " + feature + "=" + option);
    }
    return found;
  }

 private:
  std::vector<BYTE> devmode_;
  pscore::FeatureModel core_model_;
  pscore::FeatureModel* outer_ = nullptr;
  TestCore* core_ = nullptr;
  OEMUIOBJ obj_{sizeof(OEMUIOBJ), nullptr};
  std::unique_ptr<FeatureModel> model_;
  bool built_ = false;
};

}  // namespace psui::testing
