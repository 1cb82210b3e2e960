// The device-communication library as the driver user interfaces see it:
// a device opened with the file name of the device-query library, told
// its language, mode and an address to try, selected by the printer's
// port (and checked to be the model named), then asked for values by
// keyword. Callers load and free the library around every call, so the
// library keeps itself loaded from its first call on: open devices and the
// call record outlive each unload. Tests read the record through
// devlink_Calls and clear it with devlink_Reset.
#include <dvq.h>

#include <platform/win32.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr LONG kOk = 0;
constexpr LONG kFailed = 1;
constexpr LONG kBadHandle = 2;
constexpr LONG kNotSelected = 3;
constexpr size_t kMaxText = 259;    // a path or name handed in
constexpr size_t kValueRoom = 256;  // the caller's text buffer
constexpr std::uint16_t kSnmpPort = 161;

// The device-query library's exports a device uses.
struct Probe {
  HMODULE module = nullptr;
  decltype(&DVQInit) init = nullptr;
  decltype(&DVQUnInit) uninit = nullptr;
  decltype(&DVQInitDevice) init_device = nullptr;
  decltype(&DVQIsSupportedOID) is_supported = nullptr;
  decltype(&DVQRefreshOptions) refresh = nullptr;
  decltype(&DVQGetOptionValueBoolean) get_boolean = nullptr;
  decltype(&DVQGetOptionValueInteger) get_integer = nullptr;
  decltype(&DVQGetOptionValueUInteger) get_uinteger = nullptr;
  decltype(&DVQGetOptionValueString) get_string = nullptr;
};

struct Device {
  Probe probe;
  CDVQQueryContext* context = nullptr;
  WORD language = 0;
  WORD mode = 1;  // 1 device query, 2 web address
  std::string try_address;
  std::string address;  // the printer's, once selected
};

struct State {
  std::mutex lock;
  std::map<std::uintptr_t, std::unique_ptr<Device>> devices;
  std::uintptr_t next = 0x10;
  std::string calls;
};

template <typename F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// This library's own module.
HMODULE Self() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&Self), &self);
  return self;
}

State& TheState() {
  static State* state = [] {
    // Pinned at the first call: the callers' unload after each call must
    // not take the open devices with it.
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&Self), &pinned);
    return new State;
  }();
  return *state;
}

// Outside text, read no further than `max` bytes.
std::string Text(const char* text, size_t max = kMaxText) {
  return text == nullptr ? std::string() : std::string(text, strnlen(text, max));
}

void Log(State& state, const std::string& line) { state.calls += line + "\n"; }

Device* Find(State& state, HANDLE handle) {
  auto it = state.devices.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == state.devices.end() ? nullptr : it->second.get();
}

std::u16string Wide(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out.push_back(c);
  return out;
}

// The device-query library by the name a device is opened with: a bare
// name lives beside this library.
bool LoadProbe(const std::string& name, Probe* probe) {
  std::u16string path = Wide(name);
  if (name.find('\\') == std::string::npos) {
    WCHAR self[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(Self(), self, MAX_PATH);
    std::u16string folder(self, length);
    folder.resize(
        folder.find_last_of(u'\\') == std::u16string::npos ? 0 : folder.find_last_of(u'\\') + 1);
    path = folder + path;
  }
  probe->module = LoadLibraryW(path.c_str());
  if (probe->module == nullptr) return false;
  HMODULE m = probe->module;
  probe->init = Export<decltype(probe->init)>(m, "DVQInit");
  probe->uninit = Export<decltype(probe->uninit)>(m, "DVQUnInit");
  probe->init_device = Export<decltype(probe->init_device)>(m, "DVQInitDevice");
  probe->is_supported = Export<decltype(probe->is_supported)>(m, "DVQIsSupportedOID");
  probe->refresh = Export<decltype(probe->refresh)>(m, "DVQRefreshOptions");
  probe->get_boolean = Export<decltype(probe->get_boolean)>(m, "DVQGetOptionValueBoolean");
  probe->get_integer = Export<decltype(probe->get_integer)>(m, "DVQGetOptionValueInteger");
  probe->get_uinteger = Export<decltype(probe->get_uinteger)>(m, "DVQGetOptionValueUInteger");
  probe->get_string = Export<decltype(probe->get_string)>(m, "DVQGetOptionValueString");
  if (probe->init && probe->uninit && probe->init_device && probe->is_supported && probe->refresh &&
      probe->get_boolean && probe->get_integer && probe->get_uinteger && probe->get_string)
    return true;
  FreeLibrary(probe->module);
  probe->module = nullptr;
  return false;
}

// An IPv4 address with an optional ":port", as a port name carries it
// ("IP_192.0.2.7", "192.0.2.7:16161"); false for anything else.
bool ParseAddress(std::string text, std::string* address, std::uint16_t* udp_port) {
  if (text.rfind("IP_", 0) == 0) text.erase(0, 3);
  *udp_port = kSnmpPort;
  if (const size_t colon = text.find(':'); colon != std::string::npos) {
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const unsigned long port = std::stoul(digits);
    if (port == 0 || port > 0xFFFF) return false;
    *udp_port = static_cast<std::uint16_t>(port);
    text.resize(colon);
  }
  in_addr parsed{};
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
  *address = text;
  return true;
}

// Attaches the device to the printer at `where` when it answers as the
// model `object_id` names (any model when empty) and its options can be read.
bool Attach(Device& device, const std::string& where, const std::string& object_id) {
  std::string address;
  std::uint16_t udp_port = 0;
  if (!ParseAddress(where, &address, &udp_port)) return false;
  if (device.probe.init_device(device.context, address.c_str(), 1, udp_port, 0) != 0) return false;
  if (!object_id.empty() && device.probe.is_supported(device.context, object_id.c_str()) != 1)
    return false;
  if (device.mode == 1 && device.probe.refresh(device.context) != 0) return false;
  device.address = address;
  return true;
}

void Close(Device& device) {
  if (device.context != nullptr) device.probe.uninit(device.context);
  if (device.probe.module != nullptr) FreeLibrary(device.probe.module);
}

}  // namespace

