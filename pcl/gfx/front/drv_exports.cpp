// The exports of the graphics library: the three driver-level calls and the
// 25 entry points of the function table. Each writes its trace lines around
// its body and passes the body's answer on unchanged.
#include <platform/win32.h>

#include "front/drv.h"

#include "front/esc.h"
#include "front/pdev_api.h"
#include "render/brs_brush.h"
#include "render/fnt_devfonts.h"
#include "render/img.h"
#include "render/pth_path.h"
#include "render/txt_text.h"
#include "util/trc.h"

#include <algorithm>
#include <cstdint>

namespace {

// The low 32 bits of a handle or pointer, as the exit lines show them.
unsigned Low32(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

// GDI finds this export by its name and learns the table's entry points from the DRVENABLEDATA it
// hands in, so the name and signature must stay as the DDI defines them. DrvDisableDriver and
// DrvQueryDriverInfo have no row in kTable either and are also reached by name.
VORN_EXPORT BOOL WINAPI DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
  trc_Enter(u"DrvEnableDriver");
  const BOOL result = pdev_EnableDriver(engineVersion, size, data);
  trc_Leave(u"DrvEnableDriver RetValue = %d", result);
  return result;
}

// Nothing is returned, so the exit line carries no value; the same holds for the other void
// exports.
VORN_EXPORT void WINAPI DrvDisableDriver() {
  trc_Enter(u"DrvDisableDriver");
  pdev_DisableDriver();
  trc_Leave(u"DrvDisableDriver");
}

// The size goes in by value and the needed size comes back through a pointer. Both pass to the
// body unchecked, so the handling of a short or null buffer belongs there.
VORN_EXPORT BOOL WINAPI DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  trc_Enter(u"DrvQueryDriverInfo");
  const BOOL result = pdev_QueryDriverInfo(mode, buffer, size, needed);
  trc_Leave(u"DrvQueryDriverInfo RetValue = %d", result);
  return result;
}

// The returned handle is the driver's own pointer seen through GDI's type: GDI stores it in each
// surface's dhpdev, where esc_Dispatch casts it back to Pdev*. A null result tells GDI that no
// device context was made.
VORN_EXPORT DHPDEV WINAPI DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logicalAddress,
                                        ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                                        ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                                        HDEV engineDevice, LPWSTR deviceName, HANDLE printer) {
  // A new device context reads the trace settings again.
  trc_LoadConfig();
  // This line must follow the reload, so that the call is already traced under the new settings.
  trc_Enter(u"DrvEnablePDEV");
  const DHPDEV result =
      pdev_EnablePdev(devmode, logicalAddress, patternCount, patterns, gdiInfoSize, gdiInfo,
                      devInfoSize, devInfo, engineDevice, deviceName, printer);
  // The format takes 32 bits, so a pointer is cut by Low32 first. In a 64-bit process
  // 0x000001A2B3C4D5E0 shows as 0xB3C4D5E0, so two different handles can look alike in the trace.
  trc_Leave(u"DrvEnablePDEV RetValue = 0x%08X", Low32(result));
  return result;
}

// GDI calls this once its own device is set up; engineDevice is the handle by which engine calls
// know it.
VORN_EXPORT void WINAPI DrvCompletePDEV(DHPDEV pdev, HDEV engineDevice) {
  trc_Enter(u"DrvCompletePDEV");
  pdev_CompletePdev(pdev, engineDevice);
  trc_Leave(u"DrvCompletePDEV");
}

// GDI calls this when the mode changes inside a document, with both contexts alive, so that state
// can move from the old one to the new. Both parameters have the same type, so the compiler would
// not notice if they were swapped.
VORN_EXPORT BOOL WINAPI DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
  trc_Enter(u"DrvResetPDEV");
  const BOOL result = pdev_ResetPdev(oldPdev, newPdev);
  trc_Leave(u"DrvResetPDEV RetValue = %d", result);
  return result;
}

// GDI gives the context up with this call, so the exit line must not read anything through pdev.
VORN_EXPORT void WINAPI DrvDisablePDEV(DHPDEV pdev) {
  trc_Enter(u"DrvDisablePDEV");
  pdev_DisablePdev(pdev);
  trc_Leave(u"DrvDisablePDEV");
}

