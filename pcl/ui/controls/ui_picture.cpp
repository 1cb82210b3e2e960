// Bitmaps of the resource container and the composition of picture-part
// lists onto a control: layers drawn in list order, the key colour of a
// layer transparent when drawn off-screen, the background filled first.
#include "controls/ui_picture.h"

#include "sheet/ui_session.h"

#include <cstring>

namespace {

// With both sides held to 4096, a 32-bit row is at most 16384 bytes and a whole picture 64 MB, so
// row and total sizes fit a DWORD and negating a height cannot overflow.
constexpr LONG kLargestSide = 4096;

// Releases what a step made, also when the step fails halfway.
struct MemoryDc {
  // old stays null until an object has been selected, and the destructor takes that as nothing to
  // put back. pg_DibToBitmapWithPalette relies on this when it restores the DC itself and clears
  // old.
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
  explicit MemoryDc(HDC like) : dc(CreateCompatibleDC(like)) {}
  bool Select(HGDIOBJ object) {
    HGDIOBJ previous = dc != nullptr ? SelectObject(dc, object) : nullptr;
    // Only the object the DC was created with is remembered, so a second Select does not replace
    // what the destructor puts back.
    if (old == nullptr) old = previous;
    return previous != nullptr;
  }
  ~MemoryDc() {
    if (dc == nullptr) return;
    if (old != nullptr) SelectObject(dc, old);
    DeleteDC(dc);
  }
};
// Owns the handle until the end of its scope. A bitmap that must outlive the function, such as a
// result for the caller, must not be held here.
struct Bitmap {
  HBITMAP handle = nullptr;
  ~Bitmap() {
    if (handle != nullptr) DeleteObject(handle);
  }
};
// Keeps the window beside its DC because ReleaseDC needs the same pair. A null window gives the DC
// of the whole screen, as ui_CreateBitmapFromDib uses it.
struct WindowDc {
  HWND window;
  HDC dc;
  explicit WindowDc(HWND w) : window(w), dc(GetDC(w)) {}
  ~WindowDc() {
    if (dc != nullptr) ReleaseDC(window, dc);
  }
};

// DIB rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
// 8 units, 32 bytes. The product is taken in 64 bits.
DWORD RowBytes(LONG width, WORD bits) {
  return static_cast<DWORD>((static_cast<ULONGLONG>(width) * bits + 31) / 32 * 4);
}

// The colour-table entries as the composition counts them: colours used,
// else 2 for 1 bit and 16 for 4; the palette path for 8 bits.
bool UsesPalette(const BITMAPINFOHEADER* dib) {
  // An 8-bit DIB that declares fewer colours, say 16, does not count as palettised here and takes
  // the plain device-bitmap path. A 24- or 32-bit DIB that declares 256 does count.
  return dib->biClrUsed == 256 || (dib->biClrUsed == 0 && dib->biBitCount == 8);
}

// The rows start right after the header and the colour table, so colours must be the number of
// entries really stored, as ui_CheckPictureDib reports it; a wrong count shifts the whole picture.
const BYTE* DibBits(const BITMAPINFOHEADER* dib, DWORD colours) {
  return reinterpret_cast<const BYTE*>(dib) + dib->biSize + colours * sizeof(RGBQUAD);
}

}  // namespace

