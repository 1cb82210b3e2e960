// One image onto the page: its rows extracted, its colours through the
// colour pipeline and classified for the page, queued for the outside
// colour engine or sent at once, turned on pages that turn images, as
// indexed or direct pixels, as JPEG or as raster blocks.
#include "render/img.h"

#include "render/brs_brush.h"
#include "render/img_seams.h"
#include "render/pth_path.h"
#include "render/rc_classify.h"
#include "xl/rc_jpeg.h"
#include "job/job_life.h"
#include "front/pdev.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include <cstring>
#include <utility>

namespace {

// Sole owner of a GlobalAlloc block, freed on every way out of a function. A pointer given to
// Reset must therefore be one GlobalFree accepts, and copying is barred because two owners would
// free it twice.
struct Block {
  BYTE* p = nullptr;
  Block() = default;
  explicit Block(size_t n) : p(n ? static_cast<BYTE*>(GlobalAlloc(GPTR, n)) : nullptr) {}
  ~Block() { Reset(nullptr); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  // Setting the pointer already held frees nothing, so the block stays valid.
  void Reset(BYTE* q) {
    if (p && p != q) GlobalFree(p);
    p = q;
  }
  // Hands the block to the caller, who must free it from then on.
  BYTE* Release() {
    BYTE* r = p;
    p = nullptr;
    return r;
  }
};

// Where the image goes: its corner, its size on the page and whether it
// is mirrored or upside down.
struct Placement {
  LONG x, y;
  DWORD destWidth, destHeight;
  DWORD flags;
};

// Swapped edges become a flag plus a positive size, so x and y are always the top left corner.
// Left 300 and right 100 give x 100, destWidth 200 and the mirror flag. The 64-bit subtraction
// keeps wide spans from overflowing, and any result fits a DWORD.
Placement Place(const RECTL* t) {
  Placement p{};
  if (t->right < t->left) {
    p.flags |= IMG_EXTRACT_MIRROR;
    p.x = t->right;
    p.destWidth = static_cast<DWORD>(static_cast<LONGLONG>(t->left) - t->right);
  } else {
    p.x = t->left;
    p.destWidth = static_cast<DWORD>(static_cast<LONGLONG>(t->right) - t->left);
  }
  if (t->bottom < t->top) {
    p.flags |= IMG_EXTRACT_FLIP;
    p.y = t->bottom;
    p.destHeight = static_cast<DWORD>(static_cast<LONGLONG>(t->top) - t->bottom);
  } else {
    p.y = t->top;
    p.destHeight = static_cast<DWORD>(static_cast<LONGLONG>(t->bottom) - t->top);
  }
  return p;
}

// The colour table of a palette source as 3-byte entries (blue, green,
// red) in table order, one for every index the depth can hold (the printer
// wants a full palette); the count of entries.
DWORD BuildPalette(XLATEOBJ* xlate, int bits, BYTE* out) {
  // At most 8 bits may come in here: that gives 256 entries and 768 bytes, exactly the size of
  // EmitImage's palette array.
  const DWORD n = 1u << bits;
  for (DWORD i = 0; i < n; ++i) {
    const ULONG c = img_Translate(xlate, i);
    out[3 * i] = static_cast<BYTE>(c);
    out[3 * i + 1] = static_cast<BYTE>(c >> 8);
    out[3 * i + 2] = static_cast<BYTE>(c >> 16);
  }
  return n;
}

// Every entry must be pure black or pure white; a single gray such as 0x80,0x80,0x80 makes the
// answer false.
bool BlackAndWhitePalette(const BYTE* palette, DWORD n) {
  for (DWORD i = 0; i < n; ++i) {
    const BYTE* e = palette + 3 * i;
    const bool black = e[0] == 0 && e[1] == 0 && e[2] == 0;
    const bool white = e[0] == 0xFF && e[1] == 0xFF && e[2] == 0xFF;
    if (!black && !white) return false;
  }
  return true;
}

BYTE BitsCode(int bits) { return bits >= 8 ? xl::e8Bit : bits == 4 ? xl::e4Bit : xl::e1Bit; }

// The outcome of one emission; a failed write leaves a stream that
// cannot go on (an image may be open in it), so the job fails with it.
enum class Outcome { Done, Failed, StreamBroken };

// Turns the outcome into the 1 or 0 the callers test. A plain Failed leaves the job alive, because
// it is returned only where no part of this image has been written.
int Finish(Pdev* pdev, Outcome outcome) {
  if (outcome == Outcome::StreamBroken) job_AbortDoc(pdev);
  return outcome == Outcome::Done ? 1 : 0;
}

// Runs in stages: extract the rows, classify them, queue or convert them, turn them if the page
// asks for it, then write JPEG or raster data. Up to the conversion a problem is Failed; once
// printer operators are being written, or a flush has failed, it is StreamBroken.
Outcome EmitImage(Pdev* pdev, SURFOBJ* source, const SIZEL* size, const POINTL* point,
                  const RECTL* target, XLATEOBJ* xlate, const FLOAT matrix[6], CLIPOBJ* clip,
                  ImgReduceRecord* reduce, int jpegAllowed) {
  bool queueing = img_ImageFlushMode(pdev) == 4;
  const Placement place = Place(target);
  // An operation without a source has no pixels to send and counts as done.
  if (!source) return Outcome::Done;
  const int bits = img_FormatBits(source->iBitmapFormat);
  if (bits == 0 || !size) return Outcome::Failed;
  // Sources of up to 8 bits keep their depth and a palette; deeper ones, 16 and 32 bits included,
  // are extracted as 24-bit pixels.
  const int outBits = bits <= 8 ? bits : 24;
  BYTE kind = bits <= 8 ? IMG_KIND_PALETTE : IMG_KIND_RGB;
  const bool reduced = reduce && reduce->active;
  const DWORD width = reduced ? reduce->outputWidth : static_cast<DWORD>(size->cx);
  const DWORD height = reduced ? reduce->outputHeight : static_cast<DWORD>(size->cy);
  // The printer takes sizes of 16 bits: larger images are refused whole.
  if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || place.destWidth > 0xFFFF ||
      place.destHeight > 0xFFFF) {
    return Outcome::Failed;
  }
  // Rows are padded to whole bytes only, not to four as in a GDI bitmap: 10 pixels of 1 bit take 2
  // bytes, 5 pixels of 24 bits take 15.
  DWORD imageBytes = static_cast<DWORD>((static_cast<size_t>(outBits) * width + 7) / 8 * height);

