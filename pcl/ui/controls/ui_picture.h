// The pictures of the sheets: bitmaps from the resource container (with a
// palette for 256-colour ones), the picture-part lists every picture
// builder hands back, their composition onto a control through an
// off-screen bitmap with a transparent key colour, and the picture
// controls that paint them.
#pragma once

#include <platform/win32.h>
#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include "setstore.h"
#include "sheet/ui_tables.h"

struct UiDispatchContext;
struct UiSheetSession;

// One layer of a picture; a null bitmap ends a list. A list is one
// GlobalAlloc block that owns its bitmaps (ui_FreePictureParts).
struct PicturePart {
  HBITMAP bitmap;
  LONG x;
  LONG y;
};

// Picture status codes.
inline constexpr WORD UI_PIC_OK = 0;
inline constexpr WORD UI_PIC_BAD_ARGUMENT = 1;
inline constexpr WORD UI_PIC_NO_MEMORY = 2;
inline constexpr WORD UI_PIC_SETTING = 3;
inline constexpr WORD UI_PIC_DESCRIPTION = 4;
inline constexpr WORD UI_PIC_NO_BITMAP = 5;
inline constexpr WORD UI_PIC_GDI = 6;

// Pixels of this colour in a layer let the background show through.
inline constexpr COLORREF UI_PIC_KEY_COLOUR = RGB(255, 0, 255);
// Background modes: the tile of bitmap 374, the control's captured
// background; any other value fills with the button face.
inline constexpr DWORD UI_PIC_BACKGROUND_TILED = 0x808000;
inline constexpr DWORD UI_PIC_BACKGROUND_CAPTURED = 0;
inline constexpr DWORD UI_PIC_BACKGROUND_FACE = 0xFFFFFFFF;
inline constexpr DWORD UI_PIC_TILE_BITMAP = 374;

// --- Bitmap resources ---------------------------------------------------------

// The DIB of bitmap resource id (low 16 bits) of module, checked to hold
// its header, colour table and rows within the resource's *size bytes;
// null when missing or damaged. *resource is what ui_FreeResourceIf frees.
const BITMAPINFOHEADER* ui_LockBitmapResource(HMODULE module, DWORD id, HGLOBAL* resource,
                                              DWORD* size);
void ui_FreeResourceIf(HGLOBAL resource);
// Whether size bytes at dib are a DIB the pictures can take: a 40-byte
// header, 1/4/8/24/32 bits, BI_RGB, sizes up to 4096, its colour table and
// rows inside. Its colour-table entry count in *colours.
bool ui_CheckPictureDib(const void* dib, DWORD size, DWORD* colours);

// A device bitmap of resource id for window's screen: 0, 6 bad argument
// or no bitmap, 5 resource missing or damaged, 2 the palette could not be
// made. A 256-colour resource goes through the palette in *palette,
// made (and left there for the caller to delete) when the slot is empty.
WORD ui_LoadResourceBitmap(HMODULE module, HWND window, DWORD id, HPALETTE* palette,
                           HBITMAP* bitmap);
// The same for a DIB in memory of size bytes.
WORD ui_CreateBitmapFromDib(HMODULE module, HWND window, const BITMAPINFOHEADER* dib, DWORD size,
                            HPALETTE* palette, HBITMAP* bitmap);
// The logical palette of a DIB's colour table; null for a 24-bit DIB
// without one.
HPALETTE pg_CreateDibPalette(const BITMAPINFOHEADER* dib);
// A device bitmap of a palettised DIB through the palette in *palette;
// null on any failure, also when the slot is empty.
HBITMAP pg_DibToBitmapWithPalette(HWND window, const BITMAPINFOHEADER* dib, HPALETTE* palette);

// --- Part lists and their composition -------------------------------------------

// A zero-filled list with room for count layers and its end mark.
PicturePart* ui_AllocPictureParts(DWORD count);
// Deletes every bitmap up to the end mark and frees the list: 1 for a null
// list, else 0.
WORD ui_FreePictureParts(PicturePart* parts);
// Draws parts into the rectangle of target: opaque layers straight onto
// the target, or (offScreen) transparent layers on a background (when
// fillBackground; else on what the target shows there) in a memory bitmap
// copied to the target at the end.
// 1 null module, target or list; 6 a GDI failure; 0 drawn.
WORD ui_ComposePictureParts(HMODULE module, HWND window, HDC target, const RECT* rectangle,
                            const PicturePart* parts, HPALETTE palette, BOOL offScreen,
                            BOOL fillBackground, DWORD backgroundMode);
// The same onto the window's client area.
WORD ui_PaintPictureParts(HMODULE module, HWND window, const PicturePart* parts, HPALETTE palette,
                          BOOL offScreen, BOOL fillBackground, DWORD backgroundMode);
// The left edge of a layer of width w at x in a picture laid out right to
// left over mirrorWidth pixels (0: left to right).
LONG ui_MirroredLayerX(LONG x, LONG w, LONG mirrorWidth);

// --- Picture controls -------------------------------------------------------------

// Keeps a copy of the control's client area as it is on the screen (once
// per control): 0, also when a copy exists; 6 on a GDI failure.
WORD ui_CaptureControlBackground(HWND control, DWORD parentRepaintPending, DWORD parentRepainted);
// Repaints a picture control (first the dialog's area under it when its
// captured background waits for that): 6 without dialog or control.
WORD ui_InvalidatePicture(HWND dialog, INT controlId);
// The window procedure every picture control is given.
LRESULT CALLBACK ui_PictureWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The control handler of the picture controls; always 0.
INT_PTR ui_PictureControlHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiControlRecord* record,
                                 const void* typeData);

// A fixed picture of the paper page: the bitmap the control's type data
// names (its first 32-bit word), as a one-layer list.
WORD pg_BuildTypeDataPicture(HMODULE module, HWND dialog, INT controlId, PicturePart** parts,
                             HPALETTE* palette);

// Type data of a fixed picture.
struct UiPictureData {
  DWORD bitmap;
};