// The other functions read the colour table and rows without bounds checks of their own, so a DIB
// has to pass here first. colours is written only on success and may be null.
bool ui_CheckPictureDib(const void* dib, DWORD size, DWORD* colours) {
  if (dib == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header;
  // The header is copied out before it is read, so dib need not be aligned.
  std::memcpy(&header, dib, sizeof header);
  const WORD bits = header.biBitCount;
  if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
      header.biCompression != BI_RGB || header.biWidth <= 0 || header.biWidth > kLargestSide ||
      header.biHeight == 0 || header.biHeight > kLargestSide || header.biHeight < -kLargestSide ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return false;
  // A zero biClrUsed means the full table for 1, 4 and 8 bits and none above that. A declared
  // count may not exceed what the pixel depth can index, so a 4-bit DIB with 17 colours is
  // refused.
  const ULONGLONG table = bits <= 8 ? 1ull << bits : 0;
  const ULONGLONG used = header.biClrUsed != 0 ? header.biClrUsed : table;
  if (used > 256 || (bits <= 8 && used > table)) return false;
  // A negative height marks a top-down DIB; only its magnitude counts for the size. A 16 x 16
  // picture of 4 bits needs 40 + 16 * 4 + 8 * 16 = 232 bytes.
  const ULONGLONG height = header.biHeight < 0 ? -static_cast<LONGLONG>(header.biHeight)
                                               : header.biHeight;
  const ULONGLONG needed =
      sizeof(BITMAPINFOHEADER) + used * sizeof(RGBQUAD) + RowBytes(header.biWidth, bits) * height;
  if (needed > size) return false;
  if (colours != nullptr) *colours = static_cast<DWORD>(used);
  return true;
}

// Both outputs are cleared first and set only on success, so a caller may pass *resource to
// ui_FreeResourceIf in either case. The returned pointer lies inside the resource and is not to be
// used after that call.
const BITMAPINFOHEADER* ui_LockBitmapResource(HMODULE module, DWORD id, HGLOBAL* resource,
                                              DWORD* size) {
  if (resource != nullptr) *resource = nullptr;
  if (size != nullptr) *size = 0;
  if (module == nullptr) return nullptr;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id & 0xFFFF), RT_BITMAP);
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  const DWORD length = SizeofResource(module, found);
  if (bytes == nullptr || !ui_CheckPictureDib(bytes, length, nullptr)) {
    ui_FreeResourceIf(loaded);
    return nullptr;
  }
  if (resource != nullptr) *resource = loaded;
  if (size != nullptr) *size = length;
  return static_cast<const BITMAPINFOHEADER*>(bytes);
}

void ui_FreeResourceIf(HGLOBAL resource) {
  if (resource != nullptr) FreeResource(resource);
}

// The caller owns the palette. More than 256 entries, or a depth above 8 bits with no declared
// table, gives null.
HPALETTE pg_CreateDibPalette(const BITMAPINFOHEADER* dib) {
  if (dib == nullptr) return nullptr;
  DWORD count = dib->biClrUsed;
  if (count == 0) {
    if (dib->biBitCount > 8) return nullptr;
    count = 1u << dib->biBitCount;
  }
  if (count > 256) return nullptr;
  const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(dib) + dib->biSize);
  // LOGPALETTE already contains one entry, so the block has room for one more than count.
  auto* log = static_cast<LOGPALETTE*>(
      GlobalAlloc(GPTR, sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY)));
  if (log == nullptr) return nullptr;
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<WORD>(count);
  for (DWORD i = 0; i < count; ++i)
    log->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  HPALETTE palette = CreatePalette(log);
  GlobalFree(log);
  return palette;
}