// A zero HSURF means failure to GDI. The surface is paired with DrvDisableSurface, which comes
// before DrvDisablePDEV for the same context.
VORN_EXPORT HSURF WINAPI DrvEnableSurface(DHPDEV pdev) {
  trc_Enter(u"DrvEnableSurface");
  const HSURF result = pdev_EnableSurface(pdev);
  trc_Leave(u"DrvEnableSurface RetValue = 0x%08X", Low32(result));
  return result;
}

VORN_EXPORT void WINAPI DrvDisableSurface(DHPDEV pdev) {
  trc_Enter(u"DrvDisableSurface");
  pdev_DisableSurface(pdev);
  trc_Leave(u"DrvDisableSurface");
}

// GDI's order for a job is DrvStartDoc, then DrvStartPage and DrvSendPage for each page, then
// DrvEndDoc. None of these exports checks that order.
VORN_EXPORT BOOL WINAPI DrvStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId) {
  trc_Enter(u"DrvStartDoc");
  const BOOL result = pdev_StartDoc(surface, documentName, jobId);
  trc_Leave(u"DrvStartDoc RetValue = %d", result);
  return result;
}

VORN_EXPORT BOOL WINAPI DrvStartPage(SURFOBJ* surface) {
  trc_Enter(u"DrvStartPage");
  const BOOL result = pdev_StartPage(surface);
  trc_Leave(u"DrvStartPage RetValue = %d", result);
  return result;
}

VORN_EXPORT BOOL WINAPI DrvSendPage(SURFOBJ* surface) {
  trc_Enter(u"DrvSendPage");
  const BOOL result = pdev_SendPage(surface);
  trc_Leave(u"DrvSendPage RetValue = %d", result);
  return result;
}

// The flags tell a normal end from an aborted document (ED_ABORTDOC), so they have to reach the
// body.
VORN_EXPORT BOOL WINAPI DrvEndDoc(SURFOBJ* surface, FLONG flags) {
  trc_Enter(u"DrvEndDoc");
  const BOOL result = pdev_EndDoc(surface, flags);
  trc_Leave(u"DrvEndDoc RetValue = %d", result);
  return result;
}

VORN_EXPORT ULONG WINAPI DrvEscape(SURFOBJ* surface, ULONG code, ULONG inSize, PVOID in,
                                   ULONG outSize, PVOID out) {
  trc_Enter(u"DrvEscape");
  // The body answers in signed values and looks up only the low 16 bits of the code.
  const LONG result = esc_Dispatch(surface, code, inSize, in, outSize, out);
  trc_Leave(u"DrvEscape RetValue = %ld", result);
  // The DDI returns ULONG, so a refusal of -1 leaves as 0xFFFFFFFF and becomes -1 again when the
  // caller reads it as signed. The trace shows the signed value because it is written before the
  // cast.
  return static_cast<ULONG>(result);
}

// The source, mask and brush can be null, depending on what rop4 uses.
VORN_EXPORT BOOL WINAPI DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                  XLATEOBJ* xlate, RECTL* targetRect, POINTL* sourcePoint,
                                  POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                                  ROP4 rop4) {
  trc_Enter(u"DrvBitBlt");
  const BOOL result = img_BitBlt(target, source, mask, clip, xlate, targetRect, sourcePoint,
                                 maskPoint, brush, brushOrigin, rop4);
  trc_Leave(u"DrvBitBlt RetValue = %d", result);
  return result;
}

// This entry point has no brush and no raster operation; stretches that need them arrive at
// DrvStretchBltROP.
VORN_EXPORT BOOL WINAPI DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
                                      CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment,
                                      POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                                      POINTL* maskPoint, ULONG mode) {
  trc_Enter(u"DrvStretchBlt");
  const BOOL result = img_StretchBlt(target, source, mask, clip, xlate, adjustment, halftoneOrigin,
                                     targetRect, sourceRect, maskPoint, mode);
  trc_Leave(u"DrvStretchBlt RetValue = %d", result);
  return result;
}

