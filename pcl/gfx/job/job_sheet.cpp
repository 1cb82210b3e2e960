/*
 * Takes a job through its sheet sides and keeps the progress counters in pdev->state.
 * job_StartSheet settles colour class, tray and paper, switches recording on where the settings
 * ask for it and begins the page; job_StartLogicalPage then places one cell on the side.
 * job_FinishLogicalPage counts the cell and calls job_EndSheet once the side is full, which draws
 * marks and frames, ends the page, passes a recorded side on to the store and advances the
 * counters. JOB_SHEET_OPEN and JOB_PAGE_OPEN guard the order: a sheet cannot start while either is
 * set, nor end while a page is open. Blank sides share the helper that begins a page from a tray.
 */
#include "job/job_sheet.h"

#include "ddmid.h"
#include "job/frm_lines.h"
#include "front/gfx_ddd.h"
#include "job/imp_matrix.h"
#include "job/job_booklet.h"
#include "job/job_frame.h"
#include "job/job_read.h"
#include "job/job_rules.h"
#include "job/job_store.h"
#include "front/pdev.h"
#include "xl/xl_matrix.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

#include <cstring>

namespace {

// The duplex check looks up no tray record for this value and goes by the paper instead;
// job_StartSheet falls back to it when no source can be chosen.
constexpr SHORT kAutoSource = 7;
constexpr int kFeatureSourceFromDevmode = 4;
// Class words from which a blank side is ended with its own comment.
constexpr DWORD kClassWithBlankComment = 0x1020000;

SettingReader Reader(Pdev* pdev) { return SettingReader{&pdev->settings, pdev->printerBlock}; }

// True only when all bits of `flags` are set, so a combined mask asks for several states at once.
bool Has(const Pdev* pdev, LONG flags) { return (pdev->state.jobFlags & flags) == flags; }

// The record of a pseudo-DDMID (tray, bin, value information) for a value;
// the caller frees it.
DescriptionRecord* FindRecord(Pdev* pdev, WORD ddmid, LONGLONG value) {
  if (!pdev->model) return nullptr;
  // Only the low 16 bits select the record: a SHORT of -1, widened on the way in, is looked up as
  // 0xFFFF.
  const ULONGLONG slot = static_cast<ULONGLONG>(value) & 0xFFFF;
  WORD kind = 0;
  DescriptionRecord* record = nullptr;
  if (ddd_FindSettingRecord(0, pdev->model, pdev->companion, ddmid, &slot, &kind, &record) !=
      DDD_OK)
    return nullptr;
  return record;
}

// A duplex flag that could be read and says no; a missing record or flag
// counts as allowed.
bool FlagSaysNo(Pdev* pdev, WORD ddmid, LONGLONG value) {
  DescriptionRecord* record = FindRecord(pdev, ddmid, value);
  if (!record) return false;
  BYTE flag = 1;
  const bool no = gfx_GetPaperTableDuplexFlag(record, &flag) == DDD_OK && flag == 0;
  ddd_FreeRecord(&record, -1);
  return no;
}

// Counts one side as done, printed or skipped. With duplexSides 2, sideOfSheet goes 0, 1 and back
// to 0, and sheetsDone rises on the wrap; with 0 or 1 each side completes a sheet.
void AdvanceSide(Pdev* pdev) {
  JobState& s = pdev->state;
  s.cellsOnSide = 0;
  ++s.sidesDone;
  ++s.sideOfSheet;
  if (s.sideOfSheet >= static_cast<WORD>(pdev->job.duplexSides > 0 ? pdev->job.duplexSides : 1)) {
    ++s.sheetsDone;
    s.sideOfSheet = 0;
  }
  // The overlay mark belongs to one side; left set, it would make job_EndSheet frame one cell too
  // few on the next.
  s.overlayOnPage = 0;
}

// Papers that differ only in printable area, offsets, margins or the duplexable flag count as the
// same and cause no change of media.
bool SamePaper(const PaperGeometry& a, const PaperGeometry& b) {
  return a.paperCode == b.paperCode && a.width == b.width && a.length == b.length;
}

// BeginPage of a side from a tray with the sheet's media size.
int BeginFromTray(Pdev* pdev, BYTE classByte, SHORT tray) {
  // The source lookup also sets state.lastSource, which a recorded page begin stores, so it has to
  // run before job_BeginPageOrRecord.
  WORD source = 0, size = 0;
  FLOAT width = 0, length = 0;
  if (job_MediaSourceCode(pdev, tray, &source) != 0 ||
      job_MediaSizeOf(pdev, &pdev->layout.sheet, &size, &width, &length) != 0) {
    return -1;
  }
  return job_BeginPageOrRecord(pdev, classByte, source, size, width, length);
}

// The blank sheets asked for before the sheet about to begin.
int EmitInsertedSheets(Pdev* pdev) {
  JobSettings& js = pdev->job;
  for (WORD& entry : js.insertBefore) {
    // Entries are sheet numbers counted from 1, with 0 for an unused slot: an entry of 3 is due
    // when sheetsDone is 2. Two equal entries give two inserted sheets.
    if (entry == 0 || entry != pdev->state.sheetsDone + 1) continue;
    job_ResetWriterState(pdev, 1);
    if (job_EmitEmptySheet(pdev, js.insertSheetTray) != 0) return -1;
    if (job_NeedsBlankBack(pdev, 2) && job_EmitEmptySheet(pdev, js.coverTray) != 0) return -1;
    // sheetsDone stays the same for the back side of a duplex sheet, so an entry left in place
    // would insert its sheet again there.
    entry = 0;
  }
  return 0;
}

}  // namespace

