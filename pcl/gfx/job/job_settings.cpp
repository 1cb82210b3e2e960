/*
 * Turns the printer settings into the JobSettings and PageLayout values that a job prints by.
 * job_PrepareJobSettings runs the chain: extension overrides, job settings, page and sheet
 * geometry, media source, and last the layout, which depends on the poster and booklet answers and
 * on a duplex setting that may just have been changed to one side. The readers stop with -1 at a
 * value they do not accept and leave the fields written so far, so a failed result is only partly
 * filled. They do not clear their target either: fields set under a condition otherwise keep their
 * earlier content.
 */
#include "job/job_settings.h"

#include "description/dm.h"
#include "front/gfx_ddd.h"
#include "job/job_read.h"
#include "job/job_rules.h"
#include "job/job_sheet.h"
#include "front/pdev.h"
#include "util/utl.h"

#include <cstring>
#include <utility>

namespace {

// Settings read here, by DDMID.
enum : WORD {
  kOrientation = 7,
  kCopies = 12,
  kDuplex = 16,
  kCollate = 18,
  kResolution = 20,
  kOutputPaper = 262,
  kZoomPercent = 263,
  kNupOrder = 264,
  kBindingEdge = 267,
  kBindingFront = 268,
  kBindingBack = 269,
  kColorMode = 270,
  kLayoutOrientation = 294,
  kNup = 295,
  kPosterSize = 296,
  kMarkText1 = 297,
  kMarkText2 = 299,
  kPageKind = 321,
  kBookletBinding = 322,
  kBookletSheets = 323,
  kBookletOptionValue = 324,
  kFinishingStaple = 326,
  kCoverMode = 332,
  kCoverTray = 333,
  kStoreJob = 336,
  kResetEachSheet = 339,
  kFinishingPunch = 344,
  // First of six consecutive settings, 351 to 356, whose switches are the six from
  // kMarkOverrideOnFirst, 1296 to 1301.
  kMarkOverrideFirst = 351,
  kNupStart = 382,
  kEdgeToEdge = 383,
  kUserMargins = 387,
  kSheetCoverOn = 404,
  kEndSheetOn = 405,
  kInsertSheetsOn = 406,
  kSheetCoverTray = 407,
  kEndSheetTray = 408,
  kInsertSheetTray = 409,
  kLayoutOption = 437,
  kBookletSplit = 446,
  kShiftMode = 459,
  kShiftX = 460,
  kShiftY = 461,
  kZoomOn = 1281,
  kFitToPage = 1283,
  kPosterMarks = 1285,
  kMarkFirstOnly = 1286,
  kMarkTransparent = 1287,
  kStampRepeated = 1288,
  kNearGray = 1289,
  kBookletOptionOn = 1291,
  kBookletOptionFlag = 1292,
  kQvsrA = 1293,
  kQvsrB = 1294,
  kMarkOverrideOnFirst = 1296,
  kReverseOrder = 1312,
  kBookletHeaderLast = 1328,
  kExtensionVersion = 1332,
  kSkipBlank = 1334,
  kCoverFromSheetCover = 1340,
  kCollateCheck = 1341,
  // First of twenty consecutive settings, 1834 to 1853.
  kInsertBeforeFirst = 1834,
  kPrinterCollateA = 4099,
  kPrinterCollateB = 4123,
  kInformOrientation = 5149,
  kBookletSetSheets = 5158,
  kXlClassWord = 8205,
};

// Model feature bits the job settings depend on.
enum : int {
  kFeatureCollate = 16,
  kFeatureTwoPartTrailer = 18,
  kFeatureBookletHeaderLast = 26,
  kFeatureSheetCovers = 38,
};

// Either output may be null; job_ReadJobSettings passes two nulls just to check the value. An
// unknown count leaves the outputs untouched. The grids for 2, 8 and 32 have twice as many rows as
// columns, and these are the counts for which the layout turns the sheet.
bool NupOf(LONGLONG value, SHORT* columns, SHORT* rows) {
  struct Grid {
    LONGLONG nup;
    SHORT columns, rows;
  };
  static constexpr Grid kGrids[] = {{1, 1, 1}, {2, 1, 2},  {4, 2, 2},
                                    {8, 2, 4}, {16, 4, 4}, {32, 4, 8}};
  for (const Grid& g : kGrids) {
    if (g.nup == value) {
      if (columns) *columns = g.columns;
      if (rows) *rows = g.rows;
      return true;
    }
  }
  return false;
}

// Poster sizes: the same count of columns and rows in both bytes.
bool PosterOf(LONGLONG value, SHORT* columns, SHORT* rows) {
  for (SHORT n = 2; n <= 4; ++n) {
    // A value of 0x303 gives 3 columns and 3 rows; unequal bytes such as 0x203 match nothing.
    if (value == n * 0x101) {
      *columns = n;
      *rows = n;
      return true;
    }
  }
  return false;
}

bool InClassRange(DWORD word) { return word >= kXlClass20 && word <= kXlClass21; }

// Keeps the low 16 bits without a range check: 70000 becomes 4464.
SHORT Narrow(LONGLONG value) { return static_cast<SHORT>(value); }

void ConvertPaper(const PdevPaper& paper, PaperGeometry* g) {
  g->width = job_DeviceToTenthMm(paper.width);
  g->length = job_DeviceToTenthMm(paper.length);
  // The difference of the edges is converted, not each edge, so the printable size is rounded
  // once.
  g->printableWidth = job_DeviceToTenthMm(paper.printable.right - paper.printable.left);
  g->printableLength = job_DeviceToTenthMm(paper.printable.bottom - paper.printable.top);
}

void CenterPrintable(PaperGeometry* g) {
  // Half of the unprintable rest, rounded up: a width of 2100 with 2015 printable leaves 85 and
  // gives an offset of 43.
  g->offsetX = static_cast<SHORT>((g->width - g->printableWidth + 1) / 2);
  g->offsetY = static_cast<SHORT>((g->length - g->printableLength + 1) / 2);
  g->zero1 = 0;
  g->zero2 = 0;
}

// Callers apply this before they derive the margins, which then all come out as 0.
void EdgeToEdge(PaperGeometry* g) {
  g->offsetX = 0;
  g->offsetY = 0;
  g->printableWidth = g->width;
  g->printableLength = g->length;
}

}  // namespace

