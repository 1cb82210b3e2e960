// The system's limits and conditions a print runs under (ulimit's limits,
// a full disk, a read-only folder), named as the cause of whatever step of
// a print met them, by one table from the error the system gave (errno, or
// the Windows error the platform made of it); and the one limit a print
// cannot do without checked before it begins. docs/printing.md has the
// table.
#pragma once

#include <platform/win32.h>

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

// The line of a step `what` that failed with the Windows error `error`:
// "what: CAUSE" when it is a limit or condition of the system, else
// "what (Windows error N)".
std::string pp_WindowsErrorLine(const std::string& what, DWORD error);

// Whether the process may hold the files a print holds at once (its
// libraries, fonts, stores, pipes): a soft limit below what it needs is
// raised where the hard limit allows. Answers the line refusing the print
// when the hard limit is lower, or empty.
std::string pp_CheckOpenFilesLimit();

// What a print needs at least of open files.
inline constexpr unsigned kLeastOpenFiles = 64;
