// Recording graphics library for the GDI tests. Every entry point appends a
// line to <system root>/gdirec.log describing its call and the objects it
// was handed (read through the engine services, as a driver reads them).
// <system root>/gdirec.fail names an entry point that answers failure;
// <system root>/gdirec.hooks holds the surface hooks in hex;
// <system root>/gdirec.glyphmode the answer of DrvGetGlyphMode (default
// FO_GLYPHBITS). With <system root>/gdirec.dumpglyph present, DrvTextOut
// also writes the font file (gdirec.font) and the first glyph's outline
// through FONTOBJ_cGetGlyphs (gdirec.outline: one line per PATHDATA,
// "B" for Béziers, then x,y pairs in 28.4).
// With <system root>/gdirec.devfonts present the device holds two fonts
// of its own (DEVINFO cFonts 2): face 1 "RecSans" (variable pitch, swiss,
// width of code c = 400 + (c % 5) x 100 of 1000 units) and face 2
// "RecMono" (fixed pitch, modern, 600 units), both on code page 1252 with
// the codes as glyph handles; their font queries are logged.
#include <platform/control.h>
#include <platform/win32.h>

#include "gfx_stub.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vorn::testing::gfx::Entry;

// Opens, appends and closes the log within one call, so a line can be read from disk as soon as
// the call returns. The line is built completely before the file opens, so when describing an
// argument makes the engine call back into this library, the nested entry point's line comes
// before the outer one.
void Log(const std::string& line) {
  std::ofstream(ctl::SystemRoot() + "/gdirec.log", std::ios::app) << line << '\n';
}

// Yields the first line of a settings file under the system root, without its newline. A file that
// is absent or starts with an empty line gives an empty string, which callers take as "use the
// default". The file is read again on each call, so a test can change a setting while the library
// stays loaded.
std::string ReadSetting(const char* name) {
  std::ifstream in(ctl::SystemRoot() + "/" + name);
  std::string value;
  std::getline(in, value);
  return value;
}

// The whole first line must equal the name, so at most one entry point can be chosen to fail at a
// time.
bool Fails(const char* step) { return ReadSetting("gdirec.fail") == step; }

// Upper case, without prefix or leading zeros: 255 becomes "FF". Eight digits and the terminator
// fit well inside the buffer.
std::string Hex(ULONG v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%X", v);
  return buffer;
}

std::string Rect(const RECTL* r) {
  if (r == nullptr) return "-";
  return std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) +
         "," + std::to_string(r->bottom);
}

std::string Point(const POINTL* p) {
  return p == nullptr ? "-" : std::to_string(p->x) + "," + std::to_string(p->y);
}

// The bounds are logged for each complexity, but the rectangles only for a complex clip, since for
// the simpler kinds there is nothing further to enumerate.
std::string Clip(CLIPOBJ* co) {
  if (co == nullptr) return "none";
  std::string text = co->iDComplexity == DC_TRIVIAL ? "trivial"
                     : co->iDComplexity == DC_RECT  ? "rect"
                                                    : "complex";
  text += "[" + Rect(&co->rclBounds) + "]";
  if (co->iDComplexity == DC_COMPLEX) {
    // The fixed direction gives the rectangles a stable order in the log, left to right and then
    // downwards.
    CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    // Matches the layout CLIPOBJ_bEnum fills: a count followed by that many rectangles. With room
    // for two, a region of five arrives in three calls of 2, 2 and 1.
    struct {
      ULONG c;
      RECTL r[2];
    } rects;
    BOOL more;
    do {
      // FALSE means that nothing follows this batch, not that the batch is empty, so the
      // rectangles are logged before the result is tested.
      more = CLIPOBJ_bEnum(co, sizeof(rects), reinterpret_cast<ULONG*>(&rects));
      for (ULONG i = 0; i < rects.c; ++i) text += " " + Rect(&rects.r[i]);
    } while (more);
  }
  return text;
}

// Records a colour translation by sampling it: a few fixed source values go through
// XLATEOBJ_iXlate and the results are logged, which works whether or not the translation has a
// table. One more sample is taken for bitfield sources.
std::string Xlate(XLATEOBJ* xo) {
  if (xo == nullptr) return "none";
  std::string text =
      "fl=" + Hex(xo->flXlate) + " src=" + Hex(xo->iSrcType) + " dst=" + Hex(xo->iDstType);
  text += " x0=" + Hex(XLATEOBJ_iXlate(xo, 0)) + " x1=" + Hex(XLATEOBJ_iXlate(xo, 1));
  text += " xFF0000=" + Hex(XLATEOBJ_iXlate(xo, 0xFF0000));
  if (xo->iSrcType == PAL_BITFIELDS) text += " x7C1F=" + Hex(XLATEOBJ_iXlate(xo, 0x7C1F));
  return text;
}