// A forced colour mode decides the byte alone. Otherwise the page class does, and class 0, not
// decided yet, counts as 1; a side held back for its class gets its final byte from job_SideClass
// at replay. beginClass travels with a recorded page begin.
int job_SheetClass(Pdev* pdev, BYTE* classByte) {
  if (!pdev || !classByte) return -1;
  pdev->state.beginClass = 2;
  switch (pdev->job.colorMode) {
    case JOB_COLOR_COLOR:
      *classByte = 2;
      return 0;
    case JOB_COLOR_MONO:
      *classByte = 1;
      return 0;
    default:
      break;
  }
  switch (pdev->state.pageColorClass) {
    case 0:
    case 1:
      *classByte = 1;
      return 0;
    case 2:
      *classByte = 2;
      return 0;
    default:
      return -1;
  }
}

// Byte 3 makes job_BeginPageWithComment write no QVPC comment for a blank side of a forced colour
// mode; in automatic mode the blank side is announced like a class 1 page.
int job_EmptySheetClass(Pdev* pdev, BYTE* classByte) {
  if (!pdev || !classByte) return -1;
  *classByte = pdev->job.colorMode != JOB_COLOR_AUTO ? 3 : 1;
  return 0;
}

int job_SetPageClass(Pdev* pdev, LONG pageClass) {
  if (!pdev || pageClass < 0 || pageClass > 3) return -1;
  pdev->state.pageColorClass = pageClass;
  return 0;
}

// Answers 0 only while a sheet is open and its class is still 0. Without a Pdev or outside a sheet
// there is nothing to find out, so the answer is 1.
int job_PageClassKnown(Pdev* pdev) {
  if (!pdev) return 1;
  return Has(pdev, JOB_STARTED | JOB_OUTPUT_BEGUN | JOB_SHEET_OPEN) &&
                 pdev->state.pageColorClass == 0
             ? 0
             : 1;
}

// Looking at exact grey is worthwhile only while the class is open; once it is known, or with
// nearGray on, the answer is 0.
int job_ExactGrayTest(Pdev* pdev) {
  if (!pdev || job_PageClassKnown(pdev)) return 0;
  return pdev->job.nearGray ? 0 : 1;
}

