// Control side of the registry.
#pragma once

#include <platform/win32.h>

#include <filesystem>

namespace ctl {

// Host file that holds a predefined key (HKEY_LOCAL_MACHINE and
// HKEY_CLASSES_ROOT share one, HKEY_USERS and HKEY_CURRENT_USER the other);
// empty for any other handle. The file is plain text a person can read.
VORN_API std::filesystem::path RegistryFile(HKEY predefined_key);

}  // namespace ctl
