// The Win32 interfaces the drivers are written against. Driver code includes
// this header only; hosts and tests add <platform/control.h>.
#pragma once

#include <platform/win/types.h>
#include <platform/win/constants.h>
#include <platform/win/errors.h>
#include <platform/win/text.h>
#include <platform/win/codepage.h>
#include <platform/win/memory.h>
#include <platform/win/module.h>
#include <platform/win/resource.h>
#include <platform/win/version.h>
#include <platform/win/sysinfo.h>
#include <platform/win/msgbox.h>
#include <platform/win/sync.h>
#include <platform/win/thread.h>
#include <platform/win/file.h>
#include <platform/win/ini.h>
#include <platform/win/registry.h>
#include <platform/win/spool.h>
#include <platform/win/window.h>
#include <platform/win/dialog.h>
#include <platform/win/controls.h>
#include <platform/win/commctrl.h>
#include <platform/win/compstui.h>
#include <platform/win/commdlg.h>
#include <platform/win/process.h>
#include <platform/win/ddi.h>
#include <platform/win/gdi.h>
#include <platform/win/com.h>
