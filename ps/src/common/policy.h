// The administrator's policy file beside the driver's modules: per feature
// a preset or enforced value and how the user interface shows the item.
#pragma once

#include "kwlist.h"

#include <platform/win32.h>

inline constexpr int kPolicyTokenChars = 64;

enum PolicyDisplay : int {
  POLICY_DISPLAY_NONE = 0,
  POLICY_DISPLAY_SHOW = 1,
  POLICY_DISPLAY_HIDE = 2,
  POLICY_DISPLAY_DIM = 3,
};

struct ConfigPolicyEntry {
  char value[kPolicyTokenChars];
  int enforced;
  int display;
};

// One line split into feature, attribute and value; false for a line the
// grammar refuses.
struct PolicyLine {
  char feature[kPolicyTokenChars];
  char attribute[kPolicyTokenChars];
  char value[kPolicyTokenChars];
};
BOOL SplitPolicyLine(LPCSTR line, PolicyLine* out);
// The canonical value of an alias ("on" -> "1"), or the value itself.
LPCSTR MapPolicyValueAlias(LPCSTR value);
BOOL IsPolicyFeatureAlias(LPCSTR feature);

class ConfigPolicy {
 public:
  explicit ConfigPolicy(HANDLE printer);
  ~ConfigPolicy();
  ConfigPolicy(const ConfigPolicy&) = delete;
  ConfigPolicy& operator=(const ConfigPolicy&) = delete;

  BOOL Load();
  // Builds the entries from a section's lines (a multi-string of at most
  // `bytes` bytes): what Load does once it has read the file.
  BOOL LoadSection(LPCSTR section, DWORD bytes);
  const KeywordList& GetFeatureList() const { return features_; }
  const ConfigPolicyEntry* FindEntry(LPCSTR feature) const;

 private:
  void ApplySecurePrintRule(KeywordList& lines);
  void NormalizeLines(KeywordList& lines);
  void BuildEntries(KeywordList& lines);

  HANDLE printer_;
  KeywordList features_;
  ConfigPolicyEntry* entries_ = nullptr;
};

// The section name of the printer's driver (spaces, "/" and "-" as "_"), or
// false when the driver cannot be read.
BOOL GetDriverSectionName(HANDLE printer, LPSTR out, DWORD capacity);
// The driver's section, else "DEFAULT": a module-heap multi-string of
// *bytes bytes, or null when neither has lines.
LPSTR ReadPolicySection(HANDLE printer, DWORD* bytes);
