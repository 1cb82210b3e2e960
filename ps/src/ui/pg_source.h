// The sheet's feature model as the pages and dialogs read it.
#pragma once

#include "featuremodel.h"
#include "pg_model.h"

// Lets code written against pg::FeatureSource work on a FeatureModel. Features and options are
// named by keyword, and an index counts from 0 in the feature's option list.
class ModelFeatureSource final : public pg::FeatureSource {
 public:
  explicit ModelFeatureSource(FeatureModel* model) : model_(model) {}

  bool HasItem(LPCSTR keyword) override;
  LPCWSTR ItemName(LPCSTR keyword) override;
  DWORD HelpIndex(LPCSTR keyword) override;
  WORD ElementState(LPCSTR keyword) override;
  int OptionCount(LPCSTR keyword) override;
  LPCWSTR OptionName(LPCSTR keyword, int index) override;
  LPCSTR OptionKeyword(LPCSTR keyword, int index) override;
  WORD OptionState(LPCSTR keyword, int index) override;
  void SetOptionHidden(LPCSTR keyword, int index, bool hidden) override;
  LONG Selection(LPCSTR keyword) override;
  LPCWSTR Text(LPCSTR keyword) override;
  bool SetOption(LPCSTR keyword, LPCSTR option) override;
  bool SetNumber(LPCSTR keyword, LONG value) override;
  bool SetText(LPCSTR keyword, LPCWSTR text) override;
  void InitialiseForPage(HWND page, DWORD flags, BOOL newer_system) override;
  void SetOwnerWindow(HWND window) override;
  bool TakeSnapshot() override;
  bool RestoreSnapshot() override;
  bool RestoreDefaults(KeywordList* keywords) override;
  bool CommitPrinterData() override;
  bool CheckConflicts() override;
  bool HasPolicyEntry(LPCSTR keyword) override;
  bool HasHardDisk() override;
  bool IsColorDevice() override;

 private:
  // Borrowed, not owned: the sheet's record holds both objects, and its destructor deletes this
  // source before the model, so the pointer stays valid for the source's whole life.
  // InitDocumentSheet makes the source after it has checked that the model exists.
  FeatureModel* model_;
};
