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
    // Whatever stands there: a store the system will not let be read is
    // the host's to hear of, as one it finds damaged is.
    std::error_code ec;
    if (std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found &&
        !ec) {
      files.push_back(file);
    }
  }
  return files;
}

bool StoreDamaged(const std::filesystem::path& file) { return plat::ValueStore(file).Damaged(); }

DWORD CheckStore(const std::filesystem::path& file) {
  return static_cast<DWORD>(plat::ValueStore(file).Check());
}

DWORD SalvageStore(const std::filesystem::path& file, std::vector<SalvagedValue>* left_out) {
  std::vector<plat::SalvagedValue> left;
  const auto status = static_cast<DWORD>(plat::ValueStore(file).Salvage(&left));
  if (left_out != nullptr) {
    left_out->clear();
    for (auto& value : left) {
      left_out->push_back({std::move(value.key), std::move(value.name)});
    }
  }
  return status;
}

}  // namespace ctl
