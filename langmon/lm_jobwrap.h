// The job wrapper of bidirectional ports bound to the status manager: the
// PJL the monitor puts around each job, the sniffing of the job's first
// bytes, the job identifiers, and the queue of jobs the printer has not
// yet reported done.
#pragma once
#include "lm_module.h"

struct LmPortContext;
struct LmJobEntry;

// The universal exit sequence that opens and closes PJL.
inline constexpr char kLmUel[] = "\x1B%-12345X";
constexpr DWORD kLmUelLength = 9;

// Options of the header and trailer builders.
struct LmJobHeaderOptions {
  DWORD status_requests;  // header: USTATUS subscriptions and INFO STATUS
  DWORD job_line;         // header: the JOB (or JOBATTR) line; trailer: the EOJ line
  DWORD name;             // NAME="..." with the job name
  char job_name[81];
};

// Whether the port gets the wrapper: bidirectional, its current printer
// node bound to the status manager.
bool LmIsWrappedPort(const LmPortContext* port);

// The wrapped forms of the port entries (the MONITOR2 entries call them on
// wrapped ports).
BOOL LmStartDocWrapped(LmPortContext* port, LPWSTR printer_name, DWORD job_id, DWORD level,
                       LPBYTE doc_info);
BOOL LmWriteWrapped(LmPortContext* port, LPBYTE data, DWORD length, LPDWORD written);
BOOL LmEndDocWrapped(LmPortContext* port);

// Header and trailer into `text` (capacity bytes); their length, or 0 when
// nothing is wanted (or it does not fit).
DWORD LmBuildJobHeader(char* text, size_t capacity, const LmJobHeaderOptions& options,
                       const LmPortContext* port);
DWORD LmBuildJobTrailer(char* text, size_t capacity, const LmJobHeaderOptions& options,
                        const LmPortContext* port);

// Looks at the first data of a job: its language, its own JCID (network
// ports; an empty one is blanked in `data`), the trailer name.
void LmSniffJobStream(LmPortContext* port, BYTE* data, DWORD length);

// Job identifiers: 24 characters and a zero (text holds 81 bytes).
void LmMakeLocalJcid(char* text);
void LmMakeGuidJcid(char* text);
// CRC-16/ARC of bytes (reflected 0xA001, initial 0).
WORD LmCrc16Arc(const BYTE* data, size_t length);

// The queue of jobs sent and not yet retired.
BOOL LmQueueJob(DWORD job_id, LmPortContext* port);
// Tells the spooler the first job is printed and drops it.
BOOL LmRetireFirstJob(LmPortContext* port);
void LmSetJobEntryName(const char* text, DWORD which, LmPortContext* port);
LmJobEntry* LmFindJobEntryByName(const char* text, DWORD which, LmPortContext* port);
LmJobEntry* LmFindJobEntryByJcid(const char* text, LmPortContext* port);
// Drops every queued job without telling the spooler.
void LmEmptyJobQueue(LmPortContext* port);
// Jobs of the port's printer still pending in the spooler.
DWORD LmCountPendingJobs(LmPortContext* port);
// Whether the spooler still holds a queued job undeleted: a job it has
// deleted, or no longer knows, is waited for by nobody.
bool LmQueuedJobsHeld(LmPortContext* port);

// Cancel of the current job (control code 7 or 0x160008): a PostScript job
// gets Ctrl-D, UEL, its EOJ line and a UEL; the job's bookkeeping ends as
// cancelled.
void LmCancelCurrentJob(LmPortContext* port);

// Brings the ECP mode of a parallel port up; `at_start` is the StartDocPort
// form.
void LmNegotiateEcpMode(LmPortContext* port, bool at_start);
