// The version pane (group 8). Its two fonts are the process's: made at the
// first paint of a pane and dropped when a pane is destroyed; panes run on
// their sheet's thread, one at a time.
#include "pages/pg_version.h"

#include "description/ddd.h"
#include "description/ddd_db.h"
#include "pages/pg_common.h"
#include "sheet/ui_util.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_handlers.h"
#include "controls/ui_picture.h"
#include "sheet/ui_session.h"
#include "util/utl.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <iterator>

namespace {

// Fills a dialog pane with a title and a version text when it is painted, and lets the dispatch
// engine run its note, picture and document button from the control table. The dialog procedure
// puts the paint handler in place of the engine's slot handler. That handler makes two shared
// fonts when they are missing, reads its strings from the description database and sets them on
// the controls. WM_DESTROY drops the fonts, so the next pane to be painted makes them afresh.
constexpr INT kGroup = 8;
constexpr INT kTitle = 1215;
constexpr INT kBody = 1213;
constexpr INT kNote = 1761;
constexpr WORD kTitleAttribute = 38;
constexpr WORD kFirstTextAttribute = 31;
constexpr WORD kSecondTextAttribute = 32;
constexpr UINT kVersionFormat = 490;
constexpr UINT kNoteText = 491;
constexpr UINT kReleaseText = 1815;
constexpr DWORD kHeaderVersionOffset = 36;

// Null means not made yet. Once made, a font keeps the character set and resolution of the pane
// that was painted first, until FreeVersionFonts runs.
HFONT g_titleFont = nullptr;
HFONT g_bodyFont = nullptr;

LOGFONTW TemplateFont() {
  LOGFONTW font{};
  font.lfHeight = 12;
  font.lfWeight = FW_NORMAL;
  lstrcpynW(font.lfFaceName, u"Arial", LF_FACESIZE);
  return font;
}

// WM_GETFONT answers null when the dialog uses the system font; that case and an unreadable font
// both give 0, which is ANSI_CHARSET.
BYTE DialogCharset(HWND window) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  LOGFONTW logFont{};
  if (font == nullptr || GetObjectW(font, sizeof logFont, &logFont) == 0) return 0;
  return logFont.lfCharSet;
}

// The given points and the template's Arial are fallbacks: pg_ApplyFontStrings runs last, so a
// face or size string that loads replaces them. The negative height asks for character height
// instead of cell height. 9 points at 100 pixels per inch give (900 + 36) / 72 = 13.
HFONT MakeFont(HWND window, HDC dc, INT points, LONG weight, UINT faceString, UINT sizeString) {
  LOGFONTW font = TemplateFont();
  pg_UseCharset(&font, DialogCharset(window));
  const INT pixels = GetDeviceCaps(dc, LOGPIXELSY);
  // MulDiv: rounded to the nearest.
  font.lfHeight = -static_cast<LONG>((static_cast<LONGLONG>(points) * pixels + 36) / 72);
  font.lfWeight = weight;
  pg_ApplyFontStrings(&font, faceString, sizeString, pixels);
  return CreateFontIndirectW(&font);
}

// A text the caller frees with GlobalFree, or null. A failed read may still have left a buffer,
// which is freed here.
LPWSTR Attribute(DescriptionDb* db, WORD item) {
  LPWSTR text = nullptr;
  if (db == nullptr || ddd_ReadAttributeString(db->model, item, 0, &text) != 0) {
    if (text != nullptr) GlobalFree(text);
    return nullptr;
  }
  return text;
}

