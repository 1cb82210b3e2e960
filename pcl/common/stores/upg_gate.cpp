// The version gate of stored settings: this driver's own DEVMODE or
// PrinterData block of the current format is taken as it is; one of an
// older driver of the same model is converted; anything else (another
// model, a newer driver, another format of this driver) is replaced by the
// model's defaults.
#include "stores/upg.h"

#include "settings/cat.h"
#include "ddmid.h"
#include "description/dm.h"
#include "stores/upg_internal.h"

#include <platform/ascii.h>

#include <cstring>

namespace {

// Compares the version words stored in a block with those in the model's catalogue defaults and
// picks one of three results: a plain copy, a conversion or the defaults. Both converters first
// read the two headers, then rule out foreign and newer blocks, then handle an equal driver
// version, so only older drivers of the same model reach the conversion. That part works on a
// private copy of the input; formats below the same-model threshold are first brought into a
// scratch buffer, which then takes the same path as the newer formats. A failed conversion falls
// back to the defaults.
constexpr WORD kSmallestDriverExtra = 69;
constexpr DWORD kModelNameChars = 32;
constexpr WORD kCurrentModel115 = 115;

// The callers pass one of settings and printerData and null for the other. The value is cut to its
// low 16 bits.
bool ReadWord(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, WORD* word) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  if (dm_GetValue(ddmid, settings, printerData, &type, &size, &value) != DMA_STATUS_OK)
    return false;
  *word = static_cast<WORD>(cat_ValueToUInt(type, &value));
  return true;
}

// The catalogue default of ddmid as a number; a setting the description
// gives no default counts as 0.
bool DefaultWord(DescriptionDb* db, WORD ddmid, WORD* word) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  const INT answer = cat_GetDefaultById(db, ddmid, &type, &size, &value);
  if (answer == 2) {
    *word = 0;
    return true;
  }
  // Answer 1 is the only one that delivers a value, and that value must be released, after the
  // number has been taken out of it.
  if (answer != 1) return false;
  *word = static_cast<WORD>(cat_ValueToUInt(type, &value));
  cat_FreeDefaultById(ddmid, &value, type);
  return true;
}

// Stops after 32 characters so that the terminator still fits into the 33rd. A null text gives an
// empty name.
void CopyName(LPCWSTR text, WCHAR (&target)[33]) {
  DWORD i = 0;
  for (; text != nullptr && i < kModelNameChars && text[i] != 0; ++i) target[i] = text[i];
  target[i] = 0;
}

