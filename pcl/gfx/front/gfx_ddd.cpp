/*
 * Reads single fields out of description records. Each getter tests the pointers and the record's
 * kind before the static_cast, because the kind alone tells which derived record the base pointer
 * leads to. The status getters write their outputs only on success, while the size getters answer
 * 0 for a null record or another kind.
 */
#include "front/gfx_ddd.h"

#include "ddmid.h"

namespace {

// Duplex flags and fit bounds came with format 0x200.
constexpr DWORD kFormatWithFlags = 0x200;

}  // namespace

WORD gfx_GetTrayMediaSource(const DescriptionRecord* record, WORD* source) {
  if (!record || !source || record->kind != DDD_KIND_SOURCE_TABLE) return DDD_FAILED;
  *source = static_cast<const PaperTableRecord*>(record)->code;
  return DDD_OK;
}

WORD gfx_GetPaperTableDuplexFlag(const DescriptionRecord* record, BYTE* flag) {
  // Both table kinds are read through the same PaperTableRecord. The format number is asked
  // without the record, so an older format fails even when the kind is right.
  if (!record || !flag ||
      (record->kind != DDD_KIND_SOURCE_TABLE && record->kind != DDD_KIND_BIN_TABLE) ||
      ddd_GetFormatNumber() < kFormatWithFlags) {
    return DDD_FAILED;
  }
  *flag = static_cast<const PaperTableRecord*>(record)->flag;
  return DDD_OK;
}

WORD gfx_GetPaperXlMediaSize(const DescriptionRecord* record) {
  if (!record || record->kind != DDD_KIND_PAPER) return 0;
  return static_cast<const PaperRecord*>(record)->mediaSize;
}

WORD gfx_GetPaperFitBounds(const DescriptionRecord* record, BYTE* mode, const NumberPair** upper,
                           const NumberPair** lower) {
  if (!record || !mode || !upper || !lower || record->kind != DDD_KIND_PAPER ||
      ddd_GetFormatNumber() < kFormatWithFlags) {
    return DDD_FAILED;
  }
  const auto* paper = static_cast<const PaperRecord*>(record);
  *mode = static_cast<BYTE>(paper->fitMode);
  // The bound pair lists the smallest size first.
  *lower = &paper->bounds[0];
  *upper = &paper->bounds[1];
  return DDD_OK;
}

DWORD gfx_GetFontMetricsSize(const DescriptionRecord* record) {
  if (!record || record->kind != DDD_KIND_DEVICE_FONT) return 0;
  return static_cast<const DeviceFontRecord*>(record)->metricSize;
}

int gfx_PaperHasXlMediaCode(const DescriptionRecord* record) {
  return record && gfx_GetPaperXlMediaSize(record) != kNoXlMediaSize ? 1 : 0;
}
