// The graphics page and the colour sub-sheet. Every control runs on its
// type's default; the handlers here choose which of a control's settings
// it shows, paint the density swatch and keep the two profile choices.
#include "pages/pg_graphics.h"

#include "settings/cat.h"
#include "constraints/cns.h"
#include "ddmid.h"
#include "controls/ui_picture.h"
#include "description/dm.h"
#include "pages/pg_common.h"
#include "pages/pg_records.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "sheet/ui_util.h"
#include "util/utl.h"
#include "util/utl_color.h"

#include <platform/win/gdi_draw.h>

#include <iterator>

namespace {

// Drives the graphics page, its mono variant and the three pages of the colour sub-sheet through
// tables that bind each control to setting keys and, where the type's default is not enough, to a
// handler. Handlers for shown controls first pick which key of the record is current and then run
// the default, which works on that key. PaintDensitySwatch and the two profile combos do their
// work without the default. The settings are the shared state: a chosen profile is checked, stored
// and announced as a list of changed ids, and the combos bring themselves into line when they are
// shown again. Key tables, swatch rows and handlers agree by position, so their order must be
// changed together.
constexpr WORD kItemNoList = 0x9029;
constexpr WORD kDensityOn = 1315;
constexpr WORD kDensityColour = 391;
constexpr WORD kPrintQuality = DDMID_COLOR_PROFILE;  // 271
constexpr UINT kProfileNone = 79;
constexpr UINT kProfileAsText = 80;
constexpr UINT kProfileMissing = 381;
constexpr UINT kProfileUnusable = 388;
// The same limit goes into the browse records and sizes the buffer of pg_CheckProfileFile, which
// adds one place for the closing null.
constexpr INT kProfileChars = 128;

// A WM_NOTIFY from a control carries a pointer to its header in lParam, so a zero there marks the
// form used to tell a page that it becomes active.
bool IsSetActive(UINT message, LPARAM lParam) { return message == WM_NOTIFY && lParam == 0; }
// True when a control is about to show its value, on activation or refresh. The handlers choose
// the current key at these moments.
bool Shows(UINT message, LPARAM lParam) {
  return IsSetActive(message, lParam) || message == UI_MSG_REFRESH;
}

// A handler may be run for a control without a default; the answer is then 0.
INT_PTR RunDefault(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                   const UiControlRecord* record, const void* typeData) {
  return context->defaultHandler != nullptr
             ? context->defaultHandler(context, message, wParam, lParam, record, typeData)
             : 0;
}

// Builds a list closed by a zero word, which the zeroed extra place supplies: two ids take three
// words. An id of 0 would end the list early. The block is not freed here or by the callers, who
// pass it to ui_CtxSetRefresh, and it is null when memory runs out.
WORD* ChangedList(std::initializer_list<WORD> ids) {
  auto* list = static_cast<WORD*>(GlobalAlloc(GPTR, (ids.size() + 1) * sizeof(WORD)));
  if (list == nullptr) return nullptr;
  WORD* at = list;
  for (const WORD id : ids) *at++ = id;
  return list;
}

// --- The graphics page --------------------------------------------------------

// The matching options follow the method: the choices of 390 for method 2,
// the intent (23) for method 3, none otherwise.
INT_PTR MatchingOptionListHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiControlRecord* record,
                                  const void* typeData) {
  if (Shows(message, lParam)) {
    LONGLONG method = 0;
    pg_GetNumber(context, DDMID_COLOR_MANAGEMENT, &method);
    // The numbers are positions in kMatchingOptions: 0 is kItemNoList, 1 the intent and 2 setting
    // 390. Method 3 thus gives key 1, and method 2 gives key 2. The key has to be set before the
    // default runs below.
    ui_SetCurrentKeyIndex(context->window, record, method == 2 ? 2 : method == 3 ? 1 : 0);
  }
  return RunDefault(context, message, wParam, lParam, record, typeData);
}

// Unlike the list, the text has something to say for methods 1 and 4: key 0 of kMatchingText is
// the method setting itself. For a method outside 1 to 4 the default is not run for any message,
// and the answer is 0.
INT_PTR MatchingOptionTextHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiControlRecord* record,
                                  const void* typeData) {
  LONGLONG method = 0;
  pg_GetNumber(context, DDMID_COLOR_MANAGEMENT, &method);
  INT key = -1;
  if (method == 1 || method == 4) key = 0;
  else if (method == 2) key = 2;
  else if (method == 3) key = 1;
  if (key < 0) return 0;
  if (Shows(message, lParam)) ui_SetCurrentKeyIndex(context->window, record, key);
  return RunDefault(context, message, wParam, lParam, record, typeData);
}

// The note shows only for the one combination it explains.
INT_PTR ColourNoteHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiControlRecord* record, const void* typeData) {
  // The default goes first so that the ShowWindow call below has the last word on whether the note
  // is visible.
  const INT_PTR answer = RunDefault(context, message, wParam, lParam, record, typeData);
  if (!Shows(message, lParam)) return answer;
  LONGLONG installed = 0, mode = 0, quality = 0;
  pg_GetNumber(context, DDMID_COLOR_PROFILE_INSTALLED, &installed);
  pg_GetNumber(context, DDMID_COLOR_MODE, &mode);
  pg_GetNumber(context, kPrintQuality, &quality);
  ShowWindow(GetDlgItem(context->window, record->controlId),
             installed == 0 && mode == 3 && quality == 513 ? SW_SHOW : SW_HIDE);
  return answer;
}

