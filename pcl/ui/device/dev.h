// Device information from the printer: the road to it (the language
// monitor's printer-data values for a local bidirectional port, the outside
// device-communication library devlink for every other port), one value
// asked by keyword on either road, and the fetch of the whole device
// configuration (installed options, trays with their paper, orientation and
// media type, network address) as value items for the settings.
#pragma once

#include <platform/win32.h>

#include "description/ddd_db.h"
#include "setstore.h"

#include <string>
#include <string_view>
#include <vector>

// --- Roads and single values (dev_access.cpp) -------------------------------

// Query kinds of dev_QueryValue.
inline constexpr WORD DEV_QUERY_BOOL = 1;      // 16 bits (language monitor) or 32 bits (devlink)
inline constexpr WORD DEV_QUERY_INTEGER = 4;   // i32
inline constexpr WORD DEV_QUERY_UNSIGNED = 5;  // u32
inline constexpr WORD DEV_QUERY_TEXT = 6;      // room for DEV_TEXT_CHARS UTF-16 units
inline constexpr DWORD DEV_TEXT_CHARS = 256;

// devlink's modes.
inline constexpr WORD DEV_MODE_QUERY = 1;
inline constexpr WORD DEV_MODE_WEB = 2;

// Six ANSI texts: port, model name, devlink path, the two open parameters
// and the select parameter. Freed with dev_FreeOpenRecord.
struct DeviceOpenRecord {
  LPSTR texts[6];
};

// True for "LPT1:" to "LPT3:" and ports beginning with "USB" when the
// printer has bidirectional support enabled.
bool dev_IsLocalBidiPort(HANDLE printer);
// 1 with the record, 0 when a text is missing (nothing left allocated).
INT dev_BuildOpenRecord(DescriptionDb* db, LPCWSTR portName, LPCWSTR modelName,
                        DeviceOpenRecord* record);
void dev_FreeOpenRecord(DeviceOpenRecord* record);
// Opens and selects a devlink device (mode 1 or 2; tryAddress only in mode
// 2, may be null): its handle, or null. Close it with dev_DevlinkCloseDevice.
HANDLE dev_OpenDevlinkDevice(HWND owner, const DeviceOpenRecord* record, WORD mode,
                             LPCWSTR tryAddress);
void dev_DevlinkCloseDevice(HANDLE device);
// Asks one value: on the language monitor's road when printer is given,
// else of the devlink device. out is a WORD (kind 1 on the monitor's
// road), a LONG (kind 1 of devlink, 4), a DWORD (5) or DEV_TEXT_CHARS
// WCHARs (6). true when answered.
bool dev_QueryValue(WORD kind, HANDLE printer, HANDLE device, LPCWSTR keyword, WORD deviceIndex,
                    void* out);
// The printer's network address as devlink finds it (mode 2, tryAddress
// first when given) into address (DEV_TEXT_CHARS). 1 when found.
INT dev_QueryNetworkAddress(HWND owner, DescriptionDb* db, LPCWSTR portName, LPCWSTR modelName,
                            LPCWSTR tryAddress, LPWSTR address);
// "LM_InputTray": {u32 tray count; count entries of eight u32}. false for
// a value shorter than its count says or whose count is -1.
struct LmTray {
  DWORD word[8];  // index from 1, capacity class, variant, media type, -,
                  // along and across the feed (0.1 mm), media direction
};
bool dev_ParseLmInputTray(const BYTE* bytes, size_t size, std::vector<LmTray>* trays);
// Forgets the devlink path kept for the process (tests start afresh).
void dev_ResetDevlinkPath();

// --- The web-page button (dev_tools.cpp) -----------------------------------------

struct UiDispatchContext;
// Starts the device tool installed for the model (its registry key names
// the model) with the printer's name: CreateProcessW's answer, FALSE when
// the tool is not installed for the model.
BOOL dev_LaunchLocalTool(UiDispatchContext* context);
BOOL dev_LaunchLocalToolFor(LPCWSTR printerName, LPCWSTR modelName);
// The local tool for a local bidirectional port, else the printer's web
// page "http://<address>/" at the address devlink finds (the last address
// found tried first). 1 when one of them was opened.
INT dev_OpenPrinterWebPage(UiDispatchContext* context);
INT dev_OpenPrinterWebPageFor(HANDLE printer, LPCWSTR printerName, LPCWSTR portName,
                              DescriptionDb* db, SettingsBuffer* settings,
                              PrinterData* printerData);
// "http://<address>/" for an address a URL may hold as its host (host
// names, IPv4, bracketed IPv6, with a port); empty for any other text,
// which would change what the URL opens.
std::u16string dev_WebPageUrl(std::u16string_view address);

// --- The device configuration (dev_fetch.cpp) -------------------------------

// The row (0-10) of the per-tray settings of a tray code (6145 + row its
// paper, 6160 + row its orientation, 6175 + row its media type, 6190 + row
// and 6205 + row a custom size); -1 for a code without a row.
int dev_TrayRow(WORD code);

// One value for a setting. Type 6 holds a GlobalAlloc text owned by the item.
struct DeviceValueItem {
  WORD setting;  // 0: empty, skipped
  WORD type;
  DWORD size;
  ULONGLONG value;
};

struct DeviceInfoResult {
  DeviceValueItem* address;  // setting 8209, or null (language-monitor road)
  WORD optionCount;          // class 3: the installable options
  DeviceValueItem* options;
  WORD trayCount;
  DeviceValueItem* trays;
  WORD otherCount;
  DeviceValueItem* others;
};

// A user paper size: code and size in 0.1 mm.
struct DeviceUserPaper {
  WORD code;
  WORD width;
  WORD height;
};
inline constexpr WORD DEV_USER_PAPER_ROWS = 20;

// Slot *slot (1..20) of the user paper sizes of the PrinterData block;
// with *slot 0 and no outputs, *slot becomes the count 20. 1 on success.
INT dev_GetUserPaperRow(WORD* slot, PrinterData* printerData, WORD* code, WORD* width,
                        WORD* height);
// Asks the printer of the sheet's session (window) for its whole
// configuration. 1 with *result (free with dev_FreeDeviceInfo), 0 when
// anything on the way fails (nothing left allocated).
INT dev_FetchDeviceInfo(HWND window, DescriptionDb* db, LPCWSTR portName, LPCWSTR modelName,
                        WORD userPaperCount, const DeviceUserPaper* userPapers,
                        DeviceInfoResult** result);
// The same for a given printer handle (the road is chosen by its port).
INT dev_FetchDeviceInfoFor(HANDLE printer, HWND owner, DescriptionDb* db, LPCWSTR portName,
                           LPCWSTR modelName, WORD userPaperCount,
                           const DeviceUserPaper* userPapers, DeviceInfoResult** result);
void dev_FreeDeviceInfo(DeviceInfoResult* result);

// A condition of a tray-index list as dev_EvalConditions reads it.
struct DeviceCondition {
  BYTE comparison;
  WORD setting;
  WORD type;
  WORD size;
  bool hasValue;
  ULONGLONG value;  // numbers; a text's address for type 6
  BYTE connector;   // 2 or, 3 and 4 end a clause
};
// -1 error, 0 the list does not hold, positive it holds (an empty list
// holds: 1).
INT dev_EvalConditions(WORD count, const DeviceCondition* conditions, WORD itemCount,
                       const DeviceValueItem* items);
