// The job wrapper: StartDocPort for every port and WritePort and
// EndDocPort on bidirectional ports bound to the status manager, the PJL
// header and trailer, the sniffing of a job's first bytes, the job
// identifiers and the queue of jobs the printer has not reported done.
#include "lm_jobwrap.h"

#include "lm_poll.h"
#include "lm_reset.h"

#include "lm_jobstat.h"
#include "lm_port.h"
#include "lm_probe.h"
#include "lm_publish.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Milliseconds for one attempt on the I/O mutex. TakeIo gives up after a single wait unless its
// caller asked to wait until it is obtained, in which case it starts another 30 seconds.
constexpr DWORD kIoWait = 30000;
constexpr DWORD kSilentPause = 4000;
constexpr DWORD kSilentRest = 10000;
constexpr DWORD kWokePause = 2000;
// After a header write that moved exactly one byte, LmWriteWrapped skips the device probe for this
// long, so the retries go straight to the write.
constexpr DWORD kStallMemory = 20000;
constexpr DWORD kTimeoutPause = 1000;
constexpr DWORD kCancelPause = 1000;
constexpr DWORD kDrainPause = 4000;
// Bounds the cancel loop of LmEndDocWrapped. With kDrainPause at 4000 that is about 30 rounds
// before the job ends without the printer's confirmation.
constexpr DWORD kDrainLimit = 120000;
constexpr DWORD kFlushLimit = 60000;
// Includes the terminating null. The header and trailer builders return 0 rather than cut a text
// that does not fit.
constexpr DWORD kHeaderCapacity = 512;

bool IsNetwork(const LmPortContext* port) { return (port->port_kind & kLmPortNetwork) != 0; }
bool IsBidi(const LmPortContext* port) { return (port->port_kind & kLmPortBidi) != 0; }
bool IsRedirected(const LmPortContext* port) { return (port->port_kind & kLmPortRedirected) != 0; }
bool IsLocal(const LmPortContext* port) { return (port->port_kind & kLmPortParallel) != 0; }
bool IsUsb(const LmPortContext* port) { return LmIsUsbPortName(port->port_name); }
// Bit 2 of port_mode can come from the registry's mode or from LmNegotiateEcpMode, and
// LmEndDocWrapped clears it at the end of the job. It decides which write routine carries the
// job's data.
bool FlowControl(const LmPortContext* port) { return (port->port_mode & 2) != 0; }

// The I/O mutex, unless the port is redirected: true when it is held.
bool TakeIo(LmPortContext* port, bool until_obtained = false) {
  // False covers two cases, a redirected port that needs no mutex and a wait that ran out. A
  // caller that must not go on without the mutex has to test IsRedirected too, as LmWriteWrapped
  // does.
  if (IsRedirected(port)) return false;
  for (;;) {
    if (LmTakeIo(port, kIoWait)) return true;
    if (!until_obtained) return false;
  }
}

void GiveIo(LmPortContext* port, bool held) { LmGiveIo(port, held); }

// Cuts silently at kLmNameChars and always terminates, so dst must have room for kLmNameChars + 1
// bytes. Source and destination must not overlap.
void CopyName(char* dst, const char* src) {
  size_t n = strnlen(src, kLmNameChars);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

// "MyPortMode" of the status monitor: replaces the port mode when set.
void ReadPortMode(LmPortContext* port) {
  HKEY key = nullptr;
  DWORD mode = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\Status Monitor\\Printers", 0, KEY_READ,
                    &key) == ERROR_SUCCESS) {
    DWORD size = sizeof mode;
    DWORD type = 0;
    if (RegQueryValueExW(key, u"MyPortMode", nullptr, &type, reinterpret_cast<BYTE*>(&mode),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD) {
      // A failed query or a value of another type may have left bytes in mode. Back at 0 it counts
      // as not set, and the port keeps the mode it had.
      mode = 0;
    }
    RegCloseKey(key);
  }
  if (mode != 0) {
    port->port_mode = static_cast<LONG>(mode);
  } else if (port->port_mode == 0) {
    // A port with no mode yet gets 1, so port_mode is nonzero after this function while bit 2
    // stays clear.
    port->port_mode = 1;
  }
}

// "PrintingPriority" under the monitor's registry root: the spooler
// thread's priority while the job goes.
void ApplyPrintingPriority(LmPortContext* port) {
  MONITORINIT* init = LmMonitorInit();
  if (init == nullptr || init->pMonitorReg == nullptr) return;
  const MONITORREG* reg = init->pMonitorReg;
  HANDLE key = nullptr;
  if (reg->fpOpenKey == nullptr ||
      reg->fpOpenKey(init->hckRegistryRoot, u"", KEY_READ, &key, init->hSpooler) != ERROR_SUCCESS) {
    return;
  }
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  LONG status = reg->fpQueryValue != nullptr
                    ? reg->fpQueryValue(key, u"PrintingPriority", &type,
                                        reinterpret_cast<BYTE*>(&value), &size, init->hSpooler)
                    : ERROR_FILE_NOT_FOUND;
  // Closed before the result is judged, so a missing or mistyped value releases the key as well.
  if (reg->fpCloseKey != nullptr) reg->fpCloseKey(key, init->hSpooler);
  if (status != ERROR_SUCCESS || type != REG_DWORD) return;
  HANDLE thread = GetCurrentThread();
  // GetCurrentThread gives a pseudo handle that means whichever thread uses it. The saved priority
  // therefore belongs to the thread that ran StartDocPort, and the pair is meaningful only there.
  port->priority_thread = thread;
  port->saved_priority = GetThreadPriority(thread);
  SetThreadPriority(thread, static_cast<int>(value));
}

// The status block's handling (under the port lock, on whichever thread
// probes the device) reads and sets job_closed, job_ended and
// cancel_drained, and the job's bookkeeping counts owed_ejects.
void ResetJobState(LmPortContext* port) {
  LmEnterLock(port);
  // The unknown language is what makes the next LmWriteWrapped sniff the data. The reset must
  // therefore come before the first write of the job, and a later reset would have the middle of
  // the job sniffed.
  port->job_language = kLmLanguageUnknown;
  port->trailer_name[0] = 0;
  port->enter_seen = 0;
  port->starts_with_uel = 0;
  port->ctrl_d_needed = 0;
  port->ctrl_d_prefix = 0;
  port->job_closed = 0;
  port->job_data_written = 0;
  port->usb_short_write = 0;
  port->usb_short_byte = 0;
  port->usb_short_count = 0;
  port->owed_ejects = 0;
  port->cancel_drained = 0;
  LmLeaveLock(port);
}

