// The data of one image: raster rows in ReadImage blocks of at most
// 350,000 bytes, run-length or delta-row compressed when that pays off,
// or the whole image as one JPEG band.
#include "render/img.h"

#include "front/pdev.h"
#include "render/img_seams.h"
#include "xl/rc_rows.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include <cstring>
#include <vector>

namespace {

// Sends the pixels of one image as ReadImage data. img_SendRasterBlocks needs an image already
// opened by the caller; it cuts the rows into blocks and builds each one raw and, while
// compression is on, coded as well. img_SendJpegBands codes the whole image as one band and opens
// the image itself, or else changes the method so that the caller goes on to the raster path.
// Ending the image is left to the caller in both cases.
constexpr WORD kDeltaRow = 1, kRunLength = 2;

// A size of 0 allocates nothing and leaves p null, which is how an uncompressed image goes without
// a code buffer.
struct Buffer {
  BYTE* p = nullptr;
  explicit Buffer(size_t n) : p(n ? static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, n)) : nullptr) {}
  ~Buffer() {
    if (p) GlobalFree(p);
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
};

// The length announced by the ReadImage operator and the bytes that follow must agree, so both
// come from the same argument.
int Send(Pdev* pdev, DWORD startLine, DWORD rows, BYTE mode, const BYTE* data, size_t length) {
  return xl_ReadImage(pdev_Xl(pdev), static_cast<WORD>(startLine), static_cast<WORD>(rows), mode, 4,
                      static_cast<DWORD>(length)) == 0 &&
                 xl_WriteImageData(pdev_Xl(pdev), static_cast<DWORD>(length), data) == 0
             ? 1
             : 0;
}

}  // namespace

int img_SendRasterBlocks(Pdev* pdev, DWORD rowBytes, DWORD rows, ImgRasterState* state,
                         const BYTE* pixels) {
  // Line numbers and row counts are sent as 16-bit values, hence the limit on rows.
  if (!pdev || !state || !pixels || rowBytes == 0 || rows == 0 || rows > 0xFFFF) return 0;
  // Rows are filled up to a multiple of four: 10 bytes need 2 more, while 12 need 0 thanks to the
  // outer remainder.
  const DWORD pad = (4 - rowBytes % 4) % 4;
  const size_t padded = static_cast<size_t>(rowBytes) + pad;
  // With 1000 rows of 3000 bytes the total is over the limit, so a block takes 350,000 / 3000 =
  // 116 rows; eight such blocks leave 72 rows for the ninth. A row longer than the limit goes
  // alone in its block.
  const DWORD blockRows =
      static_cast<size_t>(rows) * padded <= kImgBlockBytes
          ? rows
          : static_cast<DWORD>(padded >= kImgBlockBytes ? 1 : kImgBlockBytes / padded);
  const size_t blockBytes = padded * blockRows;
  Buffer raw(blockBytes);
  if (!raw.p) return 0;

  WORD compression = state->compression;
  // The run-length coder takes its length as a WORD.
  if (compression == kRunLength && padded > 0xFFFF) compression = 0;
  static constexpr BYTE kZeros[4] = {0, 0, 0, 0};
  BYTE padCode[8] = {};
  // The padding is the same for each row, so its code is made once and added after every coded
  // row.
  DWORD padCodeLength = pad ? rc_RleEncode(padCode, kZeros, static_cast<WORD>(pad)) : 0;
  // Room for the worst a row can take, and at least what the block needs.
  size_t room = 0;
  if (compression == kDeltaRow) {
    room = static_cast<size_t>(rc_DeltaRowBound(rowBytes)) * blockRows;
    room =
        room > blockBytes * 12 / 10 + blockRows * 3 ? room : blockBytes * 12 / 10 + blockRows * 3;
  } else if (compression == kRunLength) {
    room = (static_cast<size_t>(rc_RleBound(rowBytes)) + padCodeLength) * blockRows;
    room = room > blockBytes * 15 / 10 ? room : blockBytes * 15 / 10;
  }
  Buffer packed(room);
  std::vector<BYTE> seed;
  // Running out of memory here is no failure: the image is sent raw.
  if (compression) {
    try {
      seed.assign(rowBytes, 0);
    } catch (...) {
      compression = 0;
    }
    if (!packed.p) compression = 0;
  }

  for (DWORD start = 0; start < rows; start += blockRows) {
    const DWORD n = rows - start < blockRows ? rows - start : blockRows;
    BYTE* out = raw.p;
    BYTE* code = compression ? packed.p : nullptr;
    DWORD total = 0;
    for (DWORD i = 0; i < n; ++i) {
      const BYTE* row = pixels + static_cast<size_t>(start + i) * rowBytes;
      // The raw row is built even when coding, as the size comparison and the fallback both need
      // it.
      out = rc_AppendRawRow(out, row, rowBytes, kZeros, pad);
      if (!out) return 0;
      if (!code) continue;
      code = compression == kDeltaRow ? rc_AppendDeltaRow(code, row, seed.data(), rowBytes, &total)
                                      : rc_AppendRleRow(code, row, static_cast<WORD>(rowBytes),
                                                        padCode, padCodeLength, &total);
      // A row too long to encode: this and every later block go raw.
      if (!code) compression = 0;
    }
    const size_t rawLength = static_cast<size_t>(out - raw.p);
    const size_t codeLength = code ? static_cast<size_t>(code - packed.p) : 0;
    // The first block decides whether compressing pays off for the image.
    if (code && start == 0 && codeLength >= rawLength) {
      compression = 0;
      code = nullptr;
    }
    const int sent =
        code ? Send(pdev, start, n,
                    compression == kDeltaRow ? xl::eDeltaRowCompression : xl::eRLECompression,
                    packed.p, codeLength)
             : Send(pdev, start, n, xl::eNoCompression, raw.p, rawLength);
    if (!sent) return 0;
  }
  return 1;
}

