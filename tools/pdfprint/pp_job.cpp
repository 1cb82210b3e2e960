#include "pp_job.h"

#include "pp_budget.h"
#include "pp_causes.h"
#include "pp_output.h"
#include "pp_place.h"
#include "pp_printer.h"
#include "vm_print.h"

#include <platform/control.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The device context of the job, deleted when it goes (a document still
// open is then aborted by GDI).
struct DeviceContext {
  HDC hdc = nullptr;
  explicit DeviceContext(const std::vector<BYTE>& devmode) {
    hdc = CreateDCW(nullptr, kPrinterName, nullptr,
                    reinterpret_cast<const DEVMODEW*>(devmode.data()));
  }
  ~DeviceContext() {
    if (hdc != nullptr) DeleteDC(hdc);
  }
};

PageGeometry GeometryOf(HDC hdc) {
  PageGeometry g;
  g.xDpi = GetDeviceCaps(hdc, LOGPIXELSX);
  g.yDpi = GetDeviceCaps(hdc, LOGPIXELSY);
  g.width = GetDeviceCaps(hdc, HORZRES);
  g.height = GetDeviceCaps(hdc, VERTRES);
  g.offsetX = GetDeviceCaps(hdc, PHYSICALOFFSETX);
  g.offsetY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
  g.paperWidth = GetDeviceCaps(hdc, PHYSICALWIDTH);
  g.paperHeight = GetDeviceCaps(hdc, PHYSICALHEIGHT);
  return g;
}

// Renders the part of a placed page that lies in the printable area and
// sends it band by band; bands without ink are not sent. `bits` is the
// band buffer, kept from page to page. Answers an error line, or empty.
std::string DrawPage(HDC hdc, PdfDocument& pdf, int index, const PageGeometry& g,
                     const PagePlacement& place, std::vector<BYTE>& bits, const RootStep& step) {
  const PixelRect part = pp_VisiblePart(place, g);
  if (part.Empty()) return {};
  const int width = part.right - part.left;
  const int bandHeight = pp_BandHeight(width);
  const int sliceHeight = pp_SliceHeight(width, part.bottom - part.top);
  const double xDpi = g.xDpi * place.scale, yDpi = g.yDpi * place.scale;
  // The printable area's pixel (x, y) is the placed page's pixel
  // (x + offset - place.left, y + offset - place.top).
  const int pageX = part.left + g.offsetX - place.left;
  const int pageY = part.top + g.offsetY - place.top;
  BITMAPINFO info{};
  for (int sliceTop = part.top; sliceTop < part.bottom; sliceTop += sliceHeight) {
    const int sliceRows = std::min(sliceHeight, part.bottom - sliceTop);
    // Every slice is rendered at the full height (the last one's rows past
    // the printable area are not sent), so that the renderer keeps its
    // bitmap from slice to slice and from page to page.
    PixelRows slice;
    if (!pdf.RenderBand(index, xDpi, yDpi, place.turn, pageX, pageY + sliceTop - part.top, width,
                        sliceHeight, slice))
      return "page " + std::to_string(index + 1) + " cannot be rendered";
    for (int top = sliceTop; top < sliceTop + sliceRows; top += bandHeight) {
      const PixelRows band =
          pp_RowsFrom(slice, top - sliceTop, std::min(bandHeight, sliceTop + sliceRows - top));
      const auto ink = pp_InkBox(band);
      if (!ink) continue;
      if (!pp_PackDib(band, *ink, bits, info))
        return "page " + std::to_string(index + 1) + ": bad band";
      const int drawn =
          StretchDIBits(hdc, part.left + ink->left, top + ink->top, ink->width, ink->height, 0, 0,
                        ink->width, ink->height, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
      if (drawn == 0 || drawn == static_cast<int>(GDI_ERROR))
        return step.JobLine("the driver refused the image of page " + std::to_string(index + 1),
                            GetLastError());
    }
  }
  return {};
}

}  // namespace

