// GetPrinterDataFromPort: control codes, commands, device values, queries.
// Every value-name call answers FALSE and tells its outcome by the last
// error: ERROR_INVALID_PARAMETER when the answer was written (or there is
// none), ERROR_INSUFFICIENT_BUFFER with the needed size when the output
// buffer is missing or too small.
#include "lm_values.h"

#include "lm_devid.h"
#include "lm_jobstat.h"
#include "lm_jobwrap.h"
#include "lm_nodes.h"
#include "lm_poll.h"
#include "lm_port.h"
#include "lm_probe.h"
#include "lm_publish.h"
#include "lm_reset.h"
#include "lm_status.h"

#include <snmp/lm_snmp.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kCancelCode = 7;
constexpr DWORD kSetInformation = 0x160008;  // IOCTL_PAR_SET_INFORMATION
constexpr DWORD kStaleAfter = 1000;
constexpr DWORD kQueryReads = 10;
constexpr DWORD kQueryReadPause = 300;
constexpr DWORD kPartialWritePause = 3000;
constexpr DWORD kCancelRetryPause = 4000;
constexpr DWORD kCancelJobStatusAfter = 60000;
// A device that refuses the cancel for this long is left to the spooler.
constexpr DWORD kCancelRetryLimit = 120000;

bool IsBidi(const LmPortContext* port) { return (port->port_kind & kLmPortBidi) != 0; }
bool IsUsb(const LmPortContext* port) { return LmIsUsbPortName(port->port_name); }

