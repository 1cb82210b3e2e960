// The polling thread, its cycle, the network job poll and the refresh
// command. Lock order: the I/O mutex before the port lock; the port lock
// is held only for short steps (and across the network job walk).
#include "lm_poll.h"

#include "lm_jobstat.h"
#include "lm_jobwrap.h"
#include "lm_nodes.h"
#include "lm_pjlreply.h"
#include "lm_port.h"
#include "lm_probe.h"
#include "lm_publish.h"
#include "lm_reset.h"
#include "lm_status.h"

#include <snmp/lm_snmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr DWORD kProbeStallWindow = 20000;
constexpr DWORD kRefreshReads = 5;
constexpr DWORD kRefreshReadPause = 300;
constexpr DWORD kPollingActive = 0x10;  // PrinterExtStatus bit

// The job table of the maker's MIB: its entry and the columns read.
#define LM_JOB_ENTRY LM_SNMP_MAKER_MIB ".8.59.6.1.1"
constexpr char kJobEntry[] = LM_JOB_ENTRY;
constexpr char kJobNameColumn[] = LM_JOB_ENTRY ".3";

bool IsNetwork(const LmPortContext* port) { return (port->port_kind & kLmPortNetwork) != 0; }
bool IsBidi(const LmPortContext* port) { return (port->port_kind & kLmPortBidi) != 0; }
bool Requested(const LmPortContext* port) { return LmHasFlags(port, kLmPollRequested); }

// The watchers change the node list under the port lock; it is read so.
bool HasNodes(LmPortContext* port) {
  LmEnterLock(port);
  const bool has = port->printer_nodes != nullptr;
  LmLeaveLock(port);
  return has;
}

// Sets or clears the polling-active bit of PrinterExtStatus and publishes it.
void MarkPollingActive(LmPortContext* port, bool active) {
  LmEnterLock(port);
  if (LmStatusItem* row = LmFindStatusItem("PrinterExtStatus", port->status_items, port, true)) {
    DWORD value = 0;
    std::memcpy(&value, row->data, 4);
    value = active ? value | kPollingActive : value & ~kPollingActive;
    std::memcpy(row->data, &value, 4);
    row->dirty = 1;
  }
  LmLeaveLock(port);
  LmFlushStatusItems(port);
}

// Waits on the wake event (ClosePort, "Suspend" and "Wake Up" cut it short).
void Rest(LmPortContext* port, DWORD milliseconds) {
  if (milliseconds != 0) WaitForSingleObject(port->wake_event, milliseconds);
}