// Restoring the defaults touches settings that depend on one another, so the rest is brought into
// line after the button's own action: the resolution pair, the image reduction target and the
// grayscale settings. An answer of 1 means that one of these steps failed.
INT_PTR GraphicsDefaultsButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                      LPARAM lParam, const UiControlRecord* record,
                                      const void* typeData) {
  if (message != WM_COMMAND) return 0;
  // The quality must be read before the default action, which may replace it; the test for 1032
  // further down asks what was set before the click.
  LONGLONG before = 0;
  if (!pg_GetNumber(context, kPrintQuality, &before)) return 1;
  if (context->defaultHandler == nullptr) return 0;
  // The button's action reports in the context whether the defaults came
  // back (1); its own answer says nothing of it.
  RunDefault(context, message, wParam, lParam, record, typeData);
  if (context->result != 1) return 0;
  if (!ui_SyncResolutionSettings(context, kPrintQuality)) return 1;
  const SettingsContext settings{context->db, context->settings, context->printerData};
  // Only a quality of 1032 before the reset takes the resolution pair back to its default as well,
  // and the user is then shown the new value as a formatted line. If no line can be formatted, the
  // box is left out but the reset stands.
  if (before == 1032) {
    if (!cat_ResetToDefault(context->db, context->settings, DDMID_RESOLUTION_PAIR,
                            context->printerData))
      return 1;
    LPWSTR line = nullptr;
    if (cns_FormatSettingLine(&line, utl_GetResourceModule(), &settings, DDMID_RESOLUTION_PAIR,
                              nullptr) &&
        line != nullptr) {
      WCHAR caption[128] = {};
      ui_LoadResourceString(265, caption, 128);
      MessageBoxW(context->window, line, caption, MB_OK | MB_ICONINFORMATION);
    }
    // Stands outside the condition, so the text is released whether or not it was shown.
    ui_FreeNoResult(line);
  }
  LONGLONG quality = 0, mode = 0, gray = 0;
  if (!pg_GetNumber(context, kPrintQuality, &quality) || !pg_GetNumber(context, DDMID_COLOR_MODE, &mode) ||
      !pg_GetNumber(context, DDMID_GRAYSCALE, &gray))
    return 1;
  ULONGLONG catalogueDefault = 0;
  WORD type = 0;
  LONG size = 0;
  // With no default in the catalogue this stays -1, which no quality of 0 or more can equal, so
  // the reduction target is left alone.
  LONGLONG defaultQuality = -1;
  if (cat_GetDefaultById(context->db, kPrintQuality, &type, &size, &catalogueDefault) == 0) {
    // The number is taken out of the slot before the slot is released by the next call.
    dm_SlotToNumber(type, catalogueDefault, &defaultQuality);
    cat_FreeDefaultById(kPrintQuality, &catalogueDefault, type);
  }
  // The reduction target follows only when the quality now in force is the catalogue's own
  // default.
  if (defaultQuality == quality &&
      !cat_ResetToDefault(context->db, context->settings, DDMID_IMAGE_REDUCTION_TARGET,
                          context->printerData))
    return 1;
  // Mode 3 with grayscale 1 resets both settings, while mode 1 keeps them. If the first reset
  // fails, the second is not tried.
  if (mode != 1 && gray == 1 &&
      (!cat_ResetToDefault(context->db, context->settings, DDMID_GRAYSCALE, context->printerData) ||
       !cat_ResetToDefault(context->db, context->settings, DDMID_COLOR, context->printerData)))
    return 1;
  return 0;
}

// --- Colour adjustment ----------------------------------------------------------

// With adjustment per object the controls edit the target chosen in list
// 1098; without it, the value for all objects (the last key).
INT_PTR AdjustKeyHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiControlRecord* record, const void* typeData) {
  if (Shows(message, lParam)) {
    // The target is read and checked against the key count even when adjustment is not per object;
    // a failed read or a number outside the range leaves the current key unchanged. With target 1
    // the brightness controls use key 1, setting 276, and without adjustment per object key 3,
    // setting 274.
    LONGLONG perObject = 0, target = 0;
    if (pg_GetNumber(context, DDMID_ADJUST_PER_OBJECT, &perObject) &&
        pg_GetNumber(context, DDMID_ADJUST_TARGET, &target) && target >= 0 &&
        target < record->valueCount)
      ui_SetCurrentKeyIndex(context->window, record,
                            perObject != 0 ? static_cast<INT>(target) : record->valueCount - 1);
  }
  return RunDefault(context, message, wParam, lParam, record, typeData);
}

// --- Colour density ---------------------------------------------------------------

INT_PTR DensityKeyHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiControlRecord* record, const void* typeData) {
  if (Shows(message, lParam)) {
    LONGLONG on = 0, colour = 0;
    // The colour is used as a position in the record's keys, so it is checked against their count
    // first. For kRow1, colour 2 selects setting 395.
    if (pg_GetNumber(context, kDensityOn, &on) && pg_GetNumber(context, kDensityColour, &colour) &&
        colour >= 0 && colour < record->valueCount) {
      ui_SetCurrentKeyIndex(context->window, record, static_cast<INT>(colour));
      // The chosen density takes over the display state of the colour setting (391). This must
      // come before the default runs on that key.
      WORD state = UI_STATE_NORMAL;
      if (ui_GetSettingDisplayState(context->window, kDensityColour, &state, nullptr))
        ui_SetSettingDisplayState(context->window, record->keys[colour].id, state);
    }
  }
  return RunDefault(context, message, wParam, lParam, record, typeData);
}

// One row of the swatch. Settings and colours share the colour index, and the settings must stay
// in step with kRow1 to kRow3, which the edit fields use, or the picture would show other values
// than the fields.
struct SwatchRow {
  // Listed in the order of filling: the box at position 0 is coloured first.
  INT boxes[7];
  WORD settings[4];  // per colour 0 black, 1 cyan, 2 magenta, 3 yellow
  COLORREF colours[4];
};
// The row number also picks the byte in pg_SwatchFilledBoxes, so the rows cannot be reordered
// alone. Row 1 with colour 2 reads setting 396 and paints in RGB(255, 0, 255).
constexpr SwatchRow kSwatchRows[3] = {
    {{1242, 1241, 1240, 1239, 1238, 1237, 1236},
     {401, 392, 395, 398},
     {RGB(120, 120, 120), RGB(164, 249, 249), RGB(249, 164, 249), RGB(249, 249, 164)}},
    {{1249, 1248, 1247, 1246, 1245, 1244, 1243},
     {402, 393, 396, 399},
     {RGB(70, 70, 70), RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0)}},
    {{1256, 1255, 1254, 1253, 1252, 1251, 1250},
     {403, 394, 397, 400},
     {RGB(0, 0, 0), RGB(48, 205, 205), RGB(205, 30, 205), RGB(205, 205, 48)}},
};

// FillRect leaves out the right and bottom edges of the rectangle. Callers get a one-pixel border
// by filling in black and then filling a rectangle one pixel smaller on each side.
void FillBox(HDC dc, const RECT& box, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &box, brush);
  DeleteObject(brush);
}

