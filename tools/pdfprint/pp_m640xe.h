// The M640xe as the print command names it, in one table: the printers it
// installs with their drivers' names and files, the language monitor and
// the status monitor's key they are bound by, the model a printer's
// device ID names, and the paper and tray names a person types with the
// values the model's description gives them. The drivers themselves read
// the model's data (models/m640xe) and their own model tables;
// docs/models.md says where a model lives and what a second one would add.
#pragma once

#include <platform/win32.h>

#include <span>

// A paper the options offer.
struct ModelPaper {
  const char* name;      // as a person types it (--paper)
  short code;            // the description's paper code, the DEVMODE's dmPaperSize
  const char16_t* form;  // the spooler's form of that size
};

// A paper source the options offer.
struct ModelTray {
  // As a person types it (--tray), and the PostScript printer's source of
  // the same name, spaces and case aside ("Tray 1").
  const char* name;
  short source;  // the PCL XL driver's paper source, the DEVMODE's dmDefaultSource
};

struct PrinterModel {
  const char* name;           // as a person reads it
  const char* product;        // as the device ID's model and the printer-function module name it
  const char16_t* shortName;  // the model as its default settings are filled for it
  // The PCL XL printer: the name it is installed under, its driver's name,
  // the description and its companion, and the description's string
  // library (the module built, and the file installed).
  const char16_t* pclPrinter;
  const char16_t* pclDriver;
  const char* description;
  const char* companion;
  const char* stringsModule;
  const char16_t* stringsFile;
  // The PostScript printer: the name it is installed under, its PPD as
  // built and as installed.
  const char16_t* psPrinter;
  const char* ppd;
  const char16_t* installedPpd;
  // The language monitor both drivers name, and the status monitor's key
  // of the printers it serves.
  const char16_t* monitor;
  const char16_t* statusKey;
  std::span<const ModelPaper> papers;
  std::span<const ModelTray> trays;
};

inline constexpr ModelPaper kM640xePapers[] = {
    {"letter", DMPAPER_LETTER, u"Letter"}, {"legal", DMPAPER_LEGAL, u"Legal"},
    {"executive", DMPAPER_EXECUTIVE, u"Executive"}, {"a4", DMPAPER_A4, u"A4"},
    {"a5", DMPAPER_A5, u"A5"}, {"b5", DMPAPER_B5, u"B5 (JIS)"},
};

inline constexpr ModelTray kM640xeTrays[] = {
    {"auto", DMBIN_AUTO}, {"tray1", DMBIN_UPPER}, {"tray2", DMBIN_MIDDLE}, {"bypass", DMBIN_MANUAL},
};

inline constexpr PrinterModel kM640xe = {
    .name = "Vorn Color Laser M640xe",
    .product = "Color Laser M640xe",
    .shortName = u"M640xe",
    .pclPrinter = u"Vorn Color Laser M640xe PCL XL",
    .pclDriver = u"Vorn Color Laser M640xe PCL6",
    .description = "M640XE.DDD",
    .companion = "M640XE.DDC",
    .stringsModule = "m640xers",
    .stringsFile = u"m640xers.dll",
    .psPrinter = u"Vorn Color Laser M640xe PS",
    .ppd = "M640XE.PPD",
    .installedPpd = u"QVM640XE.PPD",
    .monitor = u"Status Monitor Language Monitor for Vorn Color Laser M640xe",
    .statusKey =
        u"Software\\Vorn\\Status Monitor\\Printers\\Color Laser M640xe PCL6\\Status Variables",
    .papers = kM640xePapers,
    .trays = kM640xeTrays,
};

// The model's paper of `code`, or null.
inline const ModelPaper* pp_ModelPaper(short code) {
  for (const ModelPaper& paper : kM640xe.papers)
    if (paper.code == code) return &paper;
  return nullptr;
}

// The model's tray of `source`, or null.
inline const ModelTray* pp_ModelTray(short source) {
  for (const ModelTray& tray : kM640xe.trays)
    if (tray.source == source) return &tray;
  return nullptr;
}
