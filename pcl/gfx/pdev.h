// The graphics library's device context, as far as the job engine and the
// PCL XL writer use it today. Records of the job engine and the writer are
// added here as they are built; the front end completes it.
#pragma once

#include <platform/win32.h>

#include "ddd.h"
#include "job_life.h"
#include "job_settings.h"
#include "xl_cache.h"

struct OutputStream;
struct WriterContext;

// A JPEG pass-through transfer: its id and progress, the image its first
// part described, and the data received so far (GlobalAlloc), written as
// one image when the last part arrives.
struct EscJpegTransfer {
  WORD counter;     // last transfer id given out (1..0x3FFF)
  WORD id;          // transfer in progress; 0 none
  DWORD total;      // announced size of the JPEG data
  DWORD received;   // bytes received so far
  SHORT x, y;       // destination origin, device pixels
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
inline constexpr size_t kPdevSettingsSize = 5376;

// A paper of the device context: sizes and the printable rectangle in
// 1/18432 inch, and the paper's description record (kind 10, owned by the
// device context; none when the paper has no record).
struct PdevPaper {
  LONG width;
  LONG length;
  RECTL printable;
  LONG landscape;
  DescriptionRecord* record;
};

// Bits of Pdev::documentFlags.
inline constexpr DWORD PDEV_PAGE_SEEN = 0x2;
inline constexpr DWORD PDEV_IN_DOCUMENT = 0x4;
inline constexpr DWORD PDEV_RESET = 0x8;
inline constexpr DWORD PDEV_JOB_FAILED = 0x10;

struct Pdev {
  char leadingTag[4];                // "VNPX"
  BYTE settings[kPdevSettingsSize];  // document settings in force
  BYTE* printerBlock;                // the 4472-byte PrinterData block
  HANDLE heap;                       // private heap of this device context
  HANDLE printer;                    // spooler handle GDI passed at enable time; borrowed
  DescriptionFile* model;            // the device context's description files; borrowed
  DescriptionFile* companion;
  DWORD featureWords[2];             // the model's feature words
  PdevPaper paper;                   // the current page's paper
  PdevPaper outputPaper;             // the paper of the physical sheet
  DWORD documentFlags;               // PDEV_*
  OutputStream* outputStream;        // the job's output stream
  WriterContext* writer;             // PCL XL writer context, created at document start
  XlStateCache xlState;              // PCL XL graphics state last written

  // The job (moved to a new device context by a reset between pages).
  JobSettings job;
  PageLayout layout;
  JobState state;
  AppExtensionState extension;
  void* colorContext;
  void* grayCache;
  void* imageWork;
  void* imageQueue;
  void* rotateBuffer;
  void* markItems;
  BYTE* settingsSnapshot;            // the settings at the job's first output
  PjlHeaderCopy* pjlHeaders;         // uploaded PJL headers; none when not uploaded
  DWORD jobId[2];                    // spooler job id and a zero word
  void* jobIdentity;
  BYTE* appBlob;
  DWORD appBlobSize;
  LONG faxModel;
  void* faxList;
  LONG coverOnly;
  LONG coverSheetOn;
  LONG perRecipientJobs;
  WORD recipientCount;
  LONG docEventsActive;
  LONG pageGsOpen;                   // a recorded page begin left a PushGS to close

  // Vector drawing: the clip the printer was last given (pth_path.h).
  LONG clipKind;                     // PTH_CLIP_*
  RECTL clipRect;                    // the rectangle last sent, device pixels
  BYTE* clipPath;                    // copy of the clip path last sent, in the private heap
  LONG clipPathSize;                 // its bytes
  LONG clipPathRecords;              // its record count

  // Escapes (esc_*).
  LONG escJobInfoOn;                 // the uploaded job-information block asks for a mark
  ULONGLONG escAppValue;             // DRVESC_SET_APP_VALUE
  BYTE escExtraBlock[2112];          // DRVESC_SET_EXTRA_BLOCK
  BYTE* escAppBlob2;                 // DRVESC_SET_APP_BLOB2 (GlobalAlloc); esc_ReleaseState frees it
  DWORD escAppBlob2Size;
  EscJpegTransfer escJpeg;           // JPEG pass-through transfer in progress
  char trailingTag[4];               // "VNPX"
};
