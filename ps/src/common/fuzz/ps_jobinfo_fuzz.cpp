// Fuzzes the receiver of the job-information record and the copying
// constructor over any image.
#include "fuzz_heap.h"
#include "fuzz_root.h"
#include "jobinfo.h"

#include <vector>

// Loads arbitrary bytes into a JobInfo twice, through Deserialize and through the constructor over
// an image, and runs the serializer and item getters on the loaded record.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("ps_jobinfo");
  StartFuzzHeap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JobInfo info;
  info.InitDefaults(false);
  info.Deserialize(data, static_cast<DWORD>(size));
  // Sized after Deserialize, so the buffer follows the loaded contents.
  std::vector<BYTE> record(info.GetSerializedSize());
  info.Serialize(record.data(), static_cast<DWORD>(record.size()));
  for (int id = 1; id <= kJobInfoItems; ++id) {
    info.GetItemString(id);
    info.GetItemWideString(id);
    info.GetItemSize(id);
  }
  JobInfo copy(data, static_cast<DWORD>(size));
  copy.GetSerializedSize();
  return 0;
}
