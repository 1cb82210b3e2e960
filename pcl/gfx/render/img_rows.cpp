// Copying the asked-for part of a source bitmap into whole rows of a fixed
// pixel form: realigned to a byte boundary, translated through GDI's
// colour translation, optionally reduced, mirrored or read bottom-up. Also
// the black-and-white test and the quarter turn of images on turned pages.
#include "render/img.h"

#include <platform/bitmap_format.h>

#include <array>
#include <cstring>
#include <utility>

namespace {

// Copies a rectangle of a source bitmap into tightly packed rows of 1, 4, 8 or 24 bits.
// img_ClassifyTranslation first works out how much colour work the pixels need; img_ExtractRows
// then takes each row through realigning, translation or masking, optional reduction and
// mirroring, in that order, because each step expects the layout left by the one before.
// img_IsBlackAndWhite reads pixels the same way but only tests them. img_Rotate90 works on
// finished rows, in a buffer that is kept between calls.
constexpr std::array<BYTE, 256> MakeBitReversal() {
  std::array<BYTE, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
    t[static_cast<size_t>(i)] = static_cast<BYTE>(r);
  }
  return t;
}
// Worked out at compile time; entry 0x01 is 0x80 and entry 0x06 is 0x60.
constexpr std::array<BYTE, 256> kBitReversal = MakeBitReversal();

// Serves also as the mask that removes the top byte of a translated colour.
constexpr ULONG kWhite = 0xFFFFFF;

ULONG Raw24(const BYTE* p) { return p[0] | (p[1] << 8) | (static_cast<ULONG>(p[2]) << 16); }
ULONG Raw32(const BYTE* p) { return Raw24(p) | (static_cast<ULONG>(p[3]) << 24); }

void Put24(BYTE* p, ULONG v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
}

// The raw value of pixel i of a row whose first pixel starts at bit 0.
ULONG RawPixel(const BYTE* row, DWORD i, int bits) {
  switch (bits) {
    case 1:
      // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1.
      return (row[i / 8] >> (7 - i % 8)) & 1;
    case 4:
      // Even pixels are in the high half of the byte, odd ones in the low half.
      return i % 2 ? row[i / 2] & 0xF : row[i / 2] >> 4;
    case 8:
      return row[i];
    case 16:
      return row[2 * i] | (row[2 * i + 1] << 8);
    case 24:
      return Raw24(row + 3 * i);
    case 32:
      return Raw32(row + 4 * i);
    default:
      return 0;
  }
}

// Pixel i as a device colour 0x00RRGGBB.
ULONG DeviceColor(const BYTE* row, DWORD i, int bits, XLATEOBJ* xlate, int cls) {
  // Up to 8 bits the value is a palette index, so it has to go through the translation whatever
  // the class says.
  if (bits <= 8) return img_Translate(xlate, RawPixel(row, i, bits)) & kWhite;
  if (bits == 24 || bits == 32) {
    const BYTE* p = row + static_cast<size_t>(i) * (bits / 8);
    // Exchanging the outer bytes gives the same colour as the translation would, without a call
    // for each pixel.
    if (cls & IMG_XLATE_SWAP)
      return static_cast<ULONG>(p[2]) | (p[1] << 8) | (static_cast<ULONG>(p[0]) << 16);
    if ((cls & IMG_XLATE_DROP4) || !(cls & IMG_XLATE_EACH)) return Raw24(p);
  }
  return img_Translate(xlate, RawPixel(row, i, bits)) & kWhite;
}

bool AreaInside(SURFOBJ* source, const SIZEL* size, const POINTL* point) {
  if (!source || !size || !point || !source->pvScan0) return false;
  if (size->cx <= 0 || size->cy <= 0 || point->x < 0 || point->y < 0) return false;
  // Added in 64 bits, so that a large offset plus a large size cannot wrap and pass the test.
  return static_cast<LONGLONG>(point->x) + size->cx <= source->sizlBitmap.cx &&
         static_cast<LONGLONG>(point->y) + size->cy <= source->sizlBitmap.cy;
}

