// Locales: the user's and system's locale id and the items GetLocaleInfo
// answers, from a table of the locales the drivers are used in. The control
// side picks the locale and may replace or remove single items.
#include <platform/control.h>

#include "system/codepage_text.h"
#include "system/state.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace {

// Answers the Windows locale queries from a constant table, one user-chosen locale and a map of
// per-item overrides. A GetLocaleInfo call checks its buffer arguments, then Lookup copies the
// shared state under the lock, finds the row and picks the value from the table or the override,
// and Deliver applies the size rules and copies it out. The ctl functions change the same state,
// and the reset hook puts it back to this default and drops the overrides.
constexpr LCID kDefaultLocale = 0x0409;

// The rows of kLocales fill these fields by position, so a new or moved field must be matched in
// each row. Numbers are kept as int and become text only when ItemOf is asked for them.
struct LocaleRow {
  LCID id;
  const char16_t* name;
  const char16_t* iso_language;
  const char16_t* iso_country;
  const char16_t* english_language;
  const char16_t* english_country;
  const char16_t* abbrev_language;
  const char16_t* abbrev_country;
  const char16_t* native_language;
  const char16_t* native_country;
  int country_code;
  int measure;           // 0 metric, 1 U.S.
  int paper_size;        // 1 letter, 9 A4
  int short_date_order;  // 0 M-D-Y, 1 D-M-Y, 2 Y-M-D
  // Coded as short_date_order. The two differ in the en-CA row, which has 2 for the short date
  // (yyyy-MM-dd) and 0 for the long one (MMMM d, yyyy).
  int long_date_order;
  int time_24h;
  int ansi_page;
  int oem_page;
  const char16_t* list;
  const char16_t* decimal;
  const char16_t* thousand;
  const char16_t* date_separator;
  const char16_t* short_date;
  const char16_t* long_date;
  const char16_t* time_format;
};

// clang-format off
constexpr LocaleRow kLocales[] = {
    {0x0409, u"en-US", u"en", u"US", u"English", u"United States", u"ENU", u"USA", u"English", u"United States", 1, 1, 1,
     0, 0, 0, 1252, 437, u",", u".", u",", u"/", u"M/d/yyyy", u"dddd, MMMM d, yyyy", u"h:mm:ss tt"},
    {0x0809, u"en-GB", u"en", u"GB", u"English", u"United Kingdom", u"ENG", u"GBR", u"English", u"United Kingdom", 44, 0,
     9, 1, 1, 1, 1252, 850, u",", u".", u",", u"/", u"dd/MM/yyyy", u"dd MMMM yyyy", u"HH:mm:ss"},
    {0x1009, u"en-CA", u"en", u"CA", u"English", u"Canada", u"ENC", u"CAN", u"English", u"Canada", 2, 0, 1, 2, 0, 0, 1252,
     850, u",", u".", u",", u"-", u"yyyy-MM-dd", u"MMMM d, yyyy", u"h:mm:ss tt"},
    {0x0407, u"de-DE", u"de", u"DE", u"German", u"Germany", u"DEU", u"DEU", u"Deutsch", u"Deutschland", 49, 0, 9, 1, 1, 1,
     1252, 850, u";", u",", u".", u".", u"dd.MM.yyyy", u"dddd, d. MMMM yyyy", u"HH:mm:ss"},
    {0x040C, u"fr-FR", u"fr", u"FR", u"French", u"France", u"FRA", u"FRA", u"fran\u00E7ais", u"France", 33, 0, 9, 1, 1, 1,
     1252, 850, u";", u",", u"\u00A0", u"/", u"dd/MM/yyyy", u"dddd d MMMM yyyy", u"HH:mm:ss"},
    {0x0411, u"ja-JP", u"ja", u"JP", u"Japanese", u"Japan", u"JPN", u"JPN", u"\u65E5\u672C\u8A9E", u"\u65E5\u672C", 81, 0,
     9, 2, 2, 1, 932, 932, u",", u".", u",", u"/", u"yyyy/MM/dd", u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"H:mm:ss"},
    {0x0412, u"ko-KR", u"ko", u"KR", u"Korean", u"Korea", u"KOR", u"KOR", u"\uD55C\uAD6D\uC5B4", u"\uB300\uD55C\uBBFC\uAD6D",
     82, 0, 9, 2, 2, 0, 949, 949, u",", u".", u",", u"-", u"yyyy-MM-dd", u"yyyy'\uB144' M'\uC6D4' d'\uC77C' dddd",
     u"tt h:mm:ss"},
    {0x0804, u"zh-CN", u"zh", u"CN", u"Chinese", u"China", u"CHS", u"CHN", u"\u4E2D\u6587", u"\u4E2D\u56FD", 86, 0, 9, 2,
     2, 1, 936, 936, u",", u".", u",", u"/", u"yyyy/M/d", u"yyyy'\u5E74'M'\u6708'd'\u65E5'", u"H:mm:ss"},
    {LOCALE_INVARIANT, u"", u"iv", u"IV", u"Invariant Language", u"Invariant Country", u"IVL", u"IVC",
     u"Invariant Language", u"Invariant Country", 1, 0, 9, 0, 0, 1, 1252, 437, u",", u".", u",", u"/", u"MM/dd/yyyy",
     u"dddd, dd MMMM yyyy", u"HH:mm:ss"},
};
// clang-format on