DWORD WINAPI PollThread(LPVOID parameter) {
  auto* port = static_cast<LmPortContext*>(parameter);
  port->node_sync_counter = 0;
  if (port->status_items != nullptr) {
    LmSyncPrinterNodes(port);
    MarkPollingActive(port, true);
  }
  bool held = false;
  bool was_requested = Requested(port);
  if (LmShouldStopPolling(port)) {
    held = LmTakeIo(port);
  } else {
    for (;;) {
      // The top of a cycle.
      bool synced = false;
      bool poll = false;
      was_requested = Requested(port);
      if (Requested(port) && !LmShouldStopPolling(port)) {
        if (port->node_sync_counter == 0) {
          LmSyncPrinterNodes(port);
          port->node_sync_counter = 1;
          synced = true;
        } else {
          port->node_sync_counter = (port->node_sync_counter + 1) % 3;
        }
        poll = HasNodes(port);
      }
      if (!poll) {
        // Whether to go on, decided with the mutex held.
        held = !LmHasFlags(port, kLmClosing) && LmTakeIo(port);
        if (Requested(port)) {
          if (LmShouldStopPolling(port)) break;
          if (synced) LmSyncPrinterNodes(port);
        }
        if (!HasNodes(port) || !Requested(port) || LmHasFlags(port, kLmClosing)) {
          break;
        }
        LmGiveIo(port, held);
        held = false;
      }
      // The mutex, or the wake event, whichever comes first.
      const DWORD woken = LmTakeIoOrWake(port, 30000);
      if (woken != WAIT_OBJECT_0 && woken != WAIT_OBJECT_0 + 2) continue;
      held = woken == WAIT_OBJECT_0;
      LmBindStatusManagers(port);
      const bool in_job = LmHasFlags(port, kLmJobActive);
      if (in_job) LmSyncJobPaused(port);
      if (!in_job && !LmJobsQueued(port) && LmPollWord(&port->poll_hold) != 0) {
        LmSetPollWord(&port->poll_hold, 0);
        port->device_accepting = 0;
      }
      if (Requested(port) && LmShouldStopPolling(port)) {
        LmGiveIo(port, held);
        held = false;
        continue;
      }
      if (HasNodes(port) || LmJobsQueued(port)) LmPollOnce(port);
      if (LmHasFlags(port, kLmNoAnswer) && in_job && !LmJobStillExists(port)) {
        LmFinishJobBookkeeping(port, false);
      }
      if (!LmHasFlags(port, kLmJobActive) && !LmJobsQueued(port) &&
          LmPollWord(&port->poll_hold) != 0) {
        if (IsBidi(port)) LmSetPollWord(&port->poll_suspend_acked, 1);
        LmSetPollWord(&port->poll_hold, 0);
        port->device_accepting = 0;
      }
      const DWORD before = GetTickCount();
      LmGiveIo(port, held);
      held = false;
      const DWORD release_took = GetTickCount() - before;
      if ((Requested(port) && LmShouldStopPolling(port)) || !HasNodes(port) || !Requested(port)) {
        continue;
      }
      DWORD rest = kLmPollIdleCycle;
      if (LmHasFlags(port, kLmJobActive)) {
        rest = release_took >= kLmPollJobCycle ? 0 : kLmPollJobCycle - release_took;
      } else if (LmJobsQueued(port)) {
        rest = kLmPollQueuedCycle;
      }
      Rest(port, rest);
    }
  }
  // The end.
  LmEndPolling(port);
  if (!HasNodes(port) && was_requested && port->status_items != nullptr) {
    LmUpdatePrinterExtStatus(port);
    LmSetPrinterStatusOpen(port, false);
    LmResetErrorItems(port, false);
  }
  LmResetPortStatus(port);
  LmClearFlags(port, kLmPollRequested | kLmPollRunning);
  SetEvent(port->poll_ended_event);
  LmGiveIo(port, held);
  return 0;
}

// Announces a queued job's start as the printer's job table reports it.
void AnnounceStart(LmPortContext* port, LmJobEntry* entry) {
  LmPjlJobStarted(port);
  entry->job_identifier[0] = 0;
  LmPjlJobNamed(port, entry->job_id);
}

// Job states of the job table's state column: those in which the job
// waits for someone at the printer (held, stopped) or goes on, the ends of
// a job that did not print, and printed (completed).
constexpr LONG kRowHeld = 3;
constexpr LONG kRowPending = 4;
constexpr LONG kRowProcessing = 5;
constexpr LONG kRowStopped = 6;
constexpr LONG kRowCanceled = 7;
constexpr LONG kRowAborted = 8;
constexpr LONG kRowCompleted = 14;
constexpr LONG kRowPrinted = 17;

// The agent's up-time counter (sysUpTime, hundredths of a second): a
// printer that restarted counts from 0 again.
constexpr char kUpTime[] = "1.3.6.1.2.1.1.3.0";

// Takes a job out of the queue, whatever became of it.
void Unqueue(LmPortContext* port, LmJobEntry* entry) {
  LmJobEntry** link = &port->job_queue_head;
  while (*link != nullptr && *link != entry) link = &(*link)->next;
  if (*link == nullptr) return;
  *link = entry->next;
  LmJobEntry* last = port->job_queue_head;
  while (last != nullptr && last->next != nullptr) last = last->next;
  port->job_queue_tail = last;
  LmFree(entry);
}

// Sets the spooler's record of a queued job: its status bits and the
// words a person reads of it.
void SetRecord(const LmJobEntry* entry, DWORD bits, std::u16string text) {
  if (entry->node == nullptr || entry->node->printer == nullptr) return;
  JOB_INFO_1W info{};
  info.JobId = entry->job_id;
  info.Status = bits;
  info.pStatus = text.data();
  info.Priority = NO_PRIORITY;
  SetJobW(entry->node->printer, entry->job_id, 1, reinterpret_cast<BYTE*>(&info), 0);
}

