// Control side of the spooler and the registry: the check a host makes of
// the system root's stores (an installed printer's, the registry's, the
// forms') before it relies on them, and their repair.
#pragma once

#include <platform/win32.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ctl {

// The host file of an installed printer's stores (its settings and driver,
// "printer.reg", or its printer data, "data.reg") that the spooler cannot
// read because it is damaged (not one the system would not let be read for
// now); empty when both read (or the printer is not installed). The
// spooler refuses a damaged store as a whole: the printer then looks
// uninstalled or without data, so a host repairs it first.
VORN_API std::filesystem::path DamagedPrinterStore(const std::u16string& name);

// The host files of an installed printer's stores that are there now
// ("printer.reg", then "data.reg" once the printer has data); empty when
// the printer is not installed. A host that recorded them can tell a store
// taken away, which the spooler reads as one never written.
VORN_API std::vector<std::filesystem::path> PrinterStoreFiles(const std::u16string& name);

// The host files of the system root's stores that are no printer's own:
// the registry's two hives and the spooler's forms, those there now
// (whatever stands in a store's place: CheckStore tells).
VORN_API std::vector<std::filesystem::path> RootStoreFiles();

// Whether a store file holds what no commit wrote whole (emptied, cut,
// bytes changed), so that every read and write of it is refused with
// ERROR_BADDB. False for a sound file, a missing one, and one the system
// would not let be read (too many open files, no permission): that says
// nothing of the file.
VORN_API bool StoreDamaged(const std::filesystem::path& file);

// What a store file is to the spooler and the registry: ERROR_SUCCESS (it
// reads, or is not there), ERROR_BADDB (damaged, as StoreDamaged), or the
// Windows error of what the system refused of it (a folder or a special
// file in its place, no permission, a limit of the process), the refusal
// noted (HostRefusalSince). Nothing is written.
VORN_API DWORD CheckStore(const std::filesystem::path& file);

// A value a repair left out: the key it stood in and its name, each as far
// as its line read (empty when it did not).
struct SalvagedValue {
  std::u16string key;
  std::u16string name;
};

// Rewrites a damaged store file with what can still be read of it: every
// key and value line that reads whole and that its seal still vouches for
// (a line cut short at its end, values below a key line that does not
// read, and a value line a changed byte reached are lost, and named in
// `left_out`), forced onto the disk. Answers ERROR_SUCCESS (a sound file is
// left as it is) or the error of the write.
VORN_API DWORD SalvageStore(const std::filesystem::path& file,
                            std::vector<SalvagedValue>* left_out = nullptr);

}  // namespace ctl
