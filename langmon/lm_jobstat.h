// Job status items and the end of jobs: SendingJobInfo, PrintingJobInfo2,
// JobStatus and PrinterQueue set from the spooler's job data, the queue of
// sent jobs retired or deleted, and the small spooler routines around them.
#pragma once
#include "lm_module.h"

struct LmPortContext;
struct LmPrinterNode;

// JobStatus bits.
constexpr DWORD kLmJobSending = 0x1;
constexpr DWORD kLmJobPaused = 0x2;
constexpr DWORD kLmJobCancelling = 0x4;

// Item flags of the job-information publication.
constexpr DWORD kLmInfoStarted = 0x100;
constexpr DWORD kLmInfoEnded = 0x200;
constexpr DWORD kLmInfoFilled = 0x2;

// Offsets in the job-information values.
constexpr DWORD kLmInfoJobId = 288;
constexpr DWORD kLmInfoPageCount = 292;
constexpr DWORD kLmSendingInfoSize = 292;
constexpr DWORD kLmPrintingInfoSize = 320;

// One pending PrintingJobInfo2 value with its flags.
struct LmJobInfoEntry {
  BYTE* value;  // kLmPrintingInfoSize bytes, or null
  DWORD flags;
  DWORD dirty;
  LmJobInfoEntry* next;
};
struct LmJobInfoHistory {
  DWORD count;
  LmJobInfoEntry* first;
};

// JOB_INFO_1 of a job through a printer handle (LmFree it); null, nothing
// allocated, when the spooler has none.
BYTE* LmReadJobInfo(HANDLE printer, DWORD job_id);
// Fills SendingJobInfo from the spooler's job (fill) or empties it; 1 done.
BOOL LmUpdateSendingJobInfo(LmPortContext* port, bool fill);
// Sets or clears JobStatus bits on the manager's copy and publishes the
// result; 1 when it changed.
BOOL LmUpdateJobStatus(LmPortContext* port, DWORD bits, bool set);
// The end of a job, or its cancellation; answers whether a cancel was issued.
BOOL LmFinishJobBookkeeping(LmPortContext* port, bool cancel);
// Marks every queued job printed in the spooler; the queue stays.
BOOL LmRetireQueuedJobs(LmPortContext* port);
BOOL LmSyncJobPaused(LmPortContext* port);
BOOL LmJobStillExists(LmPortContext* port);
void LmDiscardPendingData(LmPortContext* port);
BOOL LmOpenNodePrinter(LmPrinterNode* node);
// Frees the job-information history (a value shared with the item stays).
void LmClearJobInfoHistory(LmPortContext* port);
