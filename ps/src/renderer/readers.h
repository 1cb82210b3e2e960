// What the rendering plug-in reads of bytes others wrote: the input of the
// job-information escape and property lines of the spool stream.
#pragma once

#include "jobinfo.h"

#include <platform/win32.h>

#include <cstddef>

// Four-character codes, first letter in the most significant byte.
inline constexpr DWORD kEscapeJobInfo = 0x51565056;   // 'QVPV'
inline constexpr DWORD kPayloadJobInfo = 0x51565053;  // 'QVPS'

// The job-information escape's input: the payload tag, then a record.
// TRUE when it carried the tag (the record's own checks decide the rest).
BOOL ImportJobInfoEscape(JobInfo* job, const void* in, ULONG in_size);

// A text item as wide text into `bytes` bytes: the wide items cut to what
// fits, the ANSI ones only whole.
BOOL GetItemWideText(const JobInfo& job, int id, LPWSTR out, DWORD bytes);

// Property lines: "%QVPS PROPERTY owner=.. name=.. type=BINARY size=n data=HEX\r\n".
inline constexpr char kPropertyPrefix[] = "%QVPS PROPERTY ";
bool IsPropertyLine(const char* line, size_t length);
char* HexEncodeByte(char* out, BYTE value);
const char* HexDecodeByte(BYTE* out, const char* text);
// Builds the line into out (2 x size + 324 bytes); its length, or 0.
size_t FormatPropertyLine(char* out, size_t capacity, LPCSTR owner, LPCSTR name, DWORD size,
                          const void* data);
// Reads one line of `length` bytes: E_FAIL for anything that is not a whole
// property line. `data` is a module-heap block of *size bytes the caller
// frees; *next is the position after the line's CR LF.
HRESULT ParseProperty(const char* line, size_t length, char owner[81], char name[81],
                      DWORD* type, DWORD* size, BYTE** data, size_t* next);

