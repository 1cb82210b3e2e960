// Line attributes: pen width, join, cap, miter limit and dash pattern of
// GDI's geometric and cosmetic lines, and the size of a pattern pixel.
#include "render/pth_path.h"

#include "ddmid.h"
#include "front/pdev.h"
#include "job/job_access.h"
#include "xl/xl_cache.h"
#include "xl/xl_ops.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// PCL XL LineJoin and LineCap values of GDI's.
BYTE XlJoin(ULONG join) {
  switch (join) {
    case JOIN_ROUND:
      return 1;
    case JOIN_BEVEL:
      return 2;
    default:
      return 0;  // miter
  }
}

BYTE XlCap(ULONG cap) {
  switch (cap) {
    case ENDCAP_ROUND:
      return 1;
    case ENDCAP_SQUARE:
      return 2;
    default:
      return 0;  // butt
  }
}

WORD Clamp16(LONGLONG v) { return static_cast<WORD>(std::clamp<LONGLONG>(v, 0, 0xFFFF)); }

}  // namespace

LONG pth_DashScale(Pdev* pdev, int full) {
  LONG scale;
  if (job_GetSettingWord(pdev, DDMID_PATTERNS_AT_DEVICE_RESOLUTION) == 1) {
    const LONG dpi = job_GetSettingWord(pdev, DDMID_PRINT_QUALITY);
    scale = dpi > 0 ? 1200 / dpi : 1;
  } else {
    // Without a pattern resolution the device's own stands in.
    LONG dpi = job_GetSettingWord(pdev, DDMID_PATTERN_RESOLUTION);
    if (dpi <= 0) dpi = job_GetSettingWord(pdev, DDMID_PRINT_QUALITY);
    scale = dpi > 0 ? 1200 / dpi : 1;
    if (!full) scale /= 2;
  }
  // A pattern pixel is never smaller than nothing: the printer refuses
  // patterns of size 0.
  return scale > 0 ? scale : 1;
}

int pth_SetLineDash(Pdev* pdev, ULONG count, const LONG* dashes, LONG styleState, FLONG flags,
                    LONG scale) {
  if (count == 0 || !dashes) return xl_SetLineDashSolid(pdev_Xl(pdev));
  if (count > kXlDashEntries) return -1;
  std::vector<WORD> dash(count);
  ULONG from = 0;
  LONGLONG phase = static_cast<LONGLONG>(styleState) * scale;
  if (flags & LA_STARTGAP) {
    // The pattern starts with its last entry, which GDI means as a gap.
    dash[0] = Clamp16(static_cast<LONGLONG>(dashes[count - 1]) * scale);
    from = 1;
    phase = (static_cast<LONGLONG>(styleState) + dashes[count - 1]) * scale;
  }
  for (ULONG i = from; i < count; ++i)
    dash[i] = Clamp16(static_cast<LONGLONG>(dashes[i - from]) * scale);
  LONGLONG length = 0;
  for (WORD d : dash) length += d;
  if (length == 0)
    return xl_SetLineDashSolid(pdev_Xl(pdev));  // nothing but zero dashes draws solid
  // The offset is a place in a repeating pattern: taken modulo its length,
  // it keeps its meaning and fits its 16 bits.
  phase %= length;
  if (phase < 0) phase += length;
  if (phase > 0x7FFF) phase = 0x7FFF;
  return xl_SetLineDash(pdev_Xl(pdev), static_cast<WORD>(count), dash.data(),
                        static_cast<SHORT>(phase));
}

int pth_SetLineAttributes(Pdev* pdev, const LINEATTRS* line) {
  if (!pdev || !line) return -1;
  if (line->fl & LA_GEOMETRIC) {
    const FLOAT miter =
        line->eMiterLimit < 1.0f || std::isnan(line->eMiterLimit) ? 1.0f : line->eMiterLimit;
    const FLOAT width = line->elWidth.e;
    const WORD penWidth = std::isfinite(width)
                              ? Clamp16(static_cast<LONGLONG>(std::clamp(width, 0.0f, 65535.0f)))
                              : 0;
    if (xl_SetLineJoin(pdev_Xl(pdev), XlJoin(line->iJoin)) != 0 ||
        xl_SetLineCap(pdev_Xl(pdev), XlCap(line->iEndCap)) != 0 ||
        xl_SetMiterLimitReal(pdev_Xl(pdev), miter) != 0 ||
        xl_SetPenWidth(pdev_Xl(pdev), penWidth) != 0) {
      return -1;
    }
    std::vector<LONG> dashes;
    if (line->cstyle && line->pstyle) {
      dashes.resize(line->cstyle);
      for (ULONG i = 0; i < line->cstyle; ++i) {
        const FLOAT e = line->pstyle[i].e;
        dashes[i] = std::isfinite(e) ? static_cast<LONG>(std::clamp(e, 0.0f, 65535.0f)) : 0;
      }
    }
    const LONG state =
        std::isfinite(line->elStyleState.e)
            ? static_cast<LONG>(std::clamp(line->elStyleState.e, -65535.0f, 65535.0f))
            : 0;
    return pth_SetLineDash(pdev, static_cast<ULONG>(dashes.size()),
                           dashes.empty() ? nullptr : dashes.data(), state, line->fl, 1);
  }
  if (xl_SetPenWidth(pdev_Xl(pdev), Clamp16(line->elWidth.l)) != 0) return -1;
  if (line->fl & LA_ALTERNATE) {
    static constexpr LONG kAlternate[2] = {1, 1};
    return pth_SetLineDash(pdev, 2, kAlternate, 0, 0, 1);
  }
  std::vector<LONG> dashes;
  if (line->cstyle && line->pstyle) {
    dashes.resize(line->cstyle);
    for (ULONG i = 0; i < line->cstyle; ++i) dashes[i] = line->pstyle[i].l;
  }
  return pth_SetLineDash(pdev, static_cast<ULONG>(dashes.size()),
                         dashes.empty() ? nullptr : dashes.data(), line->elStyleState.l, line->fl,
                         job_GetSettingWord(pdev, DDMID_PRINT_QUALITY) / 25);
}
