/*
 * Builds a replaceable table of functions that set clips, copy paths, select brushes, convert
 * image colours and compress bands, by calling on the xl, clr, rc and job functions. The path copy
 * made by SnapshotPath has the layout that SendQueuedClip reads back. SelectBrush converts its
 * colour through the table itself, so a replaced entry takes effect there too. Result codes
 * differ: the clip and brush functions give 1 for success and 0 for failure, while the xl calls
 * beneath them give 0 for success.
 */
#include "img_seams.h"

#include "img.h"
#include "clr_context.h"
#include "job_life.h"
#include "pdev.h"
#include "rc_classify.h"
#include "rc_jpeg.h"
#include "xl_cache.h"
#include "xl_ops.h"
#include "xl_types.h"

#include <cstring>

namespace {

// The tags are compared as four raw bytes, so they need no terminator. A null pdev gives 0 before
// either tag is read.
int PdevIsValid(Pdev* pdev) {
  return pdev && std::memcmp(pdev->leadingTag, "VNPX", 4) == 0 &&
                 std::memcmp(pdev->trailingTag, "VNPX", 4) == 0
             ? 1
             : 0;
}

// Touching edges count as inside, so a rectangle equal to the bounds passes.
bool Inside(const RECTL& r, const RECTL& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
         r.bottom <= bounds.bottom;
}

// One rectangle clip: the printer intersects clip rectangles, so a
// different one starts from the page again.
int RectangleClip(Pdev* pdev, const RECTL& bounds) {
  const XlStateCache* c = xl_StateCache(pdev);
  if (!c) return 0;
  // When this rectangle is already the clip, nothing is sent again.
  if (c->clipKind == kXlClipRectangle && std::memcmp(&c->clipRect, &bounds, sizeof bounds) == 0) return 1;
  RECTL b;
  img_NormalizeRect(&b, bounds.left, bounds.top, bounds.right, bounds.bottom);
  return xl_SetClipToPage(pdev) == 0 && xl_SetClipRectangle(pdev, xl::eInterior, &b) == 0 ? 1 : 0;
}

// The cursor starts the subpath at the top left, three lines reach the other corners and the close
// draws the left side. Returns 0 for success, unlike the clip functions that use it.
int RectanglePath(Pdev* pdev, const RECTL& r) {
  const POINTL rest[3] = {{r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  return xl_SetCursor(pdev, r.left, r.top) == 0 && xl_LinePathPoints(pdev, 3, rest, nullptr) == 0 &&
                 xl_CloseSubPath(pdev) == 0
             ? 0
             : -1;
}

// Turns the path built so far into the clip. Under the even-odd rule an area enclosed twice falls
// outside, so a subpath within another cuts a hole.
int FinishClipPath(Pdev* pdev) {
  return xl_SetClipMode(pdev, xl::eEvenOdd) == 0 && xl_SetClipReplace(pdev, xl::eInterior) == 0 ? 1 : 0;
}

// The clip's rectangles as one path made the clip.
int ComplexClip(Pdev* pdev, CLIPOBJ* clip) {
  if (xl_SetClipToPage(pdev) != 0 || xl_NewPath(pdev) != 0) return 0;
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  // CLIPOBJ_bEnum fills this as a count followed by rectangles, so the count must stay first. One
  // call returns at most 16, and a longer list takes several.
  struct {
    ULONG c;
    RECTL arcl[16];
  } rects;
  bool more = true;
  int sent = 0;
  while (more) {
    // FALSE means that no more follow, yet this call may still have delivered rectangles, so the
    // batch is sent before the loop tests the result.
    more = CLIPOBJ_bEnum(clip, sizeof rects, reinterpret_cast<ULONG*>(&rects)) != FALSE;
    for (ULONG i = 0; i < rects.c && i < 16; ++i) {
      if (RectanglePath(pdev, rects.arcl[i]) != 0) return 0;
      ++sent;
    }
  }
  // With no rectangles there is no path to clip to, so the caller gets a failure.
  if (sent == 0) return 0;
  return FinishClipPath(pdev);
}

// No clip, or a trivial one, means the whole page. A complexity other than the three handled here
// is refused with 0.
int ApplyClip(Pdev* pdev, CLIPOBJ* clip, const RECTL* objectRect) {
  if (!pdev) return 0;
  if (!clip || clip->iDComplexity == DC_TRIVIAL) return xl_SetClipToPage(pdev) == 0 ? 1 : 0;
  if (clip->iDComplexity == DC_RECT) {
    // A clip that holds the whole object cuts nothing off, so the page clip serves. Without an
    // object rectangle the clip's own bounds are set.
    if (objectRect && Inside(*objectRect, clip->rclBounds)) return xl_SetClipToPage(pdev) == 0 ? 1 : 0;
    return RectangleClip(pdev, clip->rclBounds);
  }
  if (clip->iDComplexity == DC_COMPLEX) return ComplexClip(pdev, clip);
  return 0;
}

// Snapshot of a path: per record a DWORD of flags, a DWORD count and that
// many points.
int SnapshotPath(PATHOBJ* path, BYTE** data, LONG* bytes, LONG* subpaths) {
  if (!data || !bytes || !subpaths) return 3;
  *data = nullptr;
  *bytes = 0;
  *subpaths = 0;
  if (!path) return 0;
  size_t total = 0;
  LONG count = 0;
  PATHDATA pd;
  PATHOBJ_vEnumStart(path);
  for (bool more = true; more;) {
    more = PATHOBJ_bEnum(path, &pd) != FALSE;
    if (pd.count == 0) continue;
    // A record of three points takes 8 + 3 * 8 = 32 bytes.
    total += 8 + static_cast<size_t>(pd.count) * sizeof(POINTFIX);
    if (pd.flags & PD_BEGINSUBPATH) ++count;
  }
  if (total == 0) return 0;
  // The size is handed back in a LONG, which cannot hold more.
  if (total > 0x7FFFFFFF) return 3;
  auto* out = static_cast<BYTE*>(GlobalAlloc(GPTR, total));
  if (!out) return 3;
  BYTE* at = out;
  // The enumeration must start over, and this pass must skip the same empty records as the first,
  // since the block is exactly as long as that pass measured.
  PATHOBJ_vEnumStart(path);
  for (bool more = true; more;) {
    more = PATHOBJ_bEnum(path, &pd) != FALSE;
    if (pd.count == 0) continue;
    const DWORD head[2] = {pd.flags, pd.count};
    std::memcpy(at, head, 8);
    std::memcpy(at + 8, pd.pptfx, pd.count * sizeof(POINTFIX));
    at += 8 + pd.count * sizeof(POINTFIX);
  }
  *data = out;
  *bytes = static_cast<LONG>(total);
  *subpaths = count;
  return 4;
}

int SendQueuedClip(Pdev* pdev, const ImgGeometry* g) {
  if (!pdev || !g) return 0;
  const BYTE kind = g->clip.iDComplexity;
  if (kind != DC_COMPLEX) {
    // ApplyClip takes a pointer that is not const, so it gets a copy of the queued header.
    CLIPOBJ header = g->clip;
    return ApplyClip(pdev, &header, &g->target);
  }
  if (!g->pathData || g->pathBytes <= 0) return 0;
  if (xl_SetClipToPage(pdev) != 0 || xl_NewPath(pdev) != 0) return 0;
  const BYTE* at = g->pathData;
  const BYTE* end = at + g->pathBytes;
  while (end - at >= 8) {
    DWORD head[2];
    std::memcpy(head, at, 8);
    at += 8;
    // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
    // overflowing: 24 bytes left allow three points.
    if (static_cast<size_t>(end - at) / sizeof(POINTFIX) < head[1]) return 0;
    for (DWORD i = 0; i < head[1]; ++i) {
      POINTFIX p;
      std::memcpy(&p, at + i * sizeof p, sizeof p);
      // Path points have four fraction bits: 168 is 10.5 and becomes 10, and -8 is -0.5 and
      // becomes -1.
      const POINTL q{p.x >> 4, p.y >> 4};
      // Only the first point of a record that begins a subpath moves the cursor. A record that
      // continues one draws a line to its first point.
      const int r = i == 0 && (head[0] & PD_BEGINSUBPATH) ? xl_SetCursor(pdev, q.x, q.y)
                                                          : xl_LinePathPoints(pdev, 1, &q, nullptr);
      if (r != 0) return 0;
    }
    at += head[1] * sizeof(POINTFIX);
    // Both flags are needed to close: a subpath that merely ends stays open.
    if ((head[0] & (PD_ENDSUBPATH | PD_CLOSEFIGURE)) == (PD_ENDSUBPATH | PD_CLOSEFIGURE) &&
        xl_CloseSubPath(pdev) != 0) {
      return 0;
    }
  }
  return FinishClipPath(pdev);
}

int SelectBrush(Pdev* pdev, int, const POINTL*, BRUSHOBJ* brush, const ROP4* rop4) {
  if (!pdev) return 0;
  // The low byte of a ROP4 is its foreground ROP3, so 0xAACC sends 0xCC.
  if (rop4 && xl_SetROP(pdev, static_cast<BYTE>(*rop4 & 0xFF)) != 0) return 0;
  if (xl_SetPatternTxMode(pdev, xl::eOpaque) != 0 || xl_SetSourceTxMode(pdev, xl::eOpaque) != 0) return 0;
  // Without a brush, setting the raster operation and the modes is enough to succeed.
  if (!brush) return 1;
  if (brush->iSolidColor == 0xFFFFFFFF) return 0;  // patterns are not sent from here
  const ULONG c = brush->iSolidColor;
  // The colour holds red in its low byte, and bgr takes the bytes from the low end up.
  const BYTE bgr[3] = {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16)};
  BYTE out[3] = {};
  // Kind 2 leaves a single gray value in out[0]. Kind 1 leaves three bytes, sent in reverse order.
  // Other results fail.
  const int kind = img_Seams()->convertObjectColor(pdev, bgr, out);
  if (kind == 2) return xl_SetColorSpace(pdev, xl::eGray) == 0 && xl_SetBrushSourceGray(pdev, out[0]) == 0 ? 1 : 0;
  if (kind != 1) return 0;
  return xl_SetColorSpace(pdev, xl::eRGB) == 0 && xl_SetBrushSourceRgb(pdev, out[2], out[1], out[0]) == 0 ? 1 : 0;
}

// Accepts a null pdev, whereas the two helpers below read through theirs; callers use those only
// once a context, and so a pdev, is known to exist.
ColorContext* Context(Pdev* pdev) { return pdev ? static_cast<ColorContext*>(pdev->colorContext) : nullptr; }
SettingsBuffer* Settings(Pdev* pdev) { return reinterpret_cast<SettingsBuffer*>(pdev->settings); }
PrinterData* Printer(Pdev* pdev) { return reinterpret_cast<PrinterData*>(pdev->printerBlock); }

// Without a colour context (no job) colours pass unchanged.
int ConvertObjectColor(Pdev* pdev, const BYTE* bgr, BYTE* out) {
  if (!bgr || !out) return -1;
  if (ColorContext* context = Context(pdev)) {
    return clr_ConvertObjectColor(context, static_cast<LONG*>(pdev->grayCache), pdev, Settings(pdev), Printer(pdev),
                                  bgr, out, 1, 1, 1);
  }
  std::memcpy(out, bgr, 3);
  // 1 tells SelectBrush that out holds three colour bytes.
  return 1;
}

int PrepareImageColor(Pdev* pdev, LONG width, LONG height, int bits, BYTE rop3) {
  ColorContext* context = Context(pdev);
  if (!context) return 0;
  return clr_PrepareImageColor(context, pdev->imageQueue, Settings(pdev), Printer(pdev), pdev,
                               static_cast<DWORD>(width), static_cast<DWORD>(height), bits, 2, rop3, 3);
}

int ImageFlushMode(Pdev* pdev) {
  ColorContext* context = Context(pdev);
  // Without a context the answer is the fixed mode 3.
  return context ? clr_ImageFlushMode(context) : 3;
}

// The outside colour engine is not bound: nothing to run.
int RunEngineOnPage(Pdev*, int) { return 0; }

int ConvertImage(Pdev* pdev, const BYTE* source, BYTE* destination, DWORD width, DWORD height,
                 const BYTE* paletteSource, BYTE* paletteDestination, DWORD paletteEntries, int format, int bits,
                 int grayFlag) {
  if (ColorContext* context = Context(pdev)) {
    return clr_ConvertImage(context, source, destination, width, height, paletteSource, paletteDestination,
                            paletteEntries, format, bits, grayFlag);
  }
  if (width > 0xFFFF || height > 0xFFFF) return -5;
  if (format == IMG_KIND_RGB && bits == 24 && source && destination) {
    // Rows are taken as packed without padding: 100 by 2 pixels copy 600 bytes. The cast makes the
    // product a size_t before it can outgrow a DWORD.
    std::memcpy(destination, source, static_cast<size_t>(width) * height * 3);
    return 1;
  }
  if (format == IMG_KIND_PALETTE && (bits == 1 || bits == 4 || bits == 8) && paletteSource && paletteDestination) {
    // For indexed images only the palette is copied; the destination pixels are not written.
    std::memcpy(paletteDestination, paletteSource, static_cast<size_t>(paletteEntries) * 3);
    return 1;
  }
  return -1;
}

int ClassifyImageColor(Pdev* pdev, const BYTE* pixels, DWORD width, DWORD rows, const BYTE* palette,
                       DWORD paletteEntries, int kind, int bits) {
  if (!pdev || !pdev->grayCache) return 0;  // no job: nothing to classify for
  // Classification comes first, because preparing the page relies on the colour class; if it
  // fails, the page is not prepared.
  if (rc_ClassifyImageColor(static_cast<LONG*>(pdev->grayCache), pdev, pixels, width, rows, palette, paletteEntries,
                            kind, bits) != 0) {
    return -1;
  }
  // A side held back until its colour class is known goes out now, before
  // this image.
  return job_PreparePageForDrawing(pdev) == 0 ? 0 : -1;
}

// What the JPEG coder is told of a band.
struct Band {
  BYTE format;
  BYTE compressMode = 0;
  DWORD bytes;
  ImageMethodRequest request{};
  // The request points at this object's own format, compressMode and bytes, so a Band must not be
  // copied or outlived by its request. Neither pointer is checked here; callers do that first.
  Band(Pdev* pdev, const ImageAttributes* a, BYTE rop3, DWORD bandBytes)
      : format(a->colorKind == IMG_KIND_RGB ? IMG_FORMAT_RGB24 : a->colorKind), bytes(bandBytes) {
    request.jpegWanted = 1;
    request.bitsPerPixel = static_cast<BYTE>(a->colorKind == IMG_KIND_RGB ? 24 : a->bitsPerComponent);
    request.width = a->width;
    request.rows = a->height;
    request.compressModeOut = &compressMode;
    request.methodAsked = IMG_METHOD_JPEG;
    request.format = &format;
    request.bandBytes = &bytes;
    request.workFile = static_cast<ImageWork*>(pdev->imageWork);
    request.sourceKind = 2;
    request.rop3 = rop3;
  }
};

int ChooseImageMethod(Pdev* pdev, ImageAttributes* attributes, BYTE rop3, const BYTE* pixels, DWORD bytes) {
  if (!pdev || !attributes) return 1;
  Band band(pdev, attributes, rop3, bytes);
  // This value stands if the chooser sets no other.
  BYTE method = IMG_METHOD_AS_IS;
  rc_ChooseImageMethod(&band.request, pixels, &method);
  attributes->method = method;
  return method;
}

// The band is compressed in a copy, so that the pixels stay for the raster
// path when JPEG is not smaller.
int JpegCompressBand(Pdev* pdev, const ImageAttributes* attributes, const BYTE* pixels, DWORD rows, BYTE** data,
                     DWORD* length) {
  if (!data || !length) return RC_JPEG_BAD_ARGUMENT;
  *data = nullptr;
  *length = 0;
  if (!pdev || !attributes || !pixels || !pdev->imageWork) return RC_JPEG_BAD_ARGUMENT;
  const DWORD components = attributes->colorKind == IMG_KIND_RGB ? 3 : 1;
  // 200 RGB pixels by 10 rows come to 200 * 3 * 10 = 6000 bytes; the source rows must be packed
  // without padding.
  const DWORD bytes = static_cast<DWORD>(attributes->width) * components * rows;
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, bytes ? bytes : 1));
  // Running out of memory is reported like a band that did not shrink.
  if (!copy) return RC_JPEG_NOT_SMALLER;
  std::memcpy(copy, pixels, bytes);
  // 0xCC is the plain source copy operation.
  Band band(pdev, attributes, 0xCC, bytes);
  const int r = rc_JpegCompressImageBand(&band.request, copy);
  // Only a kept result passes the copy to the caller, who then owns it, with the length read back
  // from the band. Otherwise it is freed here and the outputs stay null and zero.
  if (r != RC_JPEG_KEPT) {
    GlobalFree(copy);
    return r;
  }
  *data = copy;
  *length = band.bytes;
  return 0;
}

// Designated initialisers must follow the order in which ImgSeams declares its members.
constexpr ImgSeams kDefaults{
    .pdevIsValid = PdevIsValid,
    .applyClip = ApplyClip,
    .sendQueuedClip = SendQueuedClip,
    .snapshotPath = SnapshotPath,
    .selectBrush = SelectBrush,
    .convertObjectColor = ConvertObjectColor,
    .prepareImageColor = PrepareImageColor,
    .imageFlushMode = ImageFlushMode,
    .runEngineOnPage = RunEngineOnPage,
    .convertImage = ConvertImage,
    .classifyImageColor = ClassifyImageColor,
    .chooseImageMethod = ChooseImageMethod,
    .jpegCompressBand = JpegCompressBand,
};

ImgSeams g_seams = kDefaults;

}  // namespace

// Gives the live table, not a copy: a change to an entry affects later calls through it
// everywhere.
ImgSeams* img_Seams() { return &g_seams; }

// Overwrites the entries in place, so pointers from img_Seams stay valid.
void img_ResetSeams() { g_seams = kDefaults; }
