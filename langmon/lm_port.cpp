// Port contexts and port I/O: OpenPortEx, ClosePort and ReadPort, WritePort
// and EndDocPort on ports where the monitor adds no job framing, the calls
// into the port monitor below, and the writers.
#include "lm_port.h"

#include "lm_pjlreply.h"

#include "lm_jobstat.h"
#include "lm_jobwrap.h"
#include "lm_probe.h"
#include "lm_publish.h"

#include <platform/ascii.h>
#include <cstring>
#include <new>
#include <string>

namespace {

// Milliseconds, like the other waits here. LmReadPort waits this long for the I/O mutex and then
// reads without it.
constexpr DWORD kIoMutexWait = 30000;
// The longest LmClosePort waits for queued jobs: two minutes, looked at once per kRetryPause.
constexpr DWORD kCloseGrace = 120000;
// WriteTrying pauses between tries and not before the first, so 50 tries sleep 49 seconds at most,
// on top of the time the write calls take themselves.
constexpr DWORD kRetryTries = 50;
constexpr DWORD kRetryPause = 1000;
constexpr DWORD kSerialPause = 100;
constexpr DWORD kFlowPause = 300;
// The most LmWriteFlowControlled offers in one call, and the stretch of a write that RecordTail
// looks at.
constexpr DWORD kWriteChunk = 4096;

size_t WideLength(const WCHAR* text) {
  size_t n = 0;
  while (text[n] != 0) {
    ++n;
  }
  return n;
}

// Only the name is raised to capitals, so the prefix must be given in capitals: "tcpmon.dll"
// matches u"TCPMON.DLL". A name shorter than the prefix fails at its closing zero and is not read
// beyond it.
bool StartsWith(const WCHAR* name, const char16_t* prefix) {
  for (; *prefix != 0; ++name, ++prefix) {
    if (*name == 0 || plat::AsciiUpper(*name) != *prefix) {
      return false;
    }
  }
  return true;
}

bool IsSerial(const LmPortContext* port) { return (port->port_kind & kLmPortSerial) != 0; }
// Goes by the name, since LmClassifyPort gives USB ports the same parallel kind as LPT ports and
// port_kind cannot tell them apart.
bool IsUsb(const LmPortContext* port) { return LmIsUsbPortName(port->port_name); }

// The port monitor's time-out entry is optional and its result is not looked at. The call may
// change the last error, so callers that still need it save it first.
void SetTimeouts(LmPortContext* port, COMMTIMEOUTS timeouts) {
  if (port->port_monitor.pfnSetPortTimeOuts != nullptr) {
    port->port_monitor.pfnSetPortTimeOuts(port->port_handle, &timeouts, 0);
  }
}

}  // namespace

// Turns level 1 or 2 into a level 2 record with its texts behind it in one block, so a single
// LmFree releases everything and nothing points into the caller's memory. Any other level, a null
// record or a failed allocation gives null. From level 1 the two extra fields stay zero.
BYTE* LmCopyDocInfo(DWORD level, const BYTE* info) {
  if (info == nullptr || (level != 1 && level != 2)) {
    return nullptr;
  }
  DOC_INFO_2W given{};
  if (level == 1) {
    const auto* one = reinterpret_cast<const DOC_INFO_1W*>(info);
    given.pDocName = one->pDocName;
    given.pOutputFile = one->pOutputFile;
    given.pDatatype = one->pDatatype;
  } else {
    given = *reinterpret_cast<const DOC_INFO_2W*>(info);
  }
  LPWSTR texts[3] = {given.pDocName, given.pOutputFile, given.pDatatype};
  // Each text counts with its closing zero, two bytes a character: the name "Ab" and the datatype
  // "RAW" with no output file add 6 + 8 bytes to the record.
  size_t total = sizeof(DOC_INFO_2W);
  for (LPWSTR text : texts) {
    total += text == nullptr ? 0 : (WideLength(text) + 1) * sizeof(WCHAR);
  }
  auto* block = static_cast<BYTE*>(LmAlloc(total));
  if (block == nullptr) {
    return nullptr;
  }
  auto* copy = reinterpret_cast<DOC_INFO_2W*>(block);
  *copy = given;
  auto* out = reinterpret_cast<WCHAR*>(block + sizeof(DOC_INFO_2W));
  // The same order as texts, so index i names one field in both. A null text is skipped and its
  // field keeps the null copied from given.
  LPWSTR* fields[3] = {&copy->pDocName, &copy->pOutputFile, &copy->pDatatype};
  for (int i = 0; i < 3; ++i) {
    if (texts[i] == nullptr) {
      continue;
    }
    size_t n = WideLength(texts[i]) + 1;
    std::memcpy(out, texts[i], n * sizeof(WCHAR));
    *fields[i] = out;
    out += n;
  }
  // Level 1 readers see the first three fields of the same layout.
  return block;
}

// By the meaning of COMMTIMEOUTS a read ends after a gap of 10 ms between bytes or after 100 ms in
// all, and writes have no time-out.
void LmSetPortTimeouts(LmPortContext* port) { SetTimeouts(port, {10, 0, 100, 0, 0}); }

// Under ThreadSanitizer the I/O mutex is announced as a lock, so that the
// order the monitor takes its locks in (the I/O mutex before the port's
// critical section, the global one before a port's) is checked as well.
#if defined(__SANITIZE_THREAD__)
extern "C" {
void __tsan_mutex_pre_lock(void* addr, unsigned flags);
void __tsan_mutex_post_lock(void* addr, unsigned flags, int recursion);
int __tsan_mutex_pre_unlock(void* addr, unsigned flags);
void __tsan_mutex_post_unlock(void* addr, unsigned flags);
}
// These two must equal the try-lock bits of ThreadSanitizer's own interface. A wait that may time
// out is announced as a try-lock, and a failed one passes both bits: 16 + 32 = 48.
constexpr unsigned kTsanTryLock = 1 << 4;
constexpr unsigned kTsanTryLockFailed = 1 << 5;
#endif

