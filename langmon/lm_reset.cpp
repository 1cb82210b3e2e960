// Status reset and the small steps of polling.
#include "lm_reset.h"

#include "lm_jobstat.h"
#include "lm_jobwrap.h"
#include "lm_pjlreply.h"
#include "lm_port.h"
#include "lm_publish.h"
#include "lm_status.h"

#include <string>

namespace {

// Drains the back channel, resets a port's status and supports the polling thread and refresh
// requests. Routines that talk to the printer open the monitor's own document when it is closed
// and close it again only if they opened it; the polling open leaves it open and sets
// own_doc_by_poll instead. The stop test works on the shared poll words, where a suspend request
// is weighed before wake and hold.
constexpr DWORD kDrainPause = 1100;
constexpr DWORD kDrainBurst = 4500;
constexpr DWORD kDrainRest = 4000;
// Every state flag but those of the port's life (the polling flags, the
// own document, the manager's end, closing).
constexpr DWORD kResetKeep = 0xF4401D4E;

bool IsUsb(const LmPortContext* port) { return LmIsUsbPortName(port->port_name); }

// Opens the own document when none is open; true when this call opened it.
bool OpenIfClosed(LmPortContext* port, bool* failed) {
  *failed = false;
  // False without `failed` means that the document was already open, so the caller must leave it
  // open.
  if (LmHasFlags(port, kLmOwnDocOpen)) return false;
  if (!LmOpenOwnDocument(port)) {
    *failed = true;
    return false;
  }
  return true;
}

}  // namespace

BOOL LmDrainBackChannel(bool pause, LmPortContext* port) {
  if (port == nullptr) return FALSE;
  bool failed = false;
  const bool opened = OpenIfClosed(port, &failed);
  if (failed) return FALSE;
  const DWORD asked = IsUsb(port) ? 1024 : 1023;
  BYTE buffer[1024];
  DWORD total = 0;
  bool rested = false;
  for (DWORD reads = 0; reads < kLmDrainMaxReads; ++reads) {
    if (pause) Sleep(kDrainPause);
    DWORD read = 0;
    // A failed read ends the drain just like an empty one, and the result is still TRUE.
    if (!LmReadUnderlying(port, buffer, asked, &read) || read == 0) {
      // A printer that said a lot gets one long pause to say the rest.
      if (total > kDrainBurst && !rested) {
        // The total stays above the limit, so without this mark each further empty read would cost
        // another long pause.
        rested = true;
        Sleep(kDrainRest);
        continue;
      }
      break;
    }
    total += read;
  }
  if (opened) LmCloseOwnDocument(port);
  return TRUE;
}

void LmResetPortStatus(LmPortContext* port) {
  if (port == nullptr) return;
  // Clears the flags in one atomic step, so a flag another thread sets at the same time is not
  // overwritten by a stale value.
  __atomic_fetch_and(&port->state_flags, static_cast<LONG>(kResetKeep), __ATOMIC_SEQ_CST);
  port->node_sync_counter = 0;
  LmResetErrorItems(port, true);
  LmClearJobStatus(port);
  LmResetDisplayItems(port, true);
  LmDiscardPendingData(port);
  // Parser, queue and history are emptied under one hold of the lock, so a flush, which takes it
  // too, cannot run between them.
  LmEnterLock(port);
  LmResetPjlParser(port->reply_parser, true);
  LmEmptyJobQueue(port);
  LmClearJobInfoHistory(port);
  if (__atomic_load_n(&port->query_flag, __ATOMIC_SEQ_CST) == 0) {
    for (LmPrinterNode* node = port->printer_nodes; node != nullptr; node = node->next) {
      LmPublishPortStatus(port, node, nullptr);
    }
  }
  LmLeaveLock(port);
  LmSetPollWord(&port->busy_with_job, 0);
}

BOOL LmSendUstatusOff(LmPortContext* port) {
  if (port == nullptr) return FALSE;
  DWORD words[3];
  // A readable status can forbid the command; an unreadable one does not stop it.
  if (LmReadPrinterStatus(port, words)) {
    if ((words[1] & kLmStatusOffline) != 0 || !LmHasFlags(port, kLmOwnModelDevice) ||
        (words[2] & (0x1000 | 0x200)) != 0) {
      return FALSE;
    }
  }
  const std::string off = std::string(kLmUel) + "@PJL USTATUSOFF\r\n" + kLmUel;
  bool failed = false;
  const bool opened = OpenIfClosed(port, &failed);
  if (failed) return FALSE;
  DWORD written = 0;
  LmWriteWithRetry(port, reinterpret_cast<const BYTE*>(off.data()), static_cast<DWORD>(off.size()),
                   &written, false, false);
  if (opened) LmCloseOwnDocument(port);
  LmDiscardPendingData(port);
  return TRUE;
}

BOOL LmOpenUnderlyingForPoll(LmPortContext* port) {
  // A port without a back channel has nothing to open and counts as success, with own_doc_by_poll
  // unchanged.
  if (LmHasFlags(port, kLmOwnDocOpen) || (port->port_kind & kLmPortBidi) == 0) return TRUE;
  if (!LmOpenOwnDocument(port)) return FALSE;
  port->own_doc_by_poll = 1;
  return TRUE;
}

bool LmShouldStopPolling(LmPortContext* port) {
  if (LmPollWord(&port->poll_suspend) != 0) {
    // An active job cancels the suspend request, and polling goes on whatever wake and hold say.
    if (LmHasFlags(port, kLmJobActive)) {
      LmSetPollWord(&port->poll_suspend, 0);
      LmSetPollWord(&port->poll_suspend_acked, 0);
      return false;
    }
    if (LmJobsQueued(port) && (port->port_kind & kLmPortBidi) != 0) {
      LmSetPollWord(&port->poll_suspend_acked, 1);
    }
    // With both cleared, the test keeps answering true after the suspension is lifted, until wake
    // or hold is set again.
    LmSetPollWord(&port->poll_wake, 0);
    LmSetPollWord(&port->poll_hold, 0);
    return true;
  }
  return LmPollWord(&port->poll_wake) == 0 && LmPollWord(&port->poll_hold) == 0;
}

DWORD LmParseRefreshRequest(const char* list, LmPrinterNode* node, LmPortContext* port) {
  if (list == nullptr || port == nullptr) return 0;
  DWORD groups = 0;
  std::string names(list);
  size_t at = 0;
  // For "A;B" the names start at 0 and 2, and the position then becomes 4, past the size of 3,
  // which ends the loop.
  while (at <= names.size()) {
    size_t end = names.find(';', at);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(at, end - at);
    LmStatusItem* row = LmLookupStatusItemForNode(name.c_str(), port->status_items, node, port);
    if (row != nullptr) {
      if ((name == "PrinterQueue" || name == "PrintingJobInfo2") && port->job_closed != 0) {
        // This changes the table row itself, so later requests see group 0x2 as well.
        row->refresh_group = 0x2;
      }
      groups |= row->refresh_group;
    }
    at = end + 1;
  }
  return groups;
}
