// What the preview pictures of the paper and layout pages show: the layers
// of the composite preview (sheet, pages, colour, duplex backs, binding
// edge, staples, punch holes and the six status icons), the layers of the
// layout picture, the layout icons and the colour-mode picture. Each
// answer is a list of bitmap ids of the resource container with their
// places in the picture; the picture control draws them.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

// Picture status codes.
inline constexpr INT PG_PIC_OK = 0;
inline constexpr INT PG_PIC_BAD_ARGUMENT = 1;  // also: a value outside a layer's list
inline constexpr INT PG_PIC_NO_MEMORY = 2;
inline constexpr INT PG_PIC_UNREADABLE = 3;
inline constexpr INT PG_PIC_DESCRIPTION = 4;
inline constexpr INT PG_PIC_BITMAP_MISSING = 5;
inline constexpr INT PG_PIC_NONE = 6;

// One layer: a bitmap of the resource container at (x, y).
struct PgLayer {
  LONG bitmap;
  BYTE x;
  BYTE y;
};
inline constexpr INT PG_MAX_COMPOSITE_LAYERS = 15;
inline constexpr INT PG_MAX_LAYOUT_LAYERS = 8;

// The settings the composite preview and its summary tips read.
struct LayoutPictureSettings {
  WORD layoutOrientation;  // 294
  WORD orientation;        // 7
  WORD sheetOrientation;   // derived
  DWORD collate;           // 18
  WORD duplex;             // 16
  WORD colourMode;         // 270
  DWORD banner1313;        // 1313
  WORD pagesPerSheet;      // 295
  WORD pageOrder;          // 264
  WORD layoutType;         // 321
  WORD poster;             // 296
  DWORD posterMarks;       // 1285
  LPCWSTR text;            // 297, inside the settings buffer; may be null
  WORD staple;             // 320
  WORD punch;              // 341
  WORD paperSize;          // 8
  WORD bookletBinding;     // 322
  BYTE bookletSets;        // 446
  BYTE bindingOption;      // 437
  BYTE bannerSource;       // 441
  BYTE punchVariant5154;   // 5154
  BYTE punchVariant445;    // 445
  DWORD bookletLast;       // 1328
  BYTE banner;             // 332
  BYTE bannerKind;         // 458
  BYTE resetPerSheet;      // 339
  DWORD layoutOption1330;  // 1330
  BYTE insertKind;         // 448
  BYTE insertSide;         // 449
  BYTE insertOther;        // 450
  DWORD textChoice;        // first non-zero of 1296-1301
};

// Reads one setting for a picture: 0 read, 1 not read because its display
// state in the dialog is 1, 6 or 7 (*value keeps its preset), 2 no buffer
// or bad argument, 4 the read failed. dialog may be null (no states).
INT pg_ReadPictureSetting(SettingsBuffer* settings, PrinterData* printerData, HWND dialog,
                          WORD setting, ULONGLONG* value);

// Fills the record; 0, 2 bad argument, 4 a setting was not readable.
INT pg_ReadLayoutPictureSettings(SettingsBuffer* settings, PrinterData* printerData, HWND dialog,
                                 LayoutPictureSettings* out);

// The composite preview's layers for the record (fax: a direct-fax model
// shows no collate, banner or insert icon). Answers the picture status;
// layers and *count are filled only for 0.
INT pg_CompositeLayers(const LayoutPictureSettings& s, bool fax, PgLayer* layers, INT* count);

// --- The layout picture of group 20 -----------------------------------------------

struct LayoutSettings {
  LONG orientation;  // 7
  LONG feed;         // 328
  LONG paper;        // 8
  LONG staple;       // 342
  LONG punch;        // 343
  LONG binding;      // 437
  LONG extra;        // 1329
  LONG punchKind;    // 445
  LONG punchSet;     // 5154 (printer block)
};
struct LayoutClass {
  INT extra, paperClass, large, v, t, w, binding, stapleMark, punchMark;  // paperClass -1: none
};
inline constexpr INT PG_INDEX_NONE = -1;
struct LayoutIndexes {
  INT i0, i1, i2, i3, i4;
};
// 3 when a setting is unreadable, else 0.
INT pg_ReadLayoutSettings(SettingsBuffer* settings, PrinterData* printerData, LayoutSettings* out);
LayoutClass pg_ClassifyLayout(const LayoutSettings& s);
LayoutIndexes pg_LayoutPictureIndexes(const LayoutClass& c);
// Up to eight layers; answers the count.
INT pg_CollectLayoutLayers(const LayoutIndexes& indexes, PgLayer* layers);

