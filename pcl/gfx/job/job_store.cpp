/*
 * Keeps sheet sides in the output stream's page store and plays them back, for jobs whose order,
 * placement, copies or colour class is settled only after drawing. recordFlags holds the state:
 * job_OpenStore sets REC_OPEN, job_RecordSide adds REC_SIDE and the content bits,
 * job_EndRecordedSide returns to REC_OPEN and job_CloseStore to 0. The content bits choose which
 * page operators become records instead of plain stream bytes. job_ReplayRecordedPage copies the
 * bytes and turns the records back into operators, with the class, placement and tray known by
 * then. Sides are numbered without gaps from firstStoredSide, and storedSides counts those that
 * have ended.
 */
#include "job/job_store.h"

#include "job/imp_matrix.h"
#include "job/job_booklet.h"
#include "job/job_read.h"
#include "job/job_settings.h"
#include "job/job_sheet.h"
#include "xl/out_stream.h"
#include "front/pdev.h"
#include "xl/xl_encode.h"
#include "xl/xl_ops.h"

#include <cstring>
#include <vector>

namespace {

// What the page store keeps beside each recorded side.
struct SideInfo {
  PaperGeometry page;
  DWORD landscape;
  // Filled in when the side ends, because drawing may still change the class; page and landscape
  // are written as soon as recording starts.
  LONG colorClass;
};
// The store is opened with this size for each side and takes the struct as raw bytes: 32 of
// geometry and two fields of 4.
static_assert(sizeof(SideInfo) == 40);

// Step for a store that holds a single side and is closed after it; kGrowMany is for stores that
// collect the sides of a booklet or of a job to be replayed.
constexpr WORD kGrowOne = 1;
constexpr WORD kGrowMany = 80;
// Recorded bytes are copied back in chunks this large: each chunk is one
// read of the work file and, being larger than the stream's buffer, one
// write to the spooler (small chunks cost two system calls a kilobyte).
constexpr DWORD kReplayChunk = 64 * 1024;
// The bits job_RecordSide accepts and job_EndRecordedSide clears together. A booklet passes them
// all, so that its page operators are all kept as records.
constexpr LONG kContentBits = 0x3E;
// Sheets of a booklet are not flipped for their back sides.
constexpr int kFeatureBookletNoFlip = 10;
// Side numbers with this bit set mean "no page".
constexpr WORD kNoPageBit = 0x8000;

bool Begun(const Pdev* pdev) { return (pdev->state.jobFlags & JOB_OUTPUT_BEGUN) != 0; }

// Needs an open store, a side in progress and all of `bits`; with 0 it asks only whether a side is
// being recorded.
bool Recording(const Pdev* pdev, LONG bits) {
  return (pdev->state.recordFlags & (REC_OPEN | REC_SIDE | bits)) == (REC_OPEN | REC_SIDE | bits);
}

int GetInfo(Pdev* pdev, WORD side, SideInfo* info) {
  return out_GetSideInfo(pdev->xl.stream, side, sizeof *info, info);
}

// Opens the store unless it is open, then records the side.
int OpenAndRecord(Pdev* pdev, WORD side, WORD step, LONG bits) {
  if (!(pdev->state.recordFlags & REC_OPEN) && job_OpenStore(pdev, side, step) != 0) return -1;
  return job_RecordSide(pdev, side, pdev->state.pageColorClass, bits);
}

}  // namespace

int job_OpenStore(Pdev* pdev, WORD firstSide, WORD step) {
  // One store at a time: recordFlags must be back at 0, so an earlier store has to be closed
  // first.
  if (!pdev || !Begun(pdev) || pdev->state.recordFlags != 0) return -1;
  if (out_OpenPageStore(pdev->xl.stream, firstSide, sizeof(SideInfo), step) != 0) return -1;
  pdev->state.recordFlags = REC_OPEN;
  pdev->state.firstStoredSide = firstSide;
  pdev->state.storedSides = 0;
  return 0;
}

