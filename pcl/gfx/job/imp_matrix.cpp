#include "job/imp_matrix.h"

#include "front/pdev.h"

#include <algorithm>
#include <cmath>

void imp_Identity(PageMatrix* m) { *m = PageMatrix{1, 0, 0, 1, 0, 0}; }

PageMatrix imp_Product(const PageMatrix& a, const PageMatrix& b) {
  return PageMatrix{a.a * b.a + a.b * b.c,          a.a * b.b + a.b * b.d,
                    a.c * b.a + a.d * b.c,          a.c * b.b + a.d * b.d,
                    a.tx * b.a + a.ty * b.c + b.tx, a.tx * b.b + a.ty * b.d + b.ty};
}

void imp_Then(PageMatrix* m, const PageMatrix& x) { *m = imp_Product(*m, x); }

PageMatrix imp_Translation(FLOAT x, FLOAT y) { return PageMatrix{1, 0, 0, 1, x, y}; }

FLOAT imp_TenthMmToDevice(const PageLayout* layout, LONG value, int axis) {
  const WORD resolution = axis == 0 ? layout->resolutionX : layout->resolutionY;
  if (resolution == 0) return 0;
  return static_cast<FLOAT>(value) * static_cast<FLOAT>(resolution) / 254.0f;
}

int imp_BuildInput(ImpositionInput* out, const PageLayout* layout) {
  if (!out || !layout) return -1;
  auto X = [&](LONG v) { return imp_TenthMmToDevice(layout, v, 0); };
  auto Y = [&](LONG v) { return imp_TenthMmToDevice(layout, v, 1); };
  const PaperGeometry& p = layout->page;
  const PaperGeometry& s = layout->sheet;
  ImpositionInput& in = *out;
  in = ImpositionInput{};
  if (layout->pageLandscape) {
    in.pageWidth = X(p.length);
    in.pageLength = Y(p.width);
    in.printLeft = X(p.offsetY);
    in.printBottom = Y(p.offsetX + p.printableWidth);
    in.printRight = X(p.offsetY + p.printableLength);
    in.printTop = Y(p.offsetX);
    in.marginLeft = Y(p.marginLeft);
    in.marginRight = Y(p.marginRight);
    in.marginTop = X(p.marginTop);
    in.marginBottom = X(p.marginBottom);
  } else {
    in.pageWidth = X(p.width);
    in.pageLength = Y(p.length);
    in.printLeft = X(p.offsetX);
    in.printBottom = Y(p.offsetY + p.printableLength);
    in.printRight = X(p.offsetX + p.printableWidth);
    in.printTop = Y(p.offsetY);
    in.marginLeft = X(p.marginLeft);
    in.marginRight = X(p.marginRight);
    in.marginTop = Y(p.marginTop);
    in.marginBottom = Y(p.marginBottom);
  }
  in.sheetWidth = X(s.width);
  in.sheetLength = Y(s.length);
  in.sheetPrintLeft = X(s.offsetX - s.zero1);
  in.sheetPrintBottom = Y(s.offsetY - s.zero2 + s.printableLength);
  in.sheetPrintRight = X(s.offsetX - s.zero1 + s.printableWidth);
  in.sheetPrintTop = Y(s.offsetY - s.zero2);
  in.layoutOption = layout->layoutOption;
  in.zoomOn = layout->zoomOn;
  in.zoomPercent = layout->zoomPercent;
  in.pageLandscape = layout->pageLandscape;
  in.landscape = layout->landscape;
  in.duplexBinding = layout->duplexBinding;
  in.nupOrder = layout->nupOrder;
  in.nupGrid = layout->nupGrid;
  in.nupRotated = layout->nupRotated;
  in.nupColumns = layout->nupColumns;
  in.nupRows = layout->nupRows;
  in.sheetLandscape = layout->sheetLandscape;
  in.bindingEdge = layout->bindingEdge;
  in.fitToPage = layout->fitToPage;
  in.shiftMode = layout->shiftMode;
  in.alignment = layout->nupStart;
  in.bindingFront = X(layout->bindingValues[0]);
  in.bindingBack = X(layout->bindingValues[1]);
  in.shiftX = X(layout->shiftValues[0]);
  in.shiftY = X(layout->shiftValues[1]);
  return 0;
}

