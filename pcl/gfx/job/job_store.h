// Recording sheet sides into the output stream's page store and replaying
// them: the automatic colour mode records each side until its colour class
// is known, copies and reverse order replay recorded sides. While a side
// is recorded, page begins, page ends, sheet ends and page transformations
// may be written as records that the replay rewrites.
// Results are 0 for success and -1 for failure unless stated.
#pragma once

#include <platform/win32.h>

#include "xl/xl_matrix.h"

struct Pdev;
struct PaperGeometry;

// Bits of JobState::recordFlags.
inline constexpr LONG REC_OPEN = 0x8000;
inline constexpr LONG REC_SIDE = 0x1;
inline constexpr LONG REC_KEEP = 0x2;
inline constexpr LONG REC_BEGIN = 0x4;
inline constexpr LONG REC_END = 0x8;
inline constexpr LONG REC_SHEET_END = 0x10;
inline constexpr LONG REC_MATRIX = 0x20;

// Replay modes.
inline constexpr int REPLAY_BEGIN = 0x1;
inline constexpr int REPLAY_END = 0x2;
inline constexpr int REPLAY_MATRIX = 0x8;

// A side number meaning "no page".
inline constexpr WORD kNoSide = static_cast<WORD>(-100);

// Body of a page-begin record.
#pragma pack(push, 1)
struct PageBeginRecord {
  BYTE classByte;
  BYTE sourceCode;
  BYTE sizeCode;
  BYTE unused1;
  FLOAT customWidth;
  FLOAT customLength;
  BYTE sheet[32];  // the sheet PaperGeometry
  WORD lastSource;
  BYTE unused2[2];
  DWORD beginClass;
};
#pragma pack(pop)
static_assert(sizeof(PageBeginRecord) == 52);

int job_OpenStore(Pdev* pdev, WORD firstSide, WORD step);
int job_RecordSide(Pdev* pdev, WORD side, LONG pageClass, LONG contentBits);
int job_PutSideGeometry(Pdev* pdev, const PaperGeometry* page, DWORD landscape, WORD side);
int job_GetSideGeometry(Pdev* pdev, PaperGeometry* page, DWORD* landscape, WORD side);
int job_GetSideColor(Pdev* pdev, LONG* pageClass, WORD side);
int job_EndRecordedSide(Pdev* pdev, WORD side);
int job_EndSideIfRecording(Pdev* pdev, WORD side);
int job_CloseStore(Pdev* pdev);
int job_BeginPageOrRecord(Pdev* pdev, BYTE classByte, WORD sourceCode, WORD sizeCode, FLOAT width,
                          FLOAT length);
int job_EndPageOrRecord(Pdev* pdev);
int job_MarkSheetEndRecord(Pdev* pdev);
int job_SetPageMatrixRecorded(Pdev* pdev, const PageMatrix* matrix);
// Chooses and starts the recording of the side about to begin.
int job_RecordSheetSide(Pdev* pdev);
int job_ReplaySide(Pdev* pdev, WORD side, int mode, const PageMatrix* placement, WORD pairedSide,
                   LONG colorMode, SHORT sourceOverride);
int job_SideClass(Pdev* pdev, BYTE* classByte, WORD side, WORD pairedSide, LONG colorMode);
int job_ReplayRecordedPage(Pdev* pdev, WORD side, int mode, BYTE classByte,
                           const PageMatrix* placement, SHORT sourceOverride);
int job_ReplayAllSides(Pdev* pdev);
int job_ReplayCopies(Pdev* pdev);
int job_FlushColorSide(Pdev* pdev);
int job_FlushPendingColorSide(Pdev* pdev);