int job_RecordSide(Pdev* pdev, WORD side, LONG pageClass, LONG contentBits) {
  if (!pdev || pdev->state.recordFlags != REC_OPEN || contentBits == 0 ||
      (contentBits & ~kContentBits))
    return -1;
  // A side whose number reads as "no page" could never be replayed as
  // itself: the job ends here rather than lose or swap pages.
  if (side & kNoPageBit) return -1;
  pdev->state.recordFlags = contentBits | REC_OPEN | REC_SIDE;
  if (pageClass >= 0 && pageClass <= 2) pdev->state.pageColorClass = pageClass;
  // Only the next number in sequence is taken: with firstStoredSide 4 and 3 sides stored it is 7.
  // On failure the flags fall back to REC_OPEN, so the store can still be closed.
  if (side != pdev->state.firstStoredSide + pdev->state.storedSides ||
      out_BeginRecordPage(pdev->xl.stream, side) != 0) {
    pdev->state.recordFlags = REC_OPEN;
    return -1;
  }
  return pageClass >= 0 && pageClass <= 2 ? 0 : -1;
}

int job_PutSideGeometry(Pdev* pdev, const PaperGeometry* page, DWORD landscape, WORD side) {
  if (!pdev || !page) return -1;
  SideInfo info{};
  // Read first so that a colour class already stored is not lost; if there is nothing to read, the
  // zeroed record is used.
  GetInfo(pdev, side, &info);
  info.page = *page;
  info.landscape = landscape;
  return out_PutSideInfo(pdev->xl.stream, side, sizeof info, &info);
}

int job_GetSideGeometry(Pdev* pdev, PaperGeometry* page, DWORD* landscape, WORD side) {
  if (!pdev || !page || !landscape) return -1;
  SideInfo info{};
  if (GetInfo(pdev, side, &info) != 0) return -1;
  *page = info.page;
  *landscape = info.landscape;
  return 0;
}

int job_GetSideColor(Pdev* pdev, LONG* pageClass, WORD side) {
  if (!pdev || !pageClass) return -1;
  SideInfo info{};
  if (GetInfo(pdev, side, &info) != 0) return -1;
  *pageClass = info.colorClass;
  return 0;
}

// The flags and storedSides move on even when a write fails; otherwise REC_SIDE would stay set and
// job_CloseStore would refuse to close the store.
int job_EndRecordedSide(Pdev* pdev, WORD side) {
  if (!pdev || !(pdev->state.recordFlags & REC_SIDE)) return -1;
  SideInfo info{};
  // Brings back the geometry written at the start of the side, to which only the class is added.
  GetInfo(pdev, side, &info);
  info.colorClass = pdev->state.pageColorClass;
  int result = out_PutSideInfo(pdev->xl.stream, side, sizeof info, &info);
  if (out_EndRecordPage(pdev->xl.stream) != 0) result = -1;
  pdev->state.recordFlags &= ~(kContentBits | REC_SIDE);
  ++pdev->state.storedSides;
  return result;
}

int job_EndSideIfRecording(Pdev* pdev, WORD side) {
  if (!pdev) return -1;
  return (pdev->state.recordFlags & REC_SIDE) ? job_EndRecordedSide(pdev, side) : 0;
}

// Closing when nothing is open succeeds, so callers need not know whether a replay has already
// closed the store. A side still being recorded has to be ended first.
int job_CloseStore(Pdev* pdev) {
  if (!pdev) return -1;
  if (pdev->state.recordFlags == 0) return 0;
  if (pdev->state.recordFlags & REC_SIDE) return -1;
  const int result = out_ClosePageStore(pdev->xl.stream);
  pdev->state.recordFlags = 0;
  return result;
}