const BYTE* SourceRow(SURFOBJ* source, LONG y, LONG x, int bits) {
  // lDelta may be negative, as in bottom-up bitmaps, so the offset is signed. The result is the
  // byte that holds pixel x: at 4 bits, x = 3 starts at bit 12, which is byte 1, and the other 4
  // bits are left for img_ShiftBits.
  return static_cast<const BYTE*>(source->pvScan0) + static_cast<LONGLONG>(source->lDelta) * y +
         static_cast<LONGLONG>(bits) * x / 8;
}

// Frees what it holds when it goes.
struct GlobalBlock {
  BYTE* p = nullptr;
  explicit GlobalBlock(size_t n) : p(n ? static_cast<BYTE*>(GlobalAlloc(GPTR, n)) : nullptr) {}
  ~GlobalBlock() {
    if (p) GlobalFree(p);
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  // Hands the block to the caller, who must then free it with GlobalFree.
  BYTE* Release() {
    BYTE* r = p;
    p = nullptr;
    return r;
  }
};

}  // namespace

int img_FormatBits(ULONG format) { return static_cast<int>(plat::BitmapFormatBits(format)); }

ULONG img_Translate(XLATEOBJ* xlate, ULONG color) {
  if (!xlate || (xlate->flXlate & XO_TRIVIAL)) return color;
  if (xlate->flXlate & XO_TABLE) {
    // An index outside the table gives 0 and is not looked up.
    return xlate->pulXlate && color < xlate->cEntries ? xlate->pulXlate[color] : 0;
  }
  return XLATEOBJ_iXlate(xlate, color);
}

// Sends four probe colours through the translation to find out whether simple byte moves can
// replace a call per pixel. Under 16 bits the answer is 0, which lets img_ExtractRows copy palette
// indexes unchanged. With no translation object the probes come back as they went in, giving 0 for
// 24 bits and IMG_XLATE_EACH for 32.
int img_ClassifyTranslation(XLATEOBJ* xlate, int bits) {
  if (bits < 16) return 0;
  if (bits == 16) return IMG_XLATE_EACH;
  const ULONG blue = img_Translate(xlate, 0x0000FF), green = img_Translate(xlate, 0x00FF00),
              red = img_Translate(xlate, 0xFF0000), top = img_Translate(xlate, 0xFF000000);
  if (blue == 0xFF0000 && green == 0x00FF00 && red == 0x0000FF && top == 0) {
    return IMG_XLATE_EACH | IMG_XLATE_SWAP;
  }
  const bool primaries = blue == 0x0000FF && green == 0x00FF00 && red == 0xFF0000;
  if (primaries && top == 0) return bits == 24 ? IMG_XLATE_EACH : IMG_XLATE_EACH | IMG_XLATE_DROP4;
  if (primaries && top == 0xFF000000 && bits == 24) return 0;
  return IMG_XLATE_EACH;
}

// Writes three bytes per pixel, so dst needs 3 * count bytes. Depths other than 16, 24 and 32
// leave it untouched.
void img_TranslateRow(const BYTE* src, BYTE* dst, XLATEOBJ* xlate, int cls, int bits, DWORD count) {
  if (!src || !dst) return;
  if (bits == 16) {
    for (DWORD i = 0; i < count; ++i)
      Put24(dst + 3 * i, img_Translate(xlate, RawPixel(src, i, 16)));
    return;
  }
  if (bits != 24 && bits != 32) return;
  const int step = bits / 8;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* p = src + static_cast<size_t>(i) * step;
    BYTE* q = dst + 3 * static_cast<size_t>(i);
    // The swap and drop flags are set together with IMG_XLATE_EACH, so they must be tested before
    // it or the quick ways would never be taken.
    if (cls & IMG_XLATE_SWAP) {
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    } else if (bits == 32 && (cls & IMG_XLATE_DROP4)) {
      q[0] = p[0];
      q[1] = p[1];
      q[2] = p[2];
    } else if (cls & IMG_XLATE_EACH) {
      Put24(q, img_Translate(xlate, bits == 24 ? Raw24(p) : Raw32(p)));
    } else {
      std::memcpy(q, p, 3);
    }
  }
}

