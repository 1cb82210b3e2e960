// Saved sets in the user's per-printer key, with their margins, and the
// factory sets the model's description brings.
#include "stores/ureg.h"

#include "settings/cat.h"
#include "description/ddd.h"
#include "description/ddd_db.h"
#include "ddmid.h"
#include "description/dm.h"
#include "settings/mrg.h"
#include "stores/upg.h"
#include "util/utl.h"
#include "util/utl_owned.h"

#include <cstring>
#include <memory>

namespace {

// Keeps numbered sets of settings below the user's key of a printer, each with its paper margins
// in a sub-key of its own. Registry access goes through ureg_SetValue, ureg_QueryValue,
// ureg_OpenKey and ureg_DeleteKey, which turn the relative paths built here into full ones, so no
// state is held between calls. Reading a set converts its settings for the printer and compares
// the model it was stored under. When a factory set belongs to another model, the read calls
// ureg_CreateDefaultFavorites, which writes through the same ureg_WriteFavorite that callers use.
// Saving margins clears the old ones first and writes their count last.
constexpr WCHAR kFavoriteKey[] = u"Favorite";
constexpr WCHAR kIndexValue[] = u"UserIndex";
constexpr WCHAR kSettingsValue[] = u"DEVMODE";
constexpr WCHAR kNameValue[] = u"Name";
constexpr WCHAR kCommentValue[] = u"Comment";
constexpr WCHAR kFlagValue[] = u"Flag";
constexpr WCHAR kCountValue[] = u"Num";
constexpr WORD kPresetList = DDMID_SAVED_SET_PRESETS;
constexpr WORD kMachinePathAttribute = 30;
// The longest path, "Favorite\UserSel65535\PaperMargin", takes 33 characters and a NUL, so
// wsprintfW stays within 48.
constexpr DWORD kSetKeyChars = 48;
constexpr DWORD kModelNameChars = 32;

template <typename T>
using Owned = OwnedGlobal<T>;
template <typename T>
Owned<T> Allocate() {
  return utl_AllocateOwned<T>();
}

struct DbCloser {
  void operator()(DescriptionDb* db) const { ddd_CloseDb(db); }
};
// ddd_FreeRecord wants the address of a pointer, and here it gets that of the parameter, so
// whatever it stores there does not reach the unique_ptr.
struct RecordFreer {
  void operator()(DescriptionRecord* record) const { ddd_FreeRecord(&record, -1); }
};
using OwnedRecord = std::unique_ptr<DescriptionRecord, RecordFreer>;

// "Favorite\UserSel%02d" of set n, and its margin key.
void SetKey(WORD n, WCHAR (&key)[kSetKeyChars]) {
  // Two digits are a minimum, not a limit: set 3 gives "UserSel03" and set 120 gives "UserSel120".
  wsprintfW(key, u"Favorite\\UserSel%02u", static_cast<unsigned>(n));
}
void MarginKey(WORD n, WCHAR (&key)[kSetKeyChars]) {
  wsprintfW(key, u"Favorite\\UserSel%02u\\PaperMargin", static_cast<unsigned>(n));
}

// Characters of text before its NUL, or more than limit when it has none
// within limit + 1.
DWORD BoundedLength(LPCWSTR text, DWORD limit) {
  // Reads at most limit + 1 characters, so a text without a NUL is not followed further. Callers
  // pass the buffer size and refuse a result that reaches it: with 33, a name of 32 characters
  // passes and one of 33 does not.
  DWORD n = 0;
  while (n <= limit && text[n] != 0) ++n;
  return n;
}

bool WriteText(HANDLE printer, LPCWSTR key, LPCWSTR name, LPCWSTR text) {
  // The size is in bytes and includes the NUL: "abc" is stored as 8 bytes. The length is not
  // checked here; ureg_WriteFavorite has bounded the text before.
  return ureg_SetValue(printer, text, (DWORD(lstrlenW(text)) + 1) * sizeof(WCHAR), REG_SZ, key,
                       name) != FALSE;
}

// A stored text into a buffer of chars characters: refused when it does
// not fit, ended within the buffer whatever was stored.
bool ReadText(HANDLE printer, LPCWSTR key, LPCWSTR name, LPWSTR text, DWORD chars) {
  DWORD read = 0;
  if (ureg_QueryValue(printer, text, chars * sizeof(WCHAR), key, name, &read) != 0) return false;
  const DWORD units = read / sizeof(WCHAR);
  // A registry string need not end with a NUL, so one is set after the characters read. With 33
  // units in a buffer of 33, the index is held at 32 and the last unit is replaced.
  text[units < chars ? units : chars - 1] = 0;
  return true;
}

bool ReadFlag(HANDLE printer, LPCWSTR key, DWORD* flag) {
  DWORD value = 0;
  DWORD read = 0;
  // A value shorter than a DWORD passes the query, so the byte count is compared too. *flag is
  // assigned after both tests and keeps its value on failure.
  if (ureg_QueryValue(printer, &value, sizeof value, key, kFlagValue, &read) != 0 ||
      read != sizeof value) {
    return false;
  }
  *flag = value;
  return true;
}

// The model name (259) of settings, at most 32 characters.
bool ModelName(SettingsBuffer* settings, WCHAR (&name)[kModelNameChars + 1]) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  // For this string setting the 64-bit value carries a pointer to the text, which is why 0 counts
  // as no name and the value is cast below.
  if (dm_GetValue(DDMID_MODEL_NAME, settings, nullptr, &type, &size, &value) != DMA_STATUS_OK ||
      value == 0) {
    return false;
  }
  // lstrcpynW counts the NUL in its limit, so passing 33 copies up to 32 characters and ends the
  // text.
  lstrcpynW(name, reinterpret_cast<LPCWSTR>(value), kModelNameChars + 1);
  return true;
}

