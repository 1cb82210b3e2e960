// The module's private heap of tagged blocks.
#include "ps_core.h"

#include "ps_state.h"

#include <algorithm>
#include <cstring>

using pscore_state::g_module;

namespace {

// Allocates heap blocks that carry a MemBlock header in front of the bytes callers use, and checks
// that header before it frees or resizes a block. A null heap stands for the module's own, and
// other heaps are noted on allocation so that the check can ask them about a block later. Callers'
// pointers and headers are a fixed distance apart: memBlockOf steps back by one header and hands
// out only blocks that pass checkMemBlock.
HANDLE HeapOrModule(HANDLE heap) { return heap != nullptr ? heap : g_module.heap; }

void RememberHeap(HANDLE heap) {
  // The critical section cannot be entered before it is set up.
  if (heap == g_module.heap || !g_module.lock_ready) {
    return;
  }
  EnterCriticalSection(&g_module.lock);
  HANDLE* end = g_module.foreign_heaps + g_module.foreign_heap_count;
  // Search and append share one lock hold, so two threads cannot add the same heap twice.
  if (std::find(g_module.foreign_heaps, end, heap) == end &&
      g_module.foreign_heap_count < pscore_state::kMaxForeignHeaps) {
    g_module.foreign_heaps[g_module.foreign_heap_count++] = heap;
  }
  LeaveCriticalSection(&g_module.lock);
}

// Whether some heap of ours holds a live block starting at `block` that is
// large enough for a header: only then may the header be read at all (a
// pointer that is no block of ours may have nothing readable in front).
bool HeapVouchesFor(const MemBlock* block) {
  auto holds = [&](HANDLE heap) {
    if (heap == nullptr) {
      return false;
    }
    // HeapSize reports failure as (SIZE_T)-1, which would otherwise pass as a huge size.
    const SIZE_T size = HeapSize(heap, 0, block);
    return size != static_cast<SIZE_T>(-1) && size >= sizeof(MemBlock);
  };
  if (holds(g_module.heap)) {
    return true;
  }
  for (int i = 0; i < g_module.foreign_heap_count; ++i) {
    if (holds(g_module.foreign_heaps[i])) {
      return true;
    }
  }
  return false;
}

void FillHeader(MemBlock* block, HANDLE heap, DWORD size) {
  block->tag = kMemBlockTag;
  block->heap = heap;
  block->size = size;
  block->user = block + 1;
}

}  // namespace

MemBlock* allocMemBlock(HANDLE heap, DWORD size, BOOL zero) {
  heap = HeapOrModule(heap);
  // Header and payload together must fit in 32 bits.
  if (heap == nullptr || size > 0xFFFFFFFFu - sizeof(MemBlock)) {
    return nullptr;
  }
  auto* block = static_cast<MemBlock*>(
      HeapAlloc(heap, zero ? HEAP_ZERO_MEMORY : 0, SIZE_T{size} + sizeof(MemBlock)));
  if (block == nullptr) {
    return nullptr;
  }
  RememberHeap(heap);
  FillHeader(block, heap, size);
  return block;
}

BOOL checkMemBlock(const MemBlock* block) {
  // The order matters: tag and user may be read only after a heap has confirmed the block.
  if (block != nullptr && HeapVouchesFor(block) && block->tag == kMemBlockTag &&
      block->user == block + 1) {
    return TRUE;
  }
  PSLOG(LOG_INFO, "Invalid MemBlock, addr = %08x.",
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(block)));
  return FALSE;
}

BOOL allocMem(HANDLE heap, void** user, DWORD size) {
  if (user == nullptr || size == 0) {
    return FALSE;
  }
  MemBlock* block = allocMemBlock(heap, size, FALSE);
  if (block == nullptr) {
    PSLOG(LOG_NOTICE, "hHeap(%08x), dwSize(%d).\n",
          static_cast<unsigned>(reinterpret_cast<uintptr_t>(heap)), static_cast<int>(size));
    return FALSE;
  }
  *user = block->user;
  return TRUE;
}

BOOL allocZeroedMem(void** user, DWORD size) {
  if (user == nullptr || size == 0) {
    return FALSE;
  }
  MemBlock* block = allocMemBlock(nullptr, size, TRUE);
  if (block == nullptr) {
    PSLOG(LOG_NOTICE, "dwSize(%d).\n", static_cast<int>(size));
    return FALSE;
  }
  *user = block->user;
  return TRUE;
}

MemBlock* memBlockOf(const void* user) {
  if (user == nullptr) {
    return nullptr;
  }
  auto* block = reinterpret_cast<MemBlock*>(
      reinterpret_cast<uintptr_t>(user) - sizeof(MemBlock));
  return checkMemBlock(block) ? block : nullptr;
}

BOOL freeMemBlock(MemBlock* block) {
  if (!checkMemBlock(block)) {
    return FALSE;
  }
  // The header is gone after HeapFree, so its heap is read first.
  HANDLE heap = block->heap;
  // A freed header no longer passes the check, even if the memory is reused.
  block->tag = 0;
  return HeapFree(heap, 0, block);
}

void freeMem(void* user) {
  if (user == nullptr) {
    return;
  }
  MemBlock* block = memBlockOf(user);
  if (block != nullptr) {
    freeMemBlock(block);
  }
}

MemBlock* reallocMemBlock(MemBlock* block, DWORD size, BOOL may_move) {
  if (!checkMemBlock(block) || size > 0xFFFFFFFFu - sizeof(MemBlock)) {
    return nullptr;
  }
  HANDLE heap = block->heap;
  auto* moved = static_cast<MemBlock*>(HeapReAlloc(
      heap, may_move ? 0 : HEAP_REALLOC_IN_PLACE_ONLY, block, SIZE_T{size} + sizeof(MemBlock)));
  PSLOG(LOG_INFO, "reallocMemBlock: pOld = 0x%08x pNew = 0x%08x dwSize = 0x%08x",
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(block)),
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(moved)), static_cast<unsigned>(size));
  if (moved != nullptr) {
    // The block may have moved, and user has to point behind the header at its new address.
    FillHeader(moved, heap, size);
    return moved;
  }
  // A failed HeapReAlloc leaves the old block intact. This path moves the data even when may_move
  // is FALSE, so callers must use the returned pointer.
  MemBlock* fresh = allocMemBlock(heap, size, FALSE);
  if (fresh == nullptr) {
    return nullptr;
  }
  // Growing from 100 to 300 bytes copies 100, shrinking to 40 copies 40; bytes gained are not
  // zeroed.
  std::memcpy(fresh->user, block->user, std::min(block->size, size));
  freeMemBlock(block);
  return fresh;
}

BOOL reallocMem(void** user, DWORD size, BOOL may_move) {
  if (user == nullptr || *user == nullptr || size == 0) {
    return FALSE;
  }
  MemBlock* block = memBlockOf(*user);
  if (block == nullptr) {
    return FALSE;
  }
  MemBlock* moved = reallocMemBlock(block, size, may_move);
  // On failure the old block stays allocated and *user still points to it.
  if (moved == nullptr) {
    PSLOG(LOG_NOTICE, "dwSize(%d).\n", static_cast<int>(size));
    return FALSE;
  }
  *user = moved->user;
  return TRUE;
}
