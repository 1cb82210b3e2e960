#include "pp_installed.h"

#include "pp_causes.h"
#include "pp_model.h"
#include "pp_printer.h"
#include "pp_ps.h"

#include "constraints/cns.h"
#include "ddmid.h"
#include "description/ddd_answers.h"
#include "description/dm.h"
#include "settings/cat.h"
#include "stores/pds.h"

#include <ps_model.h>
#include <ps_plugins.h>
#include <ps_ppd.h>

#include <platform/control.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// The device-query library's exports the command calls (its dvq.h).
struct CDVQQueryContext;
using DvqInit = std::int32_t (*)(CDVQQueryContext**);
using DvqUnInit = void (*)(CDVQQueryContext*);
using DvqCommandString = std::int32_t (*)(CDVQQueryContext*, const char*, const char*);
using DvqInitDevice = std::int32_t (*)(CDVQQueryContext*, const char*, std::int32_t, std::uint32_t,
                                       std::uint32_t);
using DvqRefreshOptions = std::int32_t (*)(CDVQQueryContext*);
using DvqBoolean = std::int32_t (*)(CDVQQueryContext*, const char*, std::uint16_t, std::int16_t*);
using DvqInteger = std::int32_t (*)(CDVQQueryContext*, const char*, std::uint16_t, std::int32_t*);
constexpr std::int32_t kIPv4 = 1;

constexpr const char16_t* kDeviceQueryFile = u"devprobe.dll";