// Stored set n converted to the current format for this printer, with the
// model name it was stored under.
bool ReadSettings(HANDLE printer, LPCWSTR key, SettingsBuffer* settings,
                  WCHAR (&storedModel)[kModelNameChars + 1]) {
  auto stored = Allocate<SettingsBuffer>();
  auto converted = Allocate<SettingsBuffer>();
  DWORD read = 0;
  // The stored block must have exactly the size of a SettingsBuffer. The model name is taken from
  // it here, ahead of the conversion, because the caller needs the one the set was saved with.
  if (stored == nullptr || converted == nullptr ||
      ureg_QueryValue(printer, stored.get(), sizeof(SettingsBuffer), key, kSettingsValue, &read) !=
          0 ||
      read != sizeof(SettingsBuffer) || !ModelName(stored.get(), storedModel)) {
    return false;
  }
  std::unique_ptr<DescriptionDb, DbCloser> db(ddd_OpenForPrinter(printer));
  Owned<PRINTER_INFO_1W> info(static_cast<PRINTER_INFO_1W*>(utl_GetPrinterInfo(printer, 1)));
  if (db == nullptr || info == nullptr || info->pName == nullptr) return false;
  *converted = *stored;
  // The conversion works on buffers of its own, and the caller's settings are assigned after it
  // has succeeded. A failure therefore leaves them as they were, though storedModel may already be
  // filled.
  if (upg_ConvertDevmode(stored.get(), converted.get(), info->pName, db.get()) == UPG_FAILED)
    return false;
  *settings = *converted;
  return true;
}

