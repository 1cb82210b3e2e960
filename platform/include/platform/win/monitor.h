// Print monitors as the spooler sees them: the MONITOR2 table a monitor
// answers from InitializePrintMonitor2, the MONITORINIT record with the
// spooler's registry callbacks, the document records of StartDocPort and
// the port time-outs. The platform's own port monitors (a file port and a
// TCP port on the loopback address) and the loading of a language monitor
// on top of one of them are on the control side (<platform/control/portmon.h>).
#pragma once
#include <platform/win/errors.h>
#include <platform/win/types.h>

#include <cstddef>

#define ERROR_BUSY 170L
#define ERROR_PRINT_CANCELLED 63L
#define ERROR_INVALID_PRINT_MONITOR 3007L
#define ERROR_UNKNOWN_PORT 1796L
#define ERROR_UNKNOWN_PRINT_MONITOR 3000L

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;
static_assert(sizeof(COMMTIMEOUTS) == 20);

struct DOC_INFO_2W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
  DWORD dwMode;
  DWORD JobId;
};
static_assert(sizeof(DOC_INFO_2W) == 32);

struct DOC_INFO_3W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
  DWORD dwFlags;
};
static_assert(sizeof(DOC_INFO_3W) == 32);

struct PORT_INFO_1W {
  LPWSTR pName;
};
struct PORT_INFO_2W {
  LPWSTR pPortName;
  LPWSTR pMonitorName;
  LPWSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
};
static_assert(sizeof(PORT_INFO_2W) == 32);
#define PORT_TYPE_WRITE 0x0001
#define PORT_TYPE_READ 0x0002
#define PORT_TYPE_REDIRECTED 0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008

// Control codes of GetPrinterDataFromPort.
#define IOCTL_PAR_QUERY_DEVICE_ID 0x0016000C
#define IOCTL_PAR_QUERY_RAW_DEVICE_ID 0x00160030
#define IOCTL_PAR_GET_DEVICE_CAPS 0x00160024

struct MONITOR2 {
  DWORD cbSize;
  BOOL(WINAPI* pfnEnumPorts)
  (HANDLE monitor, LPWSTR name, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed,
   LPDWORD returned);
  BOOL(WINAPI* pfnOpenPort)(HANDLE monitor, LPWSTR name, PHANDLE port);
  BOOL(WINAPI* pfnOpenPortEx)
  (HANDLE monitor, HANDLE monitor_port, LPWSTR port_name, LPWSTR printer_name, PHANDLE port,
   MONITOR2* port_monitor);
  BOOL(WINAPI* pfnStartDocPort)
  (HANDLE port, LPWSTR printer_name, DWORD job_id, DWORD level, LPBYTE doc_info);
  BOOL(WINAPI* pfnWritePort)(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD written);
  BOOL(WINAPI* pfnReadPort)(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD read);
  BOOL(WINAPI* pfnEndDocPort)(HANDLE port);
  BOOL(WINAPI* pfnClosePort)(HANDLE port);
  BOOL(WINAPI* pfnAddPort)(HANDLE monitor, LPWSTR name, HWND window, LPWSTR monitor_name);
  BOOL(WINAPI* pfnAddPortEx)
  (HANDLE monitor, LPWSTR name, DWORD level, LPBYTE buffer, LPWSTR monitor_name);
  BOOL(WINAPI* pfnConfigurePort)(HANDLE monitor, LPWSTR name, HWND window, LPWSTR port_name);
  BOOL(WINAPI* pfnDeletePort)(HANDLE monitor, LPWSTR name, HWND window, LPWSTR port_name);
  BOOL(WINAPI* pfnGetPrinterDataFromPort)
  (HANDLE port, DWORD control_id, LPWSTR value_name, LPWSTR in, DWORD in_size, LPWSTR out,
   DWORD out_size, LPDWORD returned);
  BOOL(WINAPI* pfnSetPortTimeOuts)(HANDLE port, LPCOMMTIMEOUTS timeouts, DWORD reserved);
  BOOL(WINAPI* pfnXcvOpenPort)(HANDLE monitor, LPCWSTR object, ACCESS_MASK access, PHANDLE xcv);
  DWORD(WINAPI* pfnXcvDataPort)
  (HANDLE xcv, LPCWSTR data_name, PBYTE in, DWORD in_size, PBYTE out, DWORD out_size,
   PDWORD needed);
  BOOL(WINAPI* pfnXcvClosePort)(HANDLE xcv);
  void(WINAPI* pfnShutdown)(HANDLE monitor);
  DWORD(WINAPI* pfnSendRecvBidiDataFromPort)
  (HANDLE port, DWORD access, LPCWSTR action, void* request, void** response);
};
using PMONITOR2 = MONITOR2*;
using LPMONITOR2 = MONITOR2*;
static_assert(sizeof(MONITOR2) == 160 && offsetof(MONITOR2, pfnOpenPortEx) == 24 &&
              offsetof(MONITOR2, pfnGetPrinterDataFromPort) == 104 &&
              offsetof(MONITOR2, pfnShutdown) == 144);

