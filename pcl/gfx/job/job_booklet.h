// Booklets and posters made from recorded sides: booklet pages paired onto
// sheet sides in booklet order, each placed on its half of the sheet, and
// poster pages replayed once per tile. Results are 0 or -1.
#pragma once

#include <platform/win32.h>

#include "job/imp_matrix.h"

struct Pdev;

// The booklet of the recorded pages (all sets).
int job_ReplayBooklet(Pdev* pdev);
// The sheet sides for the recorded pages first..last.
int job_ReplayBookletRange(Pdev* pdev, WORD first, WORD last);
// The placement of recorded page `page` from a layout copy that carries
// that page's geometry.
int job_FillPlacement(PlacementInput* out, const JobSettings* js, const PageLayout* layout,
                      DWORD firstOfPair, DWORD bindingFlag, WORD page);
// Every tile of recorded side `side`.
int job_ReplayPosterTiles(Pdev* pdev, WORD side);
// One tile of recorded side `side`; `layout` carries the side's geometry.
int job_ReplayPosterTile(Pdev* pdev, const PageLayout* layout, WORD side, WORD tile);
