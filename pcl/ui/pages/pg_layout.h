// Own handlers of the layout page and its group dialogs.
#pragma once

#include <platform/win32.h>

#include "sheet/ui_dispatch.h"
#include "sheet/ui_tables.h"

INT_PTR CALLBACK dlg_Group10Proc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK dlg_Group40Proc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK dlg_Group41Proc(HWND, UINT, WPARAM, LPARAM);

INT_PTR pg_RefreshStatesHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                const void*);
INT_PTR pg_Group40ButtonHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                const void*);
INT_PTR pg_Group41ButtonHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                                const void*);
INT_PTR dlg_Group20PaperComboHandler(UiDispatchContext*, UINT, WPARAM, LPARAM,
                                     const UiControlRecord*, const void*);
INT_PTR dlg_Group20FeedTextHandler(UiDispatchContext*, UINT, WPARAM, LPARAM,
                                   const UiControlRecord*, const void*);
INT_PTR dlg_BannerPathHandler(UiDispatchContext*, UINT, WPARAM, LPARAM, const UiControlRecord*,
                              const void*);

// Offers to switch setting to value before a dialog of that source opens:
// 1 when nothing is left to do or the switch was made, 0 on failure.
INT pg_OfferSourceSwitch(UiDispatchContext* context, const UiControlRecord* button, WORD setting,
                         INT combo, LONG value, INT message);

// The string of the feed text of group 20 for paper (8), orientation (7),
// feed (328) and binding (437); UI_ID_NONE when there is none.
INT pg_FeedTextId(LONG paper, LONG orientation, LONG feed, LONG binding, bool capability32);

// Shows or hides the banner path texts; false when a read failed.
bool dlg_BannerPathVisibility(UiDispatchContext* context, const UiControlRecord* record);
