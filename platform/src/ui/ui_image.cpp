// Bitmaps, icons and cursors: module bitmaps become 32-bit DIB sections,
// module icons (RT_ICON images) and the system icons become icon objects
// of 32x32 pixels with a transparency mask, drawn with DrawIcon(Ex).
#include "ui_image.h"

#include "ui_window.h"

#include "gdi/gdi_dc.h"
#include "system/state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::ui {
namespace {

// Turns packed DIB bytes and caller-supplied bit arrays into pixel buffers and blits icons with
// their mask. Resource loads fetch the bytes, check them once with ReadDibLayout, then read pixel
// by pixel through the layout it filled; DibPixel and IconMaskTransparent rely on that check for
// their offsets. Icons drawn here, read from a resource or built by CreateIcon all end as one
// top-down ARGB array behind a handle. DrawIconEx splits that array into a colour and a mask
// section and combines both with the target. Cursors are icon objects of the same handle kind.
constexpr int kIconSize = 32;
// Bounds both sides in a DIB header, so that the size sums in ReadDibLayout stay small and
// negating a top-down height cannot overflow.
constexpr LONG kMaxSide = 4096;

constinit const HandleKind kIconKind{"icon", false};

struct Icon : HandleObject {
  Icon() : HandleObject(kIconKind) {}
  int width = kIconSize;
  int height = kIconSize;
  // Row 0 first and no padding: pixel (x, y) sits at y * width + x, so the size has to equal width
  // * height. DrawIconEx copies it index for index into sections of the same shape.
  std::vector<std::uint32_t> argb;  // alpha 0: transparent
  bool shared = false;
};

// Builds the little-endian value byte by byte, so `at` needs no alignment. The caller makes sure
// that four bytes follow it.
std::uint32_t Read32(std::span<const BYTE> b, size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A 32-bit top-down DIB section with the pixels at hand.
HBITMAP MakeSection(int width, int height, std::uint32_t** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // The negative height puts row 0 at the top. At 32 bits a row has no padding, so callers can
  // index the pixels as y * width + x.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Stays null when the section cannot be made, which lets callers test the pixel pointer.
  void* raw = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
  *bits = static_cast<std::uint32_t*>(raw);
  return bitmap;
}

HICON AddIcon(std::shared_ptr<Icon> icon) { return reinterpret_cast<HICON>(AddHandle(std::move(icon))); }

// The system icons, drawn: a round sign (error, information, question), a
// triangle (warning) or a small window (application).
std::shared_ptr<Icon> SystemIcon(WORD id) {
  auto icon = std::make_shared<Icon>();
  icon->shared = true;
  icon->argb.assign(kIconSize * kIconSize, 0);
  // Clips to the icon and sets full alpha, so that even black counts as opaque against the
  // zero-filled background.
  auto put = [&](int x, int y, std::uint32_t rgb) {
    if (x >= 0 && y >= 0 && x < kIconSize && y < kIconSize)
      icon->argb[static_cast<size_t>(y) * kIconSize + x] = 0xFF000000u | rgb;
  };
  // The right and bottom edges are exclusive: rect(14, 7, 18, 11) covers 4 x 4 pixels.
  auto rect = [&](int l, int t, int r, int b, std::uint32_t rgb) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) put(x, y, rgb);
  };
  std::uint32_t fill = 0x0063B1;
  switch (id) {
    case 32513:  // hand / error
      fill = 0xD32F2F;
      [[fallthrough]];
    case 32514:  // question
    case 32516:  // asterisk / information
      for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
          // The centre lies between pixels 15 and 16, which keeps the disc symmetric on an even
          // side. In row 15 it covers columns 2 to 29: x = 1 gives 14.5² + 0.5², just outside the
          // radius.
          const double dx = x - 15.5, dy = y - 15.5;
          if (dx * dx + dy * dy <= 14.5 * 14.5) put(x, y, fill);
        }
      if (id == 32513) {
        // Two strokes, three pixels high, run in opposite directions over columns 9 to 22 and form
        // the cross.
        for (int i = 9; i < 23; ++i) {
          rect(i, i - 1, i + 1, i + 2, 0xFFFFFF);
          rect(i, 31 - i - 2, i + 1, 31 - i + 1, 0xFFFFFF);
        }
      } else if (id == 32516) {
        rect(14, 7, 18, 11, 0xFFFFFF);
        rect(14, 13, 18, 25, 0xFFFFFF);
      } else {
        rect(11, 7, 21, 10, 0xFFFFFF);
        rect(18, 10, 21, 15, 0xFFFFFF);
        rect(14, 14, 21, 17, 0xFFFFFF);
        rect(14, 17, 17, 20, 0xFFFFFF);
        rect(14, 22, 17, 25, 0xFFFFFF);
      }
      break;
    case 32515:  // exclamation / warning
      for (int y = 3; y < 30; ++y) {
        // The half width grows with the row: 0 at y = 3 gives columns 15 and 16, 14 at y = 29
        // gives columns 1 to 30.
        const int half = (y - 3) * 15 / 27;
        rect(16 - half - 1, y, 16 + half + 1, y + 1, 0xF2B600);
      }
      rect(14, 11, 18, 22, 0x000000);
      rect(14, 24, 18, 27, 0x000000);
      break;
    // Taken by ids that LoadIconW lets through without a sign of their own, 32512 among them, and
    // by LoadCursorW.
    default:  // application
      rect(2, 4, 30, 28, 0x7A7A7A);
      rect(3, 5, 29, 9, 0x3C78C8);
      rect(3, 9, 29, 27, 0xFFFFFF);
      break;
  }
  return icon;
}