// The preset record's entries over a copy of defaults, stored as set n.
bool WriteFactorySet(HANDLE printer, DescriptionDb* db, const SettingsBuffer& defaults, WORD n,
                     WORD option) {
  DescriptionRecord* raw = nullptr;
  WORD status = 0;
  // The raw pointer is handed to an owner as soon as it is known to be valid, so the returns
  // further down release the record.
  if (!ddd_GetOptionValueRecord(db, kPresetList, option, &raw, &status) || raw == nullptr)
    return false;
  OwnedRecord optionRecord(raw);
  const void* value = nullptr;
  LPCWSTR text = nullptr;
  WORD valueType = 0;
  if (!ddd_GetOptionFields(optionRecord.get(), &value, &text, &valueType, nullptr)) return false;
  // The option's value is the id of a preset record, which is looked up below; its text carries
  // the name and comment of the set.
  const WORD presetId = WORD(cat_ValueToUInt(valueType, value));
  // Name, a carriage return, then the comment; each cut to its buffer.
  WCHAR name[UREG_FAVORITE_NAME_CHARS] = {};
  WCHAR comment[UREG_FAVORITE_COMMENT_CHARS] = {};
  if (text != nullptr) {
    // For "Draft\rQuick print" split is 5: the name copy gets a limit of 6 and yields "Draft", and
    // the comment starts at index 6. Without a carriage return the whole text is the name and the
    // comment stays empty.
    DWORD split = 0;
    while (text[split] != 0 && text[split] != u'\r') ++split;
    // The limit is the smaller of the name with its NUL and the buffer: a name of 40 characters
    // gives 33, which keeps 32 of them.
    lstrcpynW(name, text,
              int(split + 1 < UREG_FAVORITE_NAME_CHARS ? split + 1 : UREG_FAVORITE_NAME_CHARS));
    if (text[split] == u'\r') lstrcpynW(comment, text + split + 1, UREG_FAVORITE_COMMENT_CHARS);
  }
  DescriptionRecord* presetRaw = nullptr;
  if (ddd_GetRecordById(1, db->model, db->companion, DDD_KIND_PRESET, presetId, 0, &presetRaw) !=
          DDD_OK ||
      presetRaw == nullptr) {
    return false;
  }
  OwnedRecord preset(presetRaw);
  auto settings = Allocate<SettingsBuffer>();
  WORD count = 0;
  if (settings == nullptr || ddd_GetPresetValueCount(preset.get(), &count) != DDD_OK) return false;
  *settings = defaults;
  // Preset entries are numbered from 1, and each replaces one value of the defaults. An entry that
  // cannot be read or set ends the function before anything of this set is stored.
  for (WORD i = 1; i <= count; ++i) {
    WORD ddmid = 0, length = 0, type = 0;
    const void* entry = nullptr;
    if (ddd_GetPresetValue(preset.get(), i, &ddmid, &length, &type, &entry) != DDD_OK ||
        dm_SetValue(ddmid, settings.get(), nullptr, type, length,
                    static_cast<const ULONGLONG*>(entry)) != DMA_STATUS_OK) {
      return false;
    }
  }
  // Flag 0 marks a factory set. ureg_ReadFavorite relies on it to tell sets it may rebuild from
  // those it must refuse.
  const DWORD flag = 0;
  return ureg_WriteFavorite(printer, n, settings.get(), name, comment, &flag) != FALSE;
}

}  // namespace

// A part passed as null is skipped and keeps its stored value. The others are written in the order
// settings, name, comment, flag, so after a failure the earlier ones are already stored.
BOOL ureg_WriteFavorite(HANDLE printer, WORD n, SettingsBuffer* settings, LPCWSTR name,
                        LPCWSTR comment, const DWORD* flag) {
  // Set numbers start at 1 because 0 ends the order list.
  if (printer == nullptr || n == 0) return FALSE;
  if ((name != nullptr &&
       BoundedLength(name, UREG_FAVORITE_NAME_CHARS) >= UREG_FAVORITE_NAME_CHARS) ||
      (comment != nullptr &&
       BoundedLength(comment, UREG_FAVORITE_COMMENT_CHARS) >= UREG_FAVORITE_COMMENT_CHARS)) {
    return FALSE;
  }
  WCHAR key[kSetKeyChars];
  SetKey(n, key);
  if (settings != nullptr) {
    // A set saved in gray prints in gray wherever dmColor is read.
    WORD type = 0;
    LONG size = 0;
    ULONGLONG gray = 0;
    // A settings block from which the gray setting cannot be read is stored unchanged; that is not
    // treated as an error.
    if (dm_GetValue(DDMID_GRAYSCALE, settings, nullptr, &type, &size, &gray) == DMA_STATUS_OK &&
        cat_ValueToUInt(type, &gray) == 1) {
      const ULONGLONG colour = 1;
      if (!cat_StoreValue(DDMID_COLOR, settings, nullptr, -1, VALTYPE_SHORT, &colour)) return FALSE;
    }
    if (!ureg_SetValue(printer, settings, sizeof *settings, REG_BINARY, key, kSettingsValue))
      return FALSE;
  }
  if (name != nullptr && !WriteText(printer, key, kNameValue, name)) return FALSE;
  if (comment != nullptr && !WriteText(printer, key, kCommentValue, comment)) return FALSE;
  if (flag != nullptr && !ureg_SetValue(printer, flag, sizeof *flag, REG_DWORD, key, kFlagValue))
    return FALSE;
  return TRUE;
}