// Pixel bytes are read only from a bitmap that has memory behind it; a device surface is described
// by its type, format and size alone.
std::string Surface(SURFOBJ* so) {
  if (so == nullptr) return "none";
  std::string text =
      "type=" + std::to_string(so->iType) + " fmt=" + std::to_string(so->iBitmapFormat) +
      " size=" + std::to_string(so->sizlBitmap.cx) + "x" + std::to_string(so->sizlBitmap.cy);
  if (so->iType == STYPE_BITMAP && so->pvScan0 != nullptr) {
    // The first bytes of the top row and of the bottom row.
    const auto* top = static_cast<const BYTE*>(so->pvScan0);
    // lDelta is signed and negative for bottom-up bitmaps, so the offset has to be computed in a
    // signed type. With three rows and lDelta -4, the bottom row starts 8 bytes before the top
    // one.
    const auto* bottom = top + static_cast<ptrdiff_t>(so->lDelta) * (so->sizlBitmap.cy - 1);
    text += " top=" + Hex(top[0]) + " bottom=" + Hex(bottom[0]);
  }
  return text;
}

// Logging a brush can have side effects: a brush that isn't solid is realized here if it hasn't
// been yet.
std::string Brush(BRUSHOBJ* bo) {
  if (bo == nullptr) return "none";
  std::string text =
      "solid=" + Hex(bo->iSolidColor) + " color=" + Hex(BRUSHOBJ_ulGetBrushColor(bo));
  // This colour value marks a brush that isn't solid. BRUSHOBJ_pvGetRbrush then returns the
  // existing realization or has the engine call RealizeBrush, which stores a running number in it.
  // Seeing the same number again in a later line shows that the brush was not realized anew.
  if (bo->iSolidColor == 0xFFFFFFFF) {
    void* realized = BRUSHOBJ_pvGetRbrush(bo);
    text += realized != nullptr ? " rbrush=" + std::to_string(*static_cast<ULONG*>(realized))
                                : " rbrush=none";
  }
  return text;
}

// Logs each PATHDATA record as its flags in hex and its points in 28.4 fixed point, where 16 is
// one pixel: the point (2, 1.5) appears as "32,24". Restarting the enumeration first makes the
// result independent of earlier reads of the path.
std::string Path(PATHOBJ* po) {
  std::string text = "fl=" + Hex(po->fl) + " curves=" + std::to_string(po->cCurves);
  PATHOBJ_vEnumStart(po);
  PATHDATA data;
  BOOL more;
  do {
    // The record is valid even when the answer is FALSE, which only says that it is the last one.
    more = PATHOBJ_bEnum(po, &data);
    text += " [" + Hex(data.flags) + ":";
    for (ULONG i = 0; i < data.count; ++i)
      text += " " + std::to_string(data.pptfx[i].x) + "," + std::to_string(data.pptfx[i].y);
    text += "]";
  } while (more);
  return text;
}

std::string Line(const LINEATTRS* line) {
  if (line == nullptr) return "none";
  // The width is a union: geometric lines hold a float and cosmetic lines an integer, so
  // LA_GEOMETRIC decides which member may be read. Geometric widths lose their fraction, so 2.7 is
  // logged as 2. The style entries below follow the same rule.
  const std::string width = (line->fl & LA_GEOMETRIC) != 0
                                ? std::to_string(static_cast<int>(line->elWidth.e))
                                : std::to_string(line->elWidth.l);
  std::string text = Hex(line->fl) + "/" + std::to_string(line->iJoin) + "/" +
                     std::to_string(line->iEndCap) + "/" + width;
  // The miter limit when not the default, and the style array.
  if (line->eMiterLimit != 10.0f)
    text += "/miter=" + std::to_string(static_cast<int>(line->eMiterLimit * 10)) + "e-1";
  // The first entry carries the label and the later ones a comma, so the lengths 3 and 1 give
  // "/style=3,1". A line without a style array adds nothing.
  for (ULONG i = 0; i < line->cstyle && line->pstyle != nullptr; ++i) {
    text += i == 0 ? "/style=" : ",";
    text += (line->fl & LA_GEOMETRIC) != 0 ? std::to_string(static_cast<int>(line->pstyle[i].e))
                                           : std::to_string(line->pstyle[i].l);
  }
  return text;
}

