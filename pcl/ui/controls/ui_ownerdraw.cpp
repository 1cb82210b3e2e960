// Owner-drawn option items.
#include "controls/ui_ownerdraw.h"

#include "settings/cat.h"
#include "description/dm.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"
#include "controls/ui_picture_options.h"
#include "util/utl.h"

#include <platform/win/gdi_text.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Tray code -> {size, type, media} settings.
struct TrayRow {
  // Compared with the value of the option being drawn, not with a setting id.
  WORD code;
  WORD size, type, media;
};
// The setting ids run in step: each row's type is its size plus 15 and its media is its size plus
// 30. The codes follow no order, so lookups scan the whole table; each code occurs once.
constexpr TrayRow kTrays[] = {
    {1, 6145, 6160, 6175},   {3, 6146, 6161, 6176},   {2, 6147, 6162, 6177},
    {257, 6148, 6163, 6178}, {261, 6149, 6164, 6179}, {262, 6150, 6165, 6180},
    {11, 6151, 6166, 6181},  {265, 6152, 6167, 6182}, {266, 6153, 6168, 6183},
    {267, 6154, 6169, 6184}, {268, 6155, 6170, 6185},
};

// A setting id; the 265 in kTrays is an option value and has nothing to do with it.
constexpr WORD kPaperSource = 265;
// This range and the media range hold fifteen ids each, more than kTrays uses; MeasureNames passes
// over settings whose list does not load.
constexpr WORD kFirstTraySize = 6145, kLastTraySize = 6159;
constexpr WORD kFirstTrayMedia = 6175, kLastTrayMedia = 6189;
constexpr WORD kTrayType = 6160;
constexpr WORD kBypassMedia = 453;
constexpr WORD kOtherMedia = 388;
constexpr UINT kIdsEllipsis = 477;
constexpr WORD kIconPlain = 1011, kIconOther = 1012;
// Values of a tray's size setting: the first suppresses the icon and the type text, the second
// makes the drawn text come from inside the parentheses.
constexpr LONG kSizeNone = 273, kSizeCustom = 275;
constexpr INT kTextChars = 256;

// Widths gathered by MeasureNames. smallest starts at UI_NO_WIDTH, so it means something only when
// count is above 0, and readers must test that first.
struct Measured {
  INT smallest = UI_NO_WIDTH;
  INT largest = 0;
  INT sum = 0;
  INT count = 0;
  INT Average() const { return count > 0 ? sum / count : 0; }
};

// Removes the last "(" and what follows but keeps the space before it: "A4 (210 x 297 mm)" becomes
// "A4 ". Text without a parenthesis is unchanged.
void CutAtLastParen(std::u16string& text) {
  const size_t at = text.rfind(u'(');
  if (at != std::u16string::npos) text.resize(at);
}

// DT_CALCRECT only sizes the rectangle and draws nothing. The width depends on the font selected
// in dc, so that must be the font used for drawing.
INT TextWidth(HDC dc, const std::u16string& text) {
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX);
  return r.right - r.left;
}

// The option names of settings first..last as they measure on dc.
Measured MeasureNames(HWND dialog, HDC dc, WORD first, WORD last, bool cut) {
  Measured m;
  for (WORD setting = first; setting <= last; ++setting) {
    // A list that is already present is borrowed; only one loaded here is released below, so that
    // lists in use elsewhere in the dialog stay.
    UiOptionList* list = ui_FindOptionList(dialog, setting);
    bool loaded = false;
    if (list == nullptr) {
      if (ui_LoadOptionList(dialog, setting, &list) != 0) continue;
      loaded = true;
    }
    for (DWORD i = 0; list != nullptr && i < list->count; ++i) {
      if (list->items[i].name == nullptr) continue;
      std::u16string name = list->items[i].name;
      if (cut) CutAtLastParen(name);
      const INT w = TextWidth(dc, name);
      m.smallest = std::min(m.smallest, w);
      m.largest = std::max(m.largest, w);
      m.sum += w;
      ++m.count;
    }
    if (loaded) ui_ReleaseOptionList(dialog, setting);
  }
  return m;
}

// A media text: the user's own name, else the option name cut at its last
// "(".
std::u16string MediaText(UiDispatchContext* context, WORD setting) {
  WCHAR text[kTextChars] = {};
  INT isUser = 0;
  // The call also returns 1 when there is no user name, so isUser has to be tested as well.
  if (ui_GetTrayMediaName(context, setting, &isUser, text, kTextChars) == 1 && isUser == 1)
    return text;
  if (!ui_CurrentOptionText(context->window, context->settings, context->printerData, setting, text,
                            kTextChars))
    return {};
  std::u16string name = text;
  CutAtLastParen(name);
  return name;
}

