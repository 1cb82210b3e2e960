// Fuzzes the reader of saved-set export files: any bytes as the file, read
// over a model's defaults. Every section, line and number is read within
// its buffer and its setting's size, or the file is refused whole.
#include "dm.h"
#include "fav.h"
#include "cat.h"
#include "ddd_db.h"
#include "fuzz_root.h"

#include <dddc.h>
#include <platform/control.h>
#include <platform/control/files.h>
#include <platform/control/modules.h>
#include <platform/control/spool.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kSource[] =
    R"(header: {version: "F V:1.0.0", format: 0x1600, model: Fuzz Model}
companion: {name: FUZZ.DDC, version: "C V:1.0.0", format: 0x1600}
attributes:
  machine_registry_path: Software\Fuzz\
  user_registry_path: Software\Fuzz\User\
document_settings:
  - {id: 7, name: Orientation, style: 2, default: 1, options: [portrait, landscape]}
document_options:
  - {label: portrait, name: Portrait, value: {short: 1}}
  - {label: landscape, name: Landscape, value: {short: 2}}
)";
constexpr char16_t kPrinter[] = u"Fuzz";
constexpr char16_t kFile[] = u"C:\\fuzz.vfs";

SettingsBuffer g_current{};
bool g_ready = false;

bool Setup() {
  dddc::Output out;
  std::string error;
  if (!dddc::Compile(kSource, "", out, error)) return false;
  const std::filesystem::path staged = vorn::fuzz::RootSlot() / "staged";
  vorn::fuzz::WriteHostFile(staged / "FUZZ.DDD", out.model.data(), out.model.size());
  vorn::fuzz::WriteHostFile(staged / "FUZZ.DDC", out.companion.data(), out.companion.size());
  ctl::PrinterSetup setup;
  setup.name = kPrinter;
  setup.driver_name = u"Fuzz PCL XL";
  setup.config = {"pcl_testhost", {}, u"host.dll"};
  setup.data = {{}, staged / "FUZZ.DDD", u"FUZZ.DDD"};
  setup.dependent.push_back({{}, staged / "FUZZ.DDC", {}});
  setup.dependent.push_back({"pxlres", {}, u"testres.dll"});
  setup.dependent.push_back({"setstore", {}, u"teststore.dll"});
  if (ctl::InstallPrinter(setup) != ERROR_SUCCESS) return false;
  HMODULE host = LoadLibraryW((ctl::DriverDirectory() + u"\\host.dll").c_str());
  if (host == nullptr) return false;
  dm_InitModulePaths(host, nullptr);
  dm_LoadStore(host);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(kPrinter, &printer, &defaults)) return false;
  DescriptionDb* db = ddd_OpenForPrinter(printer);
  const bool filled = db != nullptr && cat_FillDefaults(db, &g_current, nullptr, kPrinter);
  if (db != nullptr) ddd_CloseDb(db);
  ClosePrinter(printer);
  return filled;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("favfile");
  g_ready = Setup();
  if (!g_ready) std::fprintf(stderr, "fav_file_fuzz: the test printer could not be set up\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!g_ready || size > 64 * 1024) return 0;
  vorn::fuzz::WriteHostFile(ctl::HostPath(kFile), data, size);
  SettingsBuffer settings = g_current;
  FavFileContent content{};
  if (fav_ReadSetFile(kFile, &g_current, &settings, &content)) fav_FreeFileContent(&content);
  // The multi-line reader on any section the file may hold.
  if (LPWSTR text = fav_ReadMultiLine(u"Sel Comment", kFile)) GlobalFree(text);
  return 0;
}
