// UTF-16 and ANSI string functions: the lstr* family, CharUpper/CharLower,
// the wide C-runtime string functions on WCHAR text, and wsprintf.
#pragma once
#include <platform/win/types.h>

#include <cstdarg>

#ifndef WINAPIV
#define WINAPIV
#endif

extern "C" {

// number * numerator / denominator through a 64-bit product, rounded half
// away from zero; -1 when the denominator is 0 or the result does not fit.
VORN_API int WINAPI MulDiv(int number, int numerator, int denominator);

// Length in characters without the NUL; 0 for a null string.
VORN_API int WINAPI lstrlenW(LPCWSTR text);
VORN_API int WINAPI lstrlenA(LPCSTR text);

// Copy with the NUL; answer the target, or NULL when either pointer is null.
VORN_API LPWSTR WINAPI lstrcpyW(LPWSTR target, LPCWSTR source);
VORN_API LPSTR WINAPI lstrcpyA(LPSTR target, LPCSTR source);

// Copy at most max_length - 1 characters and always a NUL (nothing when
// max_length is 0); answer the target, or NULL when either pointer is null.
VORN_API LPWSTR WINAPI lstrcpynW(LPWSTR target, LPCWSTR source, int max_length);
VORN_API LPSTR WINAPI lstrcpynA(LPSTR target, LPCSTR source, int max_length);

// Append source to target; answer the target, or NULL for a null pointer.
VORN_API LPWSTR WINAPI lstrcatW(LPWSTR target, LPCWSTR source);
VORN_API LPSTR WINAPI lstrcatA(LPSTR target, LPCSTR source);

// Compare by code unit (the I forms after case folding of ASCII and Latin
// letters): -1, 0 or 1. A null string sorts before every other string.
VORN_API int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
VORN_API int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);
VORN_API int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
VORN_API int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);

// Case mapping of ASCII, Latin-1, Latin Extended-A and full-width Latin
// letters. A pointer whose high word is zero is a single character; the
// answer then carries the mapped character in its low word.
VORN_API LPWSTR WINAPI CharUpperW(LPWSTR text);
VORN_API LPWSTR WINAPI CharLowerW(LPWSTR text);
// Map `length` characters in place; answer the count processed.
VORN_API DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length);
VORN_API DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD length);

// Case-insensitive compares of the wide C runtime (ASCII and Latin letters);
// a null argument answers 0x7FFFFFFF, as its invalid-parameter path does.
VORN_API int _wcsicmp(const WCHAR* a, const WCHAR* b);
VORN_API int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count);

// Decimal text to integer: leading blanks, a sign, digits; clamps on
// overflow; 0 for null or no digits. Both are 32 bits, as on Windows.
VORN_API int _wtoi(const WCHAR* text);
VORN_API LONG _wtol(const WCHAR* text);

// Formatters with the wsprintf conventions: %s is text of the function's own
// width, %S (and %hs/%ls) the other; %c %C %d %i %u %x %X %% with the h
// and l prefixes (l is 32-bit), flags - 0 #, width and precision. At most
// 1024 characters are written including the NUL. Answer the characters
// written without the NUL; 0 with ERROR_INVALID_PARAMETER for a null target
// or format.
VORN_API int WINAPIV wsprintfW(LPWSTR target, LPCWSTR format, ...);
VORN_API int WINAPIV wsprintfA(LPSTR target, LPCSTR format, ...);
VORN_API int WINAPI wvsprintfW(LPWSTR target, LPCWSTR format, va_list args);
VORN_API int WINAPI wvsprintfA(LPSTR target, LPCSTR format, va_list args);

}  // extern "C"

// The wide C-runtime string functions on WCHAR (char16_t) text. They are C++
// overloads beside the C library's wchar_t functions of the same names. Null
// arguments never crash: lengths answer 0, searches answer nullptr, copies
// answer the target untouched.
VORN_API size_t wcslen(const WCHAR* text);
VORN_API WCHAR* wcscpy(WCHAR* target, const WCHAR* source);
// Copies at most count characters and pads the rest of count with NULs; like
// the C function it leaves the target unterminated when source is as long.
VORN_API WCHAR* wcsncpy(WCHAR* target, const WCHAR* source, size_t count);
VORN_API WCHAR* wcscat(WCHAR* target, const WCHAR* source);
VORN_API int wcscmp(const WCHAR* a, const WCHAR* b);
VORN_API int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count);
VORN_API const WCHAR* wcschr(const WCHAR* text, WCHAR c);
VORN_API WCHAR* wcschr(WCHAR* text, WCHAR c);
VORN_API const WCHAR* wcsrchr(const WCHAR* text, WCHAR c);
VORN_API WCHAR* wcsrchr(WCHAR* text, WCHAR c);
VORN_API const WCHAR* wcsstr(const WCHAR* text, const WCHAR* part);
VORN_API WCHAR* wcsstr(WCHAR* text, const WCHAR* part);
