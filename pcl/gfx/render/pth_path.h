// Paths, clipping and line attributes: the bodies of DrvStrokePath,
// DrvFillPath and DrvStrokeAndFillPath, the clip every drawing call sends
// (with a per-page cache so that an unchanged clip is not sent again), and
// copies of GDI paths that outlive the call that handed them over.
//
// GDI's coordinates are 28.4 fixed point; a device pixel is the value
// shifted right by 4.
#pragma once

#include <platform/win32.h>

struct Pdev;

// Kinds of the clip the printer was last given (Pdev::clipKind).
inline constexpr LONG PTH_CLIP_PAGE = 0, PTH_CLIP_RECT = 1, PTH_CLIP_PATH = 2, PTH_CLIP_UNSET = 3;

// Drawing kinds.
inline constexpr int PTH_STROKE = 1, PTH_FILL = 2, PTH_STROKE_AND_FILL = 3;

// Answers of pth_SnapshotPath.
inline constexpr int PTH_SNAPSHOT_EMPTY = 0, PTH_SNAPSHOT_NO_MEMORY = 3, PTH_SNAPSHOT_COPIED = 4;

// A path snapshot: one header per record GDI enumerated, all headers
// first, then every record's points (x and y in 28.4). `points` of a
// header addresses its points inside the same block. The block is
// (2 x records + points) x 8 bytes long.
struct PathSnapshotRecord {
  DWORD flags;  // PD_* of the record
  DWORD count;  // its points
  POINTFIX* points;
};
static_assert(sizeof(PathSnapshotRecord) == 16);

// A snapshot held by someone else (a queued image's clip), as its maker
// answered it.
struct PathSnapshot {
  const BYTE* data;
  LONG size;     // bytes
  LONG records;  // record (subpath) count
};

inline LONG pth_FixToDevice(FIX v) { return v >> 4; }

// ---- DDI bodies ---------------------------------------------------------------

// Each answers TRUE when the path was drawn. Missing arguments (a stroke
// without line attributes, a geometric stroke without a transform): last
// error ERROR_INVALID_PARAMETER and FALSE.
BOOL pth_StrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                    BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix);
BOOL pth_FillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                  POINTL* brushOrigin, MIX mix, FLONG fillOptions);
BOOL pth_StrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                           BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                           POINTL* brushOrigin, MIX mix, FLONG fillOptions);
// The three above in one: `kind` PTH_STROKE, PTH_FILL or PTH_STROKE_AND_FILL.
BOOL pth_DrawPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                  BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin,
                  MIX mix, FLONG fillOptions, int kind);

// ---- Clip -----------------------------------------------------------------------

// Leaves the printer's clip equal to `clip` (the whole page without one)
// for an object drawn inside `objectRect` (device pixels; none: unknown).
// 1 done, 0 a write failed or the clip path was empty.
int pth_ApplyClip(Pdev* pdev, CLIPOBJ* clip, const RECTL* objectRect);
// The same with the clip's path given (`clipPath`, borrowed) or, for an
// image queued earlier, the copy of its clip path taken then (`queued`);
// without either, a complex clip's path is asked of GDI.
int pth_SendClip(Pdev* pdev, CLIPOBJ* clip, PATHOBJ* clipPath, const RECTL* objectRect,
                 const PathSnapshot* queued);
// Forgets the clip: at every page start, and before the Pdev goes. The
// next clip is sent whole.
void pth_ResetClipCache(Pdev* pdev);

// ---- Path copies --------------------------------------------------------------

// Copies the path into one new GlobalAlloc block (freed with GlobalFree
// by the caller): PTH_SNAPSHOT_COPIED with the block, its size and record
// count; PTH_SNAPSHOT_EMPTY for a path without points and
// PTH_SNAPSHOT_NO_MEMORY, both with every out set to 0.
int pth_SnapshotPath(PATHOBJ* path, BYTE** out, LONG* size, LONG* records);
// Sends a path (from GDI, or a snapshot when `path` is none) as a new
// PCL XL path: cursor moves, lines, Béziers and closed figures in device
// pixels. 0, or -1 when a write failed or Bézier points do not come in
// threes (last error ERROR_INVALID_PARAMETER).
int pth_SendPath(Pdev* pdev, PATHOBJ* path, const PathSnapshot* snapshot);

// ---- Line attributes --------------------------------------------------------------

// The size of one pattern pixel in 1/1200 inch: with setting 386 = 1 one
// device pixel (1200 / setting 20), otherwise 1200 / setting 348, halved
// when `full` is 0. At least 1.
LONG pth_DashScale(Pdev* pdev, int full);
// Pen width, join, cap, miter limit and dash of GDI's line attributes;
// 0, or -1 when a write failed.
int pth_SetLineAttributes(Pdev* pdev, const LINEATTRS* line);
// A dash of `count` entries (none or no array: solid), each times `scale`;
// with LA_STARTGAP in `flags` the last entry goes first. 0 or -1.
int pth_SetLineDash(Pdev* pdev, ULONG count, const LONG* dashes, LONG styleState, FLONG flags,
                    LONG scale);
