// Reading the customisation file: section choice, key reads, value words,
// and the policy block built from them.
#include "stores/pol_internal.h"

#include "description/ddd_db.h"
#include "description/dm.h"
#include "util/trc.h"

#include <algorithm>
#include <limits>
#include <cstddef>

namespace {

// The INI reader hands this back for a key that is not there; a key whose
// value is this very text therefore counts as missing too.
constexpr const WCHAR* kMissing = u"NODATA";
constexpr const WCHAR* kDefaultSection = u"default";
// Enough to tell whether a section has any key at all.
constexpr DWORD kProbeChars = 8;
// Model names of the description header are at most 64 characters.
constexpr DWORD kSectionChars = 80;
constexpr DWORD kKeyChars = 64;
constexpr WCHAR kPolicyExtension[] = u"cfg";

struct PolicySource {
  const WCHAR* section;
  LPCWSTR path;
};

// Reads key into value (POL_VALUE_CHARS characters at most); false when the
// key is missing.
bool ReadKey(const PolicySource& source, LPCWSTR key, WCHAR (&value)[POL_VALUE_CHARS + 1]) {
  GetPrivateProfileStringW(source.section, key, kMissing, value, POL_VALUE_CHARS + 1, source.path);
  return wcscmp(value, kMissing) != 0;
}

bool ReadItemKey(const PolicySource& source, const WCHAR* item, const WCHAR* suffix,
                 WCHAR (&value)[POL_VALUE_CHARS + 1]) {
  WCHAR key[kKeyChars];
  if (lstrlenW(item) + lstrlenW(suffix) + 2 > int(kKeyChars)) return false;
  wsprintfW(key, u"%s.%s", item, suffix);
  return ReadKey(source, key, value);
}

WORD DisplayFlag(LPCWSTR text) {
  if (_wcsicmp(text, u"hide") == 0) return POL_FLAG_HIDE;
  if (_wcsicmp(text, u"dimout") == 0) return POL_FLAG_DIMOUT;
  if (_wcsicmp(text, u"show") == 0) return POL_FLAG_SHOW;
  return 0;
}

}  // namespace

LPWSTR pol_GetPolicyPath(DescriptionDb* db) {
  if (db == nullptr) return nullptr;
  WCHAR directory[MAX_PATH];
  if (!dm_GetDriverDirectory(directory, sizeof directory)) return nullptr;
  DescriptionRecord* record = nullptr;
  if (ddd_ReadHeader(db->model, &record) != DDD_OK) return nullptr;
  LPCWSTR companion = static_cast<HeaderRecord*>(record)->companionName;
  LPWSTR path = nullptr;
  if (companion != nullptr && companion[0] != 0) {
    const DWORD directoryLength = lstrlenW(directory);
    const DWORD nameLength = lstrlenW(companion);
    // Keep the name up to and with its last '.'; a name without one gets
    // the extension after a '.' of its own.
    const WCHAR* dot = wcsrchr(companion, u'.');
    const DWORD stem = dot != nullptr ? DWORD(dot - companion) : nameLength;
    const DWORD chars = directoryLength + stem + 1 + lstrlenW(kPolicyExtension);
    path = static_cast<LPWSTR>(GlobalAlloc(GPTR, (SIZE_T(chars) + 1) * sizeof(WCHAR)));
    if (path != nullptr) {
      lstrcpyW(path, directory);
      lstrcpynW(path + directoryLength, companion, int(stem) + 1);
      lstrcatW(path, u".");
      lstrcatW(path, kPolicyExtension);
    }
  }
  ddd_FreeRecord(&record, -1);
  return path;
}

CustomPolicy* pol_LoadPolicy(LPCWSTR modelName, LPCWSTR path) {
  if (modelName == nullptr || path == nullptr) return nullptr;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return nullptr;
  CustomPolicy* policy =
      pol_ParsePolicyFile(modelName, path, pol_ItemTable(), pol_WordTable(), pol_PlainKeyTable());
  // The administrator may have changed the trace settings along with the
  // policy.
  trc_Reload();
  return policy;
}

BOOL pol_MakeSectionName(LPCWSTR modelName, LPWSTR section, DWORD chars) {
  if (modelName == nullptr || section == nullptr || chars == 0) return FALSE;
  DWORD n = 0;
  for (; modelName[n] != 0 && n + 1 < chars; ++n) {
    WCHAR c = modelName[n];
    section[n] = (c == u' ' || c == u'/' || c == u'-') ? u'_' : c;
  }
  section[n] = 0;
  return TRUE;
}

LONG pol_ParseValue(LPCWSTR text, std::span<const PolicyWord> words) {
  if (text == nullptr) return 0;
  for (const PolicyWord& word : words) {
    if (_wcsicmp(text, word.text) == 0) return word.value;
  }
  // Leading digits only; a number too large for the entry is held at the
  // largest value rather than wrapping into a small or negative one.
  long long number = 0;
  for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p) {
    number = number * 10 + (*p - u'0');
    if (number > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  }
  return LONG(number);
}

CustomPolicy* pol_ParsePolicyFile(LPCWSTR modelName, LPCWSTR path,
                                  std::span<const PolicyItemDef> items,
                                  std::span<const PolicyWord> words,
                                  std::span<const PolicyPlainKeyDef> plainKeys) {
  if (modelName == nullptr || path == nullptr) return nullptr;
  if (items.size() > 0xFFFF || plainKeys.size() > 0xFFFF) return nullptr;

  WCHAR section[kSectionChars];
  pol_MakeSectionName(modelName, section, kSectionChars);
  PolicySource source{section, path};
  WCHAR probe[kProbeChars];
  if (GetPrivateProfileStringW(section, nullptr, u"", probe, kProbeChars, path) == 0) {
    source.section = kDefaultSection;
  }

  // One block: the header, then room for every item, then every plain key.
  const std::size_t itemBytes = items.size() * sizeof(PolicyItem);
  const std::size_t keyBytes = plainKeys.size() * sizeof(PolicyPlainKey);
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, sizeof(CustomPolicy) + itemBytes + keyBytes));
  if (block == nullptr) return nullptr;
  auto* policy = reinterpret_cast<CustomPolicy*>(block);
  policy->items = reinterpret_cast<PolicyItem*>(block + sizeof(CustomPolicy));
  policy->plainKeys = reinterpret_cast<PolicyPlainKey*>(block + sizeof(CustomPolicy) + itemBytes);

  WCHAR value[POL_VALUE_CHARS + 1];
  for (const PolicyItemDef& item : items) {
    WORD flags = 0;
    LONG number = 0;
    if (ReadItemKey(source, item.name, u"enforced", value)) {
      flags |= POL_FLAG_ENFORCED;
      number = pol_ParseValue(value, words);
    } else if (ReadItemKey(source, item.name, u"default", value)) {
      flags |= POL_FLAG_DEFAULT;
      number = pol_ParseValue(value, words);
    }
    if (ReadItemKey(source, item.name, u"display", value)) flags |= DisplayFlag(value);
    if (flags != 0) policy->items[policy->itemCount++] = {item.ddmid, number, flags};
  }
  for (const PolicyPlainKeyDef& key : plainKeys) {
    if (ReadKey(source, key.name, value)) {
      policy->plainKeys[policy->plainKeyCount++] = {key.code, pol_ParseValue(value, words)};
    }
  }
  std::reverse(policy->items, policy->items + policy->itemCount);
  std::reverse(policy->plainKeys, policy->plainKeys + policy->plainKeyCount);
  return policy;
}

void pol_FreePolicy(CustomPolicy* policy) {
  if (policy != nullptr) GlobalFree(policy);
}