// Gives 0 when sending or coding failed for good, and 1 both for a band sent and for an image left
// to the raster path; the caller tells these apart by whether method is still 4.
int img_SendJpegBands(Pdev* pdev, ImageAttributes* a, ImgRasterState* state, BYTE* pixels) {
  if (!pdev || !a || !state || !pixels || a->width == 0 || a->height == 0) return 1;
  const DWORD components = a->colorKind == IMG_KIND_RGB ? 3 : 1;
  // Rounded up to whole bytes: 10 RGB pixels of 8 bits take 30 bytes, 10 gray pixels of 1 bit take
  // 2.
  const DWORD rowBytes = (static_cast<DWORD>(a->width) * a->bitsPerComponent * components + 7) / 8;
  const DWORD rows = a->height;
  const size_t bytes = static_cast<size_t>(rowBytes) * rows;
  img_ChooseImageMethod(pdev, a, 0xCC, pixels, static_cast<DWORD>(bytes));
  if (a->method != 4) return 1;
  // A gray palette of 8 bits is coded as plain gray: its grays are looked
  // up in a copy, since the caller sends the indexes themselves through the
  // palette when JPEG does not make the band smaller.
  const BYTE kindBefore = a->colorKind, paletteFlagBefore = a->paletteFlag;
  BYTE* coded = pixels;
  if (a->bitsPerComponent == 8 && a->colorKind == IMG_KIND_GRAY_PALETTE && a->palette) {
    coded = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, bytes ? bytes : 1));
    if (!coded) {
      a->method = 1;
      return 1;
    }
    for (size_t i = 0; i < bytes; ++i) {
      // An index past the end of the palette becomes 0 instead of reading beyond it.
      coded[i] = pixels[i] < a->paletteEntries ? a->palette[pixels[i]] : 0;
    }
    a->paletteFlag = 0;
    a->colorKind = IMG_KIND_GRAY;
  }
  BYTE* data = nullptr;
  DWORD length = 0;
  const int r = img_JpegCompressBand(pdev, a, coded, rows, &data, &length);
  if (coded != pixels) GlobalFree(coded);
  // This bit makes the whole call fail; other nonzero results just turn JPEG off below.
  if (r & 0x1000) {
    if (data) GlobalFree(data);
    return 0;
  }
  if (r != 0 || a->paletteFlag || a->method != 4 || !data) {
    if (data) GlobalFree(data);
    a->method = 1;
    // The raster path sends the original indexes, so the image must be described as a palette
    // image again.
    a->colorKind = kindBefore;
    a->paletteFlag = paletteFlagBefore;
    return 1;
  }
  const BYTE space = a->colorKind == IMG_KIND_RGB ? xl::eRGB : xl::eGray;
  const WORD dw = static_cast<WORD>(a->destWidth), dh = static_cast<WORD>(a->destHeight);
  // The chain stops at the first operator that fails, so no image data follows a refused header.
  const int sent = xl_SetCursor(pdev_Xl(pdev), state->cursorX, state->cursorY) == 0 &&
                   xl_SetColorSpace(pdev_Xl(pdev), space) == 0 &&
                   xl_BeginImage(pdev_Xl(pdev), xl::eDirectPixel, state->bitsCode, a->width,
                                 a->height, dw, dh) == 0 &&
                   xl_ReadImage(pdev_Xl(pdev), 0, static_cast<WORD>(rows), xl::eJPEGCompression, 3,
                                length) == 0 &&
                   xl_WriteImageData(pdev_Xl(pdev), length, data) == 0;
  GlobalFree(data);
  return sent ? 1 : 0;
}