  Block pixels;
  DWORD extracted = 0;
  pixels.Reset(img_ExtractRows(source, size, point, xlate, 0, reduce, place.flags, &extracted));
  // When extraction fails while images are being queued, the queue is sent first and the rows are
  // tried once more. This image then goes out directly instead of joining the queue.
  if (!pixels.p && queueing) {
    if (img_FlushPageImages(pdev, 0) != 0) return Outcome::StreamBroken;
    queueing = false;
    pixels.Reset(img_ExtractRows(source, size, point, xlate, 0, reduce, place.flags, &extracted));
  }
  // The later steps derive row lengths and buffer sizes from imageBytes, so an extraction of any
  // other size is refused.
  if (!pixels.p || extracted != imageBytes) return Outcome::Failed;

  BYTE palette[256 * 3] = {};
  DWORD entries = 0;
  bool blackAndWhite = false;
  if (kind == IMG_KIND_PALETTE) {
    entries = BuildPalette(xlate, bits, palette);
    // Where JPEG is allowed the black and white test is skipped, so the conversion below is not
    // told of such a palette.
    blackAndWhite = !jpegAllowed && BlackAndWhitePalette(palette, entries);
  }
  // Classification comes before the queue is tried, so queued images are counted for the page as
  // well.
  if (img_ClassifyImageColor(pdev, pixels.p, width, height,
                             kind == IMG_KIND_PALETTE ? palette : nullptr, entries, kind,
                             outBits) != 0) {
    return Outcome::Failed;
  }