void pp_DropJob(const char16_t* printer, DWORD id) {
  HANDLE handle = nullptr;
  if (OpenPrinterW(printer, &handle, nullptr)) {
    SetJobW(handle, id, 0, nullptr, JOB_CONTROL_DELETE);
    ClosePrinter(handle);
  }
  ctl::RemoveSpooledJob(id);
}

std::string pp_TakeJob(const char16_t* printer, DWORD id, const std::string& aborted,
                       const JobSink& sink, JobResult& result) {
  std::string error;
  ctl::SpooledJob job;
  const JobInProgress inProgress(id);
  const RootStep step;
  // Only this job is read: others on the printer (another print's job
  // still spooling on a shared system root) are none of this print's.
  if (!ctl::FindSpooledJob(id, job)) {
    error = "the spooler has no job " + std::to_string(id);
  } else if (job.aborted || !job.ended) {
    // Why, when the spooler knows.
    error = job.write_error != ERROR_SUCCESS ? step.JobLine(aborted, job.write_error) : aborted;
  } else {
    std::string refused;
    const DWORD read = ctl::ReadSpooledJob(id, [&](const BYTE* data, size_t size) {
      result.size += size;
      if (!sink) {
        result.bytes.insert(result.bytes.end(), data, data + size);
        return true;
      }
      refused = sink({data, size});
      return refused.empty();
    });
    if (!refused.empty())
      error = refused;
    else if (read != ERROR_SUCCESS)
      error = step.Line("the spooled job cannot be read", read);
  }
  pp_DropJob(printer, id);
  return error;
}

namespace {

// The document's colour profile, put where the driver reads it, and the
// settings transfer file that names it, for the job's length.
class ColourProfileFile {
 public:
  explicit ColourProfileFile(const std::vector<std::uint8_t>& bytes)
      : path_(u"C:\\Windows\\Temp\\pdfprint-colour-" + Wide(std::to_string(GetCurrentProcessId())) +
              u".icc"),
        host_(ctl::HostPath(path_)) {
    std::error_code ec;
    std::filesystem::create_directories(host_.parent_path(), ec);
    const int fd = ctl::OpenHostFile(host_, O_WRONLY | O_CREAT | O_TRUNC, 0644,
                                     ctl::HostOperation::kWrite);
    error_ = fd < 0 ? errno : pp_WriteAll(fd, bytes);
    if (fd >= 0 && ::close(fd) != 0 && error_ == 0) error_ = errno;
  }
  ~ColourProfileFile() {
    std::error_code ec;
    std::filesystem::remove(host_, ec);
  }
  ColourProfileFile(const ColourProfileFile&) = delete;
  ColourProfileFile& operator=(const ColourProfileFile&) = delete;
  // Why it could not be written (errno), or 0.
  int Error() const { return error_; }
  const std::u16string& Path() const { return path_; }
  const std::filesystem::path& Host() const { return host_; }
  TransferFile transfer;  // the settings transfer file naming it

 private:
  static std::u16string Wide(const std::string& digits) { return {digits.begin(), digits.end()}; }
  std::u16string path_;
  std::filesystem::path host_;
  int error_ = 0;
};

}  // namespace

short pp_OrientationFor(PdfDocument& pdf, const std::vector<PageSpan>& pages) {
  for (int page = 1; page <= pdf.PageCount(); ++page) {
    if (!pp_PageSelected(pages, page)) continue;
    int width = 0, height = 0;
    if (pdf.PageSize(page - 1, 72, 72, width, height) && width > height) return DMORIENT_LANDSCAPE;
    break;
  }
  return DMORIENT_PORTRAIT;
}

PrintOptions pp_PaperOptions(PdfDocument& pdf, const PrintOptions& options) {
  PrintOptions paper = options;
  if (!paper.orientation) paper.orientation = pp_OrientationFor(pdf, options.pages);
  return paper;
}