// Only an undecided class turns into colour. A class of 1, which job_StartSheet sets for a
// monochrome job, stays 1 whatever is drawn.
int job_MarkPageColor(Pdev* pdev) {
  if (!pdev) return -1;
  if (pdev->state.pageColorClass == 0) pdev->state.pageColorClass = 2;
  return 0;
}

// Looks for a reason to refuse, in the order tray, paper, output bin; information that is missing
// does not refuse. A null `sheet` skips the paper test, and tray 0 skips both tray and paper,
// leaving just the bin.
int job_TrayAllowsDuplex(Pdev* pdev, const PaperGeometry* sheet, SHORT tray) {
  if (!pdev) return 0;
  if (tray == kAutoSource) {
    if (sheet && !sheet->duplexable) return 0;
  } else if (tray != 0) {
    if (FlagSaysNo(pdev, DDD_ID_SOURCE_TABLE, tray)) return 0;
    // For this tray the sheet's own flag and the paper type set for the bypass count as well,
    // since the tray record alone says nothing about what lies in it.
    if (tray == 4) {
      if (sheet && !sheet->duplexable) return 0;
      DescriptionRecord* info =
          FindRecord(pdev, DDD_ID_VALUE_INFO, Reader(pdev).Num(DDMID_BYPASS_PAPER_TYPE));
      if (info) {
        BYTE flag = 1;
        const bool no = ddd_GetKind19Flag(info, &flag) == DDD_OK && flag == 0;
        ddd_FreeRecord(&info, -1);
        if (no) return 0;
      }
    }
  }
  const LONGLONG bin = Reader(pdev).Num(DDMID_OUTPUT_BIN);
  if (bin != 0 && FlagSaysNo(pdev, DDD_ID_BIN_TABLE, bin)) return 0;
  return 1;
}

// Kind 2 depends only on duplex and the cover tray. The other kinds need a sheet whose front is
// done (sideOfSheet 1), no booklet, and a tray and paper that can be printed on both sides.
int job_NeedsBlankBack(Pdev* pdev, int kind) {
  if (!pdev || pdev->job.duplexSides != 2) return 0;
  if (kind == 2) return job_TrayAllowsDuplex(pdev, &pdev->layout.sheet, pdev->job.coverTray);
  if (pdev->state.sideOfSheet != 1 || pdev->job.booklet ||
      !job_TrayAllowsDuplex(pdev, &pdev->layout.sheet, pdev->layout.sheetSource)) {
    return 0;
  }
  if (pdev->job.reverseOrder) return 1;
  // In normal order only the end of a copy asks for the side: three duplex sides replayed as
  // collated copies leave sideOfSheet at 1, and the blank fourth side lets the next copy start on
  // a new sheet.
  return kind == 1 && pdev->job.collateByReplay ? 1 : 0;
}

