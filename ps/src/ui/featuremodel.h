// The plug-in's model of every feature its document sheet shows: one
// compstui item per feature, whatever keeps the feature's value (the core
// driver's settings, the public DEVMODE, the plug-in's own DEVMODE part,
// printer data), the rules that follow a change, the constraints, the
// element states and the administrator policy. One model per opened
// document sheet, shared by the tree sheet, the pages and their dialogs.
#pragma once

#include "devmode.h"
#include "dmvalue.h"
#include "kwlist.h"
#include "pdvalue.h"
#include "policy.h"

#include <platform/win32.h>
#include <platform/win/printoem.h>

// --- The feature catalogue --------------------------------------------------

enum ControlKind : BYTE {
  KIND_NUMBER = 2,
  KIND_LIST = 5,
  KIND_TEXT = 7,
  KIND_BUTTON = 8,
  KIND_GROUP = 10,  // also pictures: no option type
  KIND_NONE = 0,    // the placeholder row
};

enum ExtensionKind : DWORD {
  EXT_NONE = 0,
  EXT_PUSHBUTTON = 1,
  EXT_CHECKBOX = 2,
  EXT_PUSH = 3,
};

struct StaticOption {
  const char* keyword;
  DWORD string;
  DWORD value;
};

// A push button's record, an extended check box's or an extended push
// button's (only the fields of its kind are used).
struct RowExtension {
  WORD style;  // push button style, or the extension's flags
  BYTE push_type;
  DWORD title;
  DWORD icon;
  DWORD command;
};

struct KeywordInfo {
  const char* keyword;  // empty for a group header
  BYTE kind;
  BYTE level;
  DWORD name;  // string of the resource module; 0: the core's display name
  DWORD help;
  DWORD icon;
  BYTE tree;
  WORD option_count;
  const StaticOption* options;
  DWORD extension_kind;
  RowExtension extension;
};

inline constexpr int kCatalogueRows = 141;
const KeywordInfo* FeatureCatalogue();
// The first row of a keyword, or null.
const KeywordInfo* FindCatalogueRow(LPCSTR keyword);

// Command identifiers of the push buttons.
inline constexpr DWORD kCommandHelp = 21408;
inline constexpr DWORD kCommandAbout = 21409;
inline constexpr DWORD kCommandDefaults = 21410;

// --- Items ------------------------------------------------------------------

// Element flags of an item.
inline constexpr DWORD kElementDimmed = 0x1;
inline constexpr DWORD kElementHidden = 0x2;
inline constexpr DWORD kElementFixed = 0x10000000;

// The UserData of every item (and of its snapshot twin).
struct FeatureItemData {
  DWORD size;  // 56
  char* keyword;
  DWORD element_flags;
  DWORD command;
  BYTE reserved[32];
};
static_assert(sizeof(FeatureItemData) == 56);

struct FeatureOptionList {
  const char* keyword = nullptr;
  KeywordList options;
};

// Option state codes of GetOptionState / SetOptionState.
enum OptionStateKind : int {
  OPTION_NORMAL = 0,
  OPTION_DISABLED = 1,
  OPTION_HIDDEN = 2,
  OPTION_CONSTRAINED = 4,
};

// Actions of SetExtensionState.
enum ExtensionAction : int {
  EXTENSION_ENABLE = 0,
  EXTENSION_DISABLE = 1,
  EXTENSION_CHECK = 2,
  EXTENSION_UNCHECK = 3,
  EXTENSION_CHANGED = 4,
};

// Messages of the rules and constraints (strings of the resource module).
inline constexpr UINT kIdsRuleChanges = 23301;
inline constexpr UINT kIdsConflict = 23143;

// A condition of a change rule or a constraint.
struct RuleCondition {
  const char* feature;
  const char* options;  // multi-string (kind 0)
  DWORD number;         // kind 1
  WORD kind;
  BYTE negate;
  BYTE absent;
  WORD connector;  // 1 AND, 2 OR, 3 end of a term, 4 end of the list
};
inline constexpr WORD kAnd = 1, kOr = 2, kEndTerm = 3, kEndList = 4;

struct RuleResult {
  const char* feature;
  const char* option;  // "DEFAULT": the feature's default
  WORD message;        // 0 none, 2 listed, 23100+ a warning string
};