// The device's own fonts.
constexpr ULONG kDeviceFonts = 2;
// The widths, ascender and descender of the device fonts are all fractions of this, so a change
// here rescales them all.
constexpr FWORD kUnitsPerEm = 1000;

// Widths in notional units. For face 1, code 65 gives 400 (65 % 5 = 0) and code 69 gives 800 (69 %
// 5 = 4). That 800 is also the fwdMaxCharInc reported by DeviceIfi, and the two must agree.
LONG DeviceWidth(ULONG face, HGLYPH glyph) {
  return face == 2 ? 600 : 400 + static_cast<LONG>(glyph % 5) * 100;
}

// IFIMETRICS of a device face with its names after it.
std::vector<BYTE> DeviceIfi(ULONG face) {
  // The name is copied as raw bytes below, with its length counted in WCHARs, so WCHAR must be two
  // bytes wide like char16_t. "RecMono" takes (7 + 1) x 2 = 16 bytes, terminator included.
  const std::u16string name = face == 2 ? u"RecMono" : u"RecSans";
  const size_t names = sizeof(IFIMETRICS);
  const size_t bytes = (name.size() + 1) * sizeof(WCHAR);
  std::vector<BYTE> block(names + bytes, 0);
  IFIMETRICS ifi{};
  ifi.cjThis = static_cast<ULONG>(block.size());
  // These are byte offsets from the start of the structure, not pointers, so the block can be
  // copied or moved. All four names share the one string stored directly behind the structure.
  ifi.dpwszFamilyName = ifi.dpwszFaceName = ifi.dpwszStyleName = ifi.dpwszUniqueName =
      static_cast<PTRDIFF>(names);
  ifi.jWinCharSet = ANSI_CHARSET;
  ifi.jWinPitchAndFamily = face == 2 ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
  ifi.usWinWeight = FW_NORMAL;
  ifi.flInfo = FM_INFO_RIGHT_HANDED | FM_INFO_ARB_XFORMS;
  ifi.fsSelection = FM_SEL_REGULAR;
  ifi.fwdUnitsPerEm = kUnitsPerEm;
  ifi.fwdWinAscender = ifi.fwdMacAscender = ifi.fwdTypoAscender = 800;
  // The Windows descender is a positive distance below the baseline, while the Mac and typographic
  // ones are signed and therefore negative.
  ifi.fwdWinDescender = 200;
  ifi.fwdMacDescender = ifi.fwdTypoDescender = -200;
  ifi.fwdAveCharWidth = 600;
  ifi.fwdMaxCharInc = face == 2 ? 600 : 800;
  ifi.fwdUnderscoreSize = 50;
  ifi.fwdUnderscorePosition = -100;
  ifi.fwdStrikeoutSize = 50;
  ifi.fwdStrikeoutPosition = 300;
  ifi.wcFirstChar = 0x20;
  ifi.wcLastChar = 0xFF;
  ifi.wcDefaultChar = u'?';
  ifi.wcBreakChar = u' ';
  ifi.chFirstChar = 0x20;
  ifi.chLastChar = 0xFF;
  ifi.chDefaultChar = '?';
  ifi.chBreakChar = ' ';
  ifi.ptlBaseline = {1, 0};
  ifi.ptlAspect = {1, 1};
  ifi.ptlCaret = {0, 1};
  std::memcpy(block.data(), &ifi, sizeof ifi);
  std::memcpy(block.data() + names, name.c_str(), bytes);
  return block;
}

// State of one device, reached through the DHPDEV handle, which is simply a pointer to it. Without
// device fonts the ifi blocks stay empty and glyphs stays null, and the font queries rely on that.
// QueryFont hands out pointers into the ifi blocks, so they must not be resized while the device
// exists.
struct Pdev {
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
  HANDLE printer = nullptr;
  ULONG realized = 0;
  std::vector<BYTE> ifi[kDeviceFonts];
  FD_GLYPHSET* glyphs = nullptr;
};