SHORT job_DeviceToTenthMm(LONG value) {
  // An inch is 18432 device units or 254 tenths of a millimetre, and 9216 is half the divisor,
  // added to round to nearest. An input of 18432 gives 254.5, cut to 254. The product is formed in
  // double because as a LONG it would overflow beyond about 8.4 million units.
  return static_cast<SHORT>((static_cast<double>(value) * 254.0 + 9216.0) / 18432.0);
}

int job_ClearJobSettings(JobSettings* settings) {
  if (!settings) return -1;
  // Plain zeroing is enough only while the struct has no members that need construction or own
  // memory.
  std::memset(settings, 0, sizeof *settings);
  return 0;
}

int job_ClearPageLayout(PageLayout* layout) {
  if (!layout) return -1;
  std::memset(layout, 0, sizeof *layout);
  return 0;
}

DWORD job_ClampClassWord(DWORD word) {
  if (word < kXlClass20) return kXlClass20;
  if (word > kXlClass21) return kXlClass21;
  return word;
}

DWORD job_XlClassWord(Pdev* pdev) {
  // A null device gives the same word as an unreadable setting.
  if (!pdev) return 0xFFFFFFFF;
  SettingReader read{&pdev->settings, pdev->printerBlock};
  return static_cast<DWORD>(read.Num(kXlClassWord, -1));
}

DWORD job_ClampXlClass(Pdev* pdev) {
  // A null device yields the lowest class here; passing on job_XlClassWord's answer for null would
  // clamp to the highest.
  if (!pdev) return kXlClass20;
  // An unreadable class reads as -1, which clamps to the newest class.
  return job_ClampClassWord(job_XlClassWord(pdev));
}

