// The capability records GDI asks for when it makes a device context:
// GDIINFO (sizes and offsets of the printable area, resolution, colour and
// halftone) and DEVINFO (graphics capabilities, default fonts, palette).
#include <platform/win32.h>
#include <platform/win/gdi_text.h>

#include "description/ddd.h"

#include "ddmid.h"
#include "front/gfx_forms.h"
#include "job/job_access.h"
#include "job/job_life.h"
#include "front/pdev_api.h"
#include "render/fnt_devfonts.h"
#include "util/utl.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// value x numerator / denominator, rounded half up by the remainder test
// the device's rulers use (remainder x 10 / denominator >= 5).
LONG RoundedRatio(LONG value, LONG numerator, LONG denominator) {
  if (denominator <= 0) return 0;
  const LONGLONG product = static_cast<LONGLONG>(value) * numerator;
  LONGLONG q = product / denominator;
  const LONGLONG r = product % denominator;
  if (r * 10 / denominator >= 5) ++q;
  return static_cast<LONG>(q);
}

// No length is below nothing; the largest is held where rounding it up
// cannot overflow.
LONG UnitsToTenthMm(LONG units) {
  if (units <= 0) return 0;
  const LONGLONG microns = pdev_UnitsToMicrons(static_cast<DWORD>(units));
  return static_cast<LONG>((microns + 50) / 100);
}

// The printable area of the document paper in 0.1 mm: its size, the paper's
// size and the offset of the area on the paper.
struct Area {
  LONG width, height;
  LONG paperWidth, paperHeight;
  LONG offsetX, offsetY;
};

bool AreaFromPaper(Pdev* pdev, Area* area) {
  const PdevPaper& paper = pdev->paper;
  if (paper.record == nullptr) {
    area->width = UnitsToTenthMm(paper.printable.right - paper.printable.left);
    area->height = UnitsToTenthMm(paper.printable.bottom - paper.printable.top);
    area->paperWidth = UnitsToTenthMm(paper.width);
    area->paperHeight = UnitsToTenthMm(paper.length);
    area->offsetX = (area->paperWidth - area->width) / 2;
    area->offsetY = (area->paperHeight - area->height) / 2;
    return true;
  }
  if (paper.record->kind != 10) return false;
  const auto* record = static_cast<const PaperRecord*>(paper.record);
  SHORT form[6] = {};
  if (gfx_GetFormMetricsTenthMm(pdev->printer, paper.name, 0, form) != 1) return false;
  const NumberPair& first = record->margins[0];
  const NumberPair& second = record->margins[1];
  LONG width = form[0] - second.a - first.a;
  LONG height = form[1] - second.b - first.b;
  width = std::max<LONG>(std::min<LONG>(width, record->maxPrintable.a), record->printable.a);
  height = std::max<LONG>(std::min<LONG>(height, record->maxPrintable.b), record->printable.b);
  if (paper.landscape) {
    area->offsetX = first.b;
    area->offsetY = first.a;
    area->paperWidth = form[1];
    area->paperHeight = form[0];
    area->width = height;
    area->height = width;
  } else {
    area->offsetX = first.a;
    area->offsetY = second.b;
    area->paperWidth = form[0];
    area->paperHeight = form[1];
    area->width = width;
    area->height = height;
  }
  return true;
}

// Margins the caller set for this paper replace the paper's own.
void ApplyUserMargins(Pdev* pdev, const PageMarginInfo& info, Area* area) {
  const WORD* m = info.margin;
  if (job_GetSettingWord(pdev, DDMID_ORIENTATION) == 1) {
    area->width = area->paperWidth - m[1] - m[0];
    area->height = area->paperHeight - m[3] - m[2];
    area->offsetX = m[0];
    area->offsetY = m[2];
  } else {
    area->width = area->paperWidth - m[2] - m[3];
    area->height = area->paperHeight - m[1] - m[0];
    area->offsetX = m[3];
    area->offsetY = m[0];
  }
}

// The device's colorimetry as the halftoning of GDI wants it.
// clang-format off
constexpr COLORINFO kColorInfo = {
    {6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0}, {2000, 2450, 0}, {5210, 2100, 0}, {4750, 5100, 0},
    {3127, 3290, 0}, 12500, 12500, 12500, 585, 120, 0, 0, 0, 10000,
};
// clang-format on

}  // namespace

ULONG pdev_HalftonePatternSize(LONG xDpi, LONG yDpi, BYTE smaller) {
  const LONG d = std::min(xDpi, yDpi);
  ULONG size = d >= 2400   ? 15
               : d >= 1800 ? 13
               : d >= 1200 ? 11
               : d >= 900  ? 9
               : d >= 400  ? 7
               : d >= 180  ? 5
                           : 3;
  if (smaller != 0) size -= 2;
  return size;
}