// True when the calling thread now owns the mutex. An abandoned mutex counts as held, because
// Windows passes ownership on in that case too and it must be released like any other. Redirected
// ports never take it. The answer belongs in LmGiveIo, on the same thread.
bool LmTakeIo(LmPortContext* port, DWORD wait) {
  if ((port->port_kind & kLmPortRedirected) != 0) return false;
#if defined(__SANITIZE_THREAD__)
  __tsan_mutex_pre_lock(port->io_mutex, kTsanTryLock);
#endif
  const DWORD result = WaitForSingleObject(port->io_mutex, wait);
  const bool held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
#if defined(__SANITIZE_THREAD__)
  __tsan_mutex_post_lock(port->io_mutex, held ? kTsanTryLock : kTsanTryLock | kTsanTryLockFailed,
                         0);
#endif
  return held;
}

// Waits for the I/O mutex or the wake event, whichever comes first. WAIT_OBJECT_0 means the mutex
// is held, WAIT_OBJECT_0 + 1 that the port was woken without it, and WAIT_OBJECT_0 + 2, which a
// wait on two handles cannot give, marks a redirected port that did not wait at all.
DWORD LmTakeIoOrWake(LmPortContext* port, DWORD wait) {
  if ((port->port_kind & kLmPortRedirected) != 0) return WAIT_OBJECT_0 + 2;
#if defined(__SANITIZE_THREAD__)
  __tsan_mutex_pre_lock(port->io_mutex, kTsanTryLock);
#endif
  // The mutex stands first because the lowest index wins when both are signalled. The wake event
  // resets itself only when it is the one that ends the wait, so a wake that comes together with
  // the mutex stays set for the next wait.
  HANDLE waits[2] = {port->io_mutex, port->wake_event};
  const DWORD result = WaitForMultipleObjects(2, waits, FALSE, wait);
  const bool held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
#if defined(__SANITIZE_THREAD__)
  __tsan_mutex_post_lock(port->io_mutex, held ? kTsanTryLock : kTsanTryLock | kTsanTryLockFailed,
                         0);
#endif
  return held ? WAIT_OBJECT_0 : result;
}

// Takes the answer of LmTakeIo, so callers can run one path whether or not they got the mutex.
// Releasing a mutex the thread does not own would fail.
void LmGiveIo(LmPortContext* port, bool held) {
  if (!held) return;
#if defined(__SANITIZE_THREAD__)
  __tsan_mutex_pre_unlock(port->io_mutex, 0);
#endif
  ReleaseMutex(port->io_mutex);
#if defined(__SANITIZE_THREAD__)
  __tsan_mutex_post_unlock(port->io_mutex, 0);
#endif
}

// A look at one moment: the queue may change as soon as the lock is left. The cast is there only
// because the lock functions take a context that is not const.
bool LmJobsQueued(const LmPortContext* port) {
  auto* context = const_cast<LmPortContext*>(port);
  LmEnterLock(context);
  const bool queued = port->job_queue_head != nullptr;
  LmLeaveLock(context);
  return queued;
}

// Flags are changed from several threads, and not all under one lock. The atomic OR and AND keep a
// bit that another thread sets at the same moment, which a plain read, change and write could
// lose.
void LmSetFlags(LmPortContext* port, DWORD bits) {
  __atomic_fetch_or(&port->state_flags, static_cast<LONG>(bits), __ATOMIC_SEQ_CST);
}
void LmClearFlags(LmPortContext* port, DWORD bits) {
  __atomic_fetch_and(&port->state_flags, static_cast<LONG>(~bits), __ATOMIC_SEQ_CST);
}
// True only when all the bits asked for are set: asking for two of which one is set gives false.
bool LmHasFlags(const LmPortContext* port, DWORD bits) {
  return (static_cast<DWORD>(__atomic_load_n(&port->state_flags, __ATOMIC_SEQ_CST)) & bits) == bits;
}

LmModelMask LmDeviceMask(LmPortContext* port) {
  LmEnterLock(port);
  const LmModelMask mask = port->device_mask;
  LmLeaveLock(port);
  return mask;
}

// The copy is made under the port lock and used after it is left, so the calls into the port
// monitor and the spooler run without the lock. The caller frees it with LmFreeW.
WCHAR* LmCopyPrinterName(LmPortContext* port) {
  LmEnterLock(port);
  WCHAR* copy = LmStrDupW(port->printer_name);
  LmLeaveLock(port);
  return copy;
}

// ---- Port kinds ----

bool LmIsUsbPortName(const WCHAR* name) {
  // Accepts the numbers 1 to 128 with at least three characters after the prefix: "USB001" passes,
  // while "USB1" is too short and "USB000" and "USB129" are out of range. Reading stops at the
  // first character that is no digit, so "USB001:" passes as well.
  if (name == nullptr || !StartsWith(name, u"USB") || WideLength(name) < 6) {
    return false;
  }
  DWORD number = 0;
  const WCHAR* p = name + 3;
  if (*p < u'0' || *p > u'9') {
    return false;
  }
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    number = number * 10 + static_cast<DWORD>(*p - u'0');
    // Leaving here as soon as the number passes 128 also keeps a long row of digits from
    // overflowing it.
    if (number > 128) {
      return false;
    }
  }
  return number >= 1;
}

// One digit from 1 to 9 must follow the prefix; what comes after it is not looked at, so "LPT1:"
// and "lpt1" both pass and "LPT0" does not.
bool LmIsLptPortName(const WCHAR* name) {
  return name != nullptr && StartsWith(name, u"LPT") && name[3] >= u'1' && name[3] <= u'9';
}

bool LmIsComPortName(const WCHAR* name) {
  return name != nullptr && StartsWith(name, u"COM") && name[3] >= u'1' && name[3] <= u'9';
}

