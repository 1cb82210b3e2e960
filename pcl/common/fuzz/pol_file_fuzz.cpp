// Fuzzes the customisation policy file: any bytes as the file, read for the
// model's section (or the default one), then every question the settings
// model asks of the policy, for every setting it can name. Each key is a
// read of the whole file, so an input is read for one model only: the
// input's length picks which, and both are reached.
#include "fuzz_root.h"
#include "stores/pol.h"

#include <platform/control.h>

#include <cstdint>
#include <iterator>

namespace {

constexpr char16_t kPath[] = u"C:\\Fuzz\\M640XE.cfg";
constexpr const WCHAR* kModels[] = {u"Vorn Color Laser M640xe", u"x"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("pol");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn::fuzz::WriteHostFile(ctl::HostPath(kPath), data, size);
  const WCHAR* model = kModels[size % std::size(kModels)];
  CustomPolicy* policy = pol_LoadPolicy(model, kPath);
  if (policy == nullptr) return 0;
  for (const PolicyItemDef& item : pol_ItemTable()) {
    LONG value = 0;
    WORD flags = 0;
    if (pol_FindEntry(policy, item.ddmid, &value, &flags)) {
      LONG setting = 0;
      pol_MapValue(POL_MODE_DEFAULT, item.ddmid, flags, value, &setting);
      pol_MapValue(POL_MODE_ENFORCED, item.ddmid, flags, value, &setting);
    }
    pol_GetItemState(item.ddmid, policy, &flags);
  }
  pol_FreePolicy(policy);
  return 0;
}
