/*
 * Strokes N-up cell frames and poster crop marks as single-segment paths through the XL operators.
 * Both drawings clear the writer's compare flag and keep its old value, set the clip and a black
 * pen, draw, and finish in EndLines, which needs that old value. QuarterPoint supplies both the
 * pen width and the inset of the lines from the edges, so the two scale together with the
 * resolution. Operator results are ORed, so a failed operator does not stop the ones after it but
 * still turns the answer into -1.
 */
#include "job/frm_lines.h"

#include "ddmid.h"
#include "job/imp_matrix.h"
#include "job/job_access.h"
#include "front/pdev.h"
#include "xl/xl_matrix.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include <utility>

namespace {

// 10 mm in 0.1 mm: the length of a crop mark.
constexpr LONG kMarkLength = 100;

struct Quarter {
  FLOAT qx, qy;
  LONG hx, hy;
};

// A quarter point and the half pen width at the job's resolution.
Quarter QuarterPoint(const Pdev* pdev) {
  // A resolution of 0 counts as 600 here, since the pen width would otherwise come out as 0.
  const FLOAT rx = pdev->layout.resolutionX ? pdev->layout.resolutionX : 600;
  const FLOAT ry = pdev->layout.resolutionY ? pdev->layout.resolutionY : 600;
  Quarter q;
  q.qx = rx * 0.25f / 72.0f;
  q.qy = ry * 0.25f / 72.0f;
  // Adding 1.999 before halving rounds the half width up: at 600 dpi qx is 2.08 and hx 2, at 1200
  // dpi 4.17 and 3.
  q.hx = static_cast<LONG>((q.qx + 1.999f) * 0.5f);
  q.hy = static_cast<LONG>((q.qy + 1.999f) * 0.5f);
  return q;
}

// Clamps instead of letting the cast wrap: 40000 becomes 32767, not -25536.
SHORT Coord(LONG v) { return static_cast<SHORT>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// The common pen of both kinds of lines, after its width and dashes.
int BlackPen(Pdev* pdev) {
  int r = 0;
  // With no brush, painting a path strokes it without filling it.
  r |= xl_SetBrushSourceNull(pdev_Xl(pdev));
  r |= xl_SetROP(pdev_Xl(pdev), 0xF0);
  r |= xl_SetColorSpace(pdev_Xl(pdev), xl::eRGB);
  r |= xl_SetPenSourceRgb(pdev_Xl(pdev), 0, 0, 0);
  return r == 0 ? 0 : -1;
}

// After the lines: the identity page matrix written, the compare flag
// restored and the page state started again.
int EndLines(Pdev* pdev, LONG previousCompare) {
  const PageMatrix identity{1, 0, 0, 1, 0, 0};
  // The matrix is set while the compare flag is still cleared; the flag goes back only afterwards.
  int r = xl_SetPageCtm(pdev->writer, &identity);
  xl_SetCtmValid(pdev->writer, previousCompare);
  if (xl_WriterBeginPage(pdev->writer) != 0) r = -1;
  return r == 0 ? 0 : -1;
}

}  // namespace

int frm_DrawLine(Pdev* pdev, SHORT x1, SHORT y1, SHORT x2, SHORT y2) {
  if (!pdev) return -1;
  int r = 0;
  r |= xl_NewPath(pdev_Xl(pdev));
  r |= xl_SetCursor(pdev_Xl(pdev), x1, y1);
  r |= xl_LinePath(pdev_Xl(pdev), x2, y2);
  r |= xl_PaintPath(pdev_Xl(pdev));
  return r == 0 ? 0 : -1;
}

int frm_BeginFrameLines(Pdev* pdev, LONG* halfX, LONG* halfY, LONG* previousCompare) {
  if (!pdev || !pdev->writer || !halfX || !halfY || !previousCompare) return -1;
  const Quarter q = QuarterPoint(pdev);
  *halfX = q.hx;
  *halfY = q.hy;
  *previousCompare = xl_SetCtmValid(pdev->writer, 0);
  int r = 0;
  r |= xl_SetClipToPage(pdev_Xl(pdev));
  // Averages the two truncated quarter points, rounding up: 2 and 2 at 600 dpi give a pen of 2
  // units.
  r |= xl_SetPenWidth(
      pdev_Xl(pdev),
      static_cast<WORD>((static_cast<LONG>(q.qy) + static_cast<LONG>(q.qx) + 1) / 2));
  r |= xl_SetLineJoin(pdev_Xl(pdev), 1);
  r |= xl_SetLineCap(pdev_Xl(pdev), 1);
  r |= xl_SetLineDashSolid(pdev_Xl(pdev));
  r |= xl_SetColorSpace(pdev_Xl(pdev), xl::eRGB);
  r |= BlackPen(pdev);
  return r == 0 ? 0 : -1;
}

int frm_DrawNupFrames(Pdev* pdev, int count) {
  LONG hx = 0, hy = 0, previous = 1;
  if (frm_BeginFrameLines(pdev, &hx, &hy, &previous) != 0) return -1;
  int r = 0;
  for (int i = 0; i < count; ++i) {
    LONG cell[4];
    // A cell without a rectangle ends the loop, but EndLines still runs so that the flag is
    // restored.
    if (imp_CurrentCellRect(pdev, cell, i) != 0) {
      r = -1;
      break;
    }
    // Insetting by half the pen keeps the stroke inside its cell: with hx 2, a cell from 0 to 2400
    // gets its sides at 2 and 2398.
    const SHORT x1 = Coord(cell[0] + hx), x2 = Coord(cell[2] - hx);
    const SHORT y1 = Coord(cell[1] + hy), y2 = Coord(cell[3] - hy);
    r |= frm_DrawLine(pdev, x1, y1, x1, y2);
    r |= frm_DrawLine(pdev, x1, y2, x2, y2);
    r |= frm_DrawLine(pdev, x2, y2, x2, y1);
    r |= frm_DrawLine(pdev, x2, y1, x1, y1);
  }
  if (EndLines(pdev, previous) != 0) r = -1;
  return r == 0 ? 0 : -1;
}

int frm_SetMarkPen(Pdev* pdev, LONG qx, LONG qy) {
  if (!pdev) return -1;
  const WORD resolution = job_GetSettingWord(pdev, DDMID_PRINT_QUALITY);
  // Dash and gap scale with the print quality setting, not the layout's resolution: 40 and 10
  // units at 600, 80 and 20 at 1200.
  const WORD dashes[2] = {static_cast<WORD>((static_cast<DWORD>(resolution) * 40 / 600) & 0xFF),
                          static_cast<WORD>((static_cast<DWORD>(resolution) * 10 / 600) & 0xFF)};
  int r = 0;
  r |= xl_SetPenWidth(pdev_Xl(pdev), static_cast<WORD>((qx + qy + 1) / 2));
  r |= xl_SetLineJoin(pdev_Xl(pdev), 1);
  r |= xl_SetLineCap(pdev_Xl(pdev), 1);
  r |= xl_SetLineDash(pdev_Xl(pdev), 2, dashes, 0);
  r |= BlackPen(pdev);
  return r == 0 ? 0 : -1;
}

int frm_DrawPosterMarks(Pdev* pdev) {
  if (!pdev || !pdev->writer) return -1;
  const LONG previous = xl_SetCtmValid(pdev->writer, 0);
  int r = xl_SetClipToPage(pdev_Xl(pdev));
  const PageLayout& layout = pdev->layout;
  LONG w = static_cast<LONG>(imp_TenthMmToDevice(&layout, layout.sheet.printableWidth, 0));
  LONG h = static_cast<LONG>(imp_TenthMmToDevice(&layout, layout.sheet.printableLength, 1));
  // The printable size is stored for the upright sheet, so a landscape page exchanges the sides
  // after conversion.
  if (layout.pageLandscape) std::swap(w, h);
  const LONG g = static_cast<LONG>(imp_TenthMmToDevice(&layout, kMarkLength, 0));
  const LONG gh = static_cast<LONG>(imp_TenthMmToDevice(&layout, kMarkLength, 1));
  const Quarter q = QuarterPoint(pdev);
  r |= frm_SetMarkPen(pdev, static_cast<LONG>(q.qx), static_cast<LONG>(q.qy));
  const LONG u = q.hx, v = q.hy, X = w - u, Y = h - v, mid = h / 2, hh = gh / 2;
  // Corner marks run inward from the inset corners; middle marks extend half a length to each side
  // of the centre. At 600 dpi g is 236, so a middle mark reaches 118 units each way.
  const LONG lines[][4] = {
      // Corners.
      {u, Y, u + g, Y},
      {u, Y, u, Y - gh},
      {u, v, u + g, v},
      {u, v, u, v + gh},
      {X, Y, X - g, Y},
      {X, Y, X, Y - gh},
      {X, v, X - g, v},
      {X, v, X, v + gh},
      // Middles of the edges.
      {w / 2 - g / 2, Y, w / 2 + g / 2, Y},
      {w / 2 - g / 2, v, w / 2 + g / 2, v},
      {u, mid + hh, u, mid - hh},
      {X, mid + hh, X, mid - hh},
  };
  for (const auto& l : lines)
    r |= frm_DrawLine(pdev, Coord(l[0]), Coord(l[1]), Coord(l[2]), Coord(l[3]));
  if (EndLines(pdev, previous) != 0) r = -1;
  return r == 0 ? 0 : -1;
}
