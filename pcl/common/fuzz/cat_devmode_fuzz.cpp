// Fuzzes the readers of a DEVMODE an application hands in: the merge into
// defaults, the header check of print queries and the version gate. Each
// input is a DEVMODE as long as it says it is (zero-padded when it claims
// more than it holds); nothing may be read beyond that.
#include "settings/cat.h"
#include "fuzz_root.h"
#include "fuzz_setup.h"
#include "description/dm.h"
#include "stores/upg.h"
#include "util/utl.h"

#include <platform/control.h>
#include <platform/control/modules.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr char16_t kFolder[] = u"C:\\Fuzz";
SettingsBuffer g_defaults{};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("devmode");
  // The settings manager, under the name the host's resources give it.
  if (!pcl_fuzz::InstallStore(kFolder)) return 0;
  // A DEVMODE of this driver's own shape to merge into.
  const WORD header[] = {0x401, 0x5020, 220, 1312};
  std::memcpy(&g_defaults.dmPublic.dmSpecVersion, header, sizeof header);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < offsetof(DEVMODEW, dmFields)) return 0;
  std::vector<BYTE> bytes(data, data + size);
  const auto* claimed = reinterpret_cast<const DEVMODEW*>(bytes.data());
  const std::size_t own = std::size_t{claimed->dmSize} + claimed->dmDriverExtra;
  if (own > bytes.size()) bytes.resize(own);
  const auto* devmode = reinterpret_cast<const DEVMODEW*>(bytes.data());

  SettingsBuffer target = g_defaults;
  PrinterData printerData{};
  cat_MergeDevmode(nullptr, &target, devmode, &printerData, nullptr, CAT_OP_CHECK);
  cat_MergeDevmode(nullptr, &target, devmode, &printerData, nullptr, CAT_OP_LENIENT_CHECK);
  utl_CheckDevmodeHeader(devmode);

  SettingsBuffer old{};
  std::memcpy(&old, bytes.data(), std::min(bytes.size(), SETTINGS_DEVMODE_SIZE));
  SettingsBuffer converted{};
  upg_ConvertDevmode(&old, &converted, u"Fuzz", nullptr);
  return 0;
}