// open1: the caller's open record or text (not read: its layout is the
// caller's); open2: the device-query library's file name.
VORN_EXPORT HANDLE QVOMRA_OpenDevice(const void* /*open1*/, const char* open2, DWORD /*reserved*/) {
  State& state = TheState();
  std::lock_guard lock(state.lock);
  const std::string name = Text(open2);
  auto device = std::make_unique<Device>();
  const bool opened = !name.empty() && LoadProbe(name, &device->probe) &&
                      device->probe.init(&device->context) == 0 && device->context != nullptr;
  if (!opened) {
    Close(*device);
    Log(state, "OpenDevice " + name + " -> 0");
    return nullptr;
  }
  const std::uintptr_t handle = state.next++;
  state.devices[handle] = std::move(device);
  Log(state, "OpenDevice " + name + " -> " + std::to_string(handle));
  return reinterpret_cast<HANDLE>(handle);
}

VORN_EXPORT LONG QVOMRA_SetAttribute(HANDLE handle, const char* name, const void* value) {
  State& state = TheState();
  std::lock_guard lock(state.lock);
  const std::string attribute = Text(name);
  Device* device = Find(state, handle);
  LONG result = kOk;
  std::string shown;
  if (device == nullptr) {
    result = kBadHandle;
  } else if (value == nullptr) {
    result = kFailed;
  } else if (attribute == "_QVOMRA_LangId" || attribute == "_QVOMRA_Mode") {
    // Callers pass a 16-bit or a 32-bit number: only its low 16 bits are read.
    WORD number = 0;
    std::memcpy(&number, value, sizeof number);
    shown = std::to_string(number);
    if (attribute == "_QVOMRA_LangId") {
      device->language = number;
    } else if (number == 1 || number == 2) {
      device->mode = number;
    } else {
      result = kFailed;
    }
  } else if (attribute == "_QVOMRA_EWSTryAddress") {
    device->try_address = Text(static_cast<const char*>(value));
    shown = device->try_address;
  } else {
    result = kFailed;
  }
  Log(state, "SetAttribute " + attribute + " " + shown + " -> " + std::to_string(result));
  return result;
}

VORN_EXPORT LONG QVOMRA_SelectDevice(HANDLE handle, HWND /*owner*/, const char* port,
                                     const char* model, const char* select) {
  State& state = TheState();
  std::lock_guard lock(state.lock);
  const std::string where = Text(port), object_id = Text(select);
  Device* device = Find(state, handle);
  LONG result = kBadHandle;
  if (device != nullptr) {
    // A web-address query tries the address it was given first.
    const bool attached = (device->mode == 2 && !device->try_address.empty() &&
                           Attach(*device, device->try_address, object_id)) ||
                          Attach(*device, where, object_id);
    result = attached ? kOk : kFailed;
  }
  Log(state, "SelectDevice " + where + " " + Text(model) + " " + object_id + " -> " +
                 std::to_string(result));
  return result;
}