// The spooler's view of the job: the status bits of GetJobW, or none. A
// watcher may drop the current node and close its printer: the port lock
// is held while the node's handle is in use.
bool SpoolerJobStatus(LmPortContext* port, DWORD* status) {
  LmEnterLock(port);
  // The node's handle is only borrowed. A handle opened here from the printer name is kept in
  // opened as well, and only that one is closed at the end.
  HANDLE printer = port->current_node != nullptr ? port->current_node->printer : nullptr;
  HANDLE opened = nullptr;
  if (printer == nullptr && port->printer_name != nullptr &&
      OpenPrinterW(port->printer_name, &opened, nullptr)) {
    printer = opened;
  }
  bool found = false;
  if (printer != nullptr) {
    DWORD needed = 0;
    // The call without a buffer is expected to fail and serves to learn the size. Sizes below one
    // JOB_INFO_1W or above 1 MiB (0x100000) are taken as no answer, and the function returns false
    // with *status untouched.
    GetJobW(printer, port->job_id, 1, nullptr, 0, &needed);
    if (needed >= sizeof(JOB_INFO_1W) && needed <= 0x100000) {
      auto* buffer = static_cast<BYTE*>(LmAlloc(needed));
      if (buffer != nullptr && GetJobW(printer, port->job_id, 1, buffer, needed, &needed)) {
        *status = reinterpret_cast<const JOB_INFO_1W*>(buffer)->Status;
        found = true;
      }
      LmFree(buffer);
    }
  }
  if (opened != nullptr) ClosePrinter(opened);
  LmLeaveLock(port);
  return found;
}

// Tells the spooler that the last page of the current job was ejected, using the node's printer
// handle or one opened by name. Without either handle nothing is sent and the caller is not told.
void EjectOwed(LmPortContext* port, DWORD count) {
  LmEnterLock(port);
  HANDLE printer = port->current_node != nullptr ? port->current_node->printer : nullptr;
  HANDLE opened = nullptr;
  if (printer == nullptr && port->printer_name != nullptr &&
      OpenPrinterW(port->printer_name, &opened, nullptr)) {
    printer = opened;
  }
  if (printer != nullptr) {
    // At most two notices go out, whatever is owed. A job that ends without data can owe 1 for a
    // printer that does not report and 2 for its queue entry; count is then 3 and the loop still
    // stops after the second.
    for (DWORD i = 0; i < count && i < 2; ++i) {
      SetJobW(printer, port->job_id, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
    }
  }
  if (opened != nullptr) ClosePrinter(opened);
  LmLeaveLock(port);
}

// The bytes the printer has not taken yet; the polling thread drops them
// (under the port lock) when the printer falls silent.
DWORD PendingBytes(LmPortContext* port) {
  LmEnterLock(port);
  const DWORD length = port->pending_length;
  LmLeaveLock(port);
  return length;
}

void PublishQueueEmpty(LmPortContext* port) {
  // The polling thread publishes the rows under the port lock.
  LmEnterLock(port);
  LmStatusItem* queue = LmFindStatusItem("PrinterQueue", port->status_items, port, true);
  if (queue != nullptr) {
    // The first four bytes of the item are the count of queued jobs, set to zero here. The dirty
    // mark is set under the same lock, and the flush follows once the lock has been released.
    std::memset(queue->data, 0, 4);
    queue->dirty = 1;
  }
  LmLeaveLock(port);
  if (queue != nullptr) LmFlushStatusItems(port);
}

}  // namespace

bool LmIsWrappedPort(const LmPortContext* port) {
  return port != nullptr && IsBidi(port) && LmCurrentNodeBound(port);
}

// ---- Job identifiers ----

WORD LmCrc16Arc(const BYTE* data, size_t length) {
  // CRC-16 with the reflected polynomial 0xA001, a start value of 0 and the low bit taken first.
  // The single byte 0x01 gives 0xC0C1, and no data gives 0.
  WORD crc = 0;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? static_cast<WORD>((crc >> 1) ^ 0xA001) : static_cast<WORD>(crc >> 1);
    }
  }
  return crc;
}

// Builds 24 hexadecimal characters: "03", ten for the first five bytes of the computer name, four
// for the CRC of the whole name and eight for the tick count. The buffer needs 25 bytes with the
// terminator.
void LmMakeLocalJcid(char* text) {
  char name[256] = {};
  DWORD size = sizeof name;
  bool have = GetComputerNameA(name, &size) != 0;
  if (!have && GetLastError() == ERROR_BUFFER_OVERFLOW && size < sizeof name) {
    size = sizeof name;
    have = GetComputerNameA(name, &size) != 0;
  }
  if (!have) name[0] = 0;
  name[sizeof name - 1] = 0;
  const size_t length = std::strlen(name);
  char* out = text;
  out += std::snprintf(out, 3, "03");
  // Names shorter than five characters are filled up with 00, which keeps the width fixed. A
  // computer called PC gives 5043000000 here.
  for (size_t i = 0; i < 5; ++i) {
    out += std::snprintf(out, 3, "%02X",
                         i < length ? static_cast<unsigned>(static_cast<BYTE>(name[i])) : 0u);
  }
  // A name that could not be read leaves the five bytes above at 00, but its CRC is taken over
  // eight asterisks instead of over nothing, which would give 0000.
  const char* crc_of = length == 0 ? "********" : name;
  WORD crc = LmCrc16Arc(reinterpret_cast<const BYTE*>(crc_of), std::strlen(crc_of));
  out += std::snprintf(out, 5, "%04X", static_cast<unsigned>(crc));
  std::snprintf(out, 9, "%08X", static_cast<unsigned>(GetTickCount()));
}

