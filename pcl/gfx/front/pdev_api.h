// The front end of the graphics library: the driver's table and its
// driver-level calls, the device context's life (enable, complete, surface,
// disable), the document and page calls, the capability records GDI asks
// for and the papers of a device context. The DDI bodies answer as the
// interface says (TRUE/FALSE, a handle or null); a Pdev that fails its tag
// check sets ERROR_INVALID_PARAMETER.
#pragma once

#include <platform/win32.h>

#include "job/esc_protocol.h"
#include "front/pdev.h"

// Rows of the driver's function table.
inline constexpr ULONG kPdevTableRows = 25;
// The driver version DrvEnableDriver reports and the lowest engine it takes.
inline constexpr ULONG kPdevDriverVersion = 0x20000;

// --- Driver (pdev_entry.cpp) ----------------------------------------------

// Records the module's instance (process attach), so that a driver enabled
// again after being disabled finds its module paths.
void pdev_SetModuleInstance(HINSTANCE instance);
// Fills data with version, count and table; creates the creation lock and
// the glyph sets. FALSE with ERROR_BAD_DRIVER_LEVEL for an engine below
// 0x20000 or a record shorter than 16 bytes (nothing written then).
BOOL pdev_EnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
// Deletes the creation lock, frees the glyph sets, releases module paths.
void pdev_DisableDriver();
// Mode DRVQUERY_USERMODE: *needed = 4 and 1 stored in a buffer of at least
// 4 bytes (else ERROR_INSUFFICIENT_BUFFER). Other modes: ERROR_INVALID_PARAMETER.
BOOL pdev_QueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed);
// The creation lock, held while a device context opens its description.
void pdev_EnterCreationLock();
void pdev_LeaveCreationLock();

// --- Device context (pdev_context.cpp) ------------------------------------

// True when pdev is not null and both tags read "VNPX".
bool pdev_IsValid(const Pdev* pdev);
// The Pdev of a surface object GDI handed an entry point; null (and
// ERROR_INVALID_PARAMETER) when the surface is missing or its Pdev fails
// the tag check.
Pdev* pdev_FromSurface(SURFOBJ* surface);

// DrvEnablePDEV: a new Pdev in a private heap of its own, with the
// description files, PrinterData block, settings (the model's defaults
// under the caller's DEVMODE) and papers, GDIINFO and DEVINFO filled. Null
// when an argument is missing or any step fails (everything taken so far
// is given back).
DHPDEV pdev_EnablePdev(DEVMODEW* devmode, LPWSTR logicalAddress, ULONG patternCount,
                       HSURF* patterns, ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize,
                       DEVINFO* devInfo, HDEV engineDevice, LPWSTR deviceName, HANDLE printer);
// Keeps GDI's device of the Pdev.
void pdev_CompletePdev(DHPDEV pdev, HDEV engineDevice);
// The 24-bit device surface of the document paper's printable area with
// the drawing hooks; null when it cannot be made.
HSURF pdev_EnableSurface(DHPDEV pdev);
// Deletes the surface; a bad Pdev is ignored without an error code.
void pdev_DisableSurface(DHPDEV pdev);
// Frees the Pdev (and a job it still holds) and its settings-manager
// reference.
void pdev_DisablePdev(DHPDEV pdev);
// Frees what the Pdev holds (font table, papers' records, description
// files) and its private heap with the Pdev in it.
void pdev_FreePdev(Pdev* pdev);

// Lengths: 1/18432 inch (units) to pixels at dpi and to and from 0.001 mm;
// single precision, truncated toward zero, held at the ends of LONG's range.
LONG pdev_UnitsToPixels(DWORD units, LONG dpi);
LONG pdev_MicronsToUnits(LONG microns);
LONG pdev_UnitsToMicrons(DWORD units);
// A length in 0.1 mm in units.
LONG pdev_TenthMmToUnits(LONG tenthMm);

// --- Capability records (pdev_caps.cpp) -----------------------------------

// The margins a caller appended behind this driver's 1532-byte DEVMODE
// (dmSize 220, dmDriverExtra 1322) when it asks for user margins (setting
// 387); dmDriverExtra is then set back to 1312. Reads nothing beyond what
// the DEVMODE's own sizes say it holds. True when margins were taken.
bool pdev_TakeAppendedMargins(DEVMODEW* devmode, PageMarginInfo* margins);

// Fills min(size, 320) bytes of GDIINFO from the document paper and the
// settings; margins may be null. FALSE when the paper's form or record
// cannot be read.
BOOL pdev_FillGdiInfo(Pdev* pdev, const PageMarginInfo* margins, ULONG size, GDIINFO* gdiInfo);
// Fills min(size, 312) bytes of DEVINFO; makes a new palette (the previous
// one is deleted). FALSE when the palette cannot be made.
BOOL pdev_FillDevInfo(Pdev* pdev, ULONG size, DEVINFO* devInfo);
// GDI's halftone pattern-size code for the resolutions.
ULONG pdev_HalftonePatternSize(LONG xDpi, LONG yDpi, BYTE smaller);

// --- Document and page (pdev_doc.cpp) -------------------------------------

// Starts the job (unless the Pdev continues one after a reset); a failure
// fails every later page of the document.
BOOL pdev_StartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
// Opens a page; nothing is written until the first drawing call.
BOOL pdev_StartPage(SURFOBJ* surface);
// Ends the logical page (a page nothing was drawn on is a blank page).
BOOL pdev_SendPage(SURFOBJ* surface);
// Ends the job, or with ED_ABORTDOC gives it up and frees what it holds.
// TRUE for any valid Pdev.
BOOL pdev_EndDoc(SURFOBJ* surface, FLONG flags);
// FO_GLYPHBITS: glyphs come to the driver as bitmaps.
ULONG pdev_GetGlyphMode(DHPDEV pdev, FONTOBJ* font);
// DrvResetPDEV: moves a running job and its settings from the old Pdev to
// the new one (the old keeps none of its objects).
BOOL pdev_ResetPdev(DHPDEV oldPdev, DHPDEV newPdev);
// Hands the writer state of an open document to the new Pdev.
BOOL pdev_CarryWriterState(Pdev* oldPdev, Pdev* newPdev);

// --- Papers (pdev_paper.cpp) ----------------------------------------------

// Resolves the document paper and the output paper from the settings; 1,
// or 0 when a look-up failed (records found are freed on every path).
int pdev_ResolvePapers(Pdev* pdev);
// 1 when a paper record carries a PCL XL media code.
int pdev_PaperHasXlMediaCode(const DescriptionRecord* record);
// The record of the model's default paper (setting 8's default, which
// follows the paper region): 0 with the record (the caller frees it or
// hands it to a PdevPaper), 2 when the model has no such paper, 1 on errors.
WORD pdev_FindDefaultPaperRecord(Pdev* pdev, DescriptionRecord** record);
// Name, size and margins (none edge to edge) of a paper record into paper,
// which then owns the record (free the one it held before). 1, or 0 when
// the record is no paper or has no size.
int pdev_FillPaperFromRecord(DescriptionRecord* record, PdevPaper* paper, int edgeToEdge);
// Refills an output paper that the model's default paper stood in for from
// the default paper found now (after a change of the paper region), with
// the edge-to-edge setting; 0 (also when the paper was not substituted),
// or -1 when the default paper cannot be found or used (the paper stays).
int pdev_RefillSubstitutedPaper(Pdev* pdev);
