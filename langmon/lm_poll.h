// The status-polling thread of a port: in cycles of 3 to 4 seconds it
// probes the printer, flushes what the printer did not take, reads the
// printer's unsolicited replies and, on network ports, walks its job table;
// and the "Refresh:" command that re-reads one printer's items at once.
#pragma once
#include "lm_module.h"

struct LmPortContext;

// Starts the polling thread on a parallel, USB, serial or network port when
// it does not run; 1 when a thread was started.
BOOL LmStartStatusPolling(LmPortContext* port);
// The hold request of a job, and the thread started for it (StartDocPort).
void LmRequestPolling(LmPortContext* port);
// "Refresh:" for a printer of the port: the answer code of the command.
LONG LmHandleRefreshCommand(const WCHAR* printer_name, LmPortContext* port);

// One cycle's work with the I/O mutex held, and the end of polling.
void LmPollOnce(LmPortContext* port);
void LmEndPolling(LmPortContext* port);
// The job table of a network printer read over SNMP at one look: each
// queued job's own row (known by the job's identifier; its number stands
// in while the row's name is empty), walked from where the last walk left
// the rows that need no second look, or from the table's start when the
// table went back (the agent silent and answering again, its up-time
// counter lower, no row left where the walk starts). What the row says of
// a delivered job goes to the spooler's record of it; its final states
// end it. The result of the last SNMP request.
int LmPollNetworkJobs(LmPortContext* port);
// Rows of the job table one poll reads at most.
constexpr DWORD kLmJobTableRows = 256;
// Finds where a network printer's job table ends before the port's first
// job goes out, in about twice as many requests as the rows' numbers have
// bits, so that the walks that follow start at the newest rows and read
// the rows of earlier jobs no more. Without an answer the walks start at
// the column's start.
void LmFindJobTableEnd(LmPortContext* port);

// Reports of an idle local printer, in a row, after which the jobs it was
// sent and has not reported are taken as done.
constexpr DWORD kLmIdleLooks = 3;
// Looks in a row, once a job is delivered, whose walk of a network
// printer's job table was refused or went unanswered while its agent
// answered the device query: the table cannot be read, and the jobs
// delivered to the printer are not followed.
constexpr DWORD kLmUnreadableTableLooks = 2;

// The cycle lengths (ms): during a job, with jobs queued, idle.
constexpr DWORD kLmPollJobCycle = 3000;
constexpr DWORD kLmPollQueuedCycle = 3000;
constexpr DWORD kLmPollIdleCycle = 4000;