// Draws what follows the source name in a tray row: an icon, then size and type as one text up to
// fourthStart, then the media text up to width. The type has no start of its own and simply
// follows the size.
void DrawTrayColumns(UiDispatchContext* context, const DRAWITEMSTRUCT* item, const TrayRow& tray,
                     INT secondStart, INT fourthStart, INT width) {
  HDC dc = item->hDC;
  HMODULE resources = utl_GetResourceModule();
  // Fourteen pixels at 96 dpi, for example 21 at 144 dpi. The text starts this far after the icon,
  // and ui_LayoutOptionColumns adds the same amount to the second column.
  const INT d14 = MulDiv(14, GetDeviceCaps(dc, LOGPIXELSX), 96);
  LONG size = 0, type = 0;
  const bool sized = pg_ReadOptionSetting(context->settings, context->printerData, tray.size, &size);
  pg_ReadOptionSetting(context->settings, context->printerData, tray.type, &type);
  if (sized && size != kSizeNone) {
    HICON icon = resources != nullptr
                     ? LoadIconW(resources, MAKEINTRESOURCEW(type == 1 ? kIconPlain : kIconOther))
                     : nullptr;
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size. An icon from
    // LoadIconW is shared and is not destroyed here.
    if (icon != nullptr) DrawIconEx(dc, secondStart, item->rcItem.top, icon, 0, 0, 0, nullptr, DI_NORMAL);
  }
  WCHAR text[kTextChars] = {};
  std::u16string sizeText;
  if (ui_CurrentOptionText(context->window, context->settings, context->printerData, tray.size, text,
                           kTextChars)) {
    sizeText = text;
    // For a custom size only the dimensions are shown: "Custom (100 x 200 mm)" gives "100 x 200
    // mm". The first "(" and the last ")" are used, so nested parentheses survive; without a
    // proper pair the size text is empty.
    if (size == kSizeCustom) {
      const size_t open = sizeText.find(u'(');
      const size_t close = sizeText.rfind(u')');
      sizeText = open != std::u16string::npos && close != std::u16string::npos && close > open
                     ? sizeText.substr(open + 1, close - open - 1)
                     : std::u16string();
    } else {
      CutAtLastParen(sizeText);
    }
  }
  if (sized && size != kSizeNone &&
      ui_CurrentOptionText(context->window, context->settings, context->printerData, tray.type,
                           text, kTextChars)) {
    // CutAtLastParen usually leaves a trailing space, so one is added only where it is absent.
    if (!sizeText.empty() && sizeText.back() != u' ') sizeText += u' ';
    sizeText += text;
  }
  ui_DrawTextEllipsis(dc, resources, secondStart + d14, item->rcItem.top, fourthStart,
                      sizeText.c_str());
  ui_DrawTextEllipsis(dc, resources, fourthStart, item->rcItem.top, width,
                      MediaText(context, tray.media).c_str());
}

}  // namespace

// Reads the setting's value, loads its option list and copies the name of the option holding that
// value. False means the value, the list or a named option was not found, and name is then left as
// it was.
bool ui_CurrentOptionText(HWND dialog, SettingsBuffer* settings, PrinterData* printerData,
                          WORD setting, LPWSTR name, INT capacity) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  if (name == nullptr || capacity <= 0 ||
      dm_GetValue(setting, settings, printerData, &type, &size, &value) != DMA_STATUS_OK)
    return false;
  UiOptionList* list = nullptr;
  if (ui_LoadOptionList(dialog, setting, &list) != 0 || list == nullptr) return false;
  const INT at = ui_FindOptionByValue(list, value, type);
  const bool found = at >= 0 && list->items[at].name != nullptr;
  // The name belongs to the list, so it is copied before the list is released.
  if (found) lstrcpynW(name, list->items[at].name, capacity);
  ui_ReleaseOptionList(dialog, setting);
  return found;
}

// Each output may be null when the caller does not need it. An unknown code returns 0 and writes
// nothing.
INT ui_TraySettingIds(WORD trayCode, WORD* size, WORD* type, WORD* media) {
  for (const TrayRow& row : kTrays) {
    if (row.code != trayCode) continue;
    if (size != nullptr) *size = row.size;
    if (type != nullptr) *type = row.type;
    if (media != nullptr) *media = row.media;
    return 1;
  }
  return 0;
}