// Writes the BeginPage at once unless the current side records page begins. The record holds what
// the replay needs to begin the page later, including the sheet geometry; classByte is stored too,
// but the replay uses the byte its caller gives.
int job_BeginPageOrRecord(Pdev* pdev, BYTE classByte, WORD sourceCode, WORD sizeCode, FLOAT width,
                          FLOAT length) {
  if (!pdev || !Begun(pdev)) return -1;
  if (!Recording(pdev, REC_BEGIN))
    return job_BeginPageWithComment(pdev, classByte, sourceCode, sizeCode, width, length);
  PageBeginRecord record{};
  record.classByte = classByte;
  record.sourceCode = static_cast<BYTE>(sourceCode);
  record.sizeCode = static_cast<BYTE>(sizeCode);
  record.customWidth = width;
  record.customLength = length;
  std::memcpy(record.sheet, &pdev->layout.sheet, sizeof record.sheet);
  record.lastSource = static_cast<WORD>(pdev->state.lastSource);
  record.beginClass = pdev->state.beginClass;
  if (out_WriteStoreRecord(pdev->xl.stream, STORE_PAGE_BEGIN, sizeof record, &record) != 0)
    return -1;
  // What follows was written for a fresh page, as the replay begins one.
  xl_WriterBeginPage(pdev->writer);
  // Encloses the recorded drawing in a graphics state of its own; pageGsOpen tells whoever ends
  // the page that it still has to be popped.
  if (xl_PushGS(pdev_Xl(pdev)) != 0) return -1;
  pdev->pageGsOpen = 1;
  return 0;
}

int job_EndPageOrRecord(Pdev* pdev) {
  if (!pdev || !Begun(pdev)) return -1;
  const bool open = pdev->pageGsOpen != 0;
  pdev->pageGsOpen = 0;
  // Kept as a record without data, the page end can be left out at replay, so that another side
  // can be placed on the same page.
  if (Recording(pdev, REC_END)) {
    if (xl_PopGS(pdev_Xl(pdev)) != 0) return -1;
    return out_WriteStoreRecord(pdev->xl.stream, STORE_PAGE_END, 0, nullptr);
  }
  // The graphics state a recorded page begin pushed is closed before the
  // page ends, so that every page leaves the printer's state balanced.
  if (open && xl_PopGS(pdev_Xl(pdev)) != 0) return -1;
  return xl_EndPage(pdev_Xl(pdev), 0);
}

int job_MarkSheetEndRecord(Pdev* pdev) {
  if (!pdev || !Begun(pdev)) return -1;
  if (!Recording(pdev, REC_SHEET_END)) return 0;
  return out_WriteStoreRecord(pdev->xl.stream, STORE_SHEET_END, 0, nullptr);
}

// With no sheet open there is no page to place anything on, and the call succeeds without effect.
// A recorded matrix is stored as data, not as an operator, so that the replay can combine it with
// a placement.
int job_SetPageMatrixRecorded(Pdev* pdev, const PageMatrix* matrix) {
  if (!pdev || !matrix) return -1;
  if (!(pdev->state.jobFlags & JOB_SHEET_OPEN)) return 0;
  if (Recording(pdev, REC_MATRIX)) {
    if (out_WriteStoreRecord(pdev->xl.stream, STORE_PAGE_MATRIX, sizeof *matrix, matrix) != 0)
      return -1;
    return xl_CachePageCtm(pdev->writer, matrix);
  }
  return xl_SetPageCtm(pdev->writer, matrix);
}

// Decides by poster, booklet, automatic colour and replay, in that order, whether the side is
// recorded and which operators become records. A plain job matches none of them and goes straight
// to the printer. Runs before the side's BeginPage, which would otherwise miss the store.
int job_RecordSheetSide(Pdev* pdev) {
  if (!pdev) return -1;
  const JobSettings& js = pdev->job;
  const WORD side = pdev->state.sidesDone;
  int result = 0;
  if (js.poster) {
    if (js.booklet || js.nup != 1 || (pdev->state.recordFlags & REC_SIDE)) return -1;
    // With replayed pages the store stays open over many sides; otherwise each poster side has a
    // store to itself, closed in job_EndSheet once its tiles are out.
    if (js.replayPages) {
      result = OpenAndRecord(pdev, side, kGrowMany, REC_KEEP | REC_BEGIN | REC_MATRIX);
    } else {
      result = job_OpenStore(pdev, side, kGrowOne) == 0
                   ? job_RecordSide(pdev, side, pdev->state.pageColorClass,
                                    REC_KEEP | REC_BEGIN | REC_MATRIX)
                   : -1;
    }
  } else if (js.booklet) {
    if (js.nup != 1) return -1;
    if (!(pdev->state.recordFlags & REC_OPEN)) {
      if (job_OpenStore(pdev, side, kGrowMany) != 0) return -1;
      pdev->job.bookletFlip = job_HasFeature(pdev->featureWords, kFeatureBookletNoFlip) ? 0 : 1;
    }
    if (side != pdev->state.firstStoredSide + pdev->state.storedSides) return -1;
    result = job_RecordSide(pdev, side, pdev->state.pageColorClass, kContentBits);
  } else if (js.colorMode == JOB_COLOR_AUTO) {
    // Only the BeginPage has to be a record: its class byte depends on drawing that has not
    // happened yet, while the rest can be copied as it is. REC_KEEP stops
    // job_FlushPendingColorSide from sending a side that must wait for the replay.
    result = js.replayPages
                 ? OpenAndRecord(pdev, side, kGrowMany, REC_KEEP | REC_BEGIN)
                 : (job_OpenStore(pdev, side, kGrowOne) == 0
                        ? job_RecordSide(pdev, side, pdev->state.pageColorClass, REC_BEGIN)
                        : -1);
  } else if (js.replayPages) {
    if ((pdev->state.recordFlags & REC_OPEN) &&
        side != pdev->state.firstStoredSide + pdev->state.storedSides) {
      return -1;
    }
    // The class is already fixed here, so even the BeginPage is stored as plain bytes, and
    // REC_KEEP alone marks the side as recorded.
    result = OpenAndRecord(pdev, side, kGrowMany, REC_KEEP);
  } else {
    return 0;
  }
  if (result != 0) return -1;
  return job_PutSideGeometry(pdev, &pdev->layout.page, pdev->layout.pageLandscape, side);
}

