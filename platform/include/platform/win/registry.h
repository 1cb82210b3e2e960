// The registry: predefined root keys, value types, access rights and the
// key and value functions. Every function answers an LSTATUS (the error
// code itself); none of them sets the last error.
#pragma once

#include <platform/win/types.h>

using LSTATUS = LONG;

// Predefined keys are the sign-extended 32-bit constants of the system.
#define VORN_PREDEFINED_KEY(v) \
  (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(v)))))
#define HKEY_CLASSES_ROOT VORN_PREDEFINED_KEY(0x80000000u)
#define HKEY_CURRENT_USER VORN_PREDEFINED_KEY(0x80000001u)
#define HKEY_LOCAL_MACHINE VORN_PREDEFINED_KEY(0x80000002u)
#define HKEY_USERS VORN_PREDEFINED_KEY(0x80000003u)

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_RESOURCE_LIST 8
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

// Standard and generic rights, shared with files and printers.
#ifndef DELETE
#define DELETE 0x00010000L
#endif
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000L
#endif
#ifndef WRITE_DAC
#define WRITE_DAC 0x00040000L
#endif
#ifndef WRITE_OWNER
#define WRITE_OWNER 0x00080000L
#endif
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000L
#endif
#ifndef STANDARD_RIGHTS_REQUIRED
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#endif
#ifndef STANDARD_RIGHTS_READ
#define STANDARD_RIGHTS_READ READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_WRITE
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_EXECUTE
#define STANDARD_RIGHTS_EXECUTE READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_ALL
#define STANDARD_RIGHTS_ALL 0x001F0000L
#endif
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000L
#endif
#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000L
#endif
#ifndef GENERIC_WRITE
#define GENERIC_WRITE 0x40000000L
#endif
#ifndef GENERIC_EXECUTE
#define GENERIC_EXECUTE 0x20000000L
#endif
#ifndef GENERIC_ALL
#define GENERIC_ALL 0x10000000L
#endif

// Key access rights.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ \
  ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE)
#define KEY_WRITE ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE)
#define KEY_EXECUTE (KEY_READ & ~SYNCHRONIZE)
#define KEY_ALL_ACCESS                                                           \
  ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | \
    KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) &                     \
   ~SYNCHRONIZE)

// Options and dispositions of RegCreateKeyExW.
#define REG_OPTION_RESERVED 0x00000000L
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_OPTION_CREATE_LINK 0x00000002L
#define REG_OPTION_BACKUP_RESTORE 0x00000004L
#define REG_OPTION_OPEN_LINK 0x00000008L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

// Type restrictions and flags of RegGetValueW.
#define RRF_RT_REG_NONE 0x00000001
#define RRF_RT_REG_SZ 0x00000002
#define RRF_RT_REG_EXPAND_SZ 0x00000004
#define RRF_RT_REG_BINARY 0x00000008
#define RRF_RT_REG_DWORD 0x00000010
#define RRF_RT_REG_MULTI_SZ 0x00000020
#define RRF_RT_REG_QWORD 0x00000040
#define RRF_RT_DWORD (RRF_RT_REG_BINARY | RRF_RT_REG_DWORD)
#define RRF_RT_QWORD (RRF_RT_REG_BINARY | RRF_RT_REG_QWORD)
#define RRF_RT_ANY 0x0000ffff
#define RRF_SUBKEY_WOW6464KEY 0x00010000
#define RRF_SUBKEY_WOW6432KEY 0x00020000
#define RRF_NOEXPAND 0x10000000
#define RRF_ZEROONFAILURE 0x20000000

#ifndef ERROR_NOACCESS
#define ERROR_NOACCESS 998L
#endif
#ifndef ERROR_UNSUPPORTED_TYPE
#define ERROR_UNSUPPORTED_TYPE 1630L
#endif

extern "C" {

// Creates the key (and the missing keys above it) or opens it when it
// exists; *disposition tells which. The handle is closed with RegCloseKey.
VORN_API LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class,
                                        DWORD options, REGSAM desired,
                                        const SECURITY_ATTRIBUTES* security, PHKEY result,
                                        LPDWORD disposition);

// Opens an existing key; ERROR_FILE_NOT_FOUND when it is missing.
VORN_API LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM desired,
                                      PHKEY result);

// Closes a key handle; predefined keys close without effect.
VORN_API LSTATUS WINAPI RegCloseKey(HKEY key);

// Stores a value (the default value for a null or empty name).
VORN_API LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type,
                                       const BYTE* data, DWORD size);

// Stores a value in the sub-key of `key` (the key itself for a null or empty
// sub-key), creating the sub-key and the missing keys above it, all in one
// change. `key` needs KEY_SET_VALUE.
VORN_API LSTATUS WINAPI RegSetKeyValueW(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, DWORD type,
                                        LPCVOID data, DWORD size);

// Reads a value. With a null buffer only the size is answered; a buffer
// that is too small gives ERROR_MORE_DATA with the needed size in *size.
VORN_API LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved,
                                         LPDWORD type, LPBYTE data, LPDWORD size);

// Reads a value of a key or of one of its sub-keys, restricted to the
// types of `flags` (ERROR_UNSUPPORTED_TYPE otherwise); strings come back
// terminated and REG_EXPAND_SZ expanded unless RRF_NOEXPAND is given.
VORN_API LSTATUS WINAPI RegGetValueW(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, DWORD flags,
                                     LPDWORD type, PVOID data, LPDWORD size);

// Names the sub-key at `index` (sorted by name, case ignored); the name
// size is in characters, in with the terminator and out without it.
VORN_API LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_chars,
                                      LPDWORD reserved, LPWSTR key_class, LPDWORD class_chars,
                                      PFILETIME last_write);

// Names the value at `index` (in the order the values were made) and
// reads it like RegQueryValueExW.
VORN_API LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR value_name, LPDWORD name_chars,
                                      LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);

// Removes one value; ERROR_FILE_NOT_FOUND when it is missing.
VORN_API LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR value_name);

// Removes a sub-key that has no sub-keys of its own (ERROR_ACCESS_DENIED
// while it has some).
VORN_API LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR sub_key);

// Removes a sub-key with everything below it; with a null sub-key, every
// value and sub-key of the key itself.
VORN_API LSTATUS WINAPI RegDeleteTreeW(HKEY key, LPCWSTR sub_key);

// Counts and largest sizes of a key's sub-keys and values (names in
// characters without the terminator, data in bytes).
VORN_API LSTATUS WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR key_class, LPDWORD class_chars,
                                         LPDWORD reserved, LPDWORD sub_keys,
                                         LPDWORD max_sub_key_chars, LPDWORD max_class_chars,
                                         LPDWORD values, LPDWORD max_value_name_chars,
                                         LPDWORD max_value_size, LPDWORD security_size,
                                         PFILETIME last_write);

// Every change is committed (whole, never half) when its call returns; this
// also forces the key's store onto the disk.
VORN_API LSTATUS WINAPI RegFlushKey(HKEY key);

}  // extern "C"