// The settings are read first in any case, since they carry the model name that decides whether
// the set may be used at all. Name, comment and flag are read after that decision, so they come
// from the rebuilt store when a rebuild took place.
BOOL ureg_ReadFavorite(HANDLE printer, SettingsBuffer* current, PrinterData* printerData, WORD n,
                       SettingsBuffer* settings, LPWSTR name, LPWSTR comment, DWORD* flag,
                       WORD orderLength) {
  (void)printerData;  // the set's own settings are complete
  if (printer == nullptr || n == 0) return FALSE;
  WCHAR key[kSetKeyChars];
  SetKey(n, key);
  auto scratch = Allocate<SettingsBuffer>();
  if (scratch == nullptr) return FALSE;
  // When the caller wants no settings, the scratch buffer takes them, so the model check still has
  // something to work on.
  SettingsBuffer* set = settings != nullptr ? settings : scratch.get();
  // The model is compared on the settings as they were stored (converted,
  // a set of another model would carry this model's defaults), read even
  // when only the texts are asked for.
  WCHAR theirs[kModelNameChars + 1] = {};
  if (!ReadSettings(printer, key, set, theirs)) return FALSE;
  WCHAR mine[kModelNameChars + 1] = {};
  // Without current, or when its model name cannot be read, the comparison is skipped and the set
  // is accepted as it is.
  if (current != nullptr && ModelName(current, mine) && lstrcmpW(mine, theirs) != 0) {
    DWORD setFlag = 0;
    // A set with a flag other than 0 is not replaced by factory data, and one whose flag cannot be
    // read is treated the same way: both end the read with FALSE.
    if (!ReadFlag(printer, key, &setFlag) || setFlag != 0) return FALSE;
    // Factory sets of another model: the store is rebuilt for this one.
    std::unique_ptr<DescriptionDb, DbCloser> db(ddd_OpenForPrinter(printer));
    // GPTR zeroes the list, so the entries behind its end mark are 0 when the whole list is
    // stored. The extra entry keeps the allocation from being empty for an orderLength of 0.
    Owned<WORD> order(static_cast<WORD*>(GlobalAlloc(GPTR, (orderLength + 1u) * sizeof(WORD))));
    BYTE unused = 0;
    if (db == nullptr || order == nullptr ||
        !ureg_CreateDefaultFavorites(printer, db.get(), mine, order.get(), &unused, orderLength)) {
      return FALSE;
    }
  }
  if (name != nullptr && !ReadText(printer, key, kNameValue, name, UREG_FAVORITE_NAME_CHARS))
    return FALSE;
  if (comment != nullptr &&
      !ReadText(printer, key, kCommentValue, comment, UREG_FAVORITE_COMMENT_CHARS)) {
    return FALSE;
  }
  if (flag != nullptr && !ReadFlag(printer, key, flag)) return FALSE;
  return TRUE;
}

