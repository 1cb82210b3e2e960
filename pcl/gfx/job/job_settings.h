// The job's settings, read once per job into plain records: JobSettings
// (every decision the engine takes), PageLayout (page and sheet geometry
// with the layout settings the imposition needs) and the reader that fills
// them. Results are 0 for success and -1 for failure unless stated.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

struct Pdev;

// Class words of the PCL XL stream: 2.0 and 2.1.
inline constexpr DWORD kXlClass20 = 0x2000000;
inline constexpr DWORD kXlClass21 = 0x2010000;

// Colour modes.
inline constexpr LONG JOB_COLOR_AUTO = 0;
inline constexpr LONG JOB_COLOR_MONO = 1;
inline constexpr LONG JOB_COLOR_COLOR = 2;

// Characters of the document name, without its NUL.
inline constexpr DWORD kJobNameChars = 260;

struct JobSettings {
  DWORD xlClass;
  LONG colorMode;
  LONG nearGray;
  SHORT duplexSides;
  WORD nup;
  LONG skipBlankPages;
  LONG poster;
  SHORT posterColumns;
  SHORT posterRows;
  LONG posterMarks;
  LONG booklet;
  LONG bookletSplit;
  SHORT bookletSheetsPerSet;
  LONG bookletFlip;
  LONG coverSimplex;
  LONG bookletHeaderLast;
  // A stamp is named and has a text; setting 1288 places it: non-zero
  // repeats it over each sheet's page area (due once per sheet), 0 puts it
  // in each page's cell at its position (due once per page).
  LONG sheetStamp;
  LONG pageStamp;
  LONG markFirstPageOnly;
  LONG markTransparent;
  LONG followPagePaper;
  LONG perPageSource;
  LONG qvsrA;
  LONG qvsrB;
  LONG storeJob;
  LONG resetStateEachSheet;
  LONG coverMode;
  SHORT coverTray;
  LONG markOverride;
  SHORT markOverrideValues[6];
  LONG edgeToEdge;
  LONG userMargins;
  SHORT finishingPosition[2];
  SHORT copies;
  LONG replayPages;
  LONG collateByReplay;
  LONG reverseOrder;
  LONG informOrientation;
  WORD uploadControl;
  DWORD noFileTarget;
  LONG twoPartTrailer;
  WCHAR documentName[kJobNameChars + 1];
  WCHAR secondName[kJobNameChars + 1];
  HANDLE spoolHandle;
  ULONGLONG spoolArgument;
  LONG endSheet;
  LONG insertSheets;
  SHORT endSheetTray;
  SHORT insertSheetTray;
  WORD insertBefore[20];
  SHORT jobSource;  // media source of the job's first side
};

// One paper, lengths in 0.1 mm.
struct PaperGeometry {
  SHORT paperCode;
  SHORT width;
  SHORT length;
  SHORT printableWidth;
  SHORT printableLength;
  SHORT offsetX;
  SHORT offsetY;
  SHORT zero1;
  SHORT zero2;
  SHORT marginLeft;
  SHORT marginRight;
  SHORT marginTop;
  SHORT marginBottom;
  LONG duplexable;
};
// Recorded with every page begin of the page store: the bytes matter.
static_assert(sizeof(PaperGeometry) == 32 && offsetof(PaperGeometry, duplexable) == 28);

struct PageLayout {
  PaperGeometry page;
  DWORD pageLandscape;
  PaperGeometry sheet;
  DWORD layoutOption;
  DWORD duplexBinding;
  DWORD bindingEdge;
  SHORT bindingValues[2];
  DWORD zoomOn;
  WORD zoomPercent;
  DWORD fitToPage;
  SHORT sheetSource;
  DWORD nupOrder;
  WORD nupGrid;
  DWORD nupRotated;
  SHORT nupColumns;
  SHORT nupRows;
  DWORD landscape;
  DWORD sheetLandscape;
  WORD resolutionX;
  WORD resolutionY;
  DWORD bookletOptionOn;
  DWORD bookletOptionFlag;
  SHORT bookletOptionValue;
  DWORD bookletBinding;
  SHORT posterColumns;
  SHORT posterRows;
  DWORD nupStart;
  SHORT userMarginValues[4];
  WORD userMarginPaper;
  DWORD shiftMode;
  SHORT shiftValues[2];
};

// Zero the record; -1 for none.
int job_ClearJobSettings(JobSettings* settings);
int job_ClearPageLayout(PageLayout* layout);

// Setting 8205 clamped to 2.0..2.1 (an unreadable setting gives 2.1);
// 2.0 without a Pdev.
DWORD job_ClampXlClass(Pdev* pdev);
// The printer's PCL XL class word (setting 8205) as it is stored,
// 0xFFFFFFFF when it cannot be read.
DWORD job_XlClassWord(Pdev* pdev);
// The same clamp of a raw class word.
DWORD job_ClampClassWord(DWORD word);

// Fills `settings` from the settings; -1 for a missing argument, a class
// word outside 2.0..2.1 or a setting value the job cannot take. Fields
// read before a failure keep their new values; the document names, the
// spooler fields, the upload word and the escape's file flag are never
// written, and the end and insert sheets only when the model has them.
int job_ReadJobSettings(JobSettings* settings, DWORD xlClass, SettingsBuffer* buffer,
                        PrinterData* printerData, const DWORD featureWords[2]);

// The class the application extensions see: `xlClass` when in 2.0..2.1 and
// setting 1332 is on, else 2.0.
DWORD job_PclXlVersion(DWORD xlClass, SettingsBuffer* buffer, PrinterData* printerData);

// The layout settings of `layout` (layoutOption to shiftValues, except the
// sheet source, the resolutions and the page-margin fields).
int job_ReadLayoutSettings(PageLayout* layout, const JobSettings* settings, SettingsBuffer* buffer);

// The page paper from the Pdev's current paper; -1 for a missing argument
// or an orientation other than 1 and 2.
int job_ComputePageLayout(Pdev* pdev, SettingsBuffer* buffer, PageLayout* layout,
                          DWORD* pageLandscape, DWORD* noXlMediaCode);
// The sheet paper from the Pdev's output paper.
int job_ComputeSheetLayout(Pdev* pdev, SettingsBuffer* buffer, PaperGeometry* sheet);

// Everything the first output of a job needs: extension overrides, the
// settings read again, resolutions, page and sheet, the first media source,
// the layout settings, the progress counters cleared.
int job_PrepareJobSettings(Pdev* pdev, SettingsBuffer* buffer, PrinterData* printerData);

// A device length in 1/18432 inch as 0.1 mm (truncated).
SHORT job_DeviceToTenthMm(LONG value);