void img_MaskRow(const BYTE* src, BYTE* dst, XLATEOBJ* xlate, int cls, int bits, DWORD count) {
  if (!src || !dst) return;
  // The loop only sets bits, so the row has to start out clear; a 1 in the result stands for a
  // white pixel. Pixel 10 sets 0x20 in byte 1.
  std::memset(dst, 0, (static_cast<size_t>(count) + 7) / 8);
  for (DWORD i = 0; i < count; ++i) {
    if (DeviceColor(src, i, bits, xlate, cls) == kWhite)
      dst[i / 8] |= static_cast<BYTE>(0x80 >> (i % 8));
  }
}

// Moves a row left by 0 to 7 bits, so that its first pixel starts at bit 0 of dst. It works in
// place too, as img_MirrorRow needs: byte i + 1 is read before it is overwritten.
void img_ShiftBits(const BYTE* src, BYTE* dst, DWORD bitCount, int shift) {
  if (!src || !dst || bitCount == 0) return;
  const size_t out = (static_cast<size_t>(bitCount) + 7) / 8;
  shift &= 7;
  if (shift == 0) {
    std::memmove(dst, src, out);
    return;
  }
  // Counts the source bytes that really hold wanted bits. For 4 bits at shift 3 that is one byte,
  // so the byte after the row is not read; for 8 bits at shift 3 it is two.
  const size_t in = (static_cast<size_t>(bitCount) + shift + 7) / 8;
  for (size_t i = 0; i < out; ++i) {
    const BYTE next = i + 1 < in ? static_cast<BYTE>(src[i + 1] >> (8 - shift)) : 0;
    dst[i] = static_cast<BYTE>((src[i] << shift) | next);
  }
}

void img_MirrorRow(BYTE* row, DWORD width, DWORD rowBytes, int bits) {
  if (!row || width == 0) return;
  const size_t used = (static_cast<size_t>(width) * bits + 7) / 8;
  // A row too short for its width is left as it is.
  if (used > rowBytes) return;
  switch (bits) {
    case 1: {
      for (size_t i = 0; i < used; ++i) row[i] = kBitReversal[row[i]];
      for (size_t i = 0, j = used - 1; i < j; ++i, --j) std::swap(row[i], row[j]);
      // Reversing the whole bytes moves the unused bits of the last byte to the front, and the
      // shift removes them. A width of 10 uses 2 bytes and leaves 6 bits to shift out.
      const int pad = static_cast<int>((8 - width % 8) % 8);
      if (pad) img_ShiftBits(row, row, width, pad);
      break;
    }
    case 4: {
      // Three pixels A, B, C and a spare half are stored as AB Cx; swapping halves gives BA xC,
      // swapping bytes xC BA, and the shift by 4 leaves CB A0.
      for (size_t i = 0; i < used; ++i) row[i] = static_cast<BYTE>((row[i] << 4) | (row[i] >> 4));
      for (size_t i = 0, j = used - 1; i < j; ++i, --j) std::swap(row[i], row[j]);
      if (width % 2) img_ShiftBits(row, row, width * 4, 4);
      break;
    }
    case 8:
      for (size_t i = 0, j = width - 1; i < j; ++i, --j) std::swap(row[i], row[j]);
      break;
    case 24:
      for (size_t i = 0, j = width - 1; i < j; ++i, --j) {
        // Whole pixels change places, so the order of the three components within each stays the
        // same.
        for (int k = 0; k < 3; ++k) std::swap(row[3 * i + k], row[3 * j + k]);
      }
      break;
    default:
      break;
  }
}