int pp_SliceHeight(int width, int height) {
  // Bytes of pixels poppler renders at once. Every rendering runs the
  // page's whole content again, so a few slices cost far less than a
  // rendering per band; larger slices gain nothing more (clearing and
  // scanning them leaves the processor's cache) and cost memory.
  constexpr long long kSliceBytes = 12LL << 20;
  // A whole number of bands: the bands sent are the same whatever the
  // slices.
  const long long band = pp_BandHeight(width);
  const long long bands = std::max(1LL, kSliceBytes / (4LL * std::max(width, 1) * band));
  return static_cast<int>(std::clamp(bands * band, 1LL, std::max<long long>(height, 1)));
}

int pp_BandHeight(int width) {
  constexpr long long kBandBytes = 4LL << 20;
  const long long rows = kBandBytes / (4LL * std::max(width, 1));
  return static_cast<int>(std::clamp(rows, 16LL, 1024LL));
}

std::vector<int> pp_SelectedPages(const PdfDocument& pdf, const PrintOptions& options,
                                  std::string* error) {
  std::vector<int> pages;
  for (int page = 1; page <= pdf.PageCount(); ++page)
    if (pp_PageSelected(options.pages, page)) pages.push_back(page);
  if (pages.empty() && error != nullptr)
    *error = "the page range names no page of the document (it has " +
             std::to_string(pdf.PageCount()) + ")";
  return pages;
}

namespace {

// Pages as a range is written: "1-3,5,8-" (an end of 0 is open).
std::string RangeText(const std::vector<PageSpan>& spans) {
  std::string text;
  for (const PageSpan& span : spans) {
    if (!text.empty()) text += ",";
    text += std::to_string(span.first);
    if (span.last != span.first) text += "-" + (span.last == 0 ? "" : std::to_string(span.last));
  }
  return text;
}

}  // namespace

PageRangeCheck pp_CheckPageRange(const PdfDocument& pdf, const PrintOptions& options) {
  PageRangeCheck check;
  const int count = pdf.PageCount();
  bool past = false;
  for (const PageSpan& span : options.pages) past = past || span.first > count || span.last > count;
  if (!past) return check;
  const std::string head = "--pages " + RangeText(options.pages) + ": " + options.input + " has " +
                           std::to_string(count) + (count == 1 ? " page" : " pages");
  // The pages printed, as stretches.
  std::vector<PageSpan> printed;
  for (const int page : pp_SelectedPages(pdf, options, nullptr)) {
    if (!printed.empty() && printed.back().last == page - 1)
      printed.back().last = page;
    else
      printed.push_back({page, page});
  }
  if (printed.empty()) {
    check.refused = head;
  } else {
    const bool one = printed.size() == 1 && printed[0].first == printed[0].last;
    check.note = head + (one ? "; page " : "; pages ") + RangeText(printed) + " printed";
  }
  return check;
}

std::string pp_UnreadablePageLine(int page) {
  return "page " + std::to_string(page) + " cannot be read: the PDF is damaged there";
}

std::string pp_CheckJobLength(const PdfDocument& pdf, const PrintOptions& options) {
  if (options.driver == PrintDriver::kPostScript) return {};
  const size_t pages = pp_SelectedPages(pdf, options, nullptr).size();
  if (pages <= kMostPclXlJobPages) return {};
  return options.input + ": " + std::to_string(pages) +
         " pages to print; a job of the PCL XL driver holds at most " +
         std::to_string(kMostPclXlJobPages) + " (--pages prints part of the document)";
}