// Returns FALSE so that callers can set the error and leave in one statement, with no call in
// between that could replace the last error.
BOOL Outcome(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// A 4-byte answer: written when the buffer holds it.
BOOL Answer4(DWORD value, LPWSTR out, DWORD out_size, LPDWORD returned) {
  *returned = 4;
  // *returned is set before this test, so a caller without a buffer still learns the size it
  // needs.
  if (out == nullptr || out_size < 4) return Outcome(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out, &value, 4);
  return Outcome(ERROR_INVALID_PARAMETER);
}

// Gives one char for each wide character, so positions in the result and in the wide name agree;
// Command relies on this for the text after "Refresh:". Characters outside ASCII become '?', null
// gives an empty string, and the text is cut at 512 characters.
std::string Ascii(const WCHAR* name) {
  std::string out;
  for (; name != nullptr && *name != 0 && out.size() < 512; ++name) {
    out.push_back(*name < 0x80 ? static_cast<char>(*name) : '?');
  }
  return out;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// A cached device value: its bytes and size, by the whole name.
bool CachedValue(const LmValueCacheCopy& cache, const std::string& name, const BYTE** data,
                 DWORD* size) {
  struct Row {
    const char* name;
    const void* data;
    DWORD size;
  };
  // The first DWORD of the tray table is its row count. It is held to kLmTrayRows so that the size
  // reported below cannot exceed the table's rows, whatever count is stored.
  const DWORD trays = std::min<DWORD>(cache.input_trays[0], kLmTrayRows);
  const Row rows[] = {
      {"LM_SysName", cache.sys_name, 32},
      {"LM_MemorySizeInKByte", &cache.memory_kb, 4},
      {"LM_MemorySizeInMByte", &cache.memory_mb, 4},
      {"LM_HardDisk", &cache.hard_disk, 2},
      {"LM_RamDisk", &cache.ram_disk, 2},
      {"LM_DuplexModule", &cache.duplex_module, 2},
      {"LM_InputTray", cache.input_trays, cache.filled ? 4 + 32 * trays : 164},
  };
  for (const Row& row : rows) {
    // Compares the whole name, while Command only tests prefixes: "LM_HardDisk2" gets as far as
    // this loop but finds no row.
    if (name == row.name) {
      *data = static_cast<const BYTE*>(row.data);
      *size = row.size;
      return true;
    }
  }
  return false;
}

BOOL DeviceValue(LmPortContext* port, const std::string& name, LPWSTR out, DWORD out_size,
                 LPDWORD returned) {
  // A stale cache is refreshed before the answer: the printer nodes are synchronised first, then
  // the device is probed between LmTakeIo and LmGiveIo. Within a second of a fill, further values
  // come from the cache without touching the device.
  if (LmIsValueCacheStale()) {
    LmClearFlags(port, kLmManagerEnded);
    LmSyncPrinterNodes(port);
    const bool held = LmTakeIo(port);
    LmProbeDevice(port);
    LmGiveIo(port, held);
  }
  // A silent device is told by 0xFFFFFFFF in the buffer instead of old cached data; *returned is
  // left untouched in this case.
  if (LmHasFlags(port, kLmNoAnswer)) {
    if (out != nullptr && out_size >= 4) {
      const DWORD unknown = 0xFFFFFFFF;
      std::memcpy(out, &unknown, 4);
    }
    return Outcome(ERROR_INVALID_PARAMETER);
  }
  // `data` will point into this local copy, so the copy has to live until the memcpy at the end.
  const LmValueCacheCopy cache = LmReadValueCache();
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!CachedValue(cache, name, &data, &size)) return Outcome(ERROR_INVALID_PARAMETER);
  *returned = size;
  if (out_size == 0 || out == nullptr) return Outcome(ERROR_INSUFFICIENT_BUFFER);
  // The copy is cut at out_size, while *returned holds the full size. A filled cache with 2 trays
  // gives 4 + 32 * 2 = 68 bytes for LM_InputTray.
  std::memcpy(out, data, std::min(out_size, size));
  return Outcome(ERROR_INVALID_PARAMETER);
}

// The answer of a query: the tag zero-padded, or the code in 16 bits;
// zero bytes when there is none.
BOOL QueryAnswer(LmPortContext* port, bool tag, LPWSTR out, DWORD out_size, LPDWORD returned) {
  *returned = 4;
  // Tested before the query, so a call that only asks for the size sends nothing to the device.
  if (out == nullptr || out_size < 4) return Outcome(ERROR_INSUFFICIENT_BUFFER);
  auto* bytes = reinterpret_cast<BYTE*>(out);
  if (tag) {
    // The query's status is not returned here; it is stored in the port, where LM_ServiceTagStatus
    // and LM_DisplayLangStatus read it afterwards.
    LmQueryServiceTag(port, bytes, out_size);
  } else {
    LmQueryDisplayLanguage(port, bytes, out_size);
  }
  return Outcome(ERROR_INVALID_PARAMETER);
}

// Matches the name from the most specific to the most general, and the order matters. The first
// three names return before the manager-ended flag is touched. Names outside the list end with
// ERROR_INVALID_PARAMETER, and *returned is then not written.
BOOL Command(LmPortContext* port, const WCHAR* value_name, LPWSTR out, DWORD out_size,
             LPDWORD returned) {
  const std::string name = Ascii(value_name);
  if (name == "IsWakeup") return Answer4(kLmAnswerIsWakeup, out, out_size, returned);
  if (name == "Stop Polling") {
    LONG answer = kLmAnswerNotApplicable;
    if (LmPollWord(&port->poll_wake) != 0) {
      // The word is cleared before the event is set, so whoever the event wakes already finds the
      // new value. With the word at 0 there is nothing to stop and the answer is
      // kLmAnswerNotApplicable.
      LmSetPollWord(&port->poll_wake, 0);
      SetEvent(port->wake_event);
      answer = kLmAnswerDone;
    }
    return Answer4(static_cast<DWORD>(answer), out, out_size, returned);
  }
  if (name == "Suspend") {
    // Polling is not suspended while a job is active; the caller gets kLmAnswerNotApplicable and
    // may ask again later.
    if (LmHasFlags(port, kLmJobActive)) {
      return Answer4(static_cast<DWORD>(kLmAnswerNotApplicable), out, out_size, returned);
    }
    if (LmHasFlags(port, kLmPollRunning)) {
      LmSetPollWord(&port->poll_suspend, 1);
      SetEvent(port->wake_event);
      // Waits at most 4 seconds for the polling to end. The result of the wait is not tested, so
      // kLmAnswerDone tells that the suspension was requested, not that the polling has ended.
      WaitForSingleObject(port->poll_ended_event, 4000);
    }
    return Answer4(kLmAnswerDone, out, out_size, returned);
  }
  // Every other command tells that somebody is there: the manager's end is
  // forgotten.
  const bool device_value = StartsWith(name, "LM_") && !StartsWith(name, "LM_ServiceTag") &&
                            !StartsWith(name, "LM_DisplayLang");
  // Cached device values leave the flag alone here; DeviceValue clears it itself, but only when it
  // has to refresh the cache. The service tag and display language names are excluded from
  // device_value and so clear it at once.
  if (!device_value) LmClearFlags(port, kLmManagerEnded);
  if (StartsWith(name, "Refresh:")) {
    LONG answer = kLmAnswerBusy;
    // Refused with kLmAnswerBusy while a job is active or busy_with_job is set. Otherwise the text
    // after the 8 characters of "Refresh:" is handed on in its wide form.
    if (!LmHasFlags(port, kLmJobActive) && LmPollWord(&port->busy_with_job) == 0) {
      answer = LmHandleRefreshCommand(value_name + 8, port);
    }
    return Answer4(static_cast<DWORD>(answer), out, out_size, returned);
  }
  if (name == "Wake Up") {
    LONG answer = kLmAnswerNotApplicable;
    // A second "Wake Up" while the word is still 1 does nothing and answers
    // kLmAnswerNotApplicable. The word is set before polling is started, so that the polling finds
    // it set from the beginning.
    if (LmPollWord(&port->poll_wake) == 0) {
      LmSetPollWord(&port->poll_wake, 1);
      if (!LmHasFlags(port, kLmPollRunning)) LmStartStatusPolling(port);
      // On such a port the nodes are synchronised right here and the word goes back to 0, so the
      // next "Wake Up" is accepted again.
      if ((port->port_kind & kLmPortOther) != 0) {
        LmSyncPrinterNodes(port);
        LmSetPollWord(&port->poll_wake, 0);
      }
      answer = kLmAnswerDone;
    }
    return Answer4(static_cast<DWORD>(answer), out, out_size, returned);
  }
  // The two Status names must be tested before the shorter ones below: "LM_ServiceTagStatus" also
  // starts with "LM_ServiceTag" and would otherwise start a new query instead of telling the last
  // one's status.
  if (StartsWith(name, "LM_ServiceTagStatus")) {
    return Answer4(static_cast<DWORD>(LmPollWord(&port->service_tag_status)), out, out_size,
                   returned);
  }
  if (StartsWith(name, "LM_DisplayLangStatus")) {
    return Answer4(static_cast<DWORD>(LmPollWord(&port->display_language_status)), out, out_size,
                   returned);
  }
  if (StartsWith(name, "LM_ServiceTag")) return QueryAnswer(port, true, out, out_size, returned);
  if (StartsWith(name, "LM_DisplayLang")) return QueryAnswer(port, false, out, out_size, returned);
  for (const char* prefix : {"LM_InputTray", "LM_SysName", "LM_MemorySizeInKByte",
                             "LM_MemorySizeInMByte", "LM_RamDisk", "LM_DuplexModule",
                             "LM_HardDisk"}) {
    if (StartsWith(name, prefix)) return DeviceValue(port, name, out, out_size, returned);
  }
  return Outcome(ERROR_INVALID_PARAMETER);
}

// Runs a control code with the I/O mutex requested and an own document open, opening one if needed
// and closing only what it opened. Each path out passes `held` to LmGiveIo, and the last error is
// saved around the cleanup because the caller reads the outcome from it.
BOOL ControlCode(LmPortContext* port, DWORD control_id, LPWSTR value_name, LPWSTR in,
                 DWORD in_size, LPWSTR out, DWORD out_size, LPDWORD returned) {
  bool held = LmTakeIo(port);
  if (port->port_monitor.pfnGetPrinterDataFromPort == nullptr) {
    LmGiveIo(port, held);
    return Outcome(ERROR_NOT_SUPPORTED);
  }
  const bool cancel = control_id == kCancelCode || control_id == kSetInformation;
  // The job is marked as cancelling before anything is sent, so its status shows the cancel during
  // the retries below, which can last up to two minutes.
  if (cancel && LmHasFlags(port, kLmJobActive) && !LmHasFlags(port, kLmJobUnknown)) {
    LmUpdateJobStatus(port, kLmJobCancelling, true);
    LmSetFlags(port, kLmCancelled);
  }
  bool opened = false;
  if (!LmHasFlags(port, kLmOwnDocOpen)) {
    if (!LmOpenOwnDocument(port)) {
      const DWORD error = GetLastError();
      LmGiveIo(port, held);
      return Outcome(error);
    }
    opened = true;
  }
  if (control_id == kCancelCode && IsUsb(port)) {
    // The device refused the job's last bytes: give it the tail again
    // until it takes data (or falls silent), so that its interpreter sees
    // the job end.
    const DWORD began = GetTickCount();
    bool status_cleared = false;
    // Tries about every 4 seconds, for at most 120 seconds. After 60 seconds the cancelling status
    // is taken back once, while the retries go on. The unsigned difference of ticks stays right
    // when the tick counter wraps.
    while (port->write_refused != 0 && port->last_write_error != ERROR_CANCELLED &&
           !LmHasFlags(port, kLmNoAnswer) && GetTickCount() - began < kCancelRetryLimit) {
      if (!status_cleared && GetTickCount() - began >= kCancelJobStatusAfter) {
        LmUpdateJobStatus(port, kLmJobCancelling, false);
        status_cleared = true;
      }
      // The mutex is released during the pause so that other threads can use the port; hence
      // `held` is taken anew and the silent-device flag tested again before the tail is written.
      LmGiveIo(port, held);
      Sleep(kCancelRetryPause);
      held = LmTakeIo(port);
      if (LmHasFlags(port, kLmNoAnswer)) break;
      DWORD written = 0;
      LmWriteUnderlying(port, port->tail, port->tail_length, &written);
    }
  }
  BOOL result = LmPortControlPassthrough(port, control_id, value_name, in, in_size, out, out_size,
                                         returned);
  const DWORD error = GetLastError();
  if (control_id == kCancelCode && LmHasFlags(port, kLmJobActive)) Sleep(1000);
  // The flag is tested again because the document may have been closed during the call above.
  if (opened && LmHasFlags(port, kLmOwnDocOpen)) LmCloseOwnDocument(port);
  LmGiveIo(port, held);
  SetLastError(error);
  return result;
}

// Empties the stored answer of a query and starts its status at "no
// answer"; the common steps 1 to 4 of both queries. True when the query
// goes on (the I/O mutex held as *held says).
bool BeginQuery(LmPortContext* port, LONG* status, bool* held) {
  *status = kLmQueryNoAnswer;
  *held = false;
  // Without status items or a two-way port no answer can come back, so the query ends before the
  // mutex is taken.
  if (port->status_items == nullptr || !IsBidi(port)) return false;
  if (LmJobsQueued(port)) {
    *status = kLmQueryNotNow;
    return false;
  }
  const bool redirected = (port->port_kind & kLmPortRedirected) != 0;
  *held = LmTakeIo(port);
  // A redirected port goes on even without the mutex; other ports give up with kLmQueryNoAnswer.
  if (!*held && !redirected) return false;
  LmProbeDevice(port);
  // Returns false with the mutex possibly still held, so callers must call LmGiveIo with *held
  // whatever the result.
  if (LmHasFlags(port, kLmNoAnswer)) {
    *status = kLmQueryDeviceSilent;
    return false;
  }
  return true;
}

// Steps 6 and 7: the request written, the back channel read until `got`.
template <typename Got>
LONG AskOverPjl(LmPortContext* port, const char* line, Got got) {
  bool opened = false;
  if (!LmHasFlags(port, kLmOwnDocOpen)) {
    if (!LmOpenOwnDocument(port)) return kLmQueryNoAnswer;
    opened = true;
  }
  LONG status = kLmQueryNoAnswer;
  // Old replies are drained before the request goes out, so that the reads below see what the
  // device sends from now on.
  LmDrainBackChannel(false, port);
  // Appended piece by piece: gcc's bounds warning takes a chain of + on
  // temporary strings, inlined, for a write past the end.
  std::string request = kLmUel;
  request += line;
  request += kLmUel;
  DWORD written = 0;
  LmWriteWithRetry(port, reinterpret_cast<const BYTE*>(request.data()),
                   static_cast<DWORD>(request.size()), &written, false, false);
  // With nothing written the device never saw the request, so the reads are skipped and the caller
  // is told to try later.
  if (written == 0) {
    status = kLmQueryNotNow;
  } else if (written < request.size()) {
    // A partly written request is given 3 seconds, then a write of no bytes pushes out what is
    // pending. Only when pending_length has reached 0 is the request complete and worth waiting
    // for.
    Sleep(kPartialWritePause);
    DWORD flushed = 0;
    if (!LmWriteWithRetry(port, nullptr, 0, &flushed, false, false) || port->pending_length != 0) {
      status = kLmQueryNotNow;
    }
  }
  // Up to 10 reads with 9 pauses of 300 ms between them, about 2.7 seconds of waiting. `got` tests
  // the port field that the reply fills, so the loop ends at the first read after which the value
  // is there.
  for (DWORD i = 0; status == kLmQueryNoAnswer && i < kQueryReads; ++i) {
    if (i != 0) Sleep(kQueryReadPause);
    if (!LmReadBackChannel(port, false)) {
      status = kLmQueryNotNow;
      break;
    }
    if (got()) status = kLmQueryAnswered;
  }
  if (opened) LmCloseOwnDocument(port);
  return status;
}

}  // namespace