bool LmIsStandardTcpIpPort(const WCHAR* name) {
  if (name == nullptr) {
    return false;
  }
  // Before Vista the port is looked for among the registry keys of the Standard TCP/IP monitor,
  // from Vista on in the spooler's port list. Both compare the whole name exactly, capitals
  // included, and any failure on the way answers false.
  if (!LmIsVistaOrLater()) {
    char* ansi = LmWideToAnsi(name);
    if (ansi == nullptr) {
      return false;
    }
    HKEY ports = nullptr;
    bool found = false;
    if (RegOpenKeyExW(
            HKEY_LOCAL_MACHINE,
            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports", 0,
            KEY_READ, &ports) == ERROR_SUCCESS) {
      WCHAR sub[256];
      for (DWORD i = 0; !found; ++i) {
        // Set anew for each key, because RegEnumKeyExW replaces it with the length of the name it
        // found; a short name would otherwise leave too little room for the next one.
        DWORD chars = 256;
        if (RegEnumKeyExW(ports, i, sub, &chars, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
          break;
        }
        char* sub_ansi = LmWideToAnsi(sub);
        found = sub_ansi != nullptr && std::strcmp(sub_ansi, ansi) == 0;
        LmFreeA(sub_ansi);
      }
      RegCloseKey(ports);
    }
    LmFreeA(ansi);
    return found;
  }
  DWORD needed = 0;
  DWORD count = 0;
  // This first call has no buffer and serves only to learn the size needed; zero bytes mean there
  // is no port to list.
  EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0) {
    return false;
  }
  auto* buffer = static_cast<BYTE*>(LmAlloc(needed));
  if (buffer == nullptr) {
    return false;
  }
  bool found = false;
  // A port added since the first call can make the buffer too small. The call then fails and the
  // answer stays false.
  if (EnumPortsW(nullptr, 2, buffer, needed, &needed, &count)) {
    const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer);
    for (DWORD i = 0; i < count && !found; ++i) {
      found = ports[i].pMonitorName != nullptr &&
              StartsWith(ports[i].pMonitorName, u"TCPMON.DLL") && ports[i].pPortName != nullptr &&
              std::u16string_view(ports[i].pPortName) == name;
    }
  }
  LmFree(buffer);
  return found;
}

// Bidirectional is the rule, and only a registry value can turn it off: a DWORD named like the
// port with its lowest bit set. 1 and 3 turn it off, 2 does not. A missing monitor record, key,
// function or value leaves it on.
bool LmIsLptBidiEnabled(const WCHAR* name) {
  MONITORINIT* init = LmMonitorInit();
  if (init != nullptr && init->pMonitorReg != nullptr) {
    const MONITORREG* reg = init->pMonitorReg;
    HANDLE key = nullptr;
    if (reg->fpOpenKey != nullptr && reg->fpOpenKey(init->hckRegistryRoot, u"", KEY_READ, &key,
                                                    init->hSpooler) == ERROR_SUCCESS) {
      DWORD value = 0;
      DWORD size = sizeof value;
      DWORD type = 0;
      LONG status = reg->fpQueryValue != nullptr
                        ? reg->fpQueryValue(key, name, &type, reinterpret_cast<BYTE*>(&value),
                                            &size, init->hSpooler)
                        : ERROR_FILE_NOT_FOUND;
      if (reg->fpCloseKey != nullptr) {
        reg->fpCloseKey(key, init->hSpooler);
      }
      // Type and size are checked before the bit, so a value of another type stored under the
      // port's name does not count.
      if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value &&
          (value & 1) != 0) {
        return false;
      }
    }
  }
  // The keyboard test for the PC-98 family is not part of this platform:
  // every other machine has a bidirectional parallel port.
  return true;
}

// The first match wins, so the order matters. The TCP/IP test comes first because it asks which
// monitor owns the port, whatever the port is called; a TCP/IP port named like an LPT or COM port
// is still a network port.
DWORD LmClassifyPort(const WCHAR* name) {
  if (name == nullptr) {
    return kLmPortOpen | kLmPortOther;
  }
  if (LmIsStandardTcpIpPort(name)) {
    return kLmPortOpen | kLmPortNetwork | kLmPortBidi;
  }
  if (LmIsUsbPortName(name)) {
    return kLmPortOpen | kLmPortParallel | kLmPortBidi;
  }
  if (LmIsLptPortName(name)) {
    // Only the four characters of the device name go to WNetGetConnectionW, so "LPT1:" is asked
    // for as "LPT1".
    WCHAR device[5] = {name[0], name[1], name[2], name[3], 0};
    WCHAR remote[260];
    DWORD size = 260;
    // An LPT port connected to a network share is marked redirected and loses its parallel and
    // bidirectional bits; LmTakeIo then refuses it.
    if (WNetGetConnectionW(device, remote, &size) == NO_ERROR) {
      return kLmPortOpen | kLmPortRedirected;
    }
    return kLmPortOpen | kLmPortParallel | (LmIsLptBidiEnabled(name) ? kLmPortBidi : 0);
  }
  if (LmIsComPortName(name)) {
    return kLmPortOpen | kLmPortSerial;
  }
  if (name[0] == u'\\' && name[1] == u'\\') {
    // Counts the backslashes after the leading two. A share such as \\server\share has one and is
    // redirected; \\server has none and \\server\share\more has two, and both end up as other
    // ports.
    int more = 0;
    for (const WCHAR* p = name + 2; *p != 0; ++p) {
      more += *p == u'\\' ? 1 : 0;
    }
    if (more == 1) {
      return kLmPortOpen | kLmPortRedirected;
    }
  }
  return kLmPortOpen | kLmPortOther;
}

// ---- Calls into the port monitor ----

