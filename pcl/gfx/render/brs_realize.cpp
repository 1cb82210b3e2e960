// DrvRealizeBrush: a hatch or pattern brush copied into the driver's own
// form, kept by GDI with the brush.
#include "render/brs_brush.h"

#include "front/pdev.h"
#include "render/img.h"
#include "front/pdev_api.h"

#include <cstdlib>
#include <cstring>

namespace {

// Largest pattern side taken: the printer's pattern sizes are 16-bit.
constexpr LONG kMaxSide = 0xFFFF;

}  // namespace

// The realization is one block: the RealizedBrush header, then the pattern rows, then the colour
// table at tablePosition. It holds offsets instead of pointers, and brs_SelectBrush reads the rows
// and the table back by those positions.
BOOL brs_RealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* /*mask*/,
                      XLATEOBJ* xlate, ULONG hatch) {
  if (!brush || !target || !pattern || !xlate ||
      !pdev_IsValid(reinterpret_cast<Pdev*>(target->dhpdev))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool isPattern = hatch >= HS_DDI_MAX;
  LONG width = 0, height = 0;
  DWORD sourceBits = 0, storedBits = 0;
  size_t stride = 0, bitsLength = 0;
  if (isPattern) {
    sourceBits = static_cast<DWORD>(img_FormatBits(pattern->iBitmapFormat));
    width = pattern->sizlBitmap.cx;
    height = pattern->sizlBitmap.cy;
    if (sourceBits == 0 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        !pattern->pvScan0) {
      return FALSE;
    }
    // The rows GDI hands over must hold the pixels they claim.
    const size_t sourceRow = (static_cast<size_t>(width) * sourceBits + 7) / 8;
    // lDelta is negative for a bottom-up bitmap, so its size is compared without the sign.
    if (static_cast<size_t>(std::labs(pattern->lDelta)) < sourceRow) return FALSE;
    // Pixels of 16 bits and more are stored as 24-bit, while indexed ones keep their depth. Rows
    // are padded to four bytes: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32 * 4 gives 16
    // bytes.
    storedBits = sourceBits >= 16 ? 24 : sourceBits;
    stride = ((static_cast<size_t>(width) * storedBits + 31) / 32) * 4;
    bitsLength = stride * static_cast<size_t>(height);
  }
  const DWORD tableCount = (xlate->flXlate & XO_TABLE) ? xlate->cEntries : 0;
  const size_t size = sizeof(RealizedBrush) + bitsLength + static_cast<size_t>(tableCount) * 4;
  if (size > 0x7FFFFFFF) return FALSE;
  auto* rb = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, static_cast<ULONG>(size)));
  if (!rb) return FALSE;
  // Clearing the block also zeroes the row padding, which the copy loops below do not write, and
  // leaves width, height and format at 0 for a hatch.
  std::memset(rb, 0, size);

  rb->hatch = hatch;
  rb->tableCount = tableCount;
  rb->tablePosition = static_cast<DWORD>(sizeof(RealizedBrush) + bitsLength);
  auto* table = reinterpret_cast<BYTE*>(rb) + rb->tablePosition;
  for (DWORD i = 0; i < tableCount; ++i) {
    // Entries are stored already translated to surface colours. For a hatch, brs_SelectBrush takes
    // entry 0 as the line and entry 1 as the background.
    const ULONG entry = XLATEOBJ_iXlate(xlate, i);
    std::memcpy(table + 4 * i, &entry, 4);
  }

  if (isPattern) {
    rb->width = width;
    rb->height = height;
    rb->format = storedBits == 24 ? BMF_24BPP : pattern->iBitmapFormat;
    rb->flags = static_cast<WORD>(pattern->fjBitmap | BMF_TOPDOWN);
    BYTE* out = reinterpret_cast<BYTE*>(rb) + sizeof(RealizedBrush);
    const auto* row = static_cast<const BYTE*>(pattern->pvScan0);
    // The walk starts at the top row and follows the sign of lDelta, so the stored rows run
    // top-down for either source order. That is why BMF_TOPDOWN is set above.
    for (LONG y = 0; y < height; ++y, row += pattern->lDelta, out += stride) {
      if (sourceBits < 16) {
        std::memcpy(out, row, (static_cast<size_t>(width) * sourceBits + 7) / 8);
        continue;
      }
      for (LONG x = 0; x < width; ++x) {
        ULONG value;
        if (sourceBits == 24) {
          value = row[3 * x] | row[3 * x + 1] << 8 | static_cast<ULONG>(row[3 * x + 2]) << 16;
        } else if (sourceBits == 16) {
          value = XLATEOBJ_iXlate(xlate, row[2 * x] | row[2 * x + 1] << 8);
        } else {
          ULONG raw;
          std::memcpy(&raw, row + 4 * x, 4);
          value = XLATEOBJ_iXlate(xlate, raw);
        }
        out[3 * x] = static_cast<BYTE>(value);
        out[3 * x + 1] = static_cast<BYTE>(value >> 8);
        out[3 * x + 2] = static_cast<BYTE>(value >> 16);
      }
    }
  }
  return TRUE;
}
