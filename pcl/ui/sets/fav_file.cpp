// The export file of one saved set: an INI file with a header, the set's
// name and comment, the settings that differ from the base set, and the
// set's paper margins. Everything read from a file is checked before a set
// is stored: a file that is damaged, cut short, of another model or names
// settings that a set cannot carry makes no set at all.
#include "sets/fav.h"

#include "settings/cat.h"
#include "description/ddd.h"
#include "ddmid.h"
#include "description/dm.h"
#include "pages/pg_margins.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_session.h"
#include "sheet/ui_wholecheck.h"
#include "stores/ureg.h"
#include "util/pxlres_ids.h"
#include "util/utl.h"
#include "util/utl_owned.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The section and key names are part of the file format. Reader and writer share these constants,
// so changing one makes files written earlier unreadable.
constexpr WCHAR kHeader[] = u"Header";
constexpr WCHAR kComment[] = u"Sel Comment";
constexpr WCHAR kMargins[] = u"Paper Margin";
constexpr WCHAR kSettingCount[] = u"Settings";
constexpr WCHAR kMarginCount[] = u"Margins";
// The room for the list of section names and for the margin section. An import whose list does not
// fit is refused, not shortened.
constexpr DWORD kListChars = 2048;
// The profile functions report a cut value by returning the buffer size less one. Readers that use
// this size therefore refuse a length of 63 or more.
constexpr DWORD kNumberChars = 64;
constexpr INT kFileVersion = 100;
constexpr INT kNameBytesMax = 128;  // file name and folder parts of a chosen path
constexpr INT kFileDialogAttempts = 8;
constexpr WORD kExportDirectoryItem = 36886;
constexpr INT kManagerList = 1707;
constexpr INT kManagerName = 1705;
constexpr INT kManagerComment = 1702;

// Settings a file never carries: the buffer's own bookkeeping, the device
// name, the transfer file, the chosen set, the margins and the secrets.
constexpr WORD kNeverExported[] = {DDMID_DEVICE_NAME, DDMID_FIELDS, DDMID_FLAG_WORD_1,
                                   DDMID_FLAG_WORD_2, DDMID_TRANSFER_FILE,
                                   DDMID_EXTENSION_IN_USER_STORE, 442, 1824, 1825, 1826, 1827,
                                   1828, 436, DDMID_ACCOUNT_ID};

// Used in both directions: the writer leaves these settings out, and the reader refuses a whole
// file that names one of them.
bool NeverExported(WORD id) {
  return std::find(std::begin(kNeverExported), std::end(kNeverExported), id) !=
         std::end(kNeverExported);
}

// Private-profile values lose blanks and one pair of quotes at their ends;
// a text written in quotes comes back as it was, and a reader that finds
// no quotes takes the line as it stands.
bool WriteQuoted(LPCWSTR section, LPCWSTR key, LPCWSTR text, LPCWSTR file) {
  const INT length = lstrlenW(text);
  // Two quotes and the terminator make the three extra characters. GPTR zeroes the memory, which
  // supplies the terminator.
  OwnedGlobal<WCHAR> quoted(static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 3) * sizeof(WCHAR))));
  if (quoted == nullptr) return false;
  quoted.get()[0] = u'"';
  std::memcpy(quoted.get() + 1, text, length * sizeof(WCHAR));
  quoted.get()[length + 1] = u'"';
  return WritePrivateProfileStringW(section, key, quoted.get(), file) != FALSE;
}

// Writes values that fit in 32 bits, signed or unsigned, the same span that ParseDecimal64
// accepts. A negative value is written as a minus sign and its magnitude: -5 becomes "-" and 5.
bool WriteNumber(LPCWSTR section, LPCWSTR key, LONGLONG value, LPCWSTR file) {
  WCHAR text[24];
  if (value < 0) wsprintfW(text, u"-%u", static_cast<unsigned>(-value));
  else wsprintfW(text, u"%u", static_cast<unsigned>(value));
  return WritePrivateProfileStringW(section, key, text, file) != FALSE;
}

// A decimal text into 64 bits: an optional sign and 1 to 10 digits, within
// -2147483648 .. 4294967295.
bool ParseDecimal64(LPCWSTR text, LONGLONG* value) {
  if (text == nullptr) return false;
  bool negative = false;
  // Either sign is stepped over, but only a minus sets the flag: "+7" gives 7. Blanks are not
  // skipped, so a text that starts with one is refused.
  if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
  LONGLONG number = 0;
  INT digits = 0;
  for (; *text != 0; ++text, ++digits) {
    // The eleventh digit is refused before it is added, which keeps the sum far within 64 bits.
    if (*text < u'0' || *text > u'9' || digits == 10) return false;
    number = number * 10 + (*text - u'0');
  }
  if (digits == 0) return false;
  if (negative) number = -number;
  // Ten digits can still be too many: 4294967296 gets through the loop and fails here. On each
  // failure the caller's value is left untouched.
  if (number < -2147483648LL || number > 4294967295LL) return false;
  *value = number;
  return true;
}

// The number fits a setting value of size bytes (either signedness).
bool FitsSize(LONGLONG value, LONG size) {
  switch (size) {
    case 1: return value >= -128 && value <= 255;
    case 2: return value >= -32768 && value <= 65535;
    case 4: return true;
    default: return false;
  }
}

// Gives 0 when the setting cannot be read, as long as the read leaves the value alone.
WORD ReadWord(WORD id, SettingsBuffer* settings) {
  LONGLONG value = 0;
  ui_ReadSetting(id, settings, nullptr, &value);
  return static_cast<WORD>(value);
}