BOOL LmStartDocUnderlying(LmPortContext* port, LPWSTR printer, DWORD job_id, DWORD level,
                          LPBYTE doc_info) {
  if (port->port_monitor.pfnStartDocPort == nullptr) {
    return LmFail(ERROR_INVALID_FUNCTION);
  }
  // A serial port gets 100 ms of rest before each document starts and, in LmEndDocUnderlying,
  // after each one ends.
  if (IsSerial(port)) {
    Sleep(kSerialPause);
  }
  BOOL ok = port->port_monitor.pfnStartDocPort(port->port_handle, printer, job_id, level, doc_info);
  if (IsUsb(port)) {
    DWORD error = GetLastError();
    // By the meaning of COMMTIMEOUTS a read now hands over what is there at once or waits up to 10
    // ms for a first byte, and a write may take ten seconds. This is set after every start on USB,
    // and the error of the start is saved around it for the caller.
    SetTimeouts(port, {0xFFFFFFFF, 0xFFFFFFFF, 10, 0, 10000});
    SetLastError(error);
  }
  return ok;
}

BOOL LmEndDocUnderlying(LmPortContext* port) {
  if (port->port_monitor.pfnEndDocPort == nullptr) {
    return LmFail(ERROR_INVALID_FUNCTION);
  }
  BOOL ok = port->port_monitor.pfnEndDocPort(port->port_handle);
  if (IsSerial(port)) {
    DWORD error = GetLastError();
    Sleep(kSerialPause);
    SetLastError(error);
  }
  return ok;
}

// Opens the document under the spooler job's own number and saved document record. The flag is set
// only on success; LmWritePort looks at it, so the first write opens the document and later ones
// find it open.
BOOL LmOpenJobDocument(LmPortContext* port) {
  WCHAR* printer = LmCopyPrinterName(port);
  const BOOL started =
      LmStartDocUnderlying(port, printer, port->job_id, port->doc_level, port->doc_info);
  LmFreeW(printer);
  if (!started) {
    return FALSE;
  }
  LmSetFlags(port, kLmOwnDocOpen);
  return TRUE;
}

// Opens a document for the monitor's own traffic, outside any spooler job. Each successful call
// needs its LmCloseOwnDocument.
BOOL LmOpenOwnDocument(LmPortContext* port) {
  WCHAR doc_name[] = u"TARVEX Doc";
  DOC_INFO_3W info{doc_name, nullptr, nullptr, 0};
  WCHAR* printer = LmCopyPrinterName(port);
  const BOOL started =
      LmStartDocUnderlying(port, printer, 0xFFFFFFFF, 3, reinterpret_cast<LPBYTE>(&info));
  LmFreeW(printer);
  if (!started) {
    return FALSE;
  }
  LmSetFlags(port, kLmOwnDocOpen);
  // USB ports keep the time-outs LmStartDocUnderlying has just given them; setting these as well
  // would undo those.
  if (!IsUsb(port)) {
    SetTimeouts(port, {10, 0, 100, 0, 0});
  }
  return TRUE;
}

// The flag goes even when the port monitor fails to end the document, so the next writer opens a
// new one instead of counting on this one.
void LmCloseOwnDocument(LmPortContext* port) {
  LmEndDocUnderlying(port);
  LmClearFlags(port, kLmOwnDocOpen);
}

BOOL LmReadUnderlying(LmPortContext* port, LPBYTE buffer, DWORD length, LPDWORD read) {
  if (port->port_monitor.pfnReadPort == nullptr) {
    return LmFail(ERROR_INVALID_FUNCTION);
  }
  *read = 0;
  BOOL ok = port->port_monitor.pfnReadPort(port->port_handle, buffer, length, read);
  // Some USB stacks fail a read that found nothing with ERROR_GEN_FAILURE.
  // That is no error, but neither did any byte arrive: the read answers
  // nothing, so that no stale buffer content is taken for a reply.
  if (!ok && LmIsXpOrLater() && IsUsb(port) && GetLastError() == ERROR_GEN_FAILURE && *read == 0) {
    // The last error is cleared as well, because LmReadPort hands it on to its caller next to the
    // result.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  return ok;
}

// TRUE does not mean that bytes moved: when flow control holds the data back, the answer is TRUE
// with *written at 0 and write_refused set. Callers must go by *written. The two error fields are
// reset here, so they speak of the latest write only.
BOOL LmWriteUnderlying(LmPortContext* port, const BYTE* data, DWORD length, LPDWORD written) {
  *written = 0;
  port->last_write_error = 0;
  port->write_refused = 0;
  const bool flow_control = (port->port_mode & 2) != 0;
  if (flow_control) {
    const DWORD threshold = LmCurrentNodeBound(port) ? 2 : 5;
    const DWORD unit_bytes = static_cast<DWORD>(port->buffer_unit) * 1024;
    // Free space in whole units: with a buffer_unit of 4 a unit is 4096 bytes, and 20000 free
    // bytes make 4 units, below the threshold of 5. A unit size of zero counts as no space, which
    // avoids the division and leads to a probe.
    const DWORD free_space = unit_bytes == 0 ? 0 : port->device_free_bytes / unit_bytes;
    if (free_space < threshold || port->free_units < threshold) {
      port->device_accepting = 0;
      Sleep(kFlowPause);
      // The stored figures may be old, so the device is asked before data is held back. After the
      // probe free_units alone decides; if it is still too low nothing is sent, and
      // device_accepting stays 0.
      LmProbeDevice(port);
      if (port->free_units < threshold) {
        port->write_refused = 1;
        return TRUE;
      }
      port->device_accepting = 1;
    }
  }
  if (port->port_monitor.pfnWritePort == nullptr) {
    return LmFail(ERROR_INVALID_FUNCTION);
  }
  // The port monitor takes the bytes as they are; nothing here writes into
  // the caller's buffer.
  BOOL ok =
      port->port_monitor.pfnWritePort(port->port_handle, const_cast<BYTE*>(data), length, written);
  // Taken right after the call, before the functions below can change it, and put back at the end
  // for callers that read GetLastError.
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!ok && IsUsb(port)) {
    port->write_refused = 1;
    port->last_write_error = static_cast<LONG>(error);
  }
  if (flow_control && LmHasFlags(port, kLmJobActive)) {
    if (*written > 0 || error == ERROR_TIMEOUT) {
      port->device_accepting = 1;
    }
    if (!LmCurrentNodeBound(port)) {
      // Stops at zero, as the count is unsigned: 1000 free bytes less 4096 written would otherwise
      // wrap to a huge number and look like plenty of room.
      port->device_free_bytes =
          *written >= port->device_free_bytes ? 0 : port->device_free_bytes - *written;
    }
  }
  SetLastError(error);
  return ok;
}

