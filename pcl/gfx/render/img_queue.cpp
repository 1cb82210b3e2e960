// The per-job queue of pending images: images kept in drawing order, with
// their clip, position and attributes, while the outside colour engine must
// see a whole page before it converts any of them; sent together when the
// page's images are flushed.
#include "render/img.h"

#include "render/img_seams.h"
#include "render/pth_path.h"
#include "render/rc_classify.h"
#include "xl/rc_jpeg.h"
#include "front/pdev.h"
#include "xl/rc_rows.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include <cstring>
#include <utility>

namespace {

// Keeps images in a doubly linked list, oldest first, and turns them into printer operators when
// the page is flushed. img_QueueImage copies the clip and attributes and takes over the pixel
// buffer; img_EmitQueuedImages later sends the oldest record through EmitRecord, removes it and
// goes on to the next. A record owns its pixels and path copy until img_QueueRemove frees them or
// is told to leave them. Mind the results: the sending functions give 1 for done, img_QueueImage
// gives 0.
void FreeClipData(ImgGeometry* g) {
  if (g->pathData) GlobalFree(g->pathData);
  g->pathData = nullptr;
  g->pathBytes = 0;
  g->pathRecords = 0;
}

// The clip a queued image was drawn under, from the copy of the clip's
// header and path taken when it was queued; 1 sent, 0 failed.
int SendClip(Pdev* pdev, const ImgGeometry& g) {
  CLIPOBJ header = g.clip;
  const PathSnapshot path{g.pathData, g.pathBytes, g.pathRecords};
  return pth_SendClip(pdev, &header, nullptr, &g.target, &path);
}

// Sends one queued image; 1 done, 0 failed.
int EmitRecord(Pdev* pdev, ImgQueueRecord* record) {
  // A copy, so that the swapped sizes and new matrix of a turned image do not reach the queued
  // record.
  ImageAttributes a = record->attributes;
  if (!record->pixels || a.width == 0 || a.height == 0) return 0;
  if (xl_SetROP(pdev_Xl(pdev), 0xCC) != 0 || SendClip(pdev, record->geometry) != 1) return 0;
  LONG x = static_cast<LONG>(a.x), y = static_cast<LONG>(a.y);
  BYTE* pixels = record->pixels;
  const int bits = a.colorKind == IMG_KIND_RGB ? 24 : a.bitsPerComponent;
  bool turned = false;
  auto* rotate = pdev->rotateBuffer;
  if (pdev->state.rotateImages && a.width > 64 && a.height > 64 && rotate) {
    BYTE* out = nullptr;
    const DWORD rowBytes = a.imageBytes / a.height;
    // img_Rotate90 gives 0 for success. A refusal, as for 1-bit and 4-bit pixels, is no error: the
    // image then goes out unturned. The result belongs to the rotate buffer and must not be freed
    // here.
    if (img_Rotate90(rotate, a.width, a.height, rowBytes, bits, pixels, 1, &out) == 0) {
      const FLOAT scaleY = a.matrix[3] != 0 ? a.matrix[3] : 1;
      // Worked out before the sizes are swapped, while matrix[3] is still the vertical scale.
      const LONG h = static_cast<LONG>(a.destHeight ? a.destHeight : a.height / scaleY);
      const LONG oldX = x;
      // With x = 100, y = 200 and h = 300 the new cursor is (-500, 100).
      x = -(y + h);
      y = oldX;
      std::swap(a.width, a.height);
      std::swap(a.destWidth, a.destHeight);
      const FLOAT m[6] = {-a.matrix[1], a.matrix[0], -a.matrix[3], a.matrix[2], 0, 0};
      std::memcpy(a.matrix, m, sizeof m);
      pixels = out;
      turned = true;
      // Must come before the cursor is set, because x and y are already in the turned page's
      // coordinates.
      if (xl_SetPageRotation(pdev_Xl(pdev), 90) != 0) return 0;
    }
  }
  if (xl_SetCursor(pdev_Xl(pdev), x, y) != 0 || xl_SetColorSpace(pdev_Xl(pdev), xl::eRGB) != 0)
    return 0;
  if (img_Compression(pdev) == IMG_COMPRESS_JPEG) {
    ImgRasterState jpegState{x, y, 0, 2, 2, 0};
    if (img_SendJpegBands(pdev, &a, &jpegState, pixels) == 0) return 0;
  }
  // A method still 4 after img_SendJpegBands means that the image has been opened and its data
  // sent, so just the end remains. Any other method sends it through the raster path here.
  if (a.method != 4) {
    const WORD dw = static_cast<WORD>(a.destWidth ? a.destWidth : a.width);
    const WORD dh = static_cast<WORD>(a.destHeight ? a.destHeight : a.height);
    if (xl_BeginImage(pdev_Xl(pdev), xl::eDirectPixel, xl::e8Bit, a.width, a.height, dw, dh) != 0)
      return 0;
    // Follows the JPEG attempt, which has to see the pixels before this step changes them.
    rc_SwapRedBlue(pixels, a.width, a.height);
    ImgRasterState state{x, y, 0, 2, 2, 0};
    if (img_SendRasterBlocks(pdev, a.imageBytes / a.height, a.height, &state, pixels) != 1)
      return 0;
  }
  if (xl_EndImage(pdev_Xl(pdev)) != 0) return 0;
  // 270 on top of the earlier 90 completes the full turn, so the next image finds the page as
  // before.
  if (turned && xl_SetPageRotation(pdev_Xl(pdev), 270) != 0) return 0;
  return 1;
}

}  // namespace

int img_NewImageQueue(ImageQueue** out) {
  // GPTR clears the block, which makes it a valid empty queue: no first, no last, count 0.
  if (!out) return -2;
  *out = static_cast<ImageQueue*>(GlobalAlloc(GPTR, sizeof(ImageQueue)));
  return *out ? 0 : -2;
}

