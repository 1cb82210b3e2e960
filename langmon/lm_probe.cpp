// The device probe: the IEEE 1284 device ID of what is on a port, through
// the port monitor on local ports and over SNMP on network ports, its model
// against the model table, and the silent state when nothing answers.
#include "lm_probe.h"

#include "lm_devid.h"
#include "lm_jobstat.h"
#include "lm_pjlreply.h"
#include "lm_port.h"
#include "lm_publish.h"
#include "lm_status.h"

#include <snmp/lm_snmp.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// One byte less than the buffer LmProbeDevice allocates for the reply, so the monitor can fill the
// whole capacity and the text still has room for its terminating NUL.
constexpr DWORD kDeviceIdCapacity = 2047;
constexpr DWORD kTryPause = 1000;
constexpr DWORD kFlowPause = 200;
constexpr DWORD kSilentPause = 100;
constexpr size_t kMaxTrailingSpaces = 256;

// Reads all three status words afresh on every call and returns one; index must be 0 to 2. Two
// calls in one expression may therefore see two different states.
DWORD Word(LmPortContext* port, int index) {
  DWORD words[3];
  LmReadPrinterStatus(port, words);
  return words[index];
}

// Word 0 goes to zero and word 2 keeps at most its printing bit, and only when keep_busy is set.
// The items are reset before the publish at the end.
void PublishStatus(LmPortContext* port, DWORD word1, bool keep_busy) {
  const DWORD busy = keep_busy ? (Word(port, 2) & kLmStatusPrinting) : 0;
  LmSetPrinterStatus(port, 0, word1, busy, true);
  LmResetErrorItems(port, true);
  LmResetDisplayItems(port, true);
  LmPublishPortStatusAll(port);
}

// Nothing answers on the port.
void MarkSilent(LmPortContext* port, bool finish_job) {
  LmDiscardPendingData(port);
  // The offline report and the job clean-up run on the change into silence. The flag is set
  // further down, after this test, so repeated silent probes skip the block.
  if (!LmHasFlags(port, kLmNoAnswer)) {
    PublishStatus(port, kLmStatusOffline, true);
    if (finish_job) {
      if (LmJobsQueued(port)) {
        LmEnterLock(port);
        LmUpdateJobStatus(port, kLmJobCancelling, true);
        LmLeaveLock(port);
        // The lock is released across the pause, so other threads can work on the port before the
        // state is looked at again.
        Sleep(kSilentPause);
        // The cancelling state is taken back unless a job is active and its header is already
        // written; such a job keeps it.
        if (!(LmHasFlags(port, kLmJobActive) && LmHasFlags(port, kLmHeaderWritten))) {
          LmEnterLock(port);
          LmUpdateJobStatus(port, kLmJobCancelling, false);
          LmLeaveLock(port);
        }
      }
      LmFinishJobBookkeeping(port, true);
    }
  }
  LmSetFlags(port, kLmNoAnswer);
  LmClearFlags(port, kLmOwnModelDevice);
  // An active job keeps its port mode, whose bit 2 LmProbeDevice reads to choose flow-controlled
  // probing.
  if (!LmHasFlags(port, kLmJobActive)) port->port_mode = 0;
}

// A device of another model: its status words say so once; its name and
// model are still shown.
void MarkForeign(LmPortContext* port, const char* device_id) {
  // The printing bit is masked out because PublishStatus preserves it: words of 0, neutral and
  // printing already say "foreign" and cause no second publish.
  if (!(Word(port, 0) == 0 && Word(port, 1) == kLmStatusNeutral &&
        (Word(port, 2) & ~kLmStatusPrinting) == 0)) {
    PublishStatus(port, kLmStatusNeutral, true);
  }
  LmDecodeForeignDeviceId(port, device_id);
  LmClearFlags(port, kLmOwnModelDevice);
}

// The model match cuts its text into fields; the decoders need it whole.
BOOL MatchCopy(LmPortContext* port, const char* device_id) {
  std::string copy(device_id);
  return LmMatchDeviceModel(port, copy.data());
}

