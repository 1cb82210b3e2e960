// The About dialog of the plug-in and its list of the driver's files with
// their versions, sizes and dates.
#include "pg_about.h"

#include "pg_dialog.h"
#include "pg_picture.h"
#include "pg_util.h"
#include "ppd.h"
#include "ps_core.h"
#include "uiplugin.h"

#include <platform/win/gdi_text.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Shows the product name, version texts and logo of the plug-in in a modal dialog, with a second
// dialog listing the driver's files. The printer parameter travels as the dialog's creation
// argument, is kept in a block attached to the window, and is handed on when the details button is
// pressed. That block also owns the two fonts and lives from WM_INITDIALOG to WM_DESTROY. When no
// product name can be had, no block is attached, so the later messages have to cope with a null
// one.
constexpr int kNameText = 10601;
constexpr int kAboutText = 10602;
constexpr int kLogo = 10603;
constexpr int kHomePage = 10604;
constexpr int kUnusedButton = 10605;
constexpr int kDetails = 10606;
constexpr int kFileList = 10701;
constexpr int kFileLabel = 10702;
constexpr DWORD kNoPermission = 0x20;
constexpr size_t kListCharacters = 4096;

// Owns the two fonts but only borrows param, which has to stay valid while the dialog runs.
struct AboutBlock {
  POEMUIPSPARAM param = nullptr;
  HFONT name_font = nullptr;
  HFONT text_font = nullptr;
};

HFONT MakeFont(HWND dialog, int points, LONG weight) {
  HDC dc = GetDC(dialog);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(dialog, dc);
  LOGFONTW font{};
  // A negative height asks for the character height without internal leading. Adding 36, half of
  // 72, rounds the division: 18 points at 96 dpi give (1728 + 36) / 72 = 24, so lfHeight is -24.
  // The caller has to delete the font.
  font.lfHeight = -static_cast<LONG>((static_cast<long long>(points) * dpi + 36) / 72);
  font.lfWeight = weight;
  lstrcpynW(font.lfFaceName, u"Arial", LF_FACESIZE);
  return CreateFontIndirectW(&font);
}

// Returns an empty string for a file without version information, so its line in the list simply
// begins with the tab.
std::u16string FileVersionText(const std::u16string& path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return {};
  std::unique_ptr<BYTE[]> block(new BYTE[size]);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.get()) ||
      !VerQueryValueW(block.get(), u"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  char text[64] = {};
  // Each DWORD packs two numbers, the high word first: 0x00060001 in dwFileVersionMS prints as
  // "6.1". The fixed pointer leads into block, so the text has to be made before block goes away.
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  return std::u16string(text, text + std::strlen(text));
}

// The modification time as the C library's ctime writes it, line feed included.
std::u16string CtimeText(const FILETIME& written) {
  FILETIME local{};
  SYSTEMTIME time{};
  // Even a failed conversion returns the line feed, because ListDriverFiles relies on this text to
  // end its line.
  if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &time)) return u"\n";
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64] = {};
  // wMonth counts from 1, so January gives (1 + 11) % 12 = 0 and December 23 % 12 = 11. The
  // remainders also keep both indexes inside their tables.
  std::snprintf(text, sizeof text, "%s %s %02u %02u:%02u:%02u %u\n", kDays[time.wDayOfWeek % 7],
                kMonths[(time.wMonth + 11) % 12], time.wDay, time.wHour, time.wMinute, time.wSecond, time.wYear);
  return std::u16string(text, text + std::strlen(text));
}

}  // namespace

