// PrinterData blocks of older drivers of the same model: blocks of the
// current layout copied over the defaults, older layouts moved slot by slot.
#include "stores/upg.h"

#include "settings/cat.h"
#include "description/ddd_db.h"
#include "ddmid.h"
#include "stores/upg_internal.h"

namespace {

// A slot holds width, height and a 30-byte name, which makes 34 bytes; ten slots end at 1948.
constexpr DWORD kUserPaperSlotsAt = 1608;  // formats above 0x4005: 34-byte slots
constexpr DWORD kUserPaperSlotBytes = 34;
constexpr DWORD kUserPaperSlots = 10;
// The arrays touch: five words of widths end at 906, five of heights at 916, and five names at
// 1066.
constexpr DWORD kOldWidthsAt = 896;  // older formats: five slots in three arrays
constexpr DWORD kOldHeightsAt = 906;
constexpr DWORD kOldNamesAt = 916;
constexpr DWORD kOldSlots = 5;
constexpr DWORD kNameBytes = 30;
constexpr WORD kCurrentModel115 = 115;
constexpr WORD kFamily10 = 0x10;
// Settings no current name describes.
constexpr WORD kSetting5125 = 5125;
constexpr WORD kSetting8206 = 8206;

// Writes one paper into three parallel runs of settings, each indexed by the slot number. A null
// name means the old field was out of range and fails before anything is written.
bool PutSlot(PrinterData* target, DWORD slot, WORD width, WORD height, const BYTE* name) {
  if (name == nullptr) return false;
  // A name that fills its old field keeps all 15 characters: the current
  // field has room for them and their NUL.
  BYTE terminated[kNameBytes + 2] = {};
  // The two spare zero bytes matter: given only 30 bytes, PutText would cut a full name to 14
  // characters to fit the NUL.
  std::memcpy(terminated, name, kNameBytes);
  return upg::PutNumber(WORD(DDMID_FIRST_USER_PAPER_WIDTH + slot), nullptr, target, width) &&
         upg::PutNumber(WORD(DDMID_FIRST_USER_PAPER_LENGTH + slot), nullptr, target, height) &&
         upg::PutText(WORD(DDMID_FIRST_USER_PAPER_NAME + slot), nullptr, target, terminated,
                      sizeof terminated);
}

// Builds the defaults in a block of its own, so output stays unchanged when this fails.
bool PrinterDataDefaults(PrinterData* output, DescriptionDb* db) {
  auto scratch = upg::Allocate<PrinterData>();
  if (scratch == nullptr || !cat_FillDefaults(db, nullptr, scratch.get(), u"DummyName"))
    return false;
  *output = *scratch;
  return true;
}

}  // namespace

// Copies the shortest of the old size, the current size and the buffer, and returns that count, or
// -1 on failure. Bytes of output beyond the count keep what the caller put there.
INT upg_CopyPrinterDataPart(const UpgPrinterDataHeader* oldHeader, const PrinterData* old,
                            const UpgPrinterDataHeader* current, PrinterData* output) {
  if (oldHeader == nullptr || old == nullptr || current == nullptr || output == nullptr) return -1;
  DWORD bytes =
      oldHeader->blockSize < current->blockSize ? oldHeader->blockSize : current->blockSize;
  if (bytes > sizeof(PrinterData)) bytes = sizeof(PrinterData);
  // Brings the old version, format and size words along, so the writes below must come after it.
  std::memmove(output->bytes, old->bytes, bytes);
  if (!upg::PutNumber(DDMID_PRINTER_DATA_DRIVER_VERSION, nullptr, output, current->driverVersion) ||
      !upg::PutNumber(DDMID_PRINTER_DATA_FORMAT, nullptr, output, current->format) ||
      !upg::PutNumber(DDMID_PRINTER_DATA_SIZE, nullptr, output, current->blockSize)) {
    return -1;
  }
  return INT(bytes);
}

// UPG_FAILED leaves output untouched, while UPG_DEFAULTS leaves it holding clean defaults. Since
// output is overwritten before old is read, the two must be separate blocks.
INT upg_ConvertPrinterDataSameModel(const UpgPrinterDataHeader* oldHeader, PrinterData* old,
                                    const UpgPrinterDataHeader* current, PrinterData* output,
                                    DescriptionDb* db) {
  if (oldHeader == nullptr || old == nullptr || current == nullptr || output == nullptr)
    return UPG_FAILED;
  auto scratch = upg::Allocate<PrinterData>();
  if (scratch == nullptr || !PrinterDataDefaults(scratch.get(), db)) return UPG_FAILED;
  *output = *scratch;
  const INT copied = upg_CopyPrinterDataPart(oldHeader, old, current, output);
  // A block that claims more than there is, or more than the current
  // layout holds, does not come over in part.
  if (copied < 0 || DWORD(copied) < oldHeader->blockSize) {
    *output = *scratch;
    return UPG_DEFAULTS;
  }
  // A sheet count of 0 in this format is replaced by the default. Failing to read or reset it
  // gives up the whole copy.
  if (oldHeader->format == 0x5002) {
    ULONGLONG sheets = 0;
    if (!upg::GetNumber(DDMID_BOOKLET_SHEETS_PER_SET, nullptr, old, &sheets) ||
        (sheets == 0 && !cat_ResetToDefault(db, nullptr, DDMID_BOOKLET_SHEETS_PER_SET, output))) {
      *output = *scratch;
      return UPG_DEFAULTS;
    }
  }
  return UPG_CONVERTED;
}

