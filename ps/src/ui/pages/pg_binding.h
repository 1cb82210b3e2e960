// FeatureBinding: one control's view of one feature of the sheet's model.
#pragma once

#include "pg_model.h"

#include <string>

namespace pg {

class FeatureBinding {
 public:
  virtual ~FeatureBinding() = default;

  // Keeps the model and the keyword; false when either is missing or the
  // model has no item for the keyword (the binding then answers "none").
  bool Bind(FeatureSource* model, LPCSTR keyword);
  bool HasItem() const { return bound_; }
  LPCSTR Keyword() const { return bound_ ? keyword_.c_str() : nullptr; }

  LPCWSTR GetName() const;
  DWORD GetHelpIndex() const;
  // 3 without item, else the model's display state of the feature.
  WORD GetElementState() const;
  int GetOptionCount() const;
  LPCWSTR GetOptionName(int index) const;
  WORD GetOptionState(int index) const;
  // Index of the first option with this display name (exact); the option
  // count when none has it; -1 without item or options.
  int FindOptionByName(LPCWSTR name) const;
  LONG GetSelection() const;
  // Position of the selected option among the options not hidden; -1 none.
  int GetVisiblePosition() const;
  LPCSTR GetSelectedKeyword() const;
  // The option's index; the option count when the feature lacks it.
  int IndexOfOption(LPCSTR option) const;
  LPCWSTR GetText() const;
  bool SelectOption(int index);
  bool SelectOptionKeyword(LPCSTR option);
  bool SetNumber(LONG value);
  bool SetText(LPCWSTR text);
  FeatureSource* model() const { return model_; }

 private:
  FeatureSource* model_ = nullptr;
  std::string keyword_;
  bool bound_ = false;
};

}  // namespace pg