// Answers 0 without a database, before BeginPaint, so the update region is left for other
// handling. After BeginPaint each way out passes EndPaint and answers 1. A missing title or body
// text leaves the control's present text, but its font is still set.
INT_PTR PaintVersionPane(HWND window, UINT, WPARAM, LPARAM, UiDispatchFrame* frame) {
  DescriptionDb* db = frame->context->db;
  if (db == nullptr) return 0;
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (g_titleFont == nullptr) g_titleFont = MakeFont(window, dc, 18, FW_BOLD, 5182, 5183);
  if (g_titleFont != nullptr) {
    if (LPWSTR title = Attribute(db, kTitleAttribute)) {
      SetDlgItemTextW(window, kTitle, title);
      GlobalFree(title);
    }
    SendDlgItemMessageW(window, kTitle, WM_SETFONT, reinterpret_cast<WPARAM>(g_titleFont), TRUE);
  }
  if (g_bodyFont == nullptr) g_bodyFont = MakeFont(window, dc, 9, FW_NORMAL, 5185, 5186);
  // Without the body font the title stays as set above and the body is left alone.
  if (g_bodyFont == nullptr) {
    EndPaint(window, &paint);
    return 1;
  }
  // A window without a session counts as host 0, so its version text ends with a full stop.
  UiSheetSession* session = ui_GetSheetSession(window);
  const INT host = session != nullptr
                       ? ui_DetectPreferencesHost(window, session->printerName, session->sheetMode)
                       : 0;
  if (LPWSTR body = pg_BuildVersionText(db, host)) {
    SetDlgItemTextW(window, kBody, body);
    GlobalFree(body);
  }
  SendDlgItemMessageW(window, kBody, WM_SETFONT, reinterpret_cast<WPARAM>(g_bodyFont), TRUE);
  EndPaint(window, &paint);
  return 1;
}

// The handles go back to null so that a later paint makes new fonts and a second call deletes
// nothing twice.
void FreeVersionFonts() {
  if (g_titleFont != nullptr) DeleteObject(g_titleFont);
  if (g_bodyFont != nullptr) DeleteObject(g_bodyFont);
  g_titleFont = nullptr;
  g_bodyFont = nullptr;
}

// Acts only on an activation that carries no record: a real WM_NOTIFY has its NMHDR in lParam and
// is passed over. Answers 0 even after setting the text.
INT_PTR NoteHandler(UiDispatchContext* context, UINT message, WPARAM, LPARAM lParam,
                    const UiControlRecord* record, const void*) {
  const bool activated = (message == WM_NOTIFY || message == WM_INITDIALOG) && lParam == 0;
  if (!activated || context->db == nullptr) return 0;
  WCHAR text[128] = {};
  if (ui_LoadResourceString(kNoteText, text, 128) > 0) SetDlgItemTextW(context->window, record->controlId, text);
  return 0;
}

constexpr UiValueKey kDocumentItem[] = {{0x900d, 0}};
// The document's path is the description's.
constexpr UiDocumentRecord kDocument{UI_ID_NONE};
constexpr UiButtonData kDocumentButton{UI_BTN_SHELL_OPEN, nullptr, 0, 0, UI_ID_NONE, 0, 0, &kDocument};
// The title and the body have no row here, since PaintVersionPane fills them.
const UiControlRecord kControls[] = {
    {kNote, 0, nullptr, UI_CTL_VALUE_TEXT, NoteHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1353, 1, kDocumentItem, UI_CTL_PUSH, nullptr, &kDocumentButton, 1353, 9154, nullptr},
    {1217, 0, nullptr, UI_CTL_CUSTOM_DRAWN, ui_PictureControlHandler, nullptr, UI_ID_NONE,
     UI_ID_NONE, nullptr},
};
constexpr UiHelpPair kHelp[] = {{1353, 10000}, {1092, 99010}, {0, 0}};
DWORD g_reload = 0;

}  // namespace

void pg_UseCharset(LOGFONTW* font, BYTE dialogCharset) {
  if (font == nullptr) return;
  // The Far East dialog fonts keep the face's own set.
  if (dialogCharset == 128 || dialogCharset == 129 || dialogCharset == 134 || dialogCharset == 136)
    return;
  font->lfCharSet = dialogCharset;
}