// Ends a queued job the printer's table shows canceled or aborted: the
// spooler is told it failed, and why, and it leaves the queue unprinted.
void EndUnprinted(LmPortContext* port, LmJobEntry* entry) {
  SetRecord(
      entry, JOB_STATUS_ERROR,
      entry->final_state == kRowCanceled ? u"canceled at the printer" : u"aborted by the printer");
  Unqueue(port, entry);
}

bool Delivered(const LmJobEntry* entry) { return (entry->flags & kLmEntryDelivered) != 0; }

// Writes the spooler's record of a delivered job: what the printer's job
// table says of it (its row's state, its row gone or never there, the agent
// silent, the table unreadable), its record being all that whoever waits
// for the job reads of it. A job held or stopped at the printer waits for
// someone there; a printer that does not answer is offline.
void WriteRecord(const LmJobEntry* entry) {
  if (entry->node == nullptr || entry->node->printer == nullptr) return;
  std::u16string text;
  DWORD bits = 0;
  switch (entry->told) {
    case kLmToldNothing:
      break;
    case kLmToldGone:
      text = u"no longer listed by the printer";
      break;
    case kLmToldSilent:
      text = u"the printer does not answer";
      bits = JOB_STATUS_OFFLINE;
      break;
    case kLmToldNoTable:
      text = u"the printer's job table cannot be read";
      break;
    case kRowHeld:
      text = u"held at the printer";
      bits = JOB_STATUS_USER_INTERVENTION;
      break;
    case kRowStopped:
      text = u"stopped at the printer";
      bits = JOB_STATUS_USER_INTERVENTION;
      break;
    case kRowPending:
      text = u"pending at the printer";
      break;
    case kRowProcessing:
      text = u"processing at the printer";
      break;
    default:
      for (const char c : std::to_string(entry->told)) text.push_back(static_cast<char16_t>(c));
      text = u"state " + text + u" at the printer";
      break;
  }
  SetRecord(entry, bits, std::move(text));
}

// Tells the spooler what became of a delivered job, once each time that
// changes.
void Tell(LmJobEntry* entry, LONG what) {
  if (entry->told == what) return;
  entry->told = what;
  WriteRecord(entry);
}

// Tells it at an answered look, changed or not: the spooler counts the
// reports, and whoever waits for the job counts the looks by them.
void Report(LmJobEntry* entry) { WriteRecord(entry); }

// Whether the agent's up-time counter, `now` at `now_tick`, went back from
// `before` read at `before_tick` (platform tick counts, ms): lower than it
// was, unless it wrapped past 2^32 hundredths (497 days): a counter that
// moved on, counted round the wrap, by no more than twice the time between
// the two reads and ten seconds wrapped, and did not restart.
bool UpTimeWentBack(DWORD before, ULONGLONG before_tick, DWORD now, ULONGLONG now_tick) {
  if (now >= before) return false;
  const ULONGLONG elapsed = now_tick > before_tick ? (now_tick - before_tick) / 10 : 0;
  const DWORD moved = now - before;  // round the wrap
  return moved > 2 * elapsed + 1000;
}

// The table went back: walked again from its start, and the rows' numbers
// the jobs had are forgotten (a restart may give them to other jobs).
void TableWentBack(LmPortContext* port) {
  port->job_walk_from[0] = 0;
  for (LmJobEntry* e = port->job_queue_head; e != nullptr; e = e->next) e->table_row[0] = 0;
}

// Whether the spooler still has a delivered job to be followed: whoever
// printed it may have given it up.
bool SpoolerKeeps(const LmJobEntry* entry) {
  if (entry->node == nullptr || entry->node->printer == nullptr) return true;
  BYTE* info = LmReadJobInfo(entry->node->printer, entry->job_id);
  if (info == nullptr) return false;
  const DWORD status = reinterpret_cast<const JOB_INFO_1W*>(info)->Status;
  LmFree(info);
  return (status & (JOB_STATUS_DELETED | JOB_STATUS_DELETING)) == 0;
}

}  // namespace

