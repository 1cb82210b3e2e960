// The device sheet's pages that have code of their own: their control
// tables (the page list in ui_pages.cpp binds them to their templates) and
// the handlers of their controls, each with the engine's handler
// signature (context, message, wParam, lParam, control record, type data).
#pragma once

#include <platform/win32.h>

#include "ui_dispatch.h"
#include "ui_tables.h"

// --- Installable options page (template 503, pg_options.cpp) -----------------

extern const UiControlRecord pg_OptionsPageControls[];
extern const DWORD pg_OptionsPageControlCount;
extern const UiHelpPair pg_OptionsPageHelp[];
extern const INT pg_OptionsPageDisabled[];  // ended by UI_ID_NONE

// The value combo edits the option picked in the list.
INT_PTR pg_OptionValueComboHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiControlRecord* record,
                                   const void* typeData);
// Activation picks the first tray that is neither disabled nor hidden.
INT_PTR pg_TraySelectionHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record,
                                const void* typeData);
// Paper, orientation and media type of the selected tray.
INT_PTR pg_TraySettingComboHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiControlRecord* record,
                                   const void* typeData);
// The name of a custom media type (types 13 to 17).
INT_PTR pg_CustomMediaNameHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiControlRecord* record,
                                  const void* typeData);
// The printer's network address found last; emptied when an installed
// option changes.
INT_PTR pg_DeviceAddressHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiControlRecord* record,
                                const void* typeData);
// Asks the printer for its configuration and stores the answers; a printer
// that does not answer as it should changes nothing and is reported.
INT_PTR pg_FetchDeviceInfoHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiControlRecord* record,
                                  const void* typeData);
