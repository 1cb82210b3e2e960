// Selecting a brush for the pen or the brush: the raster operation, solid
// colours through the colour pipeline, and the dispatch to hatches,
// patterns and the see-through stamp.
#include "render/brs_brush.h"

#include "ddmid.h"
#include "job/job_access.h"
#include "job/job_life.h"
#include "front/pdev.h"
#include "render/vec_calls.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include <cstdlib>

namespace {

// ROP3 of each ROP2 code 1-16 (R2_BLACK .. R2_WHITE).
constexpr BYTE kRop2ToRop3[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                  0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

constexpr ULONG kRop2Copy = 13;
constexpr BYTE kRop3LeaveDestination = 0xAA;

ULONG Rop2Of(BYTE rop3) {
  for (ULONG i = 0; i < 16; ++i) {
    if (kRop2ToRop3[i] == rop3) return i + 1;
  }
  return kRop2Copy;
}

// What kind of brush a selection meets.
enum class Kind { kSolid, kHatch, kPattern };

// A colour as three bytes from a colour value of the surface (0x00RRGGBB).
void Bgr(ULONG value, BYTE* bgr) {
  bgr[0] = static_cast<BYTE>(value);
  bgr[1] = static_cast<BYTE>(value >> 8);
  bgr[2] = static_cast<BYTE>(value >> 16);
}

const ULONG* Table(const RealizedBrush* rb) {
  return reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(rb) + rb->tablePosition);
}

const BYTE* Bits(const RealizedBrush* rb) {
  return reinterpret_cast<const BYTE*>(rb) + sizeof(RealizedBrush);
}

int SelectSolid(Pdev* pdev, int use, bool stampPass, const BYTE* bgr) {
  if (job_IsStampDrawing(pdev) && job_IsStampTransparent(pdev)) {
    // A see-through stamp draws in its own colour (a COLORREF, red low).
    const ULONG ref = static_cast<ULONG>(job_GetSettingLong(pdev, DDMID_STAMP_COLOR));
    const BYTE stamp[3] = {static_cast<BYTE>(ref >> 16), static_cast<BYTE>(ref >> 8),
                           static_cast<BYTE>(ref)};
    if (vec_ClassifyColor(pdev->grayCache, pdev, stamp, 1, 1) != 0) return 0;
    if (xl_SetPatternTxMode(pdev_Xl(pdev), 1) != 0 || xl_SetSourceTxMode(pdev_Xl(pdev), 1) != 0)
      return 0;
    return brs_SetTransparentStamp(pdev, use, stamp, stampPass ? 1 : 0);
  }
  if (xl_SetPatternTxMode(pdev_Xl(pdev), 0) != 0 || xl_SetSourceTxMode(pdev_Xl(pdev), 0) != 0)
    return 0;
  return brs_SetSolidColor(pdev, bgr, use, BRS_GRAPHICS);
}

}  // namespace

ULONG brs_NibbleMap16(ULONG mix) {
  const ULONG fg = kRop2ToRop3[((mix & 0x0F) + 15) % 16];
  const ULONG bg = kRop2ToRop3[(((mix >> 8) & 0x0F) + 15) % 16];
  return bg << 8 | fg;
}

ULONG brs_RopToRop2(ULONG rop4) {
  return Rop2Of(static_cast<BYTE>(rop4 >> 8)) << 8 | Rop2Of(static_cast<BYTE>(rop4));
}

int brs_ConvertSolid(Pdev* pdev, LONG* grayCache, ColorContext* colorContext, const BYTE* pixels,
                     DWORD width, DWORD height, BYTE* out, int objectKind) {
  if (!pdev || !pixels || !out || width == 0 || height == 0) return 0;
  if (vec_ClassifyColor(grayCache, pdev, pixels, width, height) != 0) return 0;
  const int r =
      vec_ConvertObjectColor(colorContext, grayCache, pdev, pixels, out, width, height, objectKind);
  return r == BRS_COLOR || r == BRS_GRAY ? r : 0;
}

