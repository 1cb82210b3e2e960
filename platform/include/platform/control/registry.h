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

// While one lives (on any thread of the process), each value store of the
// root is looked at on the disk once: its first read brings it up to the
// file, and later reads take that state without asking the file system
// again. A change this process makes goes through the writers' lock as
// always (made to what the last writer of any process committed) and is
// seen at once; another process's change is seen by the next hold, or at
// once outside any. A print holds one: its many reads of the printer's
// settings cost one read of each file, and prints at once on one root each
// see the stores as they were when they began, plus their own changes.
class VORN_API StoreSnapshot {
 public:
  StoreSnapshot();
  ~StoreSnapshot();
  StoreSnapshot(const StoreSnapshot&) = delete;
  StoreSnapshot& operator=(const StoreSnapshot&) = delete;
};

}  // namespace ctl
