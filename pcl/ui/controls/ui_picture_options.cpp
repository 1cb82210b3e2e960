// Option pictures of the drop-down lists.
#include "controls/ui_picture_options.h"

#include "settings/cat.h"
#include "ddmid.h"
#include "description/dm.h"

namespace {

// Chooses the icon id shown beside an option of a drop-down list. A control id selects an icon
// function, which looks the option's value up in a constant table and returns 0 when nothing fits.
// The duplex, pages-per-sheet and page-order tables hold one icon per orientation, so their
// functions also read settings: duplex works out how the sheet lies, the other two use the page's
// own orientation. The remaining tables depend on the value alone. Nothing is kept between calls.
constexpr LONG kEnd = -1;

struct TurnedRow {
  LONG value;
  WORD portrait;
  WORD landscape;
};
constexpr TurnedRow kDuplexIcons[] = {{1, 2354, 2405}, {2, 2355, 2406}, {3, 2356, 2407}, {kEnd, 0, 0}};
constexpr TurnedRow kPagesPerSheetIcons[] = {{1, 2357, 2357},   {2, 2358, 2359},   {4, 2360, 2361},
                                             {8, 2362, 2363},   {16, 2364, 2365},  {32, 2366, 2367},
                                             {kEnd, 0, 0}};
// Value 0 has a row without icons: it is found, yet still gives 0. Values 3 to 6 look the same in
// both orientations.
constexpr TurnedRow kPageOrderIcons[] = {{0, 0, 0},       {1, 2369, 2371}, {2, 2368, 2370},
                                         {3, 2375, 2375}, {4, 2374, 2374}, {5, 2373, 2373},
                                         {6, 2372, 2372}, {kEnd, 0, 0}};

struct PlainRow {
  LONG value;
  WORD icon;
};
constexpr PlainRow kColourModeIcons[] = {{0, 2376}, {1, 2377}, {2, 2378}, {kEnd, 0}};
constexpr PlainRow kPosterIcons[] = {{514, 2379}, {771, 2380}, {1028, 2381}, {kEnd, 0}};
constexpr PlainRow kSetting291Icons[] = {{0, 2400}, {3, 2401}, {4, 2402}, {5, 2403}, {6, 2404}, {kEnd, 0}};

constexpr INT kPictureControls[] = {1012, 1351, 1007, 1615, 1476, 1018, 1019, 1020, 1079, 1225};

// Decodes the value by the option's own type and narrows it to LONG, the type of the table keys.
// The option must not be null.
LONG OptionValue(const UiOptionItem* option) {
  return static_cast<LONG>(cat_ValueToInt(option->type, &option->value));
}

WORD TurnedIcon(const TurnedRow* rows, LONG value, LONG orientation) {
  // The walk ends only at the kEnd row, so every table must close with one, and -1 cannot be used
  // as an option value.
  for (const TurnedRow* row = rows; row->value != kEnd; ++row) {
    if (row->value != value) continue;
    // An orientation other than 1 or 2 gives no icon. Two pages per sheet with orientation 2 gives
    // 2359.
    return orientation == 1 ? row->portrait : orientation == 2 ? row->landscape : 0;
  }
  return 0;
}

// The row of the value first: an option without a row reads nothing.
bool HasRow(const TurnedRow* rows, LONG value) {
  for (const TurnedRow* row = rows; row->value != kEnd; ++row)
    if (row->value == value) return true;
  return false;
}

WORD PlainIcon(const PlainRow* rows, const UiOptionItem* option) {
  if (option == nullptr) return 0;
  const LONG value = OptionValue(option);
  for (const PlainRow* row = rows; row->value != kEnd; ++row)
    if (row->value == value) return row->icon;
  return 0;
}

bool Complete(const UiOptionItem* option, SettingsBuffer* settings, PrinterData* printerData) {
  return option != nullptr && settings != nullptr && printerData != nullptr;
}

// The pages' own orientation (setting 7) decides.
WORD PageTurnedIcon(const TurnedRow* rows, const UiOptionItem* option, SettingsBuffer* settings,
                    PrinterData* printerData) {
  // Complete has to come first, because OptionValue dereferences the option.
  if (!Complete(option, settings, printerData) || !HasRow(rows, OptionValue(option))) return 0;
  LONG orientation = 0;
  if (pg_ReadOptionSetting(settings, printerData, DDMID_ORIENTATION, &orientation) != 1) return 0;
  return TurnedIcon(rows, OptionValue(option), orientation);
}

}  // namespace

