// A device context takes the DEVMODE an application handed GDI: any bytes
// whose own sizes fit the block must be read within it, whatever they say,
// and the device context set up from it (its papers, sizes and margins in
// every unit) must come out of any values it holds, negative and huge ones
// too.
#include "front/pdev_api.h"
#include "fuzz_root.h"
#include "fuzz_setup.h"
#include "util/utl.h"

#include <platform/control.h>
#include <platform/control/modules.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char16_t kPrinter[] = u"Fuzz M640xe";
HANDLE g_printer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("pdev_devmode");
  const std::filesystem::path modules = ctl::ModuleSourceDir();
  g_printer = pcl_fuzz::InstallAndOpen(kPrinter, u"Vorn M640xe PCL XL", modules / "M640XE.DDD",
                                       modules / "M640XE.DDC");
  if (g_printer == nullptr)
    std::fprintf(stderr, "pdev_devmode_fuzz: the printer could not be set up\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD)) return 0;
  // Exactly the caller's bytes, so that a read past them is caught.
  std::vector<std::uint8_t> block(data, data + size);
  auto* devmode = reinterpret_cast<DEVMODEW*>(block.data());
  // GDI hands over a DEVMODE whose dmSize and dmDriverExtra fit its block.
  if (std::size_t{devmode->dmSize} + devmode->dmDriverExtra > size) return 0;
  utl_CheckDevmodeHeader(devmode);
  PageMarginInfo margins{};
  pdev_TakeAppendedMargins(devmode, &margins);
  if (g_printer == nullptr) return 0;

  // The device context's set-up, as GDI calls it for CreateDCW.
  std::vector<ULONG> gdiInfo(sizeof(GDIINFO) / sizeof(ULONG) + 1);
  DEVINFO devInfo{};
  std::u16string name = kPrinter;
  const DHPDEV pdev = pdev_EnablePdev(devmode, nullptr, 0, nullptr,
                                      ULONG(gdiInfo.size() * sizeof(ULONG)), gdiInfo.data(),
                                      sizeof devInfo, &devInfo, reinterpret_cast<HDEV>(1),
                                      name.data(), g_printer);
  if (pdev != nullptr) pdev_DisablePdev(pdev);
  return 0;
}
