// What the monitor reads of a device and of a job: a device ID as the
// printer answers it (validity and the model field), and the first bytes
// of a job (its language and the driver's own identifier), on a local and
// on a network port.
#include "lm_jobwrap.h"
#include "lm_port.h"
#include "lm_probe.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool attached = [] {
    LmAttach(nullptr);
    return true;
  }();
  (void)attached;
  static LmPortContext port{};
  std::vector<char> text(data, data + size);
  text.push_back(0);
  LmDeviceIdValid(text.data());
  port.state_flags = 0;
  port.device_mask = {0, 0};
  LmMatchDeviceModel(&port, text.data());
  for (DWORD kind : {kLmPortOpen | kLmPortParallel | kLmPortBidi,
                     kLmPortOpen | kLmPortBidi | kLmPortNetwork}) {
    port.port_kind = kind;
    port.job_language = kLmLanguageUnknown;
    std::strcpy(port.job_identifier, "03000000000000C6A000000000");
    std::vector<BYTE> job(data, data + size);
    LmSniffJobStream(&port, job.data(), static_cast<DWORD>(job.size()));
  }
  return 0;
}