BOOL LmStartStatusPolling(LmPortContext* port) {
  if (port == nullptr ||
      (port->port_kind & (kLmPortParallel | kLmPortSerial | kLmPortNetwork)) == 0)
    return FALSE;
  // One thread per port: whoever sets the running flag starts it.
  const LONG before =
      __atomic_fetch_or(&port->state_flags, static_cast<LONG>(kLmPollRunning), __ATOMIC_SEQ_CST);
  LmSetFlags(port, kLmPollRequested);
  if ((before & kLmPollRunning) != 0) return FALSE;
  ResetEvent(port->poll_ended_event);
  ResetEvent(port->wake_event);
  if (!LmStartPortThread(port, PollThread, port)) {
    LmClearFlags(port, kLmPollRunning | kLmPollRequested);
    SetEvent(port->poll_ended_event);
    return FALSE;
  }
  return TRUE;
}

void LmRequestPolling(LmPortContext* port) {
  if (port == nullptr) return;
  LmSetPollWord(&port->poll_hold, 1);
  if (!LmHasFlags(port, kLmPollRunning)) LmStartStatusPolling(port);
}

void LmPollOnce(LmPortContext* port) {
  port->own_doc_by_poll = 0;
  const DWORD now = GetTickCount();
  const bool stalled = port->stall_tick != 0xFFFFFFFF && now - port->stall_tick < kProbeStallWindow;
  if (!stalled) {
    port->stall_tick = 0xFFFFFFFF;
    if (IsNetwork(port)) {
      LmProbeDevice(port);
      if (!LmHasFlags(port, kLmHeaderPending)) LmPollNetworkJobs(port);
      return;
    }
    if (IsBidi(port)) {
      LmOpenUnderlyingForPoll(port);
      LmProbeDevice(port);
    }
  }
  if (IsNetwork(port)) return;
  if (port->pending_length != 0 && !LmHasFlags(port, kLmJobActive) &&
      !LmHasFlags(port, kLmCancelInProgress)) {
    LmOpenUnderlyingForPoll(port);
    const bool temporary = (port->port_kind & kLmPortParallel) != 0 && (port->port_mode & 2) == 0;
    if (temporary) {
      port->port_mode |= 2;
      port->device_accepting = 1;
    }
    DWORD written = 0;
    LmWriteWithRetry(port, nullptr, 0, &written, false, false);
    if (temporary) {
      port->port_mode &= ~2;
      port->device_accepting = 0;
    }
  }
  if (LmJobsQueued(port) || LmHasFlags(port, kLmJobActive)) {
    if (IsBidi(port)) {
      LmOpenUnderlyingForPoll(port);
      LmReadBackChannel(port, true);
    }
    if (port->free_units > 0) --port->free_units;
  }
  if (port->own_doc_by_poll != 0 && LmHasFlags(port, kLmOwnDocOpen)) {
    LmCloseOwnDocument(port);
    port->own_doc_by_poll = 0;
  }
}

void LmEndPolling(LmPortContext* port) {
  if (LmPollWord(&port->poll_suspend) != 0 && LmJobsQueued(port)) LmRetireQueuedJobs(port);
  if (LmPollWord(&port->poll_suspend_acked) != 0 && !IsNetwork(port)) {
    if (!LmHasFlags(port, kLmClosing)) LmSendUstatusOff(port);
    LmSetPollWord(&port->poll_suspend_acked, 0);
  }
  if (port->status_items != nullptr) {
    LmSyncPrinterNodes(port);
    MarkPollingActive(port, false);
  }
  LmSetPollWord(&port->poll_suspend, 0);
  LmSetPollWord(&port->poll_wake, 0);
  LmSetPollWord(&port->poll_hold, 0);
  LmSetPollWord(&port->poll_suspend_acked, 0);
}