// The palette is only borrowed: it is selected while the pixels are converted to the screen's
// format and taken out again before returning. The returned bitmap belongs to the caller.
HBITMAP pg_DibToBitmapWithPalette(HWND window, const BITMAPINFOHEADER* dib, HPALETTE* palette) {
  if (window == nullptr || dib == nullptr || palette == nullptr || *palette == nullptr)
    return nullptr;
  WindowDc screen(window);
  if (screen.dc == nullptr) return nullptr;
  MemoryDc memory(screen.dc);
  if (memory.dc == nullptr) return nullptr;
  // The palette must be selected and realized before SetDIBits, which maps the DIB's colours
  // through the one the DC holds.
  HPALETTE previous = SelectPalette(memory.dc, *palette, FALSE);
  if (previous == nullptr) return nullptr;
  RealizePalette(memory.dc);
  const LONG height = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
  HBITMAP bitmap = CreateCompatibleBitmap(screen.dc, dib->biWidth, height);
  const DWORD colours = dib->biClrUsed != 0 ? dib->biClrUsed : 1u << dib->biBitCount;
  // SetDIBits returns the number of rows it set; fewer than height counts as failure, so a partly
  // filled bitmap is not handed out.
  const bool drawn =
      bitmap != nullptr && memory.Select(bitmap) &&
      SetDIBits(memory.dc, bitmap, 0, static_cast<UINT>(height), DibBits(dib, colours),
                reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS) == height;
  SelectPalette(memory.dc, previous, FALSE);
  // A bitmap can be selected into one DC at a time and cannot be deleted while selected, so it is
  // taken out here, before it is returned or deleted below. Clearing old keeps the destructor from
  // doing it again.
  if (memory.old != nullptr) {
    SelectObject(memory.dc, memory.old);
    memory.old = nullptr;
  }
  if (!drawn && bitmap != nullptr) {
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
  return bitmap;
}

// A palette made here stays in *palette even when the bitmap then fails, so the caller has to
// delete it whatever the status. A slot that is already filled is used as it is, which lets
// several layers share one palette.
WORD ui_CreateBitmapFromDib(HMODULE module, HWND window, const BITMAPINFOHEADER* dib, DWORD size,
                            HPALETTE* palette, HBITMAP* bitmap) {
  if (bitmap != nullptr) *bitmap = nullptr;
  DWORD colours = 0;
  if (module == nullptr || window == nullptr || dib == nullptr || palette == nullptr ||
      bitmap == nullptr || !ui_CheckPictureDib(dib, size, &colours))
    return UI_PIC_GDI;
  if (UsesPalette(dib)) {
    if (*palette == nullptr && (*palette = pg_CreateDibPalette(dib)) == nullptr)
      return UI_PIC_NO_MEMORY;
    *bitmap = pg_DibToBitmapWithPalette(window, dib, palette);
    return *bitmap != nullptr ? UI_PIC_OK : UI_PIC_GDI;
  }
  WindowDc screen(nullptr);
  if (screen.dc == nullptr) return UI_PIC_GDI;
  *bitmap = CreateDIBitmap(screen.dc, dib, CBM_INIT, DibBits(dib, colours),
                           reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS);
  return *bitmap != nullptr ? UI_PIC_OK : UI_PIC_GDI;
}

// palette may be null as long as the resource turns out not to be palettised; otherwise the result
// is UI_PIC_GDI.
WORD ui_LoadResourceBitmap(HMODULE module, HWND window, DWORD id, HPALETTE* palette,
                           HBITMAP* bitmap) {
  if (bitmap != nullptr) *bitmap = nullptr;
  if (module == nullptr || window == nullptr || bitmap == nullptr) return UI_PIC_GDI;
  HGLOBAL resource = nullptr;
  const BITMAPINFOHEADER* dib = ui_LockBitmapResource(module, id, &resource, nullptr);
  if (dib == nullptr) return UI_PIC_NO_BITMAP;
  WORD status = UI_PIC_OK;
  // The locked DIB decides the path. The palettised path reads its bytes directly, while
  // LoadBitmapW finds the resource again by id, so the lock is released only after both.
  if (UsesPalette(dib)) {
    if (palette == nullptr) {
      status = UI_PIC_GDI;
    } else if (*palette == nullptr && (*palette = pg_CreateDibPalette(dib)) == nullptr) {
      status = UI_PIC_NO_MEMORY;
    } else {
      *bitmap = pg_DibToBitmapWithPalette(window, dib, palette);
    }
  } else {
    *bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id & 0xFFFF));
  }
  ui_FreeResourceIf(resource);
  // Both paths report failure just by a null bitmap; this turns it into a status without hiding an
  // earlier one such as UI_PIC_NO_MEMORY.
  if (status == UI_PIC_OK && *bitmap == nullptr) status = UI_PIC_GDI;
  return status;
}

// --- Part lists -------------------------------------------------------------------

PicturePart* ui_AllocPictureParts(DWORD count) {
  // The limit also keeps count + 1 from wrapping to zero. As the block is zero-filled, any entry
  // not yet filled acts as the end mark, so a half-built list can already be freed or drawn.
  if (count >= 0xFFFF) return nullptr;
  return static_cast<PicturePart*>(GlobalAlloc(GPTR, (count + 1) * sizeof(PicturePart)));
}

