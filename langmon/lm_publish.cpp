// Publication of status items to the printers' status managers, by publish
// kind, and the port status of the spooler.
#include "lm_publish.h"

#include "lm_jobstat.h"
#include "lm_jobwrap.h"
#include "lm_port.h"

#include <cstring>

namespace {

// Sends changed status items to the status managers of a port's printers and turns the three
// PrinterStatus words into the port status the spooler shows. LmFlushStatusItems walks the item
// table under the port lock and picks a sender by publish kind; a row is marked clean when its
// sender returns true and otherwise stays dirty for a later flush. Job information has its own
// path, which also retires jobs from the queue and moves the item along the job history.
// LmPublishAllToNode gives a newly bound node the current values without touching the dirty marks.
constexpr DWORD kNeutralWords[3] = {0, kLmStatusNeutral, 0};
constexpr DWORD kAnswerBits = 0x1F00;  // no answer, neutral, port open or closed
// Milliseconds waited before a cleared value and again before the next history entry; both waits
// happen inside the flush, with the port lock held.
constexpr DWORD kInfoPause = 150;

// The port-status table: masks of the three words, then PORT_INFO_3 code
// and severity. The first row with a shared bit decides.
struct PortStatusRow {
  // One mask per PrinterStatus word, in the same order; a zero mask matches nothing.
  DWORD masks[3];
  // A winspool port status, for example 2 for a paper jam or 7 for an open door; 0 clears the
  // status. The severities are 1 for an error, 2 for a warning and 3 for information.
  DWORD code;
  DWORD severity;
};
// clang-format off
constexpr PortStatusRow kPortStatus[] = {
    {{0, 0x100, 0}, 0, 0},           {{0, 0x200, 0}, 0, 0},
    {{0, 0x80, 0}, 8, 1},            {{0, 0, 0x20}, 0, 0},
    {{0x80, 0, 0}, 8, 1},            {{0, 0, 0x8000}, 7, 1},
    {{0, 0, 0x2000}, 8, 1},          {{0x8000, 0, 0}, 8, 1},
    {{0, 0x80000000, 0}, 8, 1},      {{0, 0x1000000, 0}, 8, 1},
    {{0, 0x4, 0}, 8, 1},             {{0, 0, 0x10000}, 2, 1},
    {{0, 0, 0x1000000}, 8, 1},       {{0x8, 0, 0}, 8, 1},
    {{0, 0x8, 0}, 5, 1},             {{0, 0x10, 0}, 8, 1},
    {{0, 0, 0x4000}, 6, 2},          {{0, 0, 0x40000}, 5, 1},
    {{0, 0, 0x80000}, 8, 2},         {{0, 0, 0x100000}, 9, 1},
    {{0, 0, 0x200000}, 9, 1},        {{0, 0, 0x400000}, 9, 1},
    {{0x2000, 0, 0}, 8, 1},          {{0, 0, 0x40000000}, 3, 1},
    {{0, 0, 0x800000}, 3, 1},        {{0, 0, 0x4000000}, 5, 1},
    {{0x10, 0, 0}, 8, 1},            {{0x20, 0, 0}, 8, 1},
    {{0, 0, 0x20000}, 1, 2},         {{0, 0x40000000, 0}, 1, 1},
    {{0, 0, 0x80000}, 8, 2},         {{0, 0, 0x1000}, 1, 1},
    {{0, 0, 0x100}, 0, 0},           {{0, 0, 0x8000000}, 0, 0},
    {{0, 0, 0x10000000}, 0, 0},      {{0, 0, 0x200}, 0, 0},
    {{0, 0, 0x10}, 11, 3},           {{0, 0x8000, 0}, 11, 3},
    {{0, 0, 0x8}, 0, 0},             {{0, 0x4000, 0}, 8, 2},
    {{0, 0, 0x2}, 10, 2},            {{0, 0, 0x800}, 8, 2},
    {{0, 0, 0x4}, 0, 0},             {{0, 0, 0x40}, 0, 0},
    {{0, 0, 0x1}, 0, 0},
};
// clang-format on
static_assert(sizeof kPortStatus / sizeof kPortStatus[0] == 45);

bool NodeMatchesDevice(const LmPrinterNode* node, LmPortContext* port) {
  return LmMaskIntersects(node->model_mask, LmDeviceMask(port));
}

// A node that is bound gets the call; a muted one counts as served.
enum class Sent { kUnbound, kMuted, kOk, kFailed };
// The binding is tested before the mute flag, so a node that is both muted and unbound counts as
// unserved although callers accept a mute as success.
Sent SendTo(LmPrinterNode* node, const char* name, const void* value, DWORD size) {
  if (!LmNodeBound(node)) return Sent::kUnbound;
  if ((node->flags & kLmNodeMuted) != 0) return Sent::kMuted;
  return LmSendItem(node, name, value, size) ? Sent::kOk : Sent::kFailed;
}

// Kinds 1, 8 and 9: every node, an unbound one ending the kind at once.
bool PublishToNodes(LmPortContext* port, LmStatusItem* row, DWORD size) {
  bool ok = true;
  DWORD words[3] = {};
  if (row->publish_kind == 8 && size >= sizeof words) std::memcpy(words, row->data, sizeof words);
  for (LmPrinterNode* node = port->printer_nodes; node != nullptr; node = node->next) {
    // The row stays dirty, so nodes ahead of the unbound one, already served here, get the value
    // again at the next flush.
    if (!LmNodeBound(node)) return false;
    const void* value = row->data;
    if (row->publish_kind == 9 && !NodeMatchesDevice(node, port)) continue;
    // A node of another model sees the real words only while an answer bit is set: words[1] =
    // 0x200 goes through as it is, words[1] = 0x8 is replaced by the neutral words. A value
    // shorter than three words leaves the copy zero and so counts as having no answer bit.
    if (row->publish_kind == 8 && !NodeMatchesDevice(node, port) && (words[1] & kAnswerBits) == 0) {
      value = kNeutralWords;
    }
    if (SendTo(node, row->name, value, size) == Sent::kFailed) ok = false;
  }
  return ok;
}

bool PublishToCurrentNode(LmPortContext* port, LmStatusItem* row, DWORD size) {
  LmPrinterNode* node = port->current_node;
  if (node == nullptr) return false;
  Sent sent = SendTo(node, row->name, row->data, size);
  return sent == Sent::kOk || sent == Sent::kMuted;
}

// A node with several queued jobs gets the item once, because kLmNodeServed marks it during the
// walk. The marks are cleared at the end, or the next item of this kind would skip those nodes. A
// job without a node keeps the row dirty.
bool PublishToQueuedJobNodes(LmPortContext* port, LmStatusItem* row, DWORD size) {
  bool ok = true;
  for (LmJobEntry* job = port->job_queue_head; job != nullptr; job = job->next) {
    if (job->node == nullptr) {
      ok = false;
      continue;
    }
    if ((job->node->flags & kLmNodeServed) != 0) continue;
    Sent sent = SendTo(job->node, row->name, row->data, size);
    // Marked after success only, so a second job of the same node tries again when the first send
    // failed.
    if (sent == Sent::kOk || sent == Sent::kMuted) job->node->flags |= kLmNodeServed;
  }
  for (LmPrinterNode* node = port->printer_nodes; node != nullptr; node = node->next) {
    node->flags &= ~kLmNodeServed;
  }
  return ok;
}

LmJobEntry* QueuedJob(LmPortContext* port, DWORD job_id) {
  for (LmJobEntry* job = port->job_queue_head; job != nullptr; job = job->next) {
    if (job->job_id == job_id) return job;
  }
  return nullptr;
}

// Copies bytes because the offset need not be aligned; the caller must have checked that offset +
// 4 lies within the value.
DWORD ReadDword(const BYTE* value, DWORD offset) {
  DWORD v = 0;
  std::memcpy(&v, value + offset, sizeof v);
  return v;
}

void WriteDword(BYTE* value, DWORD offset, DWORD v) { std::memcpy(value + offset, &v, sizeof v); }

// A job later in the queue started: the jobs ahead of it are done.
void PublishQueuedJobInfo(LmPortContext* port, LmStatusItem* row, DWORD size,
                          LmJobEntry* started) {
  // Without memory no job is retired here, and the caller goes on with the started job still
  // behind the others.
  BYTE* scratch = static_cast<BYTE*>(LmAlloc(size));
  if (scratch == nullptr) return;
  LmJobEntry* first = port->job_queue_head;
  // The first bound job was already announced when its start is published or the item is marked
  // ended, so it gets just the zeroed value and not its ID again.
  bool skip_first_bound =
      (row->flags & kLmInfoEnded) != 0 ||
      (first != nullptr && (first->flags & kLmEntryStartPublished) != 0);
  LmPrinterNode* last_node = nullptr;
  // With jobs 5, 6 and 7 queued and 7 started, 5 and 6 each have their ID and then a zeroed value
  // sent to their node and are retired, leaving 7 at the head. Jobs without a bound node are
  // retired silently.
  while (port->job_queue_head != nullptr && port->job_queue_head != started) {
    LmJobEntry* job = port->job_queue_head;
    LmPrinterNode* node = job->node;
    last_node = node;
    if (node != nullptr && LmNodeBound(node)) {
      bool failed = false;
      if (skip_first_bound) {
        skip_first_bound = false;
      } else {
        std::memset(scratch, 0, size);
        WriteDword(scratch, kLmInfoJobId, job->job_id);
        failed = SendTo(node, row->name, scratch, size) == Sent::kFailed;
      }
      if (!failed) {
        std::memset(scratch, 0, size);
        SendTo(node, row->name, scratch, size);
      }
    }
    LmRetireFirstJob(port);
  }
  // The started job has ended as well: the node of the last retired job is told its ID here, and
  // the caller then sends the value with ID 0 to the job's own node.
  if ((row->flags & kLmInfoEnded) != 0 && last_node != nullptr && LmNodeBound(last_node) &&
      started != nullptr) {
    std::memset(scratch, 0, size);
    WriteDword(scratch, kLmInfoJobId, started->job_id);
    SendTo(last_node, row->name, scratch, size);
  }
  LmFree(scratch);
}

// Finds the queued job by the ID inside the value and sends to that job's node. False keeps the
// item dirty with its marks, but jobs ahead that were retired on the way stay retired.
bool PublishJobInfo(LmPortContext* port, LmStatusItem* row, DWORD size) {
  if (row->data == nullptr || size < kLmInfoJobId + 4) return false;
  const DWORD job_id = ReadDword(row->data, kLmInfoJobId);
  LmJobEntry* job = QueuedJob(port, job_id);
  if (job == nullptr) return false;
  if ((row->flags & kLmInfoStarted) != 0 && job != port->job_queue_head) {
    PublishQueuedJobInfo(port, row, size, job);
  }
  LmPrinterNode* node = job->node;
  bool sent_ok = false;
  {
    // The ended form zeroes fields, so it is made in a copy: row->data may be the same block as a
    // history entry's value and has to keep them.
    BYTE* value = static_cast<BYTE*>(LmAlloc(size));
    if (value == nullptr) return false;
    std::memcpy(value, row->data, size);
    if ((row->flags & kLmInfoEnded) != 0) {
      WriteDword(value, kLmInfoJobId, 0);
      if ((row->flags & kLmInfoStarted) != 0 && size >= kLmInfoPageCount + 4) {
        WriteDword(value, kLmInfoPageCount, 0);
      }
      if ((row->flags & kLmInfoStarted) != 0) Sleep(kInfoPause);
    }
    Sent sent = node == nullptr ? Sent::kUnbound : SendTo(node, row->name, value, size);
    LmFree(value);
    sent_ok = sent == Sent::kOk || sent == Sent::kMuted;
    // Returns before any start or end mark changes, so the next flush repeats this step.
    if (sent == Sent::kUnbound || sent == Sent::kFailed) return false;
  }
  // Tells PublishQueuedJobInfo later that this job's ID has been announced.
  if ((row->flags & kLmInfoStarted) != 0) job->flags |= kLmEntryStartPublished;
  if ((row->flags & kLmInfoEnded) != 0) {
    // An end without a start mark clears just itself; the history and the queue move on only when
    // both are set.
    row->flags &= ~kLmInfoEnded;
    if ((row->flags & kLmInfoStarted) != 0) {
      row->flags &= ~kLmInfoStarted;
      LmJobInfoHistory* history = port->job_info_history;
      if (history != nullptr && history->count > 1) {
        LmJobInfoEntry* gone = history->first;
        history->first = gone->next;
        --history->count;
        // Entry and item can share one block. It is then freed once, through row->data, when the
        // item's value is replaced.
        if (gone->value != row->data) LmFree(gone->value);
        LmFree(gone);
        LmJobInfoEntry* now = history->first;
        // The item takes the next entry's value: they share one block.
        if (row->data != now->value) LmFree(row->data);
        row->data = now->value;
        row->flags = now->value != nullptr ? now->flags : 0;
        if (sent_ok && row->data != nullptr && node != nullptr) {
          // The flush marks the row clean after this returns, so the next entry's value is sent
          // now instead of waiting for another change.
          Sleep(kInfoPause);
          SendTo(node, row->name, row->data, size);
        }
      } else if (history != nullptr && history->count == 1) {
        LmJobInfoEntry* gone = history->first;
        history->first = nullptr;
        history->count = 0;
        if (gone->value != row->data) LmFree(gone->value);
        LmFree(gone);
        LmFree(row->data);
        row->data = nullptr;
        row->flags = 0;
        row->dirty = 0;
      }
      // The printer reported the job printed (a start, then an end): it is
      // retired. A job that was only sent is not.
      if (port->job_queue_head != nullptr && port->job_queue_head->job_id == job_id) {
        LmRetireFirstJob(port);
        if (LmIsUsbPortName(port->port_name)) {
          while (port->job_queue_head != nullptr && port->job_queue_head->job_id == job_id) {
            LmRetireFirstJob(port);
          }
        }
        if (port->job_queue_head == nullptr) LmSetPrinterBusy(port, false);
      }
    }
  }
  return true;
}

// Compares addresses, not contents: a match means that the block is owned by the history entry
// too.
bool SharedWithHistory(const LmPortContext* port, const BYTE* value) {
  if (port->job_info_history == nullptr) return false;
  for (LmJobInfoEntry* e = port->job_info_history->first; e != nullptr; e = e->next) {
    if (e->value == value) return true;
  }
  return false;
}

}  // namespace

