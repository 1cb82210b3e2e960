// The system's limits and conditions a print runs under (ulimit's limits,
// a full disk, a read-only folder), named as the cause of whatever step of
// a print met them, by one table from the error the system gave (errno, or
// the Windows error the platform made of it); and the one limit a print
// cannot do without checked before it begins. docs/printing.md has the
// table.
#pragma once

#include <platform/control/files.h>
#include <platform/win32.h>

#include <optional>
#include <string>

// The words for a system's refusal (errno) that is a limit or condition of
// the system rather than of the print's input: "too many open files (the
// limit on open files, ulimit -n, is N)", "more memory than the system
// gives", "no more processes (the limit on processes, ulimit -u, is N)",
// "file too large (a limit on file sizes)", "the disk is full", "read-only".
// Empty for any other error.
std::string pp_ErrnoCause(int error);

// The same for a Windows error the platform made of a system's refusal
// (ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_ENOUGH_MEMORY, ERROR_WRITE_PROTECT,
// ...). Empty for any other error.
std::string pp_WindowsCause(DWORD error);

// The words for what the system refused of a file (errno): a limit or
// condition as pp_ErrnoCause says it, a folder or a special file standing
// where the file is kept, no permission, ...; for an error the table does
// not hold, the system's own text. Never empty.
std::string pp_RefusalWords(int error);

// "FILE cannot be read: WORDS" (or written, made, locked, loaded, ...).
std::string pp_RefusalText(const ctl::HostRefusal& refusal);

// The words for a Windows error: every error the platform gives has its
// row; an error no row holds (a driver's own, or none at all) is said as a
// refusal without a reason, never as a number.
std::string pp_WindowsWords(DWORD error);

// A step of a print, from its start: when it fails, its line says what the
// system refused of the root's files meanwhile (the file and why), else
// what the Windows error it failed with means.
class RootStep {
 public:
  RootStep() : mark_(ctl::HostRefusalMark()) {}
  // "what: FILE cannot be written: read-only (...)", or "what: WORDS".
  std::string Line(const std::string& what, DWORD error) const;
  // The same for a step of the job being printed (JobInProgress): room the
  // spooler's writes or the driver's own did not get (a full disk, a limit
  // on file sizes) is said as such, whatever error the step was left with
  // (the driver gives the job up at the first write the spooler refuses).
  std::string JobLine(const std::string& what, DWORD error) const;
  // What the system refused since the step began, if anything.
  std::optional<ctl::HostRefusal> Refusal() const { return ctl::HostRefusalSince(mark_); }

 private:
  unsigned long long mark_;
};

// While it lives, job `id` is the job being printed in this process, whose
// steps' lines RootStep::JobLine makes.
class JobInProgress {
 public:
  explicit JobInProgress(DWORD id);
  ~JobInProgress();
  JobInProgress(const JobInProgress&) = delete;
  JobInProgress& operator=(const JobInProgress&) = delete;

 private:
  DWORD before_;
};

// The line of a step `what` that failed with the Windows error `error`:
// "what: WORDS" (pp_WindowsWords).
std::string pp_WindowsErrorLine(const std::string& what, DWORD error);

// Whether the process may hold the files a print holds at once (its
// libraries, fonts, stores, pipes): a soft limit below what it needs is
// raised where the hard limit allows. Answers the line refusing the print
// when the hard limit is lower, or empty.
std::string pp_CheckOpenFilesLimit();

// What a print needs at least of open files.
inline constexpr unsigned kLeastOpenFiles = 64;