DHPDEV WINAPI EnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG patterns, HSURF*, ULONG gdi_size,
                         ULONG* gdi_caps, ULONG dev_size, DEVINFO* devinfo, HDEV hdev, LPWSTR,
                         HANDLE printer) {
  Log("DrvEnablePDEV copies=" + std::to_string(devmode != nullptr ? devmode->dmCopies : -1) +
      " patterns=" + std::to_string(patterns) + " gdi=" + std::to_string(gdi_size) +
      " dev=" + std::to_string(dev_size) + (printer != nullptr ? " printer" : " noprinter"));
  // Tested before anything is allocated, so a requested failure leaves nothing to release.
  if (Fails("DrvEnablePDEV")) return nullptr;
  auto* pdev = new Pdev;
  pdev->hdev = hdev;
  pdev->printer = printer;
  // A small page with an unprintable border, so that offsets show.
  const vorn::testing::gfx::RasterDevice device{.pixels = {200, 100},
                                                .millimetres = {17, 8},
                                                .dpi = 300,
                                                .physSize = {224, 126},
                                                .physOffset = {12, 13}};
  pdev->palette = vorn::testing::gfx::DescribeRasterDevice(device, gdi_caps, devinfo);
  if (std::ifstream(ctl::SystemRoot() + "/gdirec.devfonts")) {
    devinfo->cFonts = kDeviceFonts;
    for (ULONG face = 1; face <= kDeviceFonts; ++face) pdev->ifi[face - 1] = DeviceIfi(face);
    // Covers 0xE0 codes from 0x20, that is 0x20 to 0xFF, the same range as wcFirstChar and
    // wcLastChar in DeviceIfi. The engine allocates the set and DisablePDEV must free it with
    // EngFreeMem.
    pdev->glyphs = EngComputeGlyphSet(1252, 0x20, 0xE0);
  }
  return reinterpret_cast<DHPDEV>(pdev);
}

// Records whether the engine completes the device with the same HDEV it passed to EnablePDEV.
void WINAPI CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  Log(std::string("DrvCompletePDEV") +
      (reinterpret_cast<Pdev*>(dhpdev)->hdev == hdev ? " same" : " other"));
}

// Nothing is carried from the old device to the new one, so brush numbering starts again at 1 on
// the new device.
BOOL WINAPI ResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev) {
  Log(std::string("DrvResetPDEV") + (old_pdev != new_pdev ? " two" : " one"));
  return Fails("DrvResetPDEV") ? FALSE : TRUE;
}

// The palette and the glyph set are released first because their only handles are stored in the
// Pdev. The surface is not released here: DisableSurface does that, and it needs the Pdev, so it
// has to run earlier.
void WINAPI DisablePDEV(DHPDEV dhpdev) {
  Log("DrvDisablePDEV");
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  EngDeletePalette(pdev->palette);
  if (pdev->glyphs != nullptr) EngFreeMem(pdev->glyphs);
  delete pdev;
}

HSURF WINAPI EnableSurface(DHPDEV dhpdev) {
  Log("DrvEnableSurface");
  if (Fails("DrvEnableSurface")) return nullptr;
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  // Any hex value replaces the default set completely instead of adding to it: "1" leaves only
  // HOOK_BITBLT. Calls that aren't hooked are handled by the engine and so don't reach the log as
  // entry points of this library.
  const std::string hooks = ReadSetting("gdirec.hooks");
  const FLONG flags = hooks.empty() ? HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS |
                                          HOOK_STRETCHBLTROP | HOOK_STROKEPATH | HOOK_FILLPATH |
                                          HOOK_STROKEANDFILLPATH | HOOK_TEXTOUT
                                    : std::stoul(hooks, nullptr, 16);
  // The size has to match the pixel size that EnablePDEV describes, 200 by 100.
  pdev->surface =
      vorn::testing::gfx::CreateDeviceSurface(dhpdev, pdev->hdev, SIZEL{200, 100}, flags);
  return pdev->surface;
}

void WINAPI DisableSurface(DHPDEV dhpdev) {
  Log("DrvDisableSurface");
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  EngDeleteSurface(pdev->surface);
  pdev->surface = nullptr;
}

// A null document name is logged as empty text, and " nopdev" is added when the surface arrives
// without its device handle.
BOOL WINAPI StartDoc(SURFOBJ* so, LPWSTR name, DWORD job) {
  std::string ascii;
  for (const WCHAR* c = name; c != nullptr && *c != 0; ++c) ascii += static_cast<char>(*c);
  Log("DrvStartDoc " + ascii + " job=" + std::to_string(job) +
      (so->dhpdev != nullptr ? "" : " nopdev"));
  return Fails("DrvStartDoc") ? FALSE : TRUE;
}
BOOL WINAPI EndDoc(SURFOBJ*, FLONG flags) {
  Log("DrvEndDoc " + std::to_string(flags));
  return TRUE;
}
BOOL WINAPI StartPage(SURFOBJ*) {
  Log("DrvStartPage");
  return TRUE;
}
BOOL WINAPI SendPage(SURFOBJ* so) {
  // A page goes to the spooler as the driver would send it.
  Log("DrvSendPage");
  auto* pdev = reinterpret_cast<Pdev*>(so->dhpdev);
  DWORD written = 0;
  char page[] = "PAGE";
  // Sends the four letters without the terminator. The spooler's result is the answer, so a page
  // whose write fails is reported to the engine as failed.
  return WritePrinter(pdev->printer, page, 4, &written);
}

