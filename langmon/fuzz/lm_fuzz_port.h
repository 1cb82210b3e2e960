// A port context for the fuzz targets of what the monitor reads from a
// printer: the module attached once, and per input a fresh USB port with
// its status table and reply parser, no port monitor below (nothing is
// written to a device), freed when the input is done so that every input
// gives back what it took.
#pragma once
#include "lm_module.h"
#include "lm_port.h"

#include <fuzz_root.h>

struct FuzzPort {
  explicit FuzzPort(const char* target) {
    static const bool attached = [target] {
      vorn::fuzz::OwnRoot(target);
      // The monitor's pauses (after a job's end, a queue's) cost no time.
      ctl::SetSleepSimulated(true);
      LmAttach(nullptr);
      return true;
    }();
    (void)attached;
    port = LmCreatePortContext(u"USB001", u"Fuzz Printer");
  }
  ~FuzzPort() {
    if (port != nullptr) LmFreePortContext(port);
  }
  FuzzPort(const FuzzPort&) = delete;
  FuzzPort& operator=(const FuzzPort&) = delete;
  LmPortContext* port = nullptr;
};