namespace {

bool Rotates180(DWORD layoutOption, DWORD pageLandscape) {
  return (layoutOption == 1 && pageLandscape == 1) || (layoutOption == 2 && pageLandscape == 0) ||
         layoutOption == 3;
}

void ApplyBindingMargin(ImpositionInput& in, int side) {
  enum Edge { kLeft, kRight, kBottom, kTop, kNone };
  Edge edge = kNone;
  bool mirrored = false;
  switch (in.bindingEdge) {
    case 1:
      edge = kLeft;
      mirrored = in.duplexBinding == 2;
      break;
    case 2:
      edge = kRight;
      mirrored = in.duplexBinding == 2;
      break;
    case 3:
      edge = kBottom;
      mirrored = in.duplexBinding == 1;
      break;
    case 4:
      edge = kTop;
      mirrored = in.duplexBinding == 1;
      break;
    default:
      return;
  }
  FLOAT v = in.bindingFront;
  if (side % 2 == 0 && in.duplexBinding != 0) {
    v = in.bindingBack;
    if (mirrored) {
      static constexpr Edge kMirror[] = {kRight, kLeft, kTop, kBottom, kNone};
      edge = kMirror[edge];
    }
  }
  FLOAT m = 0;
  switch (edge) {
    case kLeft:
      m = v - in.sheetPrintLeft;
      break;
    case kRight:
      m = v - (in.sheetWidth - in.sheetPrintRight);
      break;
    case kTop:
      m = v - in.sheetPrintTop;
      break;
    case kBottom:
      m = v - (in.sheetLength - in.sheetPrintBottom);
      break;
    case kNone:
      return;
  }
  if (m <= 0) return;
  // The bound edge moves inward; without fit the area shifts, with fit it
  // shrinks.
  const bool shift = !in.fitToPage;
  switch (edge) {
    case kLeft:
      in.sheetPrintLeft += m;
      if (shift) in.sheetPrintRight += m;
      break;
    case kRight:
      in.sheetPrintRight -= m;
      if (shift) in.sheetPrintLeft -= m;
      break;
    case kTop:
      in.sheetPrintTop += m;
      if (shift) in.sheetPrintBottom += m;
      break;
    case kBottom:
      in.sheetPrintBottom -= m;
      if (shift) in.sheetPrintTop -= m;
      break;
    case kNone:
      break;
  }
}

int OrderCode(const ImpositionInput& in) {
  if (in.nupGrid == 1) return 4;
  if (in.nupGrid == 2) {
    const bool listed = in.nupOrder == 1 || in.nupOrder == 3 || in.nupOrder == 4;
    return (listed && in.sheetLandscape) || (!listed && !in.sheetLandscape) ? 1 : 5;
  }
  // No order is defined for 0 to 2 with four pages or more: they take the
  // row-wise order from the top.
  if (in.sheetLandscape) {
    switch (in.nupOrder) {
      case 3:
        return 1;
      case 4:
        return 0;
      case 5:
        return 5;
      case 6:
        return 4;
      default:
        return 0;
    }
  }
  switch (in.nupOrder) {
    case 3:
      return 4;
    case 4:
      return 5;
    case 5:
      return 6;
    case 6:
      return 7;
    default:
      return 4;
  }
}

// The page's printable area placed by `placed` (drawing coordinates of the
// printable area, y downward, through the page's flip to y upward, then
// the placement), as a box of the cell's space.
struct Box {
  FLOAT left, bottom, right, top;
};
Box PlacedBox(const PageMatrix& placed, const ImpositionInput& in) {
  const FLOAT w = in.printRight - in.printLeft, h = in.printBottom - in.printTop;
  Box box{0, 0, 0, 0};
  bool first = true;
  for (const FLOAT x : {FLOAT(0), w})
    for (const FLOAT y : {FLOAT(0), h}) {
      const FLOAT px = x + in.printLeft, py = in.pageLength - (y + in.printTop);
      const FLOAT sx = placed.a * px + placed.c * py + placed.tx;
      const FLOAT sy = placed.b * px + placed.d * py + placed.ty;
      if (first) {
        box = Box{sx, sy, sx, sy};
        first = false;
        continue;
      }
      box.left = std::min(box.left, sx);
      box.right = std::max(box.right, sx);
      box.bottom = std::min(box.bottom, sy);
      box.top = std::max(box.top, sy);
    }
  return box;
}

// Where a page smaller than its cell lies in it: alignment 0 to 3 are the
// cell's corners as the reader holds the page upright (0 top left, 1 top
// right, 2 bottom right, 3 bottom left), 4 its middle. The corner is read
// off the page's own axes in the cell's space, so it stays the same corner
// of the page on a turned page (2, 8 and 32 pages per sheet, landscape
// pages, pages turned upside down) and on the back of the sheet, which the
// printer turns over for the reader. `placed` puts the page without the
// margins' move; the answer is the move that aligns it.
PageMatrix AlignInCell(const PageMatrix& placed, const ImpositionInput& in, FLOAT x1, FLOAT y1,
                       FLOAT x2, FLOAT y2) {
  const Box box = PlacedBox(placed, in);
  DWORD k = in.alignment > 4 ? 0 : in.alignment;
  if (k == 4)
    return imp_Translation((x1 + x2 - box.left - box.right) / 2, (y1 + y2 - box.bottom - box.top) / 2);
  // The page's rightward and downward directions in the cell's space (its
  // y runs upward there).
  const FLOAT rightX = placed.a, rightY = placed.b;
  const FLOAT downX = -placed.c, downY = -placed.d;
  const bool toRight = k == 1 || k == 2, toBottom = k == 2 || k == 3;
  FLOAT dx = 0, dy = 0;
  // Moves the page's side that lies towards `dirX, dirY` onto the cell's
  // side in that direction.
  auto flush = [&](FLOAT dirX, FLOAT dirY) {
    if (std::fabs(dirX) >= std::fabs(dirY)) {
      dx = dirX > 0 ? x2 - box.right : x1 - box.left;
    } else {
      dy = dirY > 0 ? y2 - box.top : y1 - box.bottom;
    }
  };
  flush(toRight ? rightX : -rightX, toRight ? rightY : -rightY);
  flush(toBottom ? downX : -downX, toBottom ? downY : -downY);
  return imp_Translation(dx, dy);
}

}  // namespace