BOOL LmSendItem(LmPrinterNode* node, const char* name, const void* value, DWORD size) {
  if (node == nullptr || node->api.UpdatePrinterStatusA == nullptr || node->manager == nullptr) {
    return FALSE;
  }
  return node->api.UpdatePrinterStatusA(node->manager, name, static_cast<const BYTE*>(value),
                                        size) == 0;
}

LONG LmFlushStatusItems(LmPortContext* port) {
  if (port == nullptr || port->status_items == nullptr) return -1;
  LmEnterLock(port);
  LONG count = 0;
  for (LmStatusItem* row = port->status_items; row->name != nullptr; ++row) {
    if (row->dirty == 0 || row->data == nullptr) continue;
    const DWORD size = LmStatusItemSize(row);
    if (size == 0 || size == 0xFFFFFFFF) continue;
    bool ok = false;
    switch (row->publish_kind) {
      case 1:
      case 8:
      case 9:
        ok = PublishToNodes(port, row, size);
        break;
      case 2:
        ok = PublishJobInfo(port, row, size);
        break;
      case 5:
        ok = PublishToQueuedJobNodes(port, row, size);
        break;
      case 6:
        ok = PublishToCurrentNode(port, row, size);
        break;
      default:
        // Continues the row loop, not just the switch, so a row of an unknown kind stays dirty.
        continue;
    }
    if (!ok) continue;
    row->dirty = 0;
    ++count;
    // Flags and data are read again here because PublishJobInfo may have put the next entry in the
    // row or emptied it.
    if ((row->flags & kLmItemKeepAfterPublish) == 0 && row->data != nullptr) {
      // A value the history still holds is its entry's to free.
      if (!SharedWithHistory(port, row->data)) LmFree(row->data);
      row->data = nullptr;
    }
  }
  LmLeaveLock(port);
  return count;
}

