// A DEVMODE of an older driver of the same model, laid out as the current
// one: taken over the model's defaults, then fixed up where later drivers
// changed a meaning.
#include "stores/upg.h"

#include "settings/cat.h"
#include "ddmid.h"
#include "stores/pds.h"
#include "stores/upg_internal.h"

namespace {

// Builds a current DEVMODE from an older one in layers: the model's defaults first, the old bytes
// over them, then single settings corrected. upg_ConvertDevmodeSameModel runs these steps in that
// order, and the other functions each do one of them. The corrections read the old DEVMODE and
// write the output, so old must stay intact until the last one is done. A step that fails may
// leave the output partly changed; the conversion then fills it with the defaults again.
constexpr WORD kFamily20 = 0x20;
// Setting 454 and 455 are derived from two finishing flags each.
constexpr WORD kSetting455 = 455;
constexpr WORD kSetting456 = 456;
// The order matters: the first flag contributes 1 to the derived value and the second contributes
// 2.
constexpr WORD kFlags454[2] = {1308, 1311};
constexpr WORD kFlags455[2] = {1306, 1309};
// Formats 0x5003 and 0x5004 get the derived settings; from 0x5005 on, the copied values stand.
constexpr WORD kLastFormatWithoutDerived = 0x5004;

// PrinterData setting -> DEVMODE setting, copied from the printer's block.
struct PrinterSettingCopy {
  WORD from;
  WORD to;
};
// The first number is read from the PrinterData block, the second is written to the DEVMODE.
constexpr PrinterSettingCopy kPrinterSettings[] = {{5651, kSetting456},
                                                   {5652, DDMID_SOURCE_MIRRORING},
                                                   {5649, DDMID_EXTENSION_XL_CLASS},
                                                   {5648, DDMID_SEND_JOB_HEADERS},
                                                   {5650, DDMID_SKIP_BLANK_PAGES}};

// The defaults are built in a whole SettingsBuffer of their own, and only the DEVMODE bytes are
// taken over. What follows them in output stays, and output is untouched when the filling fails.
bool DevmodeDefaults(SettingsBuffer* output, LPCWSTR printerName, DescriptionDb* db) {
  auto scratch = upg::Allocate<SettingsBuffer>();
  if (scratch == nullptr || !cat_FillDefaults(db, scratch.get(), nullptr, printerName))
    return false;
  std::memcpy(output, scratch.get(), SETTINGS_DEVMODE_SIZE);
  return true;
}

// (first flag = 1 ? 1 : 0) + (second flag = 1 ? 2 : 0), as a byte.
bool Derive(SettingsBuffer* old, SettingsBuffer* output, WORD ddmid, const WORD (&flags)[2]) {
  if (old == nullptr || output == nullptr) return false;
  ULONGLONG first = 0, second = 0;
  if (!upg::GetNumber(flags[0], old, nullptr, &first) ||
      !upg::GetNumber(flags[1], old, nullptr, &second)) {
    return false;
  }
  // Only the exact value 1 counts as set: flags 1 and 1 give 3, flags 0 and 1 give 2, and a flag
  // of 2 adds nothing.
  return upg::PutNumber(ddmid, output, nullptr, (first == 1 ? 1 : 0) + (second == 1 ? 2 : 0));
}

}  // namespace

INT upg_CopyDevmodeParts(const SettingsBuffer* old, SettingsBuffer* output) {
  if (old == nullptr || output == nullptr) return -1;
  const DWORD oldSize = old->dmPublic.dmSize;
  const DWORD oldExtra = old->dmPublic.dmDriverExtra;
  const WORD size = output->dmPublic.dmSize;
  const WORD extra = output->dmPublic.dmDriverExtra;
  ULONGLONG format = 0, driver = 0;
  SettingsBuffer* current = output;
  // Read before the copy, which overwrites both fields with the old driver's values.
  if (!upg::GetNumber(DDMID_PRIVATE_FORMAT, current, nullptr, &format) ||
      !upg::GetNumber(DDMID_PRIVATE_DRIVER_VERSION, current, nullptr, &driver)) {
    return -1;
  }
  const DWORD standard = oldSize < size ? oldSize : size;
  const DWORD privatePart = oldExtra < extra ? oldExtra : extra;
  // Neither part may reach past the buffers holding them.
  if (standard > sizeof(DEVMODEW) || oldSize + DWORD64(privatePart) > sizeof(SettingsBuffer) ||
      DWORD64(size) + privatePart > SETTINGS_DEVMODE_SIZE) {
    return -1;
  }
  const auto* from = reinterpret_cast<const BYTE*>(old);
  auto* to = reinterpret_cast<BYTE*>(output);
  std::memmove(to, from, standard);
  // Each private part starts at its own side's dmSize. With an old dmSize of 200 and a current one
  // of 220, the bytes move from offset 200 to 220 and the fields keep their places within the
  // private part.
  std::memmove(to + size, from + oldSize, privatePart);
  // The standard part brought the old sizes along. They are put back before 257 and 258 are
  // written, since those fields lie in the private part behind dmSize.
  output->dmPublic.dmSize = size;
  output->dmPublic.dmDriverExtra = extra;
  if (!upg::PutNumber(DDMID_PRIVATE_FORMAT, output, nullptr, format) ||
      !upg::PutNumber(DDMID_PRIVATE_DRIVER_VERSION, output, nullptr, driver)) {
    return -1;
  }
  return INT(standard + privatePart);
}

