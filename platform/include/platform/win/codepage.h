// Code pages: the ANSI and OEM pages in force (set by the control side) and
// conversion between them and UTF-16. Known pages: 1252, 932 and the other
// single- and double-byte pages the host's iconv carries, UTF-8.
#pragma once
#include <platform/win/constants.h>
#include <platform/win/types.h>

struct CPINFO {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
};
using LPCPINFO = CPINFO*;
static_assert(sizeof(CPINFO) == 20 && offsetof(CPINFO, LeadByte) == 6);

extern "C" {

// The ANSI and OEM code pages in force.
VORN_API UINT WINAPI GetACP();
VORN_API UINT WINAPI GetOEMCP();

// Size of the largest character, default character and lead-byte ranges
// (pairs, ended by two zeros) of a page; FALSE with ERROR_INVALID_PARAMETER
// for an unknown page or a null target.
VORN_API BOOL WINAPI GetCPInfo(UINT code_page, LPCPINFO info);

// TRUE when the byte starts a double-byte character of the ANSI page (the
// Ex form: of the given page; FALSE with ERROR_INVALID_PARAMETER when that
// page is unknown).
VORN_API BOOL WINAPI IsDBCSLeadByte(BYTE test_char);
VORN_API BOOL WINAPI IsDBCSLeadByteEx(UINT code_page, BYTE test_char);

// Multibyte text to UTF-16. A length of -1 converts through the NUL and
// counts it. With a target size of 0 the answer is the size needed.
// Answers the characters written, or 0 with ERROR_INSUFFICIENT_BUFFER (target
// too small), ERROR_NO_UNICODE_TRANSLATION (MB_ERR_INVALID_CHARS and a bad
// sequence), ERROR_INVALID_FLAGS or ERROR_INVALID_PARAMETER.
VORN_API int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source,
                                        int source_bytes, LPWSTR target, int target_chars);

// UTF-16 to multibyte text, with the same size rules. Characters the page
// lacks become default_char (or the page's own) and set *used_default_char;
// both must be null for UTF-8.
VORN_API int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source,
                                        int source_chars, LPSTR target, int target_bytes,
                                        LPCSTR default_char, LPBOOL used_default_char);

}  // extern "C"
