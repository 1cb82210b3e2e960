/*
 * Asks the printer itself, through the devlink library, for its installed options and its network
 * address. Both jobs take the same path: FillDevlinkRequest gathers product, port and paths,
 * OpenDevlinkDevice turns them into a selected device, one question is asked, and
 * CloseDevlinkDevice releases the handle before the answer is judged. Options read this way can go
 * two ways: ApplyOptionsToCoreItems selects them in the core's items of a page context, while
 * WriteFeatureKeyword stores them in the printer's data. The address is opened as a web page once
 * IsPlainNetworkAddress accepts it.
 */
#include "pg_devinfo.h"

#include "devstubs.h"
#include "kwlist.h"
#include "oupm.h"
#include "pdvalue.h"
#include "pg_util.h"
#include "ppd.h"
#include "ps_core.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pg {
namespace {

constexpr size_t kOptionTextLimit = 40;

// The devlink record holds ANSI text, so the port name is converted here. FillDevlinkRequest gives
// up when the result is empty.
std::string PortOf(HANDLE printer) {
  const std::u16string wide = PrinterPortName(printer);
  char port[260] = {};
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, port, sizeof port - 1, nullptr, nullptr);
  return port;
}

// String 24000 holds the language id as decimal digits, so "1033" gives 1033. A character outside
// ASCII becomes '?', where strtoul stops. A missing or empty string gives 0, and OpenDevlinkDevice
// then leaves the language attribute unset.
DWORD LanguageOf(HMODULE resources) {
  WCHAR text[16] = {};
  LoadStringW(resources, 24000, text, 16);
  char narrow[16] = {};
  for (int i = 0; i < 15 && text[i] != 0; ++i) narrow[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  return static_cast<DWORD>(std::strtoul(narrow, nullptr, 10));
}

// A text into a field of the open record, cut to the field and NUL-ended.
void PutText(BYTE* field, size_t size, const char* text) {
  // One byte is kept for the NUL, so a 32-byte field takes 31 characters and size must be at least
  // 1. A null text gives an empty field.
  const size_t length = text != nullptr ? std::min(std::strlen(text), size - 1) : 0;
  if (length > 0) std::memcpy(field, text, length);
  field[length] = 0;
}

}  // namespace

