// The M640xe as the graphics driver's tests install it: pxlgfx with the
// model's description and companion, the settings manager (unless a test
// leaves it out), the resource containers and the job-string library, and
// pxlui as its user-interface library when asked. Shared by the tests that
// link the driver's library and those that load its module by name.
#pragma once

#include <platform/control.h>

#include <filesystem>

namespace gfxtest {

inline ctl::PrinterSetup M640xePrinter(const char16_t* name, bool withStore = true,
                                       bool withUi = true) {
  const std::filesystem::path built = VORN_MODULE_DIR;
  ctl::PrinterSetup setup;
  setup.name = name;
  setup.driver_name = u"Vorn M640xe PCL XL";
  setup.driver = {"pxlgfx", {}, u"pxlgfx.dll"};
  if (withUi) setup.config = {"pxlui", {}, u"pxlui.dll"};
  setup.data = {{}, built / "M640XE.DDD", u"M640XE.DDD"};
  setup.dependent.push_back({{}, built / "M640XE.DDC", {}});
  if (withStore) setup.dependent.push_back({"setstore", {}, u"setstore.dll"});
  setup.dependent.push_back({"pxlres", {}, u"pxlres.dll"});
  setup.dependent.push_back({"m640xers", {}, u"m640xers.dll"});
  // The job-string library the model's PJL header takes its job attributes from.
  setup.dependent.push_back({"jobstr", {}, u"vnjobstr.dll"});
  return setup;
}

}  // namespace gfxtest
