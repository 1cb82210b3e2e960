// The control side of the platform layer: what Windows would supply, set by
// hosts and tests. Driver code never includes this header.
#pragma once

#include <platform/win32.h>

#include <string>

namespace ctl {

// Brings the whole process state of the platform back to its start: the
// system root named by VORN_SYSROOT (or the given folder), and every setting
// of the control side at its default.
VORN_API void Reset(const std::string& system_root = {});

// The folder that holds the system root now.
VORN_API std::string SystemRoot();

}  // namespace ctl

// Each area of the layer keeps its control functions in a header of its own.
#include <platform/control/sysinfo.h>
#include <platform/control/threads.h>
#include <platform/control/msgbox.h>
#include <platform/control/dialogs.h>
#include <platform/control/ui.h>
#include <platform/control/modules.h>
#include <platform/control/files.h>
#include <platform/control/registry.h>
#include <platform/control/spool.h>
#include <platform/control/gdi.h>
#include <platform/control/com.h>
