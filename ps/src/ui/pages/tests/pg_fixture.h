// Fixture of the page tests: psfuncs' resources loaded from the driver
// directory and a feature model of the test's own, so that a page or
// dialog runs on the window system as the sheet runs it.
#pragma once

#include "kwlist.h"
#include "pg_dialog.h"
#include "pg_model.h"

#include <platform/control.h>

#include "platform_test.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pgtest {

struct FakeOption {
  std::string keyword;
  std::u16string name;
  WORD state = pg::kStateShown;
};

struct FakeFeature {
  std::u16string name;
  std::vector<FakeOption> options;  // empty: a number or text feature
  LONG selection = 0;
  LONG default_selection = 0;
  std::u16string text;
  WORD element_state = pg::kStateShown;
  DWORD help = 0;
};

// Features by keyword; changes to options in state 1 or 2 are refused as
// the model's constraints refuse them.
class FakeModel : public pg::FeatureSource {
 public:
  std::map<std::string, FakeFeature> features;
  std::vector<std::string> changes;    // "keyword=option" of every accepted change
  std::vector<std::string> restored;   // keywords of the last RestoreDefaults
  bool commit_answer = true;
  int commits = 0;

  // A list feature; its first option is the current one and the default.
  FakeFeature& AddList(const std::string& keyword, std::vector<std::string> options);
  std::string Current(const std::string& keyword);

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
  void InitialiseForPage(HWND, DWORD, BOOL) override { ++initialised; }
  void SetOwnerWindow(HWND window) override { owner = window; }
  bool TakeSnapshot() override;
  bool RestoreSnapshot() override;
  bool RestoreDefaults(KeywordList* keywords) override;
  bool CommitPrinterData() override {
    ++commits;
    return commit_answer;
  }
  bool CheckConflicts() override {
    ++conflict_checks;
    return conflicts_allowed;
  }
  bool HasPolicyEntry(LPCSTR keyword) override { return policy.count(keyword) != 0; }
  bool HasHardDisk() override { return hard_disk; }
  bool IsColorDevice() override { return colour; }

  int initialised = 0;
  int conflict_checks = 0;
  bool conflicts_allowed = true;  // what CheckConflicts answers
  HWND owner = nullptr;
  std::map<std::string, bool> policy;
  bool hard_disk = true;
  bool colour = true;

 private:
  FakeFeature* Find(LPCSTR keyword);
  std::map<std::string, FakeFeature> snapshot_;
};

class PageTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs `page` on `template_id` in a sheet of its own with `script`
  // playing the user (the sheet and the page's window).
  static INT_PTR RunSheet(pg::SheetPage* page, int template_id,
                          const std::function<void(HWND sheet, HWND page)>& script);

  FakeModel model_;
  pg::PageContext context_;
  HMODULE resources_ = nullptr;
};

// The text of a dialog item.
std::u16string ItemText(HWND dialog, int id);

}  // namespace pgtest
