// Small services on a printer handle: its PRINTER_INFO_2, raw-only test,
// whether its port leads to the network, and the next time of day.
#pragma once

#include <platform/win32.h>

#include <ctime>

// The spooler's records of a printer, its driver or a job at a level, in a
// module-heap block the caller frees with freeMem; null on failure.
BYTE* GetPrinterInfoBlock(HANDLE printer, DWORD level);
BYTE* GetDriverInfoBlock(HANDLE printer, DWORD level);
BYTE* GetJobInfoBlock(HANDLE printer, DWORD job_id, DWORD level);

PRINTER_INFO_2W* GetPrinterInfo2(HANDLE printer);
void FreePrinterInfo2(PRINTER_INFO_2W* info);
BOOL IsRawOnlyPrinter(HANDLE printer);
BOOL IsNumberedPortName(LPCWSTR port, LPCWSTR prefix);
BOOL IsNetworkPort(HANDLE printer, LPCWSTR port);
// 1 when the port differs from "OEMLastCheckedPort" (which then stores it), else 0.
int CheckLastPort(HANDLE printer, LPCWSTR port);
// Writes "Protocol" (16 network, 0 local) when the port changed; whether it wrote.
BOOL UpdatePortProtocol(HANDLE printer, LPCWSTR port);
// The local calendar time of the next `time_of_day` (hour x 256 + minute)
// from `now`: today unless that minute has passed. The runtime library's
// shared record, or null.
struct tm* NextTimeOfDay(time_t now, WORD time_of_day);