// The paper-margin lines of set number as "L..,R..,T..,B.." values.
bool WriteMargins(HANDLE printer, SettingsBuffer* settings, WORD number, LPCWSTR path,
                  INT* written) {
  LONGLONG orientation = 1;
  if (!ui_ReadSetting(DDMID_ORIENTATION, settings, nullptr, &orientation)) return false;
  if (ureg_ReadFavoriteMarginCount(printer, number) == 0) return true;
  HKEY key = nullptr;
  if (!ureg_OpenFavoriteMargins(printer, &key, number)) return false;
  bool ok = true;
  for (DWORD i = 0; ok; ++i) {
    WCHAR name[64];
    // RegEnumValueW overwrites the length with that of the name it found, so it is set afresh for
    // each value.
    DWORD chars = 64;
    if (RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    // This value is not a paper's entry and gets no line in the file.
    if (lstrcmpiW(name, u"Num") == 0) continue;
    MarginRecord margins{};
    WCHAR line[96];
    ok = mrg_QueryUserMargin(key, name, static_cast<INT>(orientation), &margins) != FALSE;
    if (!ok) break;
    // The record keeps its sides as top, bottom, right, left, while the line names them L, R, T,
    // B; hence the indexes 3, 2, 0, 1. ReadMarginSection puts them back in the same way.
    wsprintfW(line, u"L%d,R%d,T%d,B%d", static_cast<int>(margins.margins[3]),
              static_cast<int>(margins.margins[2]), static_cast<int>(margins.margins[0]),
              static_cast<int>(margins.margins[1]));
    ok = WritePrivateProfileStringW(kMargins, name, line, path) != FALSE;
    if (ok) ++*written;
  }
  // Each way out of the loop is a break or the loop condition, so the key is closed on success and
  // on failure alike.
  RegCloseKey(key);
  return ok;
}

// Lowest set number up to maximum that neither the dialog's items nor the
// stored order holds: a number the dialog dropped may come back with
// Cancel and must keep its set.
WORD FreeNumber(HWND window, HANDLE printer, INT maximum) {
  const LRESULT count = SendDlgItemMessageW(window, kManagerList, LB_GETCOUNT, 0, 0);
  OwnedGlobal<WORD> order(static_cast<WORD*>(GlobalAlloc(GPTR, maximum * sizeof(WORD))));
  if (order == nullptr) return 0;
  // Unused places hold 0. Candidates start at 1, so an order filled with zeros blocks none of
  // them.
  if (!ureg_ReadFavoriteIndex(printer, order.get(), static_cast<WORD>(maximum)))
    std::fill(order.get(), order.get() + maximum, WORD(0));
  for (INT candidate = 1; candidate <= maximum; ++candidate) {
    bool taken = std::find(order.get(), order.get() + maximum, candidate) != order.get() + maximum;
    for (LRESULT i = 0; i < count && !taken; ++i) {
      const auto* item = reinterpret_cast<const SavedSetListItem*>(
          SendDlgItemMessageW(window, kManagerList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
      taken = item != nullptr && item->number == static_cast<DWORD>(candidate);
    }
    if (!taken) return static_cast<WORD>(candidate);
  }
  return 0;
}

// The folder the file dialogs start in: the default of the description's
// export folder item, created when missing; empty when the model names none.
void ExportFolder(DescriptionDb* db, LPWSTR folder, DWORD chars) {
  folder[0] = 0;
  ULONGLONG value = 0;
  WORD type = 0, status = 0;
  if (db == nullptr || !ddd_GetSettingDefault(db, kExportDirectoryItem, &value, &type, &status))
    return;
  if (type == VALTYPE_STRING && value != 0)
    lstrcpynW(folder, reinterpret_cast<LPCWSTR>(value), static_cast<INT>(chars));
  // For a string the value is a pointer to the text, so it is freed only after the copy above.
  ddd_FreeSettingDefault(value, type);
  // Every folder on the way is made.
  for (LPWSTR c = folder; *c != 0; ++c) {
    // The path is cut for a moment at each backslash and the folder up to there is made. For
    // C:\a\b the loop skips the backslash after the colon and makes C:\a; the line after the loop
    // makes C:\a\b. A folder that exists already makes the call fail, which does no harm, so the
    // results are not looked at.
    if (*c != u'\\' || c == folder || c[-1] == u':') continue;
    *c = 0;
    CreateDirectoryW(folder, nullptr);
    *c = u'\\';
  }
  if (folder[0] != 0) CreateDirectoryW(folder, nullptr);
}

// Runs the open (save false) or save file dialog on path (MAX_PATH + 1
// characters, holding the proposed name); true when the user chose a path
// whose file name and folder fit.
bool ChooseFile(HWND owner, DescriptionDb* db, bool save, LPWSTR path) {
  // The filter is two texts with a zero after each and one more zero at the end. Name and pattern
  // have at most 127 characters each, so the last one lands at index 254 and the zeros of the
  // initialiser close the list.
  WCHAR filter[260] = {};
  WCHAR name[128], pattern[128], title[128], extension[16], folder[MAX_PATH];
  fav_LoadString(IDS_FAV_FILTER_NAME, name, 128);
  fav_LoadString(IDS_FAV_FILTER_PATTERN, pattern, 128);
  fav_LoadString(save ? IDS_FAV_EXPORT_TITLE : IDS_FAV_IMPORT_TITLE, title, 128);
  fav_LoadString(IDS_FAV_EXTENSION, extension, 16);
  ExportFolder(db, folder, MAX_PATH);
  const INT nameLength = lstrlenW(name);
  std::memcpy(filter, name, nameLength * sizeof(WCHAR));
  lstrcpynW(filter + nameLength + 1, pattern, 128);
  // A refused choice opens the dialog again; one the user keeps choosing
  // ends it as a cancel would.
  for (INT attempt = 0; attempt < kFileDialogAttempts; ++attempt) {
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.hInstance = utl_GetResourceModule();
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    // The dialog reads the proposal from path and writes the choice to it. After a refused choice
    // the next round therefore opens with that choice and not with the first proposal.
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH + 1;
    dialog.lpstrInitialDir = folder[0] != 0 ? folder : nullptr;
    dialog.lpstrTitle = title;
    dialog.Flags = OFN_READONLY | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NONETWORKBUTTON;
    dialog.lpstrDefExt = extension;
    // A cancel and an error of the dialog both come back as false and end the attempts.
    if (!(save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog))) return false;
    // File name and folder parts within their limits; else the dialog
    // opens again.
    const INT offset = dialog.nFileOffset;
    WCHAR part[MAX_PATH + 1];
    // The file offset is where the file name starts, and lstrcpynW counts the terminator, so part
    // receives the folder with its last backslash. For C:\x\a.ini the offset is 5, the count 6 and
    // part is C:\x\.
    lstrcpynW(part, path, offset + 1 > MAX_PATH ? MAX_PATH : offset + 1);
    if (fav_AnsiLength(path + offset) <= kNameBytesMax && fav_AnsiLength(part) <= kNameBytesMax)
      return true;
  }
  return false;
}

}  // namespace

// ---- Small readers and writers -------------------------------------------------

INT fav_ParseDecimal(LPCWSTR text, INT* value) {
  LONGLONG number = 0;
  if (value == nullptr || !ParseDecimal64(text, &number)) return 0;
  *value = static_cast<INT>(static_cast<DWORD>(number));
  return 1;
}

INT fav_ReadIniNumber(LPCWSTR section, LPCWSTR key, LPCWSTR file, INT* value) {
  WCHAR text[kNumberChars] = {};
  const DWORD read = GetPrivateProfileStringW(section, key, u"", text, kNumberChars, file);
  // A length of 0 means that the key is missing or has no text; a length at the limit may be a
  // number that was cut. Neither is parsed.
  if (read == 0 || read >= kNumberChars - 1) return 0;
  return fav_ParseDecimal(text, value);
}

// Finds one side in a margin line. The letter counts only at the start or right after the
// delimiter: in L10,R20,T5,B7 the letter T gives 5, but with a blank after a comma the next letter
// is not found. The first match decides, and if its number is bad the search does not go on.
INT fav_ParseMarginValue(LPCWSTR text, WCHAR letter, WCHAR delimiter, INT* value) {
  if (text == nullptr || value == nullptr) return 0;
  for (LPCWSTR at = text; *at != 0; ++at) {
    if (*at != letter || (at != text && at[-1] != delimiter)) continue;
    WCHAR number[16] = {};
    INT n = 0;
    for (LPCWSTR c = at + 1; *c != 0 && *c != delimiter; ++c) {
      if (n == 15) return 0;
      number[n++] = *c;
    }
    LONGLONG parsed = 0;
    // ParseDecimal64 accepts up to 4294967295, so the upper limit of a signed 32-bit value has to
    // be tested here.
    if (!ParseDecimal64(number, &parsed) || parsed < -2147483648LL || parsed > 2147483647LL)
      return 0;
    *value = static_cast<INT>(parsed);
    return 1;
  }
  return 0;
}

INT fav_WriteMultiLine(LPCWSTR section, LPCWSTR text, LPCWSTR file) {
  if (section == nullptr || text == nullptr || file == nullptr) return 0;
  // A lone CR or LF breaks the line as well: written inside a value it
  // would start a line of the file, and with it any key or section. The
  // text is written as it reads back, every break a CR LF.
  const INT length = lstrlenW(text);
  // In the worst case each character is a lone break that grows to two, and one more place is for
  // the terminator.
  OwnedGlobal<WCHAR> joined(static_cast<LPWSTR>(GlobalAlloc(GPTR, (2 * length + 1) * sizeof(WCHAR))));
  if (joined == nullptr) return 0;
  INT n = 0;
  for (INT i = 0; i < length; ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') {
      joined.get()[n++] = text[i];
      continue;
    }
    joined.get()[n++] = u'\r';
    joined.get()[n++] = u'\n';
    // A CR followed by LF is one break, so the LF is passed over. Looking one character ahead
    // stays within the text because the terminator is there at the latest.
    if (text[i] == u'\r' && text[i + 1] == u'\n') ++i;
  }
  // Size counts ANSI bytes plus one for the terminator. For "a", a line break and "b" it is 5,
  // followed by String1, String2 and a Num of 2. fav_ReadMultiLine sizes its buffer from it.
  if (!WriteNumber(section, u"Size", fav_AnsiLength(joined.get()) + 1, file)) return 0;
  INT lines = 0;
  LPCWSTR start = joined.get();
  // The loop body runs at least once, so a text without characters still writes String1 and a Num
  // of 1. The reader refuses a Num below 1.
  for (;;) {
    LPCWSTR end = start;
    while (*end != 0 && *end != u'\r') ++end;
    const INT chars = static_cast<INT>(end - start);
    OwnedGlobal<WCHAR> line(static_cast<LPWSTR>(GlobalAlloc(GPTR, (chars + 1) * sizeof(WCHAR))));
    if (line == nullptr) return 0;
    std::memcpy(line.get(), start, chars * sizeof(WCHAR));
    WCHAR key[24];
    wsprintfW(key, u"String%d", ++lines);
    if (!WriteQuoted(section, key, line.get(), file)) return 0;
    if (*end == 0) break;
    // Each CR in the joined text has its LF behind it, so stepping two characters on always
    // reaches the next line or the end.
    start = end + 2;
  }
  return WriteNumber(section, u"Num", lines, file) ? 1 : 0;
}

