// The check a host makes of the system root's value stores before it
// relies on them, and their repair with what can still be read.
#include "spooler/printers.h"
#include "stores/valuestore.h"

#include <platform/control/registry.h>
#include <platform/control/spool_check.h>

namespace ctl {

std::vector<std::filesystem::path> RootStoreFiles() {
  std::vector<std::filesystem::path> files;
  for (const std::filesystem::path& file :
       {RegistryFile(HKEY_LOCAL_MACHINE), RegistryFile(HKEY_USERS),
        plat::SpoolFolder() / "forms.reg"}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
      files.push_back(file);
    }
  }
  return files;
}

bool StoreDamaged(const std::filesystem::path& file) { return plat::ValueStore(file).Damaged(); }

DWORD SalvageStore(const std::filesystem::path& file) {
  return static_cast<DWORD>(plat::ValueStore(file).Salvage());
}

}  // namespace ctl
