#include "front/esc.h"
#include "front/esc_internal.h"

#include "blob.h"
#include "job/job_seams.h"
#include "front/pdev.h"
#include "xl/xl_matrix.h"
#include "xl/xl_ops.h"
#include "xl/xl_types.h"

namespace {

int NoImages(Pdev*) { return 0; }

// A rectangle as the clip of the page, written directly.
int ClipRect(Pdev* pdev, const RECTL* rect) {
  if (!pdev || !rect) return -1;
  return xl_SetClipRectangle(pdev, xl::eInterior, rect) == 0 ? 0 : -1;
}

// A copy of the list when it is one (its tag and its entry count match the
// size given); the engine frees the list it holds.
int KeepFaxList(Pdev* pdev, DWORD size, const BYTE* block) {
  if (!pdev || !block || !pdev->faxModel) return -1;
  const BYTE* cursor = block;
  DWORD remaining = size;
  void* copy = nullptr;
  if (!blob_ParseDFaxList(&cursor, &remaining, &copy)) return -1;
  job_Seams()->freeFaxList(&pdev->faxList);
  pdev->faxList = copy;
  return 0;
}

int NoPaperChange(Pdev*) { return 0; }

int TurnedByLayout(Pdev* pdev) { return pdev && pdev->layout.nupRotated ? 1 : 0; }

// A plain shift of the page origin; a turned page swaps the axes.
int ShiftMatrix(Pdev* pdev, PageMatrix* matrix, LONG x, LONG y, int turned) {
  if (!pdev || !matrix) return -1;
  *matrix = turned ? PageMatrix{0, 1, -1, 0, static_cast<FLOAT>(x), static_cast<FLOAT>(y)}
                   : PageMatrix{1, 0, 0, 1, static_cast<FLOAT>(x), static_cast<FLOAT>(y)};
  return 0;
}

constexpr EscSeams kDefaults{NoImages,      ClipRect,       KeepFaxList,
                             NoPaperChange, TurnedByLayout, ShiftMatrix};
EscSeams g_seams = kDefaults;

}  // namespace

EscSeams* esc_Seams() { return &g_seams; }
void esc_ResetSeams() { g_seams = kDefaults; }
