// Icons of option pictures: a DIB whose height counts the colour image and
// its 1-bit AND mask, at most 32 x 32, made into a device-dependent bitmap
// of the display and from its bits into an icon. An 8-bit picture brings
// its palette, which the caller keeps with the icon.
#include "settings/cat.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <cstring>
#include <vector>

namespace {

constexpr LONG kMaxSide = 32;

// The display context, with the picture's palette selected while it lives.
class DisplayContext {
 public:
  DisplayContext() : hdc_(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {}
  ~DisplayContext() {
    if (hdc_ == nullptr) return;
    if (oldPalette_ != nullptr) SelectPalette(hdc_, oldPalette_, FALSE);
    DeleteDC(hdc_);
  }
  DisplayContext(const DisplayContext&) = delete;
  DisplayContext& operator=(const DisplayContext&) = delete;
  HDC Get() const { return hdc_; }
  bool Realize(HPALETTE palette) {
    oldPalette_ = SelectPalette(hdc_, palette, FALSE);
    return oldPalette_ != nullptr && RealizePalette(hdc_) != GDI_ERROR;
  }

 private:
  HDC hdc_;
  HPALETTE oldPalette_ = nullptr;
};

}  // namespace

BOOL cat_CreateIconFromDib(HMODULE resources, BYTE* picture, DWORD size, HICON* icon,
                           HPALETTE* palette) {
  if (icon != nullptr) *icon = nullptr;
  if (palette != nullptr) *palette = nullptr;
  if (picture == nullptr || icon == nullptr || palette == nullptr ||
      size < sizeof(BITMAPINFOHEADER))
    return FALSE;
  BITMAPINFOHEADER header;
  std::memcpy(&header, picture, sizeof header);
  const WORD bpp = header.biBitCount;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > size || header.biWidth <= 0 ||
      header.biWidth > kMaxSide || header.biHeight <= 0 || header.biHeight % 2 != 0 ||
      header.biHeight / 2 > kMaxSide || header.biPlanes != 1 || header.biCompression != BI_RGB ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    return FALSE;
  // The colour image alone: the height counts the mask too.
  header.biHeight /= 2;
  std::memcpy(picture, &header, sizeof header);
  const LONG width = header.biWidth;
  const LONG height = header.biHeight;
  DWORD colors = header.biClrUsed;
  if (colors == 0 && bpp <= 8) colors = 1u << bpp;
  if (bpp > 8) colors = header.biClrUsed;
  if (colors > 256) return FALSE;
  const bool eightBit = colors == 256 || (header.biClrUsed == 0 && bpp == 8);
  const size_t colorRow = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
  const size_t maskRow = (static_cast<size_t>(width) + 31) / 32 * 4;
  const size_t bitsAt = header.biSize + static_cast<size_t>(colors) * sizeof(RGBQUAD);
  const size_t maskAt = bitsAt + colorRow * height;
  if (maskAt + maskRow * height > size) return FALSE;

  DisplayContext display;
  if (display.Get() == nullptr) return FALSE;
  HPALETTE made = nullptr;
  if (eightBit) {
    std::vector<BYTE> block(sizeof(LOGPALETTE) + colors * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = static_cast<WORD>(colors);
    const BYTE* table = picture + header.biSize;
    for (DWORD i = 0; i < colors; ++i) {
      // RGBQUAD is blue, green, red, reserved.
      log->palPalEntry[i] = PALETTEENTRY{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    }
    made = CreatePalette(log);
    if (made == nullptr || !display.Realize(made)) {
      if (made != nullptr) DeleteObject(made);
      return FALSE;
    }
  }
  HBITMAP bitmap = CreateDIBitmap(display.Get(), &header, CBM_INIT, picture + bitsAt,
                                  reinterpret_cast<const BITMAPINFO*>(picture), DIB_RGB_COLORS);
  BITMAP record{};
  std::vector<BYTE> colorBits;
  bool ok = bitmap != nullptr && GetObjectW(bitmap, sizeof record, &record) == sizeof record;
  if (ok) {
    colorBits.resize(static_cast<size_t>(record.bmWidthBytes) * record.bmHeight);
    ok = GetBitmapBits(bitmap, static_cast<LONG>(colorBits.size()), colorBits.data()) ==
         static_cast<LONG>(colorBits.size());
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (ok) {
    // The mask rows come bottom-up, 32 bits each; the icon takes them
    // top-down in word-aligned rows.
    const size_t iconMaskRow = (static_cast<size_t>(width) + 15) / 16 * 2;
    std::vector<BYTE> mask(iconMaskRow * height, 0);
    for (LONG y = 0; y < height; ++y) {
      const BYTE* source = picture + maskAt + maskRow * (height - 1 - y);
      std::memcpy(mask.data() + iconMaskRow * y, source, iconMaskRow);
    }
    *icon = CreateIcon(reinterpret_cast<HINSTANCE>(resources), record.bmWidth, record.bmHeight,
                       static_cast<BYTE>(record.bmPlanes), static_cast<BYTE>(record.bmBitsPixel),
                       mask.data(), colorBits.data());
    ok = *icon != nullptr;
  }
  if (!ok) {
    if (made != nullptr) DeleteObject(made);
    return FALSE;
  }
  *palette = made;
  return TRUE;
}
