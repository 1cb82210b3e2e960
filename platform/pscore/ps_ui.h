// What the user-interface half of the core driver shares between its entry
// points and its document sheet.
#pragma once

#include "ps_model.h"
#include "ps_plugins.h"

#include <platform/win/compstui.h>

#include <memory>
#include <string>
#include <vector>

namespace pscore {

// One call's view of a printer: its PPD, feature model and plug-ins, and the
// object the plug-ins name when they call the core back.
struct UiContext {
  OEMUIOBJ obj{sizeof(OEMUIOBJ), nullptr};
  HANDLE printer = nullptr;
  std::shared_ptr<const Ppd> ppd;
  std::unique_ptr<FeatureModel> model;
  std::vector<UiPlugin> plugins;
  std::string error;
  DWORD refused = ERROR_MOD_NOT_FOUND;  // the error a host is left with when it cannot be opened
};

// Opens a context for a printer: its PPD and the plug-ins, each handed the
// core's interface. False with the reason in the context's error (and the
// system's refusal of a plug-in, memory or file handles, in `refused`).
bool Open(UiContext& c, HANDLE printer);

// A context that releases its plug-ins and leaves the core's list at its end.
struct ContextHolder {
  UiContext c;
  ~ContextHolder();
};

// The default DEVMODE merged with `in` (public fields, the core's part, and
// each plug-in's part when it is whole); without `in`, the printer's
// default DEVMODE when the core made it. `settle`: what the PPD's
// constraints forbid is settled (FeatureModel::Settle), as for a DEVMODE
// handed over without a sheet, and each plug-in's merge is handed the
// core's object to settle its own rules through; a sheet shows the
// settings as given and its plug-ins settle them with the user.
bool BuildDevmode(UiContext& c, const std::u16string& name, const DEVMODEW* in, bool settle,
                  std::vector<BYTE>* out);

std::u16string PrinterName(HANDLE printer);

// DrvDocumentPropertySheets with a sheet: the core's tree of the PPD's
// features with the user-interface plug-ins' items after it.
LONG DocumentTreeSheet(PPROPSHEETUI_INFO info, LPARAM lparam);
// DrvDevicePropertySheets: the installed options' tree, the plug-ins' items
// after it.
LONG DeviceTreeSheet(PPROPSHEETUI_INFO info, LPARAM lparam);

}  // namespace pscore