BOOL upg_DeriveSetting454(SettingsBuffer* old, SettingsBuffer* output) {
  return Derive(old, output, DDMID_BLACK_PRINTING, kFlags454) ? TRUE : FALSE;
}

BOOL upg_DeriveSetting455(SettingsBuffer* old, SettingsBuffer* output) {
  return Derive(old, output, kSetting455, kFlags455) ? TRUE : FALSE;
}

// Needs a printer that can be opened by name. A failure inside the loop leaves the earlier
// settings written, so the caller has to discard output on FALSE.
BOOL upg_CopyPrinterSettings(LPCWSTR printerName, SettingsBuffer* output, DescriptionDb* db) {
  if (output == nullptr || db == nullptr) return FALSE;
  upg::OwnedPrinter printer = upg::OpenForAdministration(printerName);
  auto block = upg::Allocate<PrinterData>();
  if (printer == nullptr || block == nullptr ||
      !pds_LoadPrinterData(printer.get(), block.get(), db)) {
    return FALSE;
  }
  for (const PrinterSettingCopy& copy : kPrinterSettings) {
    ULONGLONG value = 0;
    if (!upg::GetNumber(copy.from, nullptr, block.get(), &value) ||
        !upg::PutNumber(copy.to, output, nullptr, value)) {
      return FALSE;
    }
  }
  return TRUE;
}

INT upg_ConvertDevmodeSameModel(SettingsBuffer* old, const UpgDevmodeHeader* oldHeader,
                                SettingsBuffer* output, LPCWSTR printerName, DescriptionDb* db) {
  if (old == nullptr || oldHeader == nullptr || output == nullptr) return UPG_FAILED;
  if (!DevmodeDefaults(output, printerName, db)) return UPG_FAILED;
  const INT copied = upg_CopyDevmodeParts(old, output);
  // Fewer bytes than the old header announces means that part of the old DEVMODE had no room. With
  // 200 + 100 announced and space for 80 private bytes, 280 < 300 and the defaults are used.
  if (copied < 0 || DWORD(copied) < DWORD(oldHeader->size) + oldHeader->driverExtra) {
    return DevmodeDefaults(output, printerName, db) ? UPG_DEFAULTS : UPG_FAILED;
  }
  WORD modelCode = 0;
  {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    // Without a default the model code stays 0, which is not family 0x20, so the colour profile is
    // kept as copied.
    if (cat_GetDefaultById(db, DDMID_MODEL_CODE, &type, &size, &value) == 1) {
      modelCode = WORD(cat_ValueToUInt(type, &value));
      cat_FreeDefaultById(DDMID_MODEL_CODE, &value, type);
    }
  }
  bool fixed = true;
  if (upg_ModelFamily(modelCode) == kFamily20)
    fixed = cat_ResetToDefault(db, output, DDMID_COLOR_PROFILE, nullptr) != FALSE;
  ULONGLONG reduction = 0;
  // From here on a failed step skips all later ones, as each is tried only while fixed holds.
  fixed = fixed && upg::GetNumber(DDMID_IMAGE_REDUCTION_TARGET, old, nullptr, &reduction);
  if (fixed && reduction == 0)
    fixed = cat_ResetToDefault(db, output, DDMID_IMAGE_REDUCTION_TARGET, nullptr) != FALSE;
  // A legacy DEVMODE also passes here, because upg_ConvertDevmode labels its intermediate result
  // 0x5003.
  if (fixed && oldHeader->format <= kLastFormatWithoutDerived) {
    fixed = upg_DeriveSetting454(old, output) && upg_DeriveSetting455(old, output) &&
            upg_CopyPrinterSettings(printerName, output, db);
  }
  if (fixed) return UPG_CONVERTED;
  return DevmodeDefaults(output, printerName, db) ? UPG_DEFAULTS : UPG_FAILED;
}