void LmMakeGuidJcid(char* text) {
  GUID guid{};
  CoCreateGuid(&guid);
  // The first three GUID fields have fixed widths, 16 digits together. The eight Data4 bytes are
  // printed without a leading zero, so 0x0A becomes A and the whole text is 24 to 32 digits long.
  // Code that takes this identifier must not count on one length.
  std::snprintf(text, kLmNameChars + 1, "%08X%04X%04X%X%X%X%X%X%X%X%X",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

// ---- Header and trailer ----

DWORD LmBuildJobHeader(char* text, size_t capacity, const LmJobHeaderOptions& options,
                       const LmPortContext* port) {
  // Returns the length without the terminator. A 0 means that there is nothing to write, either
  // because no part was asked for or because the text does not fit, and the buffer is then left as
  // it was.
  if (text == nullptr || port == nullptr) return 0;
  const bool requests = options.status_requests != 0 && IsBidi(port);
  if (!requests && options.job_line == 0) return 0;
  std::string header(kLmUel);
  if (requests) {
    header +=
        "@PJL USTATUS DEVICE=ON\r\n@PJL USTATUS JOB=ON\r\n@PJL USTATUS PAGE=ON\r\n"
        "@PJL INFO STATUS\r\n";
  }
  if (options.job_line != 0) {
    // A network job is identified by the JCID attribute, a bidirectional local one by the name on
    // its JOB line. Both carry options.job_name, which the caller takes from the same identifier
    // it stores in the queue entry.
    if (IsNetwork(port)) {
      header += "@PJL SET JOBATTR=\"@JCID=" + std::string(options.job_name) + "\"\r\n";
    } else if (options.name != 0 && IsBidi(port)) {
      header += "@PJL JOB NAME=\"" + std::string(options.job_name) + "\"\r\n";
    } else {
      header += "@PJL JOB\r\n";
    }
  }
  // The terminator counts too: with a capacity of 512 a header of 511 characters fits and one of
  // 512 returns 0.
  if (header.size() + 1 > capacity) return 0;
  std::memcpy(text, header.c_str(), header.size() + 1);
  return static_cast<DWORD>(header.size());
}

DWORD LmBuildJobTrailer(char* text, size_t capacity, const LmJobHeaderOptions& options,
                        const LmPortContext* port) {
  if (text == nullptr || port == nullptr || options.job_line == 0) return 0;
  std::string trailer;
  // Set only while LmCancelCurrentJob builds its trailer. Ctrl-D ends the PostScript job that was
  // cut short, and the UEL then brings the printer back to PJL, where the EOJ line is understood.
  if (port->ctrl_d_prefix != 0) trailer += std::string("\x04") + kLmUel;
  trailer += "@PJL EOJ";
  if (options.name != 0 && IsBidi(port)) {
    trailer += " NAME=\"" + std::string(options.job_name) + "\"";
  }
  trailer += "\r\n";
  trailer += kLmUel;
  if (trailer.size() + 1 > capacity) return 0;
  std::memcpy(text, trailer.c_str(), trailer.size() + 1);
  return static_cast<DWORD>(trailer.size());
}

// ---- Sniffing ----

namespace {

bool StartsWithText(const BYTE* data, size_t length, const char* text) {
  size_t n = std::strlen(text);
  return length >= n && std::memcmp(data, text, n) == 0;
}

void OnJobAttrJcid(LmPortContext* port, BYTE* line, size_t length) {
  if (!IsNetwork(port)) return;
  // The prefix is 24 characters long, so line[24] is the first character of the value. The last
  // six of them, at 18 to 23, are the "@JCID=" that is blanked below.
  constexpr size_t kPrefix = 24;  // "@PJL SET JOBATTR=\"@JCID="
  constexpr size_t kJcid = 6;     // "@JCID="
  // An empty value is overwritten with spaces in the job's own data, which keeps the length and
  // the offsets of the lines after it. driver_jcid stays 0, so the monitor's header supplies the
  // identifier.
  if (length > kPrefix && line[kPrefix] == '"') {
    std::memset(line + kPrefix - kJcid, ' ', kJcid);
    return;
  }
  char value[kLmNameChars + 1] = {};
  size_t n = 0;
  for (size_t i = kPrefix;
       i < length && line[i] != '"' && line[i] != '\r' && line[i] != '\n' && n < kLmNameChars;
       ++i) {
    value[n++] = static_cast<char>(line[i]);
  }
  if (n == 0) return;
  // The driver's identifier replaces the one made at StartDocPort. With driver_jcid set,
  // LmWriteWrapped asks for no job line on a network port, so no header is built and the driver's
  // own PJL stands.
  CopyName(port->job_identifier, value);
  port->driver_jcid = 1;
}

void OnEnterLanguage(LmPortContext* port, const BYTE* line, size_t length) {
  port->enter_seen = 1;
  // Languages are compared only when the data reaches far enough. Any other language leaves
  // job_language as it was, and LmSniffJobStream then turns unknown into kLmLanguageOther.
  constexpr size_t kLanguageAt = 20;  // after "@PJL ENTER LANGUAGE="
  if (length >= kLanguageAt + 10 && std::memcmp(line + kLanguageAt, "POSTSCRIPT", 10) == 0) {
    port->job_language = kLmLanguagePostScript;
    port->ctrl_d_needed = 1;
  } else if (length >= kLanguageAt + 5 && std::memcmp(line + kLanguageAt, "PCLXL", 5) == 0) {
    port->job_language = kLmLanguagePclXl;
    port->ctrl_d_needed = 0;
  }
  // The end of the job closes under the name it had here. A job that opens with UEL but shows no
  // ENTER line in its first data leaves trailer_name empty, and LmEndDocWrapped makes a new
  // identifier for it.
  CopyName(port->trailer_name, port->job_identifier);
}

}  // namespace

// Looks at the job's first data and settles the language, the trailer's name and whether a cancel
// needs Ctrl-D. LmWriteWrapped calls it while the language is unknown. The data is not const
// because an empty JCID is blanked in place.
void LmSniffJobStream(LmPortContext* port, BYTE* data, DWORD length) {
  if (port == nullptr || data == nullptr) return;
  port->driver_jcid = 0;
  if (port->job_language == kLmLanguagePostScript || port->job_language == kLmLanguagePclXl) {
    return;
  }
  if (StartsWithText(data, length, kLmUel)) {
    port->starts_with_uel = 1;
    port->enter_seen = 0;
    size_t at = kLmUelLength;
    while (at < length) {
      BYTE* line = data + at;
      size_t rest = length - at;
      // A line is compared only as far as the data reaches.
      if (StartsWithText(line, rest, "@PJL SET JOBATTR=\"@JCID=")) {
        OnJobAttrJcid(port, line, rest);
      } else if (StartsWithText(line, rest, "@PJL ENTER")) {
        OnEnterLanguage(port, line, rest);
        // What follows the ENTER line belongs to the page language, so a line there that looks
        // like PJL must not be read as a job attribute.
        break;
      }
      const void* lf = std::memchr(line, '\n', rest);
      // The last line runs past the data at hand. The scan ends here and is not resumed with the
      // next write, since the language is no longer unknown by then.
      if (lf == nullptr) break;
      at = static_cast<size_t>(static_cast<const BYTE*>(lf) - data) + 1;
    }
    if (port->job_language == kLmLanguageUnknown) port->job_language = kLmLanguageOther;
    return;
  }
  // Without a leading UEL there are no PJL lines to follow, and only the PostScript signature is
  // told apart. Plain PCL, for example, becomes kLmLanguageOther and gets no Ctrl-D on a cancel.
  if (StartsWithText(data, length, "%!PS-Adobe")) {
    port->job_language = kLmLanguagePostScript;
    port->ctrl_d_needed = 1;
  } else {
    port->job_language = kLmLanguageOther;
    port->ctrl_d_needed = 0;
  }
  CopyName(port->trailer_name, port->job_identifier);
}

// ---- The queue ----

BOOL LmQueueJob(DWORD job_id, LmPortContext* port) {
  // Appends at the tail, which LmSetJobEntryName relies on to find the job being sent. Takes no
  // lock itself: LmStartDocWrapped calls it with the port lock held.
  if (port == nullptr) return FALSE;
  auto* entry = static_cast<LmJobEntry*>(LmAlloc(sizeof(LmJobEntry)));
  if (entry == nullptr) return FALSE;
  entry->job_id = job_id;
  // The entry keeps the node of its own start, because current_node may belong to another printer
  // by the time the job is retired. next is not set here, so the list needs LmAlloc to return
  // zeroed memory.
  entry->node = port->current_node;
  if (port->job_queue_tail != nullptr) {
    port->job_queue_tail->next = entry;
  } else {
    port->job_queue_head = entry;
  }
  port->job_queue_tail = entry;
  return TRUE;
}

// Reports the oldest job as ejected and unlinks it. An entry without a printer handle is removed
// all the same, and TRUE then means only that the queue became shorter.
BOOL LmRetireFirstJob(LmPortContext* port) {
  if (port == nullptr || port->job_queue_head == nullptr) return FALSE;
  LmJobEntry* first = port->job_queue_head;
  if (first->node != nullptr && first->node->printer != nullptr) {
    SetJobW(first->node->printer, first->job_id, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
  }
  port->job_queue_head = first->next;
  if (port->job_queue_head == nullptr) port->job_queue_tail = nullptr;
  LmFree(first);
  return TRUE;
}

// Frees the entries without a word to the spooler; a caller that wants the jobs reported must do
// so first. It takes no lock, so the port lock must be held by the caller.
void LmEmptyJobQueue(LmPortContext* port) {
  while (port->job_queue_head != nullptr) {
    LmJobEntry* first = port->job_queue_head;
    port->job_queue_head = first->next;
    LmFree(first);
  }
  port->job_queue_tail = nullptr;
}

void LmSetJobEntryName(const char* text, DWORD which, LmPortContext* port) {
  if (text == nullptr || port == nullptr) return;
  // The polling thread retires and empties the queue under the port lock.
  LmEnterLock(port);
  // Names go to the newest entry, the job now being sent. Bit 0x1 fills the name known from the
  // first write, bit 0x2 the one used to close the job, and any text that is not empty also
  // becomes the identity.
  if (LmJobEntry* entry = port->job_queue_tail) {
    if ((which & 0x1) != 0) CopyName(entry->job_identifier, text);
    if ((which & 0x2) != 0) CopyName(entry->second_name, text);
    if (text[0] != 0) CopyName(entry->identity, text);
  }
  LmLeaveLock(port);
}

// Returns the oldest match. The pointer stays valid only while the port lock keeps other threads
// from retiring entries, and this function does not take that lock.
LmJobEntry* LmFindJobEntryByName(const char* text, DWORD which, LmPortContext* port) {
  if (text == nullptr || port == nullptr) return nullptr;
  for (LmJobEntry* e = port->job_queue_head; e != nullptr; e = e->next) {
    if (((which & 0x1) != 0 && std::strcmp(e->job_identifier, text) == 0) ||
        ((which & 0x2) != 0 && std::strcmp(e->second_name, text) == 0)) {
      return e;
    }
  }
  return nullptr;
}

LmJobEntry* LmFindJobEntryByJcid(const char* text, LmPortContext* port) {
  // Texts under ten characters are refused before any comparison. The identifiers made here are at
  // least 24 characters long, so they pass.
  if (text == nullptr || std::strlen(text) < 10) return nullptr;
  return LmFindJobEntryByName(text, 0x3, port);
}

DWORD LmCountPendingJobs(LmPortContext* port) {
  if (port == nullptr) return 0;
  LmEnterLock(port);
  HANDLE printer = port->current_node != nullptr ? port->current_node->printer : nullptr;
  HANDLE opened = nullptr;
  if (printer == nullptr && port->printer_name != nullptr &&
      OpenPrinterW(port->printer_name, &opened, nullptr)) {
    printer = opened;
  }
  DWORD pending = 0;
  // The queue can grow between the call that asks for the size and the one that fetches the jobs.
  // A failed fetch therefore starts again with a new size, three times at most, after which the
  // count is 0.
  for (int attempt = 0; printer != nullptr && attempt < 3; ++attempt) {
    DWORD needed = 0;
    DWORD returned = 0;
    EnumJobsW(printer, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &returned);
    if (needed == 0) break;
    auto* buffer = static_cast<BYTE*>(LmAlloc(needed));
    if (buffer == nullptr) break;
    if (EnumJobsW(printer, 0, 0xFFFFFFFF, 1, buffer, needed, &needed, &returned)) {
      const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(buffer);
      for (DWORD i = 0; i < returned; ++i) {
        // A job counts as pending only when none of the bits in pending_job_mask is set in its
        // status.
        if ((jobs[i].Status & LmState().pending_job_mask) == 0) ++pending;
      }
      LmFree(buffer);
      break;
    }
    LmFree(buffer);
  }
  if (opened != nullptr) ClosePrinter(opened);
  LmLeaveLock(port);
  return pending;
}

bool LmQueuedJobsHeld(LmPortContext* port) {
  if (port == nullptr) return false;
  LmEnterLock(port);
  bool held = false;
  for (LmJobEntry* e = port->job_queue_head; e != nullptr && !held; e = e->next) {
    HANDLE printer = e->node != nullptr ? e->node->printer : nullptr;
    if (printer == nullptr) {
      held = true;  // nothing to ask: it is waited for
      break;
    }
    BYTE* job = LmReadJobInfo(printer, e->job_id);
    // The spooler no longer has this job, so it holds nothing and the search goes on with the next
    // entry.
    if (job == nullptr) continue;
    const DWORD status = reinterpret_cast<const JOB_INFO_1W*>(job)->Status;
    // One job that is neither deleted nor being deleted is enough to end the loop with true. An
    // empty queue, or one with only deleted jobs, gives false.
    held = (status & (JOB_STATUS_DELETED | JOB_STATUS_DELETING)) == 0;
    LmFree(job);
  }
  LmLeaveLock(port);
  return held;
}

// ---- Cancel ----

void LmCancelCurrentJob(LmPortContext* port) {
  // Only PostScript jobs set ctrl_d_needed, so other languages get no trailer from here. The
  // bookkeeping at the end runs in both cases, whatever became of the write.
  if (port->ctrl_d_needed != 0) {
    port->ctrl_d_prefix = 1;
    LmJobHeaderOptions options{};
    options.job_line = 1;
    options.name = IsBidi(port) ? 1 : 0;
    CopyName(options.job_name, port->job_identifier);
    // The entry's second name must match the name in the trailer, or the printer's report of the
    // end could not be matched with the job.
    if (IsBidi(port)) LmSetJobEntryName(port->job_identifier, 0x2, port);
    char trailer[kHeaderCapacity];
    DWORD length = LmBuildJobTrailer(trailer, sizeof trailer, options, port);
    DWORD written = 0;
    if (length != 0) {
      LmWriteWithRetry(port, reinterpret_cast<BYTE*>(trailer), length, &written, true, false);
    }
    // Lowered again at once, so that a trailer built later does not begin with a Ctrl-D.
    port->ctrl_d_prefix = 0;
  }
  LmFinishJobBookkeeping(port, true);
}

// ---- ECP ----

void LmNegotiateEcpMode(LmPortContext* port, bool at_start) {
  if (port->port_monitor.pfnGetPrinterDataFromPort == nullptr) return;
  // The port lock is taken for each request and not for the whole negotiation, so other threads
  // can use the port between two steps.
  auto control = [&](DWORD code, void* in, DWORD in_size, void* out, DWORD out_size) {
    DWORD returned = 0;
    LmEnterLock(port);
    BOOL ok = port->port_monitor.pfnGetPrinterDataFromPort(
        port->port_handle, code, nullptr, static_cast<LPWSTR>(in), in_size,
        static_cast<LPWSTR>(out), out_size, &returned);
    LmLeaveLock(port);
    return ok != FALSE;
  };
  // Only the call at the start of a job clears the flow-control bit first. The call before the
  // header leaves it alone when the mode query fails or the mode is already 0x100.
  if (at_start) port->port_mode &= ~2;
  WORD modes[2] = {};
  if (!control(0x160014, nullptr, 0, modes, sizeof modes)) return;
  if (modes[1] == 0x100) {
    if (at_start) port->port_mode |= 2;
    return;
  }
  WORD caps = 0;
  // The switch is tried only when the capabilities include 0x100. Otherwise the port stays in the
  // mode it reported.
  if (!control(0x160024, nullptr, 0, &caps, sizeof caps) || (caps & 0x100) == 0) return;
  WORD asked[2] = {modes[0], 0x100};
  WORD got[2] = {};
  // The result is judged by got alone. got starts at zero, so a failed request does not read as
  // 0x100 and takes the fallback, which asks for the earlier modes again and drops the bit.
  control(0x160018, asked, sizeof asked, got, sizeof got);
  port->port_mode |= 2;
  if (got[1] != 0x100) {
    control(0x160018, modes, sizeof modes, got, sizeof got);
    port->port_mode &= ~2;
  }
}

// ---- StartDocPort ----

BOOL LmStartDocWrapped(LmPortContext* port, LPWSTR printer_name, DWORD job_id, DWORD level,
                       LPBYTE doc_info) {
  if (port == nullptr) return LmFail(ERROR_INVALID_PARAMETER);
  // The node sync replaces the name on the polling thread, under the lock.
  auto take_printer_name = [&] {
    if (printer_name == nullptr) return;
    LmEnterLock(port);
    if (std::u16string_view(printer_name) !=
        (port->printer_name != nullptr ? port->printer_name : u"")) {
      // The copy is made before the old name is freed. When memory runs out the port keeps its old
      // name instead of none.
      if (WCHAR* copy = LmStrDupW(printer_name)) {
        LmFreeW(port->printer_name);
        port->printer_name = copy;
      }
    }
    LmLeaveLock(port);
  };
  if (level != 1 && (doc_info == nullptr || *reinterpret_cast<LPWSTR*>(doc_info) == nullptr)) {
    // No document is opened for such a start, so the EndDocPort that belongs to it must do nothing
    // either. The flag lets exactly one LmEndDocWrapped return early.
    LmSetFlags(port, kLmSkipNextEndDoc);
    take_printer_name();
    return TRUE;
  }
  LmClearFlags(port, kLmManagerEnded);
  // A parallel port waits as long as it takes. Other ports go on after one wait, with held false
  // if the mutex was not obtained.
  const bool held = TakeIo(port, IsLocal(port));
  LmSetPollWord(&port->busy_with_job, 1);
  take_printer_name();
  if (LmHasFlags(port, kLmJobActive)) {
    GiveIo(port, held);
    LmSetPollWord(&port->busy_with_job, 0);
    return LmFail(ERROR_BUSY);
  }
  LmSetFlags(port, kLmJobActive);
  port->job_ended = 0;
  ReadPortMode(port);
  // A document the monitor opened between jobs is still open below. It has to end before the port
  // can start the document of this job.
  if (LmHasFlags(port, kLmOwnDocOpen)) {
    LmEndDocUnderlying(port);
    LmClearFlags(port, kLmOwnDocOpen);
  }
  if (LmStartDocUnderlying(port, printer_name, job_id, level, doc_info)) {
    if (LmIsLptPortName(port->port_name)) LmNegotiateEcpMode(port, true);
    if (!IsUsb(port)) LmSetPortTimeouts(port);
    LmSetFlags(port, kLmOwnDocOpen);
  } else if (!IsUsb(port)) {
    // Read before the cleanup, whose calls could replace the last error. A USB port does not come
    // here: its job starts anyway, and LmWriteWrapped opens the document once the printer can take
    // it.
    const DWORD error = GetLastError();
    LmClearFlags(port, kLmJobActive);
    GiveIo(port, held);
    LmSetPollWord(&port->busy_with_job, 0);
    return LmFail(error);
  }
  LmClearFlags(
      port, kLmHeaderWritten | kLmCancelled | kLmNoAnswer | kLmJobDeleting | kLmCancelInProgress);
  port->job_id = job_id;
  // The job's document, kept for a document opened again later.
  LmFree(port->doc_info);
  port->doc_info = LmCopyDocInfo(level, doc_info);
  // When the copy fails the level becomes 0 as well, so a level other than 0 always has a document
  // beside it.
  port->doc_level = port->doc_info != nullptr ? level : 0;
  if (!IsBidi(port)) {
    GiveIo(port, held);
    return TRUE;
  }
  LmEnterLock(port);
  LmPrinterNode* node = LmFindPrinterNode(printer_name, port);
  if (node == nullptr) node = LmCreatePrinterNode(printer_name, port, true);
  port->current_node = node;
  if (!LmNodeBound(node)) {
    if (FlowControl(port)) LmProbeDevice(port);
    LmLeaveLock(port);
    GiveIo(port, held);
    return TRUE;
  }
  LmProbeDevice(port);
  if (IsNetwork(port) && LmHasFlags(port, kLmOwnModelDevice)) LmFindJobTableEnd(port);
  // Makes LmWriteWrapped deal with the header before it sends any data. Ports that returned above
  // never set it, so their jobs go without the wrapper.
  LmSetFlags(port, kLmHeaderPending);
  // Must be asked before LmQueueJob adds this job, which would make the queue look occupied. With
  // earlier jobs still queued, the back channel may hold their reports and is not drained.
  if (!LmJobsQueued(port) && !IsNetwork(port)) LmDrainBackChannel(false, port);
  LmRequestPolling(port);
  if (!LmJobsQueued(port)) LmSetPrinterBusy(port, true);
  LmQueueJob(job_id, port);
  if (IsNetwork(port)) {
    LmMakeGuidJcid(port->job_identifier);
  } else {
    LmMakeLocalJcid(port->job_identifier);
  }
  LmUpdateSendingJobInfo(port, true);
  LmUpdateJobStatus(port, kLmJobSending, true);
  ApplyPrintingPriority(port);
  LmLeaveLock(port);
  GiveIo(port, held);
  ResetJobState(port);
  return TRUE;
}

// ---- WritePort ----

BOOL LmWriteWrapped(LmPortContext* port, LPBYTE data, DWORD length, LPDWORD written) {
  *written = 0;
  const bool held = TakeIo(port);
  // Zero bytes written together with TRUE tells the spooler to try again, where FALSE would be a
  // failed write. A redirected port passes on without the mutex.
  if (!held && !IsRedirected(port)) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;  // the spooler offers the data again
  }
  // Ends a call early with success and whatever *written holds, so the spooler offers the rest
  // again. The mutex is given back before the pause, which lets the polling thread reach the port
  // meanwhile.
  auto later = [&](DWORD pause) {
    GiveIo(port, held);
    if (pause != 0) Sleep(pause);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  };
  port->job_data_written = 1;
  if (LmIsXpOrLater() && IsUsb(port) && port->usb_short_write != 0) {
    DWORD status = 0;
    // After a short write the spooler should offer at least what was left. If 1000 of 4096 bytes
    // were taken, 3096 remain, and an offer of 512 suggests that the job is being cut short. The
    // spooler is asked before the job is marked as deleting.
    if (length < port->usb_short_count && SpoolerJobStatus(port, &status) &&
        (status & JOB_STATUS_DELETING) != 0) {
      LmSetFlags(port, kLmJobDeleting);
    }
    port->usb_short_write = 0;
  }
  // The first pause runs with the mutex held, the second after its release. One such call takes
  // about 14 seconds and writes nothing, and the probe between the pauses is what can clear
  // kLmNoAnswer.
  if (IsUsb(port) && LmHasFlags(port, kLmNoAnswer) && !LmHasFlags(port, kLmJobDeleting)) {
    Sleep(kSilentPause);
    LmProbeDevice(port);
    return later(kSilentRest);
  }
  if (IsUsb(port) && !LmHasFlags(port, kLmOwnDocOpen) && !LmOpenJobDocument(port)) {
    return later(kSilentPause);
  }
  if (port->job_language == kLmLanguageUnknown) {
    // Must come before the header is built: the driver's JCID decides whether there is a job line,
    // and it may replace job_identifier. For the same reason the queue entry is named after the
    // sniffing.
    LmSniffJobStream(port, data, length);
    LmSetJobEntryName(port->job_identifier, 0x1, port);
  }
  if (LmHasFlags(port, kLmHeaderPending)) {
    const bool silent_before = LmHasFlags(port, kLmNoAnswer);
    // 0xFFFFFFFF stands for no stall on record. The unsigned subtraction stays right when the tick
    // count wraps: from 0xFFFFFF00 to 0x100 it gives 512.
    const bool recent_stall = LmHasFlags(port, kLmHeaderWritten) &&
                              port->stall_tick != 0xFFFFFFFF &&
                              GetTickCount() - port->stall_tick < kStallMemory;
    if (!recent_stall) {
      LmProbeDevice(port);
      port->stall_tick = 0xFFFFFFFF;
    }
    // The printer has just begun to answer again. It gets two seconds before the header, and the
    // same data comes back with the next call.
    if (silent_before && !LmHasFlags(port, kLmNoAnswer)) return later(kWokePause);
    if (LmHasFlags(port, kLmOwnModelDevice)) {
      char header[kHeaderCapacity] = {};
      DWORD header_length = 0;
      // A later call with the header already handed over leaves the length at 0, and the write
      // below then only pushes bytes still pending.
      if (!LmHasFlags(port, kLmHeaderWritten)) {
        LmJobHeaderOptions options{};
        if (IsNetwork(port)) {
          options.job_line = port->driver_jcid == 0 ? 1 : 0;
        } else {
          options.status_requests = options.job_line = options.name = 1;
        }
        CopyName(options.job_name, port->job_identifier);
        header_length = LmBuildJobHeader(header, sizeof header, options, port);
        // No header of the monitor's: the job's own UEL opens it.
        if (header_length == 0) port->starts_with_uel = 0;
      }
      if (LmIsLptPortName(port->port_name)) LmNegotiateEcpMode(port, false);
      DWORD moved = 0;
      BOOL ok = LmWriteWithRetry(port, reinterpret_cast<BYTE*>(header), header_length, &moved,
                                 false, false);
      if (!ok && !(header_length != 0 && moved == header_length) && port->pending_length != 0) {
        if (moved == 1) port->stall_tick = GetTickCount();
        return later(0);
      }
      if (FlowControl(port) && LmHasFlags(port, kLmJobActive)) port->device_accepting = 1;
      // Set even when the header went out only in part, so that the next call does not build it a
      // second time. kLmHeaderPending stays set until the rest is gone.
      LmSetFlags(port, kLmHeaderWritten);
      if (header_length != 0 && moved < header_length) return later(0);
      LmClearFlags(port, kLmHeaderPending);
    } else if (!LmHasFlags(port, kLmNoAnswer)) {
      LmClearFlags(port, kLmHeaderPending);  // a foreign device gets no wrapper
    } else if (IsNetwork(port)) {
      // The printer is there, its connection open: only its agent no
      // longer answers. Its job goes as a foreign device's does, without
      // the wrapper and without status, rather than wait for an agent
      // that may never answer again.
      LmClearFlags(port, kLmHeaderPending);
    } else {
      // Nothing answers the device query (or the agent refuses it): asked
      // again only after a pause, as on a silent USB port, not as fast as
      // the spooler offers the data.
      return later(kSilentPause);
    }
    // The job's own leading UEL goes only where the monitor's header,
    // written for this job, has opened PJL in its place; a job sent
    // without the header keeps every byte.
    if (!LmHasFlags(port, kLmHeaderPending) && LmHasFlags(port, kLmHeaderWritten) &&
        port->starts_with_uel != 0 && length >= kLmUelLength &&
        std::memcmp(data, kLmUel, kLmUelLength) == 0) {
      *written = kLmUelLength;
      // Cleared so that the skip happens once. The spooler comes back with the data after the UEL,
      // and a second UEL there stays in the job.
      port->starts_with_uel = 0;
      return later(0);
    }
  }
  BOOL ok = TRUE;
  DWORD error = ERROR_SUCCESS;
  // A job being deleted is reported as fully written although nothing is sent. This lets the
  // spooler run through the rest of the data quickly.
  if (LmHasFlags(port, kLmJobDeleting)) {
    *written = length;
  } else if (FlowControl(port)) {
    ok = LmWriteFlowControlled(port, data, length, written);
    error = ok ? ERROR_SUCCESS : GetLastError();
  } else {
    ok = LmWriteRecordingTail(port, data, length, written);
    error = ok ? ERROR_SUCCESS : GetLastError();
  }
  LmSetPollWord(&port->busy_with_job, 1);
  // What this write left is read before the mutex goes: the polling
  // thread's own writes set the same fields.
  const bool flow = FlowControl(port);
  const bool accepting = port->device_accepting != 0;
  const bool timed_out = port->last_write_error == ERROR_TIMEOUT;
  const bool refused = port->write_refused != 0;
  GiveIo(port, held);
  if ((flow && accepting) || IsUsb(port)) {
    if (timed_out) Sleep(kTimeoutPause);
  }
  if (flow && refused) Sleep(kTimeoutPause);
  if (IsUsb(port)) {
    if (*written < length) {
      // Kept for the next call, which compares its length with usb_short_count. The index is in
      // range because *written is below length here.
      port->usb_short_write = 1;
      port->usb_short_byte = data[*written];
      port->usb_short_count = length - *written;
    } else {
      port->usb_short_write = 0;
    }
  }
  // Set last, because giving up the mutex and sleeping could change the last error.
  SetLastError(error);
  return ok;
}

// ---- EndDocPort ----

BOOL LmEndDocWrapped(LmPortContext* port) {
  if (LmHasFlags(port, kLmSkipNextEndDoc)) {
    LmClearFlags(port, kLmSkipNextEndDoc);
    return TRUE;
  }
  bool held = TakeIo(port);
  // A network printer that stopped taking data, or dropped the connection,
  // has nothing to drain: a cancelled job does not wait for it.
  const bool printer_gone = IsNetwork(port) && (port->last_write_error == ERROR_TIMEOUT ||
                                                port->last_write_error == WSAECONNRESET);
  LmClearFlags(port, kLmJobUnknown);
  // The trailer or the cancel below needs an open document to be written into.
  if (!LmHasFlags(port, kLmOwnDocOpen)) LmOpenOwnDocument(port);
  DWORD status = 0;
  if (SpoolerJobStatus(port, &status) && (status & JOB_STATUS_DELETING) != 0) {
    LmEnterLock(port);
    LmUpdateJobStatus(port, kLmJobCancelling, true);
    LmLeaveLock(port);
    LmCancelCurrentJob(port);
    Sleep(kCancelPause);
    LmSetFlags(port, kLmCancelled | kLmCancelInProgress);
    // A printer that never confirms the end is not waited for beyond the
    // drain limit: the job is cancelled whatever it says.
    const DWORD began = GetTickCount();
    // The polling thread reads the printer's answer and sets cancel_drained, so the mutex must be
    // free during each pause. The loop also ends when that thread stops or the printer falls
    // silent, since nobody would then report the end.
    while (!printer_gone && port->cancel_drained == 0 && !LmHasFlags(port, kLmNoAnswer) &&
           LmHasFlags(port, kLmPollRunning) && GetTickCount() - began < kDrainLimit) {
      GiveIo(port, held);
      Sleep(kDrainPause);
      held = TakeIo(port);
    }
  } else {
    // A watcher drops nodes under the port lock.
    LmEnterLock(port);
    const bool first_node_loaded =
        port->printer_nodes != nullptr && port->printer_nodes->api.module != nullptr;
    LmLeaveLock(port);
    const bool printer_reports = first_node_loaded && IsBidi(port) && !IsRedirected(port) &&
                                 LmHasFlags(port, kLmPollRunning) && port->job_data_written != 0 &&
                                 LmHasFlags(port, kLmHeaderWritten) &&
                                 LmHasFlags(port, kLmOwnModelDevice);
    // Counted only when the printer cannot be expected to report the job itself, for instance
    // because no header was written or polling is off. The spooler is then told near the end of
    // this function.
    if (!printer_reports) ++port->owed_ejects;
  }
  if (port->job_closed == 0) {
    if (FlowControl(port)) {
      port->device_accepting = 0;
      LmProbeDevice(port);
      port->device_accepting = 1;
    }
    const bool known = port->job_language == kLmLanguagePostScript ||
                       port->job_language == kLmLanguagePclXl ||
                       port->job_language == kLmLanguageOther;
    const bool answered = LmHasFlags(port, kLmHeaderWritten) && !LmHasFlags(port, kLmNoAnswer);
    // A cancelled job gets no trailer here. For the others it is enough that the printer answered
    // after the header or that the sniffing settled a language, so a job in a foreign language is
    // closed too.
    if (!LmHasFlags(port, kLmCancelled) && (answered || known)) {
      if (IsNetwork(port)) {
        // A network job gets no EOJ from the monitor. Its entry takes the job identifier as second
        // name too, so a search by either name finds it.
        LmSetJobEntryName(port->job_identifier, 0x2, port);
      } else {
        if (port->trailer_name[0] == 0) LmMakeLocalJcid(port->trailer_name);
        LmJobHeaderOptions options{};
        options.job_line = 1;
        options.name = 1;
        CopyName(options.job_name, port->trailer_name);
        char trailer[kHeaderCapacity];
        DWORD length = LmBuildJobTrailer(trailer, sizeof trailer, options, port);
        DWORD written = 0;
        if (length != 0) {
          LmWriteWithRetry(port, reinterpret_cast<BYTE*>(trailer), length, &written, true, false);
        }
        LmSetJobEntryName(port->trailer_name, 0x2, port);
      }
    }
  }
  // The job's document ends; a port monitor that cannot confirm it (the
  // printer never closed its side) leaves the job unprinted.
  BOOL document_ended = TRUE;
  DWORD end_error = ERROR_SUCCESS;
  if (!IsNetwork(port) || LmHasFlags(port, kLmOwnDocOpen)) {
    // A network port keeps its document open past this point, because bytes still pending must go
    // out first. It is ended further down.
    if (LmHasFlags(port, kLmOwnDocOpen) && !IsNetwork(port)) {
      document_ended = LmEndDocUnderlying(port);
      end_error = document_ended ? ERROR_SUCCESS : GetLastError();
      LmClearFlags(port, kLmOwnDocOpen);
    }
  }
  LmFree(port->doc_info);
  port->doc_info = nullptr;
  port->doc_level = 0;
  if (!LmHasFlags(port, kLmBookkeepingDone)) LmUpdateSendingJobInfo(port, false);
  LmEnterLock(port);
  // The mask clears the sending, paused and cancelling bits (0x1, 0x2 and 0x4) together with
  // 0x100.
  LmUpdateJobStatus(port, 0x107, false);
  LmLeaveLock(port);
  const bool header_written = LmHasFlags(port, kLmHeaderWritten);
  if (!header_written || port->job_data_written == 0) {
    PublishQueueEmpty(port);
  }
  if (port->job_data_written == 0) {
    LmEnterLock(port);
    // Every entry but the last is reported here with two notices each. The last one is the current
    // job, so it goes through owed_ejects and is reported after the document has ended.
    while (port->job_queue_head != nullptr && port->job_queue_head->next != nullptr) {
      LmJobEntry* first = port->job_queue_head;
      if (first->node != nullptr && first->node->printer != nullptr) {
        SetJobW(first->node->printer, first->job_id, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
        SetJobW(first->node->printer, first->job_id, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
      }
      port->job_queue_head = first->next;
      LmFree(first);
    }
    if (port->job_queue_head != nullptr) port->owed_ejects += 2;
    LmEmptyJobQueue(port);
    LmLeaveLock(port);
    LmSetPrinterBusy(port, false);
  }
  if (LmHasFlags(port, kLmBookkeepingDone) || !header_written) {
    if (!IsNetwork(port)) {
      if (!LmHasFlags(port, kLmBookkeepingDone)) LmFinishJobBookkeeping(port, false);
      LmSetPrinterBusy(port, false);
    }
    LmClearFlags(port, kLmBookkeepingDone);
  }
  if (!header_written && !IsNetwork(port)) {
    LmEnterLock(port);
    LmEmptyJobQueue(port);
    LmLeaveLock(port);
  }
  // From here on LmStartDocWrapped no longer answers ERROR_BUSY for this port.
  LmClearFlags(port, kLmJobActive);
  if (LmCountPendingJobs(port) == 0) port->device_accepting = 0;
  GiveIo(port, held);
  LmSetPollWord(&port->busy_with_job, 0);
  // With no polling thread this call must push out the remaining bytes itself. It stops after a
  // minute and drops what is left, so that the spooler is not held forever.
  if (!LmHasFlags(port, kLmPollRunning)) {
    const DWORD began = GetTickCount();
    DWORD written = 0;
    while (PendingBytes(port) != 0) {
      if (GetTickCount() - began >= kFlushLimit) {
        LmDiscardPendingData(port);
        break;
      }
      if (!LmWriteWithRetry(port, nullptr, 0, &written, false, false) && PendingBytes(port) != 0) {
        Sleep(kTimeoutPause);
      }
    }
  }
  if (IsNetwork(port)) {
    auto cancelled_end = [&] {
      // Pending data goes first, so that nothing of the cancelled job is sent after the spooler
      // and the published queue have been told that it is over.
      LmDiscardPendingData(port);
      PublishQueueEmpty(port);
      LmFinishJobBookkeeping(port, true);
    };
    if (LmHasFlags(port, kLmCancelled)) {
      cancelled_end();
    } else {
      // Bytes of the monitor's own that the printer has not taken yet go
      // out as the job's did, until the port gives them up (its time-out:
      // no clock of the monitor's own ends them) or the job ends otherwise.
      while (PendingBytes(port) != 0) {
        if (LmHasFlags(port, kLmBookkeepingDone)) {
          LmFinishJobBookkeeping(port, true);
          break;
        }
        if (LmHasFlags(port, kLmCancelled)) {
          cancelled_end();
          break;
        }
        DWORD written = 0;
        // A failed write with no error set is only a retry. The job counts as cancelled when bytes
        // are left and the port names an error.
        if (!LmWriteWithRetry(port, nullptr, 0, &written, false, false) &&
            PendingBytes(port) != 0 && GetLastError() != ERROR_SUCCESS) {
          cancelled_end();
          break;
        }
      }
    }
    if (LmHasFlags(port, kLmOwnDocOpen)) {
      document_ended = LmEndDocUnderlying(port);
      end_error = document_ended ? ERROR_SUCCESS : GetLastError();
      LmClearFlags(port, kLmOwnDocOpen);
    }
    LmEnterLock(port);
    LmUpdateJobStatus(port, 0x107, false);
    // The printer has the job whole: from now on what its job table says
    // of the job goes to the spooler's record of it (LmPollNetworkJobs).
    for (LmJobEntry* e = port->job_queue_head; document_ended && e != nullptr; e = e->next) {
      if (e->job_id == port->job_id) e->flags |= kLmEntryDelivered;
    }
    LmLeaveLock(port);
  }
  // A cancelled job or one whose end the printer did not confirm is owed
  // nothing: telling the spooler it was ejected would report it printed.
  if (port->owed_ejects != 0 && !LmHasFlags(port, kLmCancelled) && document_ended) {
    // Comes after the document has ended, since only then is it known whether the printer took the
    // job.
    EjectOwed(port, port->owed_ejects);
    // Told the spooler itself: the job leaves the queue, which nobody
    // would otherwise empty.
    LmEnterLock(port);
    if (port->job_queue_tail != nullptr && port->job_queue_tail->job_id == port->job_id) {
      // The list has no back links, so the walk starts at the head. With jobs 7 and 8 queued and 8
      // ending, link stops at the next field of 7, which becomes null, and 7 is the new tail. With
      // 8 alone, head and tail both become null.
      LmJobEntry** link = &port->job_queue_head;
      while (*link != port->job_queue_tail) link = &(*link)->next;
      LmFree(*link);
      *link = nullptr;
      LmJobEntry* last = port->job_queue_head;
      while (last != nullptr && last->next != nullptr) last = last->next;
      port->job_queue_tail = last;
    }
    LmLeaveLock(port);
    if (!LmJobsQueued(port)) LmSetPrinterBusy(port, false);
  }
  if (!document_ended) {
    // The job stays queued nowhere: the printer will not report it.
    LmEnterLock(port);
    LmEmptyJobQueue(port);
    LmLeaveLock(port);
    LmSetPrinterBusy(port, false);
  }
  port->owed_ejects = 0;
  LmClearFlags(port, kLmCancelled | kLmCancelInProgress);
  // Flow control holds for one job only; the next start reads the mode and negotiates again.
  port->port_mode &= ~2;
  LmEnterLock(port);
  port->job_closed = 1;
  // Set under the port lock, which the status handling holds when it reads these two fields, and
  // only after the queue and the flags are settled.
  port->job_ended = 1;
  LmLeaveLock(port);
  // The error kept from the failed end is returned, since the calls in between may have changed
  // the last error.
  if (!document_ended) return LmFail(end_error);
  return TRUE;
}