// The swatch control paints itself too: whatever repaints the control
// after the dialog (its own frame) would otherwise cover the swatch, so
// after the control's own painting the dialog is asked to paint it again.
LRESULT CALLBACK SwatchControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  // The control's user data holds the procedure it had before PaintDensitySwatch replaced it, so
  // nothing else may use that field. The saved value may not be a plain function address and has
  // to be called through CallWindowProcW.
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_USERDATA));
  const LRESULT answer = previous != nullptr ? CallWindowProcW(previous, control, message, wParam, lParam)
                                             : DefWindowProcW(control, message, wParam, lParam);
  if (message == WM_PAINT && GetParent(control) != nullptr) SendMessageW(GetParent(control), WM_PAINT, 0, 0);
  return answer;
}

// Draws the whole swatch afresh each time: a frame, and in it three rows of seven boxes placed
// where the dialog's box controls stand. It works on a bitmap in memory and copies that to the
// control in one step, so no half-drawn state is seen.
INT_PTR PaintDensitySwatch(UiDispatchContext* context, UINT message, WPARAM, LPARAM lParam,
                           const UiControlRecord* record, const void*) {
  if (message != WM_PAINT && !Shows(message, lParam)) return 0;
  HWND window = context->window;
  HWND swatch = GetDlgItem(window, record->controlId);
  if (swatch == nullptr) return 0;
  // The procedure is replaced only once. A second pass would save SwatchControlProc as its own
  // predecessor, and it would then call itself without end.
  if (GetWindowLongPtrW(swatch, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(SwatchControlProc)) {
    // The old procedure is saved before the new one goes in, so that SwatchControlProc finds it
    // from its first message on.
    SetWindowLongPtrW(swatch, GWLP_USERDATA, GetWindowLongPtrW(swatch, GWLP_WNDPROC));
    SetWindowLongPtrW(swatch, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SwatchControlProc));
  }
  const bool permission = ui_CtxGetPermission(context) != 0;
  LONGLONG on = 0, colour = 0;
  // While the density check box (1227) is disabled, on stays 0 and the boxes are drawn empty.
  if (IsWindowEnabled(GetDlgItem(window, 1227))) {
    pg_GetNumber(context, kDensityOn, &on);
    pg_GetNumber(context, kDensityColour, &colour);
  }
  // The colour indexes arrays of four, so a value outside 0 to 3 is taken as 0.
  if (colour < 0 || colour > 3) colour = 0;
  PAINTSTRUCT paint{};
  // The drawing goes to the control, yet the dialog's own update region must be cleared with
  // BeginPaint, or Windows would go on sending it WM_PAINT.
  if (message == WM_PAINT) BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(swatch, &client);
  // GetDC reaches the control's full client area, not just an invalid part of it, and drawing this
  // way does not invalidate the control, so it does not call for another paint.
  HDC target = GetDC(swatch);
  HDC memory = CreateCompatibleDC(target);
  // The bitmap is made to match the control's context. A new memory context holds a monochrome
  // bitmap, and one made to match that would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  FillBox(memory, client, RGB(0, 0, 0));
  RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
  FillBox(memory, inner, RGB(255, 255, 255));
  for (INT row = 0; row < 3; ++row) {
    // Without permission, or with the density switched off, the count stays 0: the boxes keep
    // their outlines but are filled with white.
    INT filled = 0;
    if (on != 0 && permission) {
      LONGLONG value = 0;
      pg_GetNumber(context, kSwatchRows[row].settings[colour], &value);
      filled = pg_SwatchFilledBoxes(static_cast<DWORD>(value), row);
    }
    for (INT n = 0; n < 7; ++n) {
      HWND box = GetDlgItem(window, kSwatchRows[row].boxes[n]);
      if (box == nullptr) continue;
      RECT at{};
      GetWindowRect(box, &at);
      // GetWindowRect answers in screen coordinates, which the null source window stands for here.
      // The rectangle is mapped as two points into the control's client area, where the bitmap is
      // drawn.
      MapWindowPoints(nullptr, swatch, reinterpret_cast<POINT*>(&at), 2);
      FillBox(memory, at, RGB(0, 0, 0));
      RECT fill{at.left + 1, at.top + 1, at.right - 1, at.bottom - 1};
      // With filled at 3, the boxes at 0, 1 and 2 get the row's colour and the other four stay
      // white.
      FillBox(memory, fill, n < filled ? kSwatchRows[row].colours[colour] : RGB(255, 255, 255));
    }
  }
  BitBlt(target, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  if (message == WM_PAINT) EndPaint(window, &paint);
  // A bitmap cannot be deleted while a context holds it, so the old one is selected back first.
  SelectObject(memory, old);
  ReleaseDC(swatch, target);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return 0;
}

// --- Colour profiles ----------------------------------------------------------------

// The file name part of a path (after its last backslash), or null.
LPCWSTR FileNamePart(LPCWSTR path) {
  // The result points into path and lives only as long as it does. A path ending in \a\b.icc gives
  // b.icc, a path without a backslash gives all of itself, and one that ends in a backslash gives
  // null.
  if (path == nullptr || path[0] == 0) return nullptr;
  LPCWSTR name = path;
  for (LPCWSTR c = path; *c != 0; ++c)
    if (*c == u'\\') name = c + 1;
  return *name != 0 ? name : nullptr;
}

// Appends, so the order of the calls decides which position an entry gets; the profile handlers
// rely on those positions.
void AddText(HWND combo, UINT id) {
  WCHAR text[128] = {};
  ui_LoadResourceString(id, text, 128);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Puts the file's name at index of the combo, or removes the item there.
void SetFileItem(HWND combo, INT index, LPCWSTR name) {
  // With one entry and index 1 nothing is deleted and the name becomes the second entry. With two
  // entries the old name is replaced, so refreshing does not pile up names.
  if (SendMessageW(combo, CB_GETCOUNT, 0, 0) > index) SendMessageW(combo, CB_DELETESTRING, index, 0);
  if (name != nullptr) SendMessageW(combo, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(name));
}

// An empty text stands for no file, which FileNamePart reports as null.
bool ClearPath(const UiDispatchContext* context, WORD setting) {
  return pg_SetText(context->settings, context->printerData, setting, u"");
}

// Position 0 of this combo means no profile, and position 1, present only while a path is stored,
// the file. Initialisation, a changed selection and a refresh all end in the same step, which
// writes the position to the setting.
INT_PTR ProfileCombo1Handler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiControlRecord* record, const void*) {
  const bool init = message == WM_INITDIALOG;
  const bool command = message == WM_COMMAND && LOWORD(wParam) == record->controlId;
  if (command && HIWORD(wParam) != CBN_SELCHANGE) return 0;
  if (!init && !command && !Shows(message, lParam)) return 0;
  HWND combo = GetDlgItem(context->window, record->controlId);
  // Emptying the combo first gives the fixed entry position 0 even when the dialog is initialised
  // again.
  if (init) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    AddText(combo, kProfileNone);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
  }
  LONGLONG use = 0;
  pg_GetNumber(context, DDMID_PROFILE_TEXT_GRAPHICS, &use);
  LPCWSTR name = FileNamePart(pg_GetText(context, DDMID_ICC_PROFILE_FILE));
  if (name == nullptr) {
    // Two entries without a stored path mean that the second is the name of an earlier file.
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) == 2) SendMessageW(combo, CB_DELETESTRING, 1, 0);
  } else {
    SetFileItem(combo, 1, name);
    // The file itself is checked only at initialisation. The check can put up a message box, which
    // must not appear on every refresh.
    if (init) {
      if (pg_CheckProfileFile(context->window, pg_GetText(context, DDMID_ICC_PROFILE_FILE)) == 1) {
        if (use == 1) SendMessageW(combo, CB_SETCURSEL, 1, 0);
      } else {
        // A profile that went away is forgotten.
        ClearPath(context, DDMID_ICC_PROFILE_FILE);
        pg_SetNumber(context, DDMID_PROFILE_TEXT_GRAPHICS, 0);
        SendMessageW(combo, CB_DELETESTRING, 1, 0);
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
      }
    }
  }
  // Shown again, the combo shows the settings as they stand (restored
  // defaults among them), which it then keeps.
  if (!init && !command)
    SendMessageW(combo, CB_SETCURSEL,
                 use == 1 && SendMessageW(combo, CB_GETCOUNT, 0, 0) == 2 ? 1 : 0, 0);
  // The position is read back from the combo, so the setting follows what is shown. No selection
  // gives -1, which counts as position 0.
  const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  pg_SetNumber(context, DDMID_PROFILE_TEXT_GRAPHICS, selected > 0 ? 1 : 0);
  SendMessageW(combo, CB_SETCURSEL, selected > 0 ? 1 : 0, 0);
  // Key 0 is the setting that says whether the profile is used; key 1 holds the path.
  if (!init && !command) ui_SetCurrentKeyIndex(context->window, record, 0);
  return 0;
}

