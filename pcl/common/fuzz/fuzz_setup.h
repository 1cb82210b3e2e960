// What the fuzz targets that read through the settings manager or an
// installed printer share: the test host and the settings manager loaded
// the way a driver loads them, and a printer installed with the test host,
// a description pair, the resources and the settings manager, opened as
// its administrator would open it.
#pragma once

#include "description/dm.h"

#include <platform/control.h>
#include <platform/control/modules.h>
#include <platform/control/spool.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pcl_fuzz {

// Loads the host module (a platform path) and the settings manager its
// resources name; false when the host cannot be loaded.
inline bool LoadStore(const std::u16string& host) {
  HMODULE module = LoadLibraryW(host.c_str());
  if (module == nullptr) return false;
  dm_InitModulePaths(module, nullptr);
  dm_LoadStore(module);
  return true;
}

// Installs the test host and the settings manager into folder (a platform
// path) and loads them; false when any step fails.
inline bool InstallStore(const std::u16string& folder) {
  return !ctl::InstallModule("pcl_testhost", folder, u"host.dll").empty() &&
         !ctl::InstallModule("setstore", folder, u"teststore.dll").empty() &&
         LoadStore(folder + u"\\host.dll");
}

// Installs printer `name` (driver `driverName`) over the description files
// model and companion (host paths) and the files in `extra`, loads the
// settings manager; the printer handle with full access, or null when any
// step fails.
inline HANDLE InstallAndOpen(const char16_t* name, const char16_t* driverName,
                             const std::filesystem::path& model,
                             const std::filesystem::path& companion,
                             const std::vector<ctl::DriverFile>& extra = {}) {
  ctl::PrinterSetup setup;
  setup.name = name;
  setup.driver_name = driverName;
  setup.config = {"pcl_testhost", {}, u"host.dll"};
  setup.data = {{}, model, {}};
  setup.dependent.push_back({{}, companion, {}});
  setup.dependent.insert(setup.dependent.end(), extra.begin(), extra.end());
  setup.dependent.push_back({"pxlres", {}, u"testres.dll"});
  setup.dependent.push_back({"setstore", {}, u"teststore.dll"});
  if (ctl::InstallPrinter(setup) != ERROR_SUCCESS ||
      !LoadStore(ctl::DriverDirectory() + u"\\host.dll"))
    return nullptr;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  return OpenPrinterW(name, &printer, &defaults) ? printer : nullptr;
}

}  // namespace pcl_fuzz