// Takes the value of a media setting, not a code from kTrays. Values 13 to 17 map to name settings
// 6401 to 6405, so 15 gives 6403; for others the result is 0 and *setting is untouched.
INT ui_TrayCodeToSetting(LONG media, WORD* setting) {
  if (media < 13 || media > 17) return 0;
  if (setting != nullptr) *setting = static_cast<WORD>(6401 + (media - 13));
  return 1;
}

// ids is a list ended by 0; a null list gives 0. The middle range spans all size, type and media
// ids of kTrays, and the last includes the name settings from ui_TrayCodeToSetting.
INT ui_HasOptionSettings(const WORD* ids) {
  for (const WORD* id = ids; id != nullptr && *id != 0; ++id) {
    const WORD v = *id;
    if ((v >= 4097 && v <= 4360) || (v >= 6145 && v <= 6189) || (v >= 6401 && v <= 6410)) return 1;
  }
  return 0;
}

// Returns 0 only if the context is null or the media setting cannot be read. A result of 1 does
// not promise text: that is filled in only when *isUser is 1.
INT ui_GetTrayMediaName(UiDispatchContext* context, WORD setting, INT* isUser, LPWSTR text,
                        INT capacity) {
  if (isUser != nullptr) *isUser = 0;
  LONG media = 0;
  if (context == nullptr || !pg_ReadOptionSetting(context->settings, context->printerData, setting, &media))
    return 0;
  WORD nameSetting = 0;
  if (!ui_TrayCodeToSetting(media, &nameSetting)) return 1;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  if (dm_GetValue(nameSetting, context->settings, context->printerData, &type, &size, &slot) !=
          DMA_STATUS_OK ||
      type != VALTYPE_STRING)
    return 1;
  const auto* name = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(slot));
  if (name == nullptr || *name == 0 || text == nullptr || capacity <= 0) return 1;
  lstrcpynW(text, name, capacity);
  if (isUser != nullptr) *isUser = 1;
  return 1;
}

// Chooses column widths that together fill available, up to rounding. Candidates run from the
// widest layout to the narrowest. With columns {60, 40} and {40, 20} the totals are 100 and 60;
// for a width of 80 the first two candidates bracket it and the columns become 50 and 30.
void ui_FitColumnWidths(INT available, const INT candidates[][UI_OPTION_CANDIDATES], INT columns,
                        INT candidateCount, INT* widths) {
  if (candidates == nullptr || widths == nullptr || columns <= 0 ||
      candidateCount != UI_OPTION_CANDIDATES)
    return;
  INT totals[UI_OPTION_CANDIDATES] = {};
  for (INT c = 0; c < columns; ++c)
    for (INT k = 0; k < UI_OPTION_CANDIDATES; ++k) totals[k] += candidates[c][k];
  // k ends at the first candidate whose total fits, or at UI_OPTION_CANDIDATES when even the last
  // is too wide.
  INT k = 0;
  while (k < UI_OPTION_CANDIDATES && available < totals[k]) ++k;
  for (INT c = 0; c < columns; ++c) {
    if (k == 0) {
      // There is room for the widest layout, so it is stretched in proportion: a total of 100 in a
      // width of 200 doubles each column.
      widths[c] = totals[0] != 0 ? MulDiv(candidates[c][0], available, totals[0]) : 0;
    } else if (k < UI_OPTION_CANDIDATES) {
      // Between the two candidates that bracket the width, so that the
      // columns together fill it.
      const INT span = totals[k - 1] - totals[k];
      // Each column gets its narrower width plus a share of its own difference, in the ratio of
      // the spare room to span.
      widths[c] = candidates[c][k] +
                  (span != 0 ? MulDiv(candidates[c][k - 1] - candidates[c][k], available - totals[k], span) : 0);
    } else {
      // Even the narrowest layout is too wide, so its columns are shrunk in proportion.
      const INT last = UI_OPTION_CANDIDATES - 1;
      widths[c] = totals[last] != 0 ? MulDiv(candidates[c][last], available, totals[last]) : 0;
    }
  }
}

