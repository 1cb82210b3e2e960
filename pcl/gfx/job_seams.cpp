#include "job_seams.h"

namespace {

// Job objects whose pieces are not built yet: a small block each, so that
// what the engine creates it must also free.
int NewBlock(void** slot) {
  if (!slot) return -1;
  *slot = GlobalAlloc(GPTR, 16);
  return *slot ? 0 : -1;
}
int FreeBlock(void** slot) {
  if (!slot) return -1;
  if (*slot) GlobalFree(*slot);
  *slot = nullptr;
  return 0;
}
int NewColorContext(Pdev*, void** slot) { return NewBlock(slot); }
int NewGrayCache(Pdev*, void** slot) { return NewBlock(slot); }
int OpenImageWork(Pdev*, void** work, void** queue) {
  if (NewBlock(work) != 0) return -1;
  if (NewBlock(queue) != 0) {
    FreeBlock(work);
    return -1;
  }
  return 0;
}
int CloseImageWork(void** work, void** queue) { return FreeBlock(work) | FreeBlock(queue); }
void SelectFontTable(int) {}

constexpr JobSeams kDefaults{
    NewColorContext, FreeBlock, NewGrayCache,    FreeBlock,       OpenImageWork,
    CloseImageWork,  NewBlock,  FreeBlock,       SelectFontTable, FreeBlock,
};

JobSeams g_seams = kDefaults;

}  // namespace

JobSeams* job_Seams() { return &g_seams; }

void job_ResetSeams() { g_seams = kDefaults; }