// Position 0 means the same profile as for text, 1 no profile, and 2, present only while a path is
// stored, a file for images alone. Two settings hold this between them, so each refresh has to
// turn the pair into a position.
INT_PTR ProfileCombo2Handler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiControlRecord* record, const void*) {
  const bool init = message == WM_INITDIALOG;
  const bool command = message == WM_COMMAND && LOWORD(wParam) == record->controlId;
  if (command && HIWORD(wParam) != CBN_SELCHANGE) return 0;
  if (!init && !command && !Shows(message, lParam)) return 0;
  HWND combo = GetDlgItem(context->window, record->controlId);
  LONGLONG images = 0, asText = 0;
  pg_GetNumber(context, DDMID_PROFILE_IMAGES, &images);
  pg_GetNumber(context, DDMID_IMAGES_USE_TEXT_PROFILE, &asText);
  if (init) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    AddText(combo, kProfileAsText);
    AddText(combo, kProfileNone);
    SendMessageW(combo, CB_SETCURSEL, images == 0 && asText == 0 ? 1 : 0, 0);
  }
  LPCWSTR path = pg_GetText(context, DDMID_ICC_PROFILE_FILE_IMAGES);
  LPCWSTR name = FileNamePart(path);
  if (name == nullptr) {
    // The two fixed entries always remain, so a count of 3 with no path means a leftover file
    // name.
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) == 3) SendMessageW(combo, CB_DELETESTRING, 2, 0);
  } else {
    SetFileItem(combo, 2, name);
    if (init && pg_CheckProfileFile(context->window, path) != 1) {
      ClearPath(context, DDMID_ICC_PROFILE_FILE_IMAGES);
      SendMessageW(combo, CB_DELETESTRING, 2, 0);
      SendMessageW(combo, CB_SETCURSEL, 0, 0);
    }
  }
  // Shown again, the combo shows the settings as they stand (restored
  // defaults among them), which it then keeps.
  if (!init && !command) {
    // The file is shown only when the images use a profile, it is not the text's, and the entry
    // exists. Images 0 with asText 0 gives position 1, and the remaining cases give 0.
    const bool file = images == 1 && asText == 0 && SendMessageW(combo, CB_GETCOUNT, 0, 0) == 3;
    SendMessageW(combo, CB_SETCURSEL, file ? 2 : (images == 0 && asText == 0 ? 1 : 0), 0);
  }
  const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  // Position 0 writes images 1 and asText 1, position 1 writes 0 and 0, and position 2 writes 1
  // and 0. A new entry must keep these pairs distinct.
  pg_SetNumber(context, DDMID_PROFILE_IMAGES, selected == 1 ? 0 : 1);
  pg_SetNumber(context, DDMID_IMAGES_USE_TEXT_PROFILE, selected == 0 ? 1 : 0);
  if (!init && !command) ui_SetCurrentKeyIndex(context->window, record, 0);
  return 0;
}

INT_PTR ProfileLabelHandler(UiDispatchContext* context, UINT message, WPARAM, LPARAM lParam,
                            const UiControlRecord* record, const void*) {
  // The label's record has a single key, so the key is always 0. The answer is 1 only if that key
  // cannot be made current.
  if (!Shows(message, lParam)) return 0;
  return ui_SetCurrentKeyIndex(context->window, record, 0) ? 0 : 1;
}

INT_PTR ProfileDefaultsButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const UiControlRecord* record,
                                     const void* typeData) {
  // The combos show the defaults restored as they show any refreshed
  // value: choosing their first entries here would set the images' profile
  // to the text's whatever its default.
  if (message != WM_COMMAND) return 0;
  return RunDefault(context, message, wParam, lParam, record, typeData);
}

// --- Tables ---------------------------------------------------------------------------