// Measures the option names on dc and offers ui_FitColumnWidths several widths for each column.
// ui_DrawOptionItem calls this for each item it draws, so the lists are measured anew every time,
// with the font then selected in dc.
void ui_LayoutOptionColumns(UiDispatchContext* context, const UiControlRecord* record, HWND dialog,
                            HDC dc, INT index, INT* firstWidth, INT* fourthStart, INT* width) {
  INT id = 0;
  // Without a control or a client area the width is UI_NO_WIDTH, and the columns are laid out for
  // that.
  HWND control = ui_ControlRecordId(record, &id) ? GetDlgItem(dialog, id) : nullptr;
  RECT client{};
  const INT w = control != nullptr && GetClientRect(control, &client) ? client.right - client.left
                                                                     : UI_NO_WIDTH;
  if (width != nullptr) *width = w;
  (void)context;
  const INT dpi = GetDeviceCaps(dc, LOGPIXELSX);
  const INT d20 = MulDiv(20, dpi, 96), d14 = MulDiv(14, dpi, 96);
  // OptionItemText passes 1 for combo boxes, whose first and fourth columns get extra room.
  const bool combo = index == 1;
  INT candidates[UI_OPTION_COLUMNS][UI_OPTION_CANDIDATES] = {};
  const Measured sources = MeasureNames(dialog, dc, kPaperSource, kPaperSource, false);
  const Measured sizes = MeasureNames(dialog, dc, kFirstTraySize, kLastTraySize, true);
  const Measured types = MeasureNames(dialog, dc, kTrayType, kTrayType, false);
  const Measured media = MeasureNames(dialog, dc, kFirstTrayMedia, kLastTrayMedia, true);
  // Takes the larger of a share of the width and the measured text, but at most half the control.
  // With w = 400, a share of 100 and text of 130 give 130, while text of 260 is held to 200.
  auto capped = [&](INT a, INT b) { return std::min(std::max(a, b), w / 2); };
  candidates[0][0] = capped(w / 4, sources.largest) + (combo ? d20 : 0);
  candidates[0][1] = capped(w / 5, sources.largest) + (combo ? d20 : 0);
  candidates[0][2] = capped(w / 6, sources.Average()) + (combo ? d20 : 0);
  candidates[1][0] = capped(w / 4, sizes.largest) + d14;
  candidates[1][1] = capped(w / 6, sizes.Average()) + d14;
  // Without the count test an empty measurement would bring in UI_NO_WIDTH as the smallest width.
  candidates[1][2] = capped(w / 8, sizes.count > 0 ? sizes.smallest : 0) + d14;
  // Only the widest candidate is set for this column; the others stay 0, so it is the one that
  // shrinks to nothing as the control narrows.
  candidates[2][0] = std::min(std::max(types.largest, 0), w / 6);
  candidates[3][0] = capped(w / 4, media.largest) + (combo ? 16 : 0);
  candidates[3][1] = capped(w / 6, media.Average()) + (combo ? 16 : 0);
  candidates[3][2] = capped(w / 8, media.count > 0 ? media.smallest : 0) + (combo ? 16 : 0);
  INT widths[UI_OPTION_COLUMNS] = {};
  ui_FitColumnWidths(w, candidates, UI_OPTION_COLUMNS, UI_OPTION_CANDIDATES, widths);
  if (firstWidth != nullptr) *firstWidth = widths[0];
  // The fourth column starts after the other three, so the third column's width serves as extra
  // room for the combined size and type text.
  if (fourthStart != nullptr) *fourthStart = widths[0] + widths[1] + widths[2];
}

// Returns the text unchanged if it fits between left and right, else its longest beginning that
// fits with the ellipsis added. At most 255 characters of the text are considered.
std::u16string ui_EllipsisText(HDC dc, HMODULE resources, INT left, INT right, LPCWSTR text) {
  if (dc == nullptr || text == nullptr) return {};
  WCHAR ellipsis[8] = {};
  if (resources == nullptr || LoadStringW(resources, kIdsEllipsis, ellipsis, 8) <= 0)
    lstrcpynW(ellipsis, u"...", 8);
  std::u16string shown(text, std::min<size_t>(static_cast<size_t>(lstrlenW(text)), 255));
  auto fits = [&](const std::u16string& candidate) {
    // The rectangle starts at left, so its measured right edge compares directly with the column's
    // end.
    RECT r{left, 0, right, UI_NO_WIDTH};
    DrawTextW(dc, candidate.c_str(), static_cast<int>(candidate.size()), &r, DT_CALCRECT | DT_NOPREFIX);
    return r.right <= right;
  };
  std::u16string candidate = shown;
  // Characters come off shown, not candidate, so the ellipsis stays whole: "Letter" is tried as
  // "Lette...", then "Lett...". Once shown is empty, the ellipsis alone is returned even if it
  // does not fit.
  while (!shown.empty() && !fits(candidate)) {
    shown.pop_back();
    candidate = shown + ellipsis;
  }
  return candidate;
}