class FeatureModel {
 public:
  // `core` is the keyword-translating proxy; neither it nor `obj` is owned.
  FeatureModel(IPrintCoreUI2* core, POEMUIOBJ obj, HANDLE printer);
  virtual ~FeatureModel();
  FeatureModel(const FeatureModel&) = delete;
  FeatureModel& operator=(const FeatureModel&) = delete;

  // --- Lifecycle ---
  // Builds every item over the sheet's DEVMODE (its plug-in part `part`,
  // or the one found at its end); the array for compstui.
  OPTITEM* BuildItems(DEVMODEW* devmode, OemPrivateDevmode* part = nullptr);
  void InitialiseForPage(HWND window, DWORD mode_flags, BOOL newer_system);
  bool initialised() const { return initialised_; }
  bool has_feature_list() const { return has_list_; }

  // --- Items (read-only) ---
  WORD GetCount() const { return count_; }
  OPTITEM* items() const { return items_; }
  OPTITEM* FindItem(LPCSTR keyword) const;
  OPTITEM* FindSnapshotItem(LPCSTR keyword) const;
  const KeywordList* GetOptionList(LPCSTR keyword) const;
  BOOL GetOption(LPCSTR keyword, LPSTR out, DWORD size) const;
  BOOL GetSelection(LPCSTR keyword, LONG* value) const;
  LPCWSTR GetSelectionText(LPCSTR keyword) const;
  LPCWSTR GetSnapshotSelectionText(LPCSTR keyword) const;
  BOOL HasFeature(LPCSTR keyword) const;
  BOOL IsColorDevice() const;
  LPCWSTR GetNickName();
  static BOOL IsPpdKeyword(LPCSTR keyword);
  BOOL IsOptionConstrained(LPCSTR feature, LPCSTR option) const;
  BOOL SetExtensionState(LPCSTR keyword, int action);
  DWORD GetElementFlags(LPCSTR keyword) const;
  BOOL SetElementFlags(LPCSTR keyword, DWORD mask, BOOL on);
  int GetOptionState(LPCSTR feature, LPCSTR option) const;
  BOOL SetOptionState(LPCSTR feature, LPCSTR option, int kind, BOOL on);
  int GetColorCorrectionKind() const;

  DataSource value_source() const { return static_cast<DataSource>(value_source_); }
  void set_value_source(int source) { value_source_ = source; }
  HWND owner() const { return owner_; }
  void set_owner(HWND window) { owner_ = window; }
  HANDLE printer() const { return printer_; }
  DevmodeValue* devmode_values() const { return dmvalue_; }
  PrinterDataValue* printer_values() const { return values_; }
  const ConfigPolicy& policy() const { return policy_; }
  DEVMODEW* devmode() const { return devmode_; }
  OemPrivateDevmode* private_part() const { return part_; }

  // --- Values and their storage ---
  BOOL GetCoreOption(LPCSTR feature, LPSTR out, DWORD size, DWORD* length);
  DWORD GetCoreOptionIndex(LPCSTR feature);
  DWORD ReadPublicField(LPCSTR keyword) const;
  DWORD GetPrivateValue(LPCSTR keyword);
  BOOL ReadPrivateText(LPCSTR keyword, LPWSTR out, DWORD size);
  BOOL SetFeatureOption(LPCSTR feature, LPCSTR option);
  BOOL SetFeatureNumber(LPCSTR feature, LONG value);
  BOOL SetFeatureText(LPCSTR feature, LPCWSTR text);
  BOOL WritePublicField(LPCSTR keyword, DWORD index);
  void CommitAll();
  void SavePrinterDataFeatures();
  BOOL GetDefaultOption(LPCSTR feature, LPSTR out, DWORD size);
  BOOL GetDefaultNumber(LPCSTR feature, LONG* value);
  BOOL GetDefaultText(LPCSTR feature, LPWSTR out, DWORD size);
  void TakeSnapshot();
  void RestoreSnapshot();

  // --- Changes and their rules ---
  BOOL IsChangeable(LPCSTR feature) const;
  BOOL SetOption(LPCSTR feature, LPCSTR option);
  BOOL SetNumber(LPCSTR feature, LONG value);
  BOOL SetText(LPCSTR feature, LPCWSTR text);
  BOOL ApplyChangeRules(LPCSTR feature, LPCSTR option, LONG number);
  // With a reason buffer: the last evaluated condition's feature (and its
  // option) when the list holds.
  BOOL EvaluateConditions(const RuleCondition* conditions, int count, LPSTR reason, DWORD size,
                          DWORD* needed);
  void GetDisplayNames(LPCSTR feature, LPCSTR option, LPWSTR feature_name, DWORD feature_chars,
                       LPWSTR option_name, DWORD option_chars);

