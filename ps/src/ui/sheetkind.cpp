// Which sheet the model serves: an application's document sheet, the
// printer's default settings or the user's "Printing Preferences". The core
// driver does not say, so the sheet's window, its caption and its mode
// flags tell.
#include "featuremodel.h"

#include "prnutil.h"
#include "ps_core.h"

#include <cstring>

namespace {

constexpr int kCaptionChars = 260;
constexpr DWORD kUserDefaultMode = 0x40;

// The user's preferences sheet as its caption reads in the system's
// languages.
const char16_t* const kPreferenceTitles[] = {
    u"印刷設定", u"Printing Preferences", u"打印首选项", u"列印喜好設定", u"인쇄 기본 설정",
    u"Voorkeursinstellingen", u"Options d'impression", u"Druckeinstellungen",
    u"Preferenze stampa", u"Preferências de impressão", u"Preferencias de impresión",
    u"utskriftsinställningar", u"Utskriftsinnstillinger", u"Udskriftsindstillinger",
    u"Tulostusmääritykset", u"Настройка печати", u"Preferencje drukowania",
    u"nyomtatási beállításai", u"Preferinţe imprimare", u"Předvolby tisku",
    u"Προτιμήσεις εκτύπωσης", u"Yazdırma Tercihleri", u"تفضيلات الطباعة", u"העדפות הדפסה",
    u"Nyomtatási beállítások", u"\u200F\u200Fانخفاض مسحوق الحبر", u"Préférences de l'impression",
    u"Utskriftsinställningar för", u"utskriftsinnstillinger", u"Настройки друку"};

// Counts matches that do not overlap, minding case: "aa" is found once in "aaa", since the match
// moves p on by 2 and leaves 1 character, fewer than n. The count in `left` also keeps memcmp
// within the text. An empty `what` counts 0.
int CountOccurrences(LPCWSTR text, LPCWSTR what) {
  const int n = lstrlenW(what);
  if (n == 0 || text == nullptr) return 0;
  int left = lstrlenW(text);
  int count = 0;
  for (LPCWSTR p = text; left >= n;) {
    if (std::memcmp(p, what, static_cast<size_t>(n) * sizeof(WCHAR)) == 0) {
      ++count;
      p += n;
      left -= n;
    } else {
      ++p;
      --left;
    }
  }
  return count;
}

}  // namespace

// A printer may carry the title in its own name, so the caption must hold it at least once more
// than the name does. With a printer called "Printing Preferences", a caption showing just that
// name counts 1 against 1 and gives FALSE; name plus title counts 2 and gives TRUE.
BOOL ContainsTitleBeyondName(LPCWSTR caption, LPCWSTR title, LPCWSTR name) {
  if (caption == nullptr || title == nullptr || title[0] == 0) return FALSE;
  const int in_caption = CountOccurrences(caption, title);
  if (in_caption == 0) return FALSE;
  const int in_name = name != nullptr ? CountOccurrences(name, title) : 0;
  if (in_name == 0) return TRUE;
  return in_caption >= in_name + 1;
}

BOOL GetSystemPreferencesTitle(LPWSTR out, DWORD chars) {
  if (out == nullptr || chars == 0) return FALSE;
  WCHAR path[kCaptionChars * 2] = {};
  WCHAR language[kCaptionChars] = {};
  // One character is held back from the registry read, so the zeroed buffer stays terminated even
  // if the stored value is not.
  DWORD bytes = sizeof language - sizeof(WCHAR);
  HKEY key = nullptr;
  bool have_language = false;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    DWORD type = 0;
    have_language = RegQueryValueExW(key, u"MultiUILanguageID", nullptr, &type,
                                     reinterpret_cast<LPBYTE>(language), &bytes) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ && language[0] != 0;
    RegCloseKey(key);
  }
  if (have_language) {
    DWORD id = 0;
    // Reads leading hex digits: "0000040b" gives 4, then 64, then 1035, which is 0x040b and names
    // the folder 040b. The loop stops at the first other character or once id passes 0xFFFF.
    for (const WCHAR* c = language; *c != 0 && id <= 0xFFFF; ++c) {
      const int digit = *c >= u'0' && *c <= u'9'   ? *c - u'0'
                        : *c >= u'a' && *c <= u'f' ? *c - u'a' + 10
                        : *c >= u'A' && *c <= u'F' ? *c - u'A' + 10
                                                   : -1;
      if (digit < 0) break;
      id = id * 16 + static_cast<DWORD>(digit);
    }
    WCHAR windows[kCaptionChars] = {};
    GetWindowsDirectoryW(windows, kCaptionChars);
    wsprintfW(path, u"%s\\MUI\\Fallback\\%04x\\%s.mui", windows, id & 0xFFFF, u"printui.dll");
  } else {
    GetSystemDirectoryW(path, kCaptionChars);
    lstrcpynW(path + lstrlenW(path), u"\\printui.dll", kCaptionChars);
  }
  HMODULE module = LoadLibraryW(path);
  if (module == nullptr) return FALSE;
  WCHAR title[kCaptionChars] = {};
  const int length = LoadStringW(module, 15380, title, kCaptionChars);
  FreeLibrary(module);
  if (length <= 0) return FALSE;
  lstrcpynW(out, title, static_cast<int>(chars));
  return TRUE;
}