// The device items are marked dirty when the port first turns to a recognised model; the device ID
// is decoded at every probe, so changed values are still picked up.
void MarkRecognised(LmPortContext* port, const char* device_id) {
  if (!LmHasFlags(port, kLmOwnModelDevice)) {
    LmSetFlags(port, kLmOwnModelDevice);
    LmEnterLock(port);
    LmMarkDeviceItemsDirty(port->status_items);
    LmLeaveLock(port);
  }
  LmDecodeDeviceId(port, device_id);
}

}  // namespace

// Accepts text whose last character before any trailing spaces is a semicolon: "MFG:A;MDL:X1;  "
// passes, while "MDL:X1", an empty string, a null or all spaces fail.
bool LmDeviceIdValid(const char* text) {
  if (text == nullptr || text[0] == 0) return false;
  size_t length = std::strlen(text);
  size_t end = length;
  while (end > 0 && text[end - 1] == ' ') --end;
  if (length - end > kMaxTrailingSpaces) return false;
  return end > 0 && text[end - 1] == ';';
}

// Walks the "key:value;" fields, cutting device_id in place, and returns TRUE when the model is in
// the table. An unlisted model stores an empty mask; an ID with no model field leaves the old mask
// alone.
BOOL LmMatchDeviceModel(LmPortContext* port, char* device_id) {
  if (port == nullptr || device_id == nullptr) return FALSE;
  const LmModelMask before = LmDeviceMask(port);
  const char* model = nullptr;
  size_t model_length = 0;
  char* at = device_id;
  while (*at != 0) {
    char* colon = std::strchr(at, ':');
    if (colon == nullptr) break;
    char* value = colon + 1;
    char* semicolon = std::strchr(value, ';');
    // The colon is counted, so "MDL:" gives 4 and "MODEL:" gives 6, and a longer key with the same
    // beginning cannot match.
    const size_t key_length = static_cast<size_t>(colon - at) + 1;
    if (at[0] == 'M' && ((key_length == 6 && std::strncmp(at, "MODEL:", 6) == 0) ||
                         (key_length == 4 && std::strncmp(at, "MDL:", 4) == 0))) {
      // Points into device_id, so the text must stay alive until the table search is over. If
      // several model fields occur, the last one wins.
      model = value;
      // The last field may lack its semicolon; its value then runs to the end of the text. In
      // "MFG:A;MDL:X1;" the second pass finds "X1" with length 2.
      model_length = semicolon != nullptr ? static_cast<size_t>(semicolon - value) : std::strlen(value);
    }
    if (semicolon == nullptr) break;
    *semicolon = 0;
    at = semicolon + 1;
  }
  BOOL known = FALSE;
  if (model != nullptr) {
    LmModelMask mask{0, 0};
    for (const LmModelRow* row = kLmModelTable; row->model_text != nullptr; ++row) {
      // Length and bytes must both agree, so "X1" does not match a row "X10", and case counts.
      if (std::strlen(row->model_text) == model_length &&
          std::memcmp(row->model_text, model, model_length) == 0) {
        mask = row->mask;
        known = TRUE;
        break;
      }
    }
    LmEnterLock(port);
    port->device_mask = mask;
    LmLeaveLock(port);
  }
  if (!LmHasFlags(port, kLmJobActive) && !LmJobsQueued(port) &&
      LmMaskDiffers(before, LmDeviceMask(port))) {
    // The watchers drop nodes under the port lock.
    LmEnterLock(port);
    for (LmPrinterNode* node = port->printer_nodes; node != nullptr; node = node->next) {
      LmPublishAllToNode(port, node);
    }
    LmLeaveLock(port);
  }
  return known;
}

