// The administrator policy file: reading the driver's section, rewriting
// its lines into one canonical form and keeping one entry per feature.
#include "policy.h"

#include "prnutil.h"
#include "ps_core.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// One text replacement. The type serves both the general value table and the value lists of single
// features.
struct Alias {
  const char* from;
  const char* to;
};

// Turns the words allowed in the file into digits, whatever the feature. A digit gets its meaning
// only from its feature or attribute: "color", "show" and "sample_print" all become "2". The
// lookup ignores case and takes the first match.
constexpr Alias kValueAliases[] = {
    {"on", "1"},           {"off", "0"},          {"true", "1"},           {"false", "0"},
    {"auto_color", "0"},   {"gray", "1"},         {"color", "2"},          {"hide", "0"},
    {"dimout", "1"},       {"show", "2"},         {"normal_print", "0"},   {"secure_print", "1"},
    {"sample_print", "2"}, {"box_print", "3"},    {"delay_print", "4"},
};

// Renames a feature and translates its values a second time, from the digits of kValueAliases to
// the words used under the new name. Unused places in the list hold null pointers, which readers
// must skip.
struct FeatureAlias {
  const char* feature;
  const char* target;
  Alias values[4];
};

// For example "JobType=secure_print" first gets the value "1" and then becomes "$JobType" with
// "Secure". A digit without a pair here, such as "3" for JobType, stays as it is.
constexpr FeatureAlias kFeatureAliases[] = {
    {"JobType", "$JobType", {{"0", "Normal"}, {"1", "Secure"}, {"2", "Proof"}, {"4", "Delay"}}},
    {"Option_HardDisk", "QVHardDisk", {{"0", "False"}, {"1", "True"}, {nullptr, nullptr},
                                       {nullptr, nullptr}}},
};

constexpr char kSecurePrint[] = "SECURE_PRINT";
// These lines replace a SECURE_PRINT line that is switched on. They are written in the file's own
// words, so they must be added before NormalizeLines runs.
constexpr const char* kSecurePrintLines[] = {"Option_HardDisk.default=on", "JobType.display=dimout",
                                             "JobType.enforced=secure_print"};

const FeatureAlias* FindFeatureAlias(const char* feature) {
  for (const FeatureAlias& alias : kFeatureAliases) {
    if (strcasecmp(alias.feature, feature) == 0) {
      return &alias;
    }
  }
  return nullptr;
}

// Takes a length because the token ends inside a longer line. A token that is too long is refused,
// not cut: 63 characters fit and 64 fail, so a shortened name can't match another feature.
bool CopyToken(char (&out)[kPolicyTokenChars], const char* from, size_t length) {
  if (length >= kPolicyTokenChars) {
    return false;
  }
  std::memcpy(out, from, length);
  out[length] = 0;
  return true;
}

// Unlike CopyToken this cuts the text to 63 characters and can't fail.
void SetToken(char (&out)[kPolicyTokenChars], const char* text) {
  std::snprintf(out, sizeof(out), "%s", text);
}

}  // namespace

// "JobType.display=hide" gives "JobType", "display" and "hide". A FALSE result may leave some
// fields of out already filled, so callers must not use them then.
BOOL SplitPolicyLine(LPCSTR line, PolicyLine* out) {
  if (line == nullptr || out == nullptr) {
    return FALSE;
  }
  // The first equals sign ends the key, so the value may contain more of them.
  const char* eq = std::strchr(line, '=');
  if (eq == nullptr) {
    return FALSE;
  }
  const char* dot = std::strchr(line, '.');
  // The first dot has to stand before the equals sign. "Level=1.5" is refused, while
  // "Level.default=1.5" passes with the value "1.5".
  if (dot != nullptr && dot > eq) {
    return FALSE;
  }
  const char* feature_end = dot != nullptr ? dot : eq;
  if (!CopyToken(out->feature, line, static_cast<size_t>(feature_end - line)) ||
      !CopyToken(out->value, eq + 1, std::strlen(eq + 1))) {
    return FALSE;
  }
  if (dot != nullptr) {
    return CopyToken(out->attribute, dot + 1, static_cast<size_t>(eq - dot - 1));
  }
  // A line without an attribute enforces its value: "JobType=1" means the same as
  // "JobType.enforced=1".
  SetToken(out->attribute, "enforced");
  return TRUE;
}

// Returns either a table string or the argument itself, so the result may live no longer than the
// caller's buffer.
LPCSTR MapPolicyValueAlias(LPCSTR value) {
  if (value == nullptr) {
    return nullptr;
  }
  for (const Alias& alias : kValueAliases) {
    if (strcasecmp(alias.from, value) == 0) {
      return alias.to;
    }
  }
  return value;
}

BOOL IsPolicyFeatureAlias(LPCSTR feature) {
  return feature != nullptr && FindFeatureAlias(feature) != nullptr;
}