struct LocaleState {
  // SetLocale admits only ids that have a row, so a lookup of the default locale finds one.
  LCID locale = kDefaultLocale;
  // Keyed by the bare item, without modifier bits. An override applies to whichever locale is
  // asked for, not only to the user's.
  std::map<LCTYPE, std::optional<std::u16string>> overrides;  // nullopt: unreadable
};

// Guards g_state. It is not recursive, so code that holds it must not call GetUserDefaultLCID or
// the functions built on it.
std::mutex g_lock;
LocaleState g_state;

// Declared after the lock and the state, so both are constructed before the hook that uses them.
const plat::ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  g_state = LocaleState{};
});

// Compares the whole id, so the caller has to strip sort bits first, as Lookup does.
const LocaleRow* FindRow(LCID id) {
  for (const LocaleRow& row : kLocales) {
    if (row.id == id) {
      return &row;
    }
  }
  return nullptr;
}

std::u16string Number(int value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Fills from the right, lowest four bits first: 0x0409 gives '9', '0', '4', '0' at positions 3 to
// 0, hence "0409". The letters must stay lower case, because Lookup turns them back into numbers
// by their distance from 'a'.
std::u16string Hex4(unsigned value) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string out(4, u'0');
  for (int i = 3; i >= 0; --i, value >>= 4) {
    out[static_cast<size_t>(i)] = kDigits[value & 0xF];
  }
  return out;
}

