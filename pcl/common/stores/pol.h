// The administrator's customisation policy: a small INI file beside the
// companion description file that presets, enforces and hides a dozen
// settings per printer model. Read once when a printer's description data
// is opened, kept in the DescriptionDb, and asked three questions: the
// default that replaces the description's, the values forced on existing
// settings, and how the user interface shows a setting.
//
// Policies are zero-filled GlobalAlloc blocks freed with pol_FreePolicy.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

#include <span>

struct DescriptionDb;

// Flags of a policy entry.
inline constexpr WORD POL_FLAG_DEFAULT = 0x1;
inline constexpr WORD POL_FLAG_ENFORCED = 0x2;
inline constexpr WORD POL_FLAG_HIDE = 0x4;
inline constexpr WORD POL_FLAG_DIMOUT = 0x8;
inline constexpr WORD POL_FLAG_SHOW = 0x10;

// Modes of pol_MapValue and pol_ApplyPolicy: 0 takes default and enforced
// entries, 1 only enforced ones.
inline constexpr WORD POL_MODE_DEFAULT = 0;
inline constexpr WORD POL_MODE_ENFORCED = 1;

// Codes of the plain keys.
inline constexpr WORD POL_KEY_USE_SPECIAL1 = 0;
inline constexpr WORD POL_KEY_MONOCOLOR_PRINT = 1;
inline constexpr WORD POL_KEY_SECURE_PRINT = 2;

// The longest value the file may give (longer ones are cut).
inline constexpr DWORD POL_VALUE_CHARS = 31;

struct PolicyItem {
  WORD ddmid;
  LONG value;  // the policy value, before its setting's value map
  WORD flags;
};

struct PolicyPlainKey {
  WORD code;
  LONG value;
};

// Both arrays live in the same block as the header, entries in the reverse
// of the tables' order; each setting and each key occurs at most once.
struct CustomPolicy {
  WORD itemCount;
  WORD plainKeyCount;
  PolicyItem* items;
  PolicyPlainKey* plainKeys;
};

// Rows of the tables the parser reads the file by.
struct PolicyItemDef {
  const WCHAR* name;  // key prefix, before ".enforced", ".default", ".display"
  WORD ddmid;
};
struct PolicyWord {
  const WCHAR* text;
  LONG value;
};
struct PolicyPlainKeyDef {
  const WCHAR* name;
  WORD code;
};

// The driver's tables: the twelve items, the value words and the three
// plain keys.
std::span<const PolicyItemDef> pol_ItemTable();
std::span<const PolicyWord> pol_WordTable();
std::span<const PolicyPlainKeyDef> pol_PlainKeyTable();

// --- Reading the file (pol_file.cpp) -------------------------------------

// The policy file of a description as a new text: the driver directory and
// the companion's file name with "cfg" after its last '.' (".cfg" added to
// a name without one). Null when the header, the companion name or the
// directory cannot be had.
LPWSTR pol_GetPolicyPath(DescriptionDb* db);

// The policy of modelName from the file at path, with the driver's
// tables; the trace configuration is read again afterwards. Null when the
// file does not exist (no error), for a null argument or out of memory.
CustomPolicy* pol_LoadPolicy(LPCWSTR modelName, LPCWSTR path);

// Section name of a model: every ' ', '/' and '-' turned into '_', cut to
// chars - 1 characters. 1, or 0 for a null argument or chars 0.
BOOL pol_MakeSectionName(LPCWSTR modelName, LPWSTR section, DWORD chars);

// A policy value as a number: one of the words (any case), else the
// decimal number of its leading digits, clamped to the largest LONG; 0
// when empty or not beginning with a digit.
LONG pol_ParseValue(LPCWSTR text, std::span<const PolicyWord> words);

// Reads the policy of modelName's section (or of "default" when that has no
// keys) from the INI file at path. Null for a null argument or out of
// memory; a file without any key gives an empty policy.
CustomPolicy* pol_ParsePolicyFile(LPCWSTR modelName, LPCWSTR path,
                                  std::span<const PolicyItemDef> items,
                                  std::span<const PolicyWord> words,
                                  std::span<const PolicyPlainKeyDef> plainKeys);

// Frees a policy; null is fine.
void pol_FreePolicy(CustomPolicy* policy);

// --- Questions (pol_apply.cpp) ---------------------------------------------

// Finds the entry that governs ddmid: the settings of the plain keys whose
// value is 1 first, then the items. 1 with its policy value and flags, 0
// when the policy says nothing about it (or is null).
BOOL pol_FindEntry(const CustomPolicy* policy, WORD ddmid, LONG* value, WORD* flags);

// Whether an entry with these flags counts in mode, and the setting value
// its policy value maps to. 1 with *settingValue, 0 when the entry does not
// qualify or the value has no pair in the setting's map.
BOOL pol_MapValue(WORD mode, WORD ddmid, WORD flags, LONG value, LONG* settingValue);

// When the policy gives ddmid a default (or enforces it) whose value maps,
// stores the setting value into *slot in the default's type (clearing its
// low 32 bits first; only number types). 1 when stored.
BOOL pol_ApplyDefault(WORD ddmid, const CustomPolicy* policy, ULONGLONG* slot, const WORD* type);

// Writes every value the policy gives in mode into the settings: the items
// first, then the plain keys, so that these win. Failed writes are passed
// over. 1, or 0 for a null policy.
BOOL pol_ApplyPolicy(const CustomPolicy* policy, SettingsBuffer* settings, PrinterData* printerData,
                     WORD mode);

// Writes value into a number setting in the type and size it is stored in
// (texts and font records are never written). 1 when written.
BOOL pol_WriteValue(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, LONG value);

// 1 when the policy has an entry for ddmid, with its flags (cleared first);
// 0 otherwise.
BOOL pol_GetItemState(WORD ddmid, const CustomPolicy* policy, WORD* flags);