// Takes no lock itself, so the table must not change during the walk. It calls LmSendItem
// directly, which does not look at the mute flag.
LONG LmPublishAllToNode(LmPortContext* port, LmPrinterNode* node) {
  if (port == nullptr || port->status_items == nullptr || node == nullptr) return -1;
  if (!LmNodeBound(node)) return 0;
  LONG count = 0;
  for (LmStatusItem* row = port->status_items; row->name != nullptr; ++row) {
    if ((row->flags & kLmItemPublishOnBind) == 0 || row->data == nullptr) continue;
    if (std::strcmp(row->name, "SpooledFileInfo") == 0) continue;
    const DWORD size = LmStatusItemSize(row);
    if (size == 0 || size == 0xFFFFFFFF) continue;
    const void* value = row->data;
    switch (row->publish_kind) {
      // Kind 6 goes to the given node here, whether or not it is the port's current node.
      case 1:
      case 6:
        break;
      case 8: {
        DWORD words[3] = {};
        std::memcpy(words, row->data, sizeof words);
        if ((words[1] & 0xF00) == 0 && !NodeMatchesDevice(node, port)) value = kNeutralWords;
        break;
      }
      case 9:
        if (!NodeMatchesDevice(node, port)) continue;
        break;
      default:
        // Kinds 2 and 5 follow queued jobs, so binding a node does not send them.
        continue;
    }
    if (LmSendItem(node, row->name, value, size)) ++count;
  }
  return count;
}