// Besides returning a value this changes the job: it may clear coverMode, set coverSimplex and
// store jobSource. It is therefore meant to be asked once for each side, in order of sidesDone.
int job_ChooseMediaSource(Pdev* pdev, SettingsBuffer* settings, SHORT* value) {
  if (!pdev || !settings || !value) return -1;
  const SettingReader read{settings, pdev->printerBlock};
  JobSettings& js = pdev->job;
  SHORT v = 0;
  // The feature decides which of the two source settings is read first; 15 in one and 258 in the
  // other refer to the other setting. In both branches cover mode 1 is dropped when the value
  // comes from DDMID_DEFAULT_SOURCE.
  if (job_HasFeature(pdev->featureWords, kFeatureSourceFromDevmode)) {
    v = static_cast<SHORT>(read.Num(DDMID_DEFAULT_SOURCE));
    if (v == 15) {
      v = static_cast<SHORT>(read.Num(DDMID_PAPER_SOURCE));
    } else if (js.coverMode == 1) {
      js.coverMode = 0;
    }
  } else {
    v = static_cast<SHORT>(read.Num(DDMID_PAPER_SOURCE));
    if (v == 258) {
      v = static_cast<SHORT>(read.Num(DDMID_DEFAULT_SOURCE));
      if (js.coverMode == 1) js.coverMode = 0;
    }
  }
  const WORD side = pdev->state.sidesDone;
  if (side == 0) {
    js.jobSource = v;
    // A cover tray that cannot feed duplex makes the cover one-sided, so that side 1 already comes
    // from the normal source.
    if (js.coverMode == 1 && !job_TrayAllowsDuplex(pdev, &pdev->layout.sheet, js.coverTray))
      js.coverSimplex = 1;
  }
  // Booklets and n-up jobs keep the source found for side 0, so a later change of the setting does
  // not reach them.
  if (js.booklet || pdev->layout.nupGrid > 1) v = js.jobSource;
  // The cover takes side 0, and side 1 too when duplex and not coverSimplex; the first side after
  // it clears coverMode. With cover tray 3 in a duplex job, sides 0 and 1 give 3 and side 2 gives
  // the normal source again.
  if (!js.booklet && js.coverMode == 1) {
    if (js.duplexSides != 2) {
      if (side == 0) {
        v = js.coverTray;
      } else {
        js.coverMode = 0;
      }
    } else if (side == 0) {
      v = js.coverTray;
    } else if (side == 1) {
      if (js.coverSimplex) {
        js.coverMode = 0;
      } else {
        v = js.coverTray;
      }
    } else {
      js.coverMode = 0;
    }
  }
  *value = v;
  return 0;
}

int job_MediaSourceCode(Pdev* pdev, SHORT value, WORD* code) {
  if (!pdev || !code) return -1;
  pdev->state.lastSource = value;
  DescriptionRecord* record = FindRecord(pdev, DDD_ID_SOURCE_TABLE, value);
  if (!record) return -1;
  const WORD status = gfx_GetTrayMediaSource(record, code);
  ddd_FreeRecord(&record, -1);
  return status == DDD_OK ? 0 : -1;
}

// Starts from a custom size and replaces it by a code only when the output paper's record has one
// and its smallest and largest sizes agree; width and length are then 0. Without a record, or
// without both sizes, the custom size stays.
int job_MediaSizeOf(Pdev* pdev, const PaperGeometry* sheet, WORD* code, FLOAT* width,
                    FLOAT* length) {
  if (!pdev || !sheet || !code || !width || !length) return -1;
  WORD result = kCustomMediaSize;
  FLOAT w = sheet->width, l = sheet->length;
  if (const DescriptionRecord* record = pdev->outputPaper.record) {
    const WORD paperCode = gfx_GetPaperXlMediaSize(record);
    const NumberPair* least = ddd_GetPaperSize(record);
    const NumberPair* most = ddd_GetPaperMaxSize(record);
    // A paper without a PCL XL size is sent as a custom size.
    const bool named = paperCode != kCustomMediaSize && paperCode != kNoXlMediaSize;
    if (least && most) {
      const bool fixed = least->a == most->a && least->b == most->b;
      if (fixed && named) {
        result = paperCode;
        w = 0;
        l = 0;
      } else if (!fixed && named) {
        // A paper with a code of its own but a range of sizes cannot be expressed by either form,
        // so the side is not begun.
        return -1;
      }
    }
  }
  *code = result;
  *width = w / 10.0f;
  *length = l / 10.0f;
  return 0;
}

