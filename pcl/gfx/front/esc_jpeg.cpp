// JPEG pass-through: an application hands JPEG data in parts of at most
// 65280 bytes, and the driver prints it as one PCL XL JPEG image. The parts
// of a transfer are collected and the image is written whole when the
// last one has arrived: a transfer that is never finished, or drawing
// between its parts, then cannot leave a broken image in the stream.
#include "front/esc.h"
#include "front/esc_internal.h"

#include "ddmid.h"
#include "job/job_life.h"
#include "job/job_sheet.h"
#include "job/job_access.h"
#include "render/img.h"
#include "render/pth_path.h"
#include "front/pdev.h"
#include "front/pdev_api.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include <cstring>

namespace {

// The 40-byte head of the block and the 32-byte image record.
constexpr DWORD kHeadBytes = 40;
constexpr DWORD kRecordBytes = 32;
constexpr DWORD kBitmapHeaderBytes = 40;
constexpr DWORD kSrcCopy = 0x00CC0020;
constexpr DWORD kBiJpeg = 4;
constexpr WORD kLastTransferId = 0x3FFF;

// One part as its block describes it, every offset checked against the
// block.
struct JpegPart {
  DWORD total;
  DWORD position;
  DWORD length;
  WORD id;
  WORD rotation;
  DWORD rop;
  SHORT x, y;
  WORD destWidth, destHeight;
  WORD sourceX, sourceY, sourceWidth, sourceHeight;
  const BYTE* data;
  bool hasBitmapHeader;
  LONG biWidth, biHeight;
  DWORD biCompression;
  bool hasClip;
  RECTL clip;
};

// Reads the block: -4 when its size field, an offset or a length points
// outside it or a part is longer than one write may be, else 0.
LONG ReadPart(const EscCall& call, JpegPart* part) {
  EscBlock block = call.Input();
  if (!block.Holds(0, kHeadBytes)) return ESC_VENDOR_BAD_SIZE;
  const DWORD declared = block.U32(0);
  if (declared != 0) {
    if (declared < kHeadBytes || declared > block.size) return ESC_VENDOR_BAD_SIZE;
    block.size = declared;
  }
  const DWORD record = block.U32(8);
  if (record == 0 || !block.Holds(record, kRecordBytes)) return ESC_VENDOR_BAD_SIZE;
  part->total = block.U32(12);
  part->position = block.U32(16);
  part->length = block.U32(20);
  part->id = block.U16(24);
  part->rotation = block.U16(26);
  part->x = block.S16(record + 4);
  part->y = block.S16(record + 6);
  part->destWidth = block.U16(record + 8);
  part->destHeight = block.U16(record + 10);
  part->sourceX = block.U16(record + 12);
  part->sourceY = block.U16(record + 14);
  part->sourceWidth = block.U16(record + 16);
  part->sourceHeight = block.U16(record + 18);
  part->rop = block.U32(record + 28);
  const DWORD data = block.U32(record + 20);
  if (part->length > ESC_JPEG_PART_MAX || !block.Holds(data, part->length))
    return ESC_VENDOR_BAD_SIZE;
  part->data = block.bytes + data;
  const DWORD header = block.U32(record + 24);
  part->hasBitmapHeader = header != 0 && block.Holds(header, kBitmapHeaderBytes);
  if (header != 0 && !part->hasBitmapHeader) return ESC_VENDOR_BAD_SIZE;
  if (part->hasBitmapHeader) {
    part->biWidth = block.S32(header + 4);
    part->biHeight = block.S32(header + 8);
    part->biCompression = block.U32(header + 16);
  }
  const DWORD clip = block.U32(36);
  part->hasClip = clip != 0;
  if (part->hasClip) {
    if (!block.Holds(clip, 8)) return ESC_VENDOR_BAD_SIZE;
    part->clip =
        RECTL{block.S16(clip), block.S16(clip + 2), block.S16(clip + 4), block.S16(clip + 6)};
  }
  return 0;
}

// -5 for a record the printer cannot take, -1 for data that is not JPEG.
LONG CheckRecord(const JpegPart& part) {
  if (part.sourceX != 0 || part.sourceY != 0 || !part.hasBitmapHeader) return ESC_VENDOR_BAD_VALUE;
  if (part.biWidth != part.sourceWidth || part.biHeight != part.sourceHeight)
    return ESC_VENDOR_BAD_VALUE;
  if (part.rotation != 0 && part.rotation != 90 && part.rotation != 180 && part.rotation != 270) {
    return ESC_VENDOR_BAD_VALUE;
  }
  if (part.biCompression != kBiJpeg) return -1;
  return 0;
}

void EndTransfer(EscJpegTransfer& t) {
  if (t.data) GlobalFree(t.data);
  t.data = nullptr;
  t.capacity = 0;
  t.id = 0;
  t.total = t.received = 0;
}

// Room for `needed` bytes, growing by doubling up to the announced total.
bool Reserve(EscJpegTransfer& t, DWORD needed) {
  if (needed <= t.capacity) return true;
  unsigned long long grown = t.capacity ? 2ull * t.capacity : 65536ull;
  if (grown < needed) grown = needed;
  if (grown > t.total) grown = t.total;
  auto* bigger = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(grown)));
  if (!bigger) return false;
  if (t.data) {
    std::memcpy(bigger, t.data, t.received);
    GlobalFree(t.data);
  }
  t.data = bigger;
  t.capacity = static_cast<DWORD>(grown);
  return true;
}

