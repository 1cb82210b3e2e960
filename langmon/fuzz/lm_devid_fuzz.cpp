// Device IDs as printers answer them: the model match, the fields of the
// own model (manufacturer, model, command sets, the status block) and of
// another model, decoded into the status items of one port.
#include "lm_devid.h"
#include "lm_fuzz_port.h"
#include "lm_probe.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPort fuzz("lm_devid_fuzz");
  LmPortContext* port = fuzz.port;
  if (port == nullptr) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  LmDeviceIdValid(text.c_str());
  std::string copy = text;
  LmMatchDeviceModel(port, copy.data());
  LmDecodeDeviceId(port, text.c_str());
  LmDecodeForeignDeviceId(port, text.c_str());
  return 0;
}
