// Settings whose writing derives another one: the binding position (267)
// gives the binding code (325), and staple (320) and punch (341) give their
// stored position codes (326, 344), which depend on how the page lies
// against the paper feed.
#include "ddmid.h"
#include "dma_internal.h"
#include "lay_remap.h"

#include <iterator>
#include <optional>

namespace {

// Binding code of setting 325 for each binding position 0-8 of setting 267.
constexpr WORD kBindingCodes[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};

WORD WriteWord(WORD id, SettingsBuffer* settings, PrinterData* printerData, WORD value) {
  return dma_SetValue(id, settings, printerData, VALTYPE_WORD, sizeof value, &value);
}

// Reads a 16-bit setting, or a byte setting shown as one.
WORD ReadWord(WORD id, SettingsBuffer* settings, PrinterData* printerData, WORD& value) {
  WORD type = 0;
  LONG size = 0;
  BYTE slot[8] = {};
  const WORD status = dma_GetValue(id, settings, printerData, &type, &size, slot, nullptr);
  if (status != DMA_STATUS_OK) return status;
  value = static_cast<WORD>(slot[0] | slot[1] << 8);
  return DMA_STATUS_OK;
}

// The position code for a staple (320) or punch (341) value on a page of
// this orientation and feed: the value's row of the finishing table, turned
// with the page, gives the code. Nothing when the value is in no row or the
// page's orientation or feed is none the rules know.
std::optional<WORD> PositionCode(WORD id, WORD value, WORD orientation, WORD feed) {
  const bool staple = id == DDMID_STAPLE;
  for (std::size_t row = 0; row < LAY_FINISHING_ROWS; ++row) {
    const FinishingPosition& found = lay_kFinishingPositions[row];
    if ((staple ? found.stapleValue : found.punchValue) != value) continue;
    std::size_t target = row;
    if (const RemapRule* rules = lay_FinishingRulesOf(row)) {
      const RemapInput input{orientation, feed, value};
      WORD turned = 0;
      if (lay_MatchRemapRule(LAY_OUTPUT_B, rules, &input, &turned) != 0) return std::nullopt;
      target = turned;
    }
    const FinishingPosition& reached = lay_kFinishingPositions[target];
    return staple ? reached.stapleCode : reached.punchCode;
  }
  return std::nullopt;
}

}  // namespace

WORD dma_WriteDependent(WORD id, SettingsBuffer* settings, PrinterData* printerData,
                        const BYTE* value, DWORD valueSize) {
  if (id != DDMID_BINDING_EDGE && id != DDMID_STAPLE && id != DDMID_PUNCH) return DMA_STATUS_OK;
  // The caller's value as written: its one byte, or its 16 bits.
  const WORD written = valueSize == 1 ? value[0] : static_cast<WORD>(value[0] | value[1] << 8);

  if (id == DDMID_BINDING_EDGE) {
    if (written >= std::size(kBindingCodes)) return DMA_STATUS_FAILED;
    return WriteWord(DDMID_BINDING_CODE, settings, printerData, kBindingCodes[written]);
  }

  WORD feed = 0;
  WORD orientation = 0;
  if (ReadWord(DDMID_PAGES_PER_SHEET, settings, printerData, feed) != DMA_STATUS_OK) {
    return DMA_STATUS_FAILED;
  }
  if (const WORD status = ReadWord(DDMID_ORIENTATION, settings, printerData, orientation);
      status != DMA_STATUS_OK) {
    return status;
  }
  const std::optional<WORD> code = PositionCode(id, written, orientation, feed);
  if (!code) return DMA_STATUS_FAILED;
  return WriteWord(id == DDMID_STAPLE ? DDMID_STAPLE_CODE : DDMID_PUNCH_CODE, settings, printerData,
                   *code);
}
