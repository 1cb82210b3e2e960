// Control side of the PostScript core driver the platform provides: how an
// application hands it a PDF page to draw, and the one line the core leaves
// when it refuses a device context or a job.
#pragma once

#include <platform/win32.h>

#include <functional>
#include <string>

namespace ctl {

// ExtEscape on a PostScript printer's device context, between StartPage
// and EndPage: the core draws page `page` (0-based) of the PDF at the host
// path that follows the record (UTF-8, `size` - sizeof(PsPdfPage) bytes,
// no NUL), turned `turn` degrees clockwise (0, 90 or 270) and scaled by
// `scale`, the top-left corner of the placed page `x`, `y` points from the
// top-left corner of the paper (after the job's orientation). Answers 1,
// or -1 when the PDF or the page cannot be drawn (the reason in
// PsCoreProblem()).
inline constexpr int kPsDrawPdfPage = 0x4F01;
struct PsPdfPage {
  DWORD size;  // the record with its path
  DWORD page;
  double x, y, scale;
  DWORD turn;
  DWORD reserved;  // 0
};
static_assert(sizeof(PsPdfPage) == 40);

// ExtEscape on a PostScript printer's device context after StartDoc and
// before the first StartPage: the pages (0-based, `count` DWORDs after the
// record) the job will draw of the PDF at the host path that follows them
// (UTF-8, no NUL). The core draws them in one go, each font of the PDF
// then in the job once, and kPsDrawPdfPage takes a drawn page from them.
// Answers 1, or -1 when the PDF or a page cannot be drawn (the reason in
// PsCoreProblem()).
inline constexpr int kPsPreparePdfPages = 0x4F02;
struct PsPdfPages {
  DWORD size;  // the record with its pages and path
  DWORD count;
};
static_assert(sizeof(PsPdfPages) == 8);

// The core's last problem as one line (a plug-in that cannot be loaded, a
// PPD that cannot be read, a page that cannot be drawn); empty when none.
// Cleared by each device context the core makes.
VORN_API void PsCoreReport(const std::string& problem);
VORN_API std::string PsCoreProblem();

// What follows the pages the core draws: `hook` is told each page of a PDF
// (0-based) before the core draws it (the pages a job announces are drawn
// as it announces them). None by default; a reset leaves none.
VORN_API void SetPsPageHook(std::function<void(DWORD page)> hook);
// The core is about to draw page `page` of a PDF.
VORN_API void PsCorePageBegins(DWORD page);

}  // namespace ctl
