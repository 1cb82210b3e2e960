// Where a logical page lands on its sheet: the page matrix of an N-up cell
// from the PageLayout, turned into the device matrix the writer sets, and
// the cell rectangle. Matrices map (x, y) to (a x + c y + tx, b x + d y + ty).
#pragma once

#include <platform/win32.h>

#include "job/job_rules.h"
#include "job/job_settings.h"
#include "xl/xl_matrix.h"

struct Pdev;

// The PageLayout in device units, y counted downward from the top edge.
struct ImpositionInput {
  FLOAT pageWidth, pageLength;
  FLOAT printLeft, printBottom, printRight, printTop;
  FLOAT sheetWidth, sheetLength;
  FLOAT sheetPrintLeft, sheetPrintBottom, sheetPrintRight, sheetPrintTop;
  DWORD layoutOption;
  DWORD zoomOn;
  WORD zoomPercent;
  DWORD pageLandscape;
  DWORD landscape;
  DWORD duplexBinding;
  DWORD nupOrder;
  WORD nupGrid;
  DWORD nupRotated;
  SHORT nupColumns, nupRows;
  DWORD sheetLandscape;
  DWORD bindingEdge;
  DWORD fitToPage;
  DWORD shiftMode;
  DWORD alignment;  // 0-3 a corner of the cell as the page is read, 4 its middle
  FLOAT bindingFront, bindingBack;
  FLOAT marginLeft, marginRight, marginTop, marginBottom;
  FLOAT shiftX, shiftY;
};

// A cell rectangle in device units.
struct CellRect {
  FLOAT left, top, right, bottom;
};

// Matrix helpers.
void imp_Identity(PageMatrix* m);
// m = m then x.
void imp_Then(PageMatrix* m, const PageMatrix& x);
PageMatrix imp_Product(const PageMatrix& first, const PageMatrix& second);
PageMatrix imp_Translation(FLOAT x, FLOAT y);

// A length of the layout (0.1 mm) in device units along x (axis 0) or y
// (axis 1); 0 when the resolution is 0.
FLOAT imp_TenthMmToDevice(const PageLayout* layout, LONG value, int axis);

int imp_BuildInput(ImpositionInput* out, const PageLayout* layout);
// The page matrix of cell 1..32 on side 1 (front) or 2 (back), with the
// cell's rectangle when asked; -1 for a cell or page without extent (no
// page is ever placed into an empty or inverted cell).
int imp_PageMatrix(PageMatrix* out, const ImpositionInput* in, int cell, int side, CellRect* rect);
int imp_ToDevice(const PageLayout* layout, const ImpositionInput* in, const PageMatrix* page,
                 PageMatrix* device);
// The device matrix of cell 0..31 on side 0 (front) or 1 (back).
int imp_CellDeviceMatrix(PageMatrix* out, const PageLayout* layout, int cell, int side);
// The device matrix of the current cell of the Pdev's job.
int imp_CurrentCellMatrix(Pdev* pdev, PageMatrix* out);

// Booklet arithmetic (pages numbered from 0): the sheet sides pages
// first..last need, the cover printed on one side when `coverFirst`; 0
// when last lies before first.
WORD imp_BookletSideCount(WORD first, WORD last, LONG coverFirst);
// 1 when sheets per set pages first..last complete a booklet set, 2 when
// not (always 2 without a set size).
int imp_BookletSetComplete(WORD first, WORD last, SHORT sheetsPerSet, LONG coverFirst);
// Splits `pages` booklet pages into sets of at most sheetsPerSet sheets.
// Without `ranges` answers the number of sets; with it fills one pair of
// first and last page per set (from the end with `reverse`) and answers
// 0. -1 without a set size.
int imp_SplitBookletSets(WORD pages, LONG reverse, SHORT sheetsPerSet, WORD* ranges);
// The page at `position` (0 or 1) of booklet side `side` for the pages
// first..last, or kNoBookletPage.
inline constexpr SHORT kNoBookletPage = -100;
SHORT imp_BookletPage(WORD first, WORD last, WORD side, DWORD binding, int position, LONG flip,
                      LONG coverFirst);

// One recorded page placed on its half of a booklet sheet; device units.
struct PlacementInput {
  FLOAT pageWidth, pageLength;
  FLOAT printLeft, printTop, printRight, printBottom;
  DWORD pageLandscape;
  FLOAT sheetWidth, sheetLength;
  FLOAT sheetPrintLeft, sheetPrintTop, sheetPrintRight, sheetPrintBottom;
  FLOAT marginLeft, marginRight, marginTop, marginBottom;
  DWORD zero;
  DWORD landscape;
  WORD resolutionX, resolutionY;
  FLOAT bookletGap;
  DWORD firstOfPair;
  DWORD bindingFlag;
  DWORD layoutOption;
  DWORD bookletOptionFlag;
  DWORD shiftMode;
  FLOAT shiftX, shiftY;
  DWORD shiftCorner;
};
int imp_BookletPlacementMatrix(PageMatrix* out, const PlacementInput* in);

// The cell rectangle {left, top, right, bottom} of cell 0..31 on side 0/1
// in device units.
int imp_CellRect(LONG out[4], const PageLayout* layout, int cell, int side);
int imp_CurrentCellRect(Pdev* pdev, LONG out[4], int cell);
// The device matrix that maps the sheet itself.
int imp_WholeSheetMatrix(Pdev* pdev, PageMatrix* out);
// The device matrix of the sheet moved by (dx, dy) device units.
int imp_PosterMarkMatrix(Pdev* pdev, PageMatrix* out, LONG dx, LONG dy, LONG rotated);
// out = in then a half turn on a sheet of width x length (0.1 mm).
void imp_Rotate180OnSheet(const PageLayout* layout, PageMatrix* out, const PageMatrix* in,
                          LONG width, LONG length);
// The device matrix of a mark drawn at an offset.
int imp_ComputeOffsetMatrix(Pdev* pdev, PageMatrix* out, LONG dx, LONG dy, LONG rotated);
// 1 when the logical page lies turned on the sheet (1 without a Pdev).
int imp_IsLandscapeOnSheet(Pdev* pdev);
FLOAT imp_ReadFloat(const FLOAT* value);

// The tile grid of a poster; -1 when the poster is not turned by a
// multiple of 90 degrees, the grid is empty or the poster does not fit
// the layout's lengths.
int imp_PosterGrid(PageLayout layout, PosterGrid* out);