namespace {

// Keeps the last kLmTailBytes of the data's first 4096 bytes, or all of them if there are fewer.
// The closing zero goes behind them, so port->tail needs room for kLmTailBytes + 1. A length of
// zero leaves an empty tail.
void RecordTail(LmPortContext* port, const BYTE* data, DWORD length) {
  DWORD first = length < kWriteChunk ? length : kWriteChunk;
  DWORD count = first < kLmTailBytes ? first : kLmTailBytes;
  std::memcpy(port->tail, data + (first - count), count);
  port->tail[count] = 0;
  port->tail_length = count;
}

}  // namespace

// Turns most failures into TRUE, so the caller must read *written to learn how far it got and
// offer the rest again. FALSE is kept for the cases where offering again is pointless, and then
// the recorded tail stays as it was.
BOOL LmWriteRecordingTail(LmPortContext* port, const BYTE* data, DWORD length, LPDWORD written) {
  BOOL ok = LmWriteUnderlying(port, data, length, written);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (error == ERROR_TIMEOUT || error == WSAECONNRESET) {
    port->last_write_error = static_cast<LONG>(error);
  }
  // A network port's monitor has waited out its whole write time-out
  // before it answers ERROR_TIMEOUT: the printer has stalled, and offering
  // the data again would only wait again, for ever.
  const bool stalled =
      error == ERROR_TIMEOUT && *written == 0 && (port->port_kind & kLmPortNetwork) != 0;
  // A time-out after part of the data has moved is not a stall: the printer still takes bytes, and
  // the caller may go on with the rest.
  if (!ok && (error == WSAECONNRESET || error == ERROR_PRINT_CANCELLED || stalled)) {
    SetLastError(error);
    return FALSE;
  }
  RecordTail(port, data, length);
  return TRUE;
}

// Offers at most 4096 bytes and answers TRUE whatever happens, so *written alone tells the
// progress. Of 10000 bytes a first call moves 4096 at best, and the caller comes back for the
// others.
BOOL LmWriteFlowControlled(LmPortContext* port, const BYTE* data, DWORD length, LPDWORD written) {
  DWORD offered = length < kWriteChunk ? length : kWriteChunk;
  BOOL ok = LmWriteUnderlying(port, data, offered, written);
  if (!ok && GetLastError() == ERROR_TIMEOUT) {
    port->last_write_error = ERROR_TIMEOUT;
  }
  RecordTail(port, data, offered);
  port->device_free_bytes =
      *written >= port->device_free_bytes ? 0 : port->device_free_bytes - *written;
  return TRUE;
}

namespace {

// Writes with up to 50 tries a second apart until some bytes move. Answers
// the count moved; *failed_call tells whether the last try's call failed,
// *error its error.
DWORD WriteTrying(LmPortContext* port, const BYTE* data, DWORD length, bool* failed_call,
                  DWORD* error) {
  for (DWORD attempt = 0; attempt < kRetryTries; ++attempt) {
    if (attempt != 0) {
      Sleep(kRetryPause);
    }
    DWORD moved = 0;
    BOOL ok = LmWriteUnderlying(port, data, length, &moved);
    *failed_call = !ok;
    *error = ok ? ERROR_SUCCESS : GetLastError();
    if (moved > 0) {
      if (moved == 1) {
        port->stall_tick = GetTickCount();
      }
      return moved;
    }
    if (!ok && IsUsb(port)) {
      return 0;  // a USB port that refuses is not asked again
    }
    // Nor a network port that gave the printer up (its time-out) or lost
    // its connection: asking again would only fail again.
    if (!ok && (port->port_kind & kLmPortNetwork) != 0 &&
        (*error == ERROR_TIMEOUT || *error == WSAECONNRESET)) {
      return 0;
    }
  }
  // Fifty tries have moved nothing. *failed_call and *error describe the last one; they read false
  // and ERROR_SUCCESS if flow control held the data back, since LmWriteUnderlying does not call
  // that a failure.
  return 0;
}

}  // namespace