constexpr DWORD kKeepEnabled = UI_FLAG_KEEP_ENABLED;
constexpr UiValueKey kColourMode[] = {{DDMID_COLOR_MODE, 3}};
constexpr UiValueKey kQuality[] = {{kPrintQuality, 3}};
constexpr UiValueKey kMethod[] = {{DDMID_COLOR_MANAGEMENT, 3}};
// MatchingOptionListHandler picks from this table by position, so a key may be moved or inserted
// only together with the numbers there.
constexpr UiValueKey kMatchingOptions[] = {{kItemNoList, 0}, {DDMID_ICM_INTENT, 3}, {390, 3}};
// The same positions as in kMatchingOptions, except that 0 holds the method setting here, which
// the text shows for methods 1 and 4.
constexpr UiValueKey kMatchingText[] = {{DDMID_COLOR_MANAGEMENT, 3}, {DDMID_ICM_INTENT, 3}, {390, 3}};
constexpr UiValueKey kNearGray[] = {{DDMID_NEAR_GRAY, 3}};
constexpr UiValueKey kItem900f[] = {{0x900f, 0}};
constexpr UiValueKey kEngine[] = {{DDMID_COLOR_ENGINE, 3}};

// The adjustment, swatch and profile buttons lead to the same sheet of three pages and differ only
// in the template it starts with. That template must be one of those in pg_ColourSubSheetPages,
// and the 3 is the length of that array.
constexpr UiButtonData SubSheet(DWORD startTemplate) {
  return {UI_BTN_SUB_SHEET, pg_ColourSubSheetPages, 3, 0, 76, 0, startTemplate, nullptr};
}
constexpr UiButtonData kAdjustButton = SubSheet(506);
constexpr UiButtonData kSwatchButton = SubSheet(512);
constexpr UiButtonData kProfileButton = SubSheet(507);
constexpr UiButtonData kDefaultsButton{UI_BTN_DEFAULTS, nullptr, 0, 0, UI_ID_NONE, 0, 0, nullptr};

const UiControlRecord kGraphics[] = {
    pg_Row(1079, kColourMode, UI_CTL_COMBO, nullptr, 1075, 9048, &pg_PictureList),
    pg_Row(1080, kQuality, UI_CTL_COMBO, nullptr, 1077, 9049, &pg_MarkedList),
    pg_Row(1093, kMethod, UI_CTL_COMBO, nullptr, 1082, 9050, &pg_MarkedList),
    pg_Row(1224, kMatchingOptions, UI_CTL_LIST, MatchingOptionListHandler, 1084, 9051,
           &pg_MarkedList),
    pg_Row(1353, kNearGray, UI_CTL_CHECK, nullptr, 1353, 9052),
    pg_Row(1094, kItem900f, UI_CTL_STATE_ONLY, nullptr),
    pg_Row(1086, kMatchingText, UI_CTL_PATH_TEXT, MatchingOptionTextHandler),
    pg_Row(1225, kEngine, UI_CTL_LIST, nullptr, 1170, 9053, &pg_PictureList),
    pg_Bare(1087, UI_CTL_PUSH, nullptr, &kAdjustButton, &kKeepEnabled),
    pg_Bare(1091, UI_CTL_PUSH, nullptr, &kSwatchButton, &kKeepEnabled),
    pg_Bare(1088, UI_CTL_PUSH, nullptr, &kProfileButton, &kKeepEnabled),
    pg_Bare(1285, UI_CTL_CUSTOM, ui_PictureControlHandler),
    pg_Bare(1092, UI_CTL_VALUE_TEXT, ColourNoteHandler),
    pg_Bare(1090, UI_CTL_PUSH, GraphicsDefaultsButtonHandler, &kDefaultsButton),
};
constexpr UiHelpPair kGraphicsHelp[] = {
    {1285, 2090}, {1075, 2000}, {1079, 2000}, {1353, 2005}, {1077, 2010}, {1080, 2010},
    {1082, 2015}, {1093, 2015}, {1084, 2020}, {1224, 2020}, {1087, 2050}, {1091, 2060},
    {1088, 2070}, {1170, 20000}, {1225, 20000}, {1090, 1540}, {1575, 2030}, {0, 0}};
// Carries no count in the layout; UI_ID_NONE closes the list.
constexpr INT kGraphicsDisabled[] = {1575, UI_ID_NONE};
DWORD g_graphicsReload = 0;

constexpr UiValueKey kPerObject[] = {{DDMID_ADJUST_PER_OBJECT, 3}};
constexpr UiValueKey kTarget[] = {{DDMID_ADJUST_TARGET, 3}};
// The first three keys belong to targets 0 to 2 and the last to all objects. AdjustKeyHandler
// counts on this order here and in the saturation and contrast tables below.
constexpr UiValueKey kBrightness[] = {{275, 3}, {276, 3}, {277, 3}, {274, 3}};
constexpr UiValueKey kSaturation[] = {{279, 3}, {280, 3}, {281, 3}, {278, 3}};
constexpr UiValueKey kContrast[] = {{283, 3}, {284, 3}, {285, 3}, {282, 3}};
// The adjustments run from a negative least to a positive largest value:
// their edits take a sign.
constexpr UiEditRecord kAdjustEdit{UI_EDIT_NUMBER | UI_EDIT_SIGNED, 4, nullptr, nullptr,
                                   UI_CHECK_ALL};
// Both radio records point to this one group, so each button knows its partner. The count in
// kPerObjectRadios has to match the ids listed.
constexpr INT kPerObjectPair[] = {1311, 1317};
constexpr UiRadioGroup kPerObjectRadios{kPerObjectPair, 2};

