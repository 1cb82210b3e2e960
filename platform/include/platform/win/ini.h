// INI files ("private profiles"): sections of key=value lines, read and
// written by name without regard to case. Files are in the ANSI code page,
// or UTF-16LE when they begin with a byte-order mark; writes keep the
// file's encoding and replace the file in one step. A file name without a
// folder names a file in the Windows folder.
#pragma once
#include <platform/win/types.h>

extern "C" {

// With a section and key: the key's value (blanks around it and one pair
// of surrounding quotes removed), or lpDefault (less trailing blanks) when
// the file, section or key is missing. Answers the characters copied
// without the NUL; nSize - 1 when the value was cut to fit.
// With a null section: the section names; with a null key: the key names of
// the section; each name NUL-terminated and one more NUL at the end. A list
// that does not fit is cut, ends with two NULs and answers nSize - 2.
VORN_API DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName,
                                               LPCWSTR lpDefault, LPWSTR lpReturnedString,
                                               DWORD nSize, LPCWSTR lpFileName);
VORN_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                               LPSTR lpReturnedString, DWORD nSize,
                                               LPCSTR lpFileName);

// The key's value read as a decimal number (leading digits, optional sign;
// 0 when there are none), or nDefault when the key is missing.
VORN_API UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault,
                                           LPCWSTR lpFileName);
VORN_API UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                           LPCSTR lpFileName);

// The lines of a section as "key=value" strings, each NUL-terminated, with
// one more NUL at the end; cut to fit as for the lists above (nSize - 2).
VORN_API DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString,
                                                DWORD nSize, LPCWSTR lpFileName);
VORN_API DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString,
                                                DWORD nSize, LPCSTR lpFileName);
// The section names, as GetPrivateProfileStringW with a null section.
VORN_API DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize,
                                                     LPCWSTR lpFileName);

// Sets a key, creating the file, section and key as needed. A null
// lpString removes the key; a null lpKeyName removes the whole section.
VORN_API BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName,
                                                LPCWSTR lpString, LPCWSTR lpFileName);
VORN_API BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                LPCSTR lpFileName);
// Replaces every line of a section with the given "key=value" strings
// (NUL-terminated, one more NUL at the end); a null lpString removes it.
VORN_API BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString,
                                                 LPCWSTR lpFileName);

}  // extern "C"
