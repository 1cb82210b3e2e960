// One print job through the platform's GDI: a device context on the
// installed M640xe, a document named after the PDF, each page rendered in
// bands and drawn with StretchDIBits, and the job the spooler kept.
#pragma once

#include "pp_options.h"
#include "pp_pdf.h"

#include <platform/win32.h>

#include <cstdint>
#include <functional>
#include <span>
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

// Takes the finished job in pieces, in order, as the spooler hands it
// over; answers an error line to stop (the print then fails with it), or
// empty.
using JobSink = std::function<std::string(std::span<const std::uint8_t>)>;

struct JobResult {
  std::vector<std::uint8_t> bytes;  // the job as the spooler kept it, unless a sink took it
  std::uint64_t size = 0;           // bytes of the job
  int pages = 0;                    // PDF pages printed
  PageGeometry geometry;            // of the device context the pages were drawn on
  std::string error;                // one line; empty on success
};

// Prints the pages of `pdf` the options select with `devmode` under the
// document name `documentName`, each page placed on the paper as
// pp_PlacePage says (turned to the paper unless options.orientation is
// set). A failed step aborts the job; a job the driver aborted is a
// failure too. The finished job goes to `sink` piece by piece when one is
// given (it is never whole in memory), else into the result's bytes.
JobResult pp_PrintJob(PdfDocument& pdf, const PrintOptions& options,
                      const std::vector<BYTE>& devmode, const std::u16string& documentName,
                      const PageProgress& progress, const JobSink& sink = {});

// Takes finished job `id` of `printer` from the spooler, as pp_PrintJob
// does, and drops it there (its record and files too). `aborted` is the
// line for a job the driver aborted. Answers an error line, or empty.
std::string pp_TakeJob(const char16_t* printer, DWORD id, const std::string& aborted,
                       const JobSink& sink, JobResult& result);

// Deletes job `id` of `printer` and removes its files from the spooler's
// folder, where they would otherwise stay: the system root does not grow
// with every job printed.
void pp_DropJob(const char16_t* printer, DWORD id);

// The 1-based pages of the document the options' range selects, in order;
// none, with error set, when the range names no page of the document.
std::vector<int> pp_SelectedPages(const PdfDocument& pdf, const PrintOptions& options,
                                  std::string* error);

// How the options' page range meets the document: a range naming no page
// it has is `refused` as a bad command line ("--pages 9: doc.pdf has 8
// pages"); one naming some of its pages and some past its last prints
// those it has, and the `note` says which ("--pages 7-12: doc.pdf has 8
// pages; pages 7-8 printed"). Both empty when every page named is the
// document's (an open end, 8-, runs to its last page).
struct PageRangeCheck {
  std::string refused;
  std::string note;
};
PageRangeCheck pp_CheckPageRange(const PdfDocument& pdf, const PrintOptions& options);

// The line of a page the PDF library cannot read (a page of the page tree
// that is no page), the same on every road.
std::string pp_UnreadablePageLine(int page);

// The most pages one job of the PCL XL driver holds: past it the driver
// fails the job halfway.
inline constexpr size_t kMostPclXlJobPages = 32768;

// Empty when the pages `options` select from `pdf` fit one job of the
// driver they name; else the line that refuses the print before anything
// is drawn.
std::string pp_CheckJobLength(const PdfDocument& pdf, const PrintOptions& options);

// The orientation that fits the first page the range selects: landscape
// when it is wider than high, else portrait.
short pp_OrientationFor(PdfDocument& pdf, const std::vector<PageSpan>& pages);

// The options the job's DEVMODE is made from: those given, with the paper
// turned as the first page printed needs when no orientation was asked for.
PrintOptions pp_PaperOptions(PdfDocument& pdf, const PrintOptions& options);

// Rows of one band: enough for a few megabytes of pixels.
int pp_BandHeight(int width);

// Rows of the slices a page `height` rows high is rendered in (the last
// one may reach past the page): a whole number of bands, about a dozen
// megabytes of pixels.
int pp_SliceHeight(int width, int height);