// Finds the class for one side or for two that share a page; a number with its top bit set stands
// for no side. It also makes the result the current pageColorClass.
int job_SideClass(Pdev* pdev, BYTE* classByte, WORD side, WORD pairedSide, LONG colorMode) {
  if (!pdev || !classByte) return -1;
  const bool noSide = (side & 0x8000) != 0, noPair = (pairedSide & 0x8000) != 0;
  if (noSide && noPair) {
    *classByte = colorMode != 0 ? 3 : 1;
    pdev->state.pageColorClass = 1;
    return 0;
  }
  LONG a = 0, b = 0;
  if (!noSide && job_GetSideColor(pdev, &a, side) != 0) return -1;
  if (!noPair && job_GetSideColor(pdev, &b, pairedSide) != 0) return -1;
  // One colour side makes the whole page colour: classes 1 and 2 give 2, while 1 and 1 give 1.
  // With a single side its own class counts, and a class of 0 is sent as byte 1.
  LONG pageClass = noSide ? b : noPair ? a : (a == 2 || b == 2 ? 2 : 1);
  // In the colour and black-and-white modes a side is marked as every other
  // sheet of the mode is (job_SheetClass), so that the printer gets its
  // QVPC comment.
  if (colorMode != JOB_COLOR_AUTO) {
    *classByte = colorMode == JOB_COLOR_COLOR ? 2 : 1;
  } else if (pageClass == 0 || pageClass == 1) {
    *classByte = 1;
  } else if (pageClass == 2) {
    *classByte = 2;
  } else {
    return -1;
  }
  pdev->state.pageColorClass = pageClass;
  return 0;
}