// Gives a block that the caller must free with GlobalFree, and its length in bytes. A failure
// gives null and a length of 0.
BYTE* img_ExtractRows(SURFOBJ* source, const SIZEL* size, const POINTL* point, XLATEOBJ* xlate,
                      int maskMode, ImgReduceRecord* reduce, DWORD flags, DWORD* bytes) {
  if (bytes) *bytes = 0;
  if (!AreaInside(source, size, point)) return nullptr;
  const int bits = img_FormatBits(source->iBitmapFormat);
  if (bits == 0) return nullptr;
  const int cls = img_ClassifyTranslation(xlate, bits);
  const DWORD width = static_cast<DWORD>(size->cx), height = static_cast<DWORD>(size->cy);
  ImgReducer* reducer = reduce && reduce->active ? reduce->reducer : nullptr;
  if (reducer && (maskMode || bits < 16)) return nullptr;  // only colour rows are reduced
  // Palette images keep their depth and their indexes; deeper ones become 24 bits.
  const int outBits = maskMode ? 1 : bits <= 8 ? bits : 24;
  const DWORD outWidth = reducer ? reduce->outputWidth : width;
  const DWORD outHeight = reducer ? reduce->outputHeight : height;
  if (outWidth == 0 || outHeight == 0 || outWidth > 0xFFFF || outHeight > 0xFFFF) return nullptr;
  const size_t rowLength = (static_cast<size_t>(outBits) * outWidth + 7) / 8;
  const size_t total = rowLength * outHeight;
  if (total > 0x7FFFFFFF) return nullptr;
  GlobalBlock out(total);
  if (!out.p) return nullptr;

  // Can differ from 0 only below 8 bits per pixel, as deeper pixels start on a byte boundary.
  const int shift = static_cast<int>((static_cast<LONGLONG>(bits) * point->x) % 8);
  const size_t packed = (static_cast<size_t>(bits) * width + 7) / 8;
  GlobalBlock realigned(shift ? packed : 0);
  const bool translate =
      !maskMode && (cls & (IMG_XLATE_EACH | IMG_XLATE_SWAP | IMG_XLATE_DROP4)) != 0;
  // A 1-bit source is already in mask form and is copied without looking at its translation.
  const bool mask = maskMode && bits != 1;
  GlobalBlock converted(translate ? static_cast<size_t>(width) * 3 : mask ? (width + 7) / 8 : 0);
  // A null buffer is an error only if the step that uses it will run.
  if ((shift && !realigned.p) || ((translate || mask) && !converted.p)) return nullptr;

  const bool flip = (flags & IMG_EXTRACT_FLIP) != 0;
  const bool mirror = (flags & IMG_EXTRACT_MIRROR) != 0;
  DWORD produced = 0;
  for (DWORD r = 0; r < height; ++r) {
    const LONG y = point->y + static_cast<LONG>(flip ? height - 1 - r : r);
    const BYTE* row = SourceRow(source, y, point->x, bits);
    // Must come first, since translation and masking read a row from bit 0.
    if (shift) {
      img_ShiftBits(row, realigned.p, static_cast<DWORD>(bits) * width, shift);
      row = realigned.p;
    }
    size_t length = packed;
    if (translate) {
      img_TranslateRow(row, converted.p, xlate, cls, bits, width);
      row = converted.p;
      length = static_cast<size_t>(width) * 3;
    } else if (mask) {
      img_MaskRow(row, converted.p, xlate, cls, bits, width);
      row = converted.p;
      length = (width + 7) / 8;
    }
    if (produced >= outHeight) break;
    BYTE* dst = out.p + rowLength * produced;
    if (reducer) {
      const LONG ready = img_ReduceRow(reducer, row, static_cast<DWORD>(length));
      // The output block frees itself on this return; the reducer stays with the caller's record.
      if (ready < 0) return nullptr;
      // The source row was only buffered, so no output row is counted.
      if (ready == 0) continue;
      const DWORD take = static_cast<DWORD>(ready) < rowLength ? static_cast<DWORD>(ready)
                                                               : static_cast<DWORD>(rowLength);
      img_ReduceTakeRow(reducer, dst, take);
      // Mirrored after the reduction, so the weights are applied to the pixels in source order.
      if (mirror) img_MirrorRow(dst, take / 3, take, 24);
    } else {
      std::memcpy(dst, row, length < rowLength ? length : rowLength);
      if (mirror) img_MirrorRow(dst, outWidth, static_cast<DWORD>(rowLength), outBits);
    }
    ++produced;
  }
  if (bytes) *bytes = static_cast<DWORD>(total);
  return out.Release();
}

