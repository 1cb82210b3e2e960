// The PCL XL driver's settings model as the command binds it: the
// description of an installed printer, opened with the settings manager
// and the resource container its user interface module names, and a
// holder of the rule engine's conflict lists.
#pragma once

#include "constraints/cns.h"
#include "description/dm.h"
#include "settings/cat.h"
#include "stores/pds.h"

#include "pp_m640xe.h"

#include <platform/control.h>
#include <platform/win32.h>

#include <cstring>
#include <memory>

// The driver's modules bound as its user interface binds them, and the
// description of `printer`; Db() is null when any of it cannot be had.
class DriverModel {
 public:
  explicit DriverModel(HANDLE printer) {
    ui_ = LoadLibraryW((ctl::DriverDirectory() + u"\\pxlui.dll").c_str());
    if (ui_ == nullptr) return;
    dm_InitModulePaths(ui_, nullptr);
    paths_ = true;
    store_ = dm_LoadStore(ui_) != FALSE;
    if (store_) db_ = ddd_OpenForPrinter(printer);
  }
  ~DriverModel() {
    if (db_ != nullptr) ddd_CloseDb(db_);
    if (store_) dm_UnloadStore();
    if (paths_) dm_ReleaseModulePaths();
    if (ui_ != nullptr) FreeLibrary(ui_);
  }
  DriverModel(const DriverModel&) = delete;
  DriverModel& operator=(const DriverModel&) = delete;
  DescriptionDb* Db() const { return db_; }
  // The model's default settings into `settings`, and the printer's data
  // as the driver reads it into `printerData` (both the caller's, zeroed
  // first); false when either cannot be had.
  bool LoadSettings(HANDLE printer, SettingsBuffer* settings, PrinterData* printerData) const {
    if (db_ == nullptr) return false;
    std::memset(settings, 0, sizeof(SettingsBuffer));
    std::memset(printerData, 0, sizeof(PrinterData));
    return cat_FillDefaults(db_, settings, printerData, kM640xe.shortName) &&
           pds_LoadPrinterData(printer, printerData, db_);
  }

 private:
  HMODULE ui_ = nullptr;
  bool paths_ = false;
  bool store_ = false;
  DescriptionDb* db_ = nullptr;
};

struct ConflictListDeleter {
  void operator()(ConflictList* l) const { cns_FreeConflictList(l); }
};
// A conflict list freed with its holder.
using ConflictListHolder = std::unique_ptr<ConflictList, ConflictListDeleter>;