  // Filled with the unturned geometry, which is what the queue gets. The JPEG branch below
  // overwrites the sizes in case the image has been turned.
  ImageAttributes a{};
  a.x = static_cast<FLOAT>(place.x);
  a.y = static_cast<FLOAT>(place.y);
  if (matrix) std::memcpy(a.matrix, matrix, sizeof a.matrix);
  a.width = static_cast<WORD>(width);
  a.height = static_cast<WORD>(height);
  a.sourceFlag = 2;
  a.colorKind = kind;
  a.paletteFlag = kind == IMG_KIND_PALETTE ? 8 : 0;
  a.one = 1;
  a.bitsPerComponent = static_cast<BYTE>(outBits > 8 ? 8 : outBits);
  a.method = 1;
  a.imageBytes = imageBytes;
  a.destWidth = place.destWidth;
  a.destHeight = place.destHeight;

  // Only direct colour images are queued. A result of 0 ends the work here, and -2 means the queue
  // must be flushed and this image sent now; other results fail. Block frees whatever pointer the
  // call leaves in pixels.p.
  if (queueing && kind == IMG_KIND_RGB) {
    const int q = img_QueueImage(pdev->imageQueue, clip, target, &a, &pixels.p, imageBytes);
    if (q == 0) return Outcome::Done;
    if (q != -2) return Outcome::Failed;
    if (img_FlushPageImages(pdev, 0) != 0) return Outcome::StreamBroken;
  }

  // Colours through the colour pipeline.
  BYTE converted[256 * 3] = {};
  BYTE space = xl::eRGB;
  if (kind == IMG_KIND_PALETTE) {
    // Only the palette is converted; the indexes stay as they are.
    const int r = img_ConvertImage(pdev, pixels.p, pixels.p, width, height, palette, converted,
                                   entries, IMG_KIND_PALETTE, bits, blackAndWhite ? 1 : 0);
    // A gray result has one byte per entry, so 256 entries copy 256 bytes; a colour result copies
    // 768.
    if (r == 2) {
      space = xl::eGray;
      kind = IMG_KIND_GRAY_PALETTE;
      std::memcpy(palette, converted, entries);
    } else if (r == 1) {
      std::memcpy(palette, converted, static_cast<size_t>(entries) * 3);
    } else {
      return Outcome::Failed;
    }
  } else {
    // Converted in place: the extracted rows are ours, and a second image
    // of their size is not needed (gray results fill the first third).
    const int r = img_ConvertImage(pdev, pixels.p, pixels.p, width, height, nullptr, nullptr, 0,
                                   IMG_KIND_RGB, 24, 0);
    // Gray needs one byte per pixel instead of three: 100 by 50 pixels shrink from 15000 bytes to
    // 5000. rowBytes is computed from this further down, so the division has to happen first.
    if (r == 2) {
      space = xl::eGray;
      kind = IMG_KIND_GRAY;
      imageBytes /= 3;
    } else if (r != 1) {
      return Outcome::Failed;
    }
  }
  // The attributes were filled before the conversion, which may have changed the kind to gray.
  a.colorKind = kind;

  // Pages that turn images get them a quarter turn the other way.
  LONG x = place.x, y = place.y;
  WORD outWidth = static_cast<WORD>(width), outHeight = static_cast<WORD>(height);
  DWORD destWidth = place.destWidth, destHeight = place.destHeight;
  int pixelBits = kind == IMG_KIND_RGB ? 24 : kind == IMG_KIND_GRAY ? 8 : outBits;
  // Divides evenly, since imageBytes was built as whole rows times height.
  DWORD rowBytes = imageBytes / height;
  BYTE* data = pixels.p;
  bool turned = false;
  auto* rotate = pdev->rotateBuffer;
  // Images of 64 pixels or fewer on either side are sent unturned, and so is one whose rotation
  // fails, because the geometry changes only after img_Rotate90 has succeeded.
  if (pdev->state.rotateImages && width > 64 && height > 64 && rotate) {
    BYTE* out = nullptr;
    if (img_Rotate90(rotate, width, height, rowBytes, pixelBits, pixels.p, 1, &out) == 0) {
      std::swap(outWidth, outHeight);
      std::swap(destWidth, destHeight);
      // Applies the quarter turn to the matrix as well, so that it agrees with the swapped width
      // and height.
      const FLOAT m[6] = {-a.matrix[1], a.matrix[0], -a.matrix[3], a.matrix[2], 0, 0};
      std::memcpy(a.matrix, m, sizeof m);
      // The corner moves into the turned coordinates. An image at 100,200 measuring 300 by 400 has
      // destWidth 400 after the swap, so x becomes -600 and y becomes 100.
      x = -static_cast<LONG>(destWidth + place.y);  // destWidth is the old height now
      y = place.x;
      rowBytes = static_cast<DWORD>(static_cast<size_t>(outWidth) * pixelBits / 8);
      // From here on data is the turned copy, while pixels still owns the unturned rows and frees
      // them at the end.
      data = out;
      turned = true;
      // Sent only for an image that was really turned; the 270 degrees after the image complete
      // the full circle and restore the page.
      if (xl_SetPageRotation(pdev_Xl(pdev), 90) != 0) return Outcome::StreamBroken;
    }
  }
  const BYTE code = BitsCode(pixelBits > 8 ? 8 : pixelBits);