// Returns the port's address as a heap string that the caller frees with LmFreeA, or null when
// none is found. The spooler is asked on Vista and later, the registry on earlier systems.
char* LmGetPortAddress(const WCHAR* port_name) {
  if (port_name == nullptr) return nullptr;
  if (LmIsVistaOrLater()) {
    std::u16string object = u",XcvPort ";
    object += port_name;
    HANDLE xcv = nullptr;
    if (!OpenPrinterW(object.c_str(), &xcv, nullptr)) return nullptr;
    WCHAR address[130] = {};
    DWORD needed = 0;
    DWORD status = 0;
    // The size passed is one character short of the zeroed array (258 of 260 bytes), so the
    // address stays terminated even if the answer fills it.
    BOOL ok = XcvDataW(xcv, u"IPAddress", nullptr, 0, reinterpret_cast<PBYTE>(address),
                       sizeof address - sizeof(WCHAR), &needed, &status);
    ClosePrinter(xcv);
    // XcvDataW succeeding means just that the call reached the port monitor; the monitor's own
    // result comes back in status, so both are checked.
    if (!ok || status != ERROR_SUCCESS || address[0] == 0) return nullptr;
    return LmWideToAnsi(address);
  }
  std::u16string path =
      u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\";
  path += port_name;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  char* result = nullptr;
  // The IP address is preferred; the host name is used when that value is missing, empty or not a
  // string.
  for (const WCHAR* name : {u"IPAddress", u"HostName"}) {
    WCHAR value[130] = {};
    DWORD size = sizeof value - sizeof(WCHAR);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && value[0] != 0) {
      result = LmWideToAnsi(value);
      break;
    }
  }
  RegCloseKey(key);
  return result;
}

// TRUE means that the device answered, even if its model is foreign. A missing address or a failed
// allocation leaves answered at 0 and is handled as silence.
BOOL LmProbeNetworkDevice(LmPortContext* port) {
  char* address = LmGetPortAddress(port->port_name);
  auto* device_id = static_cast<char*>(LmAlloc(2048));
  int answered = 0;
  if (address != nullptr && device_id != nullptr) {
    answered = LmSnmpGetDeviceId(address, device_id, 2048);
  }
  LmFreeA(address);
  if (answered != 0) {
    LmClearFlags(port, kLmNoAnswer);
    if (MatchCopy(port, device_id)) {
      MarkRecognised(port, device_id);
    } else {
      MarkForeign(port, device_id);
    }
  } else {
    // Silent before the items are reset, so that they say "unknown"
    // rather than keep what the printer said last.
    LmDiscardPendingData(port);
    LmSetFlags(port, kLmNoAnswer);
    LmClearFlags(port, kLmOwnModelDevice);
    PublishStatus(port, 0, false);
    if (!LmHasFlags(port, kLmJobActive)) port->port_mode = 0;
  }
  LmFree(device_id);
  return answered != 0 ? TRUE : FALSE;
}

// A null port or one without the bidi kind has nothing to probe and gives TRUE. On a local port
// TRUE otherwise means a recognised model; a foreign one gives FALSE although it answered.
BOOL LmProbeDevice(LmPortContext* port) {
  if (port == nullptr || (port->port_kind & kLmPortBidi) == 0) return TRUE;
  if ((port->port_kind & kLmPortNetwork) != 0) return LmProbeNetworkDevice(port);
  bool opened_here = false;
  // A document that is already open is used and left open; opened_here makes sure that this call
  // closes just what it opened.
  if (!LmHasFlags(port, kLmOwnDocOpen)) {
    if (!LmOpenOwnDocument(port)) {
      MarkSilent(port, true);
      return FALSE;
    }
    opened_here = true;
  }
  const bool flow = (port->port_mode & 2) != 0;
  int tries = 1;
  // A requested triple probe is used up by this call. With three tries the pauses add up to two
  // seconds at most, as none follows the last try.
  if (port->probe_thrice != 0 || LmHasFlags(port, kLmJobActive)) tries = 3;
  port->probe_thrice = 0;
  auto* reply = static_cast<BYTE*>(LmAlloc(kDeviceIdCapacity + 1));
  DWORD returned = 0;
  bool stopped = false;
  for (int attempt = 0; reply != nullptr && attempt < tries; ++attempt) {
    if (flow && port->device_accepting != 0) {
      stopped = true;
      break;
    }
    if (flow) Sleep(kFlowPause);
    BOOL ok = FALSE;
    returned = 0;
    LmEnterLock(port);
    if (port->port_monitor.pfnGetPrinterDataFromPort != nullptr) {
      ok = port->port_monitor.pfnGetPrinterDataFromPort(port->port_handle,
                                                        IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr,
                                                        0, reinterpret_cast<LPWSTR>(reply),
                                                        kDeviceIdCapacity, &returned);
    }
    LmLeaveLock(port);
    // A successful call that returns no bytes counts as no answer and is tried again.
    if (ok && returned > 0) break;
    returned = 0;
    if (attempt + 1 < tries) Sleep(kTryPause);
  }
  BOOL result = FALSE;
  if (stopped || reply == nullptr) {
    result = FALSE;
  } else if (returned == 0) {
    // In these cases the port is still marked silent, but the queued jobs' status and bookkeeping
    // are left as they are.
    const bool skip_job = (flow && LmHasFlags(port, kLmJobActive) && port->device_accepting == 0) ||
                          LmHasFlags(port, kLmHeaderPending);
    MarkSilent(port, !skip_job);
  } else {
    // Two length bytes, then the text.
    const DWORD text_length = returned > 2 ? returned - 2 : 0;
    char* text = reinterpret_cast<char*>(reply);
    std::memmove(text, reply + 2, text_length);
    text[text_length] = 0;
    // A malformed ID changes neither the flags nor the mask; the probe just returns FALSE.
    if (LmDeviceIdValid(text)) {
      LmClearFlags(port, kLmNoAnswer);
      if (MatchCopy(port, text)) {
        MarkRecognised(port, text);
        result = TRUE;
      } else {
        MarkForeign(port, text);
      }
    }
  }
  LmFree(reply);
  if (opened_here) LmCloseOwnDocument(port);
  return result;
}

