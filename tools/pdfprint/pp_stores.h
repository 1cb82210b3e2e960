// The stores the command keeps on the system root besides its printers'
// own (which the install check looks at, pp_printer.h): the registry's
// hives (the language monitor's and the status monitor's settings, the
// community kept with --snmp-community, the PostScript plug-ins'
// classes), the spooler's forms, and the stores of the printer of a port.
// Store commits do not wait for the disk: a power loss can leave one
// emptied, cut or with a byte changed, which the platform then refuses as
// a whole, and every print that needs it fails. Each is checked before a
// print, and a damaged one named and put right.
#pragma once

#include <string>
#include <vector>

// Checks the system root's stores and, when `portPrinter` is named, that
// printer's own. A damaged store of the root is rewritten with what can
// still be read of it, and the command's printers are installed again at
// their next print (what their installation wrote there may be lost); a
// damaged store of the port's printer takes that printer away, and the
// print adds it again. Each gives one line in `said`. Answers the line of
// a store that cannot be put right, or empty.
std::string pp_RepairStores(const std::u16string& portPrinter, std::vector<std::string>& said);
