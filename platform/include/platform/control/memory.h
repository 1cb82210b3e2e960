// Control side of memory: a GlobalAlloc (or LocalAlloc) that fails as the
// system's does when memory runs out, and the number of blocks the process
// heap holds, so that a test can see that a failed step left nothing
// behind. ctl::Reset clears the plan.
#pragma once
#include <platform/win32.h>

#include <cstddef>

namespace ctl {

// After `successes` more successful GlobalAlloc/LocalAlloc calls the next
// one fails with ERROR_NOT_ENOUGH_MEMORY (once); -1 clears the plan.
VORN_API void FailGlobalAllocAfter(long successes);
// Blocks now allocated from the process heap (GlobalAlloc, LocalAlloc and
// HeapAlloc on GetProcessHeap()).
VORN_API size_t LiveProcessHeapBlocks();

}  // namespace ctl