  // --- Constraints ---
  HRESULT EnumConstrainedOptionsPrivate(LPCSTR feature, LPSTR out, DWORD size, DWORD* needed);
  HRESULT WhyConstrainedPrivate(LPCSTR feature, LPCSTR option, WORD* message, LPSTR out,
                                DWORD size, DWORD* needed);
  HRESULT EnumConstrainedOptionsMerged(LPCSTR feature, LPSTR out, DWORD size, DWORD* needed);
  HRESULT WhyConstrainedMerged(LPCSTR feature, LPCSTR option, WORD* message, LPSTR out,
                               DWORD size, DWORD* needed);
  HRESULT EnumHideOptionsAll(LPCSTR feature, KeywordList* hidden);
  void EnumConstrainedOptionsAll(LPCSTR feature, OPTPARAM* params, const KeywordList& list);
  BOOL FilterPageSizesForMixedSize(LPSTR sizes, DWORD size);
  BOOL ExplainConflict(LPCSTR feature, LPCSTR option);
  BOOL HasHardDisk();

  // --- The gate of the forbidden combinations (fm_gate.cpp) ---
  // Whether the feature's current option (copied out) is one the rules
  // forbid with the other settings.
  BOOL IsCurrentConstrained(LPCSTR feature, LPSTR option, DWORD size);
  // The last feature in the sheet's order whose current option (copied
  // out) the rules forbid, or null when the settings are allowed.
  LPCSTR FindConflict(LPSTR option, DWORD size);
  // Whether the option may be chosen now: neither forbidden nor left out.
  BOOL IsAllowedChoice(LPCSTR feature, LPCSTR option);
  // Settles every forbidden combination: of each pair the setting later
  // in the sheet's order takes its default, or its first option the rules
  // allow. In a sheet (`sheet`) what its items show is refreshed and one
  // notice (string 23301) lists what changed; without one the settings
  // alone change. The number of settings changed.
  int SettleConflicts(bool sheet);
  // At a page's or dialog's OK: TRUE when the settings are allowed;
  // otherwise the conflict is explained as when the option is picked, and
  // FALSE (the page or dialog stays open).
  BOOL CheckConflicts();

  // --- Mixed-size stapling and punching ---
  BOOL IsMixedStapleOn();
  BOOL IsMixedPunchOn();
  BOOL IsMixedOn(LPCSTR user_feature);
  BOOL GetMixSizeCondition(int* paper_class, LPSTR orientation, DWORD size);
  void MapStaple(LPCSTR option, int direction, LPSTR out, DWORD size);
  void MapPunch(LPCSTR option, int direction, LPSTR out, DWORD size);
  BOOL MapMixed(LPCSTR user_feature, LPCSTR option, int direction, LPSTR out, DWORD size);
  BOOL GetUserStapleValue(LPSTR out, DWORD size);
  BOOL GetUserPunchValue(LPSTR out, DWORD size);
  BOOL SetUserStaple(LPCSTR option);
  BOOL SetUserPunch(LPCSTR option);

  // --- Defaults and initial checks ---
  BOOL restoreDefaults(const KeywordList& features, int depth);
  void RunInitialChecks();
  BOOL CanCollate();
  BOOL HasLargeMemory();
  BOOL IsMetafileSpoolingOn() const;
  BOOL HasPolicyEntry(LPCSTR feature) const;

  // --- Element states and the policy ---
  int GetElementState(LPCSTR keyword);
  void ApplyElementState(LPCSTR keyword, OPTITEM* item);
  void RefreshStates();
  // The states, then what the administrator's policy fixes, dims or hides.
  void ApplyPolicy();
  // What the policy fixes, dims or hides alone (no option's state is
  // refreshed, which may change a setting the sheet would not offer).
  void ApplyPolicyFlags();
  bool states_evaluated() const { return states_evaluated_; }
  bool quiet() const { return quiet_; }

  // The account tool's presence for the printer (the pages know how to
  // ask; without them it is absent).
  using AccountToolProbe = BOOL (*)(HANDLE printer);
  static void SetAccountToolProbe(AccountToolProbe probe);
  BOOL IsAccountToolOn();

