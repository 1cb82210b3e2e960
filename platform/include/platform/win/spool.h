// The spooler's client interface: printers, driver information, printer
// data, forms and RAW jobs. Functions answering BOOL set the last error on
// failure; the printer-data functions answer the error code itself.
#pragma once

#include <platform/win/registry.h>
#include <platform/win/types.h>

// Printer, server and job access rights.
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define JOB_ACCESS_ADMINISTER 0x00000010
#define JOB_ACCESS_READ 0x00000020
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040
#define SERVER_ALL_ACCESS \
  (STANDARD_RIGHTS_REQUIRED | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)
#define PRINTER_ALL_ACCESS \
  (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
#define PRINTER_READ (STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE)
#define PRINTER_WRITE (STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE)
#define PRINTER_EXECUTE (STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE)
#define JOB_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | JOB_ACCESS_ADMINISTER)

// Printer attributes.
#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000
#define PRINTER_ATTRIBUTE_FAX 0x00004000
#define PRINTER_ATTRIBUTE_TS 0x00008000

// Printer status bits.
#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PENDING_DELETION 0x00000004
#define PRINTER_STATUS_PAPER_JAM 0x00000008
#define PRINTER_STATUS_PAPER_OUT 0x00000010
#define PRINTER_STATUS_MANUAL_FEED 0x00000020
#define PRINTER_STATUS_PAPER_PROBLEM 0x00000040
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_STATUS_IO_ACTIVE 0x00000100
#define PRINTER_STATUS_BUSY 0x00000200
#define PRINTER_STATUS_PRINTING 0x00000400
#define PRINTER_STATUS_OUTPUT_BIN_FULL 0x00000800
#define PRINTER_STATUS_NOT_AVAILABLE 0x00001000
#define PRINTER_STATUS_WAITING 0x00002000
#define PRINTER_STATUS_PROCESSING 0x00004000
#define PRINTER_STATUS_INITIALIZING 0x00008000
#define PRINTER_STATUS_WARMING_UP 0x00010000
#define PRINTER_STATUS_TONER_LOW 0x00020000
#define PRINTER_STATUS_NO_TONER 0x00040000
#define PRINTER_STATUS_PAGE_PUNT 0x00080000
#define PRINTER_STATUS_USER_INTERVENTION 0x00100000
#define PRINTER_STATUS_OUT_OF_MEMORY 0x00200000
#define PRINTER_STATUS_DOOR_OPEN 0x00400000
#define PRINTER_STATUS_SERVER_UNKNOWN 0x00800000
#define PRINTER_STATUS_POWER_SAVE 0x01000000

// Commands of SetPrinterW.
#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
#define PRINTER_CONTROL_SET_STATUS 4

// Flags of EnumPrintersW.
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_FAVORITE 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_REMOTE 0x00000010
#define PRINTER_ENUM_SHARED 0x00000020
#define PRINTER_ENUM_NETWORK 0x00000040

// Flags of PRINTER_INFO_1W.
#define PRINTER_ENUM_EXPAND 0x00004000
#define PRINTER_ENUM_CONTAINER 0x00008000
#define PRINTER_ENUM_ICON8 0x00800000

// Form kinds.
#define FORM_USER 0x00000000
#define FORM_BUILTIN 0x00000001
#define FORM_PRINTER 0x00000002

// Job priorities, commands and status bits.
#define NO_PRIORITY 0
#define MAX_PRIORITY 99
#define MIN_PRIORITY 1
#define DEF_PRIORITY 1
#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_RESTART 4
#define JOB_CONTROL_DELETE 5
#define JOB_CONTROL_SENT_TO_PRINTER 6
#define JOB_CONTROL_LAST_PAGE_EJECTED 7
#define JOB_CONTROL_RETAIN 8
#define JOB_CONTROL_RELEASE 9
#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100
#define JOB_STATUS_BLOCKED_DEVQ 0x00000200
#define JOB_STATUS_USER_INTERVENTION 0x00000400
#define JOB_STATUS_RESTART 0x00000800
#define JOB_STATUS_COMPLETE 0x00001000
#define JOB_STATUS_RETAINED 0x00002000
#define JOB_STATUS_RENDERING_LOCALLY 0x00004000
#define JOB_POSITION_UNSPECIFIED 0

// Printer-data keys the spooler and the drivers agree on.
#define SPLDS_DRIVER_KEY u"DsDriver"
#define SPLDS_SPOOLER_KEY u"DsSpooler"
#define SPLDS_USER_KEY u"DsUser"

// Spooler errors not shared with the rest of the layer.
#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124L
#endif
#ifndef ERROR_SPL_NO_ADDJOB
#define ERROR_SPL_NO_ADDJOB 3004L
#endif
#ifndef ERROR_PRINTER_DELETED
#define ERROR_PRINTER_DELETED 1905L
#endif
#ifndef ERROR_INVALID_USER_BUFFER
#define ERROR_INVALID_USER_BUFFER 1784L
#endif
#ifndef ERROR_INVALID_PRINTER_COMMAND
#define ERROR_INVALID_PRINTER_COMMAND 1803L
#endif

struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
};
using PPRINTER_INFO_4W = PRINTER_INFO_4W*;
static_assert(sizeof(PRINTER_INFO_4W) == 24 && offsetof(PRINTER_INFO_4W, Attributes) == 16);