// Reads in order of dependence: near-gray before the colour mode, page kind before the booklet
// split, copies before collation, job storing before the orientation message. A setting that
// cannot be read counts as 0, which is refused for duplex and N-up but accepted as colour mode 0
// and as neither poster nor booklet.
int job_ReadJobSettings(JobSettings* js, DWORD xlClass, SettingsBuffer* buffer,
                        PrinterData* printerData, const DWORD featureWords[2]) {
  if (!js || !buffer || !printerData || !featureWords || !InClassRange(xlClass)) return -1;
  const SettingReader read{buffer, printerData};
  js->xlClass = xlClass;

  js->nearGray = read.Num(kNearGray) != 0;
  switch (read.Num(kColorMode)) {
    case 0:
      js->colorMode = JOB_COLOR_AUTO;
      break;
    case 1:
      js->colorMode = JOB_COLOR_MONO;
      break;
    case 2:
      js->colorMode = JOB_COLOR_COLOR;
      break;
    case 3:
      // Mode 3 is settled by the near-gray flag, which therefore has to be read before this
      // switch.
      js->colorMode = js->nearGray ? JOB_COLOR_AUTO : JOB_COLOR_COLOR;
      break;
    default:
      return -1;
  }
  switch (read.Num(kDuplex)) {
    case 1:
      js->duplexSides = 1;
      break;
    case 2:
    // Settings 2 and 3 both mean two sides; they differ only in the binding, which
    // job_ReadLayoutSettings tells apart.
    case 3:
      js->duplexSides = 2;
      break;
    default:
      return -1;
  }
  const LONGLONG nup = read.Num(kNup);
  if (!NupOf(nup, nullptr, nullptr)) return -1;
  js->nup = static_cast<WORD>(nup);
  js->skipBlankPages = read.Num(kSkipBlank) != 0;

  const LONGLONG pageKind = read.Num(kPageKind);
  if (pageKind < 0 || pageKind > 2) return -1;
  js->poster = pageKind == 1;
  if (js->poster) {
    if (!PosterOf(read.Num(kPosterSize), &js->posterColumns, &js->posterRows)) return -1;
    js->posterMarks = read.Num(kPosterMarks) != 0;
  }
  js->booklet = pageKind == 2;
  if (js->booklet) {
    const LONGLONG split = read.Num(kBookletSplit);
    if (split < 0 || split > 2) return -1;
    js->bookletSplit = static_cast<LONG>(split);
    // Each kind of split takes its sheet count from a setting of its own; split 0 leaves the count
    // as it was.
    if (split == 1) js->bookletSheetsPerSet = Narrow(read.Num(kBookletSetSheets));
    if (split == 2) js->bookletSheetsPerSet = Narrow(read.Num(kBookletSheets));
  }
  // The booklet flag is tested as well because bookletSplit is not written for other page kinds
  // and may still hold the value of an earlier read.
  js->bookletHeaderLast = job_HasFeature(featureWords, kFeatureBookletHeaderLast) &&
                          js->bookletSplit == 1 && js->booklet && read.Num(kBookletHeaderLast) == 1;

  // Both texts must be non-empty, or neither stamp is used. The repeat setting then picks exactly
  // one of the two: the sheet stamp when on, the page stamp when off.
  const bool marks = read.HasText(kMarkText1) && read.HasText(kMarkText2);
  const bool repeated = read.Num(kStampRepeated) != 0;
  js->sheetStamp = marks && repeated;
  js->pageStamp = marks && !repeated;
  js->markFirstPageOnly = read.Num(kMarkFirstOnly) != 0;
  js->markTransparent = read.Num(kMarkTransparent) != 0;

  // A sheet shared by several pages cannot take its paper or source from one of them, so N-up and
  // booklets switch both off.
  const bool sheetWide = js->nup > 1 || js->booklet;
  // The 267 is a value of the output paper setting here, not the DDMID of the binding edge, which
  // happens to have the same number.
  js->followPagePaper = read.Num(kOutputPaper) == 267 && !sheetWide;
  js->perPageSource = !sheetWide;
  js->qvsrA = read.Num(kQvsrA) == 1;
  js->qvsrB = read.Num(kQvsrB) == 1;
  js->storeJob = read.Num(kStoreJob) == 1;
  js->resetStateEachSheet = read.Num(kResetEachSheet) == 1;

  const bool sheetCovers = job_HasFeature(featureWords, kFeatureSheetCovers);
  // On a model with sheet covers, this switch outranks the general cover mode, which is then
  // neither read nor checked.
  if (sheetCovers && read.Num(kSheetCoverOn) == 1) {
    js->coverMode = read.Num(kCoverFromSheetCover) != 0 ? 1 : 2;
    js->coverTray = Narrow(read.Num(kSheetCoverTray));
  } else {
    const LONGLONG cover = read.Num(kCoverMode);
    if (cover < 0 || cover > 2) return -1;
    js->coverMode = static_cast<LONG>(cover);
    js->coverTray = Narrow(read.Num(kCoverTray));
  }

  js->markOverride = 0;
  for (WORD i = 0; i < 6; ++i) {
    const bool given = read.Num(static_cast<WORD>(kMarkOverrideOnFirst + i)) == 1;
    // A slot whose switch is off is marked with -1, so the values can be told apart one by one
    // while markOverride says that at least one is given.
    js->markOverrideValues[i] =
        given ? Narrow(read.Num(static_cast<WORD>(kMarkOverrideFirst + i))) : -1;
    if (given) js->markOverride = 1;
  }
  js->edgeToEdge = read.Num(kEdgeToEdge) == 1;
  js->userMargins = read.Num(kUserMargins) == 1;
  js->finishingPosition[0] = Narrow(read.Num(kFinishingStaple));
  js->finishingPosition[1] = Narrow(read.Num(kFinishingPunch));
  js->copies = Narrow(read.Num(kCopies));
  // The engine replays pages for collation only if the model has the collate bit, collation is
  // asked for and the copy count is not 1. Then either the check setting must be 0 or both printer
  // collate settings must be 0. With 3 copies, collation on and the check at 1, a kPrinterCollateA
  // of 1 gives false.
  js->collateByReplay = js->copies != 1 && job_HasFeature(featureWords, kFeatureCollate) &&
                        read.Num(kCollate) == 1 &&
                        (read.Num(kCollateCheck) == 0 ||
                         (read.Num(kPrinterCollateB) == 0 && read.Num(kPrinterCollateA) == 0));
  js->reverseOrder = read.Num(kReverseOrder) == 1;
  js->replayPages = js->collateByReplay || js->reverseOrder;
  // Storing the job suppresses the orientation message even when it is asked for.
  js->informOrientation = read.Num(kInformOrientation) == 1 && !js->storeJob;
  js->twoPartTrailer = job_HasFeature(featureWords, kFeatureTwoPartTrailer);

  // End and insert sheets are only ever switched on here: a later read
  // (after the user interface uploaded its settings) keeps what the first
  // one found.
  if (sheetCovers) {
    if (read.Num(kEndSheetOn) == 1) {
      js->endSheet = 1;
      js->endSheetTray = Narrow(read.Num(kEndSheetTray));
    }
    if (read.Num(kInsertSheetsOn) == 1) {
      js->insertSheets = 1;
      js->insertSheetTray = Narrow(read.Num(kInsertSheetTray));
      for (WORD i = 0; i < 20; ++i) {
        js->insertBefore[i] =
            static_cast<WORD>(read.Num(static_cast<WORD>(kInsertBeforeFirst + i)));
      }
    }
  }
  return 0;
}

