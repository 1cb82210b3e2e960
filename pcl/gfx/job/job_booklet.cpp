/*
 * Replays recorded sides either as booklet sheets, two pages to a sheet side, or as poster tiles.
 * A booklet is first cut into page ranges, one per set; for each side of a range imp_BookletPage
 * names the two pages, and each page is replayed with a matrix made from its own recorded
 * geometry. The replay of the first half begins the sheet side and that of the second ends it, so
 * the two calls must stay paired and in order. Posters take one matrix per tile from the poster
 * grid. Both need sides already recorded in the Pdev's state.
 */
#include "job/job_booklet.h"

#include "job/job_sheet.h"
#include "job/job_store.h"
#include "front/pdev.h"
#include "xl/xl_matrix.h"

#include <vector>

namespace {

bool Begun(const Pdev* pdev) { return (pdev->state.jobFlags & JOB_OUTPUT_BEGUN) != 0; }

// The layout with the page geometry recorded with `side`.
int SideLayout(Pdev* pdev, WORD side, PageLayout* copy) {
  *copy = pdev->layout;
  // Only the page geometry and its orientation come from the recorded side; the sheet, binding and
  // shift stay those of the current layout, which is why the whole layout is copied first.
  return job_GetSideGeometry(pdev, &copy->page, &copy->pageLandscape, side);
}

// Replays one booklet page onto its half of the side.
int ReplayHalf(Pdev* pdev, WORD page, WORD paired, int mode, DWORD firstOfPair, SHORT source) {
  PageLayout copy;
  if (SideLayout(pdev, page, &copy) != 0) return -1;
  PlacementInput placement{};
  PageMatrix matrix;
  // Binding 2 becomes the bindingFlag, which makes imp_BookletPlacementMatrix add a half turn. The
  // page number goes along because its parity decides the shift corner.
  if (job_FillPlacement(&placement, &pdev->job, &copy, firstOfPair,
                        pdev->layout.bookletBinding == 2, page) != 0 ||
      imp_BookletPlacementMatrix(&matrix, &placement) != 0) {
    return -1;
  }
  return job_ReplaySide(pdev, page, mode, &matrix, paired, pdev->job.colorMode, source);
}

}  // namespace

int job_FillPlacement(PlacementInput* out, const JobSettings* js, const PageLayout* layout,
                      DWORD firstOfPair, DWORD bindingFlag, WORD page) {
  if (!out || !js || !layout) return -1;
  auto X = [&](LONG v) { return imp_TenthMmToDevice(layout, v, 0); };
  auto Y = [&](LONG v) { return imp_TenthMmToDevice(layout, v, 1); };
  const PaperGeometry& p = layout->page;
  const PaperGeometry& s = layout->sheet;
  PlacementInput& in = *out;
  in = PlacementInput{};
  in.pageWidth = X(p.width);
  in.pageLength = Y(p.length);
  in.printLeft = X(p.offsetX);
  in.printTop = Y(p.offsetY);
  in.printRight = X(p.offsetX + p.printableWidth);
  in.printBottom = Y(p.offsetY + p.printableLength);
  in.pageLandscape = layout->pageLandscape;
  in.sheetWidth = X(s.width);
  in.sheetLength = Y(s.length);
  in.sheetPrintLeft = X(s.offsetX - s.zero1);
  in.sheetPrintTop = Y(s.offsetY - s.zero2);
  in.sheetPrintRight = X(s.offsetX - s.zero1 + s.printableWidth);
  in.sheetPrintBottom = Y(s.offsetY - s.zero2 + s.printableLength);
  // On a landscape page the left and right margins run along the sheet's y axis, so they are
  // converted with the other resolution. At 600 x 1200 dpi a left margin of 50 (5 mm) is about 236
  // units here and about 118 on a portrait page.
  if (layout->pageLandscape) {
    in.marginLeft = Y(p.marginLeft);
    in.marginRight = Y(p.marginRight);
    in.marginTop = X(p.marginTop);
    in.marginBottom = X(p.marginBottom);
  } else {
    in.marginLeft = X(p.marginLeft);
    in.marginRight = X(p.marginRight);
    in.marginTop = Y(p.marginTop);
    in.marginBottom = Y(p.marginBottom);
  }
  in.landscape = layout->landscape;
  in.resolutionX = layout->resolutionX;
  in.resolutionY = layout->resolutionY;
  in.bookletGap = X(layout->bookletOptionValue);
  in.firstOfPair = firstOfPair;
  in.bindingFlag = bindingFlag;
  in.layoutOption = layout->layoutOption;
  in.bookletOptionFlag = layout->bookletOptionFlag;
  in.shiftMode = layout->shiftMode;
  in.shiftX = X(layout->shiftValues[0]);
  in.shiftY = X(layout->shiftValues[1]);
  // Values above 4 count as 4, the middle. The middle has no mirror image and skips the tables, so
  // the index below stays within 0..3.
  const DWORD start = layout->nupStart <= 4 ? layout->nupStart : 4;
  if (page % 2 == 0 || start == 4) {
    in.shiftCorner = start;
  } else {
    // Facing pages are mirrored across the fold. Portrait pages lie left
    // and right of it, where corners 0 and 1 (and 3 and 2) face each other;
    // landscape pages lie on a turned sheet, where 0 faces 3 and 1 faces 2.
    static constexpr DWORD kPortrait[] = {1, 0, 3, 2};
    static constexpr DWORD kLandscape[] = {3, 2, 1, 0};
    // Odd pages get the mirrored corner: page 3 with corner 0 takes corner 1 in portrait and
    // corner 3 in landscape, while page 2 keeps 0.
    in.shiftCorner = layout->landscape == 0 ? kPortrait[start] : kLandscape[start];
  }
  (void)js;
  return 0;
}