// Sends what earlier calls left in pending_buffer first and then the new data, so the printer gets
// the bytes in order. Null data or a zero length only flushes the pending bytes. *written counts
// new bytes alone. With keep_rest, data that could not go is queued even though the answer is
// FALSE, so the caller must not offer it again.
BOOL LmWriteWithRetry(LmPortContext* port, const BYTE* data, DWORD length, LPDWORD written,
                      bool keep_rest, bool require_own_device) {
  *written = 0;
  if (require_own_device &&
      ((port->port_kind & kLmPortBidi) == 0 || !LmHasFlags(port, kLmOwnModelDevice))) {
    return FALSE;
  }
  bool opened_here = false;
  // Uses a document that is already open and leaves it open; only one opened here is closed at the
  // end.
  if (!LmHasFlags(port, kLmOwnDocOpen)) {
    if (!LmOpenOwnDocument(port)) {
      return FALSE;
    }
    opened_here = true;
  }
  BOOL result = TRUE;
  DWORD kept_error = ERROR_SUCCESS;
  bool pending_left = false;
  // While pending bytes remain, new data is not tried, or it would overtake them. If 200 of 500
  // pending bytes move, 300 stay, the new data joins behind them when keep_rest is set, and the
  // call answers FALSE.
  if (port->pending_buffer != nullptr && port->pending_length != 0) {
    bool failed_call = false;
    DWORD moved =
        WriteTrying(port, port->pending_buffer, port->pending_length, &failed_call, &kept_error);
    if (moved == 0) {
      result = FALSE;
      pending_left = true;
    } else if (moved >= port->pending_length) {
      LmFree(port->pending_buffer);
      port->pending_buffer = nullptr;
      port->pending_length = 0;
    } else {
      LmTrimBuffer(&port->pending_buffer, &port->pending_length, moved);
      result = FALSE;
      pending_left = true;
    }
    if (pending_left && keep_rest && data != nullptr && length != 0) {
      LmAppendBuffer(&port->pending_buffer, &port->pending_length, data, length);
    }
  }
  if (!pending_left && data != nullptr && length != 0) {
    bool failed_call = false;
    DWORD moved = WriteTrying(port, data, length, &failed_call, &kept_error);
    if (moved > 0) {
      // Once part of the data is out, the rest is queued whatever keep_rest says, as the printer
      // needs it to follow. Of 1000 bytes with 600 moved, 400 become pending, *written is 600 and
      // the answer is TRUE.
      if (moved < length) {
        LmAppendBuffer(&port->pending_buffer, &port->pending_length, data + moved, length - moved);
      }
      *written = moved;
      result = TRUE;
      kept_error = ERROR_SUCCESS;
    } else {
      result = FALSE;
      if (keep_rest) {
        LmAppendBuffer(&port->pending_buffer, &port->pending_length, data, length);
      }
    }
  }
  if (opened_here) {
    LmCloseOwnDocument(port);
  }
  if (result && (port->port_mode & 2) != 0) {
    port->device_free_bytes =
        *written >= port->device_free_bytes ? 0 : port->device_free_bytes - *written;
  }
  // Set last, because closing the document above may have changed the last error.
  SetLastError(kept_error);
  return result;
}

// ---- Context life ----

LmPortContext* LmCreatePortContext(const WCHAR* port_name, const WCHAR* printer_name) {
  // The port's name lies behind the record in the same block, so port_name is never freed by
  // itself. Fields not set here, such as thread_count and pending_buffer, are read later as zero,
  // so LmAlloc has to hand out zeroed memory.
  const size_t name_bytes = (WideLength(port_name) + 1) * sizeof(WCHAR);
  const size_t record = sizeof(LmPortContext) + name_bytes;
  void* block = LmAlloc(record);
  if (block == nullptr) {
    return nullptr;
  }
  auto* port = static_cast<LmPortContext*>(block);
  port->signature = kLmPortSignature;
  port->record_size = static_cast<DWORD>(record);
  port->port_name = reinterpret_cast<WCHAR*>(static_cast<BYTE*>(block) + sizeof(LmPortContext));
  std::memcpy(port->port_name, port_name, name_bytes);
  port->printer_name = LmStrDupW(printer_name);
  port->io_mutex = CreateMutexW(nullptr, FALSE, nullptr);
  // Closing and poll-ended are manual-reset events: once set they stay set, so every thread that
  // watches the closing event sees it. The wake event resets itself and wakes one waiter per
  // signal.
  port->closing_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  port->poll_ended_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The polling thread's wake event lives as long as the context, so that
  // nobody signals a handle the ending thread has just closed.
  port->wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  port->port_lock = static_cast<CRITICAL_SECTION*>(LmAlloc(sizeof(CRITICAL_SECTION)));
  if (port->port_lock != nullptr) {
    InitializeCriticalSection(port->port_lock);
  }
  port->stall_tick = 0xFFFFFFFF;
  port->status_items = LmCopyStatusTable();
  port->reply_parser = LmCreatePjlParser();
  // One check for all the parts. A missing printer name is an error only if one was given, since a
  // port may be opened without a printer.
  if (port->reply_parser == nullptr || (printer_name != nullptr && port->printer_name == nullptr) ||
      port->io_mutex == nullptr || port->closing_event == nullptr ||
      port->poll_ended_event == nullptr || port->wake_event == nullptr ||
      port->port_lock == nullptr || port->status_items == nullptr) {
    LmFreePortContext(port);
    return nullptr;
  }
  // The error and display items start from "nothing known".
  LmSetPrinterStatus(port, 0, 0, 0, false);
  LmResetErrorItems(port, true);
  LmClearJobStatus(port);
  LmResetDisplayItems(port, true);
  return port;
}

namespace {

// Walks the links rather than the contexts, so the first entry needs no special case. A context
// that was never listed is simply not found, which happens when LmCreatePortContext gives up half
// way. The callers that free a listed port hold the global lock.
void Unlink(LmPortContext* port) {
  LmPortContext** link = &LmState().ports;
  while (*link != nullptr && *link != port) {
    link = &(*link)->next;
  }
  if (*link == port) {
    *link = port->next;
  }
  port->next = nullptr;
}

// Ends every thread of the context: they watch the closing event, and are
// waited for until they have returned, so none can touch the context after.
void JoinPortThreads(LmPortContext* port) {
  LmClearFlags(port, kLmPollRequested);
  if (port->wake_event != nullptr) {
    SetEvent(port->wake_event);
  }
  if (port->closing_event != nullptr) {
    SetEvent(port->closing_event);
  }
  // No thread starts once the port is closing; the list is taken under
  // the port lock and waited for outside it (the threads take the lock).
  LmSetFlags(port, kLmClosing);
  HANDLE threads[kLmMaxPortThreads];
  // The list is copied and emptied in one step, so each handle is waited for and closed once.
  // LmClosePort joins first and LmFreePortContext joins again; the second pass finds no threads. A
  // port's own thread must not call this, as it would wait for itself for ever.
  LmEnterLock(port);
  const DWORD count = port->thread_count;
  std::memcpy(threads, port->threads, sizeof(HANDLE) * count);
  port->thread_count = 0;
  LmLeaveLock(port);
  for (DWORD i = 0; i < count; ++i) {
    WaitForSingleObject(threads[i], INFINITE);
    CloseHandle(threads[i]);
  }
}

}  // namespace