// Both checks that can fail come before the first write, so a false answer leaves the request
// untouched. Mode is 1 for reading options and 2 for the status page.
bool FillDevlinkRequest(HANDLE printer, HMODULE resources, HWND owner, WORD mode, LPCSTR try_address,
                        DevlinkRequest* request) {
  char product[66] = {};
  DWORD size = 65;
  if (request == nullptr || !GetPpdProduct(printer, product, &size)) return false;
  const std::string port = PortOf(printer);
  if (port.empty()) return false;
  request->owner = owner;
  request->mode = mode;
  request->language = LanguageOf(resources);
  char directory[260] = {};
  GetModuleDirA(directory, sizeof directory);
  WCHAR devlink[64] = {};
  WCHAR extension_module[64] = {};
  LoadStringW(GetModuleInstance(), 7, devlink, 64);
  LoadStringW(GetModuleInstance(), 8, extension_module, 64);
  char narrow[64] = {};
  WideCharToMultiByte(CP_ACP, 0, devlink, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
  // Nothing is put between the two parts, so the directory must bring its own trailing separator.
  std::snprintf(request->devlink_path, sizeof request->devlink_path, "%s%s", directory, narrow);
  char module[64] = {};
  WideCharToMultiByte(CP_ACP, 0, extension_module, -1, module, sizeof module - 1, nullptr, nullptr);
  // The record has fixed offsets: module name at 0, product at 256, port at 320, address to try at
  // 580, 612 bytes in all. OpenDevlinkDevice reads the last three back at the same offsets, so
  // both places must change together.
  PutText(request->open_record, 256, module);
  PutText(request->open_record + 256, 64, product);
  PutText(request->open_record + 320, 260, port.c_str());
  PutText(request->open_record + 580, 32, try_address);
  return true;
}

// The library path has to be set before a device is opened, and the attributes before the device
// is selected. dev_SetDevlinkPath reports success with 1, the attribute and select calls with 0.
// The caller owns the returned handle and gives it back through CloseDevlinkDevice.
HANDLE OpenDevlinkDevice(const DevlinkRequest& request, LPCSTR probe_library, LPCSTR object_id) {
  if (dev_SetDevlinkPath(request.devlink_path) != 1) return nullptr;
  HANDLE device = dev_DevlinkOpenDevice(request.open_record, probe_library, 0);
  if (device == nullptr) return nullptr;
  const auto* record = reinterpret_cast<const char*>(request.open_record);
  const LPCSTR product = record + 256;
  const LPCSTR port = record + 320;
  const LPCSTR address = record + 580;
  DWORD language = request.language;
  WORD mode = request.mode;
  bool ok = language == 0 || dev_DevlinkSetAttribute(device, "_QVOMRA_LangId", &language) == 0;
  ok = ok && dev_DevlinkSetAttribute(device, "_QVOMRA_Mode", &mode) == 0;
  // The address to try is passed on only in mode 2 and only when there is one; otherwise the step
  // counts as done.
  if (ok && mode == 2 && address[0] != 0) ok = dev_DevlinkSetAttribute(device, "_QVOMRA_EWSTryAddress", address) == 0;
  ok = ok && dev_DevlinkSelectDevice(device, request.owner, port, product, object_id) == 0;
  if (!ok) {
    // A device that opened but could not be set up is closed here, so null means there is nothing
    // to release.
    dev_DevlinkCloseDevice(device);
    return nullptr;
  }
  return device;
}

void CloseDevlinkDevice(HANDLE device) {
  if (device != nullptr) dev_DevlinkCloseDevice(device);
}

// The options are cleared at the start and filled only after the last check, so they are empty
// when a query fails; the address is written only on success.
bool ReadInstalledOptions(HANDLE printer, HMODULE resources, HWND owner, std::vector<InstalledOption>* options,
                          std::string* address) {
  if (options == nullptr || address == nullptr) return false;
  options->clear();
  DevlinkRequest request;
  if (!FillDevlinkRequest(printer, resources, owner, 1, "", &request)) return false;
  WORD type = 0;
  if (!QueryPrinterType(printer, &type)) {
    PSLOG(LOG_ERROR, "Cannot get a wPrnType.");
    return false;
  }
  DWORD count = 0;
  // The count sizes the pair table below, so zero and anything above 256 are refused before memory
  // is taken.
  if (!CallPrinterFunction(OPMP_FUNCID_GETDEVICEOPTIONNUM, type, nullptr, &count) || count == 0 || count > 256) {
    PSLOG(LOG_ERROR, "Not support OPMP_FUNCID_GETDEVICEOPTIONNUM. wPrnType=[%d]", type);
    return false;
  }
  DeviceQueryInfo query{};
  query.size = sizeof query;
  if (!CallPrinterFunction(OUPM_DEVICE_QUERY_INFO, type, nullptr, &query)) return false;
  HANDLE device = OpenDevlinkDevice(request, query.probeLibrary, query.objectId);
  if (device == nullptr) return false;
  std::vector<OptionPair> pairs(count);
  InstalledOptionsRequest in{};
  in.size = sizeof in;
  in.devlinkPath = request.devlink_path;
  in.device = device;
  InstalledOptionsReply reply{};
  // On the way in, count is the room in the pair table; on return it is the number of pairs
  // reported.
  reply.count = static_cast<LONG>(count);
  reply.pairs = pairs.data();
  const bool answered = CallPrinterFunction(OUPM_INSTALLED_OPTIONS, type, &in, &reply) != FALSE;
  CloseDevlinkDevice(device);
  if (!answered || reply.count <= 0) return false;
  // The reported count may be larger than the table, so the loop is held to the entries that
  // exist.
  const LONG reported = reply.count < static_cast<LONG>(count) ? reply.count : static_cast<LONG>(count);
  for (LONG i = 0; i < reported; ++i) {
    const char* name = pairs[i].name;
    const char* value = pairs[i].value;
    // Texts the table cannot hold are left out rather than cut.
    if (name == nullptr || value == nullptr || std::strlen(name) > kOptionTextLimit ||
        std::strlen(value) > kOptionTextLimit) {
      continue;
    }
    options->push_back({name, value});
  }
  reply.address[sizeof reply.address - 1] = 0;
  *address = std::string(reply.address).substr(0, 31);
  return true;
}

namespace {

// The core driver keeps a pointer to an item's ANSI feature keyword at
// byte 16 of the record its UserData points to.
LPCSTR CoreItemKeyword(const OPTITEM& item) {
  if (item.UserData == 0) return nullptr;
  LPCSTR keyword = nullptr;
  // Copied as bytes, so the record needs no particular alignment.
  std::memcpy(&keyword, reinterpret_cast<const BYTE*>(item.UserData) + 16, sizeof keyword);
  return keyword;
}

// Selects by position in the first item whose keyword matches. An item already at that position
// counts as success without a call; otherwise it is marked OPTIF_CHANGED before the core is told,
// because the flag shows which item changed.
bool SetCoreItemSelection(PageContext* context, LPCSTR keyword, int index) {
  for (DWORD i = 0; i < context->driver_item_count; ++i) {
    OPTITEM& item = context->driver_items[i];
    LPCSTR own = CoreItemKeyword(item);
    if (own == nullptr || std::strcmp(own, keyword) != 0) continue;
    if (item.Sel == index) return true;
    item.Sel = index;
    item.Flags |= OPTIF_CHANGED;
    return context->core->DrvUpdateUISetting(context->core_object, &item, 0, context->sheet_kind) >= 0;
  }
  return false;
}

}  // namespace

// An option the core does not know, or whose value is not among its choices, is skipped and the
// rest go on. True means at least one option is now selected, not that all are.
bool ApplyOptionsToCoreItems(PageContext* context, const std::vector<InstalledOption>& options) {
  if (context == nullptr || context->core == nullptr) return false;
  bool applied = false;
  for (const InstalledOption& option : options) {
    DWORD needed = 0;
    // The first call has no buffer and only asks for the size, so E_OUTOFMEMORY is an expected
    // answer here and not a reason to skip the option.
    HRESULT first = context->core->EnumOptions(context->core_object, 0, option.keyword.c_str(), nullptr, 0, &needed);
    if ((FAILED(first) && first != E_OUTOFMEMORY) || needed == 0 || needed > kKeywordListBytes) continue;
    // The two extra zero bytes end the list even if the core fills every byte it was given.
    std::vector<char> list(needed + 2, 0);
    if (FAILED(context->core->EnumOptions(context->core_object, 0, option.keyword.c_str(), list.data(), needed,
                                          &needed))) {
      continue;
    }
    KeywordList choices(list.data());
    // The position among the enumerated choices is used as the item's selection, so both must list
    // the choices in the same order.
    const int index = choices.IndexOf(option.value.c_str());
    if (index >= 0 && SetCoreItemSelection(context, option.keyword.c_str(), index)) applied = true;
  }
  return applied;
}

// Walks the old list in its own order and writes each keyword that options also has, with the new
// value. Keywords found in only one of the two do not appear in the result.
std::vector<BYTE> RewriteFeatureKeywordList(const BYTE* old_list, size_t old_size,
                                            const std::vector<InstalledOption>& options) {
  // Each entry needs its two texts plus two NULs and a line feed, and the list two closing bytes.
  // "Duplex" with "True" takes 6 + 4 + 3 = 13, so a list of that one option is 15 bytes.
  size_t size = 2;
  for (const InstalledOption& option : options) size += option.keyword.size() + option.value.size() + 3;
  std::vector<BYTE> out(size, 0);
  size_t at = 0;
  // Entries: keyword NUL value NUL line feed; every read stays inside the
  // old list, whatever its bytes say.
  size_t pos = 0;
  while (old_list != nullptr && pos < old_size && old_list[pos] != 0) {
    const void* keyword_end = std::memchr(old_list + pos, 0, old_size - pos);
    if (keyword_end == nullptr) break;
    const size_t keyword_length = static_cast<const BYTE*>(keyword_end) - (old_list + pos);
    const std::string keyword(reinterpret_cast<const char*>(old_list + pos), keyword_length);
    size_t next = pos + keyword_length + 1;
    const void* value_end = next < old_size ? std::memchr(old_list + next, 0, old_size - next) : nullptr;
    if (value_end == nullptr) break;
    next = static_cast<const BYTE*>(value_end) - old_list + 1;
    if (next < old_size && old_list[next] == '\n') ++next;
    for (const InstalledOption& option : options) {
      if (option.keyword != keyword) continue;
      const size_t entry = option.keyword.size() + option.value.size() + 3;
      // A keyword repeated in the old list would need more room than was counted. With 15 bytes,
      // the first 13-byte entry fits, but a second would need 27, so it is dropped and a closing
      // NUL remains.
      if (at + entry + 1 > out.size()) break;
      std::memcpy(&out[at], option.keyword.data(), option.keyword.size());
      // The extra 1 steps over a byte that is already zero, which serves as the NUL.
      at += option.keyword.size() + 1;
      std::memcpy(&out[at], option.value.data(), option.value.size());
      at += option.value.size() + 1;
      out[at++] = '\n';
      break;
    }
    pos = next;
  }
  return out;
}

bool WriteFeatureKeyword(HANDLE printer, const std::vector<InstalledOption>& options) {
  DWORD type = 0;
  DWORD old_size = 0;
  DWORD needed = 0;
  const DWORD read = GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeywordSize"), &type,
                                     reinterpret_cast<BYTE*>(&old_size), sizeof old_size, &needed);
  // Without a readable size nothing is written: the core's list stays whole.
  if (read != ERROR_SUCCESS || old_size == 0 || old_size > 0x100000) return false;
  std::vector<BYTE> old_list(old_size, 0);
  const bool have_old = GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeyword"), &type, old_list.data(),
                                        old_size, &needed) == ERROR_SUCCESS;
  // The length passed is what the second read reported, not the stored size. If that read failed,
  // the rewrite gets no old list and answers two zero bytes.
  const std::vector<BYTE> list =
      RewriteFeatureKeywordList(have_old ? old_list.data() : nullptr, have_old ? needed : 0, options);
  DWORD size = static_cast<DWORD>(list.size());
  return SetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeywordSize"), REG_DWORD,
                         reinterpret_cast<BYTE*>(&size), sizeof size) == ERROR_SUCCESS &&
         SetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeyword"), REG_BINARY,
                         const_cast<BYTE*>(list.data()), size) == ERROR_SUCCESS;
}