void ui_DrawTextEllipsis(HDC dc, HMODULE resources, INT left, INT top, INT right, LPCWSTR text) {
  const std::u16string shown = ui_EllipsisText(dc, resources, left, right, text);
  // The bottom lies far below so that height does not clip the text; the right edge still does.
  RECT r{left, top, right, top + UI_NO_WIDTH};
  if (dc != nullptr) DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &r, DT_NOPREFIX);
}

// Draws the item's own text in the first column, then uses the option's value to decide what
// follows: the full tray columns for a code in kTrays, a media text alone for a few other sources,
// or nothing. Returns 0 if an argument is null or the item text cannot be fetched. index is 0 for
// a list box, and other values use the combo box messages.
INT ui_DrawOptionItem(UiDispatchContext* context, const UiControlRecord* record,
                      const DRAWITEMSTRUCT* item, INT index, INT x, INT y) {
  if (context == nullptr || record == nullptr || item == nullptr || item->hwndItem == nullptr)
    return 0;
  WCHAR text[kTextChars] = {};
  const UINT get = index == 0 ? LB_GETTEXT : CB_GETLBTEXT;
  // The length is asked for first because the message that fetches the text takes no buffer size.
  // An error is negative, and the text must leave room for its terminator.
  const LRESULT length = SendMessageW(item->hwndItem, index == 0 ? LB_GETTEXTLEN : CB_GETLBTEXTLEN,
                                      item->itemID, 0);
  if (length < 0 || length >= kTextChars ||
      SendMessageW(item->hwndItem, get, item->itemID, reinterpret_cast<LPARAM>(text)) < 0)
    return 0;
  HDC dc = item->hDC;
  HMODULE resources = utl_GetResourceModule();
  INT firstWidth = 0, fourthStart = 0, width = 0;
  ui_LayoutOptionColumns(context, record, context->window, dc, index, &firstWidth, &fourthStart,
                         &width);
  ui_DrawTextEllipsis(dc, resources, x, y, firstWidth, text);
  // The option is found through its displayed text, so that text must equal the catalogue name. If
  // there is no match, the first column is all that is drawn and the result is still 1.
  const UiOptionList* list = ui_GetCurrentOptionList(context->window, record);
  const OptionItem* option =
      list != nullptr && list->catalogue != nullptr ? cat_FindItemByName(list->catalogue, text) : nullptr;
  if (option == nullptr) return 1;
  const auto value = static_cast<LONG>(option->value);
  for (const TrayRow& tray : kTrays) {
    if (static_cast<LONG>(tray.code) != value) continue;
    DrawTrayColumns(context, item, tray, firstWidth, fourthStart, width);
    return 1;
  }
  WORD mediaSetting = 0;
  // Value 7 shows the media of setting 453, but not in control 1210. In control 1016 it is left
  // out only when the setting reads as exactly 48; if it cannot be read, the media text is still
  // attempted.
  if (value == 7 && record->controlId != 1210) {
    LONG bypass = 0;
    if (record->controlId != 1016 ||
        !pg_ReadOptionSetting(context->settings, context->printerData, kBypassMedia, &bypass) || bypass != 48)
      mediaSetting = kBypassMedia;
  } else if (value == 4 || value == 260) {
    mediaSetting = kOtherMedia;
  }
  if (mediaSetting != 0)
    ui_DrawTextEllipsis(dc, resources, fourthStart, item->rcItem.top, width,
                        MediaText(context, mediaSetting).c_str());
  return 1;
}

namespace {

// Adapts ui_DrawOptionItem to the callback that ui_DrawListEntry takes. The unnamed INT is ignored
// because the control type in the record decides between combo box and list box.
void OptionItemText(UiDispatchContext* context, const UiControlRecord* record,
                    const DRAWITEMSTRUCT* item, INT, INT x, INT y) {
  ui_DrawOptionItem(context, record, item, record != nullptr && record->type == UI_CTL_COMBO ? 1 : 0,
                    x, y);
}

}  // namespace

// Leaves the entry to ui_DrawListEntry with OptionItemText as its text callback, and reports 1
// whatever was drawn.
INT ui_OptionItemDrawHandler(UiDispatchContext* context, const DRAWITEMSTRUCT* item,
                             const UiControlRecord* record, const UiListTypeData* data, INT mode) {
  ui_DrawListEntry(context, record, data, item, mode, OptionItemText);
  return 1;
}