  ImgRasterState state{x,
                       y,
                       static_cast<BYTE>(kind == IMG_KIND_PALETTE || kind == IMG_KIND_GRAY_PALETTE),
                       static_cast<BYTE>(space == xl::eGray ? 1 : 2),
                       code,
                       0};
  bool sentAsJpeg = false;
  // The sizes are written again because the turn may have swapped them. A result of 0 breaks the
  // stream, but success need not mean JPEG was used: only method 4 says so, and otherwise the
  // raster path below sends the image.
  if (img_Compression(pdev) == IMG_COMPRESS_JPEG && jpegAllowed) {
    a.width = outWidth;
    a.height = outHeight;
    a.destWidth = destWidth;
    a.destHeight = destHeight;
    a.palette = kind == IMG_KIND_GRAY_PALETTE ? palette : nullptr;
    a.paletteEntries = static_cast<WORD>(entries);
    if (img_SendJpegBands(pdev, &a, &state, data) == 0) return Outcome::StreamBroken;
    sentAsJpeg = a.method == 4;
  }
  if (!sentAsJpeg) {
    if (xl_SetCursor(pdev_Xl(pdev), x, y) != 0) return Outcome::StreamBroken;
    int r = 0;
    if (state.indexed) {
      // The palette is held blue first and the printer is given red first, so it is swapped as if
      // it were an image one row high. xl::e8Bit is the depth of the palette entries, not of the
      // indexes.
      if (space == xl::eRGB) {
        rc_SwapRedBlue(palette, entries, 1);
        r = xl_SetColorSpacePalette(pdev_Xl(pdev), xl::eRGB, xl::e8Bit, entries * 3, palette);
      } else {
        r = xl_SetColorSpacePalette(pdev_Xl(pdev), xl::eGray, xl::e8Bit, entries, palette);
      }
    } else {
      r = xl_SetColorSpace(pdev_Xl(pdev), space);
      // Direct colour pixels need the same swap, done in place on the rows about to be sent. Gray
      // has one channel and needs none.
      if (space == xl::eRGB) rc_SwapRedBlue(data, outWidth, outHeight);
    }
    // Opens the image. From here until xl_EndImage a failure leaves it open in the stream, hence
    // StreamBroken.
    if (r != 0 || xl_BeginImage(pdev_Xl(pdev), state.indexed ? xl::eIndexedPixel : xl::eDirectPixel,
                                code, outWidth, outHeight, static_cast<WORD>(destWidth),
                                static_cast<WORD>(destHeight)) != 0) {
      return Outcome::StreamBroken;
    }
    if (img_Compression(pdev) == IMG_COMPRESS_LOSSLESS)
      state.compression = space == xl::eGray ? 2 : 1;
    if (img_SendRasterBlocks(pdev, rowBytes, outHeight, &state, data) != 1)
      return Outcome::StreamBroken;
  }
  // Closes the image for both paths, the JPEG one included.
  if (xl_EndImage(pdev_Xl(pdev)) != 0) return Outcome::StreamBroken;
  if (turned && xl_SetPageRotation(pdev_Xl(pdev), 270) != 0) return Outcome::StreamBroken;
  return Outcome::Done;
}

// Sends a black and white image as 1-bit indexes into a palette of two colours, whatever the depth
// of the source. It does no colour conversion, queueing or turning.
Outcome EmitMaskImage(Pdev* pdev, SURFOBJ* source, const SIZEL* size, const POINTL* point,
                      const RECTL* target, XLATEOBJ* xlate) {
  const int bits = img_FormatBits(source->iBitmapFormat);
  if (bits == 0) return Outcome::Failed;
  BYTE palette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
  // A 1-bit source may have its colours the other way round, so the palette follows the
  // translation. The top byte is ignored, and any colour other than 0xFFFFFF becomes black. Deeper
  // sources keep index 0 as black and 1 as white.
  if (bits == 1) {
    for (int k = 0; k < 2; ++k) {
      const BYTE v =
          (img_Translate(xlate, static_cast<ULONG>(k)) & 0xFFFFFF) == 0xFFFFFF ? 0xFF : 0;
      std::memset(palette + 3 * k, v, 3);
    }
  }
  const Placement place = Place(target);
  const DWORD width = static_cast<DWORD>(size->cx), height = static_cast<DWORD>(size->cy);
  if (width > 0xFFFF || height > 0xFFFF || place.destWidth > 0xFFFF || place.destHeight > 0xFFFF) {
    return Outcome::Failed;
  }
  Block pixels;
  DWORD bytes = 0;
  pixels.Reset(img_ExtractRows(source, size, point, xlate, 1, nullptr, place.flags, &bytes));
  // Nothing has been written yet, so this failure does not cost the job.
  if (!pixels.p) return Outcome::Failed;
  // Needs no red and blue swap, since black and white read the same in either order. The 6 is the
  // palette length in bytes.
  if (xl_SetColorSpacePalette(pdev_Xl(pdev), xl::eRGB, xl::e8Bit, 6, palette) != 0 ||
      xl_SetCursor(pdev_Xl(pdev), place.x, place.y) != 0 ||
      xl_BeginImage(pdev_Xl(pdev), xl::eIndexedPixel, xl::e1Bit, static_cast<WORD>(width),
                    static_cast<WORD>(height), static_cast<WORD>(place.destWidth),
                    static_cast<WORD>(place.destHeight)) != 0) {
    return Outcome::StreamBroken;
  }
  ImgRasterState state{place.x, place.y, 1, 2, xl::e1Bit, 0};
  if (img_Compression(pdev) == IMG_COMPRESS_LOSSLESS) state.compression = 2;
  // One bit per pixel rounded up to whole bytes: a width of 10 gives rows of 2 bytes.
  if (img_SendRasterBlocks(pdev, (width + 7) / 8, height, &state, pixels.p) != 1 ||
      xl_EndImage(pdev_Xl(pdev)) != 0) {
    return Outcome::StreamBroken;
  }
  return Outcome::Done;
}

}  // namespace