std::u16string ListDriverFiles(HANDLE printer) {
  DWORD needed = 0;
  // Called without a buffer only to learn the size; the failure is expected and just needed
  // matters.
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3W)) return {};
  std::unique_ptr<BYTE[]> block(new BYTE[needed]);
  if (!GetPrinterDriverW(printer, nullptr, 3, block.get(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(block.get());
  std::vector<std::u16string> names;
  for (LPCWSTR name : {info->pDataFile, info->pDriverPath, info->pConfigFile, info->pHelpFile}) {
    if (name != nullptr && name[0] != 0) names.emplace_back(name);
  }
  // The dependent files are one block of names, each with its own terminator, closed by an empty
  // name. Stepping by length + 1 lands on the next name: after "a.dll" the pointer moves six
  // characters.
  for (LPCWSTR name = info->pDependentFiles; name != nullptr && name[0] != 0;
       name += std::char_traits<WCHAR>::length(name) + 1) {
    names.emplace_back(name);
  }
  WCHAR directory[MAX_PATH] = {};
  GetModuleDirW(directory, MAX_PATH);
  std::u16string text;
  for (const std::u16string& name : names) {
    // A bare file name is looked up in the plug-in's own directory; a name with a backslash is
    // used as it stands.
    const std::u16string path = name.find(u'\\') == std::u16string::npos
                                    ? std::u16string(directory) + u"\\" + name
                                    : name;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) continue;
    const std::u16string file = path.substr(path.find_last_of(u'\\') + 1);
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4294967296.
    const std::string size = std::to_string(static_cast<unsigned long long>(data.nFileSizeHigh) << 32 |
                                            data.nFileSizeLow);
    const std::u16string line = FileVersionText(path) + u"\t" + file + u"\t" +
                                std::u16string(size.begin(), size.end()) + u"\t" + CtimeText(data.ftLastWriteTime);
    // Stops at the first line that would bring the text to 4096 characters, so whole lines are
    // kept and the result has at most 4095.
    if (text.size() + line.size() >= kListCharacters) break;
    text += line;
  }
  return text;
}

std::u16string AboutVersionText(HANDLE printer) {
  HMODULE module = GetFunctionModule();
  WCHAR description[256] = {};
  WCHAR version[64] = {};
  WCHAR platform[32] = {};
  WCHAR core[64] = {};
  // All four parts are required, and the first one that fails ends the chain and makes the whole
  // text empty.
  if (LoadStringW(module, 21604, description, 256) <= 0 || !GetVersionText(version, 64) ||
      LoadStringW(module, 21602, platform, 32) <= 0 || !GetCoreDriverVersion(printer, core, 64)) {
    return {};
  }
  const std::u16string core_lines = pg::FormatString(module, 21605, {core});
  if (core_lines.empty()) return {};
  // The four line feeds end the platform line and leave three blank lines before the core driver's
  // block.
  return std::u16string(description) + u"\n" + version + u"\n" + platform + u"\n\n\n\n" + core_lines;
}

namespace {

INT_PTR CALLBACK VersionDetailsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* param = reinterpret_cast<POEMUIPSPARAM>(lParam);
    const std::u16string text = param != nullptr ? ListDriverFiles(param->hPrinter) : std::u16string();
    // Three stops in dialog units, one for each tab between version, name, size and time.
    INT stops[3] = {50, 110, 140};
    SendDlgItemMessageW(dialog, kFileList, LB_SETTABSTOPS, 3, reinterpret_cast<LPARAM>(stops));
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(u'\n', start);
      if (end == std::u16string::npos) end = text.size();
      const std::u16string line = text.substr(start, end - start);
      // Searching from -1 covers the whole list, so a file the driver names twice appears once.
      // LB_FINDSTRING ignores case and accepts an item that merely begins with the line.
      if (!line.empty() && SendDlgItemMessageW(dialog, kFileList, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(line.c_str())) == LB_ERR) {
        SendDlgItemMessageW(dialog, kFileList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
      }
      // Steps over the line feed; for a last line without one, start passes the end and the loop
      // stops.
      start = end + 1;
    }
    // The permission flag only greys the label and the list, which has been filled regardless.
    const bool enabled = param == nullptr || (param->dwFlags & kNoPermission) == 0;
    pg::EnableItem(dialog, kFileLabel, enabled);
    pg::EnableItem(dialog, kFileList, enabled);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == pg::kIdOk)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  HMODULE module = GetFunctionModule();
  if (message == WM_INITDIALOG) {
    auto* param = reinterpret_cast<POEMUIPSPARAM>(lParam);
    WCHAR home[64] = {};
    if (LoadStringW(module, 11, home, 64) > 0) SetDlgItemTextW(dialog, kHomePage, home);
    pg::EnableItem(dialog, kHomePage, param == nullptr || (param->dwFlags & kNoPermission) == 0);
    pg::ShowItem(dialog, kUnusedButton, SW_HIDE);
    pg::EnableItem(dialog, kUnusedButton, FALSE);
    char product[66] = {};
    DWORD size = 65;
    // Returning FALSE from WM_INITDIALOG does not close the dialog. It stays open with neither
    // name nor version text set here, and DWLP_USER stays unset. The size of 65 leaves the last
    // byte of product as a terminator.
    if (param == nullptr || !GetPpdProduct(param->hPrinter, product, &size)) return FALSE;
    WCHAR name[65] = {};
    MultiByteToWideChar(CP_ACP, 0, product, -1, name, 64);
    auto* block = new (std::nothrow) AboutBlock;
    if (block == nullptr) return FALSE;
    block->param = param;
    // Attached before the fonts are made, so that WM_DESTROY finds and releases whatever has been
    // created by then.
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(block));
    block->name_font = MakeFont(dialog, 18, FW_BOLD);
    block->text_font = MakeFont(dialog, 9, FW_NORMAL);
    SendDlgItemMessageW(dialog, kNameText, WM_SETFONT, reinterpret_cast<WPARAM>(block->name_font), FALSE);
    SetDlgItemTextW(dialog, kNameText, name);
    const std::u16string text = AboutVersionText(param->hPrinter);
    if (!text.empty()) {
      SendDlgItemMessageW(dialog, kAboutText, WM_SETFONT, reinterpret_cast<WPARAM>(block->text_font), FALSE);
      SetDlgItemTextW(dialog, kAboutText, text.c_str());
    }
    return TRUE;
  }
  // Null for messages that arrive before WM_INITDIALOG has stored the block, and for the whole run
  // when that step gave up early.
  auto* block = reinterpret_cast<AboutBlock*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_PAINT:
      // Makes the logo control finish its own pending painting first, so that it does not cover
      // the bitmap drawn next.
      UpdateWindow(GetDlgItem(dialog, kLogo));
      pg::DrawMaskBitmap(dialog, module, kLogo, 12000);
      // FALSE leaves the message to the dialog manager, whose default handling validates the
      // window; answering TRUE here would keep WM_PAINT coming.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDCANCEL:
        case pg::kIdOk:
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
        case kHomePage: {
          WCHAR address[261] = {};
          if (LoadStringW(module, 10, address, 261) > 0) {
            ShellExecuteW(nullptr, u"open", address, nullptr, nullptr, SW_SHOW);
          }
          return TRUE;
        }
        case kDetails:
          DialogBoxParamW(module, MAKEINTRESOURCEW(10700), dialog, VersionDetailsProc,
                          reinterpret_cast<LPARAM>(block != nullptr ? block->param : nullptr));
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      if (block != nullptr) {
        if (block->name_font != nullptr) DeleteObject(block->name_font);
        if (block->text_font != nullptr) DeleteObject(block->text_font);
        delete block;
        // WM_NCDESTROY still follows, so the pointer is cleared to keep a later message from
        // reaching the freed block.
        SetWindowLongPtrW(dialog, DWLP_USER, 0);
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR ShowAboutDialog(HWND owner, POEMUIPSPARAM param) {
  return DialogBoxParamW(GetFunctionModule(), MAKEINTRESOURCEW(10600), owner, AboutDialogProc,
                         reinterpret_cast<LPARAM>(param));
}
