// The printer's installed options as a print knows them: stated with
// --installed, or reported over SNMP by the printer at --port (the device
// query the printers' device pages make through the device-query
// library), and kept on the printer the job is made with, in the form its
// driver keeps them, before the job's settings are made.
#pragma once

#include "pp_options.h"
#include "pp_port.h"

#include <optional>
#include <string>

// What a printer has, as far as it is known; an option not known keeps
// what the printer's data holds.
struct InstalledOptions {
  // Input trays, Tray 1 and the bypass tray among them: a third is the
  // optional paper tray (Tray 2), a fourth and a fifth more trays of it.
  std::optional<int> inputTrays;
  std::optional<bool> hardDisk;
  std::optional<bool> ramDisk;
  std::optional<bool> duplexUnit;
  std::optional<int> memoryMegabytes;
};

// The printer's input trays beyond the optional tray's: Tray 1 and the
// bypass tray.
inline constexpr int kOwnInputTrays = 2;

// What --installed states; nothing known without it.
InstalledOptions pp_StatedInstalledOptions(const PrintOptions& options);

// What the printer that answered `answer` reports of its installed options
// over SNMP, through the device-query library installed on the system
// root; nothing known when it does not answer as the model, or cannot be
// asked.
InstalledOptions pp_ReportedInstalledOptions(const PortAnswer& answer);

// Keeps `installed` in the printer data of the command's printer of
// `driver`, as its device page keeps them (the PCL XL driver's installable
// options, the PostScript printer's installed features), so that the
// driver's checks and the job read them; what is not known stays as it
// is. Answers an error line, or empty.
std::string pp_KeepInstalledOptions(PrintDriver driver, const InstalledOptions& installed);