template <typename F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The device-query library as the device pages reach it: beside the
// drivers, loaded for the query and released after.
class DeviceQueryLibrary {
 public:
  DeviceQueryLibrary() {
    const std::u16string path = ctl::DriverDirectory() + u"\\" + kDeviceQueryFile;
    // One already there and in use by this process (an earlier print) stays.
    if (ctl::InstallModule("devprobe", ctl::DriverDirectory(), kDeviceQueryFile).empty() &&
        GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
      return;
    module_ = LoadLibraryW(path.c_str());
    if (module_ == nullptr) return;
    init = Export<DvqInit>(module_, "DVQInit");
    uninit = Export<DvqUnInit>(module_, "DVQUnInit");
    command = Export<DvqCommandString>(module_, "DVQCommandString");
    initDevice = Export<DvqInitDevice>(module_, "DVQInitDevice");
    refresh = Export<DvqRefreshOptions>(module_, "DVQRefreshOptions");
    boolean = Export<DvqBoolean>(module_, "DVQGetOptionValueBoolean");
    integer = Export<DvqInteger>(module_, "DVQGetOptionValueInteger");
  }
  ~DeviceQueryLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  DeviceQueryLibrary(const DeviceQueryLibrary&) = delete;
  DeviceQueryLibrary& operator=(const DeviceQueryLibrary&) = delete;
  bool Ready() const {
    return init != nullptr && uninit != nullptr && command != nullptr && initDevice != nullptr &&
           refresh != nullptr && boolean != nullptr && integer != nullptr;
  }

  DvqInit init = nullptr;
  DvqUnInit uninit = nullptr;
  DvqCommandString command = nullptr;
  DvqInitDevice initDevice = nullptr;
  DvqRefreshOptions refresh = nullptr;
  DvqBoolean boolean = nullptr;
  DvqInteger integer = nullptr;

 private:
  HMODULE module_ = nullptr;
};

// A printer of the command opened to change its data.
struct AdministeredPrinter {
  HANDLE handle = nullptr;
  explicit AdministeredPrinter(const char16_t* name) {
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(name, &handle, &access);
  }
  ~AdministeredPrinter() {
    if (handle != nullptr) ClosePrinter(handle);
  }
  AdministeredPrinter(const AdministeredPrinter&) = delete;
  AdministeredPrinter& operator=(const AdministeredPrinter&) = delete;
};

// The optional tray of a printer that counts `trays` input trays, as the
// model's description reads the count when the installable options page
// asks the printer; not known when the description pairs nothing with it.
std::optional<bool> OptionalTrayOf(DescriptionDb* db, int trays) {
  WORD setting = 0;
  ULONGLONG value = 0;
  if (!ddd_MapDeviceAnswer(db, u"NumberOfInputTray", trays, &setting, &value) ||
      setting != DDMID_OPTIONAL_TRAY)
    return std::nullopt;
  return value != 0;
}

// The PCL XL driver's installable options, each an on/off setting of the
// printer (1 installed), as its installable options page stores them.
std::string KeepPclOptions(const InstalledOptions& installed) {
  AdministeredPrinter printer(kPrinterName);
  if (printer.handle == nullptr)
    return pp_WindowsErrorLine("the printer cannot be opened", GetLastError());
  DriverModel model(printer.handle);
  if (model.Db() == nullptr) return "the printer driver's description cannot be read";
  DescriptionDb* db = model.Db();
  const std::pair<WORD, std::optional<bool>> known[] = {
      {DDMID_OPTIONAL_TRAY,
       installed.inputTrays ? OptionalTrayOf(db, *installed.inputTrays) : std::nullopt},
      {DDMID_HARD_DISK, installed.hardDisk},
      {DDMID_DUPLEX_UNIT, installed.duplexUnit},
      {DDMID_RAM_DISK, installed.ramDisk},
  };
  auto settings = std::make_unique<SettingsBuffer>();
  auto printerData = std::make_unique<PrinterData>();
  if (!model.LoadSettings(printer.handle, settings.get(), printerData.get()))
    return "the printer's settings cannot be read";
  const SettingsContext context{db, settings.get(), printerData.get()};
  ConflictListHolder conflicts(cns_CreateConflictList());
  if (!conflicts) return "out of memory";
  CnsIdList changed;
  cns_InitIdList(&changed, CNS_RELATED_LIST_SLOTS);
  std::string error;
  bool any = false;
  for (const auto& [ddmid, on] : known) {
    if (!on) continue;
    WORD type = 0;
    LONG size = 0;
    ULONGLONG now = 0;
    if (dm_GetValue(ddmid, settings.get(), printerData.get(), &type, &size, &now) != 0) {
      error = "the printer's installed options cannot be read";
      break;
    }
    ULONGLONG value = *on ? 1 : 0;
    if ((now != 0) == *on) continue;
    // What follows an option on the printer's sheet follows it here: the
    // rules the option's value names, with no check against the settings
    // of documents (the printer is as it is).
    const SettingChange change{ddmid, type, &value};
    cns_ClearConflictList(conflicts.get());
    if (cns_CheckChange(CNS_MODE_CHECK, printer.handle, db, settings.get(), printerData.get(),
                        nullptr, ddmid, type, &value, conflicts.get(), nullptr, 0) != CNS_OK ||
        cns_WriteChange(&context, &change) != CNS_OK ||
        cns_ApplyChangeLists(1, &context, &changed, conflicts->conditionRules.count,
                             conflicts->conditionRules.ids) == 1) {
      error = "the printer's installed options cannot be changed";
      break;
    }
    any = true;
  }
  cns_ClearIdList(&changed);
  if (!error.empty() || !any) return error;
  if (!pds_SavePrinterData(printer.handle, printerData.get(), TRUE))
    return pp_WindowsErrorLine("the printer's installed options cannot be kept", GetLastError());
  return {};
}

// The PostScript printer's installed features, as its device page keeps
// them from the printer-function module's answers: the optional tray by
// the count of input trays, the storage device, the memory in the PPD's
// steps.
std::string KeepPsOptions(const InstalledOptions& installed) {
  AdministeredPrinter printer(kPsPrinterName);
  if (printer.handle == nullptr)
    return pp_WindowsErrorLine("the PostScript printer cannot be opened", GetLastError());
  pscore::DriverFiles files;
  std::string error;
  if (!pscore::ReadDriverFiles(printer.handle, &files, &error))
    return "the PostScript printer's files cannot be read: " + error;
  const std::shared_ptr<const pscore::Ppd> ppd =
      pscore::SharedPpd(ctl::HostPath(files.ppd).string(), &error);
  if (ppd == nullptr) return "the PostScript printer's description cannot be read: " + error;
  pscore::FeatureModel model(*ppd);
  model.FromPrinterData(printer.handle);
  const pscore::FeatureModel before = model;
  if (installed.inputTrays) {
    const int trays = *installed.inputTrays;
    model.Set("Option1", trays == 3 ? "1TrayModule"
                         : trays == 4 ? "2TrayModule"
                         : trays == 5 ? "3TrayModule"
                                      : "None");
  }
  if (installed.hardDisk && installed.ramDisk)
    model.Set("Option2", *installed.hardDisk ? "HardDisk" : *installed.ramDisk ? "RAMDisk" : "None");
  if (installed.memoryMegabytes) {
    // Above the largest step the printer reports the smallest one.
    const int memory = *installed.memoryMegabytes;
    model.Set("InstalledMemory", memory <= 128    ? "128Meg"
                                 : memory <= 384  ? "384Meg"
                                 : memory <= 640  ? "640Meg"
                                 : memory <= 1152 ? "1152Meg"
                                                  : "128Meg");
  }
  bool same = true;
  for (const char* feature : {"Option1", "Option2", "InstalledMemory"})
    same = same && model.Option(feature) == before.Option(feature);
  if (same) return {};
  if (!model.SaveInstalledOptions(printer.handle))
    return pp_WindowsErrorLine("the PostScript printer's installed options cannot be kept",
                               GetLastError());
  return {};
}

}  // namespace

