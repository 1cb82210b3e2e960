// Job status items from the spooler's job data, and the end of jobs: the
// queue retired with JOB_CONTROL_LAST_PAGE_EJECTED or deleted on cancel.
#include "lm_jobstat.h"

#include "lm_jobwrap.h"
#include "lm_port.h"
#include "lm_publish.h"

#include <cstring>

namespace {

constexpr DWORD kJobQueryPause = 120;
constexpr DWORD kQueuePause = 200;
constexpr DWORD kDocumentChars = 255;
constexpr DWORD kUserOffset = 256;
constexpr DWORD kUserChars = 31;

// Copies a wide text into an ANSI field of `chars` characters and a zero.
void PutAnsi(BYTE* field, DWORD chars, const WCHAR* text) {
  std::memset(field, 0, chars + 1);
  if (text == nullptr) return;
  char* ansi = LmWideToAnsi(text);
  if (ansi == nullptr) return;
  size_t n = std::strlen(ansi);
  std::memcpy(field, ansi, n < chars ? n : chars);
  LmFreeA(ansi);
}

void WriteDword(BYTE* value, DWORD offset, DWORD v) { std::memcpy(value + offset, &v, sizeof v); }

// The current job as the spooler has it, read through the current node's
// printer. A watcher may drop the node (and close its printer): it is used
// under the port lock.
BYTE* ReadCurrentJob(LmPortContext* port) {
  LmEnterLock(port);
  LmPrinterNode* node = port->current_node;
  BYTE* job =
      node != nullptr && node->printer != nullptr ? LmReadJobInfo(node->printer, port->job_id) : nullptr;
  LmLeaveLock(port);
  return job;
}

LmStatusItem* ItemWithValue(LmPortContext* port, const char* name) {
  LmStatusItem* row = LmLookupStatusItem(name, port->status_items, port);
  return row != nullptr && row->data != nullptr ? row : nullptr;
}

// PrintingJobInfo2 says the first queued job ended with no page counted;
// the item, or null when it has no value.
LmStatusItem* EndPrintingInfo(LmPortContext* port) {
  LmStatusItem* printing = ItemWithValue(port, "PrintingJobInfo2");
  if (printing == nullptr) return nullptr;
  if (port->job_queue_head != nullptr) {
    WriteDword(printing->data, kLmInfoJobId, port->job_queue_head->job_id);
  }
  WriteDword(printing->data, kLmInfoPageCount, 0);
  printing->flags = (printing->flags & ~kLmInfoFilled) | kLmInfoEnded;
  printing->dirty = 1;
  return printing;
}

void Eject(LmPrinterNode* node, DWORD job_id) {
  if (node != nullptr && node->printer != nullptr) {
    SetJobW(node->printer, job_id, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
  }
}

void DropFirst(LmPortContext* port) {
  LmJobEntry* first = port->job_queue_head;
  if (first == nullptr) return;
  port->job_queue_head = first->next;
  if (port->job_queue_head == nullptr) port->job_queue_tail = nullptr;
  LmFree(first);
}

}  // namespace

BYTE* LmReadJobInfo(HANDLE printer, DWORD job_id) {
  DWORD needed = 0;
  GetJobW(printer, job_id, 1, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_1W) || needed > 0x100000) return nullptr;
  auto* buffer = static_cast<BYTE*>(LmAlloc(needed));
  if (buffer != nullptr && !GetJobW(printer, job_id, 1, buffer, needed, &needed)) {
    LmFree(buffer);
    return nullptr;
  }
  return buffer;
}