BOOL pdev_FillGdiInfo(Pdev* pdev, const PageMarginInfo* margins, ULONG size, GDIINFO* gdiInfo) {
  if (!pdev_IsValid(pdev) || gdiInfo == nullptr) return FALSE;
  Area area{};
  if (!AreaFromPaper(pdev, &area)) return FALSE;
  if (utl_GetEffectiveInt(&pdev->settings, pdev->printerBlock, DDMID_EDGE_TO_EDGE, 0) == 1) {
    area.offsetX = area.offsetY = 0;
    area.width = area.paperWidth;
    area.height = area.paperHeight;
  }
  if (margins != nullptr &&
      utl_GetEffectiveInt(&pdev->settings, pdev->printerBlock, DDMID_USER_MARGINS_ON, 0) == 1 &&
      static_cast<SHORT>(margins->paperCode) ==
          static_cast<SHORT>(job_GetSettingWord(pdev, DDMID_PAPER_SIZE))) {
    ApplyUserMargins(pdev, *margins, &area);
  }
  const LONG dpi = job_GetSettingWord(pdev, DDMID_PRINT_QUALITY);
  // A scale of 0 would divide by zero; the settings model keeps it at 100.
  LONG scale = static_cast<SHORT>(job_GetSettingWord(pdev, DDMID_SCALE));
  if (scale <= 0) scale = 100;
  const bool color = job_GetSettingWord(pdev, DDMID_COLOR) == 2;
  auto px = [dpi](LONG v) { return RoundedRatio(v, dpi, 254); };
  auto mm = [scale](LONG v) { return RoundedRatio(v, 10, scale); };

  GDIINFO g{};
  g.ulVersion = 0x400;
  g.ulTechnology = DT_RASPRINTER;
  g.ulHorzSize = static_cast<ULONG>(mm(area.width));
  g.ulVertSize = static_cast<ULONG>(mm(area.height));
  g.ulHorzRes = static_cast<ULONG>(px(area.width));
  g.ulVertRes = static_cast<ULONG>(px(area.height));
  g.cBitsPixel = color ? 24 : 1;
  g.cPlanes = 1;
  g.ulNumColors = color ? 16 : 2;
  g.flRaster = 0;
  g.ulLogPixelsX = g.ulLogPixelsY = static_cast<ULONG>(pdev->logicalDpi);
  g.flTextCaps = 0x19F7;
  g.ulAspectX = g.ulAspectY = static_cast<ULONG>(dpi);
  g.ulAspectXY = static_cast<ULONG>(dpi * 1414 / 1000);
  g.xStyleStep = g.yStyleStep = 1;
  g.denStyleStep = dpi / 25;
  g.ptlPhysOffset = {px(area.offsetX), px(area.offsetY)};
  g.szlPhysSize = {px(area.paperWidth), px(area.paperHeight)};
  g.ulNumPalReg = 0;
  g.ciDevice = kColorInfo;
  g.ulHTPatternSize = pdev_HalftonePatternSize(dpi, dpi, 0);
  g.ulHTOutputFormat = color && job_GetSettingWord(pdev, DDMID_COLOR_MODE) != 1 ? 2 : 0;
  g.flHTFlags = 2;
  job_InitExtensionState(pdev);
  std::memcpy(gdiInfo, &g, std::min<ULONG>(size, sizeof g));
  return TRUE;
}

BOOL pdev_FillDevInfo(Pdev* pdev, ULONG size, DEVINFO* devInfo) {
  if (!pdev_IsValid(pdev) || devInfo == nullptr) return FALSE;
  DEVINFO d{};
  d.flGraphicsCaps = job_GetSettingLong(pdev, DDMID_SEND_JOB_HEADERS) != 0 ? 0x11F : 0x211F;
  if (pdev->deviceFontCount != 0) {
    // The device's default font: the resident font the settings name, else
    // none; the height follows the default size in tenths of a point.
    const LONG dpi = job_GetSettingWord(pdev, DDMID_PRINT_QUALITY);
    const LONG at = fnt_FindDeviceFontById(pdev, job_GetSettingWord(pdev, DDMID_DEFAULT_DEVICE_FONT));
    const FontSubstRecord* font =
        at >= 0 && static_cast<DWORD>(at) < pdev->deviceFontCount ? pdev->substFonts[at] : nullptr;
    if (font != nullptr) {
      const size_t chars = std::min<size_t>(std::char_traits<char16_t>::length(font->faceName), LF_FACESIZE - 1);
      std::memcpy(d.lfDefaultFont.lfFaceName, font->faceName, chars * sizeof(WCHAR));
      d.lfDefaultFont.lfCharSet = font->charSet;
      // The record's pitch nibble is 0 for fixed pitch; a LOGFONT names it.
      d.lfDefaultFont.lfPitchAndFamily = static_cast<BYTE>(
          (font->pitchAndFamily & 0xF0) | ((font->pitchAndFamily & 0x0F) == 0 ? FIXED_PITCH : VARIABLE_PITCH));
      d.lfDefaultFont.lfWeight = FW_NORMAL;
    } else {
      d.lfDefaultFont.lfCharSet = 1;
    }
    d.lfDefaultFont.lfHeight = -(dpi * job_GetSettingLong(pdev, DDMID_DEFAULT_FONT_SIZE) / 720);
    d.lfAnsiVarFont = d.lfDefaultFont;
    std::memcpy(d.lfAnsiVarFont.lfFaceName, u"Helvetica", sizeof(u"Helvetica"));
    d.lfAnsiVarFont.lfCharSet = 0;
    d.lfAnsiVarFont.lfPitchAndFamily = 0x22;
    d.lfAnsiFixFont = d.lfDefaultFont;
    std::memcpy(d.lfAnsiFixFont.lfFaceName, u"Courier", sizeof(u"Courier"));
    d.lfAnsiFixFont.lfCharSet = 0;
    d.lfAnsiFixFont.lfPitchAndFamily = 0x31;
  }
  d.cFonts = job_GetSettingWord(pdev, DDMID_TRUETYPE_HANDLING) == 1 ? 0 : pdev->reportedFontCount;
  d.iDitherFormat = BMF_24BPP;
  if (pdev->palette != nullptr) EngDeletePalette(pdev->palette);
  pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  if (pdev->palette == nullptr) return FALSE;
  d.hpalDefault = pdev->palette;
  std::memcpy(devInfo, &d, std::min<ULONG>(size, sizeof d));
  return TRUE;
}
