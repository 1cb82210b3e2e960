// The picture controls: each is a static control of a page or dialog whose
// window procedure builds its picture from the current settings at every
// paint. Controls that paint their whole area answer WM_ERASEBKGND without
// erasing, so a picture does not flicker; the printer pictures and the
// paper page's fixed pictures draw on a copy of the dialog's background
// taken before they paint.
#include "controls/ui_picture.h"

#include "pages/pg_preview.h"

#include "sheet/ui_dispatch.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_session.h"
#include "sheet/ui_snapshot.h"
#include "util/utl.h"

#include <iterator>

namespace {

// A picture builder: the list of a control's picture and the palette it
// needs, or a picture status.
using PictureBuilder = WORD (*)(HMODULE module, HWND control, HWND dialog, INT controlId,
                                SettingsBuffer* settings, PrinterData* printerData,
                                PicturePart** parts, HPALETTE* palette);

WORD TypeDataPicture(HMODULE module, HWND, HWND dialog, INT controlId, SettingsBuffer*,
                     PrinterData*, PicturePart** parts, HPALETTE* palette) {
  return pg_BuildTypeDataPicture(module, dialog, controlId, parts, palette);
}

// How each picture control paints. A control whose builder belongs to a
// page not built here paints nothing until its row names the builder.
struct PictureRow {
  INT controlId;
  PictureBuilder build;
  bool offScreen;
  DWORD background;
};
constexpr PictureRow kPictures[] = {
    {1105, TypeDataPicture, true, UI_PIC_BACKGROUND_CAPTURED},
    {1761, TypeDataPicture, true, UI_PIC_BACKGROUND_CAPTURED},
    {1762, TypeDataPicture, true, UI_PIC_BACKGROUND_CAPTURED},
    {1186, pg_BuildCompositePicture, true, UI_PIC_BACKGROUND_TILED},
    {1212, pg_BuildCompositePicture, true, UI_PIC_BACKGROUND_TILED},
    {1340, pg_BuildCompositePicture, true, UI_PIC_BACKGROUND_TILED},
    {1534, pg_BuildCompositePicture, true, UI_PIC_BACKGROUND_TILED},
    {1556, pg_BuildCompositePicture, true, UI_PIC_BACKGROUND_TILED},
    {1187, pg_BuildPrinterPicture, true, UI_PIC_BACKGROUND_CAPTURED},
    {1310, pg_BuildPrinterPicture, true, UI_PIC_BACKGROUND_CAPTURED},
    {1217, pg_BuildDefaultPicture, true, UI_PIC_BACKGROUND_FACE},
    {1282, pg_BuildColourSamplePicture, false, UI_PIC_BACKGROUND_FACE},
    {1285, pg_BuildColourModePicture, false, UI_PIC_BACKGROUND_FACE},
    {1527, pg_BuildLayoutPicture, true, UI_PIC_BACKGROUND_TILED},
    {1766, nullptr, false, UI_PIC_BACKGROUND_FACE},
};

const PictureRow* FindPicture(INT controlId) {
  for (const PictureRow& row : kPictures)
    if (row.controlId == controlId) return &row;
  return nullptr;
}

template <size_t N>
bool OneOf(INT id, const INT (&ids)[N]) {
  for (INT candidate : ids)
    if (candidate == id) return true;
  return false;
}

constexpr INT kSubclassed[] = {1105, 1186, 1187, 1212, 1217, 1282, 1285, 1310,
                               1340, 1527, 1534, 1556, 1761, 1762, 1766};
constexpr INT kPrinterPictures[] = {1187, 1310};
constexpr INT kFixedPictures[] = {1105, 1761, 1762};
constexpr INT kRefreshed[] = {1186, 1187, 1212, 1282, 1285, 1310, 1340, 1527, 1534, 1556, 1766};

// Captures need the system's own copy of what is on the screen, which
// versions before 5.1 do not keep.
bool CanCapture() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version)) return false;
  return version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion >= 1);
}

void Paint(HWND window, HWND dialog, HMODULE module, INT id) {
  PAINTSTRUCT paint{};
  BeginPaint(window, &paint);
  const PictureRow* row = FindPicture(id);
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (row != nullptr && row->build != nullptr &&
      ui_GetSheetBuffers(dialog, &settings, &printerData)) {
    PicturePart* parts = nullptr;
    HPALETTE palette = nullptr;
    // A failing builder leaves the control unpainted; nobody is told.
    if (row->build(module, window, dialog, id, settings, printerData, &parts, &palette) ==
            UI_PIC_OK &&
        parts != nullptr)
      ui_PaintPictureParts(module, window, parts, palette, row->offScreen, row->offScreen,
                           row->background);
    if (palette != nullptr) DeleteObject(palette);
    if (parts != nullptr) ui_FreePictureParts(parts);
  }
  EndPaint(window, &paint);
}

}  // namespace

WORD ui_CaptureControlBackground(HWND control, DWORD parentRepaintPending, DWORD parentRepainted) {
  if (control == nullptr) return UI_PIC_GDI;
  if (!CanCapture() || ui_FindPictureCacheEntry(control) != nullptr) return UI_PIC_OK;
  RECT client{};
  if (!GetClientRect(control, &client) || client.right <= 0 || client.bottom <= 0) return UI_PIC_GDI;
  HDC screen = GetDC(control);
  if (screen == nullptr) return UI_PIC_GDI;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = memory != nullptr ? CreateCompatibleBitmap(screen, client.right, client.bottom) : nullptr;
  const bool copied = bitmap != nullptr && SelectObject(memory, bitmap) != nullptr &&
                      BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  ReleaseDC(control, screen);
  if (copied &&
      ui_AddPictureCacheEntry(control, memory, bitmap, parentRepaintPending, parentRepainted) == 1)
    return UI_PIC_OK;
  if (memory != nullptr) DeleteDC(memory);
  if (bitmap != nullptr) DeleteObject(bitmap);
  return UI_PIC_GDI;
}

