// The status manager as the language monitor sees it: managers opened per
// printer, printer values read and published by name, and notification
// events signalled when a watched value changes. Tests set values and read
// the call record through the stwatch_* exports.
#include <platform/win32.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Answers of the exported calls. OpenManagerExW can also give any other number a test has set with
// stwatch_SetOpenResult, so callers may see values outside this set.
constexpr LONG kOk = 0;
constexpr LONG kNoBuffer = -33;
constexpr LONG kSmallBuffer = -36;
constexpr LONG kBadHandle = -1;
constexpr LONG kNoValue = -2;

// What one SetNotificationEventExA call asked for: names[i] goes with events[i]. The two vectors
// can differ in length, so a reader must stop at the shorter one. The event handles stay the
// caller's: dropping a registration closes none of them.
struct Registration {
  std::vector<std::string> names;
  std::vector<HANDLE> events;
};

// Owns its registrations, keyed by cookie, so erasing a manager drops them with it. The printer's
// values are kept in State instead and outlast the manager.
struct Manager {
  std::u16string printer;
  std::map<DWORD, Registration> registrations;
};

// Every export works on this one object and holds lock until it is done. The lock is not
// recursive, so the helpers that receive a State& rely on the caller holding it and must not take
// it again.
struct State {
  std::mutex lock;
  std::map<std::u16string, std::map<std::string, std::string>> values;  // printer -> name -> bytes
  std::map<std::uintptr_t, Manager> managers;
  // Handles are numbers counted up from here, so none is null. stwatch_Reset leaves both counters
  // alone, which keeps a handle from before a reset from naming a manager opened after it.
  std::uintptr_t next_manager = 0x100;
  // One counter serves all managers and SetNotificationCallbackExA too, so the cookies of a single
  // manager need not follow one another.
  DWORD next_cookie = 1;
  LONG open_result = kOk;
  std::string calls;
};

State& TheState() {
  static State state;
  return state;
}

// Each UTF-16 unit outside ASCII becomes one '?', so the length is kept but different texts can
// narrow to the same string.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return out;
}

// Building a string from a null pointer is undefined, so null is turned into the empty text first.
std::u16string Wide(LPCWSTR text) {
  return text == nullptr ? std::u16string() : std::u16string(text);
}

void Log(State& state, const std::string& line) { state.calls += line + "\n"; }

// The pointer leads into the map's own entry. Adding other managers leaves it good, but closing
// this one or a reset does not, so it may be used only while the lock is held.
Manager* Find(State& state, HANDLE handle) {
  auto it = state.managers.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == state.managers.end() ? nullptr : &it->second;
}

// The size is reported before either refusal, so a caller can ask with a null buffer, allocate and
// ask again. For a value of 5 bytes, size 4 sets needed to 5 and answers -36 with nothing copied;
// size 5 succeeds. No terminator is added.
LONG Answer(const std::string& value, BYTE* buffer, DWORD size, DWORD* needed) {
  if (needed != nullptr) {
    *needed = static_cast<DWORD>(value.size());
  }
  if (buffer == nullptr) {
    return kNoBuffer;
  }
  if (size < value.size()) {
    return kSmallBuffer;
  }
  std::memcpy(buffer, value.data(), value.size());
  return kOk;
}

// Both GetPrinterStatus exports end here, so the record does not tell them apart. The call is
// logged before the handle is checked, so refused calls show up too. needed is written only once
// the value is found: -1 and -2 leave it untouched.
LONG GetValue(HANDLE handle, const std::string& name, BYTE* buffer, DWORD size, DWORD* needed) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  Log(state, "GetPrinterStatus " + name);
  Manager* manager = Find(state, handle);
  if (manager == nullptr) {
    return kBadHandle;
  }
  // Indexing adds an empty table for a printer without values; the search by name then fails and
  // answers kNoValue.
  auto& values = state.values[manager->printer];
  auto it = values.find(name);
  if (it == values.end()) {
    return kNoValue;
  }
  return Answer(it->second, buffer, size, needed);
}

// Signals the events registered for a value of a printer.
void Notify(State& state, const std::u16string& printer, const std::string& name) {
  // Several managers can be open on one printer, and matching registrations of each are signalled.
  // Printer and value names must match exactly, case included.
  for (auto& [value, manager] : state.managers) {
    if (manager.printer != printer) {
      continue;
    }
    for (auto& [cookie, registration] : manager.registrations) {
      for (size_t i = 0; i < registration.names.size() && i < registration.events.size(); ++i) {
        if (registration.names[i] == name) {
          SetEvent(registration.events[i]);
        }
      }
    }
  }
}

}  // namespace