// Alternates between runs of plain bytes and records until the end of the side, the only way to a
// result of 0. `mode` says which records become operators again; the others are checked and
// dropped. A sourceOverride other than -1 replaces the recorded tray code.
int job_ReplayRecordedPage(Pdev* pdev, WORD side, int mode, BYTE classByte,
                           const PageMatrix* placement, SHORT sourceOverride) {
  if (!pdev) return -1;
  OutputStream* stream = pdev->xl.stream;
  if (out_IsPageStoreUsable(stream) != 1 || out_OpenRecordedPage(stream, side) != 0) return -1;
  const LONG cacheWas = xl_SetCtmValid(pdev->writer, 0);
  int result = -1;
  std::vector<BYTE> chunkBlock(kReplayChunk);
  BYTE* const chunk = chunkBlock.data();
  for (;;) {
    const LONG n = out_ReadRecordedBytes(stream, kReplayChunk, chunk);
    if (n < 0) break;
    if (n > 0 && xl_WriteBytes(pdev_Xl(pdev), static_cast<DWORD>(n), chunk) != 0) break;
    // A full chunk may be followed by more of the same run, so reading goes on; a shorter one
    // means a record or the end comes next. A run of 150000 bytes is read as 65536, 65536 and
    // 18928.
    if (static_cast<DWORD>(n) == kReplayChunk) continue;
    StoreRecordHeader header{};
    const int next = out_NextStoreRecord(stream, &header);
    if (next == STORE_END_OF_SIDE) {
      result = 0;
      break;
    }
    if (next != 0) break;
    bool ok = true;
    switch (header.kind) {
      case STORE_PAGE_BEGIN: {
        PageBeginRecord record{};
        ok = header.size == sizeof record &&
             out_ReadStoreRecordData(stream, sizeof record, &record) == 0;
        if (ok && (mode & REPLAY_BEGIN)) {
          // The sheet, beginClass and lastSource return to what they were when the side was drawn,
          // because the job may have moved on to other paper since.
          std::memcpy(&pdev->layout.sheet, record.sheet, sizeof record.sheet);
          pdev->state.beginClass = record.beginClass;
          pdev->state.lastSource = static_cast<SHORT>(record.lastSource);
          const WORD source =
              sourceOverride != -1 ? static_cast<WORD>(sourceOverride) : record.sourceCode;
          ok = job_BeginPageWithComment(pdev, classByte, source, record.sizeCode,
                                        record.customWidth, record.customLength) == 0;
        }
        break;
      }
      case STORE_PAGE_END:
        ok = header.size == 0 && (!(mode & REPLAY_END) || xl_EndPage(pdev_Xl(pdev), 0) == 0);
        break;
      case STORE_SHEET_END:
        ok = header.size == 0;
        break;
      case STORE_PAGE_MATRIX: {
        PageMatrix m{};
        ok = header.size == sizeof m && out_ReadStoreRecordData(stream, sizeof m, &m) == 0;
        if (ok && (mode & REPLAY_MATRIX)) {
          PageMatrix p{1, 0, 0, 1, 0, 0};
          if (placement) p = *placement;
          // Applies the recorded matrix first and the placement second. With a placement that
          // halves and moves by 100, a recorded tx of 20 becomes 0.5 * 20 + 100 = 110.
          const PageMatrix r{p.a * m.a + p.c * m.b,          p.b * m.a + p.d * m.b,
                             p.a * m.c + p.c * m.d,          p.b * m.c + p.d * m.d,
                             p.a * m.tx + p.c * m.ty + p.tx, p.b * m.tx + p.d * m.ty + p.ty};
          ok = xl_SetPageCtm(pdev->writer, &r) == 0;
        }
        break;
      }
      // The length of an unknown record's data cannot be handled here, so the replay stops with a
      // failure instead of sending it on as page content.
      default:
        ok = false;
        break;
    }
    if (!ok) break;
  }
  // A side left half read must not block the next one.
  if (stream->cursor.state == CURSOR_READING) out_CursorEndRead(&stream->cursor, &stream->store);
  xl_SetCtmValid(pdev->writer, cacheWas);
  return result;
}

int job_ReplaySide(Pdev* pdev, WORD side, int mode, const PageMatrix* placement, WORD pairedSide,
                   LONG colorMode, SHORT sourceOverride) {
  if (!pdev || !Begun(pdev)) return -1;
  // With no store open there is nothing to play, which counts as success.
  if (pdev->state.recordFlags == 0) return 0;
  // A side cannot share a page with itself; equal numbers pass only when they stand for no page.
  if (side == pairedSide && !(side & 0x8000)) return -1;
  BYTE classByte = 0;
  if (job_SideClass(pdev, &classByte, side, pairedSide, colorMode) != 0) return -1;
  return job_ReplayRecordedPage(pdev, side, mode, classByte, placement, sourceOverride);
}

int job_ReplayAllSides(Pdev* pdev) {
  if (!pdev) return -1;
  const WORD first = pdev->state.firstStoredSide, count = pdev->state.storedSides;
  int result = 0;
  for (WORD i = 0; i < count; ++i) {
    // In reverse order a store that begins at 4 and holds 3 sides is played as 6, 5, 4. A side
    // that fails is noted, and the rest are still played.
    const WORD side = static_cast<WORD>(pdev->job.reverseOrder ? first + count - 1 - i : first + i);
    if (pdev->job.poster) {
      if (job_ReplayPosterTiles(pdev, side) != 0) result = -1;
    } else if (job_ReplaySide(pdev, side, REPLAY_BEGIN, nullptr, kNoSide, pdev->job.colorMode,
                              -1) != 0) {
      result = -1;
    }
  }
  return result;
}