// The icon of controls 1199, 1205 (settings 437 and 267) and 1508, 1531
// (settings 1291 and 322): true with *id, false when there is none.
bool pg_LayoutIconId(LONG first, LONG second, INT control, INT* id);

// The colour-mode picture's bitmap from settings 270, 293, 271 and 390;
// picture status 0 with *id, else 6.
INT pg_ColourModeBitmap(LONG colourMode, LONG management, LONG colourKind, LONG variant, INT* id);

// Sets the layout icon of control (1199, 1205, 1508, 1531) from the
// settings: 0 set, 1 no icon for the values, 3 unreadable, 5 missing.
INT pg_SetLayoutIcon(HWND dialog, SettingsBuffer* settings, INT control);

// --- The printer picture assembled from the description's placements -------------

struct Condition;
struct PicturePlacement;

// Whether a placement condition holds for the settings: 0 holds, 1 does not,
// -1 its setting cannot be read.
INT pg_TestPictureCondition(const Condition* condition, SettingsBuffer* settings,
                            PrinterData* printerData);

// Whether a placement applies to the picture of control (1187 pages 1 and
// 2, 1310 page 6); skip4114: the model's description leaves out the
// condition on setting 4114. 1 applies, 0 does not, -1 a setting could not
// be read (the picture is not drawn).
INT pg_PlacementApplies(const PicturePlacement* placement, INT control, bool skip4114,
                        SettingsBuffer* settings, PrinterData* printerData);

// --- What the picture controls draw ------------------------------------------------

// The composite preview of a dialog's settings: its layers and 0, or a
// picture status (a reading failure: 1 bad argument, 3 unreadable, 6
// otherwise).
INT pg_CompositeLayersOfDialog(HWND dialog, SettingsBuffer* settings, PrinterData* printerData,
                               PgLayer* layers, INT* count);
// The layout picture of group 20: its layers and 0, or 3 when a setting
// cannot be read.
INT pg_LayoutLayersOfSettings(SettingsBuffer* settings, PrinterData* printerData, PgLayer* layers,
                              INT* count);

// --- Builders of the picture controls ----------------------------------------------

// Each answers a picture status and, for 0 (or 5: a layer missing, not
// drawn), the list of the picture's layers in *parts (the caller frees it
// with ui_FreePictureParts); *palette takes the palette a 256-colour
// bitmap needs.
struct PicturePart;
WORD pg_BuildCompositePicture(HMODULE module, HWND control, HWND dialog, INT controlId,
                              SettingsBuffer* settings, PrinterData* printerData,
                              PicturePart** parts, HPALETTE* palette);
WORD pg_BuildLayoutPicture(HMODULE module, HWND control, HWND dialog, INT controlId,
                           SettingsBuffer* settings, PrinterData* printerData, PicturePart** parts,
                           HPALETTE* palette);
WORD pg_BuildColourModePicture(HMODULE module, HWND control, HWND dialog, INT controlId,
                               SettingsBuffer* settings, PrinterData* printerData,
                               PicturePart** parts, HPALETTE* palette);
WORD pg_BuildPrinterPicture(HMODULE module, HWND control, HWND dialog, INT controlId,
                            SettingsBuffer* settings, PrinterData* printerData,
                            PicturePart** parts, HPALETTE* palette);
// The colour sample (bitmap 373) with the colour adjustments of setting
// 1314's mode applied to its colour table, gray when setting 270 is 1.
WORD pg_BuildColourSamplePicture(HMODULE module, HWND control, HWND dialog, INT controlId,
                                 SettingsBuffer* settings, PrinterData* printerData,
                                 PicturePart** parts, HPALETTE* palette);
WORD pg_BuildDefaultPicture(HMODULE module, HWND control, HWND dialog, INT controlId,
                            SettingsBuffer* settings, PrinterData* printerData,
                            PicturePart** parts, HPALETTE* palette);