BOOL ureg_DeleteFavorite(HANDLE printer, WORD n) {
  if (printer == nullptr || n == 0) return FALSE;
  WCHAR key[kSetKeyChars];
  // RegDeleteKeyW does not delete a key that has sub-keys, so the margin key must go first. Its
  // result is ignored because a set may have been saved without margins.
  ureg_DeleteFavoriteMargins(printer, n);
  SetKey(n, key);
  return ureg_DeleteKey(printer, key);
}

BOOL ureg_WriteFavoriteIndex(HANDLE printer, const WORD* order, WORD count) {
  if (order == nullptr) return TRUE;
  return ureg_SetValue(printer, order, DWORD(count) * sizeof(WORD), REG_BINARY, kFavoriteKey,
                       kIndexValue);
}

BOOL ureg_ReadFavoriteIndex(HANDLE printer, WORD* order, WORD count) {
  if (order == nullptr) return TRUE;
  DWORD read = 0;
  // A longer stored list fails in the query and a shorter one at the size comparison. In the
  // second case the entries read are already in order, so the caller must not use them after
  // FALSE.
  if (ureg_QueryValue(printer, order, DWORD(count) * sizeof(WORD), kFavoriteKey, kIndexValue,
                      &read) != 0 ||
      read != DWORD(count) * sizeof(WORD)) {
    return FALSE;
  }
  return TRUE;
}

BOOL ureg_CreateDefaultFavorites(HANDLE printer, DescriptionDb* db, LPCWSTR deviceName, WORD* order,
                                 BYTE* byte, WORD count) {
  if (printer == nullptr || db == nullptr || order == nullptr || byte == nullptr) return FALSE;
  auto defaults = Allocate<SettingsBuffer>();
  // The defaults are built once for deviceName and copied for each set, so the entries of one
  // preset do not carry over into the next.
  if (defaults == nullptr || !cat_FillDefaults(db, defaults.get(), nullptr, deviceName))
    return FALSE;
  WORD options = 0;
  WORD status = 0;
  DescriptionRecord* info = nullptr;
  // Only the number of options is wanted; the record that comes with it is released at once.
  if (!ddd_GetSettingInfo(db, kPresetList, nullptr, &options, nullptr, &info, &status))
    return FALSE;
  ddd_ReleaseRecord(info);
  // The order list ends with a 0 inside the caller's entries.
  if (options == 0 || options > count) return FALSE;
  // With 5 options and a count of 20, sets 1 to 4 are written and order begins 1, 2, 3, 4, 0. A
  // set already stored under one of these numbers is overwritten.
  for (WORD i = 1; i < options; ++i) {
    if (!WriteFactorySet(printer, db, *defaults, i, i)) return FALSE;
    order[i - 1] = i;
  }
  order[options - 1] = 0;
  *byte = 0;
  // All count entries are written, including those after the 0, because ureg_ReadFavoriteIndex
  // accepts just a list of the length it asks for.
  return ureg_WriteFavoriteIndex(printer, order, count);
}

BOOL ureg_OpenFavoriteMargins(HANDLE printer, HKEY* key, WORD n) {
  if (key == nullptr || n == 0) return FALSE;
  WCHAR path[kSetKeyChars];
  MarginKey(n, path);
  // The key is created when missing, so success does not show that margins were saved. The caller
  // has to close it.
  return ureg_OpenKey(printer, path, key);
}

BOOL ureg_DeleteFavoriteMargins(HANDLE printer, WORD n) {
  if (n == 0) return FALSE;
  WCHAR path[kSetKeyChars];
  MarginKey(n, path);
  return ureg_DeleteKey(printer, path);
}

BOOL ureg_WriteFavoriteMarginCount(HANDLE printer, WORD n, DWORD count) {
  if (n == 0) return FALSE;
  WCHAR path[kSetKeyChars];
  MarginKey(n, path);
  return ureg_SetValue(printer, &count, sizeof count, REG_DWORD, path, kCountValue);
}

