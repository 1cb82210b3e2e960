// Resources of a loaded module: string tables and data blocks found by
// numeric type and identifier or by name.
#pragma once
#include <platform/win/types.h>

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#endif

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)

#ifndef ERROR_RESOURCE_ENUM_USER_STOP
#define ERROR_RESOURCE_ENUM_USER_STOP 15106L
#endif

using ENUMRESNAMEPROCW = BOOL(CALLBACK*)(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param);

extern "C" {

// Copies string `id` of the module into `buffer` (at most size - 1
// characters and a NUL) and answers its length; 0 when it is missing. With
// size 0, stores into *(LPCWSTR*)buffer a read-only pointer to the text in
// the module (not NUL-terminated) and answers its length.
VORN_API int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
// The same text in the ANSI code page: at most size - 1 bytes (never half a
// double-byte character) and a NUL; answers the bytes copied. No size-0 form.
VORN_API int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// Finds a resource by name and type (each a MAKEINTRESOURCEW number or a
// name, compared ignoring case); null with ERROR_RESOURCE_TYPE_NOT_FOUND or
// ERROR_RESOURCE_NAME_NOT_FOUND. Resources carry no language here: any
// language matches.
VORN_API HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
VORN_API HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);

// The bytes of a found resource: LoadResource answers a handle that
// LockResource turns into a read-only pointer, valid while the module stays
// loaded. SizeofResource answers the byte count (0 for a bad handle).
// FreeResource has nothing to release and answers FALSE.
VORN_API HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
VORN_API LPVOID WINAPI LockResource(HGLOBAL data);
VORN_API DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
VORN_API BOOL WINAPI FreeResource(HGLOBAL data);

// Calls `callback` for each resource of `type`, until it answers FALSE.
VORN_API BOOL WINAPI EnumResourceNamesW(HMODULE module, LPCWSTR type, ENUMRESNAMEPROCW callback,
                                        LONG_PTR param);

}  // extern "C"
