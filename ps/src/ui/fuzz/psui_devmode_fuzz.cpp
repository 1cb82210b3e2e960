// Fuzzes the DEVMODEs the document events copy from GDI: the copy itself,
// the plug-in's part found in it and the core's layout read from it.
#include "docevent.h"

#include "fuzz_heap.h"
#include "fuzz_root.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("psui_devmode");
  StartFuzzHeap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CorePagesPerSheet(reinterpret_cast<const DEVMODEW*>(data), static_cast<DWORD>(size));
  if (size < offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD)) return 0;
  const auto* given = reinterpret_cast<const DEVMODEW*>(data);
  // GDI hands over a DEVMODE as long as its own sizes say.
  if (static_cast<size_t>(given->dmSize) + given->dmDriverExtra > size) return 0;
  std::vector<BYTE> aligned(data, data + size);
  DocEventState state(nullptr);
  CopyDevmode(&state, reinterpret_cast<const DEVMODEW*>(aligned.data()));
  CopyDevmode(&state, reinterpret_cast<const DEVMODEW*>(aligned.data()));
  if (state.devmode != nullptr) {
    CorePagesPerSheet(state.devmode, state.copy_size);
    char job[64] = {};
    if (state.private_part != nullptr) GetJobTypeKeyword(state.private_part, job, sizeof job);
  }
  return 0;
}
