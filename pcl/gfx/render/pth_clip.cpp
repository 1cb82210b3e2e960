// The clip every drawing call sends, with the Pdev's clip cache: an
// unchanged clip is not sent again, a rectangle that only narrows the one
// in force is sent without going back to the page first, and a complex
// clip path is kept (in the private heap) to be compared with the next.
#include "render/pth_path.h"
#include "render/pth_records.h"

#include "front/pdev.h"
#include "xl/xl_cache.h"
#include "xl/xl_ops.h"

#include <algorithm>
#include <cstring>

namespace {

HANDLE Heap(Pdev* pdev) { return pdev->heap ? pdev->heap : GetProcessHeap(); }

void FreeCachedPath(Pdev* pdev) {
  if (pdev->clipPath) HeapFree(Heap(pdev), 0, pdev->clipPath);
  pdev->clipPath = nullptr;
  pdev->clipPathSize = 0;
  pdev->clipPathRecords = 0;
}

RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

bool Inside(const RECTL& inner, const RECTL& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Equal(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Back to the whole page unless the printer has it already.
int ToPage(Pdev* pdev) {
  if (pdev->clipKind == PTH_CLIP_PAGE) return 0;
  if (xl_SetClipToPage(pdev_Xl(pdev)) != 0) return -1;
  pdev->clipKind = PTH_CLIP_PAGE;
  return 0;
}

// Someone reset the printer's clip to the page without us (a mark
// position, a new page transform of the job engine): what we hold is
// stale.
void FollowWriter(Pdev* pdev) {
  const XlStateCache* c = xl_StateCache(pdev_Xl(pdev));
  if (c && c->clipKind == kXlClipPage && pdev->clipKind != PTH_CLIP_UNSET)
    pdev->clipKind = PTH_CLIP_PAGE;
}

int SendRectangle(Pdev* pdev, const RECTL& bounds) {
  const RECTL b = Ordered(bounds);
  if (pdev->clipKind == PTH_CLIP_RECT && Equal(b, pdev->clipRect)) return 1;
  // A clip rectangle narrows the clip in force, so only a rectangle inside
  // the one sent before may skip the way back to the page.
  const bool narrows = pdev->clipKind == PTH_CLIP_RECT && Inside(b, pdev->clipRect);
  if (!narrows && ToPage(pdev) != 0) return 0;
  if (xl_SetClipRectangle(pdev_Xl(pdev), 0, &b) != 0) return 0;
  pdev->clipKind = PTH_CLIP_RECT;
  pdev->clipRect = b;
  return 1;
}

// The path made the clip: back to the page, the path, even-odd, replace.
int SendPathClip(Pdev* pdev, PATHOBJ* path, const PathSnapshot* snapshot) {
  if (ToPage(pdev) != 0 || pth_SendPath(pdev, path, snapshot) != 0 ||
      xl_SetClipMode(pdev_Xl(pdev), 1) != 0 || xl_SetClipReplace(pdev_Xl(pdev), 0) != 0) {
    return 0;
  }
  pdev->clipKind = PTH_CLIP_PATH;
  return 1;
}

// A complex clip given as a snapshot: nothing sent when it is the path in
// force; otherwise kept and sent.
int SendSnapshotClip(Pdev* pdev, const PathSnapshot& path) {
  const PathSnapshot cached{pdev->clipPath, pdev->clipPathSize, pdev->clipPathRecords};
  // The copy held counts only while the printer still has that path.
  if (pdev->clipKind == PTH_CLIP_PATH && pdev->clipPath && pth::SameSnapshot(cached, path))
    return 1;
  FreeCachedPath(pdev);
  auto* copy = static_cast<BYTE*>(HeapAlloc(Heap(pdev), 0, static_cast<size_t>(path.size)));
  if (!copy) return SendPathClip(pdev, nullptr, &path);
  std::memcpy(copy, path.data, static_cast<size_t>(path.size));
  // The headers address the points of their own block.
  const size_t headers = static_cast<size_t>(path.records) * sizeof(PathSnapshotRecord);
  size_t at = headers;
  for (LONG i = 0; i < path.records; ++i) {
    auto* h = reinterpret_cast<PathSnapshotRecord*>(copy + i * sizeof(PathSnapshotRecord));
    h->points = reinterpret_cast<POINTFIX*>(copy + at);
    at += static_cast<size_t>(h->count) * sizeof(POINTFIX);
  }
  pdev->clipPath = copy;
  pdev->clipPathSize = path.size;
  pdev->clipPathRecords = path.records;
  const PathSnapshot held{copy, path.size, path.records};
  return SendPathClip(pdev, nullptr, &held);
}

int SendComplex(Pdev* pdev, CLIPOBJ* clip, PATHOBJ* clipPath, const PathSnapshot* queued) {
  if (queued) {
    if (!pth::Records(*queued).valid()) return 0;
    return SendSnapshotClip(pdev, *queued);
  }
  PATHOBJ* owned = nullptr;
  if (!clipPath) clipPath = owned = CLIPOBJ_ppoGetPath(clip);
  if (!clipPath) return 0;
  BYTE* block = nullptr;
  LONG size = 0, records = 0;
  const int snap = pth_SnapshotPath(clipPath, &block, &size, &records);
  int result = 0;
  if (snap == PTH_SNAPSHOT_COPIED) {
    result = SendSnapshotClip(pdev, PathSnapshot{block, size, records});
    GlobalFree(block);
  } else if (snap == PTH_SNAPSHOT_NO_MEMORY) {
    // No room to compare or keep it: sent as it is, the cache emptied.
    FreeCachedPath(pdev);
    result = SendPathClip(pdev, clipPath, nullptr);
  }
  if (owned) EngDeletePath(owned);
  return result;
}

}  // namespace

int pth_SendClip(Pdev* pdev, CLIPOBJ* clip, PATHOBJ* clipPath, const RECTL* objectRect,
                 const PathSnapshot* queued) {
  if (!pdev) return 0;
  FollowWriter(pdev);
  int result = 1;
  if (pdev->clipKind == PTH_CLIP_UNSET) {
    if (xl_SetClipToPage(pdev_Xl(pdev)) != 0) return 0;
    pdev->clipKind = PTH_CLIP_PAGE;
  }
  const BYTE complexity = clip ? clip->iDComplexity : static_cast<BYTE>(DC_TRIVIAL);
  if (complexity == DC_RECT &&
      !(objectRect && Inside(Ordered(*objectRect), Ordered(clip->rclBounds)))) {
    result = SendRectangle(pdev, clip->rclBounds);
  } else if (complexity == DC_COMPLEX) {
    result = SendComplex(pdev, clip, clipPath, queued);
  } else if (ToPage(pdev) != 0) {
    result = 0;
  }
  // After a failed write nobody knows what the printer holds.
  if (!result) pdev->clipKind = PTH_CLIP_UNSET;
  return result;
}

int pth_ApplyClip(Pdev* pdev, CLIPOBJ* clip, const RECTL* objectRect) {
  return pth_SendClip(pdev, clip, nullptr, objectRect, nullptr);
}

void pth_ResetClipCache(Pdev* pdev) {
  if (!pdev) return;
  FreeCachedPath(pdev);
  pdev->clipKind = PTH_CLIP_UNSET;
  pdev->clipRect = RECTL{};
}
