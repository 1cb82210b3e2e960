// Control side of the print monitors: the platform's port monitor with its
// ports (a file port, or a TCP port that talks to 127.0.0.1 only), scripted
// answers of a port, what the port saw, and a language monitor module
// loaded the way the spooler loads one.
#pragma once
#include <platform/win32.h>
#include <platform/win/monitor.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ctl {

// A port of the platform's port monitor. A file port appends each document
// to `file`; a TCP port connects to `host` (default 127.0.0.1; tests use
// nothing else) at `tcp_port` at StartDocPort and closes at EndDocPort,
// once the peer has the document: its side has acknowledged every byte and
// the document's end (that end's acknowledgement may be lost to a reset
// that follows); a close or reset by the peer before it acknowledged every
// byte fails EndDocPort with WSAECONNRESET (dropped), and a document given
// up ends with a reset. What the peer acknowledges is what it took; bytes
// in this side's buffers are not, and fewer of them waiting to go out is
// the peer making room. The port has one time-out of its own, counted on
// the platform's tick count: connecting within `write_timeout`
// milliseconds; the job (its writes, and its end at EndDocPort) given up
// once the peer has taken nothing for `write_timeout` (`end_timeout` for
// what is left at the end) while `holds_job`, when set, answers false: a
// printer that reports a state that holds the job (printing another job,
// out of paper) is waited for. A write waits for the peer at most half a
// second and answers what it moved, 0 bytes too; once the job is given up
// a write that moved nothing fails with ERROR_TIMEOUT, and so does
// EndDocPort (nobody knows whether the printer took the job). A read
// waits within the COMMTIMEOUTS of SetPortTimeOuts. The port is listed by
// EnumPortsW under `monitor_name` (default "Local Port" for a file port,
// "TCPMON.DLL" for a TCP port) and answers XcvDataW "IPAddress" with its
// host. `device_id` is what GetPrinterDataFromPort answers for
// IOCTL_PAR_QUERY_DEVICE_ID (the two length bytes first, big-endian);
// empty: the call fails with ERROR_NOT_SUPPORTED. `device_id_source`, when
// set, is asked instead at each call (a printer simulator's current device
// ID). `delivered`, when set, is called on the port's thread as the
// peer is found to have the document whole, before EndDocPort returns.
// Port names compare without regard to case.
struct PortSetup {
  std::u16string name{};
  std::filesystem::path file{};
  std::uint16_t tcp_port = 0;
  std::u16string monitor_name{};
  std::string device_id{};
  std::function<std::string()> device_id_source{};
  std::string host{};
  DWORD write_timeout = 90000;
  DWORD end_timeout = 90000;
  std::function<bool()> holds_job{};
  std::function<void()> delivered{};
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
// The first `count` of them (a job's head, without copying the job).
VORN_API std::string PortBytes(const std::u16string& port, size_t count = SIZE_MAX);
// Documents open on the port monitor's ports (a connection or a file each).
VORN_API int OpenPortDocuments();
// Has every open TCP connection of a document end with a reset when it is
// closed, or when the process ends: what an interrupted sender calls for,
// so that the printer does not take a job cut short for a whole one. A
// connection whose peer has acknowledged every byte and the document's
// end has the job whole, whether or not its document has noticed yet: it
// is left to end in order, and the answer is true. Safe in a signal
// handler.
VORN_API bool AbortPortConnections();

// Starts of the socket library (WSAStartup) not yet matched by WSACleanup.
VORN_API int SocketLibraryStarts();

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
// The calls from the `from`-th (0: all), in order.
VORN_API std::vector<PortStatusCall> PortStatusCalls(size_t from = 0);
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

// Registers a language monitor as the spooler keeps one: the module of the
// build installed into C:\Windows\System32 and its file name as the value
// "Driver" of HKLM "SYSTEM\CurrentControlSet\Control\Print\Monitors\<name>".
// A printer whose driver names the monitor (PrinterSetup::monitor_name) is
// served through it by DespoolJob. ERROR_SUCCESS or the Windows error.
VORN_API DWORD InstallLanguageMonitor(const std::u16string& name, const std::string& module);

// What the spooler's port thread did with one job: `sent` when every byte
// was taken and the document ended; otherwise the Windows error and a line
// saying in words what went wrong (the printer dropped the job, took
// nothing for too long, refused the connection, ...). `reached` once the port's document started (a
// TCP port's printer took the connection).
struct DespoolResult {
  bool sent = false;
  bool reached = false;
  DWORD error = 0;
  std::string failure;
};
// Sends a job that has ended spooling to its printer's port, as the
// spooler's port thread does: StartDocPort, WritePort until every byte is
// taken, EndDocPort, through the language monitor the printer's driver
// names (loaded once, its port opened once and kept) or straight to the
// port monitor. Jobs on one port go one at a time. While it is sent the
// job has JOB_STATUS_PRINTING. The job's bytes are read from its spool file
// as they go. A write that took nothing is offered again until the port
// gives the job up (its time-out, PortSetup); a job the port refused, that
// failed to be written, that the port gave up or whose end the printer did
// not confirm gets JOB_STATUS_ERROR and is deleted: the monitor sees
// JOB_STATUS_DELETING when it ends the document. Without a language monitor
// a sent job is marked printed; with one, the monitor tells the spooler
// when the printer has printed it.
VORN_API DespoolResult DespoolJob(DWORD job_id);
// Waits (Sleep steps on the platform clock, each with a few milliseconds of
// real time, so that a simulated clock does not outrun the threads that end
// the job; a step of a second while no other thread of the process runs)
// until the job is complete, failed or deleted, or `timeout` ms have
// passed; answers its status then, or 0 on a time-out. It reads the job's
// own record, twice a second of the platform clock, and nothing else of
// the spool.
VORN_API DWORD AwaitJobEnd(DWORD job_id, DWORD timeout);
// What the spooler has been told in this process, as a count that grows
// with each telling: a job's record set (SetJobW, the port thread's marks
// of a job it sends), a port's status (SetPortW).
VORN_API unsigned long long SpoolerNews();
// Waits until SpoolerNews() is no longer `seen`, or `timeout` ms of the
// platform clock have passed; answers SpoolerNews() then. It sleeps until
// either comes (a clock moved by hand wakes it to look again); where sleeps
// are simulated it moves the clock on as AwaitJobEnd does, so that the
// threads whose news it waits for have their time.
VORN_API unsigned long long AwaitSpoolerNews(unsigned long long seen, DWORD timeout);
// Closes every port DespoolJob opened and shuts its monitors down and
// unloads them. A reset does it too.
VORN_API void ShutdownSpoolerPorts();

}  // namespace ctl
