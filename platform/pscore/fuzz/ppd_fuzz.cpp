// PPD text from a printer's driver installation: the reader must refuse or
// read it without reading past its end.
#include "ps_model.h"
#include "ps_ppd.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto ppd = pscore::ParsePpd(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!ppd) return 0;
  pscore::FeatureModel model(*ppd);
  char out[256];
  DWORD needed = 0;
  model.GetOptions(nullptr, 0, out, sizeof out, &needed);
  for (const std::string& f : model.Features()) {
    model.EnumOptions(f.c_str(), out, sizeof out, &needed);
    model.EnumConstrainedOptions(f.c_str(), out, sizeof out, &needed);
  }
  return 0;
}