// An icon from an RT_ICON image: a DIB of twice the icon's height.
std::shared_ptr<Icon> ReadIconImage(std::span<const BYTE> bytes) {
  DibLayout layout;
  if (!ReadDibLayout(bytes, 2, &layout)) return nullptr;
  auto icon = std::make_shared<Icon>();
  icon->width = layout.width;
  icon->height = layout.height;
  icon->argb.resize(static_cast<size_t>(layout.width) * layout.height);
  // The AND mask alone decides transparency, also for 32-bit images: DibPixel drops the fourth
  // byte, and opaque pixels get alpha 0xFF here.
  for (int y = 0; y < layout.height; ++y)
    for (int x = 0; x < layout.width; ++x)
      icon->argb[static_cast<size_t>(y) * layout.width + x] =
          IconMaskTransparent(bytes, layout, x, y) ? 0 : 0xFF000000u | DibPixel(bytes, layout, x, y);
  return icon;
}

// Views the resource in place without copying it. An empty span covers a resource that is not
// found as well as one that cannot be locked, so callers need a single test.
std::span<const BYTE> ResourceBytes(HINSTANCE instance, LPCWSTR name, LPCWSTR type) {
  HRSRC found = FindResourceW(instance, name, type);
  if (found == nullptr) return {};
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
  return bytes != nullptr ? std::span<const BYTE>(bytes, SizeofResource(instance, found))
                          : std::span<const BYTE>();
}

}  // namespace

bool ReadDibLayout(std::span<const BYTE> bytes, int height_divisor, DibLayout* out) {
  *out = DibLayout{};
  if (bytes.size() < sizeof(BITMAPINFOHEADER)) return false;
  // Copied rather than cast, since the bytes carry no promise of alignment.
  std::memcpy(&out->header, bytes.data(), sizeof(BITMAPINFOHEADER));
  const auto& h = out->header;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > bytes.size() || h.biCompression != BI_RGB ||
      h.biPlanes != 1 || h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 ||
      h.biHeight < -kMaxSide || h.biHeight > kMaxSide)
    return false;
  const WORD bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // An icon image needs an even row count, as half of the rows belong to the mask.
  if (rows % height_divisor != 0) return false;
  out->width = h.biWidth;
  out->height = rows / height_divisor;
  out->bottom_up = h.biHeight > 0;
  out->colors_offset = h.biSize;
  if (bits <= 8) {
    // Zero stands for the full table, 16 entries at 4 bits. A count beyond what the depth can
    // index is refused.
    out->color_count = h.biClrUsed != 0 ? h.biClrUsed : (1u << bits);
    if (out->color_count > (1u << bits)) return false;
  }
  out->bits_offset = out->colors_offset + out->color_count * 4;
  // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
  out->stride = ((static_cast<size_t>(h.biWidth) * bits + 31) / 32) * 4;
  // A 16x16 icon at 4 bits with a 40-byte header: 16 colours put the pixels at 104, the colour
  // rows take 16 * 8 = 128 bytes and the mask 16 * 4 = 64, so 296 bytes are needed.
  size_t needed = out->bits_offset + out->stride * static_cast<size_t>(out->height);
  if (height_divisor == 2) needed += ((static_cast<size_t>(h.biWidth) + 31) / 32) * 4 * out->height;
  return needed <= bytes.size();
}

