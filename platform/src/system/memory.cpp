// Global, local and heap memory. Every block is its own host allocation of
// exactly the size asked for, so the address sanitizer sees each overrun,
// use after free and leak as it would for malloc.
//
// The books of the process heap (which also serves the global and local
// blocks) and the list of private heaps keep their addresses scrambled: the
// leak checker must not count a block as reachable merely because the layer
// remembers it. A private heap keeps its blocks' true addresses, so while a
// live heap is reachable its blocks are, as they are on Windows.
#include <platform/win/constants.h>
#include <platform/win/errors.h>
#include <platform/win/memory.h>

#include "system/state.h"

#include <platform/control/memory.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

// Blocks of this size or more are refused rather than handed to the host
// allocator, which would abort on absurd sizes.
constexpr SIZE_T kLargestBlock = SIZE_T{1} << 32;
// A fixed-size heap grants no block near the size Windows refuses there.
constexpr SIZE_T kLargestFixedHeapBlock = 0xFFF80;
constexpr uintptr_t kScramble = 0xA5C3'96E1'5A3C'691EULL;

struct Block {
  SIZE_T size;      // what the caller asked for
  SIZE_T capacity;  // what was allocated: room to grow in place
  bool moveable;
  unsigned locks;
};

class Heap {
 public:
  Heap(bool scramble, SIZE_T maximum) : scramble_(scramble), maximum_(maximum) {}
  ~Heap() {
    for (auto& [key, block] : blocks_) {
      std::free(Address(key));
    }
  }
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  size_t Count() {
    std::lock_guard guard(lock_);
    return blocks_.size();
  }