DWORD job_PclXlVersion(DWORD xlClass, SettingsBuffer* buffer, PrinterData* printerData) {
  const SettingReader read{buffer, printerData};
  // The setting must be nonzero for the requested class to count. A zero or unreadable one, a null
  // buffer or a class out of range all fall back to class 20.
  if (InClassRange(xlClass) && buffer && read.Num(kExtensionVersion) != 0) return xlClass;
  return kXlClass20;
}

// Expects js as job_ReadJobSettings filled it from the same buffer. Settings are read without
// printer data here.
int job_ReadLayoutSettings(PageLayout* layout, const JobSettings* js, SettingsBuffer* buffer) {
  if (!layout || !js || !buffer) return -1;
  const SettingReader read{buffer, nullptr};
  const bool whole = js->poster || js->booklet;

  const LONGLONG option = read.Num(kLayoutOption);
  if (option < 0 || option > 3) return -1;
  layout->layoutOption = static_cast<DWORD>(option);

  switch (read.Num(kDuplex)) {
    case 1:
      layout->duplexBinding = 0;
      // The codes cross over: setting 2 becomes binding 2, but setting 3 becomes 1, and one-sided
      // printing is 0.
      break;
    case 2:
      layout->duplexBinding = 2;
      break;
    case 3:
      layout->duplexBinding = 1;
      break;
    default:
      return -1;
  }
  // Nine setting values fold into four edges and 0 for none; a value above 8 or below 0 fails.
  switch (read.Num(kBindingEdge)) {
    case 0:
      layout->bindingEdge = 0;
      break;
    case 1:
    case 3:
      layout->bindingEdge = 1;
      break;
    case 2:
    case 7:
      layout->bindingEdge = 2;
      break;
    case 4:
    case 8:
      layout->bindingEdge = 4;
      break;
    case 5:
    case 6:
      layout->bindingEdge = 3;
      break;
    default:
      return -1;
  }
  // Posters and booklets take no binding. The reset follows the switches, so a bad setting still
  // fails the call, and precedes the binding values, so these become 0 too.
  if (whole) {
    layout->duplexBinding = 0;
    layout->bindingEdge = 0;
  }
  layout->bindingValues[0] = layout->bindingEdge ? Narrow(read.Num(kBindingFront)) : 0;
  layout->bindingValues[1] = layout->bindingEdge ? Narrow(read.Num(kBindingBack)) : 0;

  // The grid is derived from the N-up setting even for posters and
  // booklets, which then place one page per sheet.
  const LONGLONG nup = read.Num(kNup);
  if (!NupOf(nup, &layout->nupColumns, &layout->nupRows)) return -1;
  layout->nupGrid = static_cast<WORD>(nup);
  layout->nupRotated = nup == 2 || nup == 8 || nup == 32;
  // A layout orientation of 0 means that the page orientation applies.
  LONGLONG orientation = read.Num(kLayoutOrientation);
  if (orientation == 0) orientation = read.Num(kOrientation);
  if (orientation != 1 && orientation != 2) return -1;
  layout->landscape = orientation == 2;
  // 2-up of portrait pages needs a landscape sheet and 2-up of landscape pages a portrait one;
  // 4-up keeps the orientation of its pages.
  layout->sheetLandscape = layout->nupRotated ? !layout->landscape : layout->landscape;
  if (whole) {
    // Only order and count are reset; columns, rows and the turn stay as derived above.
    layout->nupOrder = 0;
    layout->nupGrid = 1;
  } else {
    const LONGLONG order = read.Num(kNupOrder);
    if (order < 0 || order > 6) return -1;
    layout->nupOrder = static_cast<DWORD>(order);
  }

  // Zoom needs one page per sheet. nupGrid is also 1 for posters and booklets by now, so this test
  // has to follow the block above.
  layout->zoomOn = layout->nupGrid == 1 && read.Num(kZoomOn) != 0;
  // With zoom off the stored percentage is not read, so an odd value there cannot fail the job.
  // With zoom on, 25 and 400 are the inclusive limits.
  const LONGLONG zoom = layout->zoomOn ? read.Num(kZoomPercent) : 100;
  if (zoom < 25 || zoom > 400) return -1;
  layout->zoomPercent = static_cast<WORD>(zoom);
  // Zoom and fit-to-page exclude each other, and zoom wins.
  layout->fitToPage = layout->zoomOn ? 0 : read.Num(kFitToPage) != 0;

  layout->bookletOptionOn = js->booklet && read.Num(kBookletOptionOn) != 0;
  layout->bookletOptionFlag = layout->bookletOptionOn ? read.Num(kBookletOptionFlag) != 0 : 0;
  layout->bookletOptionValue = layout->bookletOptionOn ? Narrow(read.Num(kBookletOptionValue)) : 0;
  layout->bookletBinding = 0;
  if (js->booklet) {
    // The codes are moved up by one so that 0 is left to mean no booklet.
    switch (read.Num(kBookletBinding)) {
      case 0:
        layout->bookletBinding = 1;
        break;
      case 1:
        layout->bookletBinding = 2;
        break;
      default:
        return -1;
    }
  }
  if (js->poster) {
    // The counts are checked again since js comes from the caller; the reader itself admits 2 to
    // 4.
    if (js->posterColumns < 2 || js->posterColumns > 4 || js->posterRows < 2 || js->posterRows > 4)
      return -1;
    layout->posterColumns = js->posterColumns;
    layout->posterRows = js->posterRows;
  } else {
    layout->posterColumns = 1;
    layout->posterRows = 1;
  }
  const LONGLONG start = read.Num(kNupStart);
  // An unusable start position or shift mode falls back to 0 instead of failing the call.
  layout->nupStart = !js->poster && start >= 1 && start <= 4 ? static_cast<DWORD>(start) : 0;
  const LONGLONG shift = read.Num(kShiftMode);
  layout->shiftMode = shift == 1 || shift == 2 ? static_cast<DWORD>(shift) : 0;
  // Shift distances are taken in mode 1 only; mode 2 is kept with both distances at 0.
  layout->shiftValues[0] = layout->shiftMode == 1 ? Narrow(read.Num(kShiftX)) : 0;
  layout->shiftValues[1] = layout->shiftMode == 1 ? Narrow(read.Num(kShiftY)) : 0;
  return 0;
}