int img_IsBlackAndWhite(SURFOBJ* source, const SIZEL* size, const POINTL* point, XLATEOBJ* xlate,
                        BRUSHOBJ* brush, int mode, BYTE rop3) {
  // Just these two raster operations with a solid brush are looked at; iSolidColor is 0xFFFFFFFF
  // for a brush that is not solid.
  if (mode != 2 || (rop3 != 0xB8 && rop3 != 0xE2) || !brush || brush->iSolidColor == 0xFFFFFFFF)
    return 0;
  if (!AreaInside(source, size, point)) return 0;
  const int bits = img_FormatBits(source->iBitmapFormat);
  if (bits == 0) return 0;
  auto blackOrWhite = [](ULONG c) { return c == 0 || c == kWhite; };
  // Two pixel values exist, so testing their colours replaces reading the bitmap. A colour that no
  // pixel uses can still make the answer 0.
  if (bits == 1) {
    return blackOrWhite(img_Translate(xlate, 0) & kWhite) &&
                   blackOrWhite(img_Translate(xlate, 1) & kWhite)
               ? 1
               : 0;
  }
  const int cls = img_ClassifyTranslation(xlate, bits);
  const int shift = static_cast<int>((static_cast<LONGLONG>(bits) * point->x) % 8);
  const DWORD width = static_cast<DWORD>(size->cx);
  GlobalBlock realigned(shift ? (static_cast<size_t>(bits) * width + 7) / 8 : 0);
  // Without memory the answer is 0, the same as for an image with other colours.
  if (shift && !realigned.p) return 0;
  for (LONG r = 0; r < size->cy; ++r) {
    const BYTE* row = SourceRow(source, point->y + r, point->x, bits);
    if (shift) {
      img_ShiftBits(row, realigned.p, static_cast<DWORD>(bits) * width, shift);
      row = realigned.p;
    }
    for (DWORD i = 0; i < width; ++i) {
      if (!blackOrWhite(DeviceColor(row, i, bits, xlate, cls))) return 0;
    }
  }
  return 1;
}

// Starts with no data and size 0; img_Rotate90 allocates when it first needs to.
ImgRotateBuffer* img_NewRotateBuffer() {
  return static_cast<ImgRotateBuffer*>(GlobalAlloc(GPTR, sizeof(ImgRotateBuffer)));
}

void img_FreeRotateBuffer(ImgRotateBuffer* buffer) {
  if (!buffer) return;
  if (buffer->data) GlobalFree(buffer->data);
  GlobalFree(buffer);
}

// Turns an image clockwise, giving 0 for success and 1 for failure. The result stays in the work
// buffer, so it is good only until the next turn or until the buffer is freed.
int img_Rotate90(ImgRotateBuffer* work, DWORD width, DWORD height, DWORD rowBytes, int bits,
                 const BYTE* pixels, DWORD alignment, BYTE** out) {
  if (!work || !pixels || !out || width == 0 || height == 0) return 1;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return 1;
  const size_t bpp = static_cast<size_t>(bits) / 8;
  if (rowBytes < width * bpp) return 1;
  const size_t align = alignment ? alignment : 1;
  // With a height of 5, 3 bytes per pixel and an alignment of 4, the 15 bytes of a turned row
  // become 16.
  const size_t rotatedRow = (height * bpp + align - 1) / align * align;
  const size_t need = rotatedRow * width;
  if (need > 0xFFFFFFFF) return 1;
  if (work->size < need) {
    // The old block is given up only after the new one exists, so a failed allocation leaves the
    // work buffer usable.
    auto* grown = static_cast<BYTE*>(GlobalAlloc(GPTR, need));
    if (!grown) return 1;
    if (work->data) GlobalFree(work->data);
    work->data = grown;
    work->size = static_cast<DWORD>(need);
  } else {
    // Clears what an earlier image left, including the alignment bytes that the loop below never
    // writes.
    std::memset(work->data, 0, need);
  }
  for (DWORD j = 0; j < height; ++j) {
    const BYTE* src = pixels + static_cast<size_t>(j) * rowBytes;
    // Source row j becomes a column counted from the right: rows "a b c" and "d e f" turn into "d
    // a", "e b" and "f c".
    const size_t column = (height - 1 - j) * bpp;
    for (DWORD i = 0; i < width; ++i)
      std::memcpy(work->data + i * rotatedRow + column, src + i * bpp, bpp);
  }
  *out = work->data;
  return 0;
}
