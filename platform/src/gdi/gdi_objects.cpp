// GDI objects: stock objects, brushes, regions (pixman), selection and
// deletion, and the colour and mode settings of a context.
#include "gdi/gdi_dc.h"
#include "system/state.h"

#include <platform/win32.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <utility>
#include <mutex>

namespace plat::gdi {
namespace {

std::mutex g_stock_lock;
// Indexed directly by stock object number and guarded by g_stock_lock. A null slot means not
// created yet, or a number that has no object.
HGDIOBJ g_stock[DC_PEN + 1] = {};
// After a reset the cached handles no longer count, so each slot is emptied and StockObject builds
// its object anew on the next request.
ResetHook g_reset([] {
  std::lock_guard lock(g_stock_lock);
  for (auto& h : g_stock) h = nullptr;
});

// The dib bytes stay empty except for pattern brushes, which keep their packed bitmap there.
HBRUSH AddBrush(const LOGBRUSH& log, std::vector<BYTE> dib = {}) {
  auto brush = std::make_shared<Brush>();
  brush->log = log;
  brush->dib = std::move(dib);
  return reinterpret_cast<HBRUSH>(AddHandle(brush));
}

// Size of a packed DIB's header and colour table; 0 when the header is bad.
size_t DibHeaderSize(const BITMAPINFOHEADER& h, UINT usage) {
  // INT32_MIN is refused because its absolute value doesn't fit an int, and
  // CreateDIBPatternBrushPt applies std::abs to the height.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN || h.biPlanes != 1)
    return 0;
  size_t colors = h.biClrUsed;
  // A zero biClrUsed means a full table at 8 bits or less: 4 bits give 16 entries.
  if (h.biBitCount <= 8 && colors == 0) colors = size_t{1} << h.biBitCount;
  // Above 8 bits biClrUsed is ignored; only the three BI_BITFIELDS masks take up table space.
  if (h.biBitCount > 8) colors = h.biCompression == BI_BITFIELDS ? 3 : 0;
  if (colors > 256) return 0;
  // Palette-index tables use 2-byte entries, others 4-byte ones. A 40-byte header with 16 colours
  // gives 40 + 16 * 4 = 104 bytes, or 72 with DIB_PAL_COLORS.
  return h.biSize + colors * (usage == DIB_PAL_COLORS ? 2 : 4);
}

}  // namespace

// Every Region starts as a valid empty pixman region, so it can be a copy target or be finalised
// at once. Code that initialises it again must finalise it first.
Region::Region() : GdiObject(OBJ_REGION) { pixman_region32_init(&region); }
Region::~Region() { pixman_region32_fini(&region); }

// Either member can be null when MakeBitmap gave up halfway. The surface goes first because its
// record still refers to the palette.
Bitmap::~Bitmap() {
  if (surface != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(surface));
  if (palette != nullptr) EngDeletePalette(palette);
}

// Finds a GDI object of any type, so callers must look at its type before casting.
std::shared_ptr<GdiObject> ObjectOf(HGDIOBJ handle) {
  return GetHandle<GdiObject>(handle, kGdiObjectKind);
}

// Creates stock objects on first use and then returns the same handle until a reset. The lock
// covers the whole creation, so concurrent callers get one object.
HGDIOBJ StockObject(int which) {
  if (which < 0 || which > DC_PEN) return nullptr;
  std::lock_guard lock(g_stock_lock);
  if (g_stock[which] != nullptr) return g_stock[which];
  std::shared_ptr<GdiObject> object;
  auto brush = [](UINT style, COLORREF color) {
    auto b = std::make_shared<Brush>();
    b->log = {style, color, 0};
    return b;
  };
  switch (which) {
    case WHITE_BRUSH:
      object = brush(BS_SOLID, RGB(255, 255, 255));
      break;
    case LTGRAY_BRUSH:
      object = brush(BS_SOLID, RGB(192, 192, 192));
      break;
    case GRAY_BRUSH:
      object = brush(BS_SOLID, RGB(128, 128, 128));
      break;
    case DKGRAY_BRUSH:
      object = brush(BS_SOLID, RGB(64, 64, 64));
      break;
    case BLACK_BRUSH:
      object = brush(BS_SOLID, 0);
      break;
    case NULL_BRUSH:
      object = brush(BS_NULL, 0);
      break;
    case DC_BRUSH:
      object = brush(BS_SOLID, RGB(255, 255, 255));
      break;
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
    case DC_PEN: {
      auto pen = std::make_shared<Pen>();
      // Only NULL_PEN differs in style and only WHITE_PEN in colour; BLACK_PEN and DC_PEN come out
      // alike, solid black.
      pen->style = which == NULL_PEN ? PS_NULL : PS_SOLID;
      pen->color = which == WHITE_PEN ? RGB(255, 255, 255) : 0;
      object = pen;
      break;
    }
    case SYSTEM_FONT: {
      // A 16-pixel bold sans serif, the system font's size on a screen.
      auto font = std::make_shared<Font>();
      font->log.lfHeight = 16;
      font->log.lfWeight = FW_BOLD;
      font->log.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      const char16_t name[] = u"System";
      // std::end lies past the terminating zero, so the terminator is copied along with the name.
      std::copy(std::begin(name), std::end(name), font->log.lfFaceName);
      object = font;
      break;
    }
    case DEFAULT_PALETTE:
      object = std::make_shared<Palette>();
      break;
    default:
      // Numbers inside the range but without an object end here, and their slot stays null.
      return nullptr;
  }
  // Set before AddHandle publishes the object, so DeleteObject can't see it without the flag.
  object->stock = true;
  g_stock[which] = AddHandle(object);
  return g_stock[which];
}

HPALETTE DefaultPalette() { return static_cast<HPALETTE>(StockObject(DEFAULT_PALETTE)); }

// Fills in the brush, pen and font, each as a handle plus an owning pointer, and leaves the other
// settings alone. StockObject takes g_stock_lock, which isn't recursive, so this must not be
// called with that lock held.
void InitDcState(DcState& state) {
  state.brush_handle = StockObject(WHITE_BRUSH);
  state.brush = ObjectAs<Brush>(state.brush_handle, OBJ_BRUSH);
  state.pen_handle = StockObject(BLACK_PEN);
  state.pen = ObjectOf(state.pen_handle);
  state.font_handle = StockObject(SYSTEM_FONT);
  state.font = ObjectOf(state.font_handle);
}

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

HGDIOBJ WINAPI GetStockObject(int object) { return StockObject(object); }

DWORD WINAPI GetObjectType(HGDIOBJ handle) {
  // Contexts are tried first, through their own lookup, and the kind tells memory contexts from
  // the rest. A handle that matches nothing gives 0.
  if (DcOf(static_cast<HDC>(handle)) != nullptr) {
    return DcOf(static_cast<HDC>(handle))->kind == Dc::Kind::kMemory ? OBJ_MEMDC : OBJ_DC;
  }
  auto object = ObjectOf(handle);
  return object != nullptr ? object->type : 0;
}

// The mask drops the top byte, which in a COLORREF can hold palette flags: 0x020000FF is stored as
// 0x000000FF.
HBRUSH WINAPI CreateSolidBrush(COLORREF color) { return AddBrush({BS_SOLID, color & 0xFFFFFF, 0}); }

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The hatch number travels in lbHatch, the same field that holds the usage value for pattern
  // brushes.
  return AddBrush({BS_HATCHED, color & 0xFFFFFF, static_cast<ULONG_PTR>(hatch)});
}

HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packed, UINT usage) {
  if (packed == nullptr || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BITMAPINFOHEADER h;
  // Copied into a local because the packed data may not be aligned for the structure.
  std::memcpy(&h, packed, sizeof(h));
  const size_t header = DibHeaderSize(h, usage);
  // Only uncompressed bitmaps pass, although DibHeaderSize also measures BI_BITFIELDS. The 4096
  // limits on both sides keep the pixel data to at most 4096 * 4 * 4096 bytes, or 64 MiB.
  if (header == 0 || h.biCompression != BI_RGB || h.biWidth > 4096 || std::abs(h.biHeight) > 4096 ||
      (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24 &&
       h.biBitCount != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The height may be negative for top-down rows, so its absolute value counts them. An 8 x 8
  // pattern at 1 bit has 4-byte rows and needs 32 bytes.
  const size_t bits = static_cast<size_t>(AlignedRowBytes(h.biBitCount == 1    ? BMF_1BPP
                                                          : h.biBitCount == 4  ? BMF_4BPP
                                                          : h.biBitCount == 8  ? BMF_8BPP
                                                          : h.biBitCount == 24 ? BMF_24BPP
                                                                               : BMF_32BPP,
                                                          h.biWidth)) *
                      static_cast<size_t>(std::abs(h.biHeight));
  const auto* bytes = static_cast<const BYTE*>(packed);
  // The brush takes its own copy of header, table and pixels, so the caller may free its memory
  // afterwards. All header + bits bytes must be readable at packed.
  return AddBrush({BS_DIBPATTERNPT, 0, static_cast<ULONG_PTR>(usage)},
                  std::vector<BYTE>(bytes, bytes + header + bits));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* log) {
  if (log == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Solid, hatched and pattern styles go through the public creators, so their masking and checks
  // apply here too.
  switch (log->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(log->lbColor);
    case BS_NULL:
      return AddBrush({BS_NULL, 0, 0});
    case BS_HATCHED:
      return CreateHatchBrush(static_cast<int>(log->lbHatch), log->lbColor);
    case BS_DIBPATTERNPT:
      // For this style lbHatch holds the address of the packed bitmap and the low word of lbColor
      // holds the usage.
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(log->lbHatch),
                                     log->lbColor & 0xFFFF);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ handle) {
  auto dc = DcOf(hdc);
  auto object = ObjectOf(handle);
  if (dc == nullptr || object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A context whose state was never filled gets the stock objects now, so the call has a real
  // previous handle to return.
  if (dc->state.brush_handle == nullptr) InitDcState(dc->state);
  HGDIOBJ old = nullptr;
  switch (object->type) {
    case OBJ_BRUSH:
      old = dc->state.brush_handle;
      // The state holds a reference as well as the handle, so the object stays usable for drawing
      // even if its handle is closed while selected.
      dc->state.brush = std::static_pointer_cast<Brush>(object);
      dc->state.brush_handle = handle;
      break;
    case OBJ_PEN:
    case OBJ_EXTPEN:
      old = dc->state.pen_handle;
      dc->state.pen = object;
      dc->state.pen_handle = handle;
      break;
    case OBJ_FONT:
      old = dc->state.font_handle;
      dc->state.font = object;
      dc->state.font_handle = handle;
      break;
    case OBJ_REGION: {
      // A region is copied into the clip, not held by handle, so the result is the region kind
      // cast to a handle instead of a previous object.
      const int kind = SelectClipRgn(hdc, static_cast<HRGN>(handle));
      return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(kind));
    }
    case OBJ_BITMAP: {
      // Only memory contexts can change the bitmap they draw on.
      if (dc->kind != Dc::Kind::kMemory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      old = dc->bitmap_handle;
      dc->bitmap = std::static_pointer_cast<Bitmap>(object);
      dc->bitmap_handle = handle;
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  return old;
}

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
  auto object = ObjectOf(handle);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reported as success, but the handle stays open because g_stock and contexts go on using it.
  if (object->stock) return TRUE;
  // Contexts that have the object selected hold their own reference, so closing the handle doesn't
  // pull it from under them.
  return CloseHandleOf(handle, &kGdiObjectKind);
}

int WINAPI SetROP2(HDC hdc, int rop2) {
  auto dc = DcOf(hdc);
  // Valid modes run from 1 to 16, so 0 can't be mistaken for a previous mode.
  if (dc == nullptr || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  return std::exchange(dc->state.rop2, rop2);
}
int WINAPI GetROP2(HDC hdc) {
  auto dc = DcOf(hdc);
  return dc == nullptr ? 0 : dc->state.rop2;
}
int WINAPI SetBkMode(HDC hdc, int mode) {
  auto dc = DcOf(hdc);
  // Both accepted modes are non-zero, which leaves 0 free to signal failure.
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->state.bk_mode, mode);
}
int WINAPI GetBkMode(HDC hdc) {
  auto dc = DcOf(hdc);
  return dc == nullptr ? 0 : dc->state.bk_mode;
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  auto dc = DcOf(hdc);
  // Colours are stored without their top byte, so a previous colour set here can't equal
  // CLR_INVALID, which has all bits set.
  return dc == nullptr ? CLR_INVALID : std::exchange(dc->state.bk_color, color & 0xFFFFFF);
}
COLORREF WINAPI GetBkColor(HDC hdc) {
  auto dc = DcOf(hdc);
  return dc == nullptr ? CLR_INVALID : dc->state.bk_color;
}
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  auto dc = DcOf(hdc);
  return dc == nullptr ? CLR_INVALID : std::exchange(dc->state.text_color, color & 0xFFFFFF);
}
COLORREF WINAPI GetTextColor(HDC hdc) {
  auto dc = DcOf(hdc);
  return dc == nullptr ? CLR_INVALID : dc->state.text_color;
}

// Regions -------------------------------------------------------------------

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
  auto region = std::make_shared<Region>();
  // Corners may come in any order: (10, 10, 0, 0) becomes (0, 0, 10, 10). Equal edges skip the
  // block below and leave the constructor's empty region.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left < right && top < bottom) {
    // The constructor has already initialised the region, so it is finalised before being set up
    // again as a rectangle.
    pixman_region32_fini(&region->region);
    pixman_region32_init_rect(&region->region, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top));
  }
  return reinterpret_cast<HRGN>(AddHandle(region));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

// Classifies by the number of rectangles pixman stores: none, one, or more. The region functions
// below use it for their results.
static int RegionKind(const pixman_region32_t* region) {
  const int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(region));
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int WINAPI CombineRgn(HRGN target, HRGN first, HRGN second, int mode) {
  auto t = ObjectAs<Region>(target, OBJ_REGION);
  auto a = ObjectAs<Region>(first, OBJ_REGION);
  // RGN_COPY ignores the second handle, which may then be null; reusing the first lets one null
  // test serve every mode.
  auto b = mode == RGN_COPY ? a : ObjectAs<Region>(second, OBJ_REGION);
  if (t == nullptr || a == nullptr || b == nullptr) return ERROR;
  // The result is built apart from the target, so the target may also be one of the sources, and
  // an unknown mode leaves it unchanged.
  pixman_region32_t result;
  pixman_region32_init(&result);
  switch (mode) {
    case RGN_AND:
      pixman_region32_intersect(&result, &a->region, &b->region);
      break;
    case RGN_OR:
      pixman_region32_union(&result, &a->region, &b->region);
      break;
    case RGN_DIFF:
      pixman_region32_subtract(&result, &a->region, &b->region);
      break;
    case RGN_COPY:
      pixman_region32_copy(&result, &a->region);
      break;
    // Exclusive or is the union minus the intersection. For equally tall rectangles spanning x 0
    // to 10 and 5 to 15, the union 0 to 15 loses 5 to 10, leaving two pieces and a COMPLEXREGION
    // result.
    case RGN_XOR: {
      pixman_region32_t both, either;
      pixman_region32_init(&both);
      pixman_region32_init(&either);
      pixman_region32_intersect(&both, &a->region, &b->region);
      pixman_region32_union(&either, &a->region, &b->region);
      pixman_region32_subtract(&result, &either, &both);
      pixman_region32_fini(&both);
      pixman_region32_fini(&either);
      break;
    }
    default:
      pixman_region32_fini(&result);
      return ERROR;
  }
  pixman_region32_copy(&t->region, &result);
  pixman_region32_fini(&result);
  return RegionKind(&t->region);
}

int WINAPI GetRgnBox(HRGN handle, LPRECT box) {
  auto region = ObjectAs<Region>(handle, OBJ_REGION);
  if (region == nullptr || box == nullptr) return ERROR;
  // The extents are one box around all the pieces: squares at 0 to 10 and 20 to 30 on both axes
  // report (0, 0, 30, 30), and only the returned kind shows the gap.
  const pixman_box32_t* e = pixman_region32_extents(&region->region);
  *box = {e->x1, e->y1, e->x2, e->y2};
  return RegionKind(&region->region);
}

int WINAPI SelectClipRgn(HDC hdc, HRGN handle) {
  auto dc = DcOf(hdc);
  if (dc == nullptr) return ERROR;
  // A null handle removes the clip altogether, which is different from an empty region that clips
  // everything away.
  if (handle == nullptr) {
    dc->state.clip.reset();
    return SIMPLEREGION;
  }
  auto region = ObjectAs<Region>(handle, OBJ_REGION);
  if (region == nullptr) return ERROR;
  // The context keeps a private copy, so changing or deleting the caller's region later doesn't
  // move the clip.
  auto copy = std::make_shared<Region>();
  pixman_region32_copy(&copy->region, &region->region);
  dc->state.clip = copy;
  return RegionKind(&copy->region);
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = DcOf(hdc);
  if (dc == nullptr) return ERROR;
  auto clip = std::make_shared<Region>();
  // Unlike CreateRectRgn, reversed edges aren't swapped; they leave the new clip empty.
  if (left < right && top < bottom) {
    pixman_region32_fini(&clip->region);
    pixman_region32_init_rect(&clip->region, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top));
  }
  // No clip means no limit, so the rectangle alone becomes the clip. Otherwise the intersection
  // goes into the new region, and the old one is replaced without being modified.
  if (dc->state.clip != nullptr)
    pixman_region32_intersect(&clip->region, &clip->region, &dc->state.clip->region);
  dc->state.clip = clip;
  return RegionKind(&clip->region);
}

int WINAPI GetClipBox(HDC hdc, LPRECT box) {
  auto dc = DcOf(hdc);
  if (dc == nullptr || box == nullptr) return ERROR;
  // Without a clip the box is the whole target surface, starting at the origin, or all zeros when
  // the context has no surface.
  if (dc->state.clip == nullptr) {
    SURFOBJ* so = dc->Target();
    *box = {0, 0, so != nullptr ? so->sizlBitmap.cx : 0, so != nullptr ? so->sizlBitmap.cy : 0};
    return SIMPLEREGION;
  }
  const pixman_box32_t* e = pixman_region32_extents(&dc->state.clip->region);
  *box = {e->x1, e->y1, e->x2, e->y2};
  return RegionKind(&dc->state.clip->region);
}

}  // extern "C"
