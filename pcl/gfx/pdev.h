// The graphics library's device context, as far as the job engine and the
// PCL XL writer use it today. Records of the job engine and the writer are
// added here as they are built; the front end completes it.
#pragma once

#include <platform/win32.h>

#include "xl_cache.h"

struct OutputStream;
struct WriterContext;

// Bytes of the document settings a device context holds (DEVMODE part
// followed by the SettingsExtension).
inline constexpr size_t kPdevSettingsSize = 5376;

struct Pdev {
  char leadingTag[4];                // "VNPX"
  BYTE settings[kPdevSettingsSize];  // document settings in force
  BYTE* printerBlock;                // the 4472-byte PrinterData block
  HANDLE heap;                       // private heap of this device context
  HANDLE printer;                    // spooler handle GDI passed at enable time; borrowed
  OutputStream* outputStream;        // the job's output stream
  WriterContext* writer;             // PCL XL writer context, created at document start
  XlStateCache xlState;              // PCL XL graphics state last written
  char trailingTag[4];               // "VNPX"
};
