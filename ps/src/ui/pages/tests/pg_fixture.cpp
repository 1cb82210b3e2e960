/*
 * Plays the printer driver's feature model from a map in memory and opens a property sheet page
 * over it. Queries and changes look a feature up by its keyword, so a page meets a test's edits to
 * the map at its next query, and the test reads the page's changes back from the same map. SetUp
 * loads the resources and starts the core before it fills the context that pages are built on;
 * RunSheet then shows one page modally while a queued script acts as the user.
 */
#include "pg_fixture.h"

#include "ps_core.h"

#include <platform/control/ui.h>

namespace pgtest {

// Works on the entry already there if the keyword is known: the options are appended to it and its
// selection is kept. The returned reference stays good while more features are added, since map
// entries do not move. Option "A4" gets the display name "A4 (name)".
FakeFeature& FakeModel::AddList(const std::string& keyword, std::vector<std::string> options) {
  FakeFeature& feature = features[keyword];
  feature.name = std::u16string(keyword.begin(), keyword.end());
  for (const auto& option : options) {
    feature.options.push_back({option, std::u16string(option.begin(), option.end()) + u" (name)"});
  }
  return feature;
}

// Empty for an unknown keyword and for a selection that is no index into the options, as with a
// number or text feature.
std::string FakeModel::Current(const std::string& keyword) {
  FakeFeature* feature = Find(keyword.c_str());
  if (feature == nullptr || feature->selection < 0 ||
      feature->selection >= static_cast<LONG>(feature->options.size())) {
    return {};
  }
  return feature->options[static_cast<size_t>(feature->selection)].keyword;
}

FakeFeature* FakeModel::Find(LPCSTR keyword) {
  // The lookup builds a std::string from the keyword, which must not be null.
  if (keyword == nullptr) return nullptr;
  auto found = features.find(keyword);
  return found != features.end() ? &found->second : nullptr;
}

bool FakeModel::HasItem(LPCSTR keyword) { return Find(keyword) != nullptr; }

LPCWSTR FakeModel::ItemName(LPCSTR keyword) {
  FakeFeature* f = Find(keyword);
  return f != nullptr ? f->name.c_str() : nullptr;
}

DWORD FakeModel::HelpIndex(LPCSTR keyword) {
  FakeFeature* f = Find(keyword);
  return f != nullptr ? f->help : 0;
}

WORD FakeModel::ElementState(LPCSTR keyword) {
  FakeFeature* f = Find(keyword);
  return f != nullptr ? f->element_state : pg::kStateHidden;
}

// A known feature without options answers -1 just as an unknown one does; HasItem tells the two
// apart.
int FakeModel::OptionCount(LPCSTR keyword) {
  FakeFeature* f = Find(keyword);
  return f != nullptr && !f->options.empty() ? static_cast<int>(f->options.size()) : -1;
}

LPCWSTR FakeModel::OptionName(LPCSTR keyword, int index) {
  FakeFeature* f = Find(keyword);
  return f != nullptr && index >= 0 && index < static_cast<int>(f->options.size())
             ? f->options[static_cast<size_t>(index)].name.c_str()
             : nullptr;
}

LPCSTR FakeModel::OptionKeyword(LPCSTR keyword, int index) {
  FakeFeature* f = Find(keyword);
  return f != nullptr && index >= 0 && index < static_cast<int>(f->options.size())
             ? f->options[static_cast<size_t>(index)].keyword.c_str()
             : nullptr;
}

WORD FakeModel::OptionState(LPCSTR keyword, int index) {
  FakeFeature* f = Find(keyword);
  return f != nullptr && index >= 0 && index < static_cast<int>(f->options.size())
             ? f->options[static_cast<size_t>(index)].state
             : pg::kStateShown;
}

void FakeModel::SetOptionHidden(LPCSTR keyword, int index, bool hidden) {
  FakeFeature* f = Find(keyword);
  if (f == nullptr || index < 0 || index >= static_cast<int>(f->options.size())) return;
  // Showing an option again replaces whatever state it had, conflict and disabled included.
  f->options[static_cast<size_t>(index)].state = hidden ? pg::kStateHidden : pg::kStateShown;
}

LONG FakeModel::Selection(LPCSTR keyword) {
  FakeFeature* f = Find(keyword);
  return f != nullptr ? f->selection : -1;
}

LPCWSTR FakeModel::Text(LPCSTR keyword) {
  FakeFeature* f = Find(keyword);
  return f != nullptr ? f->text.c_str() : nullptr;
}

bool FakeModel::SetOption(LPCSTR keyword, LPCSTR option) {
  FakeFeature* f = Find(keyword);
  if (f == nullptr || option == nullptr) return false;
  for (size_t i = 0; i < f->options.size(); ++i) {
    if (f->options[i].keyword != option) continue;
    // Only these two states refuse; a hidden option can still be chosen. A refusal leaves both the
    // selection and the list of changes untouched.
    if (f->options[i].state == pg::kStateConflict || f->options[i].state == pg::kStateDisabled) return false;
    f->selection = static_cast<LONG>(i);
    changes.push_back(std::string(keyword) + "=" + option);
    return true;
  }
  return false;
}

bool FakeModel::SetNumber(LPCSTR keyword, LONG value) {
  FakeFeature* f = Find(keyword);
  if (f == nullptr) return false;
  // A number feature keeps its value in the field that is an option index for a list feature.
  f->selection = value;
  changes.push_back(std::string(keyword) + "=" + std::to_string(value));
  return true;
}

bool FakeModel::SetText(LPCSTR keyword, LPCWSTR text) {
  FakeFeature* f = Find(keyword);
  if (f == nullptr || text == nullptr) return false;
  f->text = text;
  return true;
}

bool FakeModel::TakeSnapshot() {
  snapshot_ = features;
  return true;
}

bool FakeModel::RestoreSnapshot() {
  // Option states belong to the dialogs that change them, as in the model.
  for (auto& [keyword, feature] : features) {
    auto saved = snapshot_.find(keyword);
    if (saved == snapshot_.end()) continue;
    feature.selection = saved->second.selection;
    feature.text = saved->second.text;
  }
  return true;
}

bool FakeModel::RestoreDefaults(KeywordList* keywords) {
  restored.clear();
  for (int i = 0; i < keywords->count(); ++i) {
    LPCSTR keyword = keywords->At(i);
    // Recorded even if the model lacks the feature, so a test sees exactly what the page asked
    // for.
    restored.push_back(keyword);
    if (FakeFeature* f = Find(keyword); f != nullptr) f->selection = f->default_selection;
  }
  return true;
}

void PageTest::SetUp() {
  PlatformTest::SetUp();
  const std::u16string path = ctl::InstallModule("psfuncs", ctl::DriverDirectory(), u"psfuncs.fpl");
  ASSERT_FALSE(path.empty());
  // Mapped for its resources alone; no code of the module is run.
  resources_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(resources_, nullptr);
  ASSERT_TRUE(CoreInitialize(resources_));  // the module heap the input checks use
  context_.model = &model_;
  context_.resources = resources_;
  context_.help_file = ctl::DriverDirectory() + u"\\psfuncs.chm";
}

// googletest calls this even after SetUp stopped at a failed assertion, hence the null check. The
// core ends before the module it was started with is freed.
void PageTest::TearDown() {
  CoreTerminate();
  if (resources_ != nullptr) FreeLibrary(resources_);
  PlatformTest::TearDown();
}

INT_PTR PageTest::RunSheet(pg::SheetPage* page, int template_id,
                           const std::function<void(HWND sheet, HWND page)>& script) {
  PROPSHEETPAGEW record = page->MakePage(template_id);
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.pszCaption = u"M640xe PS";
  header.nPages = 1;
  header.ppsp = &record;
  // PropertySheetW is modal and blocks until the sheet closes, so the script is queued first and
  // may refer to this call's arguments.
  ctl::QueueDialogScript([&](HWND sheet, DLGPROC) { script(sheet, ctl::CurrentSheetPage(sheet)); });
  return PropertySheetW(&header);
}

std::u16string ItemText(HWND dialog, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

}  // namespace pgtest
