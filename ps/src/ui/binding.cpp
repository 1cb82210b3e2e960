// A control's view of its one feature.
#include "binding.h"

#include <cstring>

// Answers a control's questions about one feature from the OPTITEM that Bind looks up, and hands
// the user's choice back to the model by keyword. Bind comes first: while there is no item, the
// getters that read it give null, 0, -1 or the hidden state 3. The model owns the item, so it must
// outlive the use of the binding. The setters go through the model and leave the item alone here.
BOOL FeatureBinding::Bind(FeatureModel* model, LPCSTR keyword) {
  model_ = model;
  item_ = model != nullptr && keyword != nullptr ? model->FindItem(keyword) : nullptr;
  return item_ != nullptr;
}

LPCWSTR FeatureBinding::GetName() const { return item_ != nullptr ? item_->pName : nullptr; }

LPCWSTR FeatureBinding::GetOptionName(int index) const {
  // A push button's pData holds a callback address, not text, so that type is refused here.
  if (item_ == nullptr || item_->pOptType == nullptr || item_->pOptType->pOptParam == nullptr ||
      index < 0 || index >= item_->pOptType->Count || item_->pOptType->Type == TVOT_PUSHBUTTON) {
    return nullptr;
  }
  return item_->pOptType->pOptParam[index].pData;
}

int FeatureBinding::GetOptionCount() const {
  return item_ == nullptr || item_->pOptType == nullptr ? -1 : item_->pOptType->Count;
}

int FeatureBinding::GetSelection() const { return item_ == nullptr ? -1 : item_->Sel; }

LPCWSTR FeatureBinding::GetText() const {
  // pSel shares its storage with Sel, so it is a text pointer in an edit box only.
  return item_ == nullptr || item_->pOptType == nullptr || item_->pOptType->Type != TVOT_EDITBOX
             ? nullptr
             : item_->pSel;
}

WORD FeatureBinding::GetOptionState(int index) const {
  if (item_ == nullptr || item_->pOptType == nullptr || item_->pOptType->pOptParam == nullptr ||
      index < 0 || index >= item_->pOptType->Count) {
    return 0;
  }
  const BYTE flags = item_->pOptType->pOptParam[index].Flags;
  // The strongest state wins: an option both hidden and constrained gives 3.
  return (flags & OPTPF_HIDE)                   ? 3
         : (flags & OPTPF_DISABLED)             ? 2
         : (flags & OPTPF_OVERLAY_WARNING_ICON) ? 1
                                                : 0;
}

int FeatureBinding::FindOptionByName(LPCWSTR text) const {
  if (item_ == nullptr || item_->pOptType == nullptr || item_->pOptType->pOptParam == nullptr ||
      item_->pOptType->Type == TVOT_PUSHBUTTON) {
    return -1;
  }
  // With three options, a text that matches none, or a null text, gives 3; -1 means there are no
  // named options to search.
  const int count = item_->pOptType->Count;
  for (int i = 0; text != nullptr && i < count; ++i) {
    LPCWSTR name = item_->pOptType->pOptParam[i].pData;
    if (name != nullptr && lstrcmpW(name, text) == 0) return i;
  }
  return count;
}

WORD FeatureBinding::GetElementState() const {
  if (item_ == nullptr) return 3;
  const auto* data = reinterpret_cast<const FeatureItemData*>(item_->UserData);
  if (data == nullptr) return 0;
  return (data->element_flags & kElementHidden)   ? 3
         : (data->element_flags & kElementDimmed) ? 2
                                                  : 0;
}

DWORD FeatureBinding::GetHelpIndex() const { return item_ == nullptr ? 0 : item_->HelpIndex; }

LPCSTR FeatureBinding::GetKeyword() const {
  if (item_ == nullptr) return nullptr;
  const auto* data = reinterpret_cast<const FeatureItemData*>(item_->UserData);
  return data == nullptr ? nullptr : data->keyword;
}

int FeatureBinding::GetVisiblePosition() const {
  if (item_ == nullptr) return -1;
  int shown = 0;
  // An out-of-range Sel is cut to the last option; with no options the loop does not run and the
  // result is -1.
  const int last = item_->Sel < GetOptionCount() ? item_->Sel : GetOptionCount() - 1;
  for (int i = 0; i <= last; ++i) {
    // With option 1 hidden and Sel at 2, options 0 and 2 are counted, so the position is 1.
    if (GetOptionState(i) != 3) ++shown;
  }
  return shown - 1;
}

LPCSTR FeatureBinding::GetSelectedKeyword() const {
  const KeywordList* list = model_ != nullptr ? model_->GetOptionList(GetKeyword()) : nullptr;
  return list == nullptr || item_ == nullptr ? nullptr : list->At(item_->Sel);
}

DWORD FeatureBinding::IndexOfOption(LPCSTR keyword) const {
  const KeywordList* list = model_ != nullptr ? model_->GetOptionList(GetKeyword()) : nullptr;
  if (list == nullptr) return 0;
  const int index = keyword != nullptr ? list->IndexOf(keyword) : -1;
  // An unknown keyword gives the list's length, one past the last index.
  return static_cast<DWORD>(index < 0 ? list->count() : index);
}

BOOL FeatureBinding::SelectOption(int index) {
  LPCSTR keyword = GetKeyword();
  const KeywordList* list = model_ != nullptr ? model_->GetOptionList(keyword) : nullptr;
  LPCSTR option = list != nullptr ? list->At(index) : nullptr;
  // The model takes a null keyword as its first item, so the keyword is tested too.
  return keyword != nullptr && option != nullptr && model_->SetOption(keyword, option);
}

BOOL FeatureBinding::SetNumber(LONG value) {
  LPCSTR keyword = GetKeyword();
  // A keyword implies an item, and an item implies a model, so model_ needs no test.
  return keyword != nullptr && model_->SetNumber(keyword, value);
}

BOOL FeatureBinding::SetText(LPCWSTR text) {
  LPCSTR keyword = GetKeyword();
  return keyword != nullptr && model_->SetText(keyword, text);
}
