// The driver's exports: the Drv* functions GDI calls, each checking its
// device context and passing GDI's arguments on to the body that does the
// work.
#pragma once

#include <platform/win32.h>

// The table GDI gets: kPdevTableRows rows of {DDI index, export}.
const DRVFN* drv_FunctionTable();