// The text of one item of a locale; nullopt for an item the table lacks.
// `numeric` tells whether the item is a number (an I item).
std::optional<std::u16string> ItemOf(const LocaleRow& row, LCTYPE type, bool* numeric) {
  *numeric = true;
  switch (type) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE:
      return Hex4(row.id & 0xFFFF);
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY:
      return Number(row.country_code);
    case LOCALE_IDEFAULTCODEPAGE:
      return Number(row.oem_page);
    case LOCALE_IDEFAULTANSICODEPAGE:
      return Number(row.ansi_page);
    case LOCALE_IMEASURE:
      return Number(row.measure);
    case LOCALE_IPAPERSIZE:
      return Number(row.paper_size);
    case LOCALE_IDATE:
      return Number(row.short_date_order);
    case LOCALE_ILDATE:
      return Number(row.long_date_order);
    case LOCALE_ITIME:
      return Number(row.time_24h);
    default:
      break;
  }
  *numeric = false;
  switch (type) {
    case LOCALE_SLANGUAGE:
      // Composed from two fields: the 0x0409 row gives "English (United States)".
      return std::u16string(row.english_language) + u" (" + row.english_country + u")";
    case LOCALE_SENGLANGUAGE:
      return std::u16string(row.english_language);
    case LOCALE_SABBREVLANGNAME:
      return std::u16string(row.abbrev_language);
    case LOCALE_SNATIVELANGNAME:
      return std::u16string(row.native_language);
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY:
      return std::u16string(row.english_country);
    case LOCALE_SABBREVCTRYNAME:
      return std::u16string(row.abbrev_country);
    case LOCALE_SNATIVECTRYNAME:
      return std::u16string(row.native_country);
    case LOCALE_SLIST:
      return std::u16string(row.list);
    case LOCALE_SDECIMAL:
      return std::u16string(row.decimal);
    case LOCALE_STHOUSAND:
      return std::u16string(row.thousand);
    case LOCALE_SDATE:
      return std::u16string(row.date_separator);
    case LOCALE_STIME:
      // Not a field of the row, since each time format in the table uses a colon. A locale with
      // another separator would need a field of its own.
      return std::u16string(u":");
    case LOCALE_SSHORTDATE:
      return std::u16string(row.short_date);
    case LOCALE_SLONGDATE:
      return std::u16string(row.long_date);
    case LOCALE_STIMEFORMAT:
      return std::u16string(row.time_format);
    case LOCALE_SISO639LANGNAME:
      return std::u16string(row.iso_language);
    case LOCALE_SISO3166CTRYNAME:
      return std::u16string(row.iso_country);
    case LOCALE_SNAME:
      return std::u16string(row.name);
    default:
      return std::nullopt;
  }
}

// Returns 0, the failure result of GetLocaleInfo, so that callers can set the error and leave in
// one statement.
int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// The value of an item for a request, or 0 with the error. Numbers asked
// with LOCALE_RETURN_NUMBER come back in *number.
int Lookup(LCID locale, LCTYPE type, std::u16string* text, DWORD* number, bool* as_number) {
  // These bits may be combined with an item and are cleared before the search, or neither the case
  // labels nor the override keys would match. Only LOCALE_RETURN_NUMBER changes the result here.
  constexpr LCTYPE kModifiers = LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER;
  *as_number = (type & LOCALE_RETURN_NUMBER) != 0;
  LCTYPE item = type & ~kModifiers;
  std::optional<std::u16string> replaced;
  bool is_replaced = false;
  LCID user = 0;
  {
    // Locale and override are copied in one locked step, so they belong to the same state even if
    // the control side changes it meanwhile. The rest works on the copies and the constant table
    // without the lock.
    std::lock_guard guard(g_lock);
    user = g_state.locale;
    if (auto it = g_state.overrides.find(item); it != g_state.overrides.end()) {
      is_replaced = true;
      replaced = it->second;
    }
  }
  LCID id = locale;
  // All three stand for the one locale the control side picked.
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT ||
      locale == LOCALE_NEUTRAL) {
    id = user;
  }
  // LANGIDFROMLCID keeps the low 16 bits, so an id with a sort order still finds its language:
  // 0x00010407 is looked up as 0x0407.
  const LocaleRow* row =
      FindRow(LANGIDFROMLCID(id) == LANG_INVARIANT ? LOCALE_INVARIANT : LANGIDFROMLCID(id));
  if (row == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  bool numeric = false;
  std::optional<std::u16string> value = ItemOf(*row, item, &numeric);
  // The table is asked even when an override exists, because it decides whether the item is known
  // and whether it is numeric. An override therefore cannot add an item the table lacks, and a
  // removed item fails like an unknown one.
  if (!value.has_value() || (is_replaced && !replaced.has_value())) {
    return Fail(ERROR_INVALID_FLAGS);
  }
  if (is_replaced) {
    value = replaced;
  }
  if (*as_number) {
    if (!numeric) {
      return Fail(ERROR_INVALID_FLAGS);
    }
    DWORD n = 0;
    // Reads the text back into a number, so an override counts here too. The language items are
    // hexadecimal: "0409" runs 0, 4, 0x40, 0x409, which is 1033. The others are decimal, as in
    // "1252".
    for (char16_t c : *value) {
      n = n * (item == LOCALE_ILANGUAGE || item == LOCALE_IDEFAULTLANGUAGE ? 16 : 10) +
          static_cast<DWORD>(c <= u'9' ? c - u'0' : c - u'a' + 10);
    }
    *number = n;
  }
  *text = *value;
  return 1;
}