// Joins the lines String1 to String<Num> with CR LF and returns a text that the caller must free.
// Null means a missing or damaged section; the limits on Size and Num keep a file from asking for
// a huge buffer or an endless loop.
LPWSTR fav_ReadMultiLine(LPCWSTR section, LPCWSTR file) {
  INT size = 0, lines = 0;
  if (!fav_ReadIniNumber(section, u"Size", file, &size) || size <= 0 || size > 0x10000 ||
      !fav_ReadIniNumber(section, u"Num", file, &lines) || lines < 1 || lines > size) {
    return nullptr;
  }
  // The joined lines take Size characters at most; three more leave room for the CR LF that the
  // loop also puts after the last line. With Size 5 the capacity is 8: "a" and its break fill 3
  // places, "b" and its break bring that to 6.
  const DWORD capacity = static_cast<DWORD>(size) + 3;
  OwnedGlobal<WCHAR> text(static_cast<LPWSTR>(GlobalAlloc(GPTR, capacity * sizeof(WCHAR))));
  if (text == nullptr) return nullptr;
  DWORD used = 0;
  for (INT i = 1; i <= lines; ++i) {
    WCHAR key[24];
    wsprintfW(key, u"String%d", i);
    // Each line with its CR LF must fit what is left; lines that together
    // exceed the size the file states make it damaged.
    if (capacity - used < 3) return nullptr;
    const DWORD room = capacity - used - 2;
    const DWORD read = GetPrivateProfileStringW(section, key, u"", text.get() + used, room, file);
    // A read that fills the room to its last usable character may have been cut, so it counts as
    // damage rather than as a shorter line.
    if (room > 1 && read >= room - 1 && read > 0) return nullptr;
    used += read;
    text.get()[used++] = u'\r';
    text.get()[used++] = u'\n';
  }
  // The break after the last line was not in the text; a zero in the place of its CR ends the
  // string there.
  text.get()[used - 2] = 0;
  // release hands the memory to the caller; without it the text would be freed on return.
  return text.release();
}

