// Path records read from GDI or from a snapshot, snapshots taken, and
// paths sent to the printer.
#include "render/pth_path.h"
#include "render/pth_records.h"

#include "front/pdev.h"
#include "xl/xl_ops.h"

#include <cstring>
#include <vector>

namespace pth {

// Construction restarts GDI's enumeration, so a second Records on the same PATHOBJ begins again at
// the first record. pth_SnapshotPath depends on this for its two passes.
Records::Records(PATHOBJ* path) : path_(path), valid_(path != nullptr) {
  if (path_) PATHOBJ_vEnumStart(path_);
}

// Every early return leaves valid_ false, and Next then yields nothing, so a malformed block is
// never walked.
Records::Records(const PathSnapshot& s) : data_(s.data), records_(s.records) {
  if (!s.data || s.size <= 0 || s.records <= 0) return;
  const size_t size = static_cast<size_t>(s.size);
  const size_t headers = static_cast<size_t>(s.records) * sizeof(PathSnapshotRecord);
  if (headers > size) return;
  size_t points = 0;
  for (LONG i = 0; i < s.records; ++i) {
    PathSnapshotRecord h;
    std::memcpy(&h, s.data + i * sizeof h, sizeof h);
    points += h.count;
    // Testing inside the loop keeps the running sum bounded by the block size, so adding another
    // 32-bit count cannot wrap size_t.
    if (points > size / sizeof(POINTFIX)) return;
  }
  // The size must match exactly: two records with five points in all need 2 x 16 + 5 x 8 = 72
  // bytes.
  valid_ = headers + points * sizeof(POINTFIX) == size;
  pointOffset_ = headers;
}

bool Records::Next(Record* record) {
  if (!valid_) return false;
  if (path_) {
    if (!more_) return false;
    PATHDATA data{};
    // PATHOBJ_bEnum answers FALSE together with the last record, which still holds data. The
    // answer is therefore kept for the next call and this record is handed out.
    more_ = PATHOBJ_bEnum(path_, &data) != FALSE;
    record->flags = data.flags;
    record->count = data.pptfx ? data.count : 0;
    record->points = data.pptfx;
    return true;
  }
  if (next_ >= records_) return false;
  PathSnapshotRecord h;
  std::memcpy(&h, data_ + static_cast<size_t>(next_) * sizeof h, sizeof h);
  record->flags = h.flags;
  record->count = h.count;
  // Points are located by a running offset, not by the address stored in the header, so a snapshot
  // whose bytes were moved still reads correctly.
  record->points = reinterpret_cast<const POINTFIX*>(data_ + pointOffset_);
  pointOffset_ += static_cast<size_t>(h.count) * sizeof(POINTFIX);
  ++next_;
  return true;
}

// Both snapshots must already have passed the Records check, because the header loop reads as many
// headers as `records` says.
bool SameSnapshot(const PathSnapshot& a, const PathSnapshot& b) {
  if (a.size != b.size || a.records != b.records || !a.data || !b.data) return false;
  // The headers' point addresses differ between copies; flags, counts and
  // points must not.
  for (LONG i = 0; i < a.records; ++i) {
    PathSnapshotRecord ha, hb;
    std::memcpy(&ha, a.data + i * sizeof ha, sizeof ha);
    std::memcpy(&hb, b.data + i * sizeof hb, sizeof hb);
    if (ha.flags != hb.flags || ha.count != hb.count) return false;
  }
  const size_t headers = static_cast<size_t>(a.records) * sizeof(PathSnapshotRecord);
  return std::memcmp(a.data + headers, b.data + headers, static_cast<size_t>(a.size) - headers) ==
         0;
}

}  // namespace pth

