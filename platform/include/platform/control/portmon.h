// Control side of the print monitors: the platform's port monitor with its
// ports (a file port, or a TCP port that talks to 127.0.0.1 only), scripted
// answers of a port, what the port saw, and a language monitor module
// loaded the way the spooler loads one.
#pragma once
#include <platform/win32.h>
#include <platform/win/monitor.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ctl {

// A port of the platform's port monitor. A file port appends each document
// to `file`; a TCP port connects to 127.0.0.1:`tcp_port` at StartDocPort
// and closes at EndDocPort, after the peer has closed its side. The port is
// listed by EnumPortsW under `monitor_name` (default "Local Port" for a file
// port, "TCPMON.DLL" for a TCP port). `device_id` is what
// GetPrinterDataFromPort answers for IOCTL_PAR_QUERY_DEVICE_ID (the two
// length bytes first, big-endian); empty: the call fails with
// ERROR_NOT_SUPPORTED. Port names compare without regard to case.
struct PortSetup {
  std::u16string name{};
  std::filesystem::path file{};
  std::uint16_t tcp_port = 0;
  std::u16string monitor_name{};
  std::string device_id{};
};
VORN_API void AddPort(const PortSetup& setup);

// One scripted answer of a port call: WritePort takes at most `bytes`
// (and writes them on), ReadPort answers `data`; with `error` the call fails
// with it after moving nothing. Scripted answers are used in order, before
// the port's own behaviour.
struct PortStep {
  DWORD error = 0;
  DWORD bytes = 0xFFFFFFFF;
  std::string data{};
};
VORN_API void ScriptPortWrite(const std::u16string& port, const PortStep& step);
VORN_API void ScriptPortRead(const std::u16string& port, const PortStep& step);

// The calls the port monitor saw on a port, one line each:
// "OpenPort", "StartDocPort <job id>", "WritePort <asked> <taken>",
// "ReadPort <asked> <read>", "EndDocPort", "ClosePort",
// "SetPortTimeOuts <5 values>", "GetPrinterDataFromPort <control id>".
VORN_API std::vector<std::string> PortCalls(const std::u16string& port);
// Every byte the port took, over all documents.
VORN_API std::string PortBytes(const std::u16string& port);

// The platform's port monitor: its MONITOR2 table and monitor handle.
VORN_API MONITOR2* PortMonitorTable(HANDLE* monitor);

// A local device name redirected to a network share (WNetGetConnectionW).
VORN_API void SetNetworkConnection(const std::u16string& local_name,
                                   const std::u16string& remote_name);

// What the spooler recorded of SetPortW (level 3) and SetJobW calls.
struct PortStatusCall {
  std::u16string port;
  DWORD status = 0;
  std::u16string text;
  DWORD severity = 0;
};
VORN_API std::vector<PortStatusCall> PortStatusCalls();
struct JobControlCall {
  DWORD job_id = 0;
  DWORD command = 0;
};
VORN_API std::vector<JobControlCall> JobControlCalls();

// A language monitor loaded as the spooler loads one: the module installed
// from the build and loaded, InitializePrintMonitor2 called with a
// MONITORINIT whose registry root is the monitor's key under HKLM
// "SYSTEM\CurrentControlSet\Control\Print\Monitors" and whose callbacks
// reach that key only.
struct LanguageMonitor {
  HMODULE module = nullptr;
  MONITOR2* table = nullptr;
  HANDLE handle = nullptr;
};
// The MONITORINIT the spooler hands a monitor of that name (the registry
// root created if missing; the record stays valid until the next call or a
// reset). LoadLanguageMonitor uses it.
VORN_API MONITORINIT* SpoolerMonitorInit(const std::u16string& monitor_name);
// Null table with the module's last error when the module or its entry is
// missing or InitializePrintMonitor2 answers null.
VORN_API LanguageMonitor LoadLanguageMonitor(const std::string& module,
                                             const std::u16string& monitor_name);
// Shutdown and unload.
VORN_API void UnloadLanguageMonitor(LanguageMonitor& monitor);

}  // namespace ctl
