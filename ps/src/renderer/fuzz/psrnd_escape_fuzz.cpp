// Fuzzes the job-information escape's input as the rendering plug-in takes
// it from the UI plug-in, and the reading of its texts afterwards.
#include "fuzz_heap.h"
#include "fuzz_root.h"
#include "readers.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("psrnd_escape");
  StartFuzzHeap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JobInfo job;
  job.InitDefaults(false);
  ImportJobInfoEscape(&job, data, static_cast<ULONG>(size));
  WCHAR text[300];
  for (int id = 1; id <= kJobInfoItems; ++id) {
    GetItemWideText(job, id, text, sizeof text);
    GetItemWideText(job, id, text, 6);
    job.GetItemDWord(id);
  }
  return 0;
}
