// The graphics library's device context (Pdev): one per device context GDI
// opens on the printer, made by DrvEnablePDEV in a private heap of its own
// and checked by its two tags at every entry point. Areas keep their own
// fields in a group of their own, marked with a one-line comment.
#pragma once

#include <platform/win32.h>

#include "description/ddd.h"
#include "job/job_life.h"
#include "job/job_settings.h"
#include "setstore.h"
#include "xl/xl_writer.h"

struct ColorContext;
struct DeviceFontBlock;
struct DFaxList;
struct DownloadedFont;
struct FontSubstRecord;
struct EscJobInfoItems;
struct ImageQueue;
struct ImageWork;
struct ImgRotateBuffer;
struct JobIdentity;
struct WriterContext;

// A JPEG pass-through transfer: its id and progress, the image its first
// part described, and the data received so far (GlobalAlloc), written as
// one image when the last part arrives.
struct EscJpegTransfer {
  WORD counter;    // last transfer id given out (1..0x3FFF)
  WORD id;         // transfer in progress; 0 none
  DWORD total;     // announced size of the JPEG data
  DWORD received;  // bytes received so far
  SHORT x, y;      // destination origin, device pixels
  WORD destWidth, destHeight, sourceWidth, sourceHeight;
  WORD rotation;    // 0, 90, 180 or 270
  BYTE colorSpace;  // eGray or eSRGB
  LONG hasClip;
  RECTL clip;
  BYTE* data;
  DWORD capacity;
};

// Bytes of the document settings a device context holds (DEVMODE part
// followed by the SettingsExtension).
inline constexpr size_t kPdevSettingsSize = sizeof(SettingsBuffer);
static_assert(kPdevSettingsSize == 5376);

// Characters of a paper name, with its NUL.
inline constexpr DWORD kPdevPaperNameChars = 32;

// A paper of the device context: sizes and the printable rectangle in
// 1/18432 inch (left and top are the margins, right and bottom the size
// less the right and bottom margins), and the paper's description record
// (kind 10, owned by the device context; none when the paper has no record).
struct PdevPaper {
  LONG width;
  LONG length;
  RECTL printable;
  LONG landscape;  // the document paper was turned for landscape
  DescriptionRecord* record;
  WCHAR name[kPdevPaperNameChars];  // paper or form name; empty for a custom size
  LONG substituted;  // output paper: the model's default paper replaced the document's
};

// Bits of Pdev::documentFlags.
inline constexpr DWORD PDEV_IN_DOCUMENT = 0x4;  // a document is open
inline constexpr DWORD PDEV_JOB_FAILED = 0x8;   // the job failed to start: pages and drawing fail
inline constexpr DWORD PDEV_PAGE_STARTED = 0x4000;  // a page was started before the job had output
inline constexpr DWORD PDEV_PAGE_OPEN = 0x8000;     // a page is open
inline constexpr DWORD PDEV_CONTINUES = 0x100000;   // continues the document of an earlier Pdev
// The failed-start bit under the name the drawing code first knew it by.
inline constexpr DWORD PDEV_RESET = PDEV_JOB_FAILED;

// Tag at both ends of a Pdev.
inline constexpr char kPdevTag[4] = {'V', 'N', 'P', 'X'};

struct Pdev {
  char leadingTag[4];         // "VNPX"
  SettingsBuffer settings;    // document settings in force
  PrinterData* printerBlock;  // the printer's settings block
  HANDLE heap;                // private heap of this device context
  HANDLE printer;             // spooler handle GDI passed at enable time; borrowed
  DescriptionFile* model;     // the description files, in the private heap
  DescriptionFile* companion;
  DWORD featureWords[2];  // the model's feature words
  PdevPaper paper;        // the current page's paper
  PdevPaper outputPaper;  // the paper of the physical sheet
  DWORD documentFlags;    // PDEV_*
  XlWriter xl;            // PCL XL bytes: the job's output stream and the state last written
  WriterContext* writer;  // PCL XL page matrices, created at document start

  // Device context (front end).
  HDEV engineDevice;             // GDI's device of this Pdev
  HSURF surface;                 // the drawing surface, from DrvEnableSurface
  HPALETTE palette;              // the palette handed to GDI in DEVINFO
  LONG logicalDpi;               // resolution x scale / 100, as GDI sees it
  LONG copyCount;                // copies asked for at creation
  LPWSTR fontSubTable;           // FontSubTable pairs (GlobalAlloc)
  // Resident fonts (render/fnt_devfonts.h), in the private heap.
  DWORD reportedFontCount;          // fonts GDI sees as faces 1..count
  DeviceFontBlock** reportedFonts;  // null when none
  DWORD deviceFontCount;            // every resident font
  FontSubstRecord** substFonts;     // one a resident font, in record order
  DWORD* fontRecordNumbers;         // record numbers of all fonts, 0-ended
  WORD downloadedFontCount;  // fonts downloaded in this job (text side)
  DownloadedFont* downloadedFonts;

  // The job (moved to a new device context by a reset between pages).
  JobSettings job;
  PageLayout layout;
  JobState state;
  AppExtensionState extension;
  ColorContext* colorContext;
  LONG* grayCache;  // the page's colour class (rc_NewGrayCache)
  ImageWork* imageWork;
  ImageQueue* imageQueue;
  ImgRotateBuffer* rotateBuffer;
  EscJobInfoItems* markItems;        // job-information marks (esc_marks.cpp)
  SettingsBuffer* settingsSnapshot;  // the settings at the job's first output
  PjlHeaderCopy* pjlHeaders;         // uploaded PJL headers; none when not uploaded
  DWORD jobId[2];                    // spooler job id and a zero word
  JobIdentity* jobIdentity;
  BYTE* appBlob;
  DWORD appBlobSize;
  LONG faxModel;
  DFaxList* faxList;  // direct-fax destinations (GlobalAlloc)
  LONG coverOnly;
  LONG coverSheetOn;
  LONG coverKind;  // 2 a template stored in the printer, 1 the driver's cover file, 0 none
  LONG perRecipientJobs;
  WORD recipientCount;
  // The sheet of a per-recipient job's cover sheets: its media size as the
  // job's first output found it (job_PrepareFaxSheet).
  WORD faxSheetSize;
  FLOAT faxSheetWidth, faxSheetLength;
  LONG docEventsActive;
  LONG pageGsOpen;  // a recorded page begin left a PushGS to close

  // Vector drawing: the clip the printer was last given (pth_path.h).
  LONG clipKind;         // PTH_CLIP_*
  RECTL clipRect;        // the rectangle last sent, device pixels
  BYTE* clipPath;        // copy of the clip path last sent, in the private heap
  LONG clipPathSize;     // its bytes
  LONG clipPathRecords;  // its record count

  // Escapes (esc_*).
  LONG escJobInfoOn;         // the uploaded job-information block asks for a mark
  ULONGLONG escAppValue;     // DRVESC_SET_APP_VALUE
  BYTE escExtraBlock[2112];  // DRVESC_SET_EXTRA_BLOCK
  BYTE* escAppBlob2;         // DRVESC_SET_APP_BLOB2 (GlobalAlloc); esc_ReleaseState frees it
  DWORD escAppBlob2Size;
  EscJpegTransfer escJpeg;  // JPEG pass-through transfer in progress
  char trailingTag[4];      // "VNPX"
};

// The Pdev's PCL XL writer; none without a Pdev.
inline XlWriter* pdev_Xl(Pdev* pdev) { return pdev ? &pdev->xl : nullptr; }