int pth_SnapshotPath(PATHOBJ* path, BYTE** out, LONG* size, LONG* records) {
  if (out) *out = nullptr;
  if (size) *size = 0;
  if (records) *records = 0;
  if (!path || !out || !size || !records) return PTH_SNAPSHOT_EMPTY;

  // First the count of records and points, then the copy.
  std::vector<DWORD> counts;
  size_t points = 0;
  {
    pth::Records source(path);
    pth::Record r;
    while (source.Next(&r)) {
      counts.push_back(r.count);
      points += r.count;
    }
  }
  // A path may have records and still hold no points; that counts as empty too.
  if (points == 0) return PTH_SNAPSHOT_EMPTY;
  // A header takes two 8-byte units and a point one: one record of four points needs (2 + 4) x 8 =
  // 48 bytes.
  const size_t bytes = (2 * counts.size() + points) * 8;
  if (bytes > 0x7FFFFFFF) return PTH_SNAPSHOT_NO_MEMORY;
  BYTE* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes));
  if (!block) return PTH_SNAPSHOT_NO_MEMORY;

  auto* headers = reinterpret_cast<PathSnapshotRecord*>(block);
  auto* at = reinterpret_cast<POINTFIX*>(block + counts.size() * sizeof(PathSnapshotRecord));
  size_t i = 0;
  pth::Records source(path);
  pth::Record r;
  while (source.Next(&r) && i < counts.size()) {
    // GDI hands out the same path again; a record that grew is cut.
    const DWORD n = r.count < counts[i] ? r.count : counts[i];
    // The header keeps the count from the first pass even if fewer points arrive now. The layout
    // then still adds up to `bytes`, which Records checks, and the points not filled stay zero.
    headers[i] = PathSnapshotRecord{r.flags, counts[i], at};
    if (n) std::memcpy(at, r.points, n * sizeof(POINTFIX));
    at += counts[i];
    ++i;
  }
  *out = block;
  *size = static_cast<LONG>(bytes);
  *records = static_cast<LONG>(counts.size());
  return PTH_SNAPSHOT_COPIED;
}

int pth_SendPath(Pdev* pdev, PATHOBJ* path, const PathSnapshot* snapshot) {
  // A GDI path wins over a snapshot. With neither, the empty PathSnapshot fails the check and the
  // call answers -1 before anything is sent.
  pth::Records source =
      path ? pth::Records(path) : pth::Records(snapshot ? *snapshot : PathSnapshot{});
  if (!pdev || !source.valid()) return -1;
  if (xl_NewPath(pdev_Xl(pdev)) != 0) return -1;
  POINTL current{};
  POINTL start{};
  bool haveCurrent = false;
  std::vector<POINTL> points;
  pth::Record r;
  while (source.Next(&r)) {
    DWORD first = 0;
    if ((r.flags & PD_BEGINSUBPATH) && r.count > 0) {
      start = current = POINTL{pth_FixToDevice(r.points[0].x), pth_FixToDevice(r.points[0].y)};
      haveCurrent = true;
      if (xl_SetCursor(pdev_Xl(pdev), current.x, current.y) != 0) return -1;
      first = 1;
    }
    if (r.count > first) {
      const DWORD n = r.count - first;
      points.resize(n);
      for (DWORD i = 0; i < n; ++i) {
        points[i] =
            POINTL{pth_FixToDevice(r.points[first + i].x), pth_FixToDevice(r.points[first + i].y)};
      }
      // Null tells the path calls that no cursor position is known yet; the last point sent then
      // becomes the current one below.
      POINTL* at = haveCurrent ? &current : nullptr;
      if (r.flags & PD_BEZIERS) {
        // A curve takes two control points and an end point. A starting record of seven points
        // gives one to the cursor and leaves six, which is two curves.
        if (n % 3 != 0) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return -1;
        }
        if (xl_BezierPath(pdev_Xl(pdev), n, points.data(), at) != 0) return -1;
      } else if (xl_LinePathPoints(pdev_Xl(pdev), n, points.data(), at) != 0) {
        return -1;
      }
      if (!haveCurrent) {
        current = points.back();
        haveCurrent = true;
      }
    }
    if ((r.flags & PD_ENDSUBPATH) && (r.flags & PD_CLOSEFIGURE)) {
      if (xl_CloseSubPath(pdev_Xl(pdev)) != 0) return -1;
      // Closing returns the position to the figure's start, so a following record without
      // PD_BEGINSUBPATH continues from there.
      current = start;
    }
  }
  return 0;
}