WORD ui_FreePictureParts(PicturePart* parts) {
  if (parts == nullptr) return UI_PIC_BAD_ARGUMENT;
  // The walk stops at the first null bitmap, so layers must be filled from the front without gaps;
  // a bitmap behind a gap would be neither drawn nor deleted.
  for (PicturePart* part = parts; part->bitmap != nullptr; ++part) DeleteObject(part->bitmap);
  GlobalFree(parts);
  return UI_PIC_OK;
}

LONG ui_MirroredLayerX(LONG x, LONG w, LONG mirrorWidth) {
  // Mirroring keeps the layer's distance to the edge but swaps the side: x 10 and w 20 in a width
  // of 100 give 70, which leaves 10 pixels on the right.
  return mirrorWidth != 0 ? mirrorWidth - w - x : x;
}

namespace {

// Every pixel of the work bitmap that is not exactly white becomes black,
// through its 8-bit form: what a 16- or 32-bit display leaves near white
// must not count as the key.
bool ThresholdMaskBitmap(HDC like, HBITMAP work, LONG w, LONG h) {
  // BITMAPINFO alone has room for one colour, but GetDIBits writes a table of 256 entries for an
  // 8-bit format.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  auto* asInfo = reinterpret_cast<BITMAPINFO*>(&info);
  // Rows of 8-bit pixels are padded to four bytes: a width of 5 takes 8.
  const DWORD row = static_cast<DWORD>(w + 3) & ~3u;
  auto* pixels = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(row) * static_cast<SIZE_T>(h)));
  if (pixels == nullptr) return false;
  bool ok = GetDIBits(like, work, 0, static_cast<UINT>(h), pixels, asInfo, DIB_RGB_COLORS) == h;
  INT white = -1, black = -1;
  // The table is whatever GetDIBits filled in, so the indices of white and black are searched, not
  // assumed. Without both of them the mask cannot be written and the function fails.
  for (INT i = 0; ok && i < 256; ++i) {
    const RGBQUAD& c = info.colours[i];
    if (white < 0 && c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255) white = i;
    if (black < 0 && c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0) black = i;
  }
  ok = ok && white >= 0 && black >= 0;
  if (ok) {
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        BYTE& p = pixels[static_cast<SIZE_T>(y) * row + static_cast<SIZE_T>(x)];
        if (p != white) p = static_cast<BYTE>(black);
      }
    ok = SetDIBits(like, work, 0, static_cast<UINT>(h), pixels, asInfo, DIB_RGB_COLORS) == h;
  }
  GlobalFree(pixels);
  return ok;
}

// The mask of a layer into maskDc (which holds a w x h colour bitmap):
// white where the layer shows the key colour, black elsewhere.
bool BuildTransparencyMask(HDC target, HDC maskDc, HDC layerDc, LONG w, LONG h) {
  MemoryDc work(target);
  Bitmap workBitmap{CreateCompatibleBitmap(target, w, h)};
  if (work.dc == nullptr || workBitmap.handle == nullptr || !work.Select(workBitmap.handle))
    return false;
  HBRUSH key = CreateSolidBrush(UI_PIC_KEY_COLOUR);
  if (key == nullptr) return false;
  const RECT all{0, 0, w, h};
  const bool filled = FillRect(work.dc, &all, key) != 0;
  DeleteObject(key);
  if (!filled || !PatBlt(work.dc, 0, 0, w, h, DSTINVERT) ||
      !BitBlt(work.dc, 0, 0, w, h, layerDc, 0, 0, SRCINVERT))
    return false;
  BITMAPINFOHEADER format{};
  format.biSize = sizeof format;
  // With no pixel buffer and a zero bit count, GetDIBits only fills in the bitmap's format, which
  // shows the depth the target really uses.
  if (GetDIBits(work.dc, workBitmap.handle, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&format),
                DIB_RGB_COLORS) == 0)
    return false;
  if (format.biBitCount == 16 || format.biBitCount == 32) {
    return ThresholdMaskBitmap(work.dc, workBitmap.handle, w, h) &&
           BitBlt(maskDc, 0, 0, w, h, work.dc, 0, 0, SRCCOPY);
  }
  MemoryDc mono(nullptr);  // its first bitmap is monochrome, so is what it makes
  Bitmap monoBitmap{mono.dc != nullptr ? CreateCompatibleBitmap(mono.dc, w, h) : nullptr};
  if (monoBitmap.handle == nullptr || !mono.Select(monoBitmap.handle)) return false;
  // When a colour bitmap is copied to a monochrome one, pixels equal to the source DC's background
  // colour become white and all others black. The copy into maskDc turns these back into full
  // white and black through that DC's default colours.
  SetBkColor(work.dc, RGB(255, 255, 255));
  return BitBlt(mono.dc, 0, 0, w, h, work.dc, 0, 0, SRCCOPY) &&
         BitBlt(maskDc, 0, 0, w, h, mono.dc, 0, 0, SRCCOPY);
}

