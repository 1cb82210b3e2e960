// Settings from other driver versions brought to the current format: kept
// when nothing changed, replaced by the model's defaults otherwise.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

struct DescriptionDb;

// Results of both conversions.
inline constexpr INT UPG_CONVERTED = 0;  // converted from an older format
inline constexpr INT UPG_COPIED = 1;     // same version and format, unchanged
inline constexpr INT UPG_DEFAULTS = 2;   // replaced by the model's defaults
inline constexpr INT UPG_FAILED = -1;    // not even the defaults could be built

// The version words of a DEVMODE.
struct UpgDevmodeHeader {
  WORD size;            // dmSize
  WORD specVersion;     // dmSpecVersion
  WORD driverExtra;     // dmDriverExtra
  WORD format;          // private-part format (257)
  WORD driverVersion;   // 258
  WCHAR modelName[33];  // 259, at most 32 characters
};

// The version words of a PrinterData block.
struct UpgPrinterDataHeader {
  WORD driverVersion;  // 8203
  WORD format;         // 8204
  WORD blockSize;      // 8202
  WORD modelCode;      // 5137
};

// Reads the version words of old and the current ones of the printer's
// model (its catalogue defaults). The old model name is read only once the
// old dmSize is known to be this driver's. 1, or 0 when a read fails.
BOOL upg_ReadDevmodeHeader(DescriptionDb* db, SettingsBuffer* old, UpgDevmodeHeader* oldHeader,
                           UpgDevmodeHeader* current);
BOOL upg_ReadPrinterDataHeader(DescriptionDb* db, PrinterData* old, UpgPrinterDataHeader* oldHeader,
                               UpgPrinterDataHeader* current);

// Brings the DEVMODE part of old into output (its 1532 bytes only).
// printerName is the device name of defaults. UPG_*.
INT upg_ConvertDevmode(SettingsBuffer* old, SettingsBuffer* output, LPCWSTR printerName,
                       DescriptionDb* db);

// Brings the 4472-byte PrinterData block old into output. UPG_*; null
// arguments give UPG_FAILED.
INT upg_ConvertPrinterData(PrinterData* old, PrinterData* output, DescriptionDb* db);
