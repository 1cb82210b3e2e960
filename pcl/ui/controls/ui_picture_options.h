// Option pictures: the small icon at the left of each option of some
// drop-down lists (2-sided, pages per sheet, page order, colour mode,
// posters, setting 291), chosen by the option's value and, for some, by
// the orientation of the page or of the sheet.
#pragma once

#include <platform/win32.h>

#include "setstore.h"
#include "sheet/ui_rules.h"

// Items of these lists are taller: they carry an icon.
inline constexpr INT UI_OPTION_ITEM_HEIGHT = 15;
inline constexpr INT UI_OPTION_PICTURE_ITEM_HEIGHT = 26;

// An option-picture function: the icon id in pxlres of the option, 0 for
// none (also for any null argument).
using UiOptionPictureFunction = WORD (*)(INT controlId, const UiOptionItem* option,
                                         SettingsBuffer* settings, PrinterData* printerData);

// 1 for the controls whose options carry a picture.
INT pg_HasOptionPicture(INT controlId);
// The option-picture function of a control, or null.
UiOptionPictureFunction pg_OptionPictureFunction(INT controlId);

WORD pg_DuplexOptionIcon(INT controlId, const UiOptionItem* option, SettingsBuffer* settings,
                         PrinterData* printerData);
WORD pg_PagesPerSheetOptionIcon(INT controlId, const UiOptionItem* option,
                                SettingsBuffer* settings, PrinterData* printerData);
WORD pg_PageOrderOptionIcon(INT controlId, const UiOptionItem* option, SettingsBuffer* settings,
                            PrinterData* printerData);
WORD pg_ColourModeOptionIcon(INT controlId, const UiOptionItem* option, SettingsBuffer* settings,
                             PrinterData* printerData);
WORD pg_PosterOptionIcon(INT controlId, const UiOptionItem* option, SettingsBuffer* settings,
                         PrinterData* printerData);
WORD pg_Setting291OptionIcon(INT controlId, const UiOptionItem* option, SettingsBuffer* settings,
                             PrinterData* printerData);

// A setting's value as a number: 1 read, 0 not.
INT pg_ReadOptionSetting(SettingsBuffer* settings, PrinterData* printerData, WORD setting,
                         LONG* value);
// The orientation of the sheet the pages are printed on: with 2, 8 or 32
// pages per sheet (and no booklet) the sheet turns against the page.
// 1 with *orientation, 0 when setting 321 or 7 cannot be read.
INT pg_SheetOrientation(SettingsBuffer* settings, PrinterData* printerData, LONG* orientation);