// Plays the whole store once, or once for each copy when copies are collated by replay, and adds
// the blank cover and end sheets to every pass. The store stays open for the caller to close.
int job_ReplayCopies(Pdev* pdev) {
  if (!pdev || pdev->state.recordFlags == 0) return -1;
  const JobSettings& js = pdev->job;
  const int copies = js.collateByReplay && js.copies > 1 ? js.copies : 1;
  const LONG cacheWas = xl_SetCtmValid(pdev->writer, 0);
  int result = 0;
  for (int copy = 0; copy < copies; ++copy) {
    // Between copies a sheet with only its front printed is completed, so that the next copy does
    // not begin on its back.
    if (copy > 0 && job_NeedsBlankBack(pdev, 1) && job_EmitBlankBackSide(pdev, 1) != 0) result = -1;
    // In reverse order the end sheet leads each copy and the cover comes after the recorded sides;
    // in normal order it is the other way round.
    if (js.reverseOrder && js.endSheet) {
      job_ResetWriterState(pdev, 1);
      if (job_EmitEmptySheet(pdev, js.endSheetTray) != 0) result = -1;
      if (job_NeedsBlankBack(pdev, 2) && job_EmitEmptySheet(pdev, js.coverTray) != 0) result = -1;
    } else if (!js.reverseOrder && js.coverMode == 2) {
      if (job_EmitEmptySheet(pdev, js.coverTray) != 0) result = -1;
      if (job_NeedsBlankBack(pdev, 2) && job_EmitEmptySheet(pdev, js.coverTray) != 0) result = -1;
    }
    if (js.booklet ? job_ReplayBooklet(pdev) != 0 : job_ReplayAllSides(pdev) != 0) result = -1;
    if (js.reverseOrder && js.coverMode == 2) {
      if (job_EmitEmptySheet(pdev, js.coverTray) != 0) result = -1;
      // The printer's own class decides, not the one the stream is written
      // for (which is never below 2.0).
      if (job_XlClassWord(pdev) < 0x1010903 && job_NeedsBlankBack(pdev, 2) &&
          job_EmitEmptySheet(pdev, js.coverTray) != 0) {
        result = -1;
      }
    } else if (!js.reverseOrder && js.endSheet) {
      job_ResetWriterState(pdev, 1);
      if (job_EmitEmptySheet(pdev, js.endSheetTray) != 0) result = -1;
    }
  }
  xl_SetCtmValid(pdev->writer, cacheWas);
  return result;
}

// For a store that holds just the current side: the side is ended, played with the class it has
// now, and the store closed even if the replay failed, so that the next side can open its own.
int job_FlushColorSide(Pdev* pdev) {
  if (!pdev || pdev->state.storedSides != 0) return -1;
  const WORD side = pdev->state.sidesDone;
  int result = job_EndRecordedSide(pdev, side);
  if (result == 0)
    result = job_ReplaySide(pdev, side, REPLAY_BEGIN, nullptr, kNoSide, JOB_COLOR_AUTO, -1);
  if (job_CloseStore(pdev) != 0) result = -1;
  return result;
}

// Sends a held side as soon as its class is known, in the middle of drawing; what follows then
// goes straight to the printer. It needs an open page, and leaves alone sides marked REC_KEEP or
// still of class 0. pageGsOpen stays set, so the later page end pops the state pushed in the
// recording.
int job_FlushPendingColorSide(Pdev* pdev) {
  if (!pdev) return -1;
  const LONG open = JOB_STARTED | JOB_OUTPUT_BEGUN | JOB_SHEET_OPEN | JOB_PAGE_OPEN;
  if ((pdev->state.jobFlags & open) != open) return -1;
  if (Recording(pdev, 0) && !(pdev->state.recordFlags & REC_KEEP) &&
      pdev->state.pageColorClass != 0) {
    return job_FlushColorSide(pdev);
  }
  return 0;
}
