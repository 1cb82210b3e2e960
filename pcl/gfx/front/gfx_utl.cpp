/*
 * Resizes a block by allocating, copying and freeing, so the old block goes only once the new one
 * exists.
 */
#include "front/gfx_utl.h"

#include <algorithm>
#include <cstring>

void* gfx_ReallocCopy(void* old, DWORD oldSize, DWORD newSize) {
  if (newSize == 0) {
    return nullptr;
  }
  void* block = GlobalAlloc(GPTR, newSize);
  if (block == nullptr) {
    return nullptr;
  }
  if (old != nullptr) {
    std::memcpy(block, old, std::min(oldSize, newSize));
    GlobalFree(old);
  }
  return block;
}