void LmFreePortContext(LmPortContext* port) {
  if (port == nullptr) {
    return;
  }
  // Off the list first, so no lookup finds the context any more, then the threads joined, and only
  // then the data they work on. The port lock goes near the end because the join still takes it.
  Unlink(port);
  JoinPortThreads(port);
  LmClearJobInfoHistory(port);
  LmFree(port->job_info_history);
  LmFreeStatusTable(port->status_items);
  LmEmptyJobQueue(port);
  LmFreePrinterNodes(port);
  LmFreeW(port->printer_name);
  LmFree(port->doc_info);
  LmFree(port->pending_buffer);
  LmFreeA(port->carried_reply);
  LmFreePjlParser(port->reply_parser);
  for (HANDLE handle :
       {port->io_mutex, port->wake_event, port->closing_event, port->poll_ended_event}) {
    if (handle != nullptr) {
      CloseHandle(handle);
    }
  }
  if (port->port_lock != nullptr) {
    DeleteCriticalSection(port->port_lock);
    LmFree(port->port_lock);
  }
  // Takes the port's name with it, which lies in the same block.
  LmFree(port);
}

// Only compares addresses and never looks into the handle, so one that was closed before gives
// null instead of a read of freed memory. LmClosePort holds the global lock during the walk.
LmPortContext* LmContextOf(HANDLE handle) {
  for (LmPortContext* port = LmState().ports; port != nullptr; port = port->next) {
    if (port == handle) {
      return port;
    }
  }
  return nullptr;
}

BOOL LmStartPortThread(LmPortContext* port, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                       DWORD* thread_id) {
  if (port == nullptr || routine == nullptr) {
    return LmFail(ERROR_INVALID_PARAMETER);
  }
  LmEnterLock(port);
  // Checked under the lock that JoinPortThreads takes to copy the list, after it has set the flag.
  // A new thread is therefore either in that copy and waited for, or not started at all.
  if (LmHasFlags(port, kLmClosing)) {
    LmLeaveLock(port);
    return LmFail(ERROR_INVALID_PARAMETER);
  }
  // Threads that have ended make room.
  DWORD kept = 0;
  // A wait of zero only asks whether a thread has ended. Running ones move up over the gaps: of A
  // ended, B running and C ended only B stays, at index 0, and two places are free.
  for (DWORD i = 0; i < port->thread_count; ++i) {
    if (WaitForSingleObject(port->threads[i], 0) == WAIT_OBJECT_0) {
      CloseHandle(port->threads[i]);
    } else {
      port->threads[kept++] = port->threads[i];
    }
  }
  port->thread_count = kept;
  BOOL ok = FALSE;
  if (port->thread_count < kLmMaxPortThreads) {
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, routine, parameter, 0, &id);
    if (thread != nullptr) {
      port->threads[port->thread_count++] = thread;
      if (thread_id != nullptr) *thread_id = id;
      ok = TRUE;
    }
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  LmLeaveLock(port);
  return ok;
}

// ---- MONITOR2 entries ----

BOOL WINAPI LmOpenPortEx(HANDLE, HANDLE monitor_port, LPWSTR port_name, LPWSTR printer_name,
                         PHANDLE handle, MONITOR2* port_monitor) {
  if (port_name == nullptr || handle == nullptr || port_monitor == nullptr ||
      port_monitor->pfnOpenPort == nullptr) {
    return LmFail(ERROR_INVALID_PARAMETER);
  }
  if (std::u16string_view(port_name) == u"NExx:") {
    return LmFail(ERROR_INVALID_PRINT_MONITOR);
  }
  // The global lock is held from the search to the end of the opening, so two calls for one name
  // cannot both find it free; the later one gets ERROR_BUSY.
  LmEnterLock(nullptr);
  if (LmFindPortContext(port_name) != nullptr) {
    LmLeaveLock(nullptr);
    return LmFail(ERROR_BUSY);
  }
  LmPortContext* port = LmCreatePortContext(port_name, printer_name);
  if (port == nullptr) {
    LmLeaveLock(nullptr);
    return LmFail(ERROR_NOT_ENOUGH_MEMORY);
  }
  LmPortContext** tail = &LmState().ports;
  while (*tail != nullptr) {
    tail = &(*tail)->next;
  }
  *tail = port;
  if (!port_monitor->pfnOpenPort(monitor_port, port_name, &port->port_handle)) {
    // Saved before the context is freed, which would otherwise overwrite the port monitor's
    // reason. *handle is set only further down, so a failed open leaves it alone.
    DWORD error = GetLastError();
    LmFreePortContext(port);
    LmLeaveLock(nullptr);
    return LmFail(error);
  }
  *handle = port;
  // Copies no more than the port monitor says it has filled, and no more than this side knows.
  // Entries beyond a smaller cbSize stay null, which the checks before each call rely on. A cbSize
  // of zero is taken as the full size.
  std::memcpy(&port->port_monitor, port_monitor,
              port_monitor->cbSize != 0 && port_monitor->cbSize < sizeof(MONITOR2)
                  ? port_monitor->cbSize
                  : sizeof(MONITOR2));
  port->port_monitor.cbSize = sizeof(MONITOR2);
  port->port_kind = LmClassifyPort(port_name);
  LmUpdatePrinterExtStatus(port);
  LmSetPrinterStatusOpen(port, true);
  LmLeaveLock(nullptr);
  return TRUE;
}

BOOL WINAPI LmStartDocPort(HANDLE handle, LPWSTR printer_name, DWORD job_id, DWORD level,
                           LPBYTE doc_info) {
  return LmStartDocWrapped(static_cast<LmPortContext*>(handle), printer_name, job_id, level,
                           doc_info);
}