int job_ReplayBookletRange(Pdev* pdev, WORD first, WORD last) {
  if (!pdev || !Begun(pdev) || last < first) return -1;
  if (pdev->state.storedSides == 0) return 0;
  const JobSettings& js = pdev->job;
  const WORD sides = imp_BookletSideCount(first, last, js.coverSimplex);
  if (sides == 0) return -1;
  // Reverse order is had by swapping the direction in which imp_BookletPage walks the sides, so
  // the loop below runs forward in both cases.
  const LONG flip = js.reverseOrder ? !js.bookletFlip : js.bookletFlip;
  const DWORD binding = pdev->layout.bookletBinding;
  int result = 0;
  for (WORD i = 0; i < sides; ++i) {
    const SHORT h = imp_BookletPage(first, last, i, binding, 0, flip, js.coverSimplex);
    const SHORT l = imp_BookletPage(first, last, i, binding, 1, flip, js.coverSimplex);
    const bool hasH = h != kNoBookletPage, hasL = l != kNoBookletPage;
    SHORT source = -1;
    // The cover is recognised by the recorded page numbers 0 and 1, not by the start of the range,
    // so later sets of a split booklet do not take the cover tray. With a one-sided cover only
    // page 0 counts. A source of -1 means no tray was chosen here.
    if (js.coverMode == 1 && (h == 0 || l == 0 || (!js.coverSimplex && (h == 1 || l == 1)))) {
      WORD code = 0;
      if (job_MediaSourceCode(pdev, js.coverTray, &code) != 0) return -1;
      source = static_cast<SHORT>(code);
    }
    if (!hasH && !hasL) {
      // A side without pages: blank, from the cover tray when the cover
      // takes it, else from the job's tray.
      if (!flip && job_EmitEmptySheet(pdev, source != -1 ? js.coverTray : js.jobSource) != 0)
        result = -1;
      continue;
    }
    if (!hasH || !hasL) {
      const WORD page = static_cast<WORD>(hasH ? h : l);
      // A page alone on its side carries both the begin and the end flag, as no second replay
      // follows to end the side.
      if (ReplayHalf(pdev, page, kNoSide, REPLAY_BEGIN | REPLAY_END | REPLAY_MATRIX, hasH ? 0 : 1,
                     source) != 0) {
        result = -1;
      }
      continue;
    }
    // The higher page is replayed first, but the half depends on the position alone: l takes the
    // half with firstOfPair 1 and h the other. For h 0 and l 7, page 7 begins the side with flag 1
    // and page 0 ends it with flag 0.
    const bool lHigher = l > h;
    const WORD high = static_cast<WORD>(lHigher ? l : h), low = static_cast<WORD>(lHigher ? h : l);
    const DWORD firstFlag = lHigher ? 1 : 0;
    if (ReplayHalf(pdev, high, low, REPLAY_BEGIN | REPLAY_MATRIX, firstFlag, source) != 0)
      result = -1;
    // Runs even when the first half failed, because this call carries the end flag of the side.
    if (ReplayHalf(pdev, low, high, REPLAY_END | REPLAY_MATRIX, firstFlag ? 0 : 1, source) != 0)
      result = -1;
  }
  if (xl_WriterBeginPage(pdev->writer) != 0) return -1;
  return result;
}

