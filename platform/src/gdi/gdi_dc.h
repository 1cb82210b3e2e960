// Device contexts and the GDI objects selected into them. A printer context
// owns a Device: the graphics library's PDEV with its entry table, GDIINFO,
// DEVINFO and surface. Objects are handles in the process handle table;
// a context keeps its own reference to what is selected, so deleting a
// selected object leaves the context working.
#pragma once

#include "gdi/gdi_engine.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>
#include "system/handles.h"

#include <optional>
#include <string>

namespace plat::gdi {

struct Device {
  HMODULE graphics = nullptr;
  DriverTable fn{};
  DHPDEV dhpdev = nullptr;
  HSURF surface = nullptr;
  GDIINFO gdiinfo{};
  DEVINFO devinfo{};
  bool enabled_driver = false;

  template <class F>
  F Fn(ULONG index) const {
    return index < fn.size() ? ProcAs<F>(fn[index]) : nullptr;
  }
  HDEV hdev() { return reinterpret_cast<HDEV>(this); }
  SURFOBJ* Surface() const;
};

// The device of an HDEV the engine gave out; null when unknown.
Device* DeviceOf(HDEV hdev);
void RegisterDevice(Device* device);
void UnregisterDevice(Device* device);

// GDI objects ---------------------------------------------------------------

extern const HandleKind kGdiObjectKind;
extern const HandleKind kDcKind;

struct GdiObject : HandleObject {
  explicit GdiObject(DWORD object_type) : HandleObject(kGdiObjectKind), type(object_type) {}
  DWORD type;  // OBJ_*
  bool stock = false;
};

struct Brush : GdiObject {
  Brush() : GdiObject(OBJ_BRUSH) {}
  LOGBRUSH log{};
  // BS_DIBPATTERNPT: the packed DIB's header, colours and bits, copied.
  std::vector<BYTE> dib;
};

struct Pen : GdiObject {
  Pen() : GdiObject(OBJ_PEN) {}
  DWORD style = PS_SOLID;  // with the PS_TYPE, join and end-cap bits
  LONG width = 0;          // logical units; 0 and 1 are cosmetic
  COLORREF color = 0;
  std::vector<DWORD> user_style;  // PS_USERSTYLE: dash, gap, ...
};

struct Font : GdiObject {
  Font() : GdiObject(OBJ_FONT) {}
  LOGFONTW log{};
};

struct Region : GdiObject {
  Region();
  ~Region() override;
  pixman_region32_t region;
};

struct Bitmap : GdiObject {
  Bitmap() : GdiObject(OBJ_BITMAP) {}
  HBITMAP surface = nullptr;   // engine bitmap with the pixels
  HPALETTE palette = nullptr;  // its palette, owned with it
  std::vector<ULONG> colors;   // colour table (RGB) of an indexed bitmap
  ~Bitmap() override;
};

// A logical palette (CreatePalette).
struct Palette : GdiObject {
  Palette() : GdiObject(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};
// The stock palette a context holds before SelectPalette.
HPALETTE DefaultPalette();
// A display context (CreateDCW with "DISPLAY").
HDC CreateDisplayContext();
// The BITMAP record of a bitmap object; false when its surface is gone.
bool BitmapRecord(const Bitmap& bitmap, BITMAP* record);

std::shared_ptr<GdiObject> ObjectOf(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> ObjectAs(HGDIOBJ handle, DWORD type) {
  auto object = ObjectOf(handle);
  return object != nullptr && object->type == type ? std::static_pointer_cast<T>(object) : nullptr;
}
HGDIOBJ StockObject(int which);

// Device contexts -----------------------------------------------------------

struct DcState {
  std::shared_ptr<Brush> brush;
  HGDIOBJ brush_handle = nullptr;
  std::shared_ptr<GdiObject> pen;
  HGDIOBJ pen_handle = nullptr;
  std::shared_ptr<GdiObject> font;
  HGDIOBJ font_handle = nullptr;
  std::shared_ptr<Region> clip;  // device pixels; null: no clip
  int rop2 = R2_COPYPEN;
  int bk_mode = OPAQUE;
  COLORREF bk_color = RGB(255, 255, 255);
  COLORREF text_color = 0;
  UINT text_align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  // Coordinates: world transform (GM_ADVANCED), then window to viewport.
  int map_mode = MM_TEXT;
  int graphics_mode = GM_COMPATIBLE;
  XFORM world{1, 0, 0, 1, 0, 0};
  POINT window_org{0, 0}, viewport_org{0, 0};
  SIZE window_ext{1, 1}, viewport_ext{1, 1};
  int poly_fill_mode = ALTERNATE;
  FLOAT miter_limit = 10.0f;
  POINT current{0, 0};  // logical
  // The path being built (device 28.4) and whether BeginPath is open.
  std::vector<Subpath> path;
  bool path_open = false;
  bool path_done = false;
};

// The world-to-device matrix of a context's state.
XFORML DeviceMatrix(const DcState& state);
POINTFIX ToDeviceFix(const DcState& state, double x, double y);

// The defaults of a fresh context: white brush, black pen, system font.
void InitDcState(DcState& state);

struct Dc : HandleObject {
  Dc() : HandleObject(kDcKind) {}
  ~Dc() override;
  DWORD Close() override;

  enum class Kind { kPrinter, kInfo, kMemory } kind = Kind::kPrinter;
  // Printer contexts.
  HANDLE printer = nullptr;
  std::u16string printer_name;
  HMODULE ui = nullptr;
  PFN_DrvDocumentEvent doc_event = nullptr;
  // The events the UI library asked for at QUERYFILTER; every event when
  // it gave no list.
  std::vector<DWORD> event_filter;
  bool filtered = false;
  std::unique_ptr<Device> device;
  std::vector<BYTE> devmode;  // the settings the PDEV was made with
  bool in_doc = false;
  bool in_page = false;
  DWORD job = 0;
  HDC handle = nullptr;
  // Memory contexts.
  std::shared_ptr<Bitmap> bitmap;
  HGDIOBJ bitmap_handle = nullptr;
  // The logical palette selected (SelectPalette); null: the default one.
  HPALETTE palette = nullptr;

  DcState state;
  std::vector<DcState> saved;

  // The brush as last handed to the driver, kept while it stays the same
  // so that its realisation is reused. The logical brush it was made from
  // is held too: once freed, its address could come back as another brush
  // of another colour and meet the old realisation.
  std::unique_ptr<EngBrush> realized_brush;
  std::shared_ptr<const Brush> realized_from;
  COLORREF realized_text = 0, realized_bk = 0;
  // The serial number of the surface it was made for: a bitmap made where a
  // deleted one was has the old surface's address, in another format maybe.
  ULONG realized_target = 0;

  SURFOBJ* Target() const;  // the surface drawn on
  int SendEvent(int event, ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  // The same for a context GDI could not make: its events carry no handle.
  int SendEventWithout(int event, ULONG in_size, PVOID in, ULONG out_size, PVOID out);
  // Asks the UI library which events it wants (DOCUMENTEVENT_QUERYFILTER).
  void QueryEventFilter();
};

std::shared_ptr<Dc> DcOf(HDC hdc);

// The BRUSHOBJ for the context's brush (or `brush` when given), built on
// the target's format; null for a null brush.
BRUSHOBJ* DcBrush(Dc& dc, const std::shared_ptr<Brush>& brush);

// Checks a DIB header (formats 1, 4, 8, 16, 24, 32; BI_RGB, or
// BI_BITFIELDS at 16 and 32 bits) and reads its colours into palette.
bool ReadDibHeader(const BITMAPINFO* info, UINT usage, const DcState& state, ULONG* format,
                   EngPalette* palette);

// The palette of the context's target (null: PAL_BGR).
const EngPalette* TargetPalette(const Dc& dc);

// Draws on a context's target, routed to the driver's hooks or the engine
// as ddi.h describes. `source` may be null for ROPs without a source;
// rectangles are device pixels and `target` may be inverted (mirroring).
bool BlitToTarget(Dc& dc, SURFOBJ* source, XLATEOBJ* xlate, const RECTL& target,
                  const RECTL& source_rect, BRUSHOBJ* brush, BYTE rop3);

}  // namespace plat::gdi