// The low four bits of the class choose the comment: 1 writes QVPC 1, 2 writes QVPC 3, and other
// values write none. It has to be in the stream before the BeginPage it describes.
int job_BeginPageWithComment(Pdev* pdev, BYTE classByte, WORD sourceCode, WORD sizeCode,
                             FLOAT width, FLOAT length) {
  if (!pdev) return -1;
  switch (classByte & 0x0F) {
    case 1:
      if (xl_CommentQvpc(pdev_Xl(pdev), 1) != 0) return -1;
      break;
    case 2:
      if (xl_CommentQvpc(pdev_Xl(pdev), 3) != 0) return -1;
      break;
    default:
      break;
  }
  XlPageSetup setup{};
  setup.orientation = xl::ePortraitOrientation;
  setup.mediaSource = sourceCode;
  // For a custom size the size attribute is left out and the width and length carry it in
  // millimetres: a sheet of 2100 by 2970 tenths arrives here as 210 by 297.
  setup.mediaSize = sizeCode == kCustomMediaSize ? kXlOmit : sizeCode;
  setup.customWidth = width;
  setup.customHeight = length;
  setup.customUnits = xl::eMillimeter;
  setup.mediaType = "";
  setup.mediaDestination = kXlOmit;
  setup.simplexPageMode = kXlOmit;
  setup.duplexPageMode = kXlOmit;
  setup.duplexPageSide = kXlOmit;
  if (xl_BeginPage(pdev_Xl(pdev), &setup) != 0) return -1;
  // The printer starts every page with a fresh graphics state.
  xl_WriterBeginPage(pdev->writer);
  return 0;
}

// Refused while a page is open, since cells already placed depend on the old layout.
// JOB_LAYOUT_CHANGED is not cleared here but when the logical page is finished.
int job_RecomputeLayoutIfChanged(Pdev* pdev) {
  if (!pdev || Has(pdev, JOB_PAGE_OPEN)) return -1;
  if (!Has(pdev, JOB_LAYOUT_CHANGED)) return 0;
  if (job_ComputePageLayout(pdev, &pdev->settings, &pdev->layout, &pdev->layout.pageLandscape,
                            &pdev->state.noXlMediaCode) != 0) {
    return -1;
  }
  // job_StartSheet copies the page paper to the sheet only when the page paper has an XL media
  // code; for the others the sheet is computed here from the output paper.
  if (pdev->state.noXlMediaCode && pdev->job.followPagePaper) {
    return job_ComputeSheetLayout(pdev, &pdev->settings, &pdev->layout.sheet);
  }
  return 0;
}

int job_StartSheet(Pdev* pdev) {
  if (!pdev || (pdev->state.jobFlags & (JOB_SHEET_OPEN | JOB_PAGE_OPEN)) ||
      pdev->state.sidesDone == 0xFFFF)
    return -1;
  JobSettings& js = pdev->job;
  PageLayout& layout = pdev->layout;
  // While sides are kept for replay, a sheet inserted here would go out
  // ahead of every replayed side: it goes into the recording of the side
  // it precedes instead, and is replayed in its place.
  const bool insertInRecording = js.replayPages && !js.booklet && !js.poster;
  if (js.insertSheets && !insertInRecording && EmitInsertedSheets(pdev) != 0) return -1;

  // Set after the inserted sheets, because job_EmitEmptySheet clears the flag when it is done.
  pdev->state.jobFlags |= JOB_SHEET_OPEN;
  if (pdev->extension.colorClassOn) {
    if (job_SetPageClass(pdev, pdev->extension.colorClass) != 0) return -1;
  } else {
    // The colour modes and page classes share their numbers: automatic 0 is also the undecided
    // class, 1 is monochrome and 2 is colour.
    pdev->state.pageColorClass = js.colorMode;
  }
  job_ResetWriterState(pdev, js.resetStateEachSheet);

  if (pdev->state.cellsOnSide != 0) return -1;
  bool mediaChange = false;
  SHORT source = layout.sheetSource;
  if (js.perPageSource || js.coverMode == 1) {
    if (job_ChooseMediaSource(pdev, &pdev->settings, &source) != 0) source = kAutoSource;
    mediaChange = source != layout.sheetSource;
  }
  const bool paperChange = js.followPagePaper && !SamePaper(layout.page, layout.sheet);
  // Under automatic selection the source value stays the same even if another paper means another
  // tray, so the paper change itself has to count as a change of media.
  if (paperChange && source == kAutoSource) mediaChange = true;
  // The blank back side completes the sheet that is already in the
  // printer: it is asked for from that sheet's tray and with its paper,
  // before the new ones are taken.
  if (mediaChange && job_EmitBlankBackSide(pdev, job_NeedsBlankBack(pdev, 0)) != 0) return -1;
  layout.sheetSource = source;
  if (paperChange && pdev->state.noXlMediaCode == 0) layout.sheet = layout.page;

  // Recording has to be on before the comment and the BeginPage below, so that both end up in this
  // side and not ahead of it.
  if (job_RecordSheetSide(pdev) != 0) return -1;
  if (js.insertSheets && insertInRecording) {
    // Written as they are, not as page records of the side.
    const LONG flags = pdev->state.recordFlags;
    pdev->state.recordFlags &= ~REC_BEGIN;
    const int inserted = EmitInsertedSheets(pdev);
    pdev->state.recordFlags = flags;
    // The inserted sheets cleared the flag, and without it job_SetPageMatrixRecorded would write
    // no matrix for the side now starting.
    pdev->state.jobFlags |= JOB_SHEET_OPEN;
    if (inserted != 0) return -1;
  }
  if (js.informOrientation && xl_Comment(pdev_Xl(pdev), "InformOrientation") != 0) return -1;
  BYTE classByte = 0;
  if (job_SheetClass(pdev, &classByte) != 0) return -1;
  return BeginFromTray(pdev, classByte, layout.sheetSource);
}

