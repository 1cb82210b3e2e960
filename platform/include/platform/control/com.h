// Control side of COM: registering in-process servers as an installer would,
// and seeing which ones COM keeps loaded.
#pragma once

#include <platform/win32.h>

#include <string>

namespace ctl {

// Writes HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 with the module's
// Windows path and the apartment threading model. ERROR_SUCCESS or the
// registry's error.
VORN_API DWORD RegisterInprocServer(REFCLSID clsid, const std::u16string& module_path);

// How many in-process servers COM holds loaded now.
VORN_API size_t LoadedComServers();

}  // namespace ctl
