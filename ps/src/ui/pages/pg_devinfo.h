// Device information from the printer itself through the outside
// device-communication library: its installed options (written into the
// core driver's items and its "FeatureKeyword" list) and its network
// address (the printer's web page).
#pragma once

#include "pg_model.h"

#include <string>
#include <vector>

namespace pg {

// One installed option the printer reported; keyword and value at most 40
// characters each.
struct InstalledOption {
  std::string keyword;
  std::string value;
};

// What reaches a device: the owner, the mode (1 configuration page, 2 the
// printer status button), the library's path and the open record.
struct DevlinkRequest {
  HWND owner = nullptr;
  WORD mode = 1;
  char devlink_path[260] = {};
  BYTE open_record[612] = {};
  DWORD language = 0;
};

// Fills the request for `printer`: false when the PPD product or the
// printer's port cannot be read.
bool FillDevlinkRequest(HANDLE printer, HMODULE resources, HWND owner, WORD mode, LPCSTR try_address,
                        DevlinkRequest* request);
// Opens and selects the device; 0 on any failure (nothing left open).
HANDLE OpenDevlinkDevice(const DevlinkRequest& request, LPCSTR probe_library, LPCSTR object_id);
void CloseDevlinkDevice(HANDLE device);

// The installed options and the address the printer reports; false when
// the device cannot be reached or reports nothing. The address is cut to
// 31 characters.
bool ReadInstalledOptions(HANDLE printer, HMODULE resources, HWND owner, std::vector<InstalledOption>* options,
                          std::string* address);
// Selects each reported option in the core driver's item of that feature;
// true when at least one item took it.
bool ApplyOptionsToCoreItems(PageContext* context, const std::vector<InstalledOption>& options);

// The new "FeatureKeyword" list: the entries of `old_list` (keyword, NUL,
// value, NUL, line feed; a NUL ends the list) whose keyword the printer
// reported, with the reported value; `size` bytes, zero after the end.
std::vector<BYTE> RewriteFeatureKeywordList(const BYTE* old_list, size_t old_size,
                                            const std::vector<InstalledOption>& options);
// Rewrites the printer's "FeatureKeyword" and "FeatureKeywordSize".
bool WriteFeatureKeyword(HANDLE printer, const std::vector<InstalledOption>& options);

// The printer's web page: the address devlink gives for the device, opened
// in the browser. False when there is no address.
bool OpenPrinterStatusPage(HANDLE printer, HMODULE resources, HWND owner, WORD printer_type);
// A network address as a URL may carry it (host name or IP characters only).
bool IsPlainNetworkAddress(const std::string& address);

}  // namespace pg
