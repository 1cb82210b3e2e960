// Path copies come back from the image queue with a size and a record
// count of their own: any block must be checked or read without a read
// outside it. The input is the record count (4 bytes) and then the block.
#include "render/pth_path.h"
#include "render/pth_records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  LONG records = 0;
  std::memcpy(&records, data, 4);
  std::vector<BYTE> block(data + 4, data + size);
  const PathSnapshot snapshot{block.data(), static_cast<LONG>(block.size()), records};
  pth::Records reader(snapshot);
  if (!reader.valid()) return 0;
  pth::Record r;
  long long sum = 0;
  while (reader.Next(&r)) {
    for (DWORD i = 0; i < r.count; ++i) sum += r.points[i].x ^ r.points[i].y;
  }
  (void)sum;
  pth::SameSnapshot(snapshot, snapshot);
  return 0;
}