// Reads at fixed offsets up to the size of PrinterData, so old must be a full block. Slot 1 has
// its width at 1642, its height at 1644 and its name at 1646.
BOOL upg_ConvertUserPapers(const PrinterData* old, PrinterData* target) {
  if (old == nullptr || target == nullptr) return FALSE;
  const upg::OldBytes bytes(old, sizeof *old);
  for (DWORD i = 0; i < kUserPaperSlots; ++i) {
    const DWORD at = kUserPaperSlotsAt + kUserPaperSlotBytes * i;
    WORD width = 0, height = 0;
    if (!bytes.U16(at, &width) || !bytes.U16(at + 2, &height) ||
        !PutSlot(target, i, width, height, bytes.At(at + 4, kNameBytes))) {
      return FALSE;
    }
  }
  return TRUE;
}

// Gathers each paper from three arrays: slot 2 takes its width from 900, its height from 910 and
// its name from 976. Target slots 5 to 9 are not written.
BOOL upg_ConvertUserPapersOld(const PrinterData* old, PrinterData* target) {
  if (old == nullptr || target == nullptr) return FALSE;
  const upg::OldBytes bytes(old, sizeof *old);
  for (DWORD i = 0; i < kOldSlots; ++i) {
    WORD width = 0, height = 0;
    if (!bytes.U16(kOldWidthsAt + 2 * i, &width) || !bytes.U16(kOldHeightsAt + 2 * i, &height) ||
        !PutSlot(target, i, width, height, bytes.At(kOldNamesAt + kNameBytes * i, kNameBytes))) {
      return FALSE;
    }
  }
  return TRUE;
}

// Reads setting 5125 from the target, so the old values must have been copied there first. Other
// families, and modes other than 0 and 1, succeed without a change.
BOOL upg_ConvertSetting8205(WORD modelFamily, PrinterData* target) {
  if (target == nullptr) return FALSE;
  if (modelFamily != kFamily10) return TRUE;
  ULONGLONG mode = 0;
  if (!upg::GetNumber(kSetting5125, nullptr, target, &mode)) return FALSE;
  if (mode == 0) return upg::PutNumber(DDMID_XL_CLASS, nullptr, target, 0x01010501) ? TRUE : FALSE;
  if (mode == 1) return upg::PutNumber(DDMID_XL_CLASS, nullptr, target, 0x01010702) ? TRUE : FALSE;
  return TRUE;
}

// Starts from defaults, lays the old bytes over them, then corrects single settings by format.
// Each correction must follow the copy or it would be overwritten. On FALSE scratch may be half
// converted.
BOOL upg_ConvertLegacyPrinterData(const UpgPrinterDataHeader* oldHeader, const PrinterData* old,
                                  const UpgPrinterDataHeader* current, PrinterData* scratch,
                                  DescriptionDb* db) {
  if (oldHeader == nullptr || old == nullptr || current == nullptr || scratch == nullptr ||
      db == nullptr) {
    return FALSE;
  }
  const WORD f = oldHeader->format;
  if (!PrinterDataDefaults(scratch, db)) return FALSE;
  if (f > 0x4005) {
    // Stops where the paper slots begin; those go over one by one, and what lies behind them stays
    // at the defaults.
    std::memcpy(scratch->bytes, old->bytes, kUserPaperSlotsAt);
    if (!upg_ConvertUserPapers(old, scratch)) return FALSE;
  } else {
    const DWORD own = oldHeader->blockSize < sizeof *old ? oldHeader->blockSize : sizeof *old;
    std::memcpy(scratch->bytes, old->bytes, own);
  }
  // The copied bytes may carry the old block's size, so the current one is written over it.
  if (!upg::PutNumber(DDMID_PRINTER_DATA_SIZE, nullptr, scratch, sizeof(PrinterData))) return FALSE;
  if (f == 0x100 && ddd_IsFeatureUnsupported(db->model, db->companion, DDMID_DUPLEX_UNIT) == 0 &&
      !upg::PutNumber(DDMID_DUPLEX_UNIT, nullptr, scratch, 1)) {
    return FALSE;
  }
  // Only these formats take the model code from the current header, and 0x4005 only when that code
  // is 115.
  if ((f == 0x4001 || f == 0x4002 || (f == 0x4005 && current->modelCode == kCurrentModel115)) &&
      !upg::PutNumber(DDMID_MODEL_CODE, nullptr, scratch, current->modelCode)) {
    return FALSE;
  }
  if (f <= 0x3000 && !upg_ConvertSetting8205(upg_ModelFamily(current->modelCode), scratch))
    return FALSE;
  if (f <= 0x4004 && !cat_ResetToDefault(db, nullptr, kSetting8206, scratch)) return FALSE;
  // The counterpart of the branch above 0x4005: a block goes through exactly one of the two paper
  // conversions.
  if (f < 0x4006 && !upg_ConvertUserPapersOld(old, scratch)) return FALSE;
  return TRUE;
}