BOOL LmPortControlPassthrough(LmPortContext* port, DWORD control_id, LPWSTR value_name, LPWSTR in,
                              DWORD in_size, LPWSTR out, DWORD out_size, LPDWORD returned) {
  const bool flow = (port->port_mode & 2) != 0;
  // With bit 1 of port_mode set, a device ID query on an accepting device succeeds at once with
  // *returned = 1 and without asking the port monitor. If the device is not accepting, the query
  // waits 200 ms and then goes the normal way.
  if (control_id == IOCTL_PAR_QUERY_DEVICE_ID && flow) {
    if (port->device_accepting != 0) {
      *returned = 1;
      return TRUE;
    }
    Sleep(200);
  }
  // Only a set-information call whose first input byte is 1, on a parallel port, sets
  // probe_thrice; the size is tested before the byte is read.
  if (control_id == kSetInformation && in != nullptr && in_size >= 1 &&
      *reinterpret_cast<const BYTE*>(in) == 1 && (port->port_kind & kLmPortParallel) != 0) {
    port->probe_thrice = 1;
  }
  // Both cancel codes end here: the current job is cancelled and the port monitor underneath is
  // not called. The result is FALSE with ERROR_CANCELLED even when the cancel did its work.
  if (control_id == kCancelCode || control_id == kSetInformation) {
    LmCancelCurrentJob(port);
    return Outcome(ERROR_CANCELLED);
  }
  LmEnterLock(port);
  if (port->port_monitor.pfnGetPrinterDataFromPort == nullptr) {
    LmLeaveLock(port);
    return Outcome(ERROR_NOT_SUPPORTED);
  }
  BOOL ok = port->port_monitor.pfnGetPrinterDataFromPort(port->port_handle, control_id, value_name,
                                                         in, in_size, out, out_size, returned);
  // Saved before the lock is left, since leaving it may change the last error that the caller
  // needs from the port monitor.
  const DWORD error = GetLastError();
  LmLeaveLock(port);
  SetLastError(error);
  return ok;
}

