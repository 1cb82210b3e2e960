// The state of one loaded module, written only while it is loaded or
// unloaded. Internal to the core's source files.
#pragma once

#include "ps_core.h"

namespace pscore_state {

// Private heaps other than the module heap that blocks were taken from, so
// that a block's header is read only once a heap vouches for the block.
inline constexpr int kMaxForeignHeaps = 8;

struct ModuleState {
  HINSTANCE instance = nullptr;
  WCHAR directory[kCoreMaxPath] = {};
  WCHAR file_name[kCoreMaxPath] = {};
  HANDLE heap = nullptr;
  CRITICAL_SECTION lock{};
  bool lock_ready = false;
  int debug_level = 0;
  HMODULE function_module = nullptr;
  OUPMFUNCTION oupm = nullptr;
  HANDLE foreign_heaps[kMaxForeignHeaps] = {};
  int foreign_heap_count = 0;
};

extern ModuleState g_module;

}  // namespace pscore_state