// Each field changes only when its own string loads, so the caller sets fallbacks first; 1 does
// not mean that either did. The division drops the fraction: size 9 at 100 pixels per inch gives
// -12, where MakeFont's own rounding gives -13.
INT pg_ApplyFontStrings(LOGFONTW* font, UINT faceString, UINT sizeString, INT pixelsPerInch) {
  if (font == nullptr || utl_GetResourceModule() == nullptr) return 0;
  WCHAR face[256] = {};
  if (ui_LoadResourceString(faceString, face, 256) > 0) lstrcpynW(font->lfFaceName, face, LF_FACESIZE);
  WCHAR size[256] = {};
  if (ui_LoadResourceString(sizeString, size, 256) > 0)
    font->lfHeight = -(utl_ParseInt(size) * pixelsPerInch / 72);
  return 1;
}

LPWSTR pg_BuildVersionText(DescriptionDb* db, INT host) {
  if (db == nullptr || db->model == nullptr) return nullptr;
  const DescriptionFile* file = db->model;
  // Both bytes of the version must lie within the data, so at least 38 bytes are needed.
  if (file->data == nullptr || file->size < kHeaderVersionOffset + 2) return nullptr;
  // Low byte first: 0x10 followed by 0x02 gives 0x0210, or 528.
  const INT headerVersion = file->data[kHeaderVersionOffset] | (file->data[kHeaderVersionOffset + 1] << 8);
  WCHAR format[256] = {};
  WCHAR release[128] = {};
  if (ui_LoadResourceString(kVersionFormat, format, 256) == 0 || ui_LoadResourceString(kReleaseText, release, 128) == 0)
    return nullptr;
  WCHAR version[256] = {};
  // The limit of 250 in a buffer of 256 leaves room for the full stop added below.
  utl_FormatMessage(version, 250, format, 1, 0, 19, 0, headerVersion);
  if (host == 0) lstrcatW(version, u".");
  LPWSTR first = Attribute(db, kFirstTextAttribute);
  LPWSTR second = Attribute(db, kSecondTextAttribute);
  LPWSTR text = nullptr;
  if (first != nullptr && second != nullptr) {
    // The separators take 4 characters and the terminator 1, so 8 leaves 3 to spare. A new piece
    // or separator must be counted here too, because lstrcatW checks no bounds.
    const INT chars = lstrlenW(first) + lstrlenW(version) + lstrlenW(release) + lstrlenW(second) + 8;
    // GPTR clears the memory, so the first lstrcatW finds an empty string to append to.
    text = static_cast<LPWSTR>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
    if (text != nullptr) {
      for (LPCWSTR piece : {static_cast<LPCWSTR>(first), u" ", static_cast<LPCWSTR>(version), u"\n",
                            static_cast<LPCWSTR>(release), u"\n\n", static_cast<LPCWSTR>(second)})
        lstrcatW(text, piece);
    }
  }
  if (first != nullptr) GlobalFree(first);
  if (second != nullptr) GlobalFree(second);
  return text;
}

// The fonts and the group are released before the slot lookup, so this happens even when
// WM_DESTROY has no slot. The override has to come between lookup and dispatch, as it works on the
// handler and slot the lookup found.
INT_PTR CALLBACK dlg_VersionPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) FreeVersionFonts();
  pg_ReleaseOnDestroy(window, message, kGroup);
  UiSlotHandler handler = nullptr;
  INT slot = -1;
  if (!ui_LookupSlotHandler(message, wParam, lParam, UI_DLG_GROUP, &handler, &slot)) return 0;
  ui_OverrideSlotHandler(PaintVersionPane, 18, &handler, slot);
  return ui_DispatchMessage(window, message, wParam, lParam, kGroup, UI_DLG_GROUP, handler);
}

const UiControlLayout pg_VersionLayout{kControls, static_cast<DWORD>(std::size(kControls)), 9999,
                                       kHelp, nullptr, &g_reload};
const UiDialogRecord pg_VersionDialog{510, dlg_VersionPaneProc, kGroup, UI_ID_NONE, 0, nullptr, 0};