bool LmIsValueCacheStale() {
  const LmValueCacheCopy cache = LmReadValueCache();
  if (!cache.filled) return true;
  const DWORD now = GetTickCount();
  // An age of 999 ms is fresh, 1000 ms is stale. A tick below the fill tick means the counter has
  // wrapped, and the cache counts as stale: filled at 0xFFFFFF00 and read at 0x10, it is
  // refreshed.
  return now < cache.fill_tick || now - cache.fill_tick >= kStaleAfter;
}

// The polling thread's reply parser sets the tag and the language under the
// port lock; the query empties and reads them under it too.
LONG LmQueryServiceTag(LmPortContext* port, BYTE* out, DWORD out_size) {
  LmEnterLock(port);
  // Emptied first, because AskOverPjl takes a non-empty tag as the sign that the reply has
  // arrived; an old tag would end the query at its first read.
  std::memset(port->service_tag, 0, sizeof port->service_tag);
  LmLeaveLock(port);
  LONG status = kLmQueryNoAnswer;
  bool held = false;
  if (BeginQuery(port, &status, &held)) {
    status = AskOverPjl(port, "@PJL INFO SERVICETAG\r\n",
                        [port] { return port->service_tag[0] != 0; });
  }
  LmGiveIo(port, held);
  LmSetPollWord(&port->service_tag_status, status);
  if (out != nullptr) {
    // The whole buffer is zeroed, then at most 7 characters are copied: a 7-character tag in 16
    // bytes leaves 9 zeros, while a 4-byte buffer holds the first 4 characters and no terminator.
    std::memset(out, 0, out_size);
    if (status == kLmQueryAnswered) {
      LmEnterLock(port);
      std::memcpy(out, port->service_tag,
                  std::min<size_t>(out_size, strnlen(port->service_tag, 7)));
      LmLeaveLock(port);
    }
  }
  return status;
}