bool IsPlainNetworkAddress(const std::string& address) {
  if (address.empty()) return false;
  for (char c : address) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                       c == '-' || c == ':' || c == '[' || c == ']';
    if (!plain) return false;
  }
  return true;
}

bool OpenPrinterStatusPage(HANDLE printer, HMODULE resources, HWND owner, WORD printer_type) {
  DeviceQueryInfo query{};
  query.size = sizeof query;
  if (!CallPrinterFunction(OUPM_DEVICE_QUERY_INFO, printer_type, nullptr, &query)) return false;
  WCHAR stored[33] = {};
  DWORD stored_size = sizeof stored - sizeof(WCHAR);
  // Without a stored address the text to try is empty, and OpenDevlinkDevice then leaves that
  // attribute out.
  if (!GetNetAddress(printer, stored, &stored_size)) stored[0] = 0;
  char try_address[33] = {};
  WideCharToMultiByte(CP_ACP, 0, stored, -1, try_address, 32, nullptr, nullptr);
  DevlinkRequest request;
  if (!FillDevlinkRequest(printer, resources, owner, 2, try_address, &request)) return false;
  HANDLE device = OpenDevlinkDevice(request, query.probeLibrary, query.objectId);
  if (device == nullptr) return false;
  // devlink is not told the buffer's size: it gets the most it writes.
  char address[kDevlinkTextBytes + 1] = {};
  const LONG answer = dev_DevlinkGetValueString(device, "_QVOMRA_NetworkAddress", 0, address);
  // Closed before the answer is checked, so the handle is released on success and failure alike.
  CloseDevlinkDevice(device);
  if (answer != 0) return false;
  const std::string text = std::string(address).substr(0, 31);
  if (!IsPlainNetworkAddress(text)) return false;
  const std::string url = "http://" + text;
  // The shell's result is not looked at: true means the address was found and handed over, not
  // that a page appeared.
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOW);
  return true;
}

}  // namespace pg