// Ignores the case of ASCII letters. Two names that agree in their first 32 characters count as
// the same, and so do two empty ones.
bool SameName(const WCHAR* a, const WCHAR* b) {
  for (DWORD i = 0; i < kModelNameChars; ++i) {
    if (plat::AsciiUpper(a[i]) != plat::AsciiUpper(b[i])) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

INT DevmodeDefaults(SettingsBuffer* output, LPCWSTR printerName, DescriptionDb* db) {
  auto* scratch = static_cast<SettingsBuffer*>(GlobalAlloc(GPTR, sizeof(SettingsBuffer)));
  if (scratch == nullptr) return UPG_FAILED;
  const BOOL filled = cat_FillDefaults(db, scratch, nullptr, printerName);
  // Only the DEVMODE bytes are replaced; when filling fails, output keeps what it had.
  if (filled) std::memcpy(output, scratch, SETTINGS_DEVMODE_SIZE);
  GlobalFree(scratch);
  return filled ? UPG_DEFAULTS : UPG_FAILED;
}

INT PrinterDataDefaults(PrinterData* output, DescriptionDb* db) {
  auto* scratch = static_cast<PrinterData*>(GlobalAlloc(GPTR, sizeof(PrinterData)));
  if (scratch == nullptr) return UPG_FAILED;
  // This path receives no printer name, so a fixed one is passed.
  const BOOL filled = cat_FillDefaults(db, nullptr, scratch, u"DummyName");
  if (filled) std::memcpy(output, scratch, sizeof(PrinterData));
  GlobalFree(scratch);
  return filled ? UPG_DEFAULTS : UPG_FAILED;
}

}  // namespace

BOOL upg_ReadDevmodeHeader(DescriptionDb* db, SettingsBuffer* old, UpgDevmodeHeader* oldHeader,
                           UpgDevmodeHeader* current) {
  if (old == nullptr || oldHeader == nullptr || current == nullptr) return FALSE;
  *oldHeader = UpgDevmodeHeader{};
  *current = UpgDevmodeHeader{};
  // The chain stops at the first failed read. The fields after it then stay 0 from the clearing
  // above, and the function returns FALSE.
  const bool read =
      ReadWord(DDMID_DEVMODE_SIZE, old, nullptr, &oldHeader->size) &&
      ReadWord(DDMID_DM_VERSION, old, nullptr, &oldHeader->dmVersion) &&
      ReadWord(DDMID_DRIVER_EXTRA, old, nullptr, &oldHeader->driverExtra) &&
      ReadWord(DDMID_PRIVATE_FORMAT, old, nullptr, &oldHeader->format) &&
      ReadWord(DDMID_PRIVATE_DRIVER_VERSION, old, nullptr, &oldHeader->driverVersion) &&
      DefaultWord(db, DDMID_DEVMODE_SIZE, &current->size) &&
      DefaultWord(db, DDMID_DM_VERSION, &current->dmVersion) &&
      DefaultWord(db, DDMID_DRIVER_EXTRA, &current->driverExtra) &&
      DefaultWord(db, DDMID_PRIVATE_FORMAT, &current->format) &&
      DefaultWord(db, DDMID_PRIVATE_DRIVER_VERSION, &current->driverVersion);
  if (!read) return FALSE;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG name = 0;
  // Unlike the numbers above, a model name without a default is a failure, because the name
  // decides whether the DEVMODE belongs to this model.
  if (cat_GetDefaultById(db, DDMID_MODEL_NAME, &type, &size, &name) != 1) return FALSE;
  // Copied before the catalogue's value is released in the next step.
  CopyName(reinterpret_cast<LPCWSTR>(name), current->modelName);
  cat_FreeDefaultById(DDMID_MODEL_NAME, &name, type);
  // The old name lies right after a private header that follows the old
  // dmSize; only a DEVMODE of this driver's size has it where it is read.
  if (oldHeader->size == current->size) {
    ULONGLONG oldName = 0;
    if (dm_GetValue(DDMID_MODEL_NAME, old, nullptr, &type, &size, &oldName) != DMA_STATUS_OK)
      return FALSE;
    CopyName(reinterpret_cast<LPCWSTR>(oldName), oldHeader->modelName);
  }
  // With differing sizes the old name is still empty here. upg_ConvertDevmode compares the sizes
  // before the names, so it rejects such a DEVMODE anyway.
  return TRUE;
}

BOOL upg_ReadPrinterDataHeader(DescriptionDb* db, PrinterData* old, UpgPrinterDataHeader* oldHeader,
                               UpgPrinterDataHeader* current) {
  if (old == nullptr || oldHeader == nullptr || current == nullptr) return FALSE;
  *oldHeader = UpgPrinterDataHeader{};
  *current = UpgPrinterDataHeader{};
  return ReadWord(DDMID_PRINTER_DATA_DRIVER_VERSION, nullptr, old, &oldHeader->driverVersion) &&
                 ReadWord(DDMID_PRINTER_DATA_FORMAT, nullptr, old, &oldHeader->format) &&
                 ReadWord(DDMID_PRINTER_DATA_SIZE, nullptr, old, &oldHeader->blockSize) &&
                 ReadWord(DDMID_MODEL_CODE, nullptr, old, &oldHeader->modelCode) &&
                 DefaultWord(db, DDMID_PRINTER_DATA_DRIVER_VERSION, &current->driverVersion) &&
                 DefaultWord(db, DDMID_PRINTER_DATA_FORMAT, &current->format) &&
                 DefaultWord(db, DDMID_PRINTER_DATA_SIZE, &current->blockSize) &&
                 DefaultWord(db, DDMID_MODEL_CODE, &current->modelCode)
             ? TRUE
             : FALSE;
}

INT upg_ConvertDevmode(SettingsBuffer* old, SettingsBuffer* output, LPCWSTR printerName,
                       DescriptionDb* db) {
  if (old == nullptr || output == nullptr) return UPG_FAILED;
  UpgDevmodeHeader was{};
  UpgDevmodeHeader now{};
  // A private part shorter than 69 bytes is treated like an unreadable header.
  if (!upg_ReadDevmodeHeader(db, old, &was, &now) || was.driverExtra < kSmallestDriverExtra) {
    return DevmodeDefaults(output, printerName, db);
  }
  if (was.size != now.size || was.dmVersion != now.dmVersion ||
      !SameName(was.modelName, now.modelName) || was.driverVersion > now.driverVersion) {
    return DevmodeDefaults(output, printerName, db);
  }
  if (was.driverVersion == now.driverVersion) {
    // With equal driver versions a different format is not converted, not even a lower one.
    if (was.format != now.format) return DevmodeDefaults(output, printerName, db);
    // Copies the DEVMODE bytes only. Nothing needs to move when the caller converts in place, and
    // memmove also allows for buffers that overlap.
    if (output != old) std::memmove(output, old, SETTINGS_DEVMODE_SIZE);
    return UPG_COPIED;
  }
  // An older driver of this model. The old DEVMODE is worked on in a copy
  // of its own, so that output may be the very buffer it came in.
  auto copy = upg::Allocate<SettingsBuffer>();
  if (copy == nullptr) return DevmodeDefaults(output, printerName, db);
  *copy = *old;
  // Stays UPG_FAILED when the scratch buffer or the legacy step fails, which leads to the defaults
  // at the end.
  INT result = UPG_FAILED;
  // Format 0x5003 and above goes straight to the same-model step; 0x5002 takes the legacy step
  // first.
  if (was.format >= UPG_DEVMODE_SAME_MODEL_FORMAT) {
    result = upg_ConvertDevmodeSameModel(copy.get(), &was, output, printerName, db);
  } else {
    // What the old DEVMODE says it holds, never more than came in.
    const DWORD oldBytes = DWORD(was.size) + was.driverExtra;
    auto scratch = upg::Allocate<SettingsBuffer>();
    // The scratch DEVMODE starts from the current defaults, so it is described by the current
    // sizes. Only its format is set to 0x5003, low enough for the same-model step to derive 454
    // and 455 as well.
    UpgDevmodeHeader converted = now;
    converted.format = UPG_DEVMODE_SAME_MODEL_FORMAT;
    if (scratch != nullptr && upg_ConvertLegacyDevmodeAll(copy.get(), oldBytes, was.format,
                                                          scratch.get(), printerName, db)) {
      result = upg_ConvertDevmodeSameModel(scratch.get(), &converted, output, printerName, db);
    }
  }
  // UPG_DEFAULTS passes through unchanged, since output already holds the defaults then.
  return result == UPG_FAILED ? DevmodeDefaults(output, printerName, db) : result;
}

INT upg_ConvertPrinterData(PrinterData* old, PrinterData* output, DescriptionDb* db) {
  if (old == nullptr || output == nullptr || db == nullptr) return UPG_FAILED;
  UpgPrinterDataHeader was{};
  UpgPrinterDataHeader now{};
  if (!upg_ReadPrinterDataHeader(db, old, &was, &now)) return PrinterDataDefaults(output, db);
  // Blocks of these formats carry no model code of their own.
  if (was.format < 0x4003 || (was.format == 0x4005 && now.modelCode == kCurrentModel115)) {
    // Taking over the current code lets the block pass the model check below. Format 0x4002 gets
    // this for every model, 0x4003 for none, and 0x4005 only when the current code is 115.
    was.modelCode = now.modelCode;
  }
  // The block size plays no part in this decision; it is only handed on in the headers.
  if (was.modelCode != now.modelCode || was.driverVersion > now.driverVersion) {
    return PrinterDataDefaults(output, db);
  }
  if (was.driverVersion == now.driverVersion) {
    if (was.format != now.format) return PrinterDataDefaults(output, db);
    if (output != old) std::memmove(output, old, sizeof(PrinterData));
    return UPG_COPIED;
  }
  auto copy = upg::Allocate<PrinterData>();
  // As for the DEVMODE, output may be the buffer that old came in, so the input is saved before
  // anything is written.
  if (copy == nullptr) return PrinterDataDefaults(output, db);
  *copy = *old;
  INT result = UPG_FAILED;
  if (was.format >= UPG_PRINTER_DATA_SAME_MODEL_FORMAT) {
    result = upg_ConvertPrinterDataSameModel(&was, copy.get(), &now, output, db);
  } else {
    auto scratch = upg::Allocate<PrinterData>();
    // The same-model step must see the scratch block as a current one in size and model, with
    // 0x5000 as its format.
    UpgPrinterDataHeader converted = now;
    converted.format = UPG_PRINTER_DATA_SAME_MODEL_FORMAT;
    if (scratch != nullptr &&
        upg_ConvertLegacyPrinterData(&was, copy.get(), &now, scratch.get(), db)) {
      result = upg_ConvertPrinterDataSameModel(&converted, scratch.get(), &now, output, db);
    }
  }
  return result == UPG_FAILED ? PrinterDataDefaults(output, db) : result;
}