std::uint32_t DibPixel(std::span<const BYTE> bytes, const DibLayout& layout, int x, int y) {
  // A bottom-up DIB stores its last row first: of 16 rows, y = 0 reads stored row 15.
  const int row = layout.bottom_up ? layout.height - 1 - y : y;
  const size_t at = layout.bits_offset + layout.stride * static_cast<size_t>(row);
  const WORD bits = layout.header.biBitCount;
  size_t index = 0;
  switch (bits) {
    case 32:
      return Read32(bytes, at + static_cast<size_t>(x) * 4) & 0xFFFFFF;
    case 24: {
      const size_t p = at + static_cast<size_t>(x) * 3;
      // The bytes lie as blue, green, red: 10 20 30 (hex) becomes 0x302010.
      return bytes[p] | (bytes[p + 1] << 8) | (bytes[p + 2] << 16);
    }
    case 8:
      index = bytes[at + x];
      break;
    case 4:
      // The left pixel of each pair is in the high four bits.
      index = (bytes[at + x / 2] >> ((x % 2 == 0) ? 4 : 0)) & 0xF;
      break;
    default:
      // The leftmost pixel is the top bit: x = 10 reads bit 5 of byte 1.
      index = (bytes[at + x / 8] >> (7 - x % 8)) & 1;
      break;
  }
  // A colour table may be shorter than the depth allows, so a pixel can name an entry that is not
  // there; it reads as black.
  if (index >= layout.color_count) return 0;
  return Read32(bytes, layout.colors_offset + index * 4) & 0xFFFFFF;
}

bool IconMaskTransparent(std::span<const BYTE> bytes, const DibLayout& layout, int x, int y) {
  // The mask has one bit a pixel and its own row padding, whatever the depth of the colour rows it
  // follows.
  const size_t stride = ((static_cast<size_t>(layout.width) + 31) / 32) * 4;
  const int row = layout.bottom_up ? layout.height - 1 - y : y;
  const size_t at = layout.bits_offset + layout.stride * layout.height + stride * row + x / 8;
  return ((bytes[at] >> (7 - x % 8)) & 1) != 0;
}

SIZE BitmapSize(HANDLE bitmap) {
  auto object = gdi::ObjectAs<gdi::Bitmap>(bitmap, OBJ_BITMAP);
  if (object == nullptr) return {0, 0};
  // The surface stays locked just long enough to copy its size; each successful lock needs the
  // unlock below.
  SURFOBJ* surface = EngLockSurface(reinterpret_cast<HSURF>(object->surface));
  if (surface == nullptr) return {0, 0};
  const SIZE size{surface->sizlBitmap.cx, surface->sizlBitmap.cy};
  EngUnlockSurface(surface);
  return size;
}

}  // namespace plat::ui

using namespace plat;
using namespace plat::ui;