InstalledOptions pp_StatedInstalledOptions(const PrintOptions& options) {
  InstalledOptions stated;
  if (options.installed)
    stated.inputTrays = kOwnInputTrays + (*options.installed == InstalledTray::kTray2 ? 1 : 0);
  return stated;
}

InstalledOptions pp_ReportedInstalledOptions(const PortAnswer& answer) {
  InstalledOptions reported;
  if (!answer.OwnModel()) return reported;
  DeviceQueryLibrary library;
  CDVQQueryContext* context = nullptr;
  if (!library.Ready() || library.init(&context) != 0 || context == nullptr) return reported;
  // The library admits only the model, by its system object identifier,
  // and reads its options from the printer's MIBs.
  if (library.command(context, "CmdSetCommunityGetOption", answer.community.c_str()) == 0 &&
      library.initDevice(context, answer.ip.c_str(), kIPv4, answer.agentPort, 0) == 0 &&
      library.refresh(context) == 0) {
    std::int32_t number = 0;
    if (library.integer(context, "NumberOfInputTray", 0, &number) == 0) reported.inputTrays = number;
    if (library.integer(context, "MemorySizeInMByte", 0, &number) == 0)
      reported.memoryMegabytes = number;
    std::int16_t flag = 0;
    if (library.boolean(context, "HardDisk", 0, &flag) == 0) reported.hardDisk = flag != 0;
    if (library.boolean(context, "RamDisk", 0, &flag) == 0) reported.ramDisk = flag != 0;
    if (library.boolean(context, "DuplexModule", 0, &flag) == 0) reported.duplexUnit = flag != 0;
  }
  library.uninit(context);
  return reported;
}

std::string pp_KeepInstalledOptions(PrintDriver driver, const InstalledOptions& installed) {
  if (!installed.inputTrays && !installed.hardDisk && !installed.ramDisk && !installed.duplexUnit &&
      !installed.memoryMegabytes)
    return {};
  return driver == PrintDriver::kPostScript ? KeepPsOptions(installed) : KeepPclOptions(installed);
}
