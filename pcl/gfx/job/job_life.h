// The job's life inside the device context: the progress record
// (JobState) and the entry layer the driver's entry points call, from the
// document start to its end or abort. Every operation answers 0 for
// success and -1 for failure unless stated, and -1 at once without a Pdev.
// A failure on the page path marks the job failed; from then on every
// entry answers -1 and the spool job is closed as aborted.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

struct Pdev;

// Bits of JobState::jobFlags.
inline constexpr LONG JOB_STARTED = 0x1;
inline constexpr LONG JOB_OUTPUT_BEGUN = 0x2;
inline constexpr LONG JOB_SHEET_OPEN = 0x4;
inline constexpr LONG JOB_PAGE_OPEN = 0x8;
inline constexpr LONG JOB_LAYOUT_CHANGED = 0x40;
inline constexpr LONG JOB_FAILED = 0x8000;

struct JobState {
  LONG jobFlags;
  LONG recordFlags;
  LONG pageColorClass;
  WORD sheetsDone;
  WORD sidesDone;
  WORD logicalPages;
  WORD cellsOnSide;
  WORD sideOfSheet;
  WORD firstStoredSide;
  WORD storedSides;
  DWORD stampMode;
  DWORD jobTimer;
  DWORD jobInfoMarkMode;
  DWORD rotateImages;
  DWORD noXlMediaCode;
  SHORT lastSource;
  DWORD beginClass;
  DWORD overlayOnPage;
};

// What the application extension asked of the job (its escapes fill it).
struct AppExtensionState {
  LONG enabled;
  DWORD xlClass;
  DWORD extensionSetting;  // setting 4103
  LONG attributeFlag;      // description attribute 5 is 2
  // Overrides of settings 295, 264, 294, 321, 296 and 16; 0xFFFF none.
  WORD overrides[6];
  LONG forceMonochrome;  // setting 270 is forced to 0 while applied
  LONG applied;
  WORD saved[7];  // 295, 264, 294, 321, 296, 16, 270 before applying
  LONG colorClassOn;
  LONG colorClass;
};

// The PJL headers the user interface uploaded: `count` slots of `slotSize`
// bytes (each a u32 length and that many header bytes) and one u32 offset
// of the page-count padding per slot; `bytes` is the size of the block the
// slots and offsets live in, so that nothing outside it is ever touched.
struct PjlHeaderCopy {
  DWORD count;
  DWORD slotSize;
  BYTE* slots;
  DWORD* offsets;
  DWORD bytes;
};

// --- Entry layer --------------------------------------------------------
int job_StartDoc(Pdev* pdev, HANDLE spooler);
int job_OpenDocOutput(Pdev* pdev, LPCWSTR documentName, LPCWSTR secondName);
int job_SetJobId(Pdev* pdev, DWORD jobId);
int job_PreparePageForDrawing(Pdev* pdev);
int job_EnsurePageBegun(Pdev* pdev);
int job_BeginJobOutput(Pdev* pdev);
int job_EndLogicalPage(Pdev* pdev);
int job_EndDoc(Pdev* pdev);
int job_CloseDoc(Pdev* pdev);
// 1 when the job is started and its output has begun, else 0.
int job_IsPageStarted(Pdev* pdev);
int job_MarkLayoutChanged(Pdev* pdev, Pdev* oldPdev);
// Copies the direct-fax settings of the old buffer into the new one.
int job_CarryResetSettings(SettingsBuffer* newSettings, SettingsBuffer* oldSettings);
int job_InitExtensionState(Pdev* pdev);
int job_SetOverlayMode(Pdev* pdev, DWORD stampOn, DWORD jobInfoOn);
int job_IsStampDrawing(Pdev* pdev);
int job_IsOverlayDrawing(Pdev* pdev);
int job_IsStampTransparent(Pdev* pdev);
int job_CopyMatrix(const void* source, void* destination);
int job_ResetWriterState(Pdev* pdev, LONG resetCache);
// Marks the job failed, closes the spool job as aborted and releases the
// job objects; -1 when the job has already failed or is not started.
int job_AbortDoc(Pdev* pdev);
// Frees what a job holds, whatever state it is in: the page store with its
// work file, the job objects and the output stream; a spool job still
// attached is closed as aborted. For a document that ends abnormally (the
// abort form of the document end) and for a device context that goes away
// with a job still in it. Always 0.
int job_DiscardDoc(Pdev* pdev);
int job_ReleaseJobObjects(Pdev* pdev);
// Deletes the direct-fax temporary file (DDMID_FAX_TEMP_FILE), but only
// when it is one of this driver's own work files: the name comes from the document's
// settings, which an application can write, so any other file is left
// alone (and traced). 0, or -1 when a file of the driver's could not be
// deleted.
int job_DeleteFaxFile(Pdev* pdev);
// Keeps a copy of the uploaded PJL headers (the escape's block: u32 count,
// u32 slot size, 8 bytes not used, the slots, the offset table); -1 for a
// block shorter than its head promises.
int job_SetPjlHeaders(Pdev* pdev, DWORD size, const BYTE* block);
// True when bytes[0, length) are a PJL header the job may carry: an
// optional universal exit at the start (the job writes its own), then one
// or more lines, each "@PJL" alone or followed by a space and printable
// bytes, or spaces only (page-count padding), ended by LF or CR LF.
// *linesStart receives where the lines begin.
bool job_IsWellFormedPjlHeader(const BYTE* bytes, DWORD length, DWORD* linesStart);
