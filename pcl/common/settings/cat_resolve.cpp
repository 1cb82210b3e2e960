// The pass after a restore of defaults that finds the settings whose
// default conflicts with the description's rules: the caller resets what
// each pass names and calls again, until nothing more changes or a setting
// keeps coming back.
#include "settings/cat.h"

#include "constraints/cns.h"
#include "description/dm.h"
#include "util/utl.h"

#include <memory>

namespace {

constexpr UINT kIdsDefaultConflict = 389;
constexpr INT kDefaultConflictChars = 108;
constexpr const char16_t* kCaption = u"Default Set Err";

struct ListDeleter {
  void operator()(ConflictList* l) const { cns_FreeConflictList(l); }
};
struct OptionListDeleter {
  void operator()(OptionList* l) const { cat_FreeOptionList(l); }
};

// An id of 0 marks a free entry, so it never counts as a match.
IdMark* FindMark(IdMark* marks, WORD ddmid) {
  for (DWORD i = 0; i < CAT_ID_MARKS; ++i)
    if (marks[i].ddmid == ddmid && ddmid != 0) return &marks[i];
  return nullptr;
}

// The box that names the setting which keeps conflicting.
void ReportMark(HMODULE resources, HWND owner, WORD ddmid) {
  WCHAR reason[kDefaultConflictChars + 1] = {};
  if (resources == nullptr ||
      LoadStringW(resources, kIdsDefaultConflict, reason, kDefaultConflictChars) <= 0)
    return;
  WCHAR text[160] = {};
  wsprintfW(text, u"DDMID = 0x%0x%s", ddmid, reason);
  MessageBoxW(owner, text, kCaption, MB_ICONERROR | MB_OK);
}

}  // namespace

INT cat_ResolveDefaultConflicts(HMODULE resources, HANDLE printer, DescriptionDb* db,
                                SettingsBuffer* settings, PrinterData* printerData,
                                WORD** changed, HWND owner, IdMark* marks, WORD* lastChanged) {
  // Returns 2 when the caller must reset the settings in *changed and call again, 1 when no
  // conflict is left, and -1 on an error or when a setting keeps conflicting. marks and
  // lastChanged carry the state from call to call, so the caller must pass the same ones each
  // time.
  if (changed != nullptr) *changed = nullptr;
  if (db == nullptr || settings == nullptr || printerData == nullptr || marks == nullptr ||
      lastChanged == nullptr || changed == nullptr)
    return -1;
  // The ids stay from earlier calls but the flags start anew, so a marked setting counts at the
  // end only if it conflicts in this pass too.
  for (DWORD i = 0; i < CAT_ID_MARKS; ++i) marks[i].flag = 0;
  std::unique_ptr<ConflictList, ListDeleter> conflicts(cns_CreateConflictList());
  if (!conflicts) return -1;

  for (WORD group = 0; group < CAT_GROUP_COUNT; ++group) {
    const CatalogueEntry* entries = nullptr;
    WORD count = 0;
    if (!cat_GetGroup(group, &entries, &count, nullptr)) continue;
    for (WORD e = 0; e < count; ++e) {
      const WORD ddmid = entries[e].ddmid;
      OptionListExtra extra{};
      // Only the list's style is wanted. The items are never filled, so the stamp names can be
      // freed at once.
      std::unique_ptr<OptionList, OptionListDeleter> list(cat_CreateOptionList(
          printer, db, ddmid, resources, 0, settings, printerData, nullptr, &extra));
      if (extra.names != nullptr) GlobalFree(extra.names);
      if (!list) continue;
      WORD type = 0;
      LONG size = 0;
      ULONGLONG value = 0;
      if (dm_GetValue(ddmid, settings, printerData, &type, &size, &value) != 0) return -1;
      if (list->listStyle == 0) return -1;
      // Ranges and pairs have no single options to choose from and are not checked.
      if (list->listStyle == CAT_LIST_RANGE || list->listStyle == CAT_LIST_PAIR) continue;
      cns_ClearConflictList(conflicts.get());
      WORD* involved = nullptr;
      // The setting is checked against the value it already has, which shows whether the default
      // itself breaks a rule.
      if (cns_CheckChange(CNS_MODE_RESOLVE_DEFAULTS, printer, db, settings, printerData, nullptr,
                          ddmid, type, &value, conflicts.get(), &involved, 0) != CNS_OK) {
        if (involved != nullptr) GlobalFree(involved);
        return -1;
      }
      if (conflicts->status == CNS_CLASS_NONE) {
        if (involved != nullptr) GlobalFree(involved);
        continue;
      }
      // This setting was reset before without success, so it is flagged and passed over to let the
      // settings after it still be resolved.
      if (IdMark* mark = FindMark(marks, ddmid); mark != nullptr) {
        mark->flag = 1;
        if (involved != nullptr) GlobalFree(involved);
        continue;
      }
      // The same setting conflicts twice running: it is marked and returned once more. For one
      // stubborn setting the first call returns 2, the second marks it and returns 2, and the
      // third passes over it and ends in the report with -1.
      if (ddmid == *lastChanged) {
        IdMark* free = FindMark(marks, 0);
        for (DWORD i = 0; i < CAT_ID_MARKS && free == nullptr; ++i)
          if (marks[i].ddmid == 0) free = &marks[i];
        if (free == nullptr) {
          if (involved != nullptr) GlobalFree(involved);
          return -1;
        }
        free->ddmid = ddmid;
        free->flag = 1;
      }
      *lastChanged = ddmid;
      *changed = involved;
      // The involved list now belongs to the caller; on the other paths it is freed here.
      return 2;
    }
  }
  // Reached only when no unmarked setting conflicts. The first flagged one is named to the user
  // and the whole resolution fails.
  for (DWORD i = 0; i < CAT_ID_MARKS; ++i) {
    if (marks[i].flag != 0) {
      ReportMark(resources, owner, marks[i].ddmid);
      return -1;
    }
  }
  return 1;
}
