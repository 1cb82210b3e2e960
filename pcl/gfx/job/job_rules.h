// Small decisions of the job engine: the application extension's setting
// overrides applied at a job's first output, the placement of one poster
// tile, and whether raster images of a page are turned by 90 degrees
// because the paper is fed the other way.
#pragma once

#include <platform/win32.h>

#include "setstore.h"
#include "xl/xl_matrix.h"

struct Pdev;
struct AppExtensionState;
struct DescriptionDb;

// The tile grid of a poster, built from the PageLayout.
struct PosterGrid {
  PageMatrix matrix;  // device matrix of the whole poster
  FLOAT tileWidth;
  FLOAT tileHeight;
  SHORT columns;
  SHORT rows;
  LONG rowMajor;
  SHORT firstColumn;
  SHORT lastColumn;
  SHORT lastRow;
  SHORT columnStep;
  SHORT firstRow;
  SHORT rowStep;
};

// What the image-rotation rule looks at for one page.
struct ImageRotationInput {
  LONG orientation;
  WORD paperCode;
  WORD mediaSource;
  WORD feedOption;  // low byte of setting 438
  LONG mode;
  WORD nup;
  LONG value;
  WORD finishing[2];  // staple and punch position codes
};

// Saves the overridden settings and writes the overrides (restoring an
// earlier application first); 0, or the restore's failure; -1 for a null
// argument.
int job_ApplyExtensionOverrides(SettingsBuffer* settings, AppExtensionState* state);
// Writes the saved values back and clears the applied flag; 0, or -1 for
// a null argument.
int job_RestoreExtensionOverrides(SettingsBuffer* settings, AppExtensionState* state);
// The placement matrix of tile `tile`; -1 outside the grid.
int job_PosterTileMatrix(PageMatrix* out, const PosterGrid* grid, WORD tile);
// 1 when the page's images are to be turned, else 0.
int job_NeedsImageRotation(Pdev* pdev, const ImageRotationInput* input);
// 1 or 2 (feed direction the finishing asks for), 0 for no demand.
int job_FinishingFeedCode(WORD paperCode, const WORD finishing[2]);
int job_PageFeedCode(LONG orientation, LONG mode, WORD nup, LONG value);
int job_TrayFeedCode(Pdev* pdev, WORD paperCode, WORD mediaSource, WORD feedOption);
// The level of the paper in the source's paper table; 0 when the table
// does not list the paper or there is no table.
int job_TrayPaperLevel(DescriptionDb* db, WORD mediaSource, WORD paperCode);