int job_StartLogicalPage(Pdev* pdev) {
  if (!pdev || Has(pdev, JOB_PAGE_OPEN)) return -1;
  pdev->state.jobFlags |= JOB_PAGE_OPEN;
  // Remembered until the side ends, because the overlay takes up a cell in cellsOnSide although it
  // must get no n-up frame.
  if (job_IsOverlayDrawing(pdev)) pdev->state.overlayOnPage = 1;
  job_WriteTraceComment(pdev, JOB_TRACE_START_PAGE);

  PageMatrix matrix;
  // While matrices are recorded, the cell's place is not fixed yet. The identity goes into the
  // record, and the replay multiplies it by the placement it is given, which leaves exactly that
  // placement.
  if ((pdev->state.recordFlags & (REC_OPEN | REC_SIDE | REC_MATRIX)) ==
      (REC_OPEN | REC_SIDE | REC_MATRIX)) {
    imp_Identity(&matrix);
  } else if (imp_CurrentCellMatrix(pdev, &matrix) != 0) {
    return -1;
  }
  if (job_SetPageMatrixRecorded(pdev, &matrix) != 0) return -1;
  const JobSettings& js = pdev->job;
  // A value of -1 in either setting means that no QVSR comment is written.
  if (js.qvsrA != -1 && js.qvsrB != -1 && xl_CommentQvsr(pdev_Xl(pdev), js.qvsrA, js.qvsrB) != 0)
    return -1;

  const PageLayout& layout = pdev->layout;
  const PaperGeometry& paper = layout.sheet.paperCode == 267 ? layout.page : layout.sheet;
  ImageRotationInput rotation{};
  rotation.orientation = static_cast<LONG>(layout.pageLandscape);
  rotation.paperCode = static_cast<WORD>(paper.paperCode);
  rotation.mediaSource = static_cast<WORD>(layout.sheetSource);
  rotation.feedOption = static_cast<WORD>(Reader(pdev).Num(DDMID_PAPER_FEED) & 0xFF);
  rotation.mode = 0;
  // A booklet is recorded with an n-up value of 1 but ends up with two pages side by side, so it
  // counts as 2-up for the rotation of images.
  rotation.nup = js.booklet ? 2 : js.nup;
  rotation.value = 0;
  rotation.finishing[0] = static_cast<WORD>(js.finishingPosition[0]);
  rotation.finishing[1] = static_cast<WORD>(js.finishingPosition[1]);
  pdev->state.rotateImages = static_cast<DWORD>(job_NeedsImageRotation(pdev, &rotation));
  return 0;
}