// Edit, up-down, scroll bar and value texts of one adjustment share a key table and
// AdjustKeyHandler, so they all move to the same target together. A control added without that
// handler would not follow the target.
const UiControlRecord kGraphicsMono[] = {
    pg_Row(1080, kQuality, UI_CTL_COMBO, nullptr, 1077, 9054, &pg_MarkedList),
    pg_Row(1311, kPerObject, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kPerObjectRadios),
    pg_Row(1317, kPerObject, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kPerObjectRadios),
    pg_Row(1098, kTarget, UI_CTL_LIST, nullptr, 3560, 9055, &pg_List),
    pg_Row(1094, kBrightness, UI_CTL_EDIT, AdjustKeyHandler, 1173, 9056, &kAdjustEdit),
    pg_Row(1103, kContrast, UI_CTL_EDIT, AdjustKeyHandler, 1107, 9057, &kAdjustEdit),
    pg_Row(3563, kBrightness, UI_CTL_UPDOWN, AdjustKeyHandler),
    pg_Row(3562, kContrast, UI_CTL_UPDOWN, AdjustKeyHandler),
    pg_Row(1097, kBrightness, UI_CTL_SCROLL, AdjustKeyHandler),
    pg_Row(1104, kContrast, UI_CTL_SCROLL, AdjustKeyHandler),
    pg_Row(1147, kBrightness, UI_CTL_VALUE_TEXT, AdjustKeyHandler),
    pg_Row(1146, kBrightness, UI_CTL_VALUE_TEXT, AdjustKeyHandler),
    pg_Row(1151, kContrast, UI_CTL_VALUE_TEXT, AdjustKeyHandler),
    pg_Row(1150, kContrast, UI_CTL_VALUE_TEXT, AdjustKeyHandler),
    pg_Bare(1282, UI_CTL_CUSTOM, ui_PictureControlHandler, nullptr, &kKeepEnabled),
    pg_Bare(1090, UI_CTL_PUSH, GraphicsDefaultsButtonHandler, &kDefaultsButton),
};
constexpr UiHelpPair kGraphicsMonoHelp[] = {
    {1080, 2010}, {1077, 2010}, {3561, 20020}, {1317, 2500}, {1311, 2510}, {1098, 2510},
    {3560, 2510}, {1282, 2550}, {1108, 2520}, {1173, 2520}, {1146, 2520}, {1097, 2520},
    {1147, 2520}, {1094, 2520}, {3563, 2520}, {1105, 2540}, {1107, 2540}, {1150, 2540},
    {1104, 2540}, {1151, 2540}, {1103, 2540}, {3562, 2540}, {1090, 1540}, {0, 0}};
constexpr INT kGraphicsMonoDisabled[] = {3561, UI_ID_NONE};

// Differs from the mono page above mainly in having saturation too. Its controls follow the target
// in the same way, each through AdjustKeyHandler.
const UiControlRecord kAdjust[] = {
    pg_Row(1311, kPerObject, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kPerObjectRadios),
    pg_Row(1317, kPerObject, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kPerObjectRadios),
    pg_Row(1098, kTarget, UI_CTL_LIST, nullptr, 3530, 9002, &pg_List),
    pg_Row(1094, kBrightness, UI_CTL_EDIT, AdjustKeyHandler, 1173, 9003, &kAdjustEdit),
    pg_Row(1099, kSaturation, UI_CTL_EDIT, AdjustKeyHandler, 1106, 9004, &kAdjustEdit),
    pg_Row(1103, kContrast, UI_CTL_EDIT, AdjustKeyHandler, 1107, 9005, &kAdjustEdit),
    pg_Row(3531, kBrightness, UI_CTL_UPDOWN, AdjustKeyHandler, 1173, 9003),
    pg_Row(3533, kSaturation, UI_CTL_UPDOWN, AdjustKeyHandler, 1106, 9004),
    pg_Row(3532, kContrast, UI_CTL_UPDOWN, AdjustKeyHandler, 1107, 9005),
    pg_Row(1097, kBrightness, UI_CTL_SCROLL, AdjustKeyHandler, 1173, 9003),
    pg_Row(1101, kSaturation, UI_CTL_SCROLL, AdjustKeyHandler, 1106, 9004),
    pg_Row(1104, kContrast, UI_CTL_SCROLL, AdjustKeyHandler, 1107, 9005),
    pg_Bare(1282, UI_CTL_CUSTOM, ui_PictureControlHandler, nullptr, &kKeepEnabled),
};
constexpr UiHelpPair kAdjustHelp[] = {
    {1317, 2500}, {1311, 2510}, {1098, 2510}, {1282, 2550}, {1100, 2520}, {1173, 2520},
    {1146, 2520}, {1097, 2520}, {1147, 2520}, {1094, 2520}, {3531, 2520}, {1102, 2530},
    {1106, 2530}, {1148, 2530}, {1101, 2530}, {1149, 2530}, {1099, 2530}, {3533, 2530},
    {1105, 2540}, {1107, 2540}, {1150, 2540}, {1104, 2540}, {1151, 2540}, {1103, 2540},
    {3532, 2540}, {1090, 1540}, {0, 0}};
constexpr INT kAdjustDisabled[] = {1147, 1149, 1151, 1146, 1150, 1148, UI_ID_NONE};
DWORD g_adjustReload = 0;

constexpr UiValueKey kDensity[] = {{kDensityOn, 3}};
constexpr UiValueKey kDensityColourKey[] = {{kDensityColour, 3}};
// Each row lists its settings by colour number, in the order used by kSwatchRows. Choosing another
// colour changes the key within a row, not the row.
constexpr UiValueKey kRow1[] = {{401, 3}, {392, 3}, {395, 3}, {398, 3}};
constexpr UiValueKey kRow2[] = {{402, 3}, {393, 3}, {396, 3}, {399, 3}};
constexpr UiValueKey kRow3[] = {{403, 3}, {394, 3}, {397, 3}, {400, 3}};

