// The two actions of the web-page button of the document pages: the device
// tool installed on this computer for a local printer, or the printer's
// own web page at the address devlink finds.
#include "device/dev.h"

#include "sheet/ui_docevent.h"
#include "sheet/ui_session.h"
#include "util/utl.h"

#include <string>
#include <string_view>

namespace {

constexpr UINT kToolKeyString = 9400;     // the tool's registry key
constexpr UINT kToolModelsString = 9401;  // joined to it before the model name
constexpr UINT kToolPathString = 9402;    // the value holding the tool's path
constexpr WORD kDeviceAddress = 8209;
constexpr WORD kModelName = 259;
constexpr DWORD kUseShowWindow = 0x00000001;  // the startup record names how to show the tool

// Holds up to 256 characters and the terminator. A missing module, a missing string and an empty
// string all give an empty text.
std::u16string LoadText(UINT id) {
  WCHAR text[257] = {};
  HMODULE module = utl_GetResourceModule();
  if (module == nullptr || LoadStringW(module, id, text, 257) <= 0) return {};
  return text;
}

std::u16string ReadRegistryText(const std::u16string& key, const std::u16string& value) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return {};
  WCHAR text[MAX_PATH + 1] = {};
  // One character less than the zeroed buffer is offered, so the text ends properly even when the
  // stored value has no terminator. A longer value makes the read fail and gives an empty text.
  DWORD type = 0, size = sizeof text - sizeof(WCHAR);
  const LONG read = RegQueryValueExW(opened, value.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(opened);
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return text;
}

}  // namespace

// Accepts just the characters of host names, numeric addresses, ports and bracketed IPv6. One
// other character, such as a slash, a space or an at sign, empties the result, so the address
// cannot bring a path or user name into the URL.
std::u16string dev_WebPageUrl(std::u16string_view address) {
  if (address.empty()) return {};
  for (char16_t c : address) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                    c == u'.' || c == u'-' || c == u':' || c == u'[' || c == u']';
    if (!ok) return {};
  }
  return u"http://" + std::u16string(address) + u"/";
}

BOOL dev_LaunchLocalToolFor(LPCWSTR printerName, LPCWSTR modelName) {
  if (printerName == nullptr || modelName == nullptr) return FALSE;
  const std::u16string key = LoadText(kToolKeyString);
  const std::u16string models = LoadText(kToolModelsString);
  const std::u16string value = LoadText(kToolPathString);
  // The models text may be empty, because it is only joined between the key and the model name;
  // the other two are required.
  if (key.empty() || value.empty()) return FALSE;
  HKEY known = nullptr;
  // Only the existence of the model's key matters: it marks the model as one the tool knows. The
  // path is then read from the tool's own key.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (key + models + modelName).c_str(), 0, KEY_READ, &known) !=
      ERROR_SUCCESS)
    return FALSE;
  RegCloseKey(known);
  const std::u16string tool = ReadRegistryText(key, value);
  // The printer's name is one argument, quoted: a name that holds a quote
  // could add arguments of its own and is not handed over.
  const std::u16string_view name(printerName);
  if (tool.empty() || name.find(u'"') != std::u16string_view::npos ||
      tool.find(u'"') != std::u16string::npos)
    return FALSE;
  // The quotes keep paths and names with spaces in one piece. The string is a local, writable copy
  // because CreateProcessW may modify the command line it is given.
  std::u16string command = u"\"" + tool + u"\" /L:\"" + std::u16string(name) + u"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = kUseShowWindow;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process);
  // Closing the handles does not end the tool; they would leak otherwise. A true result means that
  // the process started, not that it finished.
  if (started) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  return started;
}

BOOL dev_LaunchLocalTool(UiDispatchContext* context) {
  UiSheetSession* session = context != nullptr ? ui_GetSheetSession(context->window) : nullptr;
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (session == nullptr || !ui_CtxGetBuffers(context, &settings, &printerData)) return FALSE;
  // The model name may come back null, which the called function turns into FALSE.
  return dev_LaunchLocalToolFor(session->printerName, ui_ReadText(kModelName, settings, printerData));
}

INT dev_OpenPrinterWebPageFor(HANDLE printer, LPCWSTR printerName, LPCWSTR portName,
                              DescriptionDb* db, SettingsBuffer* settings,
                              PrinterData* printerData) {
  LPCWSTR model = ui_ReadText(kModelName, settings, printerData);
  if (model == nullptr) return 0;
  // A local printer whose tool cannot be started is not a failure yet: control goes on to the
  // network address and the web page.
  if (dev_IsLocalBidiPort(printer) && dev_LaunchLocalToolFor(printerName, model)) return 1;
  LPCWSTR lastAddress = ui_ReadText(kDeviceAddress, settings, printerData);
  WCHAR address[DEV_TEXT_CHARS] = {};
  // The last known address from the settings is passed along with the query, but the URL is built
  // only from what the query writes into the buffer.
  if (!dev_QueryNetworkAddress(nullptr, db, portName, model, lastAddress, address)) return 0;
  const std::u16string url = dev_WebPageUrl(address);
  if (url.empty()) return 0;
  const auto shown = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, u"open", url.c_str(), u"", u"", SW_SHOW));
  // ShellExecuteW reports success with a value above 32; smaller values are error codes.
  return shown > 32 ? 1 : 0;
}

// Resolves the session and buffers from the context and returns 0 if either is lacking, so the
// function above can work without a window.
INT dev_OpenPrinterWebPage(UiDispatchContext* context) {
  UiSheetSession* session = context != nullptr ? ui_GetSheetSession(context->window) : nullptr;
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (session == nullptr || !ui_CtxGetBuffers(context, &settings, &printerData)) return 0;
  return dev_OpenPrinterWebPageFor(session->printer, session->printerName, session->portName,
                                   session->db, settings, printerData);
}