JobResult pp_PrintJob(PdfDocument& pdf, const PrintOptions& options,
                      const std::vector<BYTE>& devmode, const std::u16string& documentName,
                      const PageProgress& progress, const JobSink& sink) {
  JobResult result;
  const std::vector<int> pages = pp_SelectedPages(pdf, options, &result.error);
  if (pages.empty()) return result;

  std::unique_ptr<VmDocument> vector;
  if (options.mode.value_or(kDefaultMode) == PrintMode::kVector) {
    vector = VmDocument::Open(options.input, pdf, result.error);
    if (vector == nullptr) return result;
  }

  // A PDF with an ICC-based colour space or an output intent prints with the
  // driver's colour matching on: the pages are rendered in the profile's own
  // colours and the driver turns them into the printer's.
  std::vector<BYTE> jobDevmode = devmode;
  std::unique_ptr<ColourProfileFile> profile;
  {
    // Each page's resources read are part of that page's budget; only the
    // pages printed are read.
    const std::vector<std::uint8_t> bytes =
        pdf.ColourProfile([](int page) { pp_BudgetPart(page); }, pages);
    pp_BudgetPart(kPartOpening);
    if (!bytes.empty()) {
      profile = std::make_unique<ColourProfileFile>(bytes);
      if (const int error = profile->Error(); error != 0) {
        result.error = "the document's colour profile: " +
                       pp_RefusalText({error, ctl::HostOperation::kWrite, profile->Host()});
      }
      if (result.error.empty()) {
        result.error = pp_UseColourProfile(jobDevmode, profile->Path(), profile->transfer);
      }
      if (result.error.empty() && !pdf.RenderInProfileSpace(bytes)) {
        result.error = "the document's colour profile cannot be opened";
      }
      if (!result.error.empty()) return result;
    }
  }

  const RootStep opening;
  DeviceContext dc(jobDevmode);
  if (dc.hdc == nullptr) {
    result.error = opening.JobLine("the printer driver cannot open a device context", GetLastError());
    return result;
  }
  const PageGeometry geometry = GeometryOf(dc.hdc);
  // A black-and-white job: the vector mode hands every colour as gray.
  const bool gray = options.colorMode == 1;
  result.geometry = geometry;
  if (geometry.xDpi <= 0 || geometry.yDpi <= 0 || geometry.width <= 0 || geometry.height <= 0) {
    result.error = "the printer driver gives no page size";
    return result;
  }

  DOCINFOW doc{};
  doc.cbSize = sizeof(doc);
  doc.lpszDocName = documentName.c_str();
  const RootStep starting;
  const int job = StartDocW(dc.hdc, &doc);
  if (job <= 0) {
    result.error =
        starting.JobLine("the printer driver refused to start the document", GetLastError());
    return result;
  }
  const JobInProgress inProgress(static_cast<DWORD>(job));
  std::vector<BYTE> bandBits;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (progress) progress(pages[i], static_cast<int>(i), static_cast<int>(pages.size()));
    pp_BudgetPart(pages[i]);
    std::string error;
    const RootStep step;
    if (StartPage(dc.hdc) <= 0) {
      error = step.JobLine("the printer driver refused to start page " + std::to_string(pages[i]),
                           GetLastError());
    } else {
      double width = 0, height = 0;
      if (!pdf.PageSize(pages[i] - 1, width, height)) {
        error = pp_UnreadablePageLine(pages[i]);
      } else {
        const PagePlacement place =
            pp_PlacePage(width, height, geometry, options.scaling, !options.orientation);
        error = vector != nullptr
                    ? vector->DrawPage(dc.hdc, pages[i] - 1, geometry, place, gray)
                    : DrawPage(dc.hdc, pdf, pages[i] - 1, geometry, place, bandBits, step);
      }
      if (error.empty() && EndPage(dc.hdc) <= 0)
        error = step.JobLine("the printer driver failed at the end of page " +
                                 std::to_string(pages[i]),
                             GetLastError());
    }
    if (!error.empty()) {
      AbortDoc(dc.hdc);
      result.error = error;
      pp_DropJob(kPrinterName, static_cast<DWORD>(job));
      return result;
    }
    ++result.pages;
  }
  pp_BudgetPart(kPartFinishing);
  const RootStep ending;
  if (EndDoc(dc.hdc) <= 0) {
    result.error = ending.JobLine("the printer driver failed to end the document", GetLastError());
    pp_DropJob(kPrinterName, static_cast<DWORD>(job));
    return result;
  }
  result.error =
      pp_TakeJob(kPrinterName, static_cast<DWORD>(job), "the driver aborted the job", sink, result);
  return result;
}