// No body of its own: the arguments are checked here and the call goes to
// the common blit engine with the source rectangle's size and top-left
// corner.
VORN_EXPORT BOOL WINAPI DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
                                         CLIPOBJ* clip, XLATEOBJ* xlate,
                                         COLORADJUSTMENT* /*adjustment*/, POINTL* halftoneOrigin,
                                         RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint,
                                         ULONG /*mode*/, BRUSHOBJ* brush, ROP4 rop4) {
  trc_Enter(u"DrvStretchBltROP");
  BOOL result = FALSE;
  // Only the target and the rectangle read below are checked; the other pointers go to the engine
  // as they came. A refused call still falls through to the exit line, with result left at FALSE.
  if (target == nullptr || sourceRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else {
    // A mirrored source has its edges swapped, so the smaller of each pair is taken. A rectangle
    // with left 300, right 100, top 40 and bottom 90 gives the corner (100, 40).
    POINTL corner{std::min(sourceRect->left, sourceRect->right),
                  std::min(sourceRect->top, sourceRect->bottom)};
    // The rectangle itself goes on with its edges in the caller's order, and the halftone origin
    // takes the place of the brush origin. The colour adjustment and the stretch mode have no
    // parameter here and are dropped. The corner is a local, so its address holds only during this
    // call.
    result = img_BlitDispatch(target, source, mask, clip, xlate, targetRect, sourceRect, &corner,
                              maskPoint, brush, halftoneOrigin, rop4);
  }
  trc_Leave(u"DrvStretchBltROP RetValue = %d", result);
  return result;
}

// A plain copy, with neither mask, brush nor raster operation.
VORN_EXPORT BOOL WINAPI DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip,
                                    XLATEOBJ* xlate, RECTL* targetRect, POINTL* sourcePoint) {
  trc_Enter(u"DrvCopyBits");
  const BOOL result = img_CopyBits(target, source, clip, xlate, targetRect, sourcePoint);
  trc_Leave(u"DrvCopyBits RetValue = %d", result);
  return result;
}

VORN_EXPORT BOOL WINAPI DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                      XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* brushOrigin,
                                      LINEATTRS* line, MIX mix) {
  trc_Enter(u"DrvStrokePath");
  const BOOL result = pth_StrokePath(surface, path, clip, xform, brush, brushOrigin, line, mix);
  trc_Leave(u"DrvStrokePath RetValue = %d", result);
  return result;
}

// The options say whether the path is filled by the alternate or the winding rule.
VORN_EXPORT BOOL WINAPI DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                                    POINTL* brushOrigin, MIX mix, FLONG options) {
  trc_Enter(u"DrvFillPath");
  const BOOL result = pth_FillPath(surface, path, clip, brush, brushOrigin, mix, options);
  trc_Leave(u"DrvFillPath RetValue = %d", result);
  return result;
}

// The stroke brush stands before the line attributes and the fill brush after them. Both have the
// same type, so a swap would compile and draw with the wrong brushes.
VORN_EXPORT BOOL WINAPI DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                             XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
                                             LINEATTRS* line, BRUSHOBJ* fillBrush,
                                             POINTL* brushOrigin, MIX fillMix, FLONG options) {
  trc_Enter(u"DrvStrokeAndFillPath");
  const BOOL result = pth_StrokeAndFillPath(surface, path, clip, xform, strokeBrush, line,
                                            fillBrush, brushOrigin, fillMix, options);
  trc_Leave(u"DrvStrokeAndFillPath RetValue = %d", result);
  return result;
}

// GDI can call this while another export is still running, when that one asks for a realized brush
// through BRUSHOBJ_pvGetRbrush. Its trace lines can then lie between the enter and leave lines of,
// for example, DrvBitBlt.
VORN_EXPORT BOOL WINAPI DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern,
                                        SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch) {
  trc_Enter(u"DrvRealizeBrush");
  const BOOL result = brs_RealizeBrush(brush, target, pattern, mask, xlate, hatch);
  trc_Leave(u"DrvRealizeBrush RetValue = %d", result);
  return result;
}

// The extra and opaque rectangles share a type, as do the two brushes, so their order has to be
// kept by hand.
VORN_EXPORT BOOL WINAPI DrvTextOut(SURFOBJ* surface, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip,
                                   RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
                                   BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix) {
  trc_Enter(u"DrvTextOut");
  const BOOL result =
      txt_TextOut(surface, str, font, clip, extra, opaque, fore, opaqueBrush, origin, mix);
  trc_Leave(u"DrvTextOut RetValue = %d", result);
  return result;
}