namespace {

// One value query: the device must be selected; the answer is logged.
template <typename Ask>
LONG Query(const char* what, HANDLE handle, const char* keyword, WORD index, Ask ask) {
  State& state = TheState();
  std::lock_guard lock(state.lock);
  const std::string key = Text(keyword);
  Device* device = Find(state, handle);
  std::string shown;
  LONG result = kBadHandle;
  if (device != nullptr)
    result = device->address.empty() ? kNotSelected : ask(*device, key, &shown);
  Log(state, std::string(what) + " " + key + " " + std::to_string(index) + " -> " +
                 std::to_string(result) + (result == kOk ? " " + shown : ""));
  return result;
}

}  // namespace

// The flag is written as 16 bits: callers that read 32 bits start from 0.
VORN_EXPORT LONG QVOMRA_GetValueBoolean(HANDLE handle, const char* keyword, WORD index,
                                        void* value) {
  return Query("GetValueBoolean", handle, keyword, index,
               [&](Device& d, const std::string& key, std::string* shown) -> LONG {
                 std::int16_t flag = 0;
                 if (value == nullptr) return kFailed;
                 const LONG r = d.probe.get_boolean(d.context, key.c_str(), index, &flag);
                 if (r != 0) return r;
                 std::memcpy(value, &flag, sizeof flag);
                 *shown = std::to_string(flag);
                 return kOk;
               });
}

VORN_EXPORT LONG QVOMRA_GetValueInteger(HANDLE handle, const char* keyword, WORD index,
                                        LONG* value) {
  return Query("GetValueInteger", handle, keyword, index,
               [&](Device& d, const std::string& key, std::string* shown) -> LONG {
                 std::int32_t number = 0;
                 if (value == nullptr) return kFailed;
                 const LONG r = d.probe.get_integer(d.context, key.c_str(), index, &number);
                 if (r != 0) return r;
                 *value = number;
                 *shown = std::to_string(number);
                 return kOk;
               });
}

VORN_EXPORT LONG QVOMRA_GetValueUInteger(HANDLE handle, const char* keyword, WORD index,
                                         DWORD* value) {
  return Query("GetValueUInteger", handle, keyword, index,
               [&](Device& d, const std::string& key, std::string* shown) -> LONG {
                 std::uint32_t number = 0;
                 if (value == nullptr) return kFailed;
                 const LONG r = d.probe.get_uinteger(d.context, key.c_str(), index, &number);
                 if (r != 0) return r;
                 *value = number;
                 *shown = std::to_string(number);
                 return kOk;
               });
}

// The text goes into the caller's 256 bytes, cut to 255 and a NUL.
VORN_EXPORT LONG QVOMRA_GetValueString(HANDLE handle, const char* keyword, WORD index,
                                       char* value) {
  return Query("GetValueString", handle, keyword, index,
               [&](Device& d, const std::string& key, std::string* shown) -> LONG {
                 if (value == nullptr) return kFailed;
                 std::string text;
                 if (key == "_QVOMRA_NetworkAddress") {
                   text = d.address;
                 } else {
                   char answer[kValueRoom] = {};
                   const LONG r = d.probe.get_string(d.context, key.c_str(), index, answer);
                   if (r != 0) return r;
                   text = Text(answer, kValueRoom - 1);
                 }
                 text.resize(std::min(text.size(), kValueRoom - 1));
                 std::memcpy(value, text.c_str(), text.size() + 1);
                 *shown = text;
                 return kOk;
               });
}

VORN_EXPORT LONG QVOMRA_CloseDevice(HANDLE handle) {
  State& state = TheState();
  std::lock_guard lock(state.lock);
  auto it = state.devices.find(reinterpret_cast<std::uintptr_t>(handle));
  LONG result = kBadHandle;
  if (it != state.devices.end()) {
    Close(*it->second);
    state.devices.erase(it);
    result = kOk;
  }
  Log(state, "CloseDevice -> " + std::to_string(result));
  return result;
}

// The calls since the last reset, one line each, into `buffer` (cut to
// size - 1 and a NUL); answers the length of the whole record.
VORN_EXPORT DWORD devlink_Calls(char* buffer, DWORD size) {
  State& state = TheState();
  std::lock_guard lock(state.lock);
  if (buffer != nullptr && size > 0) {
    const size_t copied = std::min<size_t>(state.calls.size(), size - 1);
    std::memcpy(buffer, state.calls.data(), copied);
    buffer[copied] = 0;
  }
  return static_cast<DWORD>(state.calls.size());
}

// Clears the record and closes every device still open.
VORN_EXPORT void devlink_Reset() {
  State& state = TheState();
  std::lock_guard lock(state.lock);
  for (auto& [handle, device] : state.devices) Close(*device);
  state.devices.clear();
  state.calls.clear();
}