// A transparent draw works on the part's own bitmap: its key pixels are black afterwards. An
// opaque draw leaves the bitmap alone and shows key pixels in their own colour.
bool DrawPicturePart(HDC target, const PicturePart& part, LONG mirrorWidth, bool transparent) {
  BITMAP info{};
  if (GetObjectW(part.bitmap, sizeof info, &info) != sizeof info) return false;
  const LONG w = info.bmWidth, h = info.bmHeight;
  const LONG x = ui_MirroredLayerX(part.x, w, mirrorWidth);
  MemoryDc layer(target);
  if (layer.dc == nullptr || !layer.Select(part.bitmap)) return false;
  if (!transparent) return BitBlt(target, x, part.y, w, h, layer.dc, 0, 0, SRCCOPY) != FALSE;
  // For a key pixel the mask is white, so AND keeps the target, the inverted mask blackens the
  // layer and OR adds nothing. For any other pixel the mask is black, the target goes black and OR
  // brings in the layer's colour.
  MemoryDc mask(target);
  Bitmap maskBitmap{CreateCompatibleBitmap(target, w, h)};
  if (mask.dc == nullptr || maskBitmap.handle == nullptr || !mask.Select(maskBitmap.handle))
    return false;
  // The picture keeps its pixels under the key and loses them under the
  // layer; the layer loses its key pixels; OR puts them together.
  return BuildTransparencyMask(target, mask.dc, layer.dc, w, h) &&
         BitBlt(target, x, part.y, w, h, mask.dc, 0, 0, SRCAND) &&
         PatBlt(mask.dc, 0, 0, w, h, DSTINVERT) &&
         BitBlt(layer.dc, 0, 0, w, h, mask.dc, 0, 0, SRCAND) &&
         BitBlt(target, x, part.y, w, h, layer.dc, 0, 0, SRCPAINT);
}

// The brush stays the caller's, because one caller passes a brush it created and must delete and
// the other a system brush that is not to be deleted. A null brush fails.
bool FillWithBrush(HDC target, const RECT& rectangle, HBRUSH brush) {
  return brush != nullptr && FillRect(target, &rectangle, brush) != 0;
}