// The whole image: clip, raster state, colour space, the turn of the page,
// the image and the turn back.
int WriteImage(Pdev* pdev, const EscJpegTransfer& t) {
  RECTL clip = t.clip;
  if (!t.hasClip) {
    const LONG dpi = job_GetSettingWord(pdev, DDMID_PRINT_QUALITY);
    const RECTL& p = pdev->paper.printable;
    clip = RECTL{0, 0, pdev_UnitsToPixels(static_cast<DWORD>(p.right - p.left), dpi) + 1,
                 pdev_UnitsToPixels(static_cast<DWORD>(p.bottom - p.top), dpi) + 1};
  }
  // Through the clip cache: a later drawing then knows which clip the
  // printer holds, and goes back to its own.
  CLIPOBJ rectangle{};
  rectangle.iDComplexity = DC_RECT;
  rectangle.rclBounds = clip;
  if (pth_ApplyClip(pdev, &rectangle, nullptr) != 1) return -1;
  int r = 0;
  r |= xl_SetFillMode(pdev_Xl(pdev), xl::eEvenOdd);
  r |= xl_SetPatternTxMode(pdev_Xl(pdev), xl::eOpaque);
  r |= xl_SetSourceTxMode(pdev_Xl(pdev), xl::eOpaque);
  r |= xl_SetROP(pdev_Xl(pdev), static_cast<BYTE>(kSrcCopy >> 16));
  r |= xl_SetColorSpace(pdev_Xl(pdev), t.colorSpace);
  if (t.rotation != 0) r |= xl_SetPageRotation(pdev_Xl(pdev), 360 - t.rotation);
  const LONG x = t.x, y = t.y, w = t.destWidth, h = t.destHeight;
  switch (t.rotation) {
    case 90:
      r |= xl_SetCursor(pdev_Xl(pdev), y, -(x + h));
      break;
    case 180:
      r |= xl_SetCursor(pdev_Xl(pdev), -(x + w), -(y + h));
      break;
    case 270:
      r |= xl_SetCursor(pdev_Xl(pdev), -(y + w), x);
      break;
    default:
      r |= xl_SetCursor(pdev_Xl(pdev), x, y);
      break;
  }
  r |= xl_BeginImage(pdev_Xl(pdev), xl::eDirectPixel, xl::e8Bit, t.sourceWidth, t.sourceHeight,
                     t.destWidth, t.destHeight);
  r |= xl_ReadImage(pdev_Xl(pdev), 0, t.sourceHeight, xl::eJPEGCompression, 3, t.total);
  r |= xl_WriteImageData(pdev_Xl(pdev), t.total, t.data);
  r |= xl_EndImage(pdev_Xl(pdev));
  if (t.rotation != 0) r |= xl_SetPageRotation(pdev_Xl(pdev), t.rotation);
  return r == 0 ? 0 : -1;
}

}  // namespace