 private:
  struct Index;
  int ItemIndex(LPCSTR keyword) const;
  int SnapshotIndex(LPCSTR keyword) const;
  void BuildFeatureList();
  void AddModelFeatures();
  int CountGroupMembers(int row, int* end) const;
  void BuildItem(int index, const KeywordInfo& row);
  void BuildPpdList(int index, OPTITEM* item, LPCSTR keyword, bool with_static,
                    const KeywordInfo& row);
  void SetInitialSelection(int index, const KeywordInfo& row);
  LPWSTR LoadName(DWORD id);
  LPWSTR CoreDisplayName(LPCSTR feature, LPCSTR option);
  BOOL SetPrivateOption(LPCSTR keyword, LPCSTR option);
  BOOL SetPrivateNumber(LPCSTR keyword, LONG value);
  BOOL SetPrivateText(LPCSTR keyword, LPCWSTR text);
  BOOL WriteCore(LPCSTR feature, LPCSTR option);
  void Changed(OPTITEM* item);
  OemPrivateDevmode* SaveAndResetPrivateDevmode();
  void RestorePrivateDevmode(OemPrivateDevmode* copy);
  void AdjustRgbCorrectionDefault(LPCSTR feature, LPSTR option, DWORD size);
  int CollectChangeResults(LPCSTR feature, LPCSTR option, LONG number, const RuleResult** out);
  BOOL ApplyRuleResults(const RuleResult* const* results, int count);
  void ShowRuleMessages(const RuleResult* const* results, const bool* applied, int count);
  // Appends "\t<setting> : <option>\n" as a person reads them to a list of
  // `chars` characters (*used so far); a line that does not fit is left out.
  void AppendChangeLine(LPCSTR feature, LPCSTR option, LPWSTR list, int chars, int* used);
  // The notice of settings changed automatically (string 23301) with the list.
  void TellChanges(LPCWSTR list);
  void ShowConflictMessage(LPCSTR feature, LPCSTR option, LPCSTR reasons);
  int Message(LPCWSTR text_or_id, UINT type);
  BOOL ReadCondition(const RuleCondition& c, bool* truth);
  BOOL IsRawOnly();
  void FreeItem(OPTITEM* item, OPTITEM* twin);

  OPTITEM* items_ = nullptr;
  WORD count_ = 0;
  KeywordList features_;
  bool has_list_ = false;
  IPrintCoreUI2* core_;
  POEMUIOBJ obj_;
  HANDLE printer_;
  LPWSTR nickname_ = nullptr;
  HMODULE resources_ = nullptr;
  DEVMODEW* devmode_ = nullptr;
  OemPrivateDevmode* part_ = nullptr;
  PrinterDataValue* values_ = nullptr;
  bool initialised_ = false;
  int value_source_ = DATASOURCE_PRINTERDATA;
  HWND owner_ = nullptr;
  OPTITEM* snapshot_ = nullptr;
  bool states_evaluated_ = false;
  bool restoring_ = false;
  bool quiet_ = false;
  // The core's booklet was the layout of the DEVMODE the model was built on.
  bool opened_on_booklet_ = false;
  DevmodeValue* dmvalue_ = nullptr;
  ConfigPolicy policy_;
  PrinterDataValue* holder_ = nullptr;
  FeatureOptionList* lists_ = nullptr;
  WORD built_ = 0;
};

// A DEVMODE the core merged without a sheet, having settled what the
// PPD's constraints forbid: what the plug-in's own rules forbid together
// is settled the same way, silently, the dependent setting of each pair
// taking its default. `obj` names the core's settings of the DEVMODE,
// `part` the plug-in's part of it. FALSE when no model could be built
// over it (nothing changed).
BOOL SettleMergedDevmode(IPrintCoreUI2* core, POEMUIOBJ obj, HANDLE printer, DEVMODEW* devmode,
                         OemPrivateDevmode* part);

// Which sheet a window belongs to: 1 an application's document sheet (or
// no window), 2 the printer's default settings, 3 the user's "Printing
// Preferences".
int DetectSheetKind(HWND window, LPCWSTR printer_name, BOOL newer_system, DWORD mode_flags);
DataSource ChooseValueSource(HANDLE printer, HWND window, DWORD mode_flags, BOOL newer_system);
BOOL ContainsTitleBeyondName(LPCWSTR caption, LPCWSTR title, LPCWSTR name);
BOOL GetSystemPreferencesTitle(LPWSTR out, DWORD chars);