// Needs pdev->job and pdev->paper filled, and the user margin paper and values already in the
// layout. The geometry is written before the orientation is checked, so it is changed even when
// that check fails.
int job_ComputePageLayout(Pdev* pdev, SettingsBuffer* buffer, PageLayout* layout,
                          DWORD* pageLandscape, DWORD* noXlMediaCode) {
  if (!pdev || !buffer || !layout || !pageLandscape || !noXlMediaCode) return -1;
  PaperGeometry& g = layout->page;
  g.paperCode = static_cast<SHORT>(layout->userMarginPaper);
  ConvertPaper(pdev->paper, &g);
  // Swapped before centring, so that the offsets belong to the turned page: 2100 by 2970 becomes
  // 2970 by 2100.
  if (pdev->paper.landscape) {
    std::swap(g.width, g.length);
    std::swap(g.printableWidth, g.printableLength);
  }
  CenterPrintable(&g);
  g.duplexable = 1;
  *noXlMediaCode = pdev->paper.record && !gfx_PaperHasXlMediaCode(pdev->paper.record) ? 1 : 0;

  const SettingReader read{buffer, nullptr};
  const LONGLONG orientation = read.Num(kOrientation);
  if (orientation != 1 && orientation != 2) return -1;
  *pageLandscape = orientation == 2;

  if (pdev->job.edgeToEdge) EdgeToEdge(&g);
  g.marginLeft = g.offsetX;
  g.marginTop = g.offsetY;
  // Right and bottom take what remains, so margins and printable size add up to the paper exactly.
  // With 2100, 2015 and an offset of 43, the right margin is 42.
  g.marginRight = static_cast<SHORT>(g.width - g.printableWidth - g.offsetX);
  g.marginBottom = static_cast<SHORT>(g.length - g.offsetY - g.printableLength);
  if (pdev->job.userMargins) {
    const SHORT* m = layout->userMarginValues;
    // Margins that leave no room on the paper are ignored.
    if (m[0] + m[1] < g.width && m[2] + m[3] < g.length) {
      g.marginLeft = m[0];
      g.marginRight = m[1];
      g.marginTop = m[2];
      g.marginBottom = m[3];
    }
  }
  return 0;
}