BOOL GetDriverSectionName(HANDLE printer, LPSTR out, DWORD capacity) {
  if (out == nullptr || capacity == 0) {
    return FALSE;
  }
  HeapPtr<BYTE> info(GetDriverInfoBlock(printer, 1));
  if (!info) {
    return FALSE;
  }
  const auto* driver = reinterpret_cast<DRIVER_INFO_1W*>(info.get());
  char name[128] = {};
  if (driver->pName == nullptr) {
    return FALSE;
  }
  // At most 127 characters of the name, cut on a character boundary.
  WCHAR cut[128] = {};
  lstrcpynW(cut, driver->pName, 128);
  if (WideToMultiByte(name, cut, sizeof(name), CP_ACP) <= 0) {
    return FALSE;
  }
  // A driver called "Laser PS/A-4" is looked up as section "Laser_PS_A_4".
  for (char* p = name; *p != 0; ++p) {
    if (*p == ' ' || *p == '/' || *p == '-') {
      *p = '_';
    }
  }
  // Fails instead of shortening, because a cut name would select a different section.
  if (std::strlen(name) >= capacity) {
    return FALSE;
  }
  std::memcpy(out, name, std::strlen(name) + 1);
  return TRUE;
}

// Finds the file through GetCompanionPathA and lets the profile API pick out the section. The
// caller owns the result and frees it with freeMem, as Load does.
LPSTR ReadPolicySection(HANDLE printer, DWORD* bytes) {
  char path[kCoreMaxPath * 2] = {};
  if (bytes == nullptr || !GetCompanionPathA(path, sizeof(path), ".cfg")) {
    return nullptr;
  }
  *bytes = 0;
  WCHAR wide_path[kCoreMaxPath] = {};
  MultiByteToWide(wide_path, path, kCoreMaxPath, CP_ACP);
  // Opened only to learn the size. The handle is closed before the profile API opens the file by
  // its path.
  HANDLE file = CreateFileW(wide_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  const DWORD file_size = GetFileSize(file, nullptr);
  CloseHandle(file);
  if (file_size == 0 || file_size == INVALID_FILE_SIZE || file_size > 0x7FFFFFF0) {
    return nullptr;
  }
  // The section is part of the file, so the file's size bounds it; two
  // more bytes for the terminators.
  const DWORD capacity = file_size + 2;
  HeapPtr<char> text(allocZeroed<char>(capacity));
  if (!text) {
    return nullptr;
  }
  char section[128] = {};
  DWORD got = 0;
  // If the section name can't be obtained, got stays 0 and the "DEFAULT" section is tried just as
  // for a missing section.
  if (GetDriverSectionName(printer, section, sizeof(section))) {
    got = GetPrivateProfileSectionA(section, text.get(), capacity, path);
  }
  if (got == 0) {
    // Clears what the first attempt may have left behind, so the buffer holds text of one section
    // only.
    std::memset(text.get(), 0, capacity);
    got = GetPrivateProfileSectionA("DEFAULT", text.get(), capacity, path);
  }
  if (got == 0) {
    return nullptr;
  }
  *bytes = capacity;
  // The reported byte count is the whole buffer, not the length of the text. It serves LoadSection
  // as an upper bound.
  return text.release();
}

// The result of Load is dropped: without a readable policy the object is simply empty and
// FindEntry returns null.
ConfigPolicy::ConfigPolicy(HANDLE printer) : printer_(printer) { Load(); }

ConfigPolicy::~ConfigPolicy() { freeMem(entries_); }

// When no section can be read this returns before LoadSection, so entries from an earlier load
// stay in place.
BOOL ConfigPolicy::Load() {
  DWORD bytes = 0;
  LPSTR section = ReadPolicySection(printer_, &bytes);
  if (section == nullptr) {
    return FALSE;
  }
  const BOOL ok = LoadSection(section, bytes);
  freeMem(section);
  return ok;
}

// Old entries go first, even if the new section is then refused, so pointers from FindEntry end
// here. The three steps depend on their order: the secure-print rule adds lines in alias form,
// NormalizeLines rewrites them, and BuildEntries expects canonical values.
BOOL ConfigPolicy::LoadSection(LPCSTR section, DWORD bytes) {
  features_.Clear();
  freeMem(entries_);
  entries_ = nullptr;
  // KeywordList gets no length, so the multi-string is checked against the byte limit before it is
  // built.
  if (section == nullptr || MultiStringBytes(section, bytes) == 0) {
    return FALSE;
  }
  KeywordList lines(section);
  if (lines.count() == 0) {
    return TRUE;
  }
  ApplySecurePrintRule(lines);
  NormalizeLines(lines);
  BuildEntries(lines);
  return TRUE;
}

// Replaces "SECURE_PRINT=on" by the lines of kSecurePrintLines. A SECURE_PRINT line with a value
// that does not map to "1" stays in the list.
void ConfigPolicy::ApplySecurePrintRule(KeywordList& lines) {
  for (int i = 0; i < lines.count();) {
    PolicyLine split{};
    if (!SplitPolicyLine(lines.At(i), &split)) {
      ++i;
      continue;
    }
    const bool secure = strcasecmp(split.feature, kSecurePrint) == 0;
    if (secure || IsPolicyFeatureAlias(split.feature)) {
      if (secure && std::strcmp(MapPolicyValueAlias(split.value), "1") == 0) {
        lines.Remove(lines.At(i));
        for (const char* line : kSecurePrintLines) {
          lines.Add(line);
        }
        // Removing and adding lines shifts positions, so the scan starts over. It still ends,
        // because the added lines name other features and can't trigger the rule again.
        i = 0;
        continue;
      }
    }
    ++i;
  }
}

// Rewrites each line that can be split with its attribute spelled out: "Option_HardDisk=on"
// becomes "QVHardDisk.enforced=True". Lines that can't be split stay untouched, and BuildEntries
// skips them.
void ConfigPolicy::NormalizeLines(KeywordList& lines) {
  for (int i = 0; i < lines.count(); ++i) {
    PolicyLine split{};
    if (!SplitPolicyLine(lines.At(i), &split)) {
      continue;
    }
    if (strcasecmp(split.attribute, "display") == 0) {
      SetToken(split.value, MapPolicyValueAlias(split.value));
    } else if (strcasecmp(split.feature, kSecurePrint) == 0 || IsPolicyFeatureAlias(split.feature)) {
      SetToken(split.value, MapPolicyValueAlias(split.value));
      if (const FeatureAlias* alias = FindFeatureAlias(split.feature)) {
        for (const Alias& value : alias->values) {
          if (value.from != nullptr && strcasecmp(value.from, split.value) == 0) {
            SetToken(split.value, value.to);
            break;
          }
        }
        SetToken(split.feature, alias->target);
      }
    }
    // Large enough for three tokens of 63 characters, the dot, the equals sign and the terminator:
    // 192 of 194 bytes.
    char line[kPolicyTokenChars * 3 + 2] = {};
    std::snprintf(line, sizeof(line), "%s.%s=%s", split.feature, split.attribute, split.value);
    lines.Replace(lines.At(i), line);
  }
}

// Merges the lines of a feature into one entry. entries_ and features_ run in parallel, so the
// index of a name in features_ is also the index of its entry.
void ConfigPolicy::BuildEntries(KeywordList& lines) {
  // One entry per line is the upper bound, reached when each line names a different feature.
  // Zeroed memory means no value, not enforced and POLICY_DISPLAY_NONE.
  entries_ = allocZeroed<ConfigPolicyEntry>(static_cast<DWORD>(lines.count()));
  if (entries_ == nullptr) {
    return;
  }
  for (int i = 0; i < lines.count(); ++i) {
    PolicyLine split{};
    if (!SplitPolicyLine(lines.At(i), &split) || split.feature[0] == 0) {
      continue;
    }
    int index = features_.IndexOf(split.feature);
    if (index < 0) {
      if (!features_.Add(split.feature)) {
        continue;
      }
      // A new name is expected at the end of features_, which keeps both lists in step.
      index = features_.count() - 1;
    }
    ConfigPolicyEntry& entry = entries_[index];
    // Lines act in list order. Enforcing also dims the item, but a display line further down can
    // still change that, while one further up is overwritten.
    if (strcasecmp(split.attribute, "enforced") == 0) {
      SetToken(entry.value, split.value);
      entry.enforced = 1;
      entry.display = POLICY_DISPLAY_DIM;
    } else if (strcasecmp(split.attribute, "default") == 0) {
      SetToken(entry.value, split.value);
    } else if (strcasecmp(split.attribute, "display") == 0) {
      // The digits of the file are not the enum's numbers: "0" is POLICY_DISPLAY_HIDE (2), "1" is
      // POLICY_DISPLAY_DIM (3) and "2" is POLICY_DISPLAY_SHOW (1). Other text leaves the display
      // state alone.
      if (std::strcmp(split.value, "0") == 0) {
        entry.display = POLICY_DISPLAY_HIDE;
      } else if (std::strcmp(split.value, "1") == 0) {
        entry.display = POLICY_DISPLAY_DIM;
      } else if (std::strcmp(split.value, "2") == 0) {
        entry.display = POLICY_DISPLAY_SHOW;
      }
    }
  }
}

// The entry belongs to this object and is valid until the next LoadSection or the destructor.
const ConfigPolicyEntry* ConfigPolicy::FindEntry(LPCSTR feature) const {
  if (entries_ == nullptr || feature == nullptr) {
    return nullptr;
  }
  const int index = features_.IndexOf(feature);
  return index >= 0 ? &entries_[index] : nullptr;
}