extern "C" {

HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  auto bytes = ResourceBytes(instance, name, RT_BITMAP);
  if (bytes.empty()) return nullptr;
  DibLayout layout;
  if (!ReadDibLayout(bytes, 1, &layout)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  std::uint32_t* bits = nullptr;
  HBITMAP bitmap = MakeSection(layout.width, layout.height, &bits);
  if (bitmap == nullptr || bits == nullptr) return nullptr;
  // DibPixel hands out rows from the top, matching the top-down section, so the source's row order
  // needs no care here.
  for (int y = 0; y < layout.height; ++y)
    for (int x = 0; x < layout.width; ++x)
      bits[static_cast<size_t>(y) * layout.width + x] = DibPixel(bytes, layout, x, y);
  return bitmap;
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (instance == nullptr) {
    if (!IS_INTRESOURCE(name)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    // Without a module the name must be a system icon id in this range; SystemIcon draws a picture
    // for each of them.
    if (id < 32512 || id > 32518) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return AddIcon(SystemIcon(id));
  }
  auto bytes = ResourceBytes(instance, name, RT_ICON);
  if (bytes.empty()) return nullptr;
  auto icon = ReadIconImage(bytes);
  if (icon == nullptr) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return AddIcon(icon);
}

// Dispatches by type to the loaders above and below. The requested size has no effect: the picture
// keeps the size its loader gives it.
HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int, int, UINT flags) {
  if ((flags & LR_LOADFROMFILE) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  switch (type) {
    case IMAGE_BITMAP:
      return LoadBitmapW(instance, name);
    case IMAGE_ICON:
      return LoadIconW(instance, name);
    case IMAGE_CURSOR:
      return LoadCursorW(instance, name);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HCURSOR WINAPI LoadCursorW(HINSTANCE, LPCWSTR name) {
  // Cursors are never seen; a shared arrow stands for each.
  auto icon = SystemIcon(32512);
  icon->shared = true;
  (void)name;
  return AddIcon(icon);
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  // Each thread remembers its own cursor, so the first call on a thread returns null.
  static thread_local HCURSOR current = nullptr;
  HCURSOR old = current;
  current = cursor;
  return old;
}

HICON WINAPI CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bits_pixel,
                        const BYTE* and_bits, const BYTE* xor_bits) {
  // Limits the sides to 256 and the depth to whole-byte colours, which the row sums and the
  // three-byte reads below depend on.
  if (width <= 0 || height <= 0 || width > 256 || height > 256 || planes != 1 ||
      (bits_pixel != 24 && bits_pixel != 32) || and_bits == nullptr || xor_bits == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Both images come in word-aligned top-down rows.
  const size_t mask_row = (static_cast<size_t>(width) + 15) / 16 * 2;
  // At 24 bits a row of 17 pixels has 51 bytes and is padded to 52; its mask row takes 4.
  const size_t color_row = (static_cast<size_t>(width) * bits_pixel + 15) / 16 * 2;
  const size_t step = bits_pixel / 8;
  auto icon = std::make_shared<Icon>();
  icon->width = width;
  icon->height = height;
  icon->argb.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool clear = ((and_bits[mask_row * y + x / 8] >> (7 - x % 8)) & 1) != 0;
      const BYTE* p = xor_bits + color_row * y + step * x;
      const std::uint32_t rgb = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
      // A transparent pixel keeps its colour with alpha 0; DrawIconEx goes by the alpha and blits
      // it as black.
      icon->argb[static_cast<size_t>(y) * width + x] = clear ? rgb : (0xFF000000u | rgb);
    }
  }
  return AddIcon(icon);
}

BOOL WINAPI DestroyIcon(HICON icon) {
  return CloseHandleOf(reinterpret_cast<HANDLE>(icon), &kIconKind);
}

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
  // Zero width and height make DrawIconEx use the icon's own size.
  return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON handle, int width, int height, UINT,
                       HBRUSH background, UINT) {
  auto icon = GetHandle<Icon>(reinterpret_cast<HANDLE>(handle), kIconKind);
  if (icon == nullptr || icon->argb.empty()) return FALSE;
  if (width <= 0) width = icon->width;
  if (height <= 0) height = icon->height;
  // The colours on black and a mask white where transparent: AND then OR.
  std::uint32_t* color_bits = nullptr;
  std::uint32_t* mask_bits = nullptr;
  HBITMAP color = MakeSection(icon->width, icon->height, &color_bits);
  HBITMAP mask = MakeSection(icon->width, icon->height, &mask_bits);
  if (color_bits == nullptr || mask_bits == nullptr) {
    // One of the two sections may have been made, so both handles go through DeleteObject.
    DeleteObject(color);
    DeleteObject(mask);
    return FALSE;
  }
  for (size_t i = 0; i < icon->argb.size(); ++i) {
    const bool clear = (icon->argb[i] >> 24) == 0;
    color_bits[i] = clear ? 0 : icon->argb[i] & 0xFFFFFF;
    mask_bits[i] = clear ? 0xFFFFFF : 0;
  }
  // The background goes down first, because the transparent pixels let it show through.
  if (background != nullptr) {
    RECT all{x, y, x + width, y + height};
    FillRect(hdc, &all, background);
  }
  HDC source = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(source, mask);
  // SRCAND keeps the target where the mask is white and blackens it where the icon is opaque.
  // SRCPAINT then ORs the colours in, so the order matters and transparent colours have to be
  // black.
  StretchBlt(hdc, x, y, width, height, source, 0, 0, icon->width, icon->height, SRCAND);
  SelectObject(source, color);
  StretchBlt(hdc, x, y, width, height, source, 0, 0, icon->width, icon->height, SRCPAINT);
  // Takes the colour bitmap out of the DC before the deletes, since a bitmap still selected into a
  // DC cannot be deleted.
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(color);
  DeleteObject(mask);
  return TRUE;
}

}  // extern "C"