int job_ComputeSheetLayout(Pdev* pdev, SettingsBuffer* buffer, PaperGeometry* sheet) {
  if (!pdev || !buffer || !sheet) return -1;
  const SettingReader read{buffer, nullptr};
  sheet->paperCode = Narrow(read.Num(kOutputPaper));
  ConvertPaper(pdev->outputPaper, sheet);
  CenterPrintable(sheet);
  // A paper whose record says nothing about fitting is printed on both
  // sides like the page paper.
  sheet->duplexable = 1;

  BYTE mode = 0;
  const NumberPair* upper = nullptr;
  const NumberPair* lower = nullptr;
  if (pdev->outputPaper.record &&
      gfx_GetPaperFitBounds(pdev->outputPaper.record, &mode, &upper, &lower) == 0) {
    // Mode 0 rules out two sides and mode 2 allows them within inclusive limits, a for the width
    // and b for the length. If either limit pair is missing in mode 2, the sheet counts as
    // one-sided.
    if (mode == 0) {
      sheet->duplexable = 0;
    } else if (mode == 2) {
      sheet->duplexable = upper && lower && sheet->width >= lower->a && sheet->width <= upper->a &&
                          sheet->length >= lower->b && sheet->length <= upper->b;
    } else {
      sheet->duplexable = 1;
    }
  }
  if (pdev->job.edgeToEdge) EdgeToEdge(sheet);
  sheet->marginLeft = sheet->offsetX;
  sheet->marginRight = sheet->offsetX;
  sheet->marginTop = sheet->offsetY;
  sheet->marginBottom = sheet->offsetY;
  return 0;
}