BOOL LmUpdateSendingJobInfo(LmPortContext* port, bool fill) {
  if (port == nullptr) return FALSE;
  // A watcher drops nodes under the port lock (the job's start holds it
  // while it fills the item).
  LmEnterLock(port);
  LmPrinterNode* node = port->current_node;
  LmLeaveLock(port);
  if (node == nullptr) return FALSE;
  // The spooler is asked first, without the port lock (the watcher that
  // opens the node's printer takes it).
  BYTE* value = nullptr;
  if (fill) {
    value = static_cast<BYTE*>(LmAlloc(kLmSendingInfoSize));
    if (value == nullptr) return FALSE;
    if (node->printer_opened_event != nullptr) {
      WaitForSingleObject(node->printer_opened_event, INFINITE);
    }
    HANDLE printer = node->printer;
    HANDLE opened = nullptr;
    if (printer == nullptr && OpenPrinterW(node->printer_name, &opened, nullptr)) printer = opened;
    BYTE* job = printer != nullptr ? LmReadJobInfo(printer, port->job_id) : nullptr;
    if (job == nullptr) {
      Sleep(kJobQueryPause);
      LmSetFlags(port, kLmJobUnknown);
    } else {
      const auto* info = reinterpret_cast<const JOB_INFO_1W*>(job);
      if (info->JobId == 0) LmSetFlags(port, kLmJobUnknown);
      PutAnsi(value, kDocumentChars, info->pDocument);
      PutAnsi(value + kUserOffset, kUserChars, info->pUserName);
      LmFree(job);
    }
    if (opened != nullptr) ClosePrinter(opened);
  }
  LmEnterLock(port);
  LmStatusItem* row = LmLookupStatusItem("SendingJobInfo", port->status_items, port);
  if (row == nullptr || (!fill && row->data == nullptr)) {
    LmLeaveLock(port);
    LmFree(value);
    return FALSE;
  }
  if (fill) {
    LmFree(row->data);
    row->data = value;
    row->flags = (row->flags & ~kLmInfoEnded) | kLmInfoFilled;
  } else {
    std::memset(row->data, 0, kLmInfoJobId);
    row->flags = (row->flags & ~kLmInfoFilled) | kLmInfoEnded;
  }
  WriteDword(row->data, kLmInfoJobId, port->job_id);
  row->dirty = 1;
  LmLeaveLock(port);
  LmFlushStatusItems(port);
  return TRUE;
}

BOOL LmUpdateJobStatus(LmPortContext* port, DWORD bits, bool set) {
  if (port == nullptr || port->status_items == nullptr) return FALSE;
  // The current node and the row are read under the port lock: a watcher
  // drops nodes, the polling thread sets rows.
  LmEnterLock(port);
  LmPrinterNode* node = port->current_node;
  LmStatusItem* row =
      node != nullptr ? LmFindStatusItem("JobStatus", port->status_items, port, true) : nullptr;
  DWORD held = 0;
  DWORD needed = 0;
  BYTE bytes[4] = {};
  if (row == nullptr || row->data == nullptr || node->api.GetPrinterStatusA == nullptr ||
      node->api.GetPrinterStatusA(node->manager, "JobStatus", bytes, sizeof bytes, &needed) != 0) {
    LmLeaveLock(port);
    return FALSE;
  }
  std::memcpy(&held, bytes, sizeof held);
  const DWORD value = set ? (held | bits) : (held & ~bits);
  if (value == held) {
    LmLeaveLock(port);
    return FALSE;
  }
  // The manager's copy is the one that counts: the item carries the new
  // value only while it is published.
  BYTE* own = row->data;
  BYTE scratch[4];
  std::memcpy(scratch, &value, sizeof scratch);
  row->data = scratch;
  const DWORD keep_flags = row->flags;
  row->flags |= kLmItemKeepAfterPublish;
  row->dirty = 1;
  LmFlushStatusItems(port);
  row->data = own;
  row->flags = keep_flags;
  LmLeaveLock(port);
  return TRUE;
}

void LmClearJobInfoHistory(LmPortContext* port) {
  LmJobInfoHistory* history = port->job_info_history;
  if (history == nullptr) return;
  LmStatusItem* printing = LmLookupStatusItem("PrintingJobInfo2", port->status_items, port);
  for (LmJobInfoEntry* e = history->first; e != nullptr;) {
    LmJobInfoEntry* next = e->next;
    if (printing == nullptr || e->value != printing->data) LmFree(e->value);
    LmFree(e);
    e = next;
  }
  history->first = nullptr;
  history->count = 0;
}