void LmPortStatusOf(const DWORD words[3], DWORD* code, DWORD* severity) {
  *code = 0;
  *severity = 0;
  // Row order is priority: words {0, 0x108, 0} match the 0x100 row first and give 0, 0, although
  // the later 0x8 row would give 5, 1.
  for (const PortStatusRow& row : kPortStatus) {
    if ((row.masks[0] & words[0]) != 0 || (row.masks[1] & words[1]) != 0 ||
        (row.masks[2] & words[2]) != 0) {
      *code = row.code;
      *severity = row.severity;
      return;
    }
  }
}

BOOL LmSetSpoolerPortStatus(LmPortContext* port, const DWORD* words) {
  DWORD code = 0;
  DWORD severity = 0;
  // The watchers drop nodes under the port lock.
  LmEnterLock(port);
  // LmPublishPortStatusAll and LmResetPortStatus arrive here already holding the port lock, so the
  // lock must allow nested entry by one thread.
  LmPrinterNode* first = port->printer_nodes;
  if (first != nullptr && words != nullptr && NodeMatchesDevice(first, port)) {
    LmPortStatusOf(words, &code, &severity);
  }
  LmLeaveLock(port);
  PORT_INFO_3W info{code, nullptr, severity};
  return SetPortW(nullptr, port->port_name, 3, reinterpret_cast<LPBYTE>(&info));
}