// PaintDensitySwatch names the check box 1227 directly, so that id must stay the same here and
// there.
const UiControlRecord kSwatch[] = {
    pg_Row(1227, kDensity, UI_CTL_CHECK, nullptr, 1227, 9000),
    pg_Row(1228, kDensityColourKey, UI_CTL_LIST, nullptr, 2606, 9001, &pg_List),
    pg_Row(2600, kRow1, UI_CTL_EDIT, DensityKeyHandler),
    pg_Row(2601, kRow2, UI_CTL_EDIT, DensityKeyHandler),
    pg_Row(2602, kRow3, UI_CTL_EDIT, DensityKeyHandler),
    pg_Row(2603, kRow1, UI_CTL_UPDOWN, DensityKeyHandler),
    pg_Row(2604, kRow2, UI_CTL_UPDOWN, DensityKeyHandler),
    pg_Row(2605, kRow3, UI_CTL_UPDOWN, DensityKeyHandler),
    pg_Bare(2607, UI_CTL_CUSTOM_DRAWN, PaintDensitySwatch, nullptr, &kKeepEnabled),
    pg_Row(1260, kDensityColourKey, UI_CTL_VALUE_TEXT, nullptr),
    pg_Row(1261, kDensityColourKey, UI_CTL_VALUE_TEXT, nullptr),
    pg_Row(1262, kDensityColourKey, UI_CTL_VALUE_TEXT, nullptr),
};
constexpr UiHelpPair kSwatchHelp[] = {
    {1227, 2600}, {1228, 2600}, {1229, 2605}, {1230, 2605}, {1231, 2605}, {1232, 2605},
    {1233, 2605}, {1234, 2605}, {1235, 2605}, {1236, 2610}, {1237, 2610}, {1238, 2610},
    {1239, 2610}, {1240, 2610}, {1241, 2610}, {1242, 2610}, {1260, 2610}, {2600, 2610},
    {2603, 2610}, {1243, 2620}, {1244, 2620}, {1245, 2620}, {1246, 2620}, {1247, 2620},
    {1248, 2620}, {1249, 2620}, {1261, 2620}, {2601, 2620}, {2604, 2620}, {1250, 2630},
    {1251, 2630}, {1252, 2630}, {1253, 2630}, {1254, 2630}, {1255, 2630}, {1256, 2630},
    {1262, 2630}, {2602, 2630}, {2605, 2630}, {1090, 1540}, {0, 0}};
DWORD g_swatchReload = 0;

constexpr UiValueKey kMatching[] = {{DDMID_COLOR_MATCHING, 3}};
constexpr UiValueKey kWhitePoint[] = {{DDMID_WHITE_POINT, 3}};
constexpr UiValueKey kGamma[] = {{DDMID_GAMMA, 3}};
// The number comes first because ProfileCombo1Handler makes key 0 current; the path key names the
// other setting the combo depends on.
constexpr UiValueKey kFirstProfile[] = {{DDMID_PROFILE_TEXT_GRAPHICS, 3}, {DDMID_ICC_PROFILE_FILE, 0}};
constexpr UiValueKey kSecondProfile[] = {{DDMID_PROFILE_IMAGES, 3},
                                         {DDMID_IMAGES_USE_TEXT_PROFILE, 3},
                                         {DDMID_ICC_PROFILE_FILE_IMAGES, 0}};
constexpr UiValueKey kFirstUse[] = {{DDMID_PROFILE_TEXT_GRAPHICS, 3}};
constexpr UiValueKey kSecondUse[] = {{DDMID_PROFILE_IMAGES, 3}};
// The browse buttons' open-file dialogs; the chosen file is checked and
// stored by the profile's own callback.
INT FirstChosen(UiDispatchContext* context, LPCWSTR path, INT, INT) {
  return pg_FirstProfileChosen(context, path);
}
INT SecondChosen(UiDispatchContext* context, LPCWSTR path, INT, INT) {
  return pg_SecondProfileChosen(context, path);
}
// Both browse buttons share every value but the callback, so a change here alters the dialogs for
// text and for images alike.
constexpr UiFileDialogRecord Browse(UiFileCheckRoutine chosen) {
  return {467, 468, 1, 0, 0, kProfileChars, UI_ID_NONE, UI_ID_NONE, 0, 470, 0, 386, -1, 469,
          chosen, 0, 0, 0, 0, nullptr, nullptr};
}
constexpr UiFileDialogRecord kFirstBrowse = Browse(FirstChosen);
constexpr UiFileDialogRecord kSecondBrowse = Browse(SecondChosen);
constexpr UiButtonData kFirstBrowseButton{UI_BTN_OPEN_FILE, nullptr, 0, 0, UI_ID_NONE, 0, 0,
                                          &kFirstBrowse};
constexpr UiButtonData kSecondBrowseButton{UI_BTN_OPEN_FILE, nullptr, 0, 0, UI_ID_NONE, 0, 0,
                                           &kSecondBrowse};
// All three radio records refer to this group, whose count in kMatchingRadios must equal the
// number of ids.
constexpr INT kMatchingTriple[] = {1190, 1191, 1192};
constexpr UiRadioGroup kMatchingRadios{kMatchingTriple, 3};

}  // namespace

namespace {

const UiControlRecord kProfiles[] = {
    pg_Row(1190, kMatching, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kMatchingRadios),
    pg_Row(1191, kMatching, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kMatchingRadios),
    pg_Row(1192, kMatching, UI_CTL_RADIO, nullptr, UI_ID_NONE, UI_ID_NONE, &kMatchingRadios),
    pg_Row(1196, kWhitePoint, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List),
    pg_Row(1195, kGamma, UI_CTL_COMBO, nullptr, UI_ID_NONE, UI_ID_NONE, &pg_List),
    pg_Row(1193, kWhitePoint, UI_CTL_VALUE_TEXT, nullptr, 1193, 9136),
    pg_Row(1194, kGamma, UI_CTL_VALUE_TEXT, nullptr, 1194, 9137),
    pg_Row(1081, kFirstProfile, UI_CTL_COMBO, ProfileCombo1Handler),
    pg_Row(1082, kSecondProfile, UI_CTL_COMBO, ProfileCombo2Handler),
    pg_Row(1000, kFirstUse, UI_CTL_PUSH, nullptr, UI_ID_NONE, UI_ID_NONE, &kFirstBrowseButton),
    pg_Row(1001, kSecondUse, UI_CTL_PUSH, nullptr, UI_ID_NONE, UI_ID_NONE, &kSecondBrowseButton),
    pg_Row(1076, kFirstUse, UI_CTL_VALUE_TEXT, ProfileLabelHandler),
    pg_Row(1078, kSecondUse, UI_CTL_VALUE_TEXT, ProfileLabelHandler),
    pg_Bare(1090, UI_CTL_PUSH, ProfileDefaultsButtonHandler, &kDefaultsButton),
};
constexpr UiHelpPair kProfilesHelp[] = {
    {1190, 2700}, {1191, 2710}, {1192, 2720}, {1193, 2730}, {1196, 2730}, {1194, 2740},
    {1195, 2740}, {1076, 2750}, {1081, 2750}, {1000, 2760}, {1078, 2770}, {1082, 2770},
    {1001, 2760}, {1090, 1540}, {0, 0}};
DWORD g_profilesReload = 0;

}  // namespace

