// Control side of the spooler: the check a host makes of an installed
// printer's stores before it relies on them.
#pragma once

#include <platform/win32.h>

#include <filesystem>
#include <string>

namespace ctl {

// The host file of an installed printer's stores (its settings and driver,
// "printer.reg", or its printer data, "data.reg") that the spooler cannot
// read because it is damaged; empty when both read (or the printer is not
// installed). The spooler refuses a damaged store as a whole: the printer
// then looks uninstalled or without data, so a host repairs it first.
VORN_API std::filesystem::path DamagedPrinterStore(const std::u16string& name);

}  // namespace ctl
