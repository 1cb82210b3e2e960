// Fuzzes the conversion of settings stored by older drivers: the first
// byte picks a DEVMODE (even) or a PrinterData block (odd), the rest is the
// old buffer, zero-padded to its container. The old layouts are read by
// byte offset; nothing may be read beyond what the buffer says it holds.
#include "description/ddd.h"
#include "description/ddd_db.h"
#include "description/dm.h"
#include "fuzz_root.h"
#include "fuzz_setup.h"
#include "stores/upg.h"

#include <dddc.h>
#include <platform/control.h>
#include <platform/control/files.h>
#include <platform/control/modules.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr char16_t kFolder[] = u"C:\\Fuzz";
constexpr char16_t kModel[] = u"C:\\Fuzz\\FUZZ.DDD";

// A model with a few settings of each old layout's kinds.
constexpr char kSource[] =
    R"(header: {version: "F V:1.0.0", format: 0x1600, model: Fuzz Model}
companion: {name: FUZZ.DDC, version: "C V:1.0.0", format: 0x1600}
attributes:
  max_copies: 999
document_settings:
  - {id: 7, name: Orientation, style: 2, default: 1, options: [portrait, landscape]}
  - {id: 1324, name: Scaling, style: 2, default: 1, options: [off, on]}
document_options:
  - {label: portrait, name: Portrait, value: {short: 1}}
  - {label: landscape, name: Landscape, value: {short: 2}}
  - {label: off, name: Off, value: {bool: false}}
  - {label: on, name: On, value: {bool: true}}
)";

DescriptionFile g_model{};
DescriptionFile g_companion{};
DescriptionDb* g_db = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("upgrade");
  if (!pcl_fuzz::InstallStore(kFolder)) return 0;
  dddc::Output out;
  std::string error;
  if (!dddc::Compile(kSource, "", out, error)) return 0;
  vorn::fuzz::WriteHostFile(ctl::HostPath(kModel), out.model.data(), out.model.size());
  vorn::fuzz::WriteHostFile(ctl::HostPath(u"C:\\Fuzz\\FUZZ.DDC"), out.companion.data(),
                            out.companion.size());
  if (ddd_OpenDescription(kModel, &g_model, &g_companion) == DDD_OK)
    g_db = ddd_CloneDescriptionDb(&g_model, &g_companion);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || g_db == nullptr) return 0;
  const bool devmode = (data[0] & 1) == 0;
  ++data;
  --size;
  if (devmode) {
    SettingsBuffer old{};
    std::memcpy(&old, data, std::min(size, sizeof old));
    SettingsBuffer converted{};
    upg_ConvertDevmode(&old, &converted, u"Fuzz", g_db);
  } else {
    PrinterData old{};
    std::memcpy(&old, data, std::min(size, sizeof old));
    PrinterData converted{};
    upg_ConvertPrinterData(&old, &converted, g_db);
  }
  return 0;
}