int esc_ScanJpegMarkers(const BYTE* data, DWORD* components, DWORD length) {
  if (components) *components = 0;
  if (!data || !components) return -1;
  int soi = 0;
  DWORD pos = 0;
  while (pos < length) {
    if (data[pos] != 0xFF) {
      // Entropy-coded bytes: on to the next marker, past stuffed 0xFF 0x00.
      while (pos < length && !(data[pos] == 0xFF && pos + 1 < length && data[pos + 1] != 0x00))
        ++pos;
      if (pos >= length) return -1;
      continue;
    }
    if (pos + 1 >= length) return -1;
    const BYTE marker = data[pos + 1];
    if (marker == 0xD8) {
      if (pos != 0) return soi;
      soi = 1;
      pos += 2;
    } else if (marker >= 0xD0 && marker <= 0xD7) {
      pos += 2;
    } else if (marker == 0xD9) {
      return soi + 2;
    } else if (marker == 0xFF) {
      pos += 1;  // a fill byte before the marker
    } else if ((marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC) {
      if (length - pos <= 9) return -1;
      *components = data[pos + 9];
      return 0;
    } else {
      if (length - pos < 4) return -1;
      const DWORD segment = (DWORD{data[pos + 2]} << 8) | data[pos + 3];
      if (segment < 2) return -1;
      pos += 2 + segment;
    }
  }
  return -1;
}

LONG esc_JpegPassthrough(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out,
                         bool query) {
  if (query || !pdev) return !pdev ? -1 : pdev->extension.enabled ? 1 : 0;
  if (!pdev->extension.enabled || esc_LookupFeature(pdev, 4354, nullptr) != 0) return 0;
  const EscCall call{inSize, in, outSize, out};
  JpegPart part{};
  if (const LONG refused = ReadPart(call, &part); refused != 0) return refused;
  if (part.rop != kSrcCopy) return 0;
  if (job_PreparePageForDrawing(pdev) != 0) return -1;
  if (const LONG bad = CheckRecord(part); bad != 0) return bad;

  EscJpegTransfer& t = pdev->escJpeg;
  DWORD components = 0;
  const bool first = t.id == 0;
  if (first) {
    if (part.position != 0 || part.id != 0) {
      EndTransfer(t);
      return ESC_VENDOR_BAD_SIZE;
    }
    // The first part must show the frame header: it names the colour space.
    if (esc_ScanJpegMarkers(part.data, &components, part.length) != 0 || components == 0) return -1;
  } else if (part.id != t.id) {
    EndTransfer(t);
    return ESC_VENDOR_BAD_SIZE;
  }
  // The part must continue the data exactly and stay within its total; a
  // part that does not is refused and the transfer stays as it was.
  const DWORD received = first ? 0 : t.received;
  const DWORD total = first ? part.total : t.total;
  if (part.position != received) return ESC_VENDOR_BAD_SIZE;
  if (static_cast<unsigned long long>(received) + part.length > total) return ESC_VENDOR_BAD_SIZE;
  if (first) {
    t.counter = static_cast<WORD>(t.counter >= kLastTransferId ? 1 : t.counter + 1);
    t.id = t.counter;
    t.total = part.total;
    t.received = 0;
    t.x = part.x;
    t.y = part.y;
    t.destWidth = part.destWidth;
    t.destHeight = part.destHeight;
    t.sourceWidth = part.sourceWidth;
    t.sourceHeight = part.sourceHeight;
    t.rotation = part.rotation;
    t.colorSpace = components == 1 ? xl::eGray : xl::eSRGB;
    t.hasClip = part.hasClip;
    t.clip = part.clip;
  }
  const WORD id = t.id;
  if (!Reserve(t, t.received + part.length)) {
    EndTransfer(t);
    return -1;
  }
  if (part.length) std::memcpy(t.data + t.received, part.data, part.length);
  t.received += part.length;

  img_FlushPageImages(pdev, 1);
  if (first && components > 1 && job_PageClassKnown(pdev) == 0) job_MarkPageColor(pdev);
  if (t.received == t.total) {
    // Only whole JPEG data goes out: it must end where its end-of-image is.
    const bool whole = t.total >= 2 && t.data[t.total - 2] == 0xFF && t.data[t.total - 1] == 0xD9;
    const int written = whole ? WriteImage(pdev, t) : -1;
    EndTransfer(t);
    if (written != 0) return -1;
  }
  if (job_PageClassKnown(pdev) == 0) job_MarkPageColor(pdev);
  return id;
}