// Answers 1 for an application's document sheet, 2 for the printer's defaults and 3 for the user's
// preferences. Without a window, or when the module or mode flag test fails, it is 1; a sheet that
// passes but whose caption matches nothing is 2.
int DetectSheetKind(HWND window, LPCWSTR printer_name, BOOL newer_system, DWORD mode_flags) {
  if (window == nullptr) return 1;
  WCHAR caption[kCaptionChars] = {};
  HWND top = window;
  for (HWND parent = GetParent(top); parent != nullptr; parent = GetParent(top)) {
    // The caption is read before the step up, so at the end it belongs to the window just below
    // the topmost one, while `top` is the topmost itself. A window without a parent leaves the
    // caption empty.
    GetWindowTextW(top, caption, kCaptionChars);
    top = parent;
  }
  if (!newer_system) {
    // Here the file behind the topmost window decides: SHELL32.dll is cut at its first dot to
    // SHELL32, the one stem that goes on to the caption tests. The comparison minds case.
    auto instance = reinterpret_cast<HMODULE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
    WCHAR file[kCaptionChars] = {};
    if (instance == nullptr || GetModuleFileNameW(instance, file, kCaptionChars) == 0) return 1;
    LPCWSTR base = file;
    for (LPCWSTR p = file; *p != 0; ++p)
      if (*p == u'\\' || *p == u'/') base = p + 1;
    WCHAR stem[kCaptionChars] = {};
    lstrcpynW(stem, base, kCaptionChars);
    for (WCHAR* p = stem; *p != 0; ++p)
      if (*p == u'.') *p = 0;
    if (lstrcmpW(stem, u"SHELL32") != 0) return 1;
  } else if ((mode_flags & kUserDefaultMode) == 0) {
    return 1;
  }
  HMODULE resources = GetFunctionModule();
  // Tried before the preference titles, so a caption holding one of these two texts is 2 even if a
  // preference title is in it as well.
  for (UINT id : {24001u, 24003u}) {
    WCHAR title[kCaptionChars] = {};
    if (resources != nullptr && LoadStringW(resources, id, title, kCaptionChars) > 0 &&
        CountOccurrences(caption, title) > 0) {
      return 2;
    }
  }
  for (const char16_t* title : kPreferenceTitles) {
    if (ContainsTitleBeyondName(caption, title, printer_name)) return 3;
  }
  WCHAR system_title[kCaptionChars] = {};
  if (GetSystemPreferencesTitle(system_title, kCaptionChars) &&
      ContainsTitleBeyondName(caption, system_title, printer_name)) {
    return 3;
  }
  return 2;
}

// Disabled features settle the source before any window is looked at. Otherwise kind 2 takes the
// printer's defaults, and kinds 1 and 3 the user's values.
DataSource ChooseValueSource(HANDLE printer, HWND window, DWORD mode_flags, BOOL newer_system) {
  PrinterDataValue values(printer);
  if (values.ArePSFeaturesDisabled(0)) return DATASOURCE_PRINTERDATA;
  // Stays empty when the printer cannot be queried; a title then counts 0 in the name, and one
  // match in the caption is enough.
  WCHAR name[kCaptionChars] = {};
  if (HeapPtr<PRINTER_INFO_2W> info(GetPrinterInfo2(printer)); info && info.get()->pPrinterName) {
    lstrcpynW(name, info.get()->pPrinterName, kCaptionChars);
  }
  return DetectSheetKind(window, name, newer_system, mode_flags) == 2 ? DATASOURCE_PRINTERDEFAULT
                                                                       : DATASOURCE_USER;
}
