// Settings from other driver versions brought to the current format: kept
// when nothing changed, converted value by value when an older format of
// the same model is found, replaced by the model's defaults when they
// belong to another model, a newer driver or an unknown format.
//
// A conversion never leaves half-converted output: when a step fails the
// output holds the model's defaults (UPG_DEFAULTS).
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
  WORD dmVersion;       // dmSpecVersion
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

// ---- Steps of the conversion ------------------------------------------

// Formats the conversion knows by name.
inline constexpr WORD UPG_DEVMODE_SAME_MODEL_FORMAT = 0x5003;  // oldest taken as it lies
inline constexpr WORD UPG_PRINTER_DATA_SAME_MODEL_FORMAT = 0x5000;

// Copies the standard part of old up to the smaller dmSize and its private
// part up to the smaller dmDriverExtra into output; output keeps its own
// dmSize, dmDriverExtra, format (257) and driver version (258). The bytes
// copied, or -1.
INT upg_CopyDevmodeParts(const SettingsBuffer* old, SettingsBuffer* output);
// Copies old up to the smaller block size and sets the current versions and
// size. The bytes copied, or -1.
INT upg_CopyPrinterDataPart(const UpgPrinterDataHeader* oldHeader, const PrinterData* old,
                            const UpgPrinterDataHeader* current, PrinterData* output);

// Same-model conversion: the old DEVMODE (of oldHeader's format, laid out
// as the current one) over the defaults, then the fix-ups. UPG_CONVERTED,
// UPG_DEFAULTS (something did not come over) or UPG_FAILED.
INT upg_ConvertDevmodeSameModel(SettingsBuffer* old, const UpgDevmodeHeader* oldHeader,
                                SettingsBuffer* output, LPCWSTR printerName, DescriptionDb* db);
INT upg_ConvertPrinterDataSameModel(const UpgPrinterDataHeader* oldHeader, PrinterData* old,
                                    const UpgPrinterDataHeader* current, PrinterData* output,
                                    DescriptionDb* db);

// Legacy DEVMODE of a format below 0x5003 into scratch (a whole
// SettingsBuffer): the defaults, the map of its format, the per-field and
// the extension rules (which store scratch's SettingsExtension with the
// printer). oldBytes is how much of old its size words say it has. 1 / 0.
BOOL upg_ConvertLegacyDevmodeAll(const SettingsBuffer* old, DWORD oldBytes, WORD format,
                                 SettingsBuffer* scratch, LPCWSTR printerName, DescriptionDb* db);
// Writes every row of the legacy map of format that applies to it. 1 / 0
// (a format in neither map, a row outside oldBytes, a refused write).
BOOL upg_ApplyLegacyMap(const SettingsBuffer* old, DWORD oldBytes, WORD format,
                        SettingsBuffer* target);
// The per-field rules of formats 0x100-0x4007. 1 / 0.
BOOL upg_ConvertLegacyDevmode(const SettingsBuffer* old, DWORD oldBytes, WORD format,
                              WORD modelFamily, SettingsBuffer* target, DescriptionDb* db);
// The extension rules; mode 1 reads the 0x100-0x4007 layout, mode 2 the
// 0x5000-0x5002 one. 1 / 0.
BOOL upg_ConvertLegacyExtension(const SettingsBuffer* old, DWORD oldBytes, WORD format, INT mode,
                                SettingsBuffer* target, LPCWSTR printerName);
// 454 and 455 of output from the old finishing flags. 1 / 0.
BOOL upg_DeriveSetting454(SettingsBuffer* old, SettingsBuffer* output);
BOOL upg_DeriveSetting455(SettingsBuffer* old, SettingsBuffer* output);
// Five settings of the printer's PrinterData block copied into output. 1 / 0.
BOOL upg_CopyPrinterSettings(LPCWSTR printerName, SettingsBuffer* output, DescriptionDb* db);

// Legacy PrinterData block of a format below 0x5000 into scratch. 1 / 0.
BOOL upg_ConvertLegacyPrinterData(const UpgPrinterDataHeader* oldHeader, const PrinterData* old,
                                  const UpgPrinterDataHeader* current, PrinterData* scratch,
                                  DescriptionDb* db);
// User paper slots from the 34-byte records of formats above 0x4005, and
// from the five slots of older formats. 1 / 0.
BOOL upg_ConvertUserPapers(const PrinterData* old, PrinterData* target);
BOOL upg_ConvertUserPapersOld(const PrinterData* old, PrinterData* target);
// 8205 of formats up to 0x3000 from the model family and 5125. 1 / 0.
BOOL upg_ConvertSetting8205(WORD modelFamily, PrinterData* target);

// The model family of a model code: its low four bits cleared.
inline WORD upg_ModelFamily(WORD modelCode) { return WORD(modelCode & 0xFFF0); }