// The input data is never read, so QUERYESCSUPPORT answers 1 whichever escape is asked about. All
// other escapes answer 7, including GETTECHNOLOGY when its buffer is absent or has four bytes or
// fewer.
ULONG WINAPI Escape(SURFOBJ*, ULONG escape, ULONG in_size, PVOID, ULONG out_size, PVOID out) {
  Log("DrvEscape " + std::to_string(escape) + " in=" + std::to_string(in_size) +
      " out=" + std::to_string(out_size));
  if (escape == GETTECHNOLOGY && out != nullptr && out_size > 4) {
    std::snprintf(static_cast<char*>(out), out_size, "REC");
    return 1;
  }
  return escape == QUERYESCSUPPORT ? 1 : 7;
}

BOOL WINAPI BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   RECTL* rect, POINTL* source_point, POINTL*, BRUSHOBJ* brush, POINTL* origin,
                   ROP4 rop4) {
  Log("DrvBitBlt rop=" + Hex(rop4) + " rect=" + Rect(rect) + " src=" + Point(source_point) +
      " source=" + Surface(source) + " mask=" + (mask != nullptr ? "yes" : "no") +
      " clip=" + Clip(clip) + " xlate=" + Xlate(xlate) + " brush=" + Brush(brush) +
      " origin=" + Point(origin) + (target->iType == STYPE_DEVICE ? "" : " notdevice"));
  // For this entry point the failure setting does not answer FALSE directly: the call is handed
  // back to the engine and the engine's own result is returned.
  if (Fails("DrvBitBlt"))
    return EngBitBlt(target, source, mask, clip, xlate, rect, source_point, nullptr, brush, origin,
                     rop4);
  return TRUE;
}

// Reports success without touching a pixel, as the stretch, path and text calls also do, so the
// engine regards the drawing as done and doesn't fall back to other calls.
BOOL WINAPI CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect,
                     POINTL* point) {
  Log("DrvCopyBits rect=" + Rect(rect) + " src=" + Point(point) + " source=" + Surface(source) +
      " clip=" + Clip(clip) + " xlate=" + Xlate(xlate) +
      (target->iType == STYPE_DEVICE ? "" : " notdevice"));
  return TRUE;
}

BOOL WINAPI StretchBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate,
                       COLORADJUSTMENT*, POINTL*, RECTL* rect, RECTL* source_rect, POINTL*,
                       ULONG mode) {
  Log("DrvStretchBlt rect=" + Rect(rect) + " srcrect=" + Rect(source_rect) +
      " source=" + Surface(source) + " clip=" + Clip(clip) + " xlate=" + Xlate(xlate) +
      " mode=" + std::to_string(mode));
  return TRUE;
}

// Unlike DrvStretchBlt, this line leaves out the colour translation and the stretch mode, and adds
// the raster operation and the brush.
BOOL WINAPI StretchBltROP(SURFOBJ*, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ*,
                          COLORADJUSTMENT*, POINTL*, RECTL* rect, RECTL* source_rect, POINTL*,
                          ULONG, BRUSHOBJ* brush, ROP4 rop4) {
  Log("DrvStretchBltROP rop=" + Hex(rop4) + " rect=" + Rect(rect) +
      " srcrect=" + Rect(source_rect) + " source=" + Surface(source) + " clip=" + Clip(clip) +
      " brush=" + Brush(brush));
  return TRUE;
}

// Runs as a callback while Brush describes a brush, so its line stands before that of the drawing
// call which needed the brush. The realization is just a number, counted per device from 1.
BOOL WINAPI RealizeBrush(BRUSHOBJ* bo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate,
                         ULONG hatch) {
  auto* pdev = reinterpret_cast<Pdev*>(target->dhpdev);
  Log("DrvRealizeBrush hatch=" + std::to_string(hatch) + " pattern=" + Surface(pattern) +
      " xlate=" + Xlate(xlate));
  // The memory belongs to the engine, which releases it together with the brush, so nothing here
  // frees it.
  auto* realized = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(bo, sizeof(ULONG)));
  if (realized == nullptr) return FALSE;
  *realized = ++pdev->realized;
  return TRUE;
}