// Each row has its own byte of the value, and the lowest set bit among the first seven decides the
// count. For 0x0400 and row 1 that is bit 10, so n = 2 and three boxes are filled. The top bit of
// the byte is not looked at; a byte without any of the seven bits, or a row outside 0 to 2, gives
// 0.
INT pg_SwatchFilledBoxes(DWORD value, INT row) {
  if (row < 0 || row > 2) return 0;
  for (INT n = 0; n < 7; ++n)
    if ((value & (DWORD{1} << (row * 8 + n))) != 0) return n + 1;
  return 0;
}

// Answers 1 only for a file that utl_CheckIccProfile accepts with 0. In every other case the user
// has already been told when this returns, so callers add no message of their own.
INT pg_CheckProfileFile(HWND window, LPCWSTR path) {
  CHAR ansi[kProfileChars + 1] = {};
  // The check takes an ANSI path. The conversion fails when the result and its null do not fit:
  // 128 bytes fit into the 129, while 129 bytes end here with the general warning.
  if (path == nullptr ||
      WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kProfileChars + 1, nullptr, nullptr) <= 0) {
    pg_WarnBox(window, kProfileUnusable, MB_OK | MB_ICONWARNING, 0);
    return 0;
  }
  const int answer = utl_CheckIccProfile(ansi);
  if (answer == 0) return 1;
  // Only -2 gets the message that names the file; other failures share the general warning.
  if (answer == -2) {
    WCHAR text[512] = {};
    // At most 400 of the 512 places go to the message, which leaves room for the line break and up
    // to 99 characters of the name with its null.
    ui_LoadResourceString(kProfileMissing, text, 400);
    const LPCWSTR name = FileNamePart(path);
    lstrcatW(text, u"\n");
    if (name != nullptr) lstrcpynW(text + lstrlenW(text), name, 100);
    WCHAR caption[128] = {};
    ui_LoadResourceString(265, caption, 128);
    MessageBoxW(window, text, caption, MB_OK | MB_ICONWARNING);
  } else {
    pg_WarnBox(window, kProfileUnusable, MB_OK | MB_ICONWARNING, 0);
  }
  return 0;
}

// The check comes before any setting is written, so a refused file leaves the earlier choice in
// place. The answer is 1 only when both the number and the path were stored.
INT pg_FirstProfileChosen(UiDispatchContext* context, LPCWSTR path) {
  if (context == nullptr || pg_CheckProfileFile(context->window, path) != 1) return 0;
  if (!pg_SetNumber(context, DDMID_PROFILE_TEXT_GRAPHICS, 1) ||
      !pg_SetText(context->settings, context->printerData, DDMID_ICC_PROFILE_FILE, path))
    return 0;
  // Names the two settings just written as changed. When the refresh reaches ProfileCombo1Handler,
  // it puts the new file name at position 1 and selects it.
  ui_CtxSetRefresh(context, 1, ChangedList({DDMID_PROFILE_TEXT_GRAPHICS, DDMID_ICC_PROFILE_FILE}),
                   nullptr);
  return 1;
}

// The images' profile is checked like the first: a file the job could not
// use is not taken.
INT pg_SecondProfileChosen(UiDispatchContext* context, LPCWSTR path) {
  if (context == nullptr || pg_CheckProfileFile(context->window, path) != 1) return 0;
  // Images 1 with asText 0 is the pair ProfileCombo2Handler shows as its own file, position 2. All
  // three writes must succeed before the refresh is asked for.
  if (!pg_SetNumber(context, DDMID_PROFILE_IMAGES, 1) ||
      !pg_SetNumber(context, DDMID_IMAGES_USE_TEXT_PROFILE, 0) ||
      !pg_SetText(context->settings, context->printerData, DDMID_ICC_PROFILE_FILE_IMAGES, path))
    return 0;
  ui_CtxSetRefresh(context, 1,
                   ChangedList({DDMID_PROFILE_IMAGES, DDMID_IMAGES_USE_TEXT_PROFILE,
                                DDMID_ICC_PROFILE_FILE_IMAGES}),
                   nullptr);
  return 1;
}

INT_PTR CALLBACK pg_GraphicsPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 3, UI_DLG_PAGE);
}
// The group number 11 appears again in this procedure's record in pg_ColourSubSheetPages, as do 26
// and 27 for the next two procedures; the two places must agree.
INT_PTR CALLBACK dlg_ColourAdjustProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 11, UI_DLG_SUB_PAGE);
}
INT_PTR CALLBACK dlg_ColourSwatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 26, UI_DLG_SUB_PAGE);
}
INT_PTR CALLBACK dlg_ColourProfileProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui_EngineDialogProc(window, message, wParam, lParam, 27, UI_DLG_SUB_PAGE);
}

const UiControlLayout pg_GraphicsLayout{kGraphics, static_cast<DWORD>(std::size(kGraphics)), 9999,
                                        kGraphicsHelp, kGraphicsDisabled, &g_graphicsReload};
// The mono variant of the page, with controls, help and disabled ids of its own. It shares the
// reload word g_graphicsReload with the layout above.
const UiControlLayout pg_GraphicsMonoLayout{kGraphicsMono,
                                            static_cast<DWORD>(std::size(kGraphicsMono)), 9999,
                                            kGraphicsMonoHelp, kGraphicsMonoDisabled,
                                            &g_graphicsReload};
const UiControlLayout pg_ColourAdjustLayout{kAdjust, static_cast<DWORD>(std::size(kAdjust)), 8888,
                                            kAdjustHelp, kAdjustDisabled, &g_adjustReload};
const UiControlLayout pg_ColourSwatchLayout{kSwatch, static_cast<DWORD>(std::size(kSwatch)), 8888,
                                            kSwatchHelp, nullptr, &g_swatchReload};
const UiControlLayout pg_ColourProfileLayout{kProfiles, static_cast<DWORD>(std::size(kProfiles)),
                                             8888, kProfilesHelp, nullptr, &g_profilesReload};
// The buttons made by SubSheet find their start page by the template numbers 506, 512 and 507
// given here. Adding a page also means changing the count of 3 in SubSheet.
const UiDialogRecord pg_ColourSubSheetPages[3] = {
    {506, dlg_ColourAdjustProc, 11, UI_ID_NONE, 0, nullptr, 0},
    {512, dlg_ColourSwatchProc, 26, UI_ID_NONE, 0, nullptr, 0},
    {507, dlg_ColourProfileProc, 27, UI_ID_NONE, 0, nullptr, 0},
};