INT pg_HasOptionPicture(INT controlId) {
  for (INT id : kPictureControls)
    if (id == controlId) return 1;
  return 0;
}

UiOptionPictureFunction pg_OptionPictureFunction(INT controlId) {
  switch (controlId) {
    case 1012: return pg_DuplexOptionIcon;
    case 1351: return pg_PagesPerSheetOptionIcon;
    case 1007: return pg_PageOrderOptionIcon;
    case 1615:
    case 1079: return pg_ColourModeOptionIcon;
    case 1476: return pg_PosterOptionIcon;
    case 1225: return pg_Setting291OptionIcon;
    // Controls 1018, 1019 and 1020 pass pg_HasOptionPicture and still end here, so a caller must
    // test for null.
    default: return nullptr;
  }
}

INT pg_ReadOptionSetting(SettingsBuffer* settings, PrinterData* printerData, WORD setting,
                         LONG* value) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  // *value is written only after a successful read, so a preset the caller put there survives a
  // failure.
  if (value == nullptr ||
      dm_GetValue(setting, settings, printerData, &type, &size, &slot) != DMA_STATUS_OK)
    return 0;
  *value = static_cast<LONG>(cat_ValueToInt(type, &slot));
  return 1;
}

INT pg_SheetOrientation(SettingsBuffer* settings, PrinterData* printerData, LONG* orientation) {
  LONG layout = 0, page = 0;
  if (orientation == nullptr || !pg_ReadOptionSetting(settings, printerData, DDMID_LAYOUT, &layout) ||
      !pg_ReadOptionSetting(settings, printerData, DDMID_ORIENTATION, &page))
    return 0;
  *orientation = page;
  // Layout 2 is the booklet, which keeps the page's orientation whatever the pages per sheet.
  if (layout != 2) {
    LONG pages = 1;
    // If this read fails, pages stays 1 and the sheet keeps the page's orientation.
    pg_ReadOptionSetting(settings, printerData, DDMID_PAGES_PER_SHEET, &pages);
    // With 2 pages per sheet, page orientation 1 becomes 2 and 2 becomes 1; with 4 pages nothing
    // changes.
    if (pages != 1 && pages != 4 && pages != 16) *orientation = page == 1 ? 2 : 1;
  }
  return 1;
}

WORD pg_DuplexOptionIcon(INT, const UiOptionItem* option, SettingsBuffer* settings,
                         PrinterData* printerData) {
  if (!Complete(option, settings, printerData) || !HasRow(kDuplexIcons, OptionValue(option)))
    return 0;
  LONG orientation = 0;
  // Duplex value 2 on pages of orientation 1, two per sheet and no booklet, gives sheet
  // orientation 2 and so icon 2406.
  if (pg_SheetOrientation(settings, printerData, &orientation) != 1) return 0;
  return TurnedIcon(kDuplexIcons, OptionValue(option), orientation);
}

WORD pg_PagesPerSheetOptionIcon(INT, const UiOptionItem* option, SettingsBuffer* settings,
                                PrinterData* printerData) {
  return PageTurnedIcon(kPagesPerSheetIcons, option, settings, printerData);
}

WORD pg_PageOrderOptionIcon(INT, const UiOptionItem* option, SettingsBuffer* settings,
                            PrinterData* printerData) {
  return PageTurnedIcon(kPageOrderIcons, option, settings, printerData);
}

WORD pg_ColourModeOptionIcon(INT, const UiOptionItem* option, SettingsBuffer* settings,
                             PrinterData* printerData) {
  return Complete(option, settings, printerData) ? PlainIcon(kColourModeIcons, option) : 0;
}

WORD pg_PosterOptionIcon(INT, const UiOptionItem* option, SettingsBuffer* settings,
                         PrinterData* printerData) {
  return Complete(option, settings, printerData) ? PlainIcon(kPosterIcons, option) : 0;
}

WORD pg_Setting291OptionIcon(INT, const UiOptionItem* option, SettingsBuffer* settings,
                             PrinterData* printerData) {
  return Complete(option, settings, printerData) ? PlainIcon(kSetting291Icons, option) : 0;
}