BOOL WINAPI StrokePath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* brush, POINTL*,
                       LINEATTRS* line, MIX mix) {
  Log("DrvStrokePath " + Path(path) + " clip=" + Clip(clip) + " brush=" + Brush(brush) +
      " line=" + Line(line) + " mix=" + Hex(mix));
  return TRUE;
}

BOOL WINAPI FillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL*, MIX mix,
                     FLONG options) {
  Log("DrvFillPath " + Path(path) + " clip=" + Clip(clip) + " brush=" + Brush(brush) +
      " mix=" + Hex(mix) + " mode=" + std::to_string(options));
  return TRUE;
}

BOOL WINAPI StrokeAndFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* stroke,
                              LINEATTRS*, BRUSHOBJ* fill, POINTL*, MIX mix, FLONG options) {
  Log("DrvStrokeAndFillPath " + Path(path) + " clip=" + Clip(clip) + " stroke=" + Brush(stroke) +
      " fill=" + Brush(fill) + " mix=" + Hex(mix) + " mode=" + std::to_string(options));
  return TRUE;
}

// Characters outside ASCII become "?", which keeps the log plain text; a null string gives empty
// text.
std::string Narrow(const WCHAR* text) {
  std::string ascii;
  for (const WCHAR* c = text; c != nullptr && *c != 0; ++c)
    ascii += *c < 0x80 ? static_cast<char>(*c) : '?';
  return ascii;
}

// The FONTOBJ as a driver reads it: face name, type, point size, the
// notional-to-device transform (thousandths), and the file's size.
std::string Font(FONTOBJ* fo) {
  // dpwszFaceName counts bytes from the start of the metrics, so the pointer is advanced as a byte
  // pointer and only then read as characters. A font without metrics is logged as "-".
  const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
  std::string text = "face=[" +
                     (ifi != nullptr ? Narrow(reinterpret_cast<const WCHAR*>(
                                           reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName))
                                     : std::string("-")) +
                     "]";
  text += " type=" + Hex(fo->flFontType) + " pt=" + std::to_string(fo->ulStyleSize);
  XFORML m{};
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(fo), &m);
  // Rounds to the nearest thousandth by adding half away from zero before the cast cuts off the
  // fraction: 0.0124 becomes 12 and -0.0126 becomes -13.
  auto milli = [](FLOATL v) {
    return std::to_string(static_cast<long>(v * 1000 + (v < 0 ? -0.5f : 0.5f)));
  };
  text += " xf=" + milli(m.eM11) + "," + milli(m.eM12) + "," + milli(m.eM21) + "," + milli(m.eM22);
  ULONG size = 0;
  FONTOBJ_pvTrueTypeFontFile(fo, &size);
  text += " file=" + std::to_string(size) + " iface=" + std::to_string(fo->iFace);
  return text;
}

PIFIMETRICS WINAPI QueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG_PTR* id) {
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  if (id != nullptr) *id = 0;
  Log("DrvQueryFont " + std::to_string(face));
  // Faces count from 1 and the array from 0. The range test must come before the lookup, and an
  // empty block means the device was enabled without fonts of its own. The returned pointer stays
  // the Pdev's property and is valid until DisablePDEV.
  if (face < 1 || face > kDeviceFonts || pdev->ifi[face - 1].empty()) return nullptr;
  return reinterpret_cast<PIFIMETRICS>(pdev->ifi[face - 1].data());
}

PVOID WINAPI QueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  if (id != nullptr) *id = 0;
  Log("DrvQueryFontTree " + std::to_string(face) + " mode=" + std::to_string(mode));
  // Only the glyph set is provided, and both faces share it. Without device fonts the result below
  // is null as well.
  if (face < 1 || face > kDeviceFonts || mode != QFT_GLYPHSET) return nullptr;
  return pdev->glyphs;
}

// A width of notional units in device 28.4 along the font's baseline.
LONG DeviceFix(FONTOBJ* fo, LONG units) {
  XFORML m{};
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(fo), &m);
  // The length of the transformed baseline vector is used, so rotation doesn't change a width.
  // With a scale of 0.05, 600 units are 30 pixels, or 480 in 28.4, both for eM11 = 0.05 and for a
  // quarter turn with eM12 = 0.05.
  return static_cast<LONG>(std::lround(std::hypot(m.eM11, m.eM12) * units * 16));
}

