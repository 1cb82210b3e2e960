#include "pp_stores.h"

#include "pp_causes.h"
#include "pp_install_lock.h"
#include "pp_port.h"
#include "pp_printer.h"

#include <platform/control.h>
#include <platform/control/spool_check.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// What a store of the root holds, in words.
std::string StoreWords(const fs::path& file) {
  const std::string name = file.filename().string();
  if (name == "machine.reg") return "the system root's registry";
  if (name == "users.reg") return "the registry of the system root's users";
  if (name == "forms.reg") return "the spooler's forms";
  return "a store of the system root";
}

}  // namespace

std::string pp_RepairStores(const std::u16string& portPrinter, std::vector<std::string>& said) {
  const InstallLock lock;
  bool rootRepaired = false;
  for (const fs::path& file : ctl::RootStoreFiles()) {
    if (!ctl::StoreDamaged(file)) continue;
    if (const DWORD error = ctl::SalvageStore(file); error != ERROR_SUCCESS)
      return pp_WindowsErrorLine(
          file.string() + ": damaged (" + StoreWords(file) + ") and it cannot be put right", error);
    said.push_back(file.string() + ": damaged (" + StoreWords(file) +
                   "); what could still be read of it was kept, and the printers are installed "
                   "again from the driver's files");
    rootRepaired = true;
  }
  // Without their records the printers are installed again when next
  // printed on, as after a build, and the printers of ports are added
  // again at their next print.
  if (rootRepaired) {
    std::error_code ec;
    for (const PrintDriver driver : {PrintDriver::kPclXl, PrintDriver::kPostScript})
      fs::remove(pp_RecordFile(driver), ec);
    pp_RemovePortPrinters();
  }
  if (!portPrinter.empty()) {
    if (const fs::path store = ctl::DamagedPrinterStore(portPrinter); !store.empty()) {
      ctl::RemovePrinter(portPrinter);
      said.push_back(store.string() +
                     ": damaged (the store of the printer of the port); the printer of the port "
                     "is installed again");
    }
  }
  return {};
}
