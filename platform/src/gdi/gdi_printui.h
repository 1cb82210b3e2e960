// The spooler's calls into a printer's user-interface library.
#pragma once

#include <string>

namespace plat::gdi {

// Tells the printer's user-interface library that the printer was just
// installed: DrvPrinterEvent(PRINTER_EVENT_INITIALIZE), as the spooler does
// on add. A library that is missing or lacks the export is passed over; the
// answer of the event does not undo the installation.
void SendPrinterInitialize(const std::u16string& printer_name);

}  // namespace plat::gdi