BOOL LmFinishJobBookkeeping(LmPortContext* port, bool cancel) {
  if (port == nullptr) return FALSE;
  LmEnterLock(port);
  BOOL result = FALSE;
  bool sending_cleared = false;
  // 1. The current job, when one is being sent.
  LmJobEntry* current = port->job_queue_tail;
  if (LmHasFlags(port, kLmJobActive | kLmHeaderWritten) && current != nullptr) {
    if (cancel) {
      LmSetFlags(port, kLmCancelled | kLmBookkeepingDone);
      if (current->node != nullptr && current->node->printer != nullptr) {
        SetJobW(current->node->printer, current->job_id, 0, nullptr, JOB_CONTROL_DELETE);
        LmUpdateJobStatus(port, kLmJobCancelling, true);
      }
      result = TRUE;
    }
    LmStatusItem* sending = ItemWithValue(port, "SendingJobInfo");
    if (port->current_node != nullptr && sending != nullptr) {
      std::memset(sending->data, 0, kLmInfoJobId);
      sending->flags = (sending->flags & ~kLmInfoFilled) | kLmInfoEnded;
      WriteDword(sending->data, kLmInfoJobId, port->job_id);
      sending->dirty = 1;
      LmFlushStatusItems(port);
      sending_cleared = true;
    }
  }
  // 2. The history of job information goes.
  LmClearJobInfoHistory(port);
  // 3. The printing job's information says nothing prints.
  if (EndPrintingInfo(port) != nullptr) {
    LmFlushStatusItems(port);
    LmPublishPortStatusAll(port);
    LmSetFlags(port, kLmBookkeepingDone);
  }
  // 4. The queue is finished.
  if (LmStatusItem* queue = LmFindStatusItem("PrinterQueue", port->status_items, port, true)) {
    std::memset(queue->data, 0, 4);
    queue->dirty = 1;
    Sleep(kQueuePause);
    LmFlushStatusItems(port);
  }
  // 5. Every job ahead of the current one is printed.
  while (port->job_queue_head != nullptr && port->job_queue_head != current) {
    Eject(port->job_queue_head->node, port->job_queue_head->job_id);
    DropFirst(port);
    LmSetFlags(port, kLmBookkeepingDone);
  }
  // 6. The current one, once it is no longer being sent.
  if ((!LmHasFlags(port, kLmJobActive) || sending_cleared) && port->job_queue_head != nullptr) {
    LmJobEntry* entry = port->job_queue_head;
    if (entry->node != nullptr && entry->node->printer != nullptr) {
      if (LmHasFlags(port, kLmJobActive)) {
        ++port->owed_ejects;
      } else if (cancel) {
        // A cancelled job was not printed: the spooler deletes it rather
        // than count it done.
        SetJobW(entry->node->printer, entry->job_id, 0, nullptr, JOB_CONTROL_DELETE);
      } else {
        Eject(entry->node, entry->job_id);
      }
    }
    LmEmptyJobQueue(port);
  }
  // 7. Nothing queued: the printer is not printing for us.
  if (port->job_queue_head == nullptr) LmSetPrinterBusy(port, false);
  // 8.
  if ((port->port_mode & 2) != 0) port->device_accepting = 0;
  LmLeaveLock(port);
  return result;
}

BOOL LmRetireQueuedJobs(LmPortContext* port) {
  if (port == nullptr || port->status_items == nullptr) return FALSE;
  LmEnterLock(port);
  for (LmJobEntry* job = port->job_queue_head; job != nullptr; job = job->next) {
    Eject(job->node, job->job_id);
  }
  bool changed = false;
  if (LmStatusItem* queue = LmFindStatusItem("PrinterQueue", port->status_items, port, true)) {
    std::memset(queue->data, 0, 4);
    queue->dirty = 1;
    changed = true;
  }
  if (EndPrintingInfo(port) != nullptr) changed = true;
  if (changed) LmFlushStatusItems(port);
  LmLeaveLock(port);
  return TRUE;
}

BOOL LmSyncJobPaused(LmPortContext* port) {
  if (port == nullptr) return FALSE;
  BYTE* job = ReadCurrentJob(port);
  if (job == nullptr) return FALSE;
  const bool paused = (reinterpret_cast<const JOB_INFO_1W*>(job)->Status & JOB_STATUS_PAUSED) != 0;
  LmFree(job);
  LmUpdateJobStatus(port, kLmJobPaused, paused && LmHasFlags(port, kLmJobActive));
  return TRUE;
}

BOOL LmJobStillExists(LmPortContext* port) {
  if (port == nullptr) return FALSE;
  BYTE* job = ReadCurrentJob(port);
  LmFree(job);
  return job != nullptr;
}

void LmDiscardPendingData(LmPortContext* port) {
  if (port == nullptr) return;
  // The polling thread drops them when the printer falls silent, while a
  // network job's end waits for them.
  LmEnterLock(port);
  LmFree(port->pending_buffer);
  port->pending_buffer = nullptr;
  port->pending_length = 0;
  LmLeaveLock(port);
}

BOOL LmOpenNodePrinter(LmPrinterNode* node) {
  if (node == nullptr) return FALSE;
  if (node->printer_opened_event == nullptr) {
    node->printer_opened_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  node->printer = nullptr;
  OpenPrinterW(node->printer_name, &node->printer, nullptr);
  if (node->printer_opened_event != nullptr) SetEvent(node->printer_opened_event);
  return TRUE;
}
