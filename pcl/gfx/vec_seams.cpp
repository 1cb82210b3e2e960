/*
 * Keeps one process-wide table of replaceable drawing calls, changed in place through the pointer
 * handed out and put back whole by the reset.
 */
#include "vec_seams.h"

#include "pdev.h"

#include <cstring>

namespace {

BOOL TagsValid(Pdev* pdev) {
  return pdev && std::memcmp(pdev->leadingTag, "VNPX", 4) == 0 &&
         std::memcmp(pdev->trailingTag, "VNPX", 4) == 0;
}

int NothingQueued(Pdev*, int) { return 0; }

int ClassifyNothing(Pdev*, const BYTE*, DWORD, DWORD) { return 0; }

int PassThrough(Pdev*, const BYTE* pixels, BYTE* out, DWORD width, DWORD rows, int objectKind) {
  if (!pixels || !out || (objectKind != 0 && objectKind != 1)) return -1;
  // Three bytes a pixel, so 10 by 2 pixels move 60; memmove lets out be the same buffer as pixels.
  std::memmove(out, pixels, static_cast<size_t>(width) * rows * 3);
  return 1;
}

constexpr VecSeams kDefaults{TagsValid, NothingQueued, ClassifyNothing, PassThrough};

VecSeams g_seams = kDefaults;

}  // namespace

VecSeams* vec_Seams() { return &g_seams; }

void vec_ResetSeams() { g_seams = kDefaults; }