  void* Allocate(SIZE_T bytes, bool zero, bool moveable) {
    std::lock_guard guard(lock_);
    if (!Fits(bytes, 0)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    void* p = zero ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (p == nullptr && bytes == 0) {
      p = std::malloc(1);  // a block of no bytes still has an address of its own
    }
    if (p == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    blocks_[Key(p)] = Block{bytes, bytes, moveable, 0};
    used_ += bytes;
    return p;
  }

  // New size for a block; nullptr with the error when it is not in the heap
  // or cannot grow (it then stays as it was).
  void* Resize(void* p, SIZE_T bytes, bool zero, bool may_move) {
    std::lock_guard guard(lock_);
    auto it = blocks_.find(Key(p));
    if (it == blocks_.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    Block& block = it->second;
    if (!Fits(bytes, block.size)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (bytes <= block.capacity) {
      if (zero && bytes > block.size) {
        std::memset(static_cast<BYTE*>(p) + block.size, 0, bytes - block.size);
      }
      used_ = used_ - block.size + bytes;
      block.size = bytes;
      return p;
    }
    if (!may_move) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    void* moved = std::malloc(bytes);
    if (moved == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    std::memcpy(moved, p, block.size);
    if (zero) {
      std::memset(static_cast<BYTE*>(moved) + block.size, 0, bytes - block.size);
    }
    Block grown{bytes, bytes, block.moveable, block.locks};
    used_ = used_ - block.size + bytes;
    blocks_.erase(it);
    blocks_[Key(moved)] = grown;
    std::free(p);
    return moved;
  }

  bool Free(void* p) {
    std::lock_guard guard(lock_);
    auto it = blocks_.find(Key(p));
    if (it == blocks_.end()) {
      return false;
    }
    used_ -= it->second.size;
    blocks_.erase(it);
    std::free(p);
    return true;
  }

  // Runs `fn` on the books of a block under the heap's lock; false when the
  // address is no block of this heap.
  template <typename Fn>
  bool With(const void* p, Fn fn) {
    std::lock_guard guard(lock_);
    auto it = blocks_.find(Key(p));
    if (it == blocks_.end()) {
      return false;
    }
    fn(it->second);
    return true;
  }

 private:
  uintptr_t Key(const void* p) const {
    auto raw = reinterpret_cast<uintptr_t>(p);
    return scramble_ ? raw ^ kScramble : raw;
  }
  void* Address(uintptr_t key) const {
    return reinterpret_cast<void*>(scramble_ ? key ^ kScramble : key);
  }

  // Whether a block may become `bytes` large when it now takes `current`.
  bool Fits(SIZE_T bytes, SIZE_T current) const {
    if (bytes >= kLargestBlock) {
      return false;
    }
    if (maximum_ == 0) {
      return true;
    }
    return bytes < kLargestFixedHeapBlock && used_ - current + bytes <= maximum_;
  }

  std::mutex lock_;
  const bool scramble_;
  const SIZE_T maximum_;  // 0: growable
  SIZE_T used_ = 0;
  std::unordered_map<uintptr_t, Block> blocks_;
};

Heap& ProcessHeap() {
  static Heap* heap = new Heap(true, 0);  // lives as long as the process
  return *heap;
}

std::mutex g_heaps_lock;
std::unordered_set<uintptr_t>& PrivateHeaps() {
  static auto* heaps = new std::unordered_set<uintptr_t>();
  return *heaps;
}

// The heap behind a handle: the process heap, a live private heap, or null
// with ERROR_INVALID_HANDLE.
Heap* HeapOf(HANDLE handle) {
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (handle == static_cast<HANDLE>(&ProcessHeap())) {
    return &ProcessHeap();
  }
  std::lock_guard guard(g_heaps_lock);
  if (PrivateHeaps().count(reinterpret_cast<uintptr_t>(handle) ^ kScramble) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<Heap*>(handle);
}

// The control side's plan of a failing GlobalAlloc/LocalAlloc: the number
// of allocations that still succeed before one fails; -1 for none.
std::atomic<long> g_fail_after{-1};
plat::ResetHook g_fail_reset([] { g_fail_after = -1; });

bool PlannedFailure() {
  long left = g_fail_after.load();
  while (left >= 0) {
    if (g_fail_after.compare_exchange_weak(left, left - 1)) return left == 0;
  }
  return false;
}

HGLOBAL AllocateGlobal(UINT flags, SIZE_T bytes, UINT valid_flags) {
  if ((flags & ~valid_flags) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (PlannedFailure()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return ProcessHeap().Allocate(bytes, (flags & GMEM_ZEROINIT) != 0, (flags & GMEM_MOVEABLE) != 0);
}

HGLOBAL ResizeGlobal(HGLOBAL handle, SIZE_T bytes, UINT flags) {
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  bool moveable = false;
  bool known = ProcessHeap().With(handle, [&](Block& block) {
    if ((flags & GMEM_MODIFY) != 0 && (flags & GMEM_MOVEABLE) != 0) {
      block.moveable = true;
    }
    moveable = block.moveable;
  });
  if (!known) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if ((flags & GMEM_MODIFY) != 0) {
    return handle;
  }
  // A moveable block may move; a fixed one only when the caller allows it.
  // Moveable blocks are never locked in place here, their handle being
  // their address.
  bool may_move = moveable || (flags & GMEM_MOVEABLE) != 0;
  return ProcessHeap().Resize(handle, bytes, (flags & GMEM_ZEROINIT) != 0, may_move);
}

HGLOBAL FreeGlobal(HGLOBAL handle) {
  if (handle == nullptr) {
    return nullptr;
  }
  if (!ProcessHeap().Free(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  return nullptr;
}

SIZE_T SizeOfGlobal(HGLOBAL handle) {
  SIZE_T size = 0;
  if (handle == nullptr || !ProcessHeap().With(handle, [&](Block& block) { size = block.size; })) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return size;
}

LPVOID LockGlobal(HGLOBAL handle) {
  auto lock = [](Block& block) {
    if (block.moveable && block.locks < GMEM_LOCKCOUNT) {
      ++block.locks;
    }
  };
  if (handle == nullptr || !ProcessHeap().With(handle, lock)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return handle;
}

BOOL UnlockGlobal(HGLOBAL handle) {
  DWORD error = NO_ERROR;
  BOOL still_locked = FALSE;
  auto unlock = [&](Block& block) {
    if (!block.moveable) {
      return;  // a fixed block has no lock count
    }
    if (block.locks == 0) {
      error = ERROR_NOT_LOCKED;
      return;
    }
    --block.locks;
    still_locked = block.locks > 0 ? TRUE : FALSE;
  };
  if (handle == nullptr || !ProcessHeap().With(handle, unlock)) {
    error = ERROR_INVALID_HANDLE;
  }
  SetLastError(error);
  return still_locked;
}

HGLOBAL HandleOfGlobal(LPCVOID address) {
  if (address == nullptr || !ProcessHeap().With(address, [](Block&) {})) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<LPVOID>(address);
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  return AllocateGlobal(flags, bytes, GMEM_VALID_FLAGS);
}
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
  return ResizeGlobal(block, bytes, flags);
}
HGLOBAL WINAPI GlobalFree(HGLOBAL block) { return FreeGlobal(block); }
SIZE_T WINAPI GlobalSize(HGLOBAL block) { return SizeOfGlobal(block); }
LPVOID WINAPI GlobalLock(HGLOBAL block) { return LockGlobal(block); }
BOOL WINAPI GlobalUnlock(HGLOBAL block) { return UnlockGlobal(block); }
HGLOBAL WINAPI GlobalHandle(LPCVOID address) { return HandleOfGlobal(address); }

UINT WINAPI GlobalFlags(HGLOBAL block) {
  UINT flags = GMEM_INVALID_HANDLE;
  if (block != nullptr) {
    ProcessHeap().With(block, [&](Block& b) { flags = b.locks; });
  }
  if (flags == GMEM_INVALID_HANDLE) {
    SetLastError(ERROR_INVALID_HANDLE);
  }
  return flags;
}

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
  return AllocateGlobal(flags, bytes, LMEM_VALID_FLAGS);
}
HLOCAL WINAPI LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags) {
  return ResizeGlobal(block, bytes, flags);
}
HLOCAL WINAPI LocalFree(HLOCAL block) { return FreeGlobal(block); }
SIZE_T WINAPI LocalSize(HLOCAL block) { return SizeOfGlobal(block); }
LPVOID WINAPI LocalLock(HLOCAL block) { return LockGlobal(block); }
BOOL WINAPI LocalUnlock(HLOCAL block) { return UnlockGlobal(block); }
HLOCAL WINAPI LocalHandle(LPCVOID address) { return HandleOfGlobal(address); }

HANDLE WINAPI HeapCreate(DWORD, SIZE_T initial_size, SIZE_T maximum_size) {
  if (maximum_size != 0 && initial_size > maximum_size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* heap = new Heap(false, maximum_size);
  std::lock_guard guard(g_heaps_lock);
  PrivateHeaps().insert(reinterpret_cast<uintptr_t>(heap) ^ kScramble);
  return heap;
}

BOOL WINAPI HeapDestroy(HANDLE heap) {
  if (heap == nullptr || heap == static_cast<HANDLE>(&ProcessHeap())) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard guard(g_heaps_lock);
    if (PrivateHeaps().erase(reinterpret_cast<uintptr_t>(heap) ^ kScramble) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  delete static_cast<Heap*>(heap);
  return TRUE;
}

HANDLE WINAPI GetProcessHeap() { return &ProcessHeap(); }

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  Heap* h = HeapOf(heap);
  return h == nullptr ? nullptr : h->Allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0, false);
}

LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes) {
  Heap* h = HeapOf(heap);
  if (h == nullptr) {
    return nullptr;
  }
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LPVOID result = h->Resize(block, bytes, (flags & HEAP_ZERO_MEMORY) != 0,
                            (flags & HEAP_REALLOC_IN_PLACE_ONLY) == 0);
  if (result == nullptr && GetLastError() == ERROR_INVALID_HANDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  return result;
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID block) {
  Heap* h = HeapOf(heap);
  if (h == nullptr) {
    return FALSE;
  }
  if (block == nullptr) {
    return TRUE;
  }
  if (!h->Free(block)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

SIZE_T WINAPI HeapSize(HANDLE heap, DWORD, LPCVOID block) {
  Heap* h = HeapOf(heap);
  SIZE_T size = 0;
  if (h == nullptr || block == nullptr || !h->With(block, [&](Block& b) { size = b.size; })) {
    SetLastError(h == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return size;
}

namespace ctl {

void FailGlobalAllocAfter(long successes) { g_fail_after = successes < 0 ? -1 : successes; }

size_t LiveProcessHeapBlocks() { return ProcessHeap().Count(); }

}  // namespace ctl
