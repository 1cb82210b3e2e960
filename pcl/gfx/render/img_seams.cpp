/*
 * Fits the Pdev and an image's attributes to the argument lists of the colour, classification and
 * JPEG routines. The colour calls look up the Pdev's colour context anew each time; without one,
 * conversion falls back to a plain copy and preparation succeeds with nothing done. Choosing a
 * method and compressing a band both build a Band, whose request lends the coder the addresses of
 * the Band's own fields for its answers.
 */
#include "render/img_seams.h"

#include "render/img.h"
#include "render/clr_context.h"
#include "job/job_life.h"
#include "front/pdev.h"
#include "render/rc_classify.h"
#include "xl/rc_jpeg.h"

#include <cstring>

namespace {

ColorContext* Context(Pdev* pdev) { return pdev ? pdev->colorContext : nullptr; }

// What the JPEG coder is told of a band.
struct Band {
  // The request holds the addresses of format, compressMode and bytes, so a Band must stay where
  // it was built: the request in a copy would still point into the first one.
  BYTE format;
  BYTE compressMode = 0;
  DWORD bytes;
  ImageMethodRequest request{};
  // Reads pdev and the attributes unchecked; both callers test them for null first.
  Band(Pdev* pdev, const ImageAttributes* a, BYTE rop3, DWORD bandBytes)
      : format(a->colorKind == IMG_KIND_RGB ? IMG_FORMAT_RGB24 : a->colorKind), bytes(bandBytes) {
    request.jpegWanted = 1;
    request.bitsPerPixel =
        static_cast<BYTE>(a->colorKind == IMG_KIND_RGB ? 24 : a->bitsPerComponent);
    request.width = a->width;
    request.rows = a->height;
    request.compressModeOut = &compressMode;
    request.methodAsked = IMG_METHOD_JPEG;
    request.format = &format;
    request.bandBytes = &bytes;
    request.workFile = pdev->imageWork;
    request.sourceKind = 2;
    request.rop3 = rop3;
  }
};

}  // namespace

// Without a colour context (no job) colours pass unchanged.
int img_ConvertObjectColor(Pdev* pdev, const BYTE* bgr, BYTE* out) {
  if (!bgr || !out) return -1;
  if (ColorContext* context = Context(pdev)) {
    return clr_ConvertObjectColor(context, pdev->grayCache, pdev, &pdev->settings,
                                  pdev->printerBlock, bgr, out, 1, 1, 1);
  }
  std::memcpy(out, bgr, 3);
  return 1;
}

int img_PrepareImageColor(Pdev* pdev, LONG width, LONG height, int bits, BYTE rop3) {
  ColorContext* context = Context(pdev);
  if (!context) return 0;
  return clr_PrepareImageColor(context, pdev->imageQueue, &pdev->settings, pdev->printerBlock, pdev,
                               static_cast<DWORD>(width), static_cast<DWORD>(height), bits, 2, rop3,
                               3);
}

int img_ConvertImage(Pdev* pdev, const BYTE* source, BYTE* destination, DWORD width, DWORD height,
                     const BYTE* paletteSource, BYTE* paletteDestination, DWORD paletteEntries,
                     int format, int bits, int grayFlag) {
  if (ColorContext* context = Context(pdev)) {
    return clr_ConvertImage(context, source, destination, width, height, paletteSource,
                            paletteDestination, paletteEntries, format, bits, grayFlag);
  }
  // Only the plain copy has this limit here; with a context, clr_ConvertImage gets the sizes
  // unchecked.
  if (width > 0xFFFF || height > 0xFFFF) return -5;
  if (format == IMG_KIND_RGB && bits == 24 && source && destination) {
    if (destination != source)
      std::memmove(destination, source, static_cast<size_t>(width) * height * 3);
    return 1;
  }
  // Only the palette is copied: the pixels are indexes and stay as they are, so source and
  // destination may be null.
  if (format == IMG_KIND_PALETTE && (bits == 1 || bits == 4 || bits == 8) && paletteSource &&
      paletteDestination) {
    std::memcpy(paletteDestination, paletteSource, static_cast<size_t>(paletteEntries) * 3);
    return 1;
  }
  return -1;
}

int img_ClassifyImageColor(Pdev* pdev, const BYTE* pixels, DWORD width, DWORD rows,
                           const BYTE* palette, DWORD paletteEntries, int kind, int bits) {
  if (!pdev || !pdev->grayCache) return 0;  // no job: nothing to classify for
  if (rc_ClassifyImageColor(pdev->grayCache, pdev, pixels, width, rows, palette, paletteEntries,
                            kind, bits) != 0) {
    return -1;
  }
  // A side held back until its colour class is known goes out now, before
  // this image.
  return job_PreparePageForDrawing(pdev) == 0 ? 0 : -1;
}

int img_ChooseImageMethod(Pdev* pdev, ImageAttributes* attributes, BYTE rop3, const BYTE* pixels,
                          DWORD bytes) {
  if (!pdev || !attributes) return 1;
  Band band(pdev, attributes, rop3, bytes);
  // Stands as the answer if rc_ChooseImageMethod writes none, since its return value is not looked
  // at.
  BYTE method = IMG_METHOD_AS_IS;
  rc_ChooseImageMethod(&band.request, pixels, &method);
  attributes->method = method;
  return method;
}

// The band is compressed in a copy, so that the pixels stay for the raster
// path when JPEG is not smaller.
int img_JpegCompressBand(Pdev* pdev, const ImageAttributes* attributes, const BYTE* pixels,
                         DWORD rows, BYTE** data, DWORD* length) {
  if (!data || !length) return RC_JPEG_BAD_ARGUMENT;
  *data = nullptr;
  *length = 0;
  if (!pdev || !attributes || !pixels || !pdev->imageWork) return RC_JPEG_BAD_ARGUMENT;
  const DWORD components = attributes->colorKind == IMG_KIND_RGB ? 3 : 1;
  // Rows are taken as packed, without padding: 100 RGB pixels by 20 rows are 6000 bytes.
  const DWORD bytes = static_cast<DWORD>(attributes->width) * components * rows;
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, bytes ? bytes : 1));
  // Lack of memory gives the same answer as data that did not shrink, so the caller can still send
  // the pixels uncompressed.
  if (!copy) return RC_JPEG_NOT_SMALLER;
  std::memcpy(copy, pixels, bytes);
  // The image path holds blue, green, red; the coder reads red, green, blue.
  if (components == 3) rc_SwapRedBlue(copy, attributes->width, rows);
  Band band(pdev, attributes, 0xCC, bytes);
  // The coder works in place: on RC_JPEG_KEPT the copy holds the JPEG data and band.bytes has gone
  // from the raw size to the compressed length.
  const int r = rc_JpegCompressImageBand(&band.request, copy);
  if (r != RC_JPEG_KEPT) {
    GlobalFree(copy);
    return r;
  }
  *data = copy;
  *length = band.bytes;
  return 0;
}
