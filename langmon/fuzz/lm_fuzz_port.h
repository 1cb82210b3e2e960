// A port context for the fuzz targets of what the monitor reads from a
// printer: the module attached once, a USB port with its status table and
// reply parser, no port monitor below (nothing is written to a device).
#pragma once
#include "lm_module.h"
#include "lm_port.h"

#include <fuzz_root.h>

inline LmPortContext* FuzzPort(const char* target) {
  static LmPortContext* port = [target] {
    vorn::fuzz::OwnRoot(target);
    LmAttach(nullptr);
    return LmCreatePortContext(u"USB001", u"Fuzz Printer");
  }();
  return port;
}
