// What surrounds the pages of a job in the stream: the PJL header, the
// stream header line, the session and data source, the time-stamped
// comments that trace the job, and the closing operators and PJL trailer.
// Results are 0 for success and -1 for failure unless stated.
#pragma once

#include <platform/win32.h>

struct Pdev;

// Trace events of job_WriteTraceComment.
enum : int {
  JOB_TRACE_START_PAGE = 1,
  JOB_TRACE_END_PHYSICAL = 2,
  JOB_TRACE_END_LOGICAL = 3,
  JOB_TRACE_END_JOB = 4,
  JOB_TRACE_END_WITHOUT_PAGE_END = 6,
  JOB_TRACE_END_WITH_NUP_LEFT = 7,
  JOB_TRACE_SKIP_BACK = 8,
};

// Flags of job_WriteTimedComment.
inline constexpr DWORD JOB_COMMENT_RESTART = 0x1;
inline constexpr DWORD JOB_COMMENT_ELAPSED = 0x2;
inline constexpr DWORD JOB_COMMENT_STAMP = 0x4;

int job_BeginJob(Pdev* pdev, WORD recipient);
int job_EndJob(Pdev* pdev);
// With `header` 1 the PJL job header of the recipient, with 0 the trailer.
int job_WritePjl(Pdev* pdev, int header, WORD recipient);
int job_WriteStreamHeader(Pdev* pdev);
int job_BeginSession(Pdev* pdev);
int job_EndSession(Pdev* pdev);
int job_WriteTimedComment(Pdev* pdev, LPCWSTR text, DWORD flags);
int job_WriteStartComment(Pdev* pdev);
int job_WriteTraceComment(Pdev* pdev, int event);
int job_StartTimer(Pdev* pdev);
