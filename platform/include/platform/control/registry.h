// Control side of the registry.
#pragma once

#include <platform/win32.h>

#include <cstdint>
#include <filesystem>

namespace ctl {

// Host file that holds a predefined key (HKEY_LOCAL_MACHINE and
// HKEY_CLASSES_ROOT share one, HKEY_USERS and HKEY_CURRENT_USER the other);
// empty for any other handle. The file is plain text a person can read.
VORN_API std::filesystem::path RegistryFile(HKEY predefined_key);

// Makes the value stores (registry, printer data, forms) see file times
// only to whole multiples of this many nanoseconds, as on kernels and file
// systems that stamp them per clock tick; 0 (the state after a reset) takes
// them as they are.
VORN_API void SetStoreTimeResolution(std::int64_t nanoseconds);

}  // namespace ctl
