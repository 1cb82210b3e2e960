// The module heap a fuzz target needs before the library allocates: the
// module is not started by a loader here.
#pragma once

#include "ps_state.h"

inline void StartFuzzHeap() {
  if (pscore_state::g_module.heap == nullptr) {
    pscore_state::g_module.heap = HeapCreate(0, 0, 0);
  }
}