BOOL WINAPI QueryAdvanceWidths(DHPDEV, FONTOBJ* fo, ULONG mode, HGLYPH* glyphs, PVOID widths,
                               ULONG count) {
  Log("DrvQueryAdvanceWidths face=" + std::to_string(fo->iFace) + " mode=" +
      std::to_string(mode) + " n=" + std::to_string(count));
  if (Fails("DrvQueryAdvanceWidths")) return FALSE;
  // Widths go out as 16-bit values in 28.4, so they must stay below 4096 pixels. The mode is only
  // logged and doesn't affect the result.
  auto* out = static_cast<USHORT*>(widths);
  for (ULONG i = 0; i < count; ++i)
    out[i] = static_cast<USHORT>(DeviceFix(fo, DeviceWidth(fo->iFace, glyphs[i])));
  return TRUE;
}

LONG WINAPI QueryFontData(DHPDEV, FONTOBJ* fo, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID,
                          ULONG) {
  Log("DrvQueryFontData face=" + std::to_string(fo->iFace) + " mode=" + std::to_string(mode));
  if (mode != QFD_GLYPHANDBITMAP) return -1;
  // The caller may pass no structure. When there is one it is cleared first, so every field but
  // the handle and the advance is zero. The 0 returned below says that no bitmap bytes are
  // supplied.
  if (data != nullptr) {
    *data = GLYPHDATA{};
    data->hg = glyph;
    data->fxD = DeviceFix(fo, DeviceWidth(fo->iFace, glyph));
  }
  return 0;
}

// Writes the font file first, so it exists even if the outline can't be fetched. The outline file
// is opened, and so emptied, before the request, which means a failed request leaves it empty
// instead of keeping an older glyph.
void DumpGlyph(FONTOBJ* fo, HGLYPH glyph) {
  ULONG size = 0;
  const void* file = FONTOBJ_pvTrueTypeFontFile(fo, &size);
  std::ofstream(ctl::SystemRoot() + "/gdirec.font", std::ios::binary)
      .write(static_cast<const char*>(file), size);
  GLYPHDATA* data = nullptr;
  std::ofstream out(ctl::SystemRoot() + "/gdirec.outline");
  // FO_PATHOBJ makes the engine return the glyph as a path, so gdf holds a ppo that can be
  // enumerated below. The glyph data is the engine's and isn't freed here.
  if (FONTOBJ_cGetGlyphs(fo, FO_PATHOBJ, 1, &glyph, reinterpret_cast<PVOID*>(&data)) != 1) return;
  out << "advance " << data->fxD << "\n";
  PATHOBJ* path = data->gdf.ppo;
  PATHOBJ_vEnumStart(path);
  PATHDATA pd;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &pd);
    // An "S" marks a record that begins a subpath: "LS 16,32 48,32" starts at pixel (1, 2) and
    // draws a line to (3, 2).
    out << ((pd.flags & PD_BEZIERS) ? "B" : "L") << ((pd.flags & PD_BEGINSUBPATH) ? "S" : "");
    for (ULONG i = 0; i < pd.count; ++i) out << " " << pd.pptfx[i].x << "," << pd.pptfx[i].y;
    out << "\n";
  } while (more);
}