// A tile that cannot be loaded is a failure, while the captured mode without a stored copy falls
// through to the button face.
bool FillPictureBackground(HMODULE module, HWND window, HDC target, const RECT& rectangle,
                           HPALETTE palette, DWORD mode) {
  if (mode == UI_PIC_BACKGROUND_TILED) {
    // Working on a copy of the handle shows whether loading the tile made a palette of its own;
    // only that one is deleted, never the caller's.
    HPALETTE slot = palette;
    HBITMAP tile = nullptr;
    if (ui_LoadResourceBitmap(module, window, UI_PIC_TILE_BITMAP, &slot, &tile) != UI_PIC_OK)
      return false;
    if (slot != palette) DeleteObject(slot);
    HBRUSH brush = CreatePatternBrush(tile);
    DeleteObject(tile);
    const bool filled = FillWithBrush(target, rectangle, brush);
    if (brush != nullptr) DeleteObject(brush);
    return filled;
  }
  if (mode == UI_PIC_BACKGROUND_CAPTURED) {
    if (const UiPictureBackground* captured = ui_FindPictureCacheEntry(window);
        captured != nullptr && captured->memoryDc != nullptr)
      return BitBlt(target, 0, 0, rectangle.right, rectangle.bottom, captured->memoryDc, 0, 0,
                    SRCCOPY) != FALSE;
  }
  return FillWithBrush(target, rectangle, GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace

// Each stage runs only while status is still UI_PIC_OK, and errors do not return early once the
// palette is selected, so the restore at the end is reached on every path.
WORD ui_ComposePictureParts(HMODULE module, HWND window, HDC target, const RECT* rectangle,
                            const PicturePart* parts, HPALETTE palette, BOOL offScreen,
                            BOOL fillBackground, DWORD backgroundMode) {
  if (module == nullptr || target == nullptr || parts == nullptr || rectangle == nullptr)
    return UI_PIC_BAD_ARGUMENT;
  // The palette is selected before any drawing and the old one is remembered; leaving it in the DC
  // would keep the caller from deleting it properly.
  HPALETTE previous = nullptr;
  if (palette != nullptr && (previous = SelectPalette(target, palette, FALSE)) == nullptr)
    return UI_PIC_GDI;
  if (palette != nullptr) RealizePalette(target);
  WORD status = UI_PIC_OK;
  {
    MemoryDc memory(target);
    Bitmap memoryBitmap;
    HDC canvas = target;
    if (offScreen) {
      memoryBitmap.handle = memory.dc != nullptr
                                ? CreateCompatibleBitmap(target, rectangle->right, rectangle->bottom)
                                : nullptr;
      if (memoryBitmap.handle == nullptr || !memory.Select(memoryBitmap.handle)) status = UI_PIC_GDI;
      canvas = memory.dc;
    }
    if (status == UI_PIC_OK && fillBackground &&
        !FillPictureBackground(module, window, canvas, *rectangle, palette, backgroundMode))
      status = UI_PIC_GDI;
    // Without a background of their own the layers go over what the target
    // already shows there (a list line's colour).
    if (status == UI_PIC_OK && offScreen && !fillBackground &&
        !BitBlt(canvas, 0, 0, rectangle->right - rectangle->left, rectangle->bottom - rectangle->top, target,
                rectangle->left, rectangle->top, SRCCOPY))
      status = UI_PIC_GDI;
    if (status == UI_PIC_OK) {
      // Layers are mirrored only when the target DC is laid out right to left. The width is taken
      // as a positive number because the rectangle's left and right may be swapped; zero means no
      // mirroring.
      const DWORD layout = GetLayout(target);
      const LONG mirror = layout != GDI_ERROR && (layout & LAYOUT_RTL) != 0
                              ? (rectangle->right > rectangle->left ? rectangle->right - rectangle->left
                                                                    : rectangle->left - rectangle->right)
                              : 0;
      for (const PicturePart* part = parts; part->bitmap != nullptr; ++part) {
        if (!DrawPicturePart(canvas, *part, mirror, offScreen != FALSE)) {
          status = UI_PIC_GDI;
          break;
        }
      }
      // What was drawn before a failing layer still reaches the target.
      if (offScreen &&
          !BitBlt(target, rectangle->left, rectangle->top, rectangle->right - rectangle->left,
                  rectangle->bottom - rectangle->top, memory.dc, 0, 0, SRCCOPY))
        status = UI_PIC_GDI;
    }
  }
  if (previous != nullptr) SelectPalette(target, previous, FALSE);
  return status;
}

// The client rectangle starts at 0, 0, so layer positions are client coordinates. Once the
// arguments pass, every failure of the composition is reported as UI_PIC_GDI.
WORD ui_PaintPictureParts(HMODULE module, HWND window, const PicturePart* parts, HPALETTE palette,
                          BOOL offScreen, BOOL fillBackground, DWORD backgroundMode) {
  if (module == nullptr || window == nullptr || parts == nullptr) return UI_PIC_BAD_ARGUMENT;
  RECT client{};
  WindowDc dc(window);
  if (dc.dc == nullptr || !GetClientRect(window, &client)) return UI_PIC_GDI;
  return ui_ComposePictureParts(module, window, dc.dc, &client, parts, palette, offScreen,
                                fillBackground, backgroundMode) == UI_PIC_OK
             ? UI_PIC_OK
             : UI_PIC_GDI;
}