// Works in place: the write position never gets ahead of the read position. A4: "Draft" becomes A4
// Draft. A name made up of refused characters alone ends up with no characters left.
void fav_StripFileNameChars(LPWSTR name) {
  if (name == nullptr) return;
  constexpr WCHAR kRefused[] = u"\\/:,;*?\"<>|";
  LPWSTR out = name;
  for (LPCWSTR in = name; *in != 0; ++in) {
    bool refused = *in < 0x20;
    for (const WCHAR* r = kRefused; *r != 0 && !refused; ++r) refused = *in == *r;
    if (!refused) *out++ = *in;
  }
  *out = 0;
}

// ---- Export -------------------------------------------------------------------------

INT fav_WriteSetFile(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                     SettingsBuffer* current, WORD number, LPCWSTR name, LPCWSTR comment,
                     LPCWSTR path) {
  if (printer == nullptr || db == nullptr || settings == nullptr || current == nullptr ||
      name == nullptr || comment == nullptr || path == nullptr) {
    return 0;
  }
  // The profile functions change single keys and keep the rest of a file. Without this delete,
  // sections of an earlier export to the same path would stay and be imported with the new ones.
  DeleteFileW(path);
  auto base = utl_AllocateOwned<SettingsBuffer>();
  // The set is written as its differences from these base settings. fav_ImportFile loads the base
  // with the same function before it applies a file.
  if (base == nullptr || !fav_ReadBaseSettings(printer, db, current, base.get())) return 0;
  LPCWSTR model = ui_ReadText(DDMID_MODEL_NAME, settings, nullptr);
  if (model == nullptr || WritePrivateProfileStringW(kHeader, u"Model Name", model, path) == FALSE ||
      !WriteNumber(kHeader, u"DRVVersion", ReadWord(DDMID_PRIVATE_DRIVER_VERSION, settings), path) ||
      !WriteNumber(kHeader, u"DDMVersion", ReadWord(DDMID_PRIVATE_FORMAT, settings), path)) {
    return 0;
  }
  // The description's version is left out when it is 0 and the check of the description does not
  // succeed either.
  if (db->model->packedVersion != 0 || ddd_CheckVersion(db->model) == DDD_OK) {
    if (!WriteNumber(kHeader, u"DDDVersion", db->model->packedVersion, path)) return 0;
  }
  if (!WriteNumber(kHeader, u"FavoriteFileVersion", kFileVersion, path) ||
      !WriteNumber(kHeader, u"Lang", GetUserDefaultLangID(), path) ||
      !WriteQuoted(kHeader, u"Sel Name", name, path) ||
      !fav_WriteMultiLine(kComment, comment, path)) {
    return 0;
  }
  LPCWSTR stamp = ui_ReadText(DDMID_STAMP_NAME, settings, nullptr);
  // Without a stamp name the settings for which dm_IsTextGatedId holds are left out of the file.
  const bool noStamp = stamp == nullptr || stamp[0] == 0;
  INT written = 0;
  for (INT group = 0; group <= 11; ++group) {
    WORD kind = 0;
    // A group that gives no kind, and one of kind 2, is passed over as a whole.
    if (!utl_GetGroupKind(group, &kind) || kind == 2) continue;
    for (INT position = 0;; ++position) {
      const WORD id = utl_GetGroupSettingId(group, position);
      // An id of 0 ends the group's list; it is not a setting.
      if (id == 0) break;
      WORD type = 0, baseType = 0;
      LONG size = 0, baseSize = 0;
      ULONGLONG value = 0, baseValue = 0;
      // A setting that cannot be read from both buffers fails the export, since it would be
      // unknown whether it differs.
      if (dm_GetValue(id, settings, nullptr, &type, &size, &value) != DMA_STATUS_OK ||
          dm_GetValue(id, base.get(), nullptr, &baseType, &baseSize, &baseValue) != DMA_STATUS_OK) {
        return 0;
      }
      if (type == VALTYPE_LOGFONT || NeverExported(id) || (noStamp && dm_IsTextGatedId(id)))
        continue;
      const SHORT compared = cat_CompareValues(type, &value, &baseValue);
      if (compared == 0) continue;
      // The result 2 is neither equal nor different, and the export stops on it instead of
      // guessing.
      if (compared == 2) return 0;
      WORD key = 0;
      // The section is named after the export key, not the setting id. The reader turns the key
      // back with the format number from the header, so ids and keys need not be the same.
      if (!utl_SettingIdToExportKey(id, &key)) return 0;
      WCHAR section[16];
      wsprintfW(section, u"%u", static_cast<unsigned>(key));
      if (type == VALTYPE_STRING) {
        if (!fav_WriteMultiLine(section, reinterpret_cast<LPCWSTR>(value), path)) return 0;
      } else {
        WCHAR text[32] = {};
        if (cat_FormatValue(type, &value, text) == nullptr ||
            !WritePrivateProfileStringW(section, u"Data", text, path)) {
          return 0;
        }
      }
      ++written;
    }
  }
  LONGLONG marginsOn = 0;
  INT margins = 0;
  if (!ui_ReadSetting(DDMID_USER_MARGINS_ON, settings, nullptr, &marginsOn)) return 0;
  // Margin lines are written only for a set that has its own margins switched on; otherwise the
  // header states 0 of them.
  if (marginsOn == 1 && !WriteMargins(printer, settings, number, path, &margins)) return 0;
  // How many sections and lines follow, so that a reader sees a file that
  // lost its end; readers that do not know the keys pass over them.
  return WriteNumber(kHeader, kSettingCount, written, path) &&
                 WriteNumber(kHeader, kMarginCount, margins, path)
             ? 1
             : 0;
}