VORN_EXPORT ULONG WINAPI DrvGetGlyphMode(DHPDEV pdev, FONTOBJ* font) {
  trc_Enter(u"DrvGetGlyphMode");
  const ULONG result = pdev_GetGlyphMode(pdev, font);
  // The cast only makes the value fit %ld; GDI gets the unsigned result.
  trc_Leave(u"DrvGetGlyphMode RetValue = %ld", static_cast<LONG>(result));
  return result;
}

// The table has no DrvFree row, so GDI cannot tell the driver when it has finished with the
// metrics. How long they stay valid is for the body to settle.
VORN_EXPORT PIFIMETRICS WINAPI DrvQueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face,
                                            ULONG_PTR* id) {
  trc_Enter(u"DrvQueryFont");
  const PIFIMETRICS result = fnt_QueryFont(pdev, file, face, id);
  trc_Leave(u"DrvQueryFont RetValue = 0x%08X", Low32(result));
  return result;
}

VORN_EXPORT LONG WINAPI DrvQueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph,
                                         GLYPHDATA* data, PVOID buffer, ULONG size) {
  trc_Enter(u"DrvQueryFontData");
  const LONG result = fnt_QueryFontData(pdev, font, mode, glyph, data, buffer, size);
  // An error is FD_ERROR to GDI, which shows here as -1.
  trc_Leave(u"DrvQueryFontData RetValue = %ld", result);
  return result;
}

// What the pointer leads to depends on mode, hence the untyped result.
VORN_EXPORT PVOID WINAPI DrvQueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode,
                                          ULONG_PTR* id) {
  trc_Enter(u"DrvQueryFontTree");
  const PVOID result = fnt_QueryFontTree(pdev, file, face, mode, id);
  trc_Leave(u"DrvQueryFontTree RetValue = 0x%08X", Low32(result));
  return result;
}

// The layout of widths depends on mode, hence the untyped pointer; count is the number of glyphs,
// not a size in bytes.
VORN_EXPORT BOOL WINAPI DrvQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode,
                                              HGLYPH* glyphs, PVOID widths, ULONG count) {
  trc_Enter(u"DrvQueryAdvanceWidths");
  const BOOL result = fnt_QueryAdvanceWidths(pdev, font, mode, glyphs, widths, count);
  trc_Leave(u"DrvQueryAdvanceWidths RetValue = %d", result);
  return result;
}

namespace {

// A table row's entry: any function type goes through the generic one.
template <typename F>
PFN Entry(F* fn) {
  // The step through void (*)() is the usual way to keep compilers from warning about unrelated
  // function types. It also hides every signature, so a row that pairs an index with the wrong
  // export compiles, and GDI would call it with the wrong arguments.
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn));
}

// Rows in the order GDI is handed them; GDI finds them by index.
const DRVFN kTable[kPdevTableRows] = {
    {INDEX_DrvEnablePDEV, Entry(DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Entry(DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Entry(DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry(DrvDisableSurface)},
    {INDEX_DrvBitBlt, Entry(DrvBitBlt)},
    {INDEX_DrvStretchBlt, Entry(DrvStretchBlt)},
    {INDEX_DrvCopyBits, Entry(DrvCopyBits)},
    {INDEX_DrvTextOut, Entry(DrvTextOut)},
    {INDEX_DrvQueryFont, Entry(DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Entry(DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Entry(DrvQueryFontData)},
    {INDEX_DrvQueryAdvanceWidths, Entry(DrvQueryAdvanceWidths)},
    {INDEX_DrvSendPage, Entry(DrvSendPage)},
    {INDEX_DrvStrokePath, Entry(DrvStrokePath)},
    {INDEX_DrvFillPath, Entry(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, Entry(DrvRealizeBrush)},
    {INDEX_DrvStartPage, Entry(DrvStartPage)},
    {INDEX_DrvStartDoc, Entry(DrvStartDoc)},
    {INDEX_DrvEscape, Entry(DrvEscape)},
    {INDEX_DrvEndDoc, Entry(DrvEndDoc)},
    {INDEX_DrvGetGlyphMode, Entry(DrvGetGlyphMode)},
    {INDEX_DrvStretchBltROP, Entry(DrvStretchBltROP)},
};

}  // namespace

// The array is static and stays valid while the library is loaded; the caller takes its length
// from kPdevTableRows. A row added without raising that constant does not compile, but a constant
// larger than the list leaves zeroed rows, and index 0 is DrvEnablePDEV, here with a null
// function.
const DRVFN* drv_FunctionTable() { return kTable; }