// Goes the same way as the service tag query, but a network port is asked over SNMP instead of
// PJL. Over PJL a code of 0 means that no reply has come yet; over SNMP the call's success
// decides, so 0 can be an answer.
LONG LmQueryDisplayLanguage(LmPortContext* port, BYTE* out, DWORD out_size) {
  LmEnterLock(port);
  port->display_language = 0;
  LmLeaveLock(port);
  LONG status = kLmQueryNoAnswer;
  bool held = false;
  if (BeginQuery(port, &status, &held)) {
    if ((port->port_kind & kLmPortNetwork) != 0) {
      LONG language = 0;
      char* address = LmGetPortAddress(port->port_name);
      status = address != nullptr && LmSnmpGetConsoleLanguage(address, &language)
                   ? kLmQueryAnswered
                   : kLmQueryNotNow;
      LmFreeA(address);
      if (status == kLmQueryAnswered) {
        LmEnterLock(port);
        port->display_language = static_cast<DWORD>(language);
        LmLeaveLock(port);
      }
    } else {
      status = AskOverPjl(port, "@PJL DINQUIRE LANG\r\n",
                          [port] { return port->display_language != 0; });
    }
  }
  LmGiveIo(port, held);
  LmSetPollWord(&port->display_language_status, status);
  if (out != nullptr) {
    std::memset(out, 0, out_size);
    // Only the low 16 bits of the code are written, and only when 2 bytes fit; the rest of the
    // buffer stays zero.
    if (status == kLmQueryAnswered && out_size >= 2) {
      LmEnterLock(port);
      const WORD code = static_cast<WORD>(port->display_language);
      LmLeaveLock(port);
      std::memcpy(out, &code, 2);
    }
  }
  return status;
}