INT fav_ExportSet(HWND window, DescriptionDb* db, WORD number, LPCWSTR path) {
  FavoritesWorkArea* area = fav_GetWorkArea(window);
  UiSheetSession* session = ui_GetSheetSession(window);
  SettingsBuffer* current = nullptr;
  // area->settings exists while fav_ManageButtonHandler has the manager open, so this function
  // works from within that dialog and returns 0 elsewhere.
  if (area == nullptr || area->settings == nullptr || session == nullptr ||
      !ui_GetSheetBuffers(window, &current, nullptr)) {
    return 0;
  }
  WCHAR name[FAV_NAME_CHARS] = {};
  WCHAR comment[FAV_COMMENT_CHARS] = {};
  // Name and comment come from the dialog's fields, so the file gets what the user sees there,
  // including text not yet stored.
  GetDlgItemTextW(window, kManagerName, name, FAV_NAME_CHARS);
  GetDlgItemTextW(window, kManagerComment, comment, FAV_COMMENT_CHARS);
  return fav_WriteSetFile(session->printer, db, area->settings, current, number, name, comment,
                          path);
}

INT_PTR fav_ExportButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record,
                                const void* typeData) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
    return fav_ButtonDefault(context, message, wParam, lParam, record, typeData);
  SavedSetListItem* item = nullptr;
  WCHAR path[MAX_PATH + 1] = {};
  if (!fav_GetListItem(context->window, nullptr, &item, -1) || item == nullptr) return 0;
  // The proposed file name is handed to the dialog directly: the setting
  // the file dialogs keep paths in is the job's direct-fax work file.
  lstrcpynW(path, item->name, FAV_NAME_CHARS);
  // The set's name is only a proposal for the file name; characters that a file name cannot have
  // go out of this copy, not out of the item.
  fav_StripFileNameChars(path);
  if (ChooseFile(context->window, context->db, true, path)) {
    context->result = 1;
    fav_ExportSet(context->window, context->db, static_cast<WORD>(item->number), path);
  } else {
    context->result = 2;
  }
  // The focus returns to the button once the file dialog is gone, whatever the choice was.
  SetFocus(GetDlgItem(context->window, record->controlId));
  return 0;
}

// ---- Import -------------------------------------------------------------------------

void fav_FreeFileContent(FavFileContent* content) {
  // Frees what the content owns and resets it, so that no pointer to freed memory remains.
  // fav_ReadSetFile does this itself before it reports a failure, so its callers need to free the
  // content only after a success.
  if (content == nullptr) return;
  ui_FreeNoResult(content->comment);
  ui_FreeNoResult(content->margins);
  *content = FavFileContent{};
}

