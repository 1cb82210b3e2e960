// One print job through the platform's GDI: a device context on the
// installed M640xe, a document named after the PDF, each page rendered in
// bands and drawn with StretchDIBits, and the job the spooler kept.
#pragma once

#include "pp_options.h"
#include "pp_pdf.h"

#include <platform/win32.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Called before each page is printed: the page's number in the PDF
// (1-based), how many pages were printed before it, and how many will be.
using PageProgress = std::function<void(int page, int done, int total)>;

// Where the printable area lies on the paper, in device pixels.
struct PageGeometry {
  int xDpi = 0, yDpi = 0;
  int width = 0, height = 0;            // the printable area
  int offsetX = 0, offsetY = 0;         // its top-left corner on the paper
  int paperWidth = 0, paperHeight = 0;  // the whole sheet
};

struct JobResult {
  std::vector<std::uint8_t> bytes;  // the job as the spooler kept it
  int pages = 0;                    // PDF pages printed
  PageGeometry geometry;            // of the device context the pages were drawn on
  std::string error;                // one line; empty on success
};

// Prints the pages of `pdf` the options select with `devmode` under the
// document name `documentName`, each page placed on the paper as
// pp_PlacePage says (turned to the paper unless options.orientation is
// set). A failed step aborts the job; a job the driver aborted is a
// failure too.
JobResult pp_PrintJob(PdfDocument& pdf, const PrintOptions& options,
                      const std::vector<BYTE>& devmode, const std::u16string& documentName,
                      const PageProgress& progress);

// The orientation that fits the first page the range selects: landscape
// when it is wider than high, else portrait.
short pp_OrientationFor(PdfDocument& pdf, const std::vector<PageSpan>& pages);

// The options the job's DEVMODE is made from: those given, with the paper
// turned as the first page printed needs when no orientation was asked for.
PrintOptions pp_PaperOptions(PdfDocument& pdf, const PrintOptions& options);

// Rows of one band: enough for a few megabytes of pixels.
int pp_BandHeight(int width);