WORD ui_InvalidatePicture(HWND dialog, INT controlId) {
  HWND control = dialog != nullptr ? GetDlgItem(dialog, controlId) : nullptr;
  if (control == nullptr) return UI_PIC_GDI;
  UiPictureBackground* captured = CanCapture() ? ui_FindPictureCacheEntry(control) : nullptr;
  if (captured != nullptr && captured->value1 == 1) {
    // The dialog repaints what lies under the control; the control's next
    // erase then captures it afresh.
    captured->value1 = 0;
    captured->value2 = 1;
    RECT area{};
    GetWindowRect(control, &area);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
    InvalidateRect(dialog, &area, TRUE);
    return UI_PIC_OK;
  }
  InvalidateRect(control, nullptr, FALSE);
  return UI_PIC_OK;
}

LRESULT CALLBACK ui_PictureWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = window != nullptr ? GetParent(window) : nullptr;
  HMODULE module = utl_GetResourceModule();
  const INT id = window != nullptr ? GetDlgCtrlID(window) : 0;
  UiSheetSession* session = dialog != nullptr ? ui_GetSheetSession(dialog) : nullptr;
  if (dialog == nullptr || module == nullptr || id == 0 || session == nullptr) return 0;
  switch (message) {
    case WM_PAINT: {
      // The static control's own paint is not run after a picture's: this
      // window system keeps no update region, so it would paint the whole
      // control over the picture. A control without a picture of its own
      // yet paints as it did.
      const PictureRow* row = FindPicture(id);
      if (row == nullptr || row->build == nullptr) break;
      Paint(window, dialog, module, id);
      return 0;
    }
    case WM_ERASEBKGND: {
      if (!OneOf(id, kPrinterPictures) && !OneOf(id, kFixedPictures)) return 1;
      DWORD pending = 0;
      if (OneOf(id, kPrinterPictures)) {
        const UiPictureBackground* captured = ui_FindPictureCacheEntry(window);
        pending = captured != nullptr && captured->value2 == 0 ? 1 : 0;
      }
      ui_RemovePictureCache(session, static_cast<DWORD>(id));
      ui_CaptureControlBackground(window, pending, 0);
      return 1;
    }
    default:
      break;
  }
  return session->pictureSavedProc != nullptr
             ? CallWindowProcW(session->pictureSavedProc, window, message, wParam, lParam)
             : DefWindowProcW(window, message, wParam, lParam);
}

INT_PTR ui_PictureControlHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiControlRecord* record, const void*) {
  HWND dialog = ui_CtxGetWindow(context);
  INT id = 0;
  UiSheetSession* session = dialog != nullptr ? ui_GetSheetSession(dialog) : nullptr;
  if (utl_GetResourceModule() == nullptr || session == nullptr || !ui_ControlRecordId(record, &id) ||
      id == 0)
    return 0;
  HWND control = GetDlgItem(dialog, id);
  switch (message) {
    case WM_INITDIALOG:
      if (control != nullptr && OneOf(id, kSubclassed)) {
        if (session->pictureSavedProc == nullptr)
          session->pictureSavedProc =
              reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
        if (session->pictureProc == nullptr) session->pictureProc = ui_PictureWndProc;
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(session->pictureProc));
      }
      break;
    case WM_NOTIFY: {
      if (!ui_IsActivation(message, lParam)) break;
      if (id == 1186) ui_InvalidatePicture(dialog, id);
      if (OneOf(id, kPrinterPictures)) {
        if (UiPictureBackground* captured = ui_FindPictureCacheEntry(control)) captured->value1 = 1;
        ui_InvalidatePicture(dialog, id);
      }
      break;
    }
    case WM_QUERYNEWPALETTE:
      ui_InvalidatePicture(dialog, id);
      break;
    case WM_PALETTECHANGED:
      if (reinterpret_cast<HWND>(wParam) != control) ui_InvalidatePicture(dialog, id);
      break;
    case UI_MSG_REFRESH:
      if (OneOf(id, kRefreshed)) ui_InvalidatePicture(dialog, id);
      break;
    default:
      break;
  }
  return 0;
}

WORD pg_BuildTypeDataPicture(HMODULE module, HWND dialog, INT controlId, PicturePart** parts,
                             HPALETTE* palette) {
  if (parts != nullptr) *parts = nullptr;
  if (module == nullptr || dialog == nullptr || parts == nullptr) return UI_PIC_BAD_ARGUMENT;
  INT group = UI_GROUP_NONE;
  SendMessageW(dialog, UI_MSG_GET_GROUP, 0, reinterpret_cast<LPARAM>(&group));
  if (group == UI_GROUP_NONE) return UI_PIC_GDI;
  const UiControlRecord* record = ui_FindControlInGroup(dialog, group, controlId);
  const auto* data = static_cast<const UiPictureData*>(ui_ControlTypeData(record));
  if (data == nullptr) return UI_PIC_BAD_ARGUMENT;
  PicturePart* list = ui_AllocPictureParts(1);
  if (list == nullptr) return UI_PIC_NO_MEMORY;
  const WORD status = ui_LoadResourceBitmap(module, dialog, data->bitmap, palette, &list[0].bitmap);
  if (status != UI_PIC_OK) {
    ui_FreePictureParts(list);
    return status;
  }
  *parts = list;
  return UI_PIC_OK;
}