// The spooler's registry for a monitor: keys below the monitor's own root,
// reached only through these callbacks with the spooler's handle.
using HKEYMONITOR = HANDLE;
struct MONITORREG {
  DWORD cbSize;
  LONG(WINAPI* fpCreateKey)
  (HANDLE key, LPCWSTR sub_key, DWORD options, REGSAM access, PSECURITY_ATTRIBUTES security,
   PHANDLE result, PDWORD disposition, HANDLE spooler);
  LONG(WINAPI* fpOpenKey)
  (HANDLE key, LPCWSTR sub_key, REGSAM access, PHANDLE result, HANDLE spooler);
  LONG(WINAPI* fpCloseKey)(HANDLE key, HANDLE spooler);
  LONG(WINAPI* fpDeleteKey)(HANDLE key, LPCWSTR sub_key, HANDLE spooler);
  LONG(WINAPI* fpEnumKey)
  (HANDLE key, DWORD index, LPWSTR name, PDWORD name_size, PFILETIME last_write, HANDLE spooler);
  LONG(WINAPI* fpQueryInfoKey)
  (HANDLE key, PDWORD sub_keys, PDWORD key_size, PDWORD values, PDWORD value_size, PDWORD data_size,
   PDWORD security_size, PFILETIME last_write, HANDLE spooler);
  LONG(WINAPI* fpSetValue)
  (HANDLE key, LPCWSTR value, DWORD type, const BYTE* data, DWORD size, HANDLE spooler);
  LONG(WINAPI* fpDeleteValue)(HANDLE key, LPCWSTR value, HANDLE spooler);
  LONG(WINAPI* fpEnumValue)
  (HANDLE key, DWORD index, LPWSTR value, PDWORD value_size, PDWORD type, PBYTE data,
   PDWORD data_size, HANDLE spooler);
  LONG(WINAPI* fpQueryValue)
  (HANDLE key, LPCWSTR value, PDWORD type, PBYTE data, PDWORD data_size, HANDLE spooler);
};
using PMONITORREG = MONITORREG*;
static_assert(sizeof(MONITORREG) == 88);

struct MONITORINIT {
  DWORD cbSize;
  HANDLE hSpooler;
  HKEYMONITOR hckRegistryRoot;
  PMONITORREG pMonitorReg;
  BOOL bLocal;
  LPCWSTR pszServerName;
};
using PMONITORINIT = MONITORINIT*;
static_assert(sizeof(MONITORINIT) == 48);

// The one entry a monitor module exports.
using PFN_InitializePrintMonitor2 = LPMONITOR2(WINAPI*)(PMONITORINIT init, PHANDLE monitor);

extern "C" {

// The ports of the machine (level 1 or 2), with the monitor that serves
// each; the usual size query (ERROR_INSUFFICIENT_BUFFER with *needed).
VORN_API BOOL WINAPI EnumPortsW(LPWSTR server, DWORD level, LPBYTE ports, DWORD size,
                                LPDWORD needed, LPDWORD returned);
// Sets a port's status (level 3, PORT_INFO_3W); the spooler only records it.
VORN_API BOOL WINAPI SetPortW(LPWSTR server, LPWSTR port_name, DWORD level, LPBYTE info);
// The network resource a local device name (such as "LPT1") is redirected
// to; ERROR_NOT_CONNECTED when it is not.
VORN_API DWORD WINAPI WNetGetConnectionW(LPCWSTR local_name, LPWSTR remote_name, LPDWORD size);
// Asks the port monitor of a port for a value: `printer` is a handle from
// OpenPrinterW(",XcvPort <port name>"). TRUE when the call reached the
// monitor; its answer is in *status (ERROR_SUCCESS with the value in `out`
// and its size in *needed; ERROR_INSUFFICIENT_BUFFER with *needed set;
// ERROR_INVALID_PARAMETER for a value it does not know).
VORN_API BOOL WINAPI XcvDataW(HANDLE printer, LPCWSTR data_name, PBYTE in, DWORD in_size,
                              PBYTE out, DWORD out_size, PDWORD needed, PDWORD status);

}  // extern "C"

struct PORT_INFO_3W {
  DWORD dwStatus;
  LPWSTR pszStatus;
  DWORD dwSeverity;
};
static_assert(sizeof(PORT_INFO_3W) == 24);
#define ERROR_NOT_CONNECTED 2250L