// Hand an item to the caller under the size rules: size 0 asks for the size.
template <typename Char>
int Deliver(const std::basic_string<Char>& text, DWORD number, bool as_number, Char* data,
            int size) {
  if (size < 0 || (data == nullptr && size != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Sizes count units of Char. A number takes 2 WCHARs or 4 chars and has no terminator; text
  // includes its terminator, so "ENU" needs 4.
  size_t needed_units = as_number ? sizeof(DWORD) / sizeof(Char) : text.size() + 1;
  int needed = static_cast<int>(needed_units);
  if (size == 0) {
    return needed;
  }
  if (size < needed) {
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  if (as_number) {
    // Copied as bytes because a character buffer need not be aligned for a DWORD.
    std::memcpy(data, &number, sizeof number);
  } else {
    std::memcpy(data, text.c_str(), needed_units * sizeof(Char));
  }
  return needed;
}

}  // namespace

LCID WINAPI GetUserDefaultLCID() {
  std::lock_guard guard(g_lock);
  return g_state.locale;
}

// System, thread and user defaults all lead to the same stored locale, so they cannot differ from
// one another.
LCID WINAPI GetSystemDefaultLCID() { return GetUserDefaultLCID(); }
LCID WINAPI GetThreadLocale() { return GetUserDefaultLCID(); }
LANGID WINAPI GetUserDefaultLangID() { return LANGIDFROMLCID(GetUserDefaultLCID()); }
LANGID WINAPI GetSystemDefaultLangID() { return GetUserDefaultLangID(); }
LANGID WINAPI GetUserDefaultUILanguage() { return GetUserDefaultLangID(); }

int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  std::u16string text;
  DWORD number = 0;
  bool as_number = false;
  // Tested before Lookup so that a bad buffer is reported ahead of an unknown locale or item.
  if (size < 0 || (data == nullptr && size != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (Lookup(locale, type, &text, &number, &as_number) == 0) {
    return 0;
  }
  return Deliver(text, number, as_number, data, size);
}

int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
  std::u16string text;
  DWORD number = 0;
  bool as_number = false;
  if (size < 0 || (data == nullptr && size != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (Lookup(locale, type, &text, &number, &as_number) == 0) {
    return 0;
  }
  // Converted before it is measured, so the size asked for and returned counts bytes of ANSI text,
  // not UTF-16 units.
  return Deliver(plat::WideToAnsi(text), number, as_number, data, size);
}

namespace ctl {

bool SetLocale(LCID lcid) {
  // The invariant locale has a row and can be queried, but cannot become the user's. FindRow gets
  // the id unstripped, so one with sort bits, such as 0x00010407, is refused. Overrides stay in
  // force when the locale changes.
  if (lcid == LOCALE_INVARIANT || FindRow(lcid) == nullptr) {
    return false;
  }
  std::lock_guard guard(g_lock);
  g_state.locale = lcid;
  return true;
}

void SetLocaleItem(LCTYPE type, const std::u16string& value) {
  // The type must come without modifier bits, since Lookup searches with them cleared.
  std::lock_guard guard(g_lock);
  g_state.overrides[type] = value;
}

void RemoveLocaleItem(LCTYPE type) {
  std::lock_guard guard(g_lock);
  // Stores an empty entry instead of erasing, because erasing would bring the table's value back.
  g_state.overrides[type] = std::nullopt;
}

}  // namespace ctl
