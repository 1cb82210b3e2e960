// The monitor's code linked into the test, attached as if the module had
// been loaded, and initialised with the spooler's MONITORINIT; ports come
// from the platform's port monitor.
#pragma once
#include <platform/control.h>
#include <platform/control/portmon.h>

#include "lm_module.h"
#include "lm_port.h"
#include "platform_test.h"

#include <string>

namespace vorn::testing {

class MonitorTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ctl::SetTickCount(100000);
    ctl::SetSleepSimulated(true);
    LmAttach(nullptr);
    init_ = ctl::SpoolerMonitorInit(u"Tarvex Monitor");
    table_ = InitializePrintMonitor2(init_, &monitor_);
    port_monitor_ = ctl::PortMonitorTable(&port_monitor_handle_);
  }
  void TearDown() override {
    // Ports a test left open are closed like the spooler would.
    while (LmState().ports != nullptr) {
      LmClosePort(LmState().ports);
    }
    if (table_ != nullptr) {
      table_->pfnShutdown(monitor_);
    }
    LmDetach();
    PlatformTest::TearDown();
  }

  // Opens a port of the platform's port monitor through the monitor.
  LmPortContext* Open(const std::u16string& name, const std::u16string& printer = u"Office") {
    std::u16string port_name = name;
    std::u16string printer_name = printer;
    HANDLE handle = nullptr;
    if (!table_->pfnOpenPortEx(monitor_, port_monitor_handle_, port_name.data(),
                               printer_name.data(), &handle, port_monitor_)) {
      return nullptr;
    }
    return static_cast<LmPortContext*>(handle);
  }

  MONITORINIT* init_ = nullptr;
  MONITOR2* table_ = nullptr;
  HANDLE monitor_ = nullptr;
  MONITOR2* port_monitor_ = nullptr;
  HANDLE port_monitor_handle_ = nullptr;
};

// Sets the system version GetVersionExW reports.
inline void SetVersion(DWORD major, DWORD minor) {
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version;
  version.dwMajorVersion = major;
  version.dwMinorVersion = minor;
  version.dwPlatformId = 2;
  ctl::SetOsVersion(version);
}

}  // namespace vorn::testing
