// Control side of the spooler: the check a host makes of an installed
// printer's stores before it relies on them.
#pragma once

#include <platform/win32.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ctl {

// The host file of an installed printer's stores (its settings and driver,
// "printer.reg", or its printer data, "data.reg") that the spooler cannot
// read because it is damaged; empty when both read (or the printer is not
// installed). The spooler refuses a damaged store as a whole: the printer
// then looks uninstalled or without data, so a host repairs it first.
VORN_API std::filesystem::path DamagedPrinterStore(const std::u16string& name);

// The host files of an installed printer's stores that are there now
// ("printer.reg", then "data.reg" once the printer has data); empty when
// the printer is not installed. A host that recorded them can tell a store
// taken away, which the spooler reads as one never written.
VORN_API std::vector<std::filesystem::path> PrinterStoreFiles(const std::u16string& name);

}  // namespace ctl