VORN_EXPORT LONG WINAPI OpenManagerExW(LPCWSTR printer, LPCWSTR client, DWORD mode,
                                       HANDLE* manager) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  Log(state, "OpenManagerExW " + Narrow(Wide(printer)) + " " + Narrow(Wide(client)) + " " +
                 std::to_string(mode));
  // Null arguments answer -1 even when a test has set an open result. Both early returns come
  // before a handle number is used up and leave *manager unwritten.
  if (printer == nullptr || manager == nullptr) {
    return kBadHandle;
  }
  if (state.open_result != kOk) {
    return state.open_result;
  }
  std::uintptr_t value = state.next_manager++;
  state.managers[value] = Manager{Wide(printer), {}};
  *manager = reinterpret_cast<HANDLE>(value);
  return kOk;
}

VORN_EXPORT LONG WINAPI CloseManager(HANDLE manager) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  Log(state, "CloseManager");
  // erase answers how many entries went, so closing the same handle twice gives 0 the first time
  // and -1 the second.
  return state.managers.erase(reinterpret_cast<std::uintptr_t>(manager)) != 0 ? kOk : kBadHandle;
}

VORN_EXPORT LONG WINAPI GetPrinterStatusA(HANDLE manager, LPCSTR name, BYTE* buffer, DWORD size,
                                          DWORD* needed) {
  // A null name is looked up as the empty name, not refused.
  return GetValue(manager, name == nullptr ? std::string() : std::string(name), buffer, size,
                  needed);
}

VORN_EXPORT LONG WINAPI GetPrinterStatusW(HANDLE manager, LPCWSTR name, BYTE* buffer, DWORD size,
                                          DWORD* needed) {
  return GetValue(manager, Narrow(Wide(name)), buffer, size, needed);
}

// Stores under the manager's printer, so other managers open on that printer read the new value as
// well. No event is signalled here: only stwatch_SetValue calls Notify.
VORN_EXPORT LONG WINAPI UpdatePrinterStatusA(HANDLE handle, LPCSTR name, const BYTE* value,
                                             DWORD size) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  std::string item = name == nullptr ? std::string() : std::string(name);
  Log(state, "UpdatePrinterStatusA " + item + " " + std::to_string(size));
  Manager* manager = Find(state, handle);
  // A null value is accepted with size 0 and stores an empty value, which later reads find; it
  // does not remove the name.
  if (manager == nullptr || name == nullptr || (value == nullptr && size != 0)) {
    return kBadHandle;
  }
  state.values[manager->printer][item] = std::string(reinterpret_cast<const char*>(value), size);
  return kOk;
}

// events must hold at least count handles. count is not compared with the number of names; names
// past the last event are kept but signal nothing.
VORN_EXPORT LONG WINAPI SetNotificationEventExA(HANDLE handle, DWORD count, LPCSTR names,
                                                HANDLE* events, DWORD* cookie) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  Log(state,
      "SetNotificationEventExA " + std::to_string(count) + " " + (names == nullptr ? "" : names));
  Manager* manager = Find(state, handle);
  if (manager == nullptr || names == nullptr || events == nullptr || cookie == nullptr) {
    return kBadHandle;
  }
  Registration registration;
  std::string all(names);
  size_t start = 0;
  // For "A;B" the first turn takes "A" and moves start to 2, the second finds no separator, takes
  // "B" and stops. The <= lets "A;" add an empty second name, and an empty text one empty name, so
  // positions still line up with events.
  while (start <= all.size()) {
    size_t end = all.find(';', start);
    registration.names.push_back(
        all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  // Copies the handle values, so the array may go after the call, but the events themselves must
  // stay open as long as Notify can reach them.
  registration.events.assign(events, events + count);
  *cookie = state.next_cookie++;
  manager->registrations[*cookie] = std::move(registration);
  return kOk;
}

// The cookie is searched in this manager alone; one handed out by another manager answers -1.
VORN_EXPORT LONG WINAPI KillNotificationEvent(HANDLE handle, DWORD cookie) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  Log(state, "KillNotificationEvent " + std::to_string(cookie));
  Manager* manager = Find(state, handle);
  if (manager == nullptr) {
    return kBadHandle;
  }
  return manager->registrations.erase(cookie) != 0 ? kOk : kBadHandle;
}