// A null source or size is let through, as EmitImage tests for both itself.
int img_EmitImage(Pdev* pdev, SURFOBJ* source, const SIZEL* size, const POINTL* point,
                  const RECTL* target, XLATEOBJ* xlate, const FLOAT matrix[6], CLIPOBJ* clip,
                  ImgReduceRecord* reduce, int jpegAllowed) {
  if (!pdev || !target) return 0;
  return Finish(
      pdev, EmitImage(pdev, source, size, point, target, xlate, matrix, clip, reduce, jpegAllowed));
}

// Every pointer but xlate is checked here because EmitMaskImage uses the source and size without
// testing them.
int img_EmitMaskImage(Pdev* pdev, SURFOBJ* source, const SIZEL* size, const POINTL* point,
                      const RECTL* target, XLATEOBJ* xlate) {
  if (!pdev || !source || !size || !point || !target) return 0;
  return Finish(pdev, EmitMaskImage(pdev, source, size, point, target, xlate));
}

// Trims the source area, then sends the ROP, brush and clip, sets up a reduction where one
// applies, and picks the emitter. The printer state must be in place before the emitter opens the
// image.
BOOL img_DrawImage(Pdev* pdev, CLIPOBJ* clip, SURFOBJ* source, const SIZEL* size,
                   const POINTL* point, const RECTL* target, XLATEOBJ* xlate, BRUSHOBJ* brush,
                   POINTL* brushOrigin, int mode, BYTE rop3) {
  if (!pdev || !target) return FALSE;
  // Copies, so the trimming below does not alter the caller's size and point.
  SIZEL area = size ? *size : SIZEL{0, 0};
  POINTL from = point ? *point : POINTL{0, 0};
  if (source) {
    // Without a translation only 24-bit pixels are known.
    if (!xlate && source->iBitmapFormat != BMF_24BPP) return FALSE;
    // Keeps the extraction inside the bitmap: a start of -5 with a width of 100 becomes a start of
    // 0 with a width of 95. The right and bottom edges are limited below in the same way.
    if (from.x < 0) {
      area.cx += from.x;
      from.x = 0;
    }
    if (from.y < 0) {
      area.cy += from.y;
      from.y = 0;
    }
    if (area.cx > source->sizlBitmap.cx - from.x) area.cx = source->sizlBitmap.cx - from.x;
    if (area.cy > source->sizlBitmap.cy - from.y) area.cy = source->sizlBitmap.cy - from.y;
    if (area.cx <= 0 || area.cy <= 0) return TRUE;  // nothing of the source is in reach
  }
  const bool blackAndWhite =
      source && img_IsBlackAndWhite(source, &area, &from, xlate, brush, mode, rop3) == 1;
  if (xl_SetROP(pdev_Xl(pdev), rop3) != 0) return FALSE;
  // Lossy data is accepted only for a plain copy in mode 2; with another ROP the pixel values are
  // combined with the page or the brush.
  const int jpegAllowed = mode == 2 && rop3 == 0xCC;
  const POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
  // The caller's brush matters only if the ROP is not one of the source-and-destination codes; for
  // those a null brush is selected instead.
  const int selected = brush && img_RopIsSourceOnly(rop3) == 1
                           ? brs_SelectBrush(pdev, BRS_BRUSH, &origin, brush, BRS_NO_ROP)
                           : brs_SelectBrush(pdev, BRS_BRUSH, brushOrigin, nullptr, BRS_NO_ROP);
  if (selected != 1) return FALSE;
  RECTL normal;
  img_NormalizeRect(&normal, target->left, target->top, target->right, target->bottom);
  // In flush mode 4 the clip is not sent here; img_EmitImage receives it and passes it to the
  // queue along with the image.
  if (img_ImageFlushMode(pdev) != 4 && pth_ApplyClip(pdev, clip, &normal) != 1) return FALSE;

  ImgReduceRecord reduce{};
  if (source && img_SetupReduction(pdev, &reduce, source, &area, target, mode, rop3) == 1) {
    // The reduction counts only when both setup and init succeed. Otherwise the reducer is freed
    // and the record zeroed, so the image goes out at full size and the free at the end is not
    // repeated.
    if (img_ReduceInit(reduce.reducer, static_cast<DWORD>(area.cx), static_cast<DWORD>(area.cy),
                       reduce.outputWidth, reduce.outputHeight) == 1) {
      reduce.active = 1;
    } else {
      img_ReduceFree(reduce.reducer);
      reduce = {};
    }
  }
  const LONG targetWidth = normal.right - normal.left, targetHeight = normal.bottom - normal.top;
  const DWORD outWidth = reduce.active ? reduce.outputWidth : static_cast<DWORD>(area.cx);
  const DWORD outHeight = reduce.active ? reduce.outputHeight : static_cast<DWORD>(area.cy);
  // Image pixels per page unit on each axis: 200 pixels across a target 400 wide give 0.5. A
  // target without width or height gets 0 rather than a division by zero.
  const FLOAT matrix[6] = {
      targetWidth ? static_cast<FLOAT>(outWidth) / static_cast<FLOAT>(targetWidth) : 0,    0, 0,
      targetHeight ? static_cast<FLOAT>(outHeight) / static_cast<FLOAT>(targetHeight) : 0, 0, 0};
  const int done = blackAndWhite ? img_EmitMaskImage(pdev, source, &area, &from, target, xlate)
                                 : img_EmitImage(pdev, source, &area, &from, target, xlate, matrix,
                                                 clip, &reduce, jpegAllowed);
  // Reached whether the emission worked or not, and every earlier return comes before the reducer
  // is set up, so it is released exactly once.
  if (reduce.reducer) img_ReduceFree(reduce.reducer);
  return done == 1 ? TRUE : FALSE;
}