struct DRIVER_INFO_1W {
  LPWSTR pName;
};
using PDRIVER_INFO_1W = DRIVER_INFO_1W*;
static_assert(sizeof(DRIVER_INFO_1W) == 8);

struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};
using PDRIVER_INFO_3W = DRIVER_INFO_3W*;
static_assert(sizeof(DRIVER_INFO_3W) == 80 && offsetof(DRIVER_INFO_3W, pHelpFile) == 48 &&
              offsetof(DRIVER_INFO_3W, pDependentFiles) == 56 &&
              offsetof(DRIVER_INFO_3W, pDefaultDataType) == 72);

struct PRINTER_ENUM_VALUESW {
  LPWSTR pValueName;
  DWORD cbValueName;
  DWORD dwType;
  LPBYTE pData;
  DWORD cbData;
};
using PPRINTER_ENUM_VALUESW = PRINTER_ENUM_VALUESW*;
static_assert(sizeof(PRINTER_ENUM_VALUESW) == 32 && offsetof(PRINTER_ENUM_VALUESW, pData) == 16);

extern "C" {

// Printers -----------------------------------------------------------------

// Opens a printer by name for the access of `defaults` (PRINTER_ACCESS_USE
// without it). ERROR_INVALID_PRINTER_NAME for an unknown printer,
// ERROR_ACCESS_DENIED for administration by a user who may not administer.
VORN_API BOOL WINAPI OpenPrinterW(LPCWSTR printer_name, LPHANDLE printer,
                                  const PRINTER_DEFAULTSW* defaults);

// Closes a printer handle; a document still open on it is ended.
VORN_API BOOL WINAPI ClosePrinter(HANDLE printer);

// PRINTER_INFO_1W, 2W, 4W, 5W, 8W or 9W of an open printer, strings and
// DEVMODE packed behind the record in the caller's buffer. A buffer that is
// too small fails with ERROR_INSUFFICIENT_BUFFER and the size in *needed.
// The DEVMODE of level 2 is the current user's own default when he keeps
// one (level 9, null when he keeps none), else the printer's global
// default (level 8).
VORN_API BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size,
                                 LPDWORD needed);

// Level 2 replaces the printer's settings that a driver may change (its
// DEVMODE, comment, location, attributes), the DEVMODE also as the current
// user's own default; level 8 replaces the global default DEVMODE and takes
// the user's own away (he then has the global one); level 0 runs a printer
// command. These need a handle opened for administration. Level 9 keeps
// the current user's own default DEVMODE (a null one forgets it) on any
// handle.
VORN_API BOOL WINAPI SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command);

// The installed local printers at level 1, 2, 4 or 5, packed as GetPrinterW.
VORN_API BOOL WINAPI EnumPrintersW(DWORD flags, LPCWSTR name, DWORD level, LPBYTE buffer,
                                   DWORD size, LPDWORD needed, LPDWORD returned);

// DRIVER_INFO_1W, 2W or 3W of the printer's driver (environment null or
// "Windows x64"), packed as GetPrinterW.
VORN_API BOOL WINAPI GetPrinterDriverW(HANDLE printer, LPCWSTR environment, DWORD level,
                                       LPBYTE buffer, DWORD size, LPDWORD needed);

// The folder drivers are installed under (level 1), as a Windows path.
VORN_API BOOL WINAPI GetPrinterDriverDirectoryW(LPCWSTR server, LPCWSTR environment, DWORD level,
                                                LPBYTE buffer, DWORD size, LPDWORD needed);

// Printer data -------------------------------------------------------------
// The forms without a key name address the key "PrinterDriverData". All
// answer the error code; sizes are in bytes.

// Reads a value. A buffer that is too small gives ERROR_MORE_DATA with the
// needed size in *needed.
VORN_API DWORD WINAPI GetPrinterDataW(HANDLE printer, LPCWSTR value_name, LPDWORD type, LPBYTE data,
                                      DWORD size, LPDWORD needed);