// The library's other notification calls: the monitor looks them up with
// the rest and calls none of them, so they only record that they were
// called and answer success.
VORN_EXPORT LONG WINAPI SetReqPrinterStatusEventA(HANDLE, LPCSTR name, HANDLE) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  Log(state, std::string("SetReqPrinterStatusEventA ") + (name == nullptr ? "" : name));
  return kOk;
}

VORN_EXPORT LONG WINAPI ResSetPrinterStatus(HANDLE, LPCSTR name) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  Log(state, std::string("ResSetPrinterStatus ") + (name == nullptr ? "" : name));
  return kOk;
}

VORN_EXPORT LONG WINAPI SetNotificationEventA(HANDLE, LPCSTR name, HANDLE) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  Log(state, std::string("SetNotificationEventA ") + (name == nullptr ? "" : name));
  return kOk;
}

VORN_EXPORT LONG WINAPI SetNotificationCallbackExA(HANDLE, DWORD count, LPCSTR names, void*,
                                                   DWORD* cookie) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  Log(state, "SetNotificationCallbackExA " + std::to_string(count) + " " +
                 (names == nullptr ? "" : names));
  // The cookie is drawn but no registration is stored, so stwatch_Registrations does not count
  // this call.
  if (cookie != nullptr) *cookie = state.next_cookie++;
  return kOk;
}

VORN_EXPORT LONG WINAPI KillNotificationCallback(HANDLE, DWORD cookie) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  Log(state, "KillNotificationCallback " + std::to_string(cookie));
  return kOk;
}

// ---- Test side ----

// Sets a printer's value as the status-monitor application would, and
// signals the events registered for it.
VORN_EXPORT void stwatch_SetValue(LPCWSTR printer, LPCSTR name, const BYTE* value, DWORD size) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  std::string item(name);
  state.values[Wide(printer)][item] = std::string(reinterpret_cast<const char*>(value), size);
  // Runs after the store, so a thread woken by the event reads the new bytes. It signals even when
  // the value equals the old one.
  Notify(state, Wide(printer), item);
}

// Copies a printer's value; answers its size, or -1 when it has none.
VORN_EXPORT LONG stwatch_GetValue(LPCWSTR printer, LPCSTR name, BYTE* buffer, DWORD size) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  auto& values = state.values[Wide(printer)];
  auto it = values.find(name);
  if (it == values.end()) {
    return -1;
  }
  if (buffer != nullptr) {
    std::memcpy(buffer, it->second.data(), std::min<size_t>(size, it->second.size()));
  }
  // The full size is answered even when fewer bytes fitted, so a result above size means a cut
  // copy. An empty value gives 0, not -1.
  return static_cast<LONG>(it->second.size());
}

// The answer OpenManagerExW gives (0: it opens managers).
VORN_EXPORT void stwatch_SetOpenResult(LONG result) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  state.open_result = result;
}

// The calls so far, one line each; answers the length, copying what fits.
VORN_EXPORT DWORD stwatch_Calls(char* buffer, DWORD size) {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  if (buffer != nullptr && size > 0) {
    // One byte is kept for the terminator. With 10 characters recorded and size 5, 4 are copied
    // and 10 is answered; the whole record needs 11 bytes.
    size_t n = std::min<size_t>(size - 1, state.calls.size());
    std::memcpy(buffer, state.calls.data(), n);
    buffer[n] = 0;
  }
  return static_cast<DWORD>(state.calls.size());
}

// Managers open and notification registrations held, for tests that
// check the monitor gave everything back.
VORN_EXPORT DWORD stwatch_OpenManagers() {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  return static_cast<DWORD>(state.managers.size());
}

VORN_EXPORT DWORD stwatch_Registrations() {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  DWORD count = 0;
  for (const auto& [value, manager] : state.managers) {
    count += static_cast<DWORD>(manager.registrations.size());
  }
  return count;
}

// Forgets every manager, value and call.
VORN_EXPORT void stwatch_Reset() {
  State& state = TheState();
  std::lock_guard guard(state.lock);
  state.values.clear();
  state.managers.clear();
  state.calls.clear();
  state.open_result = kOk;
}