// Feeds what the device sent to the reply parser and carries an unfinished reply over to the next
// read or call. TRUE does not mean that data came; FALSE means the document could not be opened.
BOOL LmReadBackChannel(LmPortContext* port, bool publish) {
  if (port == nullptr || (port->port_kind & kLmPortBidi) == 0) return TRUE;
  bool opened_here = false;
  if (!LmHasFlags(port, kLmOwnDocOpen)) {
    if (!LmOpenOwnDocument(port)) {
      if (LmIsUsbPortName(port->port_name)) {
        LmSetFlags(port, kLmNoAnswer);
        port->port_mode = 0;
      }
      return FALSE;
    }
    opened_here = true;
  }
  DWORD reader_flags = 0;
  const DWORD asked = LmIsUsbPortName(port->port_name) ? 1024 : 1023;
  std::string text;
  for (DWORD reads = 0; reads < kLmBackChannelReads; ++reads) {
    BYTE buffer[1024];
    DWORD read = 0;
    // A failed read counts as an empty one, so a carried reply still goes through the parser once
    // before the loop ends.
    if (!LmReadUnderlying(port, buffer, asked, &read)) read = 0;
    read = std::min<DWORD>(read, asked);
    // The reply carried from the last read goes in front.
    text.assign(port->carried_reply != nullptr ? port->carried_reply : "", port->carried_length);
    // The text now holds its own copy. Pointer and length are cleared together because the
    // assignment above pairs a null pointer with a length of zero.
    LmFreeA(port->carried_reply);
    port->carried_reply = nullptr;
    port->carried_length = 0;
    text.append(reinterpret_cast<const char*>(buffer), read);
    size_t cursor = 0;
    while (cursor < text.size()) {
      const size_t before = cursor;
      const int result = LmHandlePjlReply(text, &cursor, port, &reader_flags, publish);
      if (result == kLmPjlReplyWaiting) {
        // The cursor is capped so that one past the end gives 0 and the unsigned subtraction
        // cannot wrap.
        const size_t rest = text.size() - std::min(cursor, text.size());
        // A reply that grows past any real one is not kept: the parser
        // drops it up to its form feed.
        if (rest > kLmCarriedReplyMax) {
          LmEnterLock(port);
          LmResetPjlParser(port->reply_parser, true);
          LmLeaveLock(port);
        } else if (rest > 0) {
          // With 1000 bytes of text and the cursor at 900, the last 100 are kept and lead the next
          // read. If the allocation fails, the length stays 0 and they are dropped.
          port->carried_reply = static_cast<char*>(LmAlloc(rest + 1));
          if (port->carried_reply != nullptr) {
            std::memcpy(port->carried_reply, text.data() + cursor, rest);
            port->carried_length = static_cast<DWORD>(rest);
          }
        }
        break;
      }
      // A reply reported done without moving the cursor would otherwise repeat forever.
      if (result != kLmPjlReplyDone || cursor <= before) break;
    }
    if (read == 0) break;
  }
  if (opened_here) LmCloseOwnDocument(port);
  return TRUE;
}