int brs_SetSolidColor(Pdev* pdev, const BYTE* bgr, int use, int objectKind) {
  if (!pdev || !bgr || use < BRS_PEN || use > BRS_BOTH) return 0;
  BYTE out[3] = {};
  const int kind =
      brs_ConvertSolid(pdev, pdev->grayCache, pdev->colorContext, bgr, 1, 1, out, objectKind);
  const bool pen = use == BRS_PEN || use == BRS_BOTH;
  const bool brush = use == BRS_BRUSH || use == BRS_BOTH;
  if (kind == BRS_GRAY) {
    if (xl_SetColorSpace(pdev_Xl(pdev), xl::eGray) != 0 ||
        (pen && xl_SetPenSourceGray(pdev_Xl(pdev), out[0]) != 0) ||
        (brush && xl_SetBrushSourceGray(pdev_Xl(pdev), out[0]) != 0)) {
      return 0;
    }
    return 1;
  }
  if (kind != BRS_COLOR) return 0;
  if (xl_SetColorSpace(pdev_Xl(pdev), xl::eRGB) != 0 ||
      (pen && xl_SetPenSourceRgb(pdev_Xl(pdev), out[2], out[1], out[0]) != 0) ||
      (brush && xl_SetBrushSourceRgb(pdev_Xl(pdev), out[2], out[1], out[0]) != 0)) {
    return 0;
  }
  return 1;
}

int brs_SelectBrush(Pdev* pdev, int use, const POINTL* origin, BRUSHOBJ* brush, ULONG rop4) {
  if (!pdev) return 0;
  const int u = std::abs(use);
  const bool stampPass = use < 0;
  if (u < BRS_PEN || u > BRS_BOTH) return 0;

  int mode = BRS_OPAQUE;
  int ropWritten = 0;
  if (rop4 != BRS_NO_ROP) {
    BYTE rop3 = static_cast<BYTE>(rop4);
    // A pen takes only the operations a line can mean; the rest copy.
    if (u == BRS_PEN && rop3 != 0xA0 && rop3 != 0xAA && rop3 != 0xF0 && rop3 != 0xFA) rop3 = 0xF0;
    ropWritten = xl_SetROP(pdev_Xl(pdev), rop3);
    if (static_cast<BYTE>(rop4 >> 8) == kRop3LeaveDestination) mode = BRS_TRANSPARENT;
  }
  if (ropWritten != 0) return 0;
  if (!brush) {
    // Only the raster operation; the brush and pen stay as they are.
    return xl_SetPatternTxMode(pdev_Xl(pdev), 0) == 0 && xl_SetSourceTxMode(pdev_Xl(pdev), 0) == 0
               ? 1
               : 0;
  }

  BYTE solid[3] = {};
  const RealizedBrush* rb = nullptr;
  Kind kind = Kind::kSolid;
  if (brush->iSolidColor != 0xFFFFFFFF) {
    Bgr(brush->iSolidColor, solid);
  } else {
    rb = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (!rb) return 0;
    // GDI realises pattern brushes with hatch values from 6 up: every value
    // above the six hatch styles is a pattern here.
    kind = rb->hatch < HS_DDI_MAX ? Kind::kHatch : Kind::kPattern;
  }

  switch (kind) {
    case Kind::kSolid:
      return SelectSolid(pdev, u, stampPass, solid);
    case Kind::kHatch: {
      if (rb->tableCount < 2) return 0;
      BYTE line[3], background[3];
      Bgr(Table(rb)[0], line);
      Bgr(Table(rb)[1], background);
      return brs_SendHatch(pdev, u, mode, line, background, rb->hatch);
    }
    case Kind::kPattern:
      if (rb->format == BMF_1BPP) {
        if (rb->tableCount < 2) return 0;
        BYTE first[3], second[3];
        Bgr(Table(rb)[0], first);
        Bgr(Table(rb)[1], second);
        return brs_SendMonoPattern(pdev, u, mode, first, second, origin, rb->width, rb->height,
                                   Bits(rb), 0);
      }
      if (rop4 != BRS_NO_ROP) {
        // Colour patterns paint with the brush's own ROP3, pens included.
        if (xl_SetROP(pdev_Xl(pdev), static_cast<BYTE>(rop4)) != 0) return 0;
      }
      return brs_SendColorPattern(pdev, u, origin, rb);
  }
  return 0;
}
