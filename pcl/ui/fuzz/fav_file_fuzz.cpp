// Fuzzes the reader of saved-set export files: any bytes as the file, read
// over a model's defaults. Every section, line and number is read within
// its buffer and its setting's size, or the file is refused whole.
#include "description/dm.h"
#include "sets/fav.h"
#include "settings/cat.h"
#include "description/ddd_db.h"
#include "fuzz_root.h"
#include "fuzz_setup.h"

#include <platform/control.h>
#include <platform/control/files.h>
#include <platform/control/modules.h>
#include <platform/control/spool.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr char16_t kPrinter[] = u"Fuzz";
constexpr char16_t kFile[] = u"C:\\fuzz.vfs";

SettingsBuffer g_current{};
bool g_ready = false;

// The M640xe as built, installed with the settings manager and resources.
bool Setup() {
  const std::filesystem::path modules = VORN_MODULE_DIR;
  HANDLE printer =
      pcl_fuzz::InstallAndOpen(kPrinter, u"Vorn M640xe PCL XL", modules / "M640XE.DDD",
                                   modules / "M640XE.DDC", {{"m640xers", {}, u"m640xers.dll"}});
  if (printer == nullptr) return false;
  DescriptionDb* db = ddd_OpenForPrinter(printer);
  static PrinterData printerData{};
  const bool filled = db != nullptr && cat_FillDefaults(db, &g_current, &printerData, kPrinter);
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