int job_ReplayBooklet(Pdev* pdev) {
  if (!pdev || !Begun(pdev)) return -1;
  const JobSettings& js = pdev->job;
  if (!js.booklet || js.poster || js.nup != 1) return -1;
  if (pdev->state.recordFlags == 0) return 0;
  const WORD n = pdev->state.storedSides, f = pdev->state.firstStoredSide;
  if (n == 0) return 0;
  if (js.replayPages && js.bookletSplit == 2) {
    // Here each set is filled before the next one starts. Without coverSimplex, 20 pages from page
    // 0 at 2 sheets per set (b = 8) give the ranges 0-7, 8-15 and 16-19. Reverse order takes the
    // same ranges from the last to the first.
    const LONG b = static_cast<LONG>(js.bookletSheetsPerSet) * 4;
    if (b <= 0) return -1;
    const LONG sets = js.coverSimplex ? (n + b - 3) / b : (n + b - 1) / b;
    for (LONG k = 0; k < sets; ++k) {
      const LONG j = js.reverseOrder ? sets - 1 - k : k;
      LONG i = f + j * b;
      if (i != 0 && js.coverSimplex) i -= 2;
      LONG last = 0;
      if (j == sets - 1) {
        last = n + i - (sets - 1) * b - 1;
      } else if (js.coverSimplex && i == 0) {
        last = b - 3;
      } else {
        last = b + i - 1;
      }
      if (last < i || last > 0xFFFF) return -1;
      job_ReplayBookletRange(pdev, static_cast<WORD>(i), static_cast<WORD>(last));
    }
    return 0;
  }
  if (js.bookletSplit == 1) {
    // The first call counts the sets, the second fills two words for each. The pairs count from 0
    // and are shifted by the first stored side below; reverse order is already in the slots, so
    // the loop runs forward.
    const int sets = imp_SplitBookletSets(n, js.reverseOrder, js.bookletSheetsPerSet, nullptr);
    if (sets < 0) return -1;
    std::vector<WORD> ranges(static_cast<size_t>(sets) * 2);
    if (sets > 0 &&
        imp_SplitBookletSets(n, js.reverseOrder, js.bookletSheetsPerSet, ranges.data()) != 0)
      return -1;
    for (int k = 0; k < sets; ++k) {
      job_ReplayBookletRange(pdev, static_cast<WORD>(f + ranges[k * 2]),
                             static_cast<WORD>(f + ranges[k * 2 + 1]));
    }
    return 0;
  }
  job_ReplayBookletRange(pdev, f, static_cast<WORD>(f + n - 1));
  return 0;
}

int job_ReplayPosterTile(Pdev* pdev, const PageLayout* layout, WORD side, WORD tile) {
  if (!pdev || !layout) return -1;
  PosterGrid grid;
  PageMatrix matrix;
  if (imp_PosterGrid(*layout, &grid) != 0 || job_PosterTileMatrix(&matrix, &grid, tile) != 0)
    return -1;
  return job_ReplaySide(pdev, side, REPLAY_BEGIN | REPLAY_MATRIX, &matrix, kNoSide,
                        pdev->job.colorMode, -1);
}

int job_ReplayPosterTiles(Pdev* pdev, WORD side) {
  if (!pdev) return -1;
  PageLayout copy;
  PosterGrid grid;
  if (SideLayout(pdev, side, &copy) != 0 || imp_PosterGrid(copy, &grid) != 0) return -1;
  const LONG tiles = static_cast<LONG>(grid.columns) * grid.columns;
  int result = 0;
  for (LONG k = 0; k < tiles; ++k) {
    const WORD tile = static_cast<WORD>(pdev->job.reverseOrder ? tiles - 1 - k : k);
    // A failed tile is remembered in the result and the remaining tiles are still replayed.
    if (job_ReplayPosterTile(pdev, &copy, side, tile) != 0) result = -1;
  }
  if (xl_WriterBeginPage(pdev->writer) != 0) return -1;
  return result;
}
