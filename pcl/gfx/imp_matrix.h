// Where a logical page lands on its sheet: the page matrix of an N-up cell
// from the PageLayout, turned into the device matrix the writer sets, and
// the cell rectangle. Matrices map (x, y) to (a x + c y + tx, b x + d y + ty).
#pragma once

#include <platform/win32.h>

#include "job_settings.h"
#include "xl_matrix.h"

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
  DWORD alignment;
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
// cell's rectangle when asked.
int imp_PageMatrix(PageMatrix* out, const ImpositionInput* in, int cell, int side, CellRect* rect);
int imp_ToDevice(const PageLayout* layout, const ImpositionInput* in, const PageMatrix* page, PageMatrix* device);
// The device matrix of cell 0..31 on side 0 (front) or 1 (back).
int imp_CellDeviceMatrix(PageMatrix* out, const PageLayout* layout, int cell, int side);
// The device matrix of the current cell of the Pdev's job.
int imp_CurrentCellMatrix(Pdev* pdev, PageMatrix* out);

// Booklet arithmetic (pages numbered from 0): the sheet sides pages
// first..last need, the cover printed on one side when `coverFirst`.
WORD imp_BookletSideCount(WORD first, WORD last, LONG coverFirst);