// Ends the current cell, and the side with it when the cell was the last. A side that is only
// partly filled stays open, so whoever ends the job or changes the layout has to call job_EndSheet
// for it.
int job_FinishLogicalPage(Pdev* pdev) {
  if (!pdev) return -1;
  // Page and side numbers are 16-bit: a job that would wrap them ends
  // here instead of numbering a page twice.
  if (pdev->state.logicalPages == 0xFFFF || pdev->state.sidesDone == 0xFFFF) return -1;
  if (!Has(pdev, JOB_PAGE_OPEN)) {
    // Nothing was drawn: a blank page, or nothing at all when those are
    // skipped.
    if (pdev->job.skipBlankPages) return 0;
    if (job_PreparePageForDrawing(pdev) != 0) return -1;
  }
  job_WriteTraceComment(pdev, JOB_TRACE_END_LOGICAL);
  pdev->state.jobFlags &= ~(JOB_PAGE_OPEN | JOB_LAYOUT_CHANGED);
  ++pdev->state.logicalPages;
  ++pdev->state.cellsOnSide;
  // With nup 4 the side ends when cellsOnSide reaches 4; a nup of 0 is taken as 1.
  if (pdev->state.cellsOnSide >= (pdev->job.nup ? pdev->job.nup : 1)) return job_EndSheet(pdev);
  return 0;
}

// Most failures are only noted in `result`, and the remaining steps still run, so that the page is
// ended and the counters move on. An open page or a failed mark matrix returns before anything is
// closed.
int job_EndSheet(Pdev* pdev) {
  if (!pdev || Has(pdev, JOB_PAGE_OPEN)) return -1;
  const JobSettings& js = pdev->job;
  int result = 0;
  if (js.poster && js.posterMarks) {
    // The marks belong to the sheet, not to the poster: their placement is
    // written as it is, so that every tile gets them at the same place.
    PageMatrix marks;
    if (imp_PosterMarkMatrix(pdev, &marks, 0, 0, static_cast<LONG>(pdev->layout.pageLandscape)) !=
        0)
      return -1;
    const LONG compare = xl_SetCtmValid(pdev->writer, 0);
    // Set directly and not through job_SetPageMatrixRecorded: as a record it would be multiplied
    // by each tile's placement at replay.
    const int set = xl_SetPageCtm(pdev->writer, &marks);
    xl_SetCtmValid(pdev->writer, compare);
    if (set != 0 || frm_DrawPosterMarks(pdev) != 0) result = -1;
  }
  if (Reader(pdev).Num(DDMID_NUP_FRAMES) != 0) {
    PageMatrix sheet;
    // An overlay is counted like a page: with 3 cells on the side and an overlay among them, 2
    // frames are drawn.
    const int cells = pdev->state.cellsOnSide - (pdev->state.overlayOnPage ? 1 : 0);
    if (imp_WholeSheetMatrix(pdev, &sheet) != 0 || job_SetPageMatrixRecorded(pdev, &sheet) != 0 ||
        frm_DrawNupFrames(pdev, cells) != 0) {
      result = -1;
    }
  }
  // A stored job ends its pages too: the printer keeps a complete job.
  if (job_EndPageOrRecord(pdev) != 0) result = -1;
  if (job_MarkSheetEndRecord(pdev) != 0) result = -1;
  job_WriteTraceComment(pdev, JOB_TRACE_END_PHYSICAL);
  if (pdev->state.recordFlags & REC_SIDE) {
    const WORD side = pdev->state.sidesDone;
    // Tested first, because these sides stay in the store until job_ReplayCopies plays them, even
    // for a booklet or a poster.
    if (js.replayPages) {
      if (job_EndSideIfRecording(pdev, side) != 0) result = -1;
    } else if (js.booklet) {
      if (job_EndRecordedSide(pdev, side) != 0) result = -1;
      const WORD first = pdev->state.firstStoredSide;
      // job_EndRecordedSide has already counted the side: a store that begins at side 0 and holds
      // 8 sides ends at side 7. A complete set is printed at once, and its store closed so that
      // the next side opens a new one.
      const WORD last = static_cast<WORD>(first + pdev->state.storedSides - 1);
      if (result == 0 && js.bookletSplit == 2 &&
          imp_BookletSetComplete(first, last, js.bookletSheetsPerSet, js.coverSimplex) == 1) {
        if (job_ReplayBooklet(pdev) != 0) result = -1;
        if (job_CloseStore(pdev) != 0) result = -1;
      }
    } else if (js.poster) {
      if (job_EndRecordedSide(pdev, side) != 0 || job_ReplayPosterTiles(pdev, side) != 0)
        result = -1;
      if (job_CloseStore(pdev) != 0) result = -1;
    } else if (js.colorMode != JOB_COLOR_AUTO) {
      // Only a side held back for its colour class may still be recording.
      result = -1;
    } else if (job_FlushColorSide(pdev) != 0) {
      result = -1;
    }
  }
  // Comes after the store calls, which use sidesDone as the number of the side just ended.
  AdvanceSide(pdev);
  pdev->state.jobFlags &= ~JOB_SHEET_OPEN;
  return result;
}