namespace {

// One setting section: the value read within its setting's type and size.
bool ReadSettingSection(LPCWSTR section, LPCWSTR path, WORD fileFormat, SettingsBuffer* current,
                        SettingsBuffer* settings, WORD* settingId) {
  LONGLONG key = 0;
  WORD id = 0;
  // The section name must be a number that fits a WORD and leads to a known setting. Any other
  // section, and one for a setting that is never exported, is an error and not skipped.
  if (!ParseDecimal64(section, &key) || key < 0 || key > 0xFFFF ||
      !utl_ExportKeyToSettingId(static_cast<WORD>(key), &id, fileFormat) || NeverExported(id)) {
    return false;
  }
  *settingId = id;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  // Type and size come from the current settings, so the file cannot decide how its value is
  // stored.
  if (dm_GetValue(id, current, nullptr, &type, &size, &slot) != DMA_STATUS_OK ||
      type == VALTYPE_LOGFONT) {
    return false;
  }
  if (type == VALTYPE_STRING) {
    OwnedGlobal<WCHAR> text(fav_ReadMultiLine(section, path));
    if (text == nullptr) return false;
    const ULONGLONG address = reinterpret_cast<ULONGLONG>(text.get());
    // The size is in bytes and includes the terminator: a text of three characters gives 8.
    const LONG bytes = (lstrlenW(text.get()) + 1) * static_cast<LONG>(sizeof(WCHAR));
    return dm_SetValue(id, settings, nullptr, type, bytes, &address) == DMA_STATUS_OK;
  }
  WCHAR data[kNumberChars] = {};
  const DWORD read = GetPrivateProfileStringW(section, u"Data", u"", data, kNumberChars, path);
  LONGLONG number = 0;
  if (read == 0 || read >= kNumberChars - 1 || !ParseDecimal64(data, &number) ||
      !FitsSize(number, size)) {
    return false;
  }
  ULONGLONG value = 0;
  const DWORD bits = static_cast<DWORD>(number);
  // The low bytes hold the value, so copying size of them also works for negative numbers: -1 with
  // size 2 gives 0xFFFF. FitsSize has already made sure that size is 1, 2 or 4.
  std::memcpy(&value, &bits, static_cast<size_t>(size));
  return dm_SetValue(id, settings, nullptr, type, size, &value) == DMA_STATUS_OK;
}

// "Paper Margin": one line per paper code "code=L..,R..,T..,B..".
bool ReadMarginSection(LPCWSTR path, FavFileContent* content) {
  OwnedGlobal<WCHAR> lines(static_cast<LPWSTR>(GlobalAlloc(GPTR, kListChars * sizeof(WCHAR))));
  if (lines == nullptr) return false;
  const DWORD read = GetPrivateProfileSectionW(kMargins, lines.get(), kListChars, path);
  // This function reports a cut list by returning the buffer size less two. A full buffer may have
  // lost lines and is refused.
  if (read >= kListChars - 2) return false;
  DWORD count = 0;
  // The lines follow one another, each with its own zero, and an extra zero ends the list. The
  // first pass counts them so that the array is made in the right size; a missing section gives no
  // lines and is no error.
  for (LPCWSTR line = lines.get(); *line != 0; line += lstrlenW(line) + 1) ++count;
  if (count == 0) return true;
  content->margins = static_cast<FavMarginLine*>(GlobalAlloc(GPTR, count * sizeof(FavMarginLine)));
  if (content->margins == nullptr) return false;
  for (LPCWSTR line = lines.get(); *line != 0; line += lstrlenW(line) + 1) {
    LPCWSTR equals = line;
    while (*equals != 0 && *equals != u'=') ++equals;
    // A name of 16 characters or more is refused before it is copied into the fixed field.
    if (*equals != u'=' || equals - line >= 16) return false;
    FavMarginLine& out = content->margins[content->marginCount];
    lstrcpynW(out.name, line, static_cast<INT>(equals - line) + 1);
    LONGLONG code = 0;
    INT left = 0, right = 0, top = 0, bottom = 0;
    if (!ParseDecimal64(out.name, &code) || code <= 0 || code > 0xFFFF ||
        !fav_ParseMarginValue(equals + 1, u'L', u',', &left) ||
        !fav_ParseMarginValue(equals + 1, u'R', u',', &right) ||
        !fav_ParseMarginValue(equals + 1, u'T', u',', &top) ||
        !fav_ParseMarginValue(equals + 1, u'B', u',', &bottom)) {
      return false;
    }
    // Written as the paper code in decimal, whatever the file spelled.
    wsprintfW(out.name, u"%u", static_cast<unsigned>(code));
    out.margins.margins[0] = top;
    out.margins.margins[1] = bottom;
    out.margins.margins[2] = right;
    out.margins.margins[3] = left;
    // The count goes up only after a line has passed. On a failure the array stays in content, and
    // fav_ReadSetFile frees it.
    ++content->marginCount;
  }
  return true;
}

// Every file a private-profile writer leaves ends with a line break; one
// that does not was cut short, and its last value may be cut with it.
// A file larger than any the writer makes is not read at all.
bool EndsWithLineBreak(LPCWSTR path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BYTE tail[2] = {};
  DWORD read = 0;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  // The order matters: the size is known to be at least 2 before the position is set two bytes
  // before the end, and the result of the read is used only if both bytes came.
  bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= FAV_FILE_BYTES && size >= 2 &&
            SetFilePointer(file, -2, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
            ReadFile(file, tail, 2, &read, nullptr) && read == 2;
  CloseHandle(file);
  // ANSI files end in "\n", UTF-16 files in "\n" and a zero byte.
  return ok && (tail[1] == '\n' || (tail[0] == '\n' && tail[1] == 0));
}

// A count the writer put in the header, checked when the file has it.
bool CountMatches(LPCWSTR path, LPCWSTR key, INT found) {
  // The short probe only finds out whether the key has a value. A file without the count passes;
  // one that has it must state exactly the number found.
  WCHAR probe[4] = {};
  if (GetPrivateProfileStringW(kHeader, key, u"", probe, 4, path) == 0) return true;
  INT stated = 0;
  return fav_ReadIniNumber(kHeader, key, path, &stated) && stated == found;
}

}  // namespace

// Reads and checks a file into settings and content. The settings of the file are applied one by
// one, so after a failure settings may hold some of them and the caller must throw it away. On
// success content owns its comment and margins until fav_FreeFileContent.
INT fav_ReadSetFile(LPCWSTR path, SettingsBuffer* current, SettingsBuffer* settings,
                    FavFileContent* content) {
  if (path == nullptr || current == nullptr || settings == nullptr || content == nullptr) return 0;
  *content = FavFileContent{};
  auto fail = [content]() {
    fav_FreeFileContent(content);
    return 0;
  };
  if (!EndsWithLineBreak(path)) return fail();
  // The model must be this one exactly.
  WCHAR model[kNumberChars] = {};
  LPCWSTR mine = ui_ReadText(DDMID_MODEL_NAME, current, nullptr);
  const DWORD modelChars = GetPrivateProfileStringW(kHeader, u"Model Name", u"", model,
                                                    kNumberChars, path);
  if (mine == nullptr || modelChars == 0 || modelChars >= kNumberChars - 1 ||
      lstrcmpW(model, mine) != 0) {
    return fail();
  }
  INT driverVersion = 0, format = 0;
  if (!fav_ReadIniNumber(kHeader, u"DRVVersion", path, &driverVersion) ||
      !fav_ReadIniNumber(kHeader, u"DDMVersion", path, &format) ||
      static_cast<DWORD>(driverVersion) > 0xFFFF || static_cast<DWORD>(format) > 0xFFFF) {
    return fail();
  }
  WCHAR name[kNumberChars] = {};
  const DWORD nameChars = GetPrivateProfileStringW(kHeader, u"Sel Name", u"", name, kNumberChars,
                                                   path);
  // The text is checked before it is copied. A name that is too long is refused here, because
  // lstrcpynW would cut it without a sign.
  if (nameChars >= kNumberChars - 1 || !fav_CheckText(name, FAV_NAME_BYTES, false, true) ||
      lstrlenW(name) >= FAV_NAME_CHARS) {
    return fail();
  }
  lstrcpynW(content->name, name, FAV_NAME_CHARS);
  content->comment = fav_ReadMultiLine(kComment, path);
  if (content->comment == nullptr || lstrlenW(content->comment) >= FAV_COMMENT_CHARS ||
      !fav_CheckComment(content->comment)) {
    return fail();
  }
  OwnedGlobal<WCHAR> sections(static_cast<LPWSTR>(GlobalAlloc(GPTR, kListChars * sizeof(WCHAR))));
  if (sections == nullptr) return fail();
  const DWORD listed = GetPrivateProfileSectionNamesW(sections.get(), kListChars, path);
  // As with the margin section, a result of the buffer size less two means that names are missing.
  if (listed >= kListChars - 2) return fail();
  INT settingSections = 0;
  for (LPCWSTR section = sections.get(); *section != 0; section += lstrlenW(section) + 1) {
    // Section names in such files do not heed case, so the three fixed ones are compared without
    // it. All others are taken as settings.
    if (lstrcmpiW(section, kHeader) == 0 || lstrcmpiW(section, kComment) == 0 ||
        lstrcmpiW(section, kMargins) == 0) {
      continue;
    }
    WORD id = 0;
    // The count is tested first, since it also guards the place in settingIds that is filled
    // below.
    if (content->settingCount >= FAV_FILE_SETTINGS ||
        !ReadSettingSection(section, path, static_cast<WORD>(format), current, settings, &id))
      return fail();
    content->settingIds[content->settingCount++] = id;
    ++settingSections;
  }
  // The set keeps the format it was written in, so that reading it later
  // converts it from there.
  if (!ui_WriteSetting(DDMID_PRIVATE_DRIVER_VERSION, settings, nullptr, driverVersion) ||
      !ui_WriteSetting(DDMID_PRIVATE_FORMAT, settings, nullptr, format) ||
      !ReadMarginSection(path, content) ||
      !CountMatches(path, kSettingCount, settingSections) ||
      !CountMatches(path, kMarginCount, static_cast<INT>(content->marginCount))) {
    return fail();
  }
  return 1;
}

namespace {

// A number the model gives a range for (the scale's 25 to 400) lies
// within it, as the sheet's edit would have it; other settings pass.
bool WithinModelRange(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings, WORD setting) {
  OptionList* list = cat_BuildOptionList(printer, db, setting, utl_GetResourceModule(), 0, nullptr,
                                         settings, nullptr, nullptr);
  bool within = true;
  LONGLONG value = 0;
  // A range list has its lower end in the first item and its upper end in the second. Without such
  // a list there is nothing to compare, and the setting passes.
  if (list != nullptr && cat_GetListStyle(list) == CAT_LIST_RANGE && cat_GetListCount(list) >= 2 &&
      list->valueType != VALTYPE_STRING) {
    const LONGLONG low = cat_ValueToInt(list->valueType, &list->items[0].value);
    const LONGLONG high = cat_ValueToInt(list->valueType, &list->items[1].value);
    // Both ends are allowed: for a range of 25 to 400 the value 400 passes and 401 does not.
    within = ui_ReadSetting(setting, settings, nullptr, &value) && value >= low && value <= high;
  }
  cat_FreeOptionList(list);
  return within;
}

}  // namespace

// Checks the values of a file that has already been applied. It runs after fav_ReadSetFile and not
// during it, so each setting is judged in a buffer that holds all the others from the file.
// Nothing is changed or stored here.
INT fav_CheckFileValues(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                        const FavFileContent* content) {
  if (db == nullptr || settings == nullptr || content == nullptr) return 0;
  for (DWORD i = 0; i < content->settingCount; ++i) {
    if (!cat_CheckCurrentValue(db, content->settingIds[i], settings, nullptr, CAT_OP_CHECK) ||
        !WithinModelRange(printer, db, settings, content->settingIds[i]))
      return 0;
  }
  if (content->marginCount == 0) return 1;
  // The ranges of the margins page's sides, in the store's order (top,
  // bottom, right, left).
  constexpr WORD kSides[4] = {1827, 1828, 1826, 1825};
  LONG low[4] = {}, high[4] = {};
  for (int side = 0; side < 4; ++side) {
    OptionList* list = cat_BuildOptionList(printer, db, kSides[side], utl_GetResourceModule(), 0,
                                           nullptr, settings, nullptr, nullptr);
    const bool ranged = list != nullptr && cat_GetListCount(list) >= 2;
    if (ranged) {
      low[side] = cat_ValueToInt(list->valueType, &list->items[0].value);
      high[side] = cat_ValueToInt(list->valueType, &list->items[1].value);
    }
    cat_FreeOptionList(list);
    // A side without a range cannot be checked, so margins are refused rather than taken
    // unchecked. The list is freed before this return.
    if (!ranged) return 0;
  }
  const SettingsContext context{db, settings, nullptr};
  for (DWORD i = 0; i < content->marginCount; ++i) {
    const MarginRecord& margins = content->margins[i].margins;
    for (int side = 0; side < 4; ++side) {
      if (margins.margins[side] < low[side] || margins.margins[side] > high[side]) return 0;
    }
    LONGLONG code = 0;
    if (!ParseDecimal64(content->margins[i].name, &code) || code <= 0 || code > 0xFFFF) return 0;
    LONG work[4] = {};
    // pg_CheckMarginFit takes the sides in its own order, so they are rearranged before the sides
    // are tested one by one on this paper.
    pg_PageToWorkOrder(margins, work);
    for (INT direction = PG_SIDE_LEFT; direction <= PG_SIDE_TOP; ++direction) {
      if (pg_CheckMarginFit(printer, &context, static_cast<WORD>(code), direction, work, 0,
                            nullptr, 0, 0) != PG_MARGIN_FITS)
        return 0;
    }
  }
  return 1;
}

// Turns a file into a stored set: find a free number, start from the base settings, read and check
// the file, store, and read the set back. Nothing is written to the store until all checks have
// passed, and a failure while storing deletes the set again. On success the caller owns *comment.
INT fav_ImportFile(HWND window, LPCWSTR path, SettingsBuffer* settings, LPWSTR name,
                   LPWSTR* comment, WORD* number) {
  FavoritesWorkArea* area = fav_GetWorkArea(window);
  UiSheetSession* session = ui_GetSheetSession(window);
  SettingsBuffer* current = nullptr;
  if (area == nullptr || session == nullptr || settings == nullptr || name == nullptr ||
      comment == nullptr || number == nullptr || !ui_GetSheetBuffers(window, &current, nullptr)) {
    return 0;
  }
  const WORD n = FreeNumber(window, session->printer, area->maximum);
  // A file holds only differences, so the base settings go into the buffer first. Without them the
  // settings that the file does not name would be undefined.
  if (n == 0 || !fav_ReadBaseSettings(session->printer, session->db, current, settings)) return 0;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG device = 0;
  // The device name is among the settings a file never carries, so it is taken from the current
  // settings.
  if (dm_GetValue(DDMID_DEVICE_NAME, current, nullptr, &type, &size, &device) != DMA_STATUS_OK ||
      dm_SetValue(DDMID_DEVICE_NAME, settings, nullptr, type, size, &device) != DMA_STATUS_OK) {
    return 0;
  }
  auto content = utl_AllocateOwned<FavFileContent>();
  if (content == nullptr || !fav_ReadSetFile(path, current, settings, content.get())) return 0;
  if (!fav_CheckFileValues(session->printer, session->db, settings, content.get())) {
    fav_FreeFileContent(content.get());
    return 0;
  }
  LONGLONG orientation = 1;
  ui_ReadSetting(DDMID_ORIENTATION, settings, nullptr, &orientation);
  const DWORD user = 1;
  // Margins still stored under this free number would otherwise join those of the new set.
  ureg_DeleteFavoriteMargins(session->printer, n);
  bool ok = ureg_WriteFavorite(session->printer, n, settings, content->name, content->comment, &user);
  // Once ok turns false the remaining writes are skipped, and all failures meet at the one
  // clean-up below.
  for (DWORD i = 0; ok && i < content->marginCount; ++i) {
    ok = ureg_WriteFavoriteMargin(session->printer, n, static_cast<INT>(orientation),
                                  content->margins[i].name, &content->margins[i].margins) != FALSE;
  }
  if (ok && content->marginCount > 0)
    ok = ureg_WriteFavoriteMarginCount(session->printer, n, content->marginCount) != FALSE;
  // A set of a format this driver cannot read back would never be listed.
  auto check = utl_AllocateOwned<SettingsBuffer>();
  ok = ok && check != nullptr &&
       ureg_ReadFavorite(session->printer, current, nullptr, n, check.get(), nullptr, nullptr,
                         nullptr, static_cast<WORD>(area->maximum));
  if (!ok) {
    // No half set: what was stored goes again.
    ureg_DeleteFavorite(session->printer, n);
    fav_FreeFileContent(content.get());
    return 0;
  }
  lstrcpynW(name, content->name, FAV_NAME_CHARS);
  *comment = content->comment;
  // The text now belongs to the caller; with the pointer still in content, the call below would
  // free it as well.
  content->comment = nullptr;
  *number = n;
  fav_FreeFileContent(content.get());
  return 1;
}

INT fav_ImportButtonHandler(UiDispatchContext* context, LPCWSTR path) {
  UiSheetSession* session = ui_GetSheetSession(context->window);
  auto settings = utl_AllocateOwned<SettingsBuffer>();
  if (session == nullptr || settings == nullptr) return 0;
  WCHAR name[FAV_NAME_CHARS] = {};
  LPWSTR comment = nullptr;
  WORD number = 0;
  if (!fav_ImportFile(context->window, path, settings.get(), name, &comment, &number)) {
    fav_MessageBox(context->window, IDS_FAV_IMPORT_FAILED, MB_OK | MB_ICONWARNING, path);
    return 0;
  }
  // From here on the comment is freed on each way out.
  OwnedGlobal<WCHAR> ownedComment(comment);
  LPWSTR warning = nullptr;
  // The set is in the store by now. This check covers the settings as a whole, where
  // fav_CheckFileValues looked at the values of the file.
  const INT checked = ui_ValidateWholeSettings(FALSE, utl_GetResourceModule(), session->printer,
                                               context->db, settings.get(), context->printerData,
                                               nullptr, nullptr, &warning);
  OwnedGlobal<WCHAR> warningText(warning);
  if (checked == UI_CHECK_ERROR) return 0;
  if (checked == UI_CHECK_MESSAGE && warning != nullptr) {
    WCHAR word[64];
    fav_LoadString(IDS_FAV_SET_WORD, word, 64);
    fav_MessageBox(context->window, IDS_FAV_IMPORT_CORRECTED, MB_OK | MB_ICONWARNING, word, name,
                   warning);
    // The set is stored once more under its number with the settings as they are after the check;
    // null is passed for name, comment and flag.
    if (!ureg_WriteFavorite(session->printer, number, settings.get(), nullptr, nullptr, nullptr))
      return 0;
  }
  SavedSetListItem* item = fav_NewEntry(name, comment, 1, number);
  if (item == nullptr) return 0;
  if (fav_PutListItem(context->window, name, item, -1) < 0) {
    // An item that the list did not take still belongs to this function; one that was taken stays
    // with the list.
    fav_FreeListItem(item);
    return 0;
  }
  return 1;
}

INT_PTR fav_ImportCheckHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                               LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
    return fav_ButtonDefault(context, message, wParam, lParam, record, typeData);
  WCHAR path[MAX_PATH + 1] = {};
  // 2 is set beforehand, so that a cancelled choice and a failed import need no branch of their
  // own.
  context->result = 2;
  if (ChooseFile(context->window, context->db, false, path) &&
      fav_ImportButtonHandler(context, path)) {
    context->result = 1;
  }
  SetFocus(GetDlgItem(context->window, record->controlId));
  if (context->result != 1) return 0;
  // The new item is last; a name another item has already must be changed
  // before OK is taken.
  const INT count = static_cast<INT>(SendDlgItemMessageW(context->window, kManagerList,
                                                         LB_GETCOUNT, 0, 0));
  SavedSetListItem* added = nullptr;
  if (count <= 0 || !fav_GetListItem(context->window, nullptr, &added, count - 1)) return 0;
  // The loop stops before the last item, so the new one is not compared with itself: with 4 items
  // it looks at 0 to 2.
  for (INT i = 0; i + 1 < count; ++i) {
    SavedSetListItem* other = nullptr;
    if (!fav_GetListItem(context->window, nullptr, &other, i) ||
        lstrcmpW(other->name, added->name) != 0) {
      continue;
    }
    WCHAR word[64];
    fav_LoadString(IDS_FAV_SET_WORD, word, 64);
    fav_MessageBox(context->window, IDS_FAV_NAME_DUPLICATE, MB_OK | MB_ICONWARNING, word,
                   added->name);
    SendDlgItemMessageW(context->window, kManagerList, LB_SETCURSEL,
                        static_cast<WPARAM>(count - 1), 0);
    // LB_SETCURSEL sends no selection notification to the dialog, so the fields have to be filled
    // by this call before the focus goes to the name.
    fav_ShowSelectedItem(context);
    SetFocus(GetDlgItem(context->window, kManagerName));
    // One warning is enough, however many items share the name.
    break;
  }
  return 0;
}