VORN_API DWORD WINAPI GetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name,
                                        LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed);

// Stores a value (the key is made when it is missing).
VORN_API DWORD WINAPI SetPrinterDataW(HANDLE printer, LPCWSTR value_name, DWORD type,
                                      const BYTE* data, DWORD size);
VORN_API DWORD WINAPI SetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name,
                                        DWORD type, const BYTE* data, DWORD size);

// Removes a value; ERROR_FILE_NOT_FOUND when it is missing.
VORN_API DWORD WINAPI DeletePrinterDataW(HANDLE printer, LPCWSTR value_name);
VORN_API DWORD WINAPI DeletePrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name);

// Removes a key with everything below it.
VORN_API DWORD WINAPI DeletePrinterKeyW(HANDLE printer, LPCWSTR key_name);

// The value at `index` of "PrinterDriverData". With both sizes zero it
// answers the largest name and data sizes; ERROR_NO_MORE_ITEMS at the end.
VORN_API DWORD WINAPI EnumPrinterDataW(HANDLE printer, DWORD index, LPWSTR value_name,
                                       DWORD name_size, LPDWORD name_needed, LPDWORD type,
                                       LPBYTE data, DWORD data_size, LPDWORD data_needed);

// Every value of a key as PRINTER_ENUM_VALUESW records with names and data
// packed behind them; ERROR_MORE_DATA with the size in *needed.
VORN_API DWORD WINAPI EnumPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPBYTE buffer,
                                         DWORD size, LPDWORD needed, LPDWORD returned);

// The sub-keys of a key ("" for the top) as a list of terminated names
// ended by an empty one; ERROR_MORE_DATA with the size in *needed.
VORN_API DWORD WINAPI EnumPrinterKeyW(HANDLE printer, LPCWSTR key_name, LPWSTR sub_keys, DWORD size,
                                      LPDWORD needed);

// Forms --------------------------------------------------------------------

// Every form at level 1: the built-in forms in paper-code order, then the
// user forms. ERROR_INSUFFICIENT_BUFFER with the size in *needed.
VORN_API BOOL WINAPI EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size,
                                LPDWORD needed, LPDWORD returned);

// One form by name (case ignored); ERROR_INVALID_FORM_NAME when missing.
VORN_API BOOL WINAPI GetFormW(HANDLE printer, LPCWSTR form_name, DWORD level, LPBYTE buffer,
                              DWORD size, LPDWORD needed);

// Adds a user form; ERROR_FILE_EXISTS when the name is taken.
VORN_API BOOL WINAPI AddFormW(HANDLE printer, DWORD level, LPBYTE form);

// Changes the size and imageable area of a user form.
VORN_API BOOL WINAPI SetFormW(HANDLE printer, LPCWSTR form_name, DWORD level, LPBYTE form);

// Removes a user form; built-in forms cannot be removed.
VORN_API BOOL WINAPI DeleteFormW(HANDLE printer, LPCWSTR form_name);

// Jobs ---------------------------------------------------------------------

// Starts a document (DOC_INFO_1W, datatype "RAW") and answers its job id,
// 0 on failure.
VORN_API DWORD WINAPI StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE doc_info);
VORN_API BOOL WINAPI StartPagePrinter(HANDLE printer);
VORN_API BOOL WINAPI EndPagePrinter(HANDLE printer);

// Appends bytes to the open document; *written tells how many were taken.
VORN_API BOOL WINAPI WritePrinter(HANDLE printer, LPVOID data, DWORD size, LPDWORD written);

// Ends the open document; the job is then complete.
VORN_API BOOL WINAPI EndDocPrinter(HANDLE printer);

// Ends the open document as cancelled.
VORN_API BOOL WINAPI AbortPrinter(HANDLE printer);

// JOB_INFO_1W of a job of this printer, packed as GetPrinterW.
VORN_API BOOL WINAPI GetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE buffer, DWORD size,
                             LPDWORD needed);

// Runs a job command (JOB_CONTROL_*) and, at level 1, takes the document
// name, status and priority of JOB_INFO_1W.
VORN_API BOOL WINAPI SetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE info, DWORD command);

// The jobs of a printer from position `first`, at most `count`, at level 1.
VORN_API BOOL WINAPI EnumJobsW(HANDLE printer, DWORD first, DWORD count, DWORD level, LPBYTE buffer,
                               DWORD size, LPDWORD needed, LPDWORD returned);

}  // extern "C"