int LmPollNetworkJobs(LmPortContext* port) {
  char* address = LmGetPortAddress(port->port_name);
  if (address == nullptr) return 0;
  int result = 0;
  LmEnterLock(port);
  bool delivered = false;
  for (LmJobEntry* e = port->job_queue_head; e != nullptr;) {
    LmJobEntry* next = e->next;
    if (Delivered(e) && !SpoolerKeeps(e)) {
      Unqueue(port, e);
    } else {
      delivered = delivered || Delivered(e);
    }
    e = next;
  }
  // The agent silent at this look's device query: nothing is walked, and
  // the table is walked again from its start once it answers (a printer
  // that restarted may have lost its jobs, or listed them anew).
  if (LmHasFlags(port, kLmNoAnswer)) {
    port->agent_was_silent = 1;
    for (LmJobEntry* e = port->job_queue_head; e != nullptr; e = e->next) {
      if (Delivered(e)) Tell(e, kLmToldSilent);
    }
    LmLeaveLock(port);
    LmFreeA(address);
    return 0;
  }
  bool went_back = port->agent_was_silent != 0;
  port->agent_was_silent = 0;
  if (delivered) {
    LONG ticks = 0;
    if (LmSnmpGetIntegerAt(address, &ticks, kUpTime) != 0) {
      const DWORD now = static_cast<DWORD>(ticks);
      const ULONGLONG now_tick = GetTickCount64();
      if (port->up_time_known != 0 &&
          UpTimeWentBack(port->up_time, port->up_time_read_at, now, now_tick))
        went_back = true;
      port->up_time = now;
      port->up_time_read_at = now_tick;
      port->up_time_known = 1;
    }
  }
  if (went_back) TableWentBack(port);

  std::vector<LmJobEntry*> met;
  auto was_met = [&met](const LmJobEntry* e) {
    return std::find(met.begin(), met.end(), e) != met.end();
  };
  auto all_met = [&] {
    for (LmJobEntry* e = port->job_queue_head; e != nullptr; e = e->next) {
      if (!was_met(e)) return false;
    }
    return true;
  };
  // One row of the column, read at `oid` with the name `value`: the row's
  // job is the first row of the walk that carries a queued job's
  // identifier, or that stands at the number of its row with an empty name
  // (printers clear it while the job goes). A row at that number with
  // another name is another job's: the job's row is gone. Later rows with
  // the identifier are other jobs. Whether the row needs no second look
  // (another job's, or a job the printer finished).
  auto visit = [&](const char* oid, const char* value) {
    const char* row = oid + std::strlen(kJobNameColumn);
    LmJobEntry* entry = nullptr;
    for (LmJobEntry* e = port->job_queue_head; e != nullptr && entry == nullptr; e = e->next) {
      if (was_met(e)) continue;
      const bool at_number = e->table_row[0] != 0 && std::strcmp(e->table_row, row) == 0;
      const bool named = std::strlen(value) >= 10 && std::strcmp(value, e->identity) == 0;
      if (named || (at_number && value[0] == 0)) {
        entry = e;
      } else if (at_number) {
        e->table_row[0] = 0;
      }
    }
    if (entry == nullptr) return true;
    met.push_back(entry);
    if (std::strlen(row) < sizeof entry->table_row) {
      std::memcpy(entry->table_row, row, std::strlen(row) + 1);
    }
    entry->row_seen = 1;
    // The job's state: the same row of column 9.
    const std::string state_oid = std::string(kJobEntry) + ".9" + row;
    LONG state = 0;
    if (LmSnmpGetIntegerAt(address, &state, state_oid.c_str()) == 0) return false;
    const bool printed = state == kRowCompleted || state == kRowPrinted;
    const bool unprinted = state == kRowCanceled || state == kRowAborted;
    if (entry->job_identifier[0] != 0 && std::strcmp(entry->job_identifier, value) == 0) {
      // The printer reports the job for the first time.
      AnnounceStart(port, entry);
      if (printed) LmFlushStatusItems(port);
    }
    if (printed) entry->flags |= kLmEntryFinished;
    if (unprinted) entry->final_state = state;
    if (!printed && !unprinted && Delivered(entry)) entry->told = state;
    return printed || unprinted;
  };
  bool failed = false;  // the table could not be read at this look
  bool capped = false;  // the walk stopped at its most rows
  bool cut = false;     // an answer was lost in the middle of the walk
  DWORD rows = 0;       // rows of the column read at this look
  // Walks the column from `from` (past it) while `within` holds for the
  // row's OID; the rows read. `moves_start`: the walk's start moves past
  // the rows it leaves behind for good (those of other jobs and of jobs
  // the printer finished, up to the first row of a job still to be looked
  // at again).
  auto walk = [&](const char* from, const std::function<bool(const char*)>& within,
                  bool moves_start) {
    char oid[256];
    std::snprintf(oid, sizeof oid, "%s", from);
    const bool from_start = std::strcmp(from, kJobNameColumn) == 0;
    bool start_follows = moves_start;
    DWORD read = 0;
    for (;;) {
      if (rows == kLmJobTableRows) {
        capped = true;
        break;
      }
      char value[256] = {};
      char previous[256];
      std::memcpy(previous, oid, sizeof previous);
      const int outcome = LmSnmpGetNextOutcome(address, value, sizeof value, oid, sizeof oid);
      result = outcome == LM_SNMP_REQUEST_OK ? 1 : 0;
      if (outcome != LM_SNMP_REQUEST_OK) {
        // Unanswered, or refused from the column's start (past the start
        // a refusal is the end of the agent's objects): not read, or not
        // to its end.
        failed = rows == 0 && (outcome == LM_SNMP_REQUEST_NO_ANSWER || from_start);
        cut = !failed && outcome == LM_SNMP_REQUEST_NO_ANSWER;
        break;
      }
      // The walk ends where the column ends, where an answer does not
      // move on (an agent that repeats itself never ends its table), or
      // where the rows it is to read end.
      if (oid[0] == 0 || !LmSnmpOidAdvances(kJobNameColumn, previous, oid) || !within(oid)) break;
      ++rows;
      ++read;
      const bool settled = visit(oid, value);
      start_follows = start_follows && settled;
      if (start_follows) std::memcpy(port->job_walk_from, oid, sizeof port->job_walk_from);
      // Every queued job's row found: the rows after them are other jobs.
      if (all_met()) break;
    }
    return read;
  };
  const auto anywhere = [](const char*) { return true; };
  for (int pass = 0; pass < 2; ++pass) {
    met.clear();
    rows = 0;
    const bool from_start = port->job_walk_from[0] == 0;
    char start[256];
    std::snprintf(start, sizeof start, "%s", from_start ? kJobNameColumn : port->job_walk_from);
    // From where the table ended before the job to its end.
    const DWORD past = walk(start, anywhere, true);
    if (from_start || failed || capped || cut || all_met()) break;
    // A walk that found no row past where it starts, while a job's row was
    // there before: when no row is left at the start either, the table went
    // back, and it is walked again from its start at once.
    bool missing = false;
    for (LmJobEntry* e = port->job_queue_head; e != nullptr; e = e->next) {
      missing = missing || (e->row_seen != 0 && !was_met(e));
    }
    if (pass == 0 && past == 0 && missing) {
      char name[256] = {};
      if (LmSnmpGetString(address, name, sizeof name, start) == 0) {
        TableWentBack(port);
        continue;
      }
    }
    // Then from the table's start up to there: a printer may give the job
    // a row below where its table ended (a table that wrapped round, rows
    // numbered with gaps). The table is read once at most.
    DWORD start_arcs[LM_SNMP_MAX_ARCS];
    const size_t start_count = LmSnmpParseOid(start, start_arcs, LM_SNMP_MAX_ARCS);
    walk(kJobNameColumn,
         [&](const char* oid) {
           DWORD arcs[LM_SNMP_MAX_ARCS];
           const size_t count = LmSnmpParseOid(oid, arcs, LM_SNMP_MAX_ARCS);
           return std::lexicographical_compare(arcs, arcs + count, start_arcs,
                                               start_arcs + start_count) ||
                  std::equal(arcs, arcs + count, start_arcs, start_arcs + start_count);
         },
         false);
    break;
  }
  // A row seen before and not found by a walk that read the table is gone.
  if (!failed && !capped && !cut) {
    for (LmJobEntry* e = port->job_queue_head; e != nullptr; e = e->next) {
      if (e->row_seen == 0 || was_met(e)) continue;
      e->table_row[0] = 0;
      if (Delivered(e)) e->told = kLmToldGone;
    }
  }
  // A table that cannot be read while the agent answers its device query:
  // the delivered jobs are not followed, and end as delivered.
  if (failed && delivered) {
    if (++port->unreadable_looks >= kLmUnreadableTableLooks) {
      for (LmJobEntry* e = port->job_queue_head; e != nullptr; e = e->next) {
        if (!Delivered(e)) continue;
        Tell(e, kLmToldNoTable);
        e->flags |= kLmEntryFinished;
      }
    }
  } else {
    port->unreadable_looks = 0;
  }
  // An answered look: what the table says of each delivered job that goes
  // on is reported, changed or not.
  if (!failed && !cut) {
    for (LmJobEntry* e = port->job_queue_head; e != nullptr; e = e->next) {
      if (Delivered(e) && e->final_state == 0 && (e->flags & kLmEntryFinished) == 0) Report(e);
    }
  }
  LmFlushStatusItems(port);
  // Jobs the printer canceled or aborted end as not printed.
  for (LmJobEntry* e = port->job_queue_head; e != nullptr;) {
    LmJobEntry* next = e->next;
    if (e->final_state != 0) EndUnprinted(port, e);
    e = next;
  }
  // Every job up to the last one the printer finished ends now.
  std::vector<DWORD> ending;
  size_t last_finished = 0;
  for (LmJobEntry* e = port->job_queue_head; e != nullptr; e = e->next) {
    ending.push_back(e->job_id);
    if ((e->flags & kLmEntryFinished) != 0) last_finished = ending.size();
  }
  ending.resize(last_finished);
  for (DWORD job_id : ending) {
    LmJobEntry* entry = port->job_queue_head;
    while (entry != nullptr && entry->job_id != job_id) entry = entry->next;
    if (entry == nullptr) continue;
    if (entry->job_identifier[0] != 0) {
      AnnounceStart(port, entry);
      LmFlushStatusItems(port);
    }
    LmPjlJobEnded(port);
    LmPjlJobNamed(port, job_id);
    LmFlushStatusItems(port);
  }
  LmLeaveLock(port);
  LmFreeA(address);
  return result;
}

