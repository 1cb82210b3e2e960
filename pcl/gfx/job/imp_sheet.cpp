// Sheet-wide matrices (the whole sheet, marks at an offset, cell
// rectangles), the booklet arithmetic and placement, and the poster grid.
#include "job/imp_matrix.h"

#include "front/pdev.h"

#include <climits>
#include <cmath>

namespace {

// The layout with its page replaced by the sheet, laid out as one cell.
PageLayout SheetAsPage(const PageLayout& layout) {
  // Fields not set here, such as pageLandscape, the N-up columns and rows and the shift, keep the
  // job's values. A caller that needs them neutral resets them itself, as imp_WholeSheetMatrix
  // does.
  PageLayout copy = layout;
  copy.page = layout.sheet;
  copy.layoutOption = 0;
  copy.zoomOn = 0;
  copy.zoomPercent = 100;
  copy.nupGrid = 1;
  copy.nupOrder = 0;
  copy.bindingEdge = 0;
  return copy;
}

// The mark layout: the sheet moved by (dx, dy) device units, its margins
// the offsets before the move.
PageLayout MarkLayout(const PageLayout& layout, LONG dx, LONG dy, LONG rotated) {
  PageLayout copy = SheetAsPage(layout);
  // The move comes in device units and the geometry counts 0.1 mm, 254 to the inch: at 600 dpi a
  // dx of 300 gives 127. Integer division drops the rest, so a dx of 1 gives 0. A resolution of 0
  // means no move instead of a division by zero.
  const LONG x = layout.resolutionX ? dx * 254 / layout.resolutionX : 0;
  const LONG y = layout.resolutionY ? dy * 254 / layout.resolutionY : 0;
  PaperGeometry& g = copy.page;
  g.marginLeft = g.marginRight = g.offsetX;
  g.marginTop = g.marginBottom = g.offsetY;
  // Unturned, dx raises offsetX and dy lowers offsetY. Turned, the axes trade places and both are
  // added.
  if (!rotated) {
    g.offsetX = static_cast<SHORT>(g.offsetX + x);
    g.offsetY = static_cast<SHORT>(g.offsetY - y);
  } else {
    g.offsetX = static_cast<SHORT>(g.offsetX + y);
    g.offsetY = static_cast<SHORT>(g.offsetY + x);
  }
  copy.pageLandscape = rotated ? 1 : 0;
  return copy;
}

// Option 1 turns landscape pages, option 2 portrait pages, option 3 both. The first two compare
// with exactly 1 and 0, so any other orientation value matches option 3 alone.
bool Rotates180(DWORD layoutOption, LONG pageLandscape) {
  return (layoutOption == 1 && pageLandscape == 1) || (layoutOption == 2 && pageLandscape == 0) ||
         layoutOption == 3;
}

int Sign(FLOAT v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

FLOAT imp_ReadFloat(const FLOAT* value) { return value ? *value : 0.0f; }

void imp_Rotate180OnSheet(const PageLayout* layout, PageMatrix* out, const PageMatrix* in,
                          LONG width, LONG length) {
  if (!layout || !out || !in) return;
  // Maps (x, y) to (W - x, L - y) with the sheet's lengths in device units, so a second turn
  // undoes the first. The product is complete before it is stored, which lets callers pass one
  // matrix as both in and out.
  const PageMatrix turn{
      -1, 0, 0, -1, imp_TenthMmToDevice(layout, width, 0), imp_TenthMmToDevice(layout, length, 1)};
  *out = imp_Product(*in, turn);
}

// Callers count cells and sides from 0 while imp_PageMatrix counts both from 1, so cell 0 on side
// 0 is asked for as cell 1 on side 1. On -1 the array is left as it was; on success the edges are
// cut toward zero, 99.9 to 99.
int imp_CellRect(LONG out[4], const PageLayout* layout, int cell, int side) {
  if (!out || !layout || cell < 0 || cell >= 32 || (side != 0 && side != 1)) return -1;
  ImpositionInput in;
  PageMatrix page;
  CellRect rect{};
  if (imp_BuildInput(&in, layout) != 0 ||
      imp_PageMatrix(&page, &in, cell + 1, side + 1, &rect) != 0)
    return -1;
  out[0] = static_cast<LONG>(rect.left);
  out[1] = static_cast<LONG>(rect.top);
  out[2] = static_cast<LONG>(rect.right);
  out[3] = static_cast<LONG>(rect.bottom);
  return 0;
}

int imp_CurrentCellRect(Pdev* pdev, LONG out[4], int cell) {
  if (!pdev) return -1;
  return imp_CellRect(out, &pdev->layout, cell, pdev->state.sideOfSheet);
}

int imp_WholeSheetMatrix(Pdev* pdev, PageMatrix* out) {
  if (!pdev || !out) return -1;
  PageLayout copy = SheetAsPage(pdev->layout);
  // SheetAsPage leaves these at the job's values; they are cleared so that the orientation, grid,
  // margins and shift of the job's pages do not enter the matrix of the bare sheet.
  copy.pageLandscape = 0;
  copy.nupColumns = copy.nupRows = 1;
  copy.nupRotated = 0;
  copy.landscape = copy.sheetLandscape = 0;
  copy.page.marginLeft = copy.page.marginRight = copy.page.marginTop = copy.page.marginBottom = 0;
  copy.nupStart = 0;
  copy.shiftMode = 0;
  copy.shiftValues[0] = copy.shiftValues[1] = 0;
  return imp_CellDeviceMatrix(out, &copy, 1, 1);
}

int imp_PosterMarkMatrix(Pdev* pdev, PageMatrix* out, LONG dx, LONG dy, LONG rotated) {
  if (!pdev || !out) return -1;
  const PageLayout copy = MarkLayout(pdev->layout, dx, dy, rotated);
  return imp_CellDeviceMatrix(out, &copy, pdev->state.cellsOnSide, pdev->state.sideOfSheet);
}

int imp_ComputeOffsetMatrix(Pdev* pdev, PageMatrix* out, LONG dx, LONG dy, LONG rotated) {
  if (!pdev || !out) return -1;
  // The sheet as the page, its origin then moved to the page point (dx,
  // dy): moving the sheet's offsets instead would move the origin the
  // other way, and three times over along y.
  PageLayout copy = MarkLayout(pdev->layout, 0, 0, rotated);
  copy.nupColumns = copy.nupRows = 1;
  copy.nupRotated = 0;
  copy.landscape = copy.sheetLandscape = rotated ? 1 : 0;
  copy.shiftMode = 0;
  PageMatrix m;
  if (imp_CellDeviceMatrix(&m, &copy, 0, pdev->state.sideOfSheet) != 0) return -1;
  // The translation is the first factor, so (0, 0) lands where m alone puts (dx, dy). With the
  // factors swapped the move would ignore how m turns or mirrors the axes.
  m = imp_Product(imp_Translation(static_cast<FLOAT>(dx), static_cast<FLOAT>(dy)), m);
  const PaperGeometry& sheet = pdev->layout.sheet;
  // The booklet here is the job's layout (setting 321), not the booklet
  // option of setting 1291, which only tunes the booklet's gutter.
  if (pdev->job.booklet) {
    // An unturned booklet mark gets one half turn and binding 2 adds another, so unturned with
    // binding 2 the two cancel: W - (W - x) = x. A turned mark is turned for binding 2 only.
    if (!rotated) imp_Rotate180OnSheet(&pdev->layout, &m, &m, sheet.width, sheet.length);
    if (pdev->layout.bookletBinding == 2)
      imp_Rotate180OnSheet(&pdev->layout, &m, &m, sheet.width, sheet.length);
  } else if (pdev->layout.nupGrid == 1 && Rotates180(pdev->layout.layoutOption, rotated)) {
    // The copy's layoutOption was set to 0 by SheetAsPage, so the half turn the job's own option
    // asks for has to be added here.
    imp_Rotate180OnSheet(&pdev->layout, &m, &m, sheet.width, sheet.length);
  }
  *out = m;
  return 0;
}

int imp_IsLandscapeOnSheet(Pdev* pdev) {
  if (!pdev) return 1;
  const PageLayout& l = pdev->layout;
  const bool booklet = pdev->job.booklet != 0;
  const bool a = booklet ? l.landscape != 0 : l.pageLandscape != 0;
  bool b = false;
  if (l.nupRotated) {
    b = !l.landscape;
  } else if (l.nupGrid == 1) {
    b = a;
  } else {
    b = l.landscape != 0;
  }
  // A booklet reverses the answer because its sheet lies turned under the pages: a portrait
  // booklet with a grid of 1 has b false and yields 1.
  return (booklet ? !b : b) ? 1 : 0;
}

int imp_BookletSetComplete(WORD first, WORD last, SHORT sheetsPerSet, LONG coverFirst) {
  if (sheetsPerSet <= 0) return 2;
  const LONG pages = 4L * sheetsPerSet;
  // A one-sided cover leaves room for two pages fewer, but only in the set that starts at page 0:
  // with 2 sheets pages is 8, and 0..5 already complete the set.
  if (coverFirst && first == 0) return static_cast<LONG>(last) + 1 >= pages - 2 ? 1 : 2;
  if (last < first) return 2;
  return static_cast<LONG>(last - first) + 1 >= pages ? 1 : 2;
}

int imp_SplitBookletSets(WORD pages, LONG reverse, SHORT sheetsPerSet, WORD* ranges) {
  if (sheetsPerSet <= 0) return -1;
  // Both divisions round up: 17 pages need 5 sheets, and at 2 sheets per set that makes 3 sets.
  // Zero pages give zero sets, so the loop with its division by sets does not run.
  const LONG sheets = (static_cast<LONG>(pages) + 3) / 4;
  const LONG sets = (sheets + sheetsPerSet - 1) / sheetsPerSet;
  if (!ranges) return static_cast<int>(sets);
  LONG next = 0;
  for (LONG i = 0; i < sets; ++i) {
    // Sheets are spread evenly instead of filling each set in turn: 5 sheets in 3 sets become 2, 2
    // and 1, with pages 0-7, 8-15 and 16. With reverse only the slot changes; each pair still
    // ascends.
    const LONG count = sheets / sets + (i < sheets % sets ? 1 : 0);
    const LONG last = std::min<LONG>(next + count * 4 - 1, static_cast<LONG>(pages) - 1);
    const LONG slot = reverse ? sets - 1 - i : i;
    ranges[slot * 2] = static_cast<WORD>(next);
    ranges[slot * 2 + 1] = static_cast<WORD>(last);
    next = last + 1;
  }
  return 0;
}

SHORT imp_BookletPage(WORD first, WORD last, WORD side, DWORD binding, int position, LONG flip,
                      LONG coverFirst) {
  // With flip the sides run from the outermost pages inward, without it from the middle outward.
  // For pages 0..7 on 4 sides with binding 0, flip puts 0 and 7 on side 0 and 6 and 1 on side 1;
  // without flip side 0 holds 4 and 3, and side 3 holds 0 and 7.
  const LONG sides = imp_BookletSideCount(first, last, coverFirst);
  const LONG f = first, i = side;
  LONG page = 0;
  if (flip) {
    // The bare back of a one-sided cover has no side number, so the sides after it count one
    // further to keep the halves alternating. Without flip the cover is the last side, and that
    // one shifts instead.
    const LONG shifted = coverFirst && f == 0 && i != 0 ? i + 1 : i;
    const bool x = ((shifted & 1) != 0) ^ (binding == 1) ^ (position == 1);
    page = x ? 2 * sides - i + f - 1 : i + f;
  } else {
    const LONG shifted = coverFirst && f == 0 && i == sides - 1 ? i + 1 : i;
    const bool x = ((shifted & 1) != 0) ^ (binding == 1) ^ (position == 1);
    page = x ? sides + f - i - 1 : sides + f + i;
  }
  // Compared as a 16-bit page number: anything past the last page (or
  // below the first) is an empty half.
  if (page < f || static_cast<WORD>(page) > last || page > 0x7FFF) return kNoBookletPage;
  return static_cast<SHORT>(page);
}

int imp_BookletPlacementMatrix(PageMatrix* out, const PlacementInput* p) {
  if (!out || !p) return -1;
  ImpositionInput j{};
  if (p->pageLandscape) {
    j.pageWidth = p->pageLength;
    j.pageLength = p->pageWidth;
    j.printLeft = p->printTop;
    j.printBottom = p->printRight;
    j.printRight = p->printBottom;
    j.printTop = p->printLeft;
  } else {
    j.pageWidth = p->pageWidth;
    j.pageLength = p->pageLength;
    j.printLeft = p->printLeft;
    j.printBottom = p->printBottom;
    j.printRight = p->printRight;
    j.printTop = p->printTop;
  }
  j.pageLandscape = p->pageLandscape;
  // Margins are copied as they come even for a landscape page, because job_FillPlacement has
  // already converted them along the exchanged axes.
  j.marginLeft = p->marginLeft;
  j.marginRight = p->marginRight;
  j.marginTop = p->marginTop;
  j.marginBottom = p->marginBottom;
  // The sheet lies turned: its length runs along x, and each page takes
  // one half of it.
  j.sheetWidth = p->sheetLength;
  j.sheetLength = p->sheetWidth;
  // The halves meet in the middle of the printable area, while bindingFront and bindingBack below
  // start from half the paper length. With unequal borders the two differ.
  const FLOAT middle = (p->sheetPrintBottom + p->sheetPrintTop) / 2;
  if (p->firstOfPair) {
    j.sheetPrintLeft = middle;
    j.sheetPrintRight = p->sheetPrintBottom;
    j.bindingEdge = 1;
  } else {
    j.sheetPrintLeft = p->sheetPrintTop;
    j.sheetPrintRight = middle;
    j.bindingEdge = 2;
  }
  j.sheetPrintTop = p->sheetPrintLeft;
  j.sheetPrintBottom = p->sheetPrintRight;
  j.bindingFront = j.bindingBack = p->sheetLength / 2 + p->bookletGap;
  j.fitToPage = p->bookletOptionFlag;
  j.alignment = p->shiftCorner;
  j.layoutOption = p->layoutOption;
  j.shiftMode = p->shiftMode;
  j.shiftX = p->shiftX;
  j.shiftY = p->shiftY;
  j.landscape = p->landscape;
  j.sheetLandscape = p->landscape != 0;
  j.zoomOn = 0;
  j.zoomPercent = 100;
  j.duplexBinding = 0;
  j.nupOrder = 0;
  j.nupGrid = 1;
  j.nupColumns = j.nupRows = 1;
  j.nupRotated = 0;

  PageMatrix m;
  if (imp_PageMatrix(&m, &j, 1, 1, nullptr) != 0) return -1;
  // This half turn must come before the quarter turn below, since its lengths are those of the
  // sheet while it still lies turned.
  if (p->bindingFlag) imp_Then(&m, PageMatrix{-1, 0, 0, -1, j.sheetWidth, j.sheetLength});
  // Sets the sheet upright: (x, y) goes to (j.sheetLength - y, x), where j.sheetLength is the
  // upright sheet's width.
  imp_Then(&m, PageMatrix{0, 1, -1, 0, j.sheetLength, 0});
  // The chain for a recorded point: printable origin to page origin, y mirrored on the page,
  // through m, then y mirrored on the upright sheet, whose length is j.sheetWidth. The steps do
  // not commute, so their order must stay.
  PageMatrix d = imp_Translation(j.printLeft, j.printTop);
  imp_Then(&d, PageMatrix{1, 0, 0, -1, 0, j.pageLength});
  imp_Then(&d, m);
  imp_Then(&d, PageMatrix{1, 0, 0, -1, 0, j.sheetWidth});
  *out = d;
  return 0;
}

int imp_PosterGrid(PageLayout layout, PosterGrid* out) {
  if (!out) return -1;
  const SHORT columns = layout.posterColumns, rows = layout.posterRows;
  if (columns <= 0 || rows <= 0) return -1;
  const PaperGeometry sheet = layout.sheet;
  // The whole poster as one large sheet; its lengths must still be lengths
  // of the layout, else the tiles would be computed from a wrapped size.
  const LONG printableWidth = static_cast<LONG>(sheet.printableWidth) * columns;
  const LONG printableLength = static_cast<LONG>(sheet.printableLength) * rows;
  // The border counts once for the whole poster: 2 columns of 2000 with an offset of 50 give 4100.
  // The sums are made in LONG so that the check against SHRT_MAX sees the true size.
  const LONG width = printableWidth + 2L * sheet.offsetX;
  const LONG length = printableLength + 2L * sheet.offsetY;
  if (printableWidth <= 0 || printableLength <= 0 || width > SHRT_MAX || length > SHRT_MAX)
    return -1;
  layout.sheet.printableWidth = static_cast<SHORT>(printableWidth);
  layout.sheet.printableLength = static_cast<SHORT>(printableLength);
  layout.sheet.width = static_cast<SHORT>(width);
  layout.sheet.length = static_cast<SHORT>(length);
  PosterGrid grid{};
  if (imp_CellDeviceMatrix(&grid.matrix, &layout, 0, 0) != 0) return -1;
  grid.tileWidth = imp_TenthMmToDevice(&layout, sheet.printableWidth, 0);
  grid.tileHeight = imp_TenthMmToDevice(&layout, sheet.printableLength, 1);
  if (!(grid.tileWidth > 0) || !(grid.tileHeight > 0)) return -1;
  grid.columns = columns;
  grid.rows = rows;
  const PageMatrix& m = grid.matrix;
  // Exactly one of a and b, and one of c and d, may be nonzero. The comparison is exact, so even a
  // slight skew is refused.
  if ((m.a != 0) == (m.b != 0) || (m.c != 0) == (m.d != 0)) return -1;
  grid.rowMajor = 1;
  grid.columnStep = 1;
  grid.rowStep = 1;
  // Turned by 90 or 270 degrees: a and d are not both of one sign (both
  // zero here) while b and c are of opposite signs.
  if (Sign(m.a) * Sign(m.d) <= 0 && Sign(m.b) * Sign(m.c) < 0) {
    grid.rowMajor = 0;
    grid.rowStep = -1;
  }
  grid.firstColumn = 0;
  grid.lastColumn = static_cast<SHORT>(columns - 1);
  // Turned, the rows are walked backward: with 3 rows firstRow is 2, lastRow is 0 and rowStep -1
  // leads from one to the other.
  if (grid.rowStep == -1) {
    grid.firstRow = static_cast<SHORT>(rows - 1);
    grid.lastRow = 0;
  } else {
    grid.firstRow = 0;
    grid.lastRow = static_cast<SHORT>(rows - 1);
  }
  *out = grid;
  return 0;
}