// Counts the rows of PrinterBinConfig whose id is below 1000. The port's own value is used if
// there is one; only when the row exists without a value is the node's status manager asked. An
// unknown row, a failed allocation or a failed read gives 0.
DWORD LmCountInputTrays(LmPortContext* port, LmPrinterNode* node) {
  // The row's value is replaced under the port lock: a copy is counted.
  LmEnterLock(port);
  LmStatusItem* row = LmLookupStatusItem("PrinterBinConfig", port->status_items, port);
  if (row == nullptr) {
    LmLeaveLock(port);
    return 0;
  }
  DWORD size = row->data != nullptr ? LmStatusItemSize(row) : 0;
  BYTE* read = nullptr;
  if (row->data != nullptr && size >= 4 && size != 0xFFFFFFFF) {
    read = static_cast<BYTE*>(LmAlloc(size));
    if (read != nullptr) std::memcpy(read, row->data, size);
  }
  const bool had_value = row->data != nullptr;
  // The lock is left before the status manager is asked, so a slow answer from the library does
  // not block the port's other users.
  LmLeaveLock(port);
  BYTE* data = read;
  if (!had_value) {
    if (node == nullptr || node->manager == nullptr || node->api.GetPrinterStatusA == nullptr)
      return 0;
    read = LmReadManagerValue(&node->api, node->manager, "PrinterBinConfig", &size);
    data = read;
  }
  DWORD trays = 0;
  if (data != nullptr && size >= 4 && size != 0xFFFFFFFF) {
    DWORD count = 0;
    std::memcpy(&count, data, 4);
    // A row takes 12 bytes after the 4-byte count and must lie wholly inside the value, whatever
    // the count says. With count 3 and size 30, rows end at 16, 28 and 40, so only two are read.
    for (DWORD i = 0; i < count && 4 + 12 * (i + 1) <= size; ++i) {
      WORD id = 0;
      std::memcpy(&id, data + 4 + 12 * i, 2);
      if (id < 1000) ++trays;
    }
  }
  LmFree(read);
  return trays;
}

BOOL WINAPI LmGetPrinterDataFromPort(HANDLE handle, DWORD control_id, LPWSTR value_name, LPWSTR in,
                                     DWORD in_size, LPWSTR out, DWORD out_size, LPDWORD returned) {
  auto* port = static_cast<LmPortContext*>(handle);
  // Checked once here; the functions behind this entry write to *returned without testing it.
  if (port == nullptr || returned == nullptr) return Outcome(ERROR_INVALID_PARAMETER);
  // Control id 0 means that the request is told by value_name; any other id goes to ControlCode,
  // which passes the name on unread.
  if (control_id != 0) {
    return ControlCode(port, control_id, value_name, in, in_size, out, out_size, returned);
  }
  if (value_name == nullptr) return Outcome(ERROR_INVALID_PARAMETER);
  return Command(port, value_name, out, out_size, returned);
}
