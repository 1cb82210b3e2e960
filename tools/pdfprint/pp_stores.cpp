#include "pp_stores.h"

#include "pp_causes.h"
#include "pp_install_lock.h"
#include "pp_port.h"
#include "pp_printer.h"

#include <platform/control.h>
#include <platform/control/spool_check.h>

#include <filesystem>
#include <set>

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

// What a repair could not vouch for and left out, as the end of its
// line: the settings a person gave, to be given again, by name; the rest
// (what the installation wrote, which it writes again) by their count.
std::string LeftOutWords(const std::vector<ctl::SalvagedValue>& leftOut) {
  std::set<std::string> kept;
  size_t others = 0;
  for (const ctl::SalvagedValue& value : leftOut) {
    if (std::string setting = pp_KeptSettingOf(value.key, value.name); !setting.empty())
      kept.insert(setting);
    else
      ++others;
  }
  std::string words;
  for (const std::string& setting : kept)
    words += "; " + setting + " was changed there and is left out: give it again";
  if (others > 0)
    words += "; " + std::to_string(others) + (others == 1 ? " other value" : " other values") +
             " changed there " + (others == 1 ? "is" : "are") + " left out";
  return words;
}

}  // namespace

std::string pp_RepairStores(const std::u16string& portPrinter, std::vector<std::string>& said) {
  const InstallLock lock;
  if (!lock.Refused().empty()) return "the system root's install lock: " + lock.Refused();
  bool rootRepaired = false;
  for (const fs::path& file : ctl::RootStoreFiles()) {
    // A store the system will not let be read is no damaged one: it is
    // named with why, and left as it is.
    const RootStep check;
    const DWORD state = ctl::CheckStore(file);
    if (state == ERROR_SUCCESS) continue;
    if (state != ERROR_BADDB) return check.Line(StoreWords(file), state);
    const RootStep salvage;
    std::vector<ctl::SalvagedValue> leftOut;
    if (const DWORD error = ctl::SalvageStore(file, &leftOut); error != ERROR_SUCCESS)
      return salvage.Line(
          file.string() + ": damaged (" + StoreWords(file) + ") and it cannot be put right", error);
    said.push_back(file.string() + ": damaged (" + StoreWords(file) +
                   "); what could still be read of it was kept, and the printers are installed "
                   "again from the driver's files" +
                   LeftOutWords(leftOut));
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
