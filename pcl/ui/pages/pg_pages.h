// The device sheet's pages that have code of their own: their control
// tables (the page list in ui_pages.cpp binds them to their templates) and
// the handlers of their controls, each with the engine's handler
// signature (context, message, wParam, lParam, control record, type data).
#pragma once

#include <platform/win32.h>

#include "sheet/ui_dispatch.h"
#include "sheet/ui_tables.h"

#include <string>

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

// --- Configuration page (templates 501 and 3580, group 3520; pg_config.cpp) ----

extern const UiControlRecord pg_ConfigPageControls[];
extern const DWORD pg_ConfigPageControlCount;
extern const UiHelpPair pg_ConfigPageHelp[];
extern const UiControlRecord pg_ConfigAltPageControls[];
extern const DWORD pg_ConfigAltPageControlCount;
extern const UiHelpPair pg_ConfigAltPageHelp[];
extern const UiControlRecord pg_UserSettingsControls[];
extern const DWORD pg_UserSettingsControlCount;
extern const UiHelpPair pg_UserSettingsHelp[];

// The job owner the login gives: the Windows user name, or the placeholder
// name when it holds a character the owner field does not take, cut to
// byteLimit ANSI bytes without splitting a character.
std::u16string pg_DefaultJobOwnerText(INT byteLimit);
// True when the OK of the owner dialog needs a name and the name edit is
// empty (no print-time prompt of the current account mode asks for it).
bool pg_JobOwnerRequired(UiDispatchContext* context);
// Where the job owner comes from (combo 1061) on the page and in the dialog.
INT_PTR pg_JobOwnerSourceHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiControlRecord* record,
                                 const void* typeData);
INT_PTR dlg_JobOwnerSourceHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiControlRecord* record,
                                  const void* typeData);
// The owner's name (edit 1343) and password (edit 1347) for the source.
INT_PTR pg_JobOwnerNameHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                               LPARAM lParam, const UiControlRecord* record,
                               const void* typeData);
INT_PTR pg_JobOwnerPasswordHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiControlRecord* record,
                                   const void* typeData);
// Restore defaults: the whole group with the printer's rights, the user's
// own job owner without them.
INT_PTR pg_ConfigDefaultsHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const UiControlRecord* record,
                                 const void* typeData);
// Without the printer's rights and the account mode off, the owner
// dialog's controls are shown disabled.
INT_PTR dlg_UserSettingsStateHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const UiControlRecord* record,
                                     const void* typeData);
// The settings lock (check box 3476): the toggle holds only when the lock's
// password is typed in dialog 538.
INT_PTR pg_SettingsLockHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                               LPARAM lParam, const UiControlRecord* record, const void* typeData);
// Dialog 538; its parameter is the check box's dispatch context. Ends with
// IDOK when the typed password is the stored one, IDCANCEL when cancelled.
INT_PTR CALLBACK dlg_SettingsLockPasswordProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam);
