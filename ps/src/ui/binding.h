// What a control of the plug-in's pages asks of the one feature it shows,
// and how it hands the user's choice to the feature model.
#pragma once

#include "featuremodel.h"

class FeatureBinding {
 public:
  FeatureBinding() = default;
  virtual ~FeatureBinding() = default;

  BOOL Bind(FeatureModel* model, LPCSTR keyword);
  LPCWSTR GetName() const;
  LPCWSTR GetOptionName(int index) const;
  int GetOptionCount() const;
  int GetSelection() const;
  LPCWSTR GetText() const;
  // 3 hidden, 2 disabled, 1 constrained, 0 normal.
  WORD GetOptionState(int index) const;
  int FindOptionByName(LPCWSTR text) const;
  // 3 hidden (or no item), 2 dimmed, 0 normal.
  WORD GetElementState() const;
  DWORD GetHelpIndex() const;
  LPCSTR GetKeyword() const;
  int GetVisiblePosition() const;
  LPCSTR GetSelectedKeyword() const;
  DWORD IndexOfOption(LPCSTR keyword) const;
  BOOL SelectOption(int index);
  BOOL SetNumber(LONG value);
  BOOL SetText(LPCWSTR text);

  FeatureModel* model() const { return model_; }
  OPTITEM* item() const { return item_; }

 private:
  FeatureModel* model_ = nullptr;
  OPTITEM* item_ = nullptr;
};