int imp_PageMatrix(PageMatrix* out, const ImpositionInput* input, int cell, int side,
                   CellRect* rect) {
  if (!out || !input || cell < 1 || cell > 32) return -1;
  ImpositionInput in = *input;
  PageMatrix m;
  imp_Identity(&m);
  FLOAT mx = in.pageLandscape ? in.marginBottom : in.marginLeft;
  FLOAT my = in.pageLandscape ? in.marginLeft : in.marginTop;
  imp_Then(&m, imp_Translation(mx - in.printLeft, in.pageLength - in.printBottom - my));
  // The same placement without the margins' move: where the printable
  // area itself lies, which its alignment in the cell is measured on.
  PageMatrix bare;
  imp_Identity(&bare);
  if (in.bindingEdge != 0) ApplyBindingMargin(in, side);
  if (in.shiftMode != 0) {
    const bool rotated = in.nupGrid == 2 || in.nupGrid == 8 || in.nupGrid == 32;
    const bool straight = rotated ? in.landscape != 0 : in.landscape == 0;
    if (straight) {
      in.sheetPrintLeft += in.shiftX;
      in.sheetPrintRight += in.shiftX;
      in.sheetPrintTop += in.shiftY;
      in.sheetPrintBottom += in.shiftY;
    } else {
      in.sheetPrintLeft -= in.shiftY;
      in.sheetPrintRight -= in.shiftY;
      in.sheetPrintTop += in.shiftX;
      in.sheetPrintBottom += in.shiftX;
    }
  }
  if (Rotates180(in.layoutOption, in.pageLandscape)) {
    const PageMatrix turn{-1, 0, 0, -1, in.printRight + in.printLeft, in.printTop + in.printBottom};
    imp_Then(&m, turn);
    imp_Then(&bare, turn);
  }
  const FLOAT s0 = in.zoomOn ? static_cast<FLOAT>(in.zoomPercent) / 100.0f : 1.0f;

  // Orientation of the page in its cell.
  PageMatrix p;
  if (!in.landscape && in.pageLandscape) {
    p = PageMatrix{0, 1, -1, 0, in.printBottom, -in.printRight};
  } else if (in.landscape && !in.pageLandscape) {
    p = PageMatrix{0, -1, 1, 0, -in.printTop, in.printLeft};
  } else {
    p = PageMatrix{1, 0, 0, 1, -in.printLeft, -in.printBottom};
  }
  p = PageMatrix{p.a * s0, p.b * s0, p.c * s0, p.d * s0, p.tx * s0, p.ty * s0};

  const int t = std::max<int>(in.nupColumns, 1), u = std::max<int>(in.nupRows, 1);
  const int w = (cell - 1) % (t * u);
  int column = 0, row = 0;
  switch (OrderCode(in)) {
    case 0:
      column = w % t;
      row = w / t;
      break;
    case 1:
      column = w / u;
      row = w % u;
      break;
    case 5:
      column = w / u;
      row = u - 1 - (w % u);
      break;
    case 6:
      column = t - 1 - (w % t);
      row = u - 1 - (w / t);
      break;
    case 7:
      column = t - 1 - (w / u);
      row = u - 1 - (w % u);
      break;
    default:
      column = w % t;
      row = u - 1 - (w / t);
      break;
  }
  const FLOAT cw = (in.sheetPrintRight - in.sheetPrintLeft) / static_cast<FLOAT>(t);
  const FLOAT ch = (in.sheetPrintBottom - in.sheetPrintTop) / static_cast<FLOAT>(u);
  // A cell or page without extent (no resolution, no printable area, or
  // a binding margin that ate the sheet) has no placement.
  if (!(cw > 0) || !(ch > 0) || !std::isfinite(cw) || !std::isfinite(ch)) return -1;
  const FLOAT x1 = in.sheetPrintLeft + static_cast<FLOAT>(column) * cw, x2 = x1 + cw;
  const FLOAT y1 = in.sheetPrintTop + static_cast<FLOAT>(row) * ch, y2 = y1 + ch;

  FLOAT f = 1;
  if (!in.zoomOn) {
    FLOAT pw = std::fabs(in.printRight - in.printLeft),
          ph = std::fabs(in.printBottom - in.printTop);
    if (in.pageLandscape) std::swap(pw, ph);
    const FLOAT cellW = std::fabs(x2 - x1), cellH = std::fabs(y2 - y1);
    if (!(pw > 0) || !(ph > 0)) return -1;
    f = (in.landscape != 0) == (in.sheetLandscape != 0) ? std::min(cellW / pw, cellH / ph)
                                                        : std::min(cellH / pw, cellW / ph);
  }
  if (in.sheetLandscape) {
    imp_Then(&p, PageMatrix{0, f, -f, 0, x1, y1});
  } else {
    imp_Then(&p, PageMatrix{f, 0, 0, f, x1, y2});
  }
  imp_Then(&m, p);
  imp_Then(&bare, p);
  imp_Then(&m, AlignInCell(bare, in, x1, y1, x2, y2));
  *out = m;
  if (rect) *rect = CellRect{x1, in.sheetLength - y2, x2, in.sheetLength - y1};
  return 0;
}

