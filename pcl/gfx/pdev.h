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
  char trailingTag[4];               // "VNPX"
};