BOOL WINAPI LmWritePort(HANDLE handle, LPBYTE data, DWORD length, LPDWORD written) {
  LmPortContext* port = static_cast<LmPortContext*>(handle);
  if (port == nullptr || written == nullptr) {
    return LmFail(ERROR_INVALID_PARAMETER);
  }
  *written = 0;
  if (LmIsWrappedPort(port)) {
    return LmWriteWrapped(port, data, length, written);
  }
  // On a port without job framing the document opens with the first write and not in
  // LmStartDocPort; later writes find the flag set.
  if (!LmHasFlags(port, kLmOwnDocOpen) && !LmOpenJobDocument(port)) {
    return FALSE;
  }
  BOOL ok = LmWriteUnderlying(port, data, length, written);
  if ((port->port_mode & 2) != 0 && LmHasFlags(port, kLmJobActive)) {
    port->device_accepting = 1;
  }
  return ok;
}

BOOL WINAPI LmEndDocPort(HANDLE handle) {
  LmPortContext* port = static_cast<LmPortContext*>(handle);
  if (port == nullptr) {
    return LmFail(ERROR_INVALID_PARAMETER);
  }
  if (LmIsWrappedPort(port)) {
    return LmEndDocWrapped(port);
  }
  // The flag works once: this end is answered without touching the port, and the next one is
  // handled in full.
  if (LmHasFlags(port, kLmSkipNextEndDoc)) {
    LmClearFlags(port, kLmSkipNextEndDoc);
    return TRUE;
  }
  BOOL closed = FALSE;
  // A job that wrote nothing has no open document yet. It is opened and ended at once in the other
  // branch, so the port monitor still sees the job.
  if (LmHasFlags(port, kLmOwnDocOpen)) {
    closed = LmEndDocUnderlying(port);
    LmClearFlags(port, kLmOwnDocOpen);
  } else if (LmOpenJobDocument(port)) {
    closed = LmEndDocUnderlying(port);
    LmClearFlags(port, kLmOwnDocOpen);
  }
  // Saved before the spooler calls below. The steps that follow run whether or not the document
  // could be ended, so the next job does not inherit flow control, flags or the document record of
  // this one.
  const DWORD error = closed ? ERROR_SUCCESS : GetLastError();
  LmClearFlags(port, kLmJobActive);
  port->port_mode &= ~2;
  // A document the port monitor could not end (the printer never confirmed
  // it) is no printed job: the spooler hears of the failure instead.
  HANDLE printer = nullptr;
  WCHAR* printer_name = closed ? LmCopyPrinterName(port) : nullptr;
  if (printer_name != nullptr && OpenPrinterW(printer_name, &printer, nullptr)) {
    SetJobW(printer, port->job_id, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
    ClosePrinter(printer);
  }
  LmFreeW(printer_name);
  LmSetPollWord(&port->busy_with_job, 0);
  // A probe on another thread reads it under the port lock.
  LmEnterLock(port);
  port->job_ended = 1;
  LmLeaveLock(port);
  LmFree(port->doc_info);
  port->doc_info = nullptr;
  port->doc_level = 0;
  return closed ? TRUE : LmFail(error);
}

BOOL WINAPI LmReadPort(HANDLE handle, LPBYTE buffer, DWORD length, LPDWORD read) {
  LmPortContext* port = static_cast<LmPortContext*>(handle);
  if (port == nullptr || read == nullptr) {
    return LmFail(ERROR_INVALID_PARAMETER);
  }
  *read = 0;
  // A time-out goes on without the mutex.
  const bool holds_mutex = LmTakeIo(port, kIoMutexWait);
  if (!LmOpenOwnDocument(port)) {
    LmGiveIo(port, holds_mutex);
    return LmFail(ERROR_BUSY);
  }
  BOOL ok = LmReadUnderlying(port, buffer, length, read);
  // Kept across the closing of the document and the release of the mutex, both of which may change
  // it.
  DWORD error = GetLastError();
  LmCloseOwnDocument(port);
  LmGiveIo(port, holds_mutex);
  SetLastError(error);
  return ok;
}

BOOL WINAPI LmClosePort(HANDLE handle) {
  if (handle == nullptr) {
    return LmFail(ERROR_INVALID_PARAMETER);
  }
  LmEnterLock(nullptr);
  LmPortContext* port = LmContextOf(handle);
  // The global lock is left before the long wait, so other ports can be opened and closed
  // meanwhile. A handle that is not on the list, such as one already closed, answers TRUE and
  // touches nothing.
  LmLeaveLock(nullptr);
  if (port == nullptr) {
    return TRUE;
  }
  // Set before the wait for queued jobs, so LmStartPortThread already refuses new threads during
  // it.
  LmSetFlags(port, kLmClosing);
  // The difference of two unsigned ticks stays right when the counter wraps: from 0xFFFFFF00 to
  // 0x100 is 0x200, or 512 ms.
  const DWORD began = GetTickCount();
  // Jobs the spooler has deleted (a user or program gave them up) are
  // reported to nobody: the port does not wait for them.
  while (LmJobsQueued(port) && LmQueuedJobsHeld(port) && GetTickCount() - began < kCloseGrace) {
    Sleep(kRetryPause);
  }
  // Polling and watcher threads end and are joined here, before anything
  // they could touch goes.
  JoinPortThreads(port);
  LmEnterLock(port);
  if (port->port_monitor.pfnClosePort != nullptr) {
    port->port_monitor.pfnClosePort(port->port_handle);
  }
  LmLeaveLock(port);
  LmSyncPrinterNodes(port);
  LmSetPrinterStatus(port, 0, kLmStatusPortClosed, 0, true);
  LmResetErrorItems(port, true);
  LmResetDisplayItems(port, true);
  // Clears the open bit with the rest of the port's kind before the extended status is worked out
  // again.
  port->port_kind = 0;
  LmUpdatePrinterExtStatus(port);
  // Taken again because freeing the context changes the list of ports. The threads were joined
  // before this, so no thread of the port is waited for under the global lock.
  LmEnterLock(nullptr);
  LmFreePortContext(port);
  LmLeaveLock(nullptr);
  return TRUE;
}
