// Building blocks of the control tables of the paper and layout pages.
#pragma once

#include <platform/win32.h>

#include "sheet/ui_handlers.h"
#include "controls/ui_picture.h"
#include "sheet/ui_summary.h"
#include "sheet/ui_tables.h"
#include "controls/ui_tooltip.h"

#include <cstddef>

// A setting checked at activation and after a change.
constexpr UiValueKey pg_Key(WORD id) { return {id, 3}; }

template <size_t N>
constexpr UiControlRecord pg_Rec(INT id, const UiValueKey (&keys)[N], INT type, INT label,
                                 INT labelString, UiControlHandler handler = nullptr,
                                 const void* data = nullptr, const DWORD* flags = nullptr) {
  return {id, static_cast<INT>(N), keys, type, handler, data, label, labelString, flags};
}
// A control without settings.
constexpr UiControlRecord pg_Rec(INT id, INT type, UiControlHandler handler = nullptr,
                                 const void* data = nullptr, const DWORD* flags = nullptr) {
  return {id, 0, nullptr, type, handler, data, UI_ID_NONE, UI_ID_NONE, flags};
}

// The settings the pages' pictures and summaries read as a whole; a page's
// own record holds them (check mask 0: no constraint check of their own).
inline constexpr UiValueKey pg_PictureKeys[] = {
    {8, 0},    {262, 0},  {294, 0},  {7, 0},    {18, 0},   {16, 0},   {270, 0},  {1313, 0},
    {295, 0},  {264, 0},  {321, 0},  {296, 0},  {1285, 0}, {297, 0},  {322, 0},  {446, 0},
    {320, 0},  {341, 0},  {342, 0},  {343, 0},  {327, 0},  {328, 0},  {437, 0},  {441, 0},
    {5154, 0}, {445, 0},  {1328, 0}, {332, 0},  {458, 0},  {339, 0},  {1330, 0}, {448, 0},
    {449, 0},  {450, 0},  {1296, 0}, {1297, 0}, {1298, 0}, {1299, 0}, {1300, 0}, {1301, 0}};
static_assert(sizeof(pg_PictureKeys) / sizeof(pg_PictureKeys[0]) == 40);

inline constexpr UiHelpPair pg_NoHelp[] = {{0, 0}};

// --- Type data the pages' controls share ----------------------------------------------

// The option picture of a list's option (0: none), for lists with pictures.
WORD pg_ListOptionIcon(INT controlId, const UiOptionItem* option, SettingsBuffer* settings,
                      PrinterData* printerData);

constexpr UiListTypeData pg_ListData(WORD flags) {
  return {UI_LIST_KIND_OPTIONS, 0, 0, flags, nullptr, nullptr, nullptr,
          (flags & UI_LIST_OPTION_ICONS) != 0 ? pg_ListOptionIcon : nullptr};
}
inline constexpr UiListTypeData pg_List = pg_ListData(0);
inline constexpr UiListTypeData pg_MarkedList = pg_ListData(UI_LIST_STATE_ICONS);
inline constexpr UiListTypeData pg_PictureList =
    pg_ListData(UI_LIST_STATE_ICONS | UI_LIST_OPTION_ICONS);

inline constexpr UiValueTextTypeData pg_OptionText{UI_VALUE_TEXT_OPTION, UI_ID_NONE};
inline constexpr UiValueTextTypeData pg_StateText{UI_VALUE_TEXT_STATE, UI_ID_NONE};
inline constexpr UiUpDownTypeData pg_UpDown{0};
inline constexpr UiUpDownTypeData pg_ScaledUpDown{1};
