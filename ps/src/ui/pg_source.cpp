/*
 * Serves the pages' feature interface from the sheet's FeatureModel. Names, states, counts and
 * selections are read through a FeatureBinding made for the one call, while changes, option
 * keywords and whole-model work such as snapshots and conflicts go straight to the model. Nothing
 * is stored here but the model pointer, so an answer reflects the model as it is at the call. The
 * pointer is used without a null test, so the model must exist first.
 */
#include "pg_source.h"

#include "binding.h"
#include "kwlist.h"

namespace {

// A binding of the keyword, answering "none" when the model lacks it.
FeatureBinding Bound(FeatureModel* model, LPCSTR keyword) {
  FeatureBinding binding;
  binding.Bind(model, keyword);
  return binding;
}

}  // namespace

bool ModelFeatureSource::HasItem(LPCSTR keyword) { return model_->FindItem(keyword) != nullptr; }

// The binding is a temporary that ends with this statement, so the text returned has to live
// outside it; OptionName and Text depend on the same.
LPCWSTR ModelFeatureSource::ItemName(LPCSTR keyword) { return Bound(model_, keyword).GetName(); }

DWORD ModelFeatureSource::HelpIndex(LPCSTR keyword) { return Bound(model_, keyword).GetHelpIndex(); }

WORD ModelFeatureSource::ElementState(LPCSTR keyword) { return Bound(model_, keyword).GetElementState(); }

int ModelFeatureSource::OptionCount(LPCSTR keyword) { return Bound(model_, keyword).GetOptionCount(); }

LPCWSTR ModelFeatureSource::OptionName(LPCSTR keyword, int index) {
  return Bound(model_, keyword).GetOptionName(index);
}

LPCSTR ModelFeatureSource::OptionKeyword(LPCSTR keyword, int index) {
  // Features the model lacks are turned away before the option list is asked for. A missing list
  // or an index outside 0 to count - 1 also gives null, on which SetOptionHidden does nothing.
  if (!HasItem(keyword)) return nullptr;
  const KeywordList* options = model_->GetOptionList(keyword);
  return options != nullptr && index >= 0 && index < options->count() ? options->At(index) : nullptr;
}

WORD ModelFeatureSource::OptionState(LPCSTR keyword, int index) {
  return Bound(model_, keyword).GetOptionState(index);
}

void ModelFeatureSource::SetOptionHidden(LPCSTR keyword, int index, bool hidden) {
  LPCSTR option = OptionKeyword(keyword, index);
  if (option != nullptr) model_->SetOptionState(keyword, option, OPTION_HIDDEN, hidden ? TRUE : FALSE);
}

LONG ModelFeatureSource::Selection(LPCSTR keyword) { return Bound(model_, keyword).GetSelection(); }

LPCWSTR ModelFeatureSource::Text(LPCSTR keyword) { return Bound(model_, keyword).GetText(); }

bool ModelFeatureSource::SetOption(LPCSTR keyword, LPCSTR option) { return model_->SetOption(keyword, option); }

bool ModelFeatureSource::SetNumber(LPCSTR keyword, LONG value) { return model_->SetNumber(keyword, value); }

bool ModelFeatureSource::SetText(LPCSTR keyword, LPCWSTR text) { return model_->SetText(keyword, text); }

void ModelFeatureSource::InitialiseForPage(HWND page, DWORD flags, BOOL newer_system) {
  model_->InitialiseForPage(page, flags, newer_system);
}

void ModelFeatureSource::SetOwnerWindow(HWND window) { model_->set_owner(window); }

bool ModelFeatureSource::TakeSnapshot() {
  model_->TakeSnapshot();
  return true;
}

bool ModelFeatureSource::RestoreSnapshot() {
  model_->RestoreSnapshot();
  return true;
}

bool ModelFeatureSource::RestoreDefaults(KeywordList* keywords) {
  // Null is refused here because the list is dereferenced for the model.
  return keywords != nullptr && model_->restoreDefaults(*keywords, 0);
}

bool ModelFeatureSource::CommitPrinterData() {
  model_->SavePrinterDataFeatures();
  return true;
}

bool ModelFeatureSource::CheckConflicts() { return model_->CheckConflicts() != FALSE; }

bool ModelFeatureSource::HasPolicyEntry(LPCSTR keyword) { return model_->HasPolicyEntry(keyword); }

bool ModelFeatureSource::HasHardDisk() { return model_->HasHardDisk(); }

bool ModelFeatureSource::IsColorDevice() { return model_->IsColorDevice(); }