void LmFindJobTableEnd(LmPortContext* port) {
  if (port == nullptr) return;
  LmEnterLock(port);
  const bool known = port->job_walk_from[0] != 0;
  LmLeaveLock(port);
  if (known) return;
  char* address = LmGetPortAddress(port->port_name);
  if (address == nullptr) return;
  // Whether a row of the column lies past the row numbered k (1), none
  // does (0: the next object is of another column, or the agent refuses,
  // as past its last object or at a column of numbers), or the agent did
  // not answer (-1).
  auto beyond = [&](DWORD k) {
    char oid[256];
    std::snprintf(oid, sizeof oid, "%s.%u", kJobNameColumn, static_cast<unsigned>(k));
    char from[256];
    std::memcpy(from, oid, sizeof from);
    char value[256] = {};
    const int outcome = LmSnmpGetNextOutcome(address, value, sizeof value, oid, sizeof oid);
    if (outcome == LM_SNMP_REQUEST_NO_ANSWER) return -1;
    return outcome == LM_SNMP_REQUEST_OK && LmSnmpOidAdvances(kJobNameColumn, from, oid) ? 1 : 0;
  };
  LmEnterLock(port);
  // The rows are numbered (their first index arc) upwards: the last
  // number with a row past it, found by doubling and then halving.
  DWORD low = 0;
  int answer = beyond(0);
  if (answer == 1) {
    DWORD high = 1;
    while ((answer = beyond(high)) == 1 && high < 0x80000000u) {
      low = high;
      high *= 2;
    }
    while (answer == 0 && high - low > 1) {
      const DWORD middle = low + (high - low) / 2;
      answer = beyond(middle);
      if (answer == 1) {
        low = middle;
        answer = 0;
      } else if (answer == 0) {
        high = middle;
      }
    }
    if (answer == 0) {
      std::snprintf(port->job_walk_from, sizeof port->job_walk_from, "%s.%u", kJobNameColumn,
                    static_cast<unsigned>(low));
    }
  }
  LmLeaveLock(port);
  LmFreeA(address);
}