int imp_ToDevice(const PageLayout* layout, const ImpositionInput* in, const PageMatrix* page,
                 PageMatrix* device) {
  if (!layout || !in || !page || !device) return -1;
  PageMatrix d = imp_Translation(in->printLeft, in->printTop);
  imp_Then(&d, PageMatrix{1, 0, 0, -1, 0, in->pageLength});
  imp_Then(&d, *page);
  imp_Then(&d, PageMatrix{1, 0, 0, -1, 0, in->sheetLength});
  *device = d;
  return 0;
}

int imp_CellDeviceMatrix(PageMatrix* out, const PageLayout* layout, int cell, int side) {
  if (!out || !layout || cell < 0 || cell >= 32 || (side != 0 && side != 1)) return -1;
  ImpositionInput in;
  PageMatrix page;
  if (imp_BuildInput(&in, layout) != 0 ||
      imp_PageMatrix(&page, &in, cell + 1, side + 1, nullptr) != 0)
    return -1;
  return imp_ToDevice(layout, &in, &page, out);
}

int imp_CurrentCellMatrix(Pdev* pdev, PageMatrix* out) {
  if (!pdev || !out) return -1;
  return imp_CellDeviceMatrix(out, &pdev->layout, pdev->state.cellsOnSide, pdev->state.sideOfSheet);
}

WORD imp_BookletSideCount(WORD first, WORD last, LONG coverFirst) {
  if (last < first) return 0;
  if (coverFirst && first == 0) return static_cast<WORD>((last + 6) / 4 * 2 - 1);
  return static_cast<WORD>((last - first + 4) / 4 * 2);
}