DWORD ureg_ReadFavoriteMarginCount(HANDLE printer, WORD n) {
  if (n == 0) return 0;
  WCHAR path[kSetKeyChars];
  MarginKey(n, path);
  DWORD count = 0;
  DWORD read = 0;
  // A count that is missing, unreadable or of the wrong size gives 0, which cannot be told from a
  // stored 0.
  if (ureg_QueryValue(printer, &count, sizeof count, path, kCountValue, &read) != 0 ||
      read != sizeof count) {
    return 0;
  }
  return count;
}

BOOL ureg_WriteFavoriteMargin(HANDLE printer, WORD n, INT layout, LPCWSTR name,
                              const MarginRecord* margins) {
  if (n == 0 || name == nullptr || margins == nullptr) return FALSE;
  MarginRecord stored{};
  // The conversion gets a copy, so the caller's record stays unchanged.
  MarginRecord caller = *margins;
  if (mrg_ConvertMargin(MRG_TO_STORED, layout, &stored, &caller) != MRG_OK) return FALSE;
  WCHAR path[kSetKeyChars];
  MarginKey(n, path);
  return ureg_SetValue(printer, &stored, sizeof stored, REG_BINARY, path, name);
}

BOOL ureg_SaveFavoriteMargins(HANDLE printer, DescriptionDb* db, BYTE useUserMargins, WORD n,
                              INT layout) {
  if (printer == nullptr || db == nullptr || n == 0) return FALSE;
  MarginRecord fallback{};
  LPWSTR machine = nullptr;
  // The default is fetched in the caller's layout, the same one used for each paper below;
  // otherwise comparing the bytes would mean nothing.
  if (mrg_GetDefaultMarginFor(&fallback, layout) != MRG_OK ||
      ddd_ReadAttributeString(db->model, kMachinePathAttribute, 0, &machine) != DDD_OK ||
      machine == nullptr) {
    if (machine != nullptr) GlobalFree(machine);
    return FALSE;
  }
  Owned<WCHAR> machinePath(machine);
  PaperMarginList* list = mrg_LoadMarginList(printer);
  if (list == nullptr) return FALSE;
  std::unique_ptr<PaperMarginList, decltype(&mrg_FreeMarginList)> owned(list, &mrg_FreeMarginList);
  // The old margins go once the default, the path and the list are at hand, so a failure before
  // this point keeps them. Deleting the whole key also drops values of papers that are back at the
  // default.
  ureg_DeleteFavoriteMargins(printer, n);
  const WORD papers = ddd_CountRecords(db->model, DDD_KIND_PAPER);
  DWORD written = 0;
  for (WORD i = 1; i <= papers; ++i) {
    DescriptionRecord* raw = nullptr;
    if (ddd_GetRecordByIndex(1, db->model, db->companion, DDD_KIND_PAPER, i, &raw) != DDD_OK ||
        raw == nullptr) {
      return FALSE;
    }
    // The id is copied out because the record is freed before the margin is looked up.
    const WORD code = raw->id;
    ddd_FreeRecord(&raw, -1);
    MarginRecord margins{};
    if (mrg_GetEffectiveMargin(printer, code, &margins, machinePath.get(), list, useUserMargins,
                               layout) != MRG_OK) {
      return FALSE;
    }
    // A paper at its default gets no value, so the key holds just the deviations.
    if (std::memcmp(&margins, &fallback, sizeof margins) == 0) continue;
    WCHAR valueName[12];
    // The value name is the paper's id in decimal, such as "9"; a WORD needs at most 5 digits and
    // a NUL.
    wsprintfW(valueName, u"%u", static_cast<unsigned>(code));
    if (!ureg_WriteFavoriteMargin(printer, n, layout, valueName, &margins)) return FALSE;
    ++written;
  }
  // "Num" comes last: if a paper fails midway, the count is absent and
  // ureg_ReadFavoriteMarginCount returns 0 despite the values already written.
  return ureg_WriteFavoriteMarginCount(printer, n, written);
}