void img_FreeImageQueue(ImageQueue** queue) {
  if (!queue || !*queue) return;
  if ((*queue)->count) img_QueueClear(*queue);
  GlobalFree(*queue);
  *queue = nullptr;
}

// The cleared record has a null next, as the tail must. The queue keeps ownership; the caller
// fills in the returned record.
ImgQueueRecord* img_QueueAppend(ImageQueue* queue) {
  if (!queue) return nullptr;
  auto* record = static_cast<ImgQueueRecord*>(GlobalAlloc(GPTR, sizeof(ImgQueueRecord)));
  if (!record) return nullptr;
  record->previous = queue->last;
  if (queue->last) queue->last->next = record;
  queue->last = record;
  if (!queue->first) queue->first = record;
  ++queue->count;
  return record;
}

// Unlinks a record from either end; one in the middle is refused with -1. Passing 0 for a free
// flag leaves that memory to the caller.
int img_QueueRemove(ImageQueue* queue, ImgQueueRecord* record, int freePixels, int freeClipData) {
  if (!queue || !record) return -1;
  if (queue->count == 0) return 0;
  if (record != queue->first && record != queue->last) return -1;
  if (record->previous) record->previous->next = record->next;
  if (record->next) record->next->previous = record->previous;
  // For a sole record both tests hold, and first and last become null together.
  if (queue->first == record) queue->first = record->next;
  if (queue->last == record) queue->last = record->previous;
  if (freeClipData == 1) FreeClipData(&record->geometry);
  if (freePixels == 1 && record->pixels) GlobalFree(record->pixels);
  GlobalFree(record);
  --queue->count;
  return 0;
}

// Gives 0 with a record, 1 for an empty queue and -1 for bad arguments, so loops can run while it
// is 0.
int img_QueueFirst(ImageQueue* queue, int which, ImgQueueRecord** out) {
  if (!queue || !out) return -1;
  *out = which == 1 ? queue->first : queue->last;
  return *out ? 0 : 1;
}

int img_QueueNext(ImageQueue* queue, ImgQueueRecord* record, ImgQueueRecord** out) {
  if (!queue || !record || !out) return -1;
  *out = record->next;
  return *out ? 0 : 1;
}

// Ends when img_QueueFirst finds nothing, so a cleared queue is reported as 1, not 0.
int img_QueueClear(ImageQueue* queue) {
  if (!queue) return -1;
  for (;;) {
    ImgQueueRecord* oldest = nullptr;
    const int r = img_QueueFirst(queue, 1, &oldest);
    if (r != 0) return r;
    img_QueueRemove(queue, oldest, 1, 1);
  }
}

int img_GetRepeatInfo(ImageQueue* queue, BYTE out[20]) {
  if (!queue || !out) return -1;
  std::memcpy(out, queue->repeatInfo, sizeof queue->repeatInfo);
  return 0;
}

int img_SetRepeatInfo(ImageQueue* queue, const BYTE in[20]) {
  if (!queue || !in) return -1;
  std::memcpy(queue->repeatInfo, in, sizeof queue->repeatInfo);
  return 0;
}

int img_SnapshotClip(const RECTL* target, CLIPOBJ* clip, ImgGeometry* out) {
  if (!out) return -1;
  // Cleared first, so the caller can run FreeClipData on it after any later failure.
  std::memset(out, 0, sizeof *out);
  if (target) out->target = *target;
  // No clip object: nothing to clip, as with a trivial one.
  if (!clip) {
    out->clip.iDComplexity = DC_TRIVIAL;
    return 0;
  }
  switch (clip->iDComplexity) {
    case DC_TRIVIAL:
    case DC_RECT:
      out->clip = *clip;
      return 0;
    case DC_COMPLEX: {
      out->clip = *clip;
      PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
      if (!path) return -1;
      const int r = pth_SnapshotPath(path, &out->pathData, &out->pathBytes, &out->pathRecords);
      // The path from CLIPOBJ_ppoGetPath is the driver's to delete, and is deleted whether or not
      // the copy worked.
      EngDeletePath(path);
      return r == PTH_SNAPSHOT_COPIED || r == PTH_SNAPSHOT_EMPTY ? 0 : -1;
    }
    default:
      return -1;
  }
}

// Takes the pixels over on success alone, marked by setting *pixels to null; after -1 or -2 the
// caller still has to free them.
int img_QueueImage(ImageQueue* queue, CLIPOBJ* clip, const RECTL* target,
                   const ImageAttributes* attributes, BYTE** pixels, DWORD pixelBytes) {
  if (!queue || !attributes || !pixels) return -1;
  ImgGeometry geometry;
  if (img_SnapshotClip(target, clip, &geometry) != 0) {
    FreeClipData(&geometry);
    return -1;
  }
  ImgQueueRecord* record = img_QueueAppend(queue);
  if (!record) {
    FreeClipData(&geometry);
    return -2;
  }
  // The path pointer moves into the record with this copy, so the local geometry must not be freed
  // any more.
  record->geometry = geometry;
  record->attributes = *attributes;
  record->pixels = *pixels;
  record->pixelBytes = pixelBytes;
  *pixels = nullptr;
  return 0;
}

int img_EmitQueuedImages(Pdev* pdev) {
  auto* queue = pdev ? pdev->imageQueue : nullptr;
  if (!queue) return 1;
  ImgQueueRecord* record = nullptr;
  while (img_QueueFirst(queue, 1, &record) == 0) {
    // A failure leaves this record and those behind it in the queue.
    if (EmitRecord(pdev, record) != 1) return 0;
    img_QueueRemove(queue, record, 1, 1);
  }
  return 1;
}