BOOL LmPublishPortStatus(LmPortContext* port, LmPrinterNode* node, const DWORD* words) {
  if (port == nullptr || node == nullptr || node->printer == nullptr || !LmNodeBound(node)) {
    return FALSE;
  }
  DWORD copy[3] = {};
  if (words != nullptr) std::memcpy(copy, words, sizeof copy);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"TARVEXP:OpenPrinterMutex");
  if (mutex == nullptr) return FALSE;
  BOOL result = FALSE;
  const DWORD taken = WaitForSingleObject(mutex, 0);
  // An abandoned mutex is owned by this thread as well, its last owner having ended without
  // releasing it, so it too must be released.
  if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) {
    result = LmSetSpoolerPortStatus(port, copy);
    ReleaseMutex(mutex);
  }
  CloseHandle(mutex);
  return result;
}

BOOL LmPublishPortStatusAll(LmPortContext* port) {
  if (port == nullptr) return FALSE;
  // The row and the node list change under the port lock on other threads.
  LmEnterLock(port);
  LmStatusItem* row = LmLookupStatusItem("PrinterStatus", port->status_items, port);
  if (row == nullptr || row->data == nullptr) {
    LmLeaveLock(port);
    return FALSE;
  }
  DWORD words[3];
  std::memcpy(words, row->data, sizeof words);
  BOOL ok = TRUE;
  for (LmPrinterNode* node = port->printer_nodes; node != nullptr; node = node->next) {
    // One failed node does not stop the others; it only turns the result to FALSE.
    if (!LmPublishPortStatus(port, node, words)) ok = FALSE;
  }
  LmLeaveLock(port);
  return ok;
}