int job_PrepareJobSettings(Pdev* pdev, SettingsBuffer* buffer, PrinterData* printerData) {
  if (!pdev || !buffer) return -1;
  // Comes first because everything below reads the same buffer and must see the overrides. A later
  // failure does not take them back here; that is left to job_RestoreExtensionOverrides.
  int result = job_ApplyExtensionOverrides(buffer, &pdev->extension);
  if (result != 0) return -1;
  if (job_ReadJobSettings(&pdev->job, job_ClampXlClass(pdev), buffer, printerData,
                          pdev->featureWords) != 0) {
    return -1;
  }
  const SettingReader read{buffer, printerData};
  LONGLONG resolution = read.Num(kResolution);
  // An unreadable resolution reads as 0 and becomes 600 as well. One setting serves both axes.
  if (resolution <= 0) resolution = 600;
  pdev->layout.resolutionX = static_cast<WORD>(resolution);
  pdev->layout.resolutionY = static_cast<WORD>(resolution);
  if (job_ComputePageLayout(pdev, buffer, &pdev->layout, &pdev->layout.pageLandscape,
                            &pdev->state.noXlMediaCode) != 0 ||
      job_ComputeSheetLayout(pdev, buffer, &pdev->layout.sheet) != 0) {
    return -1;
  }
  SHORT source = 7;
  // Source 7 is set again on failure, in case the call changed the variable before it gave up.
  if (job_ChooseMediaSource(pdev, buffer, &source) != 0) source = 7;
  pdev->layout.sheetSource = source;
  // The job prints 1-sided when its tray holds a medium the duplex unit
  // does not take (the bypass tray's transparencies, labels, envelopes),
  // and its header and layout say so: the settings read from here on are
  // 1-sided.
  if (pdev->job.duplexSides == 2 && !job_TrayAllowsDuplex(pdev, nullptr, source)) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG sides = 0;
    // Read first to learn the stored type and size, which the write below has to pass on
    // unchanged.
    if (dm_GetValue(kDuplex, buffer, printerData, &type, &size, &sides) != DMA_STATUS_OK) return -1;
    sides = 1;
    if (dm_SetValue(kDuplex, buffer, printerData, type, size, &sides) != DMA_STATUS_OK) return -1;
    // Kept in step with the buffer, because the job settings were read before the change. The
    // layout read next sees duplex 1 and sets no duplex binding.
    pdev->job.duplexSides = 1;
  }
  if (job_ReadLayoutSettings(&pdev->layout, &pdev->job, buffer) != 0) return -1;
  JobState& s = pdev->state;
  // Counting starts anew only after every step has succeeded; an earlier return leaves the old
  // counters.
  s.sheetsDone = s.sidesDone = s.logicalPages = s.cellsOnSide = s.sideOfSheet = 0;
  s.firstStoredSide = s.storedSides = 0;
  return 0;
}