BOOL WINAPI TextOut(SURFOBJ*, STROBJ* str, FONTOBJ* fo, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                    BRUSHOBJ* fore, BRUSHOBJ* back, POINTL*, MIX mix) {
  // Glyphs as the driver enumerates them: the whole array, or batches.
  std::string glyphs;
  int batches = 0;
  ULONG count = 0;
  GLYPHPOS* pos = nullptr;
  // Turns false at the first glyph that comes without a definition and stays so; a string with no
  // glyphs is logged as "yes".
  bool with_bits = true;
  STROBJ_vEnumStart(str);
  BOOL more;
  do {
    // Each call replaces count and pos, so a batch is turned into text before the next is
    // requested. As with paths and clips, the final batch comes with FALSE.
    more = STROBJ_bEnum(str, &count, &pos);
    ++batches;
    for (ULONG i = 0; i < count; ++i) {
      glyphs += (glyphs.empty() ? "" : ";") + std::to_string(pos[i].hg) + "@" + Point(&pos[i].ptl);
      with_bits = with_bits && pos[i].pgdf != nullptr;
    }
  } while (more);
  Log("DrvTextOut n=" + std::to_string(str->cGlyphs) + " accel=" + Hex(str->flAccel) +
      " inc=" + std::to_string(str->ulCharInc) + " bk=" + Rect(&str->rclBkGround) +
      " pgp=" + (str->pgp != nullptr ? "yes" : "no") + " batches=" + std::to_string(batches) +
      " defs=" + (with_bits ? "yes" : "no") + " " + Font(fo) + " clip=" + Clip(clip) + " extra=" +
      Rect(extra) + " opaque=" + Rect(opaque) + " fore=" + Brush(fore) + " back=" + Brush(back) +
      " mix=" + Hex(mix) + " org=" + Narrow(str->pwszOrg) + " glyphs=" + glyphs);
  // The loop above has used up the enumeration, so it is restarted to get at the first glyph
  // again. The test of cGlyphs ensures that pos[0] exists.
  if (str->cGlyphs > 0 && std::ifstream(ctl::SystemRoot() + "/gdirec.dumpglyph")) {
    STROBJ_vEnumStart(str);
    STROBJ_bEnumPositionsOnly(str, &count, &pos);
    DumpGlyph(fo, pos[0].hg);
  }
  // A requested failure is answered only after the logging and the dump, so the call is still
  // recorded in full.
  return Fails("DrvTextOut") ? FALSE : TRUE;
}

ULONG WINAPI GetGlyphMode(DHPDEV, FONTOBJ*) {
  const std::string mode = ReadSetting("gdirec.glyphmode");
  // This setting is read as decimal, unlike the hooks, which are hex.
  return mode.empty() ? FO_GLYPHBITS : std::stoul(mode);
}

void WINAPI DestroyFont(FONTOBJ* fo) { Log("DrvDestroyFont " + std::to_string(fo->iUniq)); }

// The engine reaches the functions above only through this table, so a new one has no effect until
// it is listed here. Each is stored as a generic function pointer, so the compiler can't check
// that a signature fits its index; a mismatch would show only when the engine calls it. The table
// lives as long as the library is loaded.
const DRVFN kTable[] = {
    {INDEX_DrvEnablePDEV, Entry(&EnablePDEV)},
    {INDEX_DrvCompletePDEV, Entry(&CompletePDEV)},
    {INDEX_DrvResetPDEV, Entry(&ResetPDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&EnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DisableSurface)},
    {INDEX_DrvStartDoc, Entry(&StartDoc)},
    {INDEX_DrvEndDoc, Entry(&EndDoc)},
    {INDEX_DrvStartPage, Entry(&StartPage)},
    {INDEX_DrvSendPage, Entry(&SendPage)},
    {INDEX_DrvEscape, Entry(&Escape)},
    {INDEX_DrvBitBlt, Entry(&BitBlt)},
    {INDEX_DrvCopyBits, Entry(&CopyBits)},
    {INDEX_DrvStretchBlt, Entry(&StretchBlt)},
    {INDEX_DrvStretchBltROP, Entry(&StretchBltROP)},
    {INDEX_DrvRealizeBrush, Entry(&RealizeBrush)},
    {INDEX_DrvStrokePath, Entry(&StrokePath)},
    {INDEX_DrvFillPath, Entry(&FillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&StrokeAndFillPath)},
    {INDEX_DrvTextOut, Entry(&TextOut)},
    {INDEX_DrvGetGlyphMode, Entry(&GetGlyphMode)},
    {INDEX_DrvDestroyFont, Entry(&DestroyFont)},
    {INDEX_DrvQueryFont, Entry(&QueryFont)},
    {INDEX_DrvQueryFontTree, Entry(&QueryFontTree)},
    {INDEX_DrvQueryAdvanceWidths, Entry(&QueryAdvanceWidths)},
    {INDEX_DrvQueryFontData, Entry(&QueryFontData)},
};

}  // namespace

// The engine version is only logged. A requested failure returns before the function table is
// handed over, so no other entry point becomes known to the engine.
VORN_EXPORT BOOL WINAPI DrvEnableDriver(ULONG engine_version, ULONG size, DRVENABLEDATA* data) {
  Log("DrvEnableDriver " + Hex(engine_version) + " " + std::to_string(size));
  if (Fails("DrvEnableDriver")) return FALSE;
  return vorn::testing::gfx::EnableDriver(size, data, kTable);
}

// Nothing is left to release at this point, since all resources belong to a Pdev and go with
// DisableSurface and DisablePDEV.
VORN_EXPORT void WINAPI DrvDisableDriver() { Log("DrvDisableDriver"); }