// Does nothing when the sheet is already complete. Otherwise the side is counted whether or not a
// blank page is sent, which keeps front and back numbering in step; reverse order sends it even
// without `emit`.
int job_EmitBlankBackSide(Pdev* pdev, int emit) {
  if (!pdev) return -1;
  if (pdev->state.sideOfSheet == 0) return 0;
  const JobSettings& js = pdev->job;
  if (js.replayPages) {
    if (!(pdev->state.recordFlags & REC_OPEN)) return -1;
    // The blank back needs a place of its own in the store, since recorded sides must have
    // consecutive numbers. With REC_KEEP alone its operators are stored as plain bytes, not as
    // records.
    if (job_RecordSide(pdev, pdev->state.sidesDone, pdev->state.pageColorClass, REC_KEEP) != 0)
      return -1;
  }
  int result = 0;
  if ((js.reverseOrder || emit) && job_EmitEmptySheet(pdev, pdev->layout.sheetSource) != 0)
    result = -1;
  job_WriteTraceComment(pdev, JOB_TRACE_SKIP_BACK);
  if (js.replayPages && job_EndRecordedSide(pdev, pdev->state.sidesDone) != 0) result = -1;
  AdvanceSide(pdev);
  return result;
}

// Sets and clears JOB_SHEET_OPEN itself and leaves the side and sheet counters alone: a caller
// that wants the side counted has to advance them, as job_EmitBlankBackSide does.
int job_EmitEmptySheet(Pdev* pdev, SHORT tray) {
  if (!pdev) return -1;
  pdev->state.jobFlags |= JOB_SHEET_OPEN;
  const DWORD classWord = static_cast<DWORD>(Reader(pdev).Num(DDMID_XL_CLASS));
  BYTE classByte = 0;
  job_EmptySheetClass(pdev, &classByte);
  pdev->state.beginClass = classWord < kClassWithBlankComment ? 1 : 0;
  int result = BeginFromTray(pdev, classByte, tray);
  PageMatrix identity;
  imp_Identity(&identity);
  if (result == 0) result = job_SetPageMatrixRecorded(pdev, &identity);
  if (result == 0) {
    if (classWord >= kClassWithBlankComment) {
      // This path ends the page itself instead of going through job_EndPageOrRecord, so it also
      // has to pop the graphics state that a recorded page begin pushed.
      if (pdev->pageGsOpen) {
        result = xl_PopGS(pdev_Xl(pdev));
        pdev->pageGsOpen = 0;
      }
      if (result == 0)
        result = xl_CommentQvcc(pdev_Xl(pdev)) == 0 && xl_EndPage(pdev_Xl(pdev), 0) == 0 ? 0 : -1;
    } else {
      result = job_EndPageOrRecord(pdev);
    }
  }
  if (result == 0) result = job_MarkSheetEndRecord(pdev);
  pdev->state.jobFlags &= ~JOB_SHEET_OPEN;
  return result;
}