LONG LmHandleRefreshCommand(const WCHAR* printer_name, LmPortContext* port) {
  constexpr LONG kNotApplicable = -19;
  constexpr LONG kBusy = -38;
  __atomic_store_n(&port->query_flag, 0u, __ATOMIC_SEQ_CST);
  if (printer_name == nullptr || port->status_items == nullptr) return kNotApplicable;
  LmSyncPrinterNodes(port);
  LmBindStatusManagers(port);
  if (!IsBidi(port)) return kNotApplicable;
  // A watcher may drop the node: it is used only under the port lock, and
  // its model is kept for later.
  LmEnterLock(port);
  LmPrinterNode* node = LmFindPrinterNode(printer_name, port);
  DWORD size = 0;
  BYTE* request = nullptr;
  if (node != nullptr && node->api.GetPrinterStatusA != nullptr && node->manager != nullptr) {
    request = LmReadManagerValue(&node->api, node->manager, "RefreshStatus", &size);
  }
  if (request == nullptr) {
    LmLeaveLock(port);
    return kNotApplicable;
  }
  const LmModelMask node_mask = node->model_mask;
  std::string list(reinterpret_cast<const char*>(request),
                   strnlen(reinterpret_cast<char*>(request), size));
  LmFree(request);
  const DWORD groups = LmParseRefreshRequest(list.c_str(), node, port);
  LmLeaveLock(port);
  auto busy = [port] {
    return LmJobsQueued(port) || LmHasFlags(port, kLmJobActive) ||
           LmPollWord(&port->busy_with_job) != 0;
  };
  if (groups == 0 ||
      ((groups & 0x3) != 0 && (groups & 0x4) == 0 && LmHasFlags(port, kLmPollRunning)) || busy()) {
    return kNotApplicable;
  }
  const bool redirected = (port->port_kind & kLmPortRedirected) != 0;
  const bool held = LmTakeIo(port);
  if (!held && !redirected) return kBusy;
  if (busy()) {
    LmGiveIo(port, held);
    return kNotApplicable;
  }
  LmProbeDevice(port);
  if (IsNetwork(port)) {
    LONG language = 0;
    char* address = LmGetPortAddress(port->port_name);
    if (address != nullptr && LmSnmpGetConsoleLanguage(address, &language)) {
      DWORD code = static_cast<DWORD>(language);
      LmSetPollWord(&port->display_language_status, 0);
      LmEnterLock(port);
      port->display_language = code;
      LmSetItemBytes(port, "DisplayLang", &code, 4);
      LmLeaveLock(port);
      LmFlushStatusItems(port);
    } else {
      LmSetPollWord(&port->display_language_status, 1906);
    }
    LmFreeA(address);
    LmGiveIo(port, held);
    return 0;
  }
  LONG answer = 0;
  DWORD words[3];
  const bool known = LmReadPrinterStatus(port, words);
  if ((groups & (0x8 | 0x10 | 0x20)) != 0) {
    if (!known) {
      answer = 237;
    } else if ((words[1] & kLmStatusOffline) != 0) {
      answer = 219;
    } else if (!LmMaskIntersects(LmDeviceMask(port), node_mask)) {
      answer = 176;
    } else {
      answer = 218;
      if ((words[2] & kLmStatusPrinting) == 0) {
        bool opened = false;
        if (!LmHasFlags(port, kLmOwnDocOpen)) {
          opened = LmOpenOwnDocument(port) != FALSE;
          if (!opened) answer = 237;
        }
        if (answer != 237) {
          LmDrainBackChannel(false, port);
          std::string request_text = kLmUel;
          if ((groups & 0x20) != 0) request_text += "@PJL DINQUIRE LANG\r\n";
          if ((groups & 0x8) != 0) request_text += "@PJL INFO STATUS\r\n";
          if ((groups & 0x10) != 0) request_text += "@PJL INFO SERVICETAG\r\n";
          request_text += kLmUel;
          __atomic_store_n(&port->query_flag, 1u, __ATOMIC_SEQ_CST);
          DWORD written = 0;
          LmWriteWithRetry(port, reinterpret_cast<const BYTE*>(request_text.data()),
                           static_cast<DWORD>(request_text.size()), &written, false, false);
          if (written == request_text.size()) {
            for (DWORD i = 0; i < kRefreshReads; ++i) {
              if (i != 0) Sleep(kRefreshReadPause);
              LmReadBackChannel(port, true);
            }
            answer = 0;
          }
          if (opened) LmCloseOwnDocument(port);
        }
      }
    }
  } else if ((groups & 0x2) != 0 && (words[1] & kLmStatusOffline) != 0) {
    answer = 219;
  }
  if (!LmHasFlags(port, kLmPollRunning)) {
    if ((groups & 0x1) != 0) __atomic_store_n(&port->query_flag, 1u, __ATOMIC_SEQ_CST);
    LmResetPortStatus(port);
  }
  LmGiveIo(port, held);
  return answer;
}
