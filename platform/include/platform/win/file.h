// Files and folders under Windows paths: handles, reading and writing,
// sharing, finding, well-known folders, temporary names and read-only
// mapped views. Paths are "X:\..." (either separator); each drive letter is
// a folder under the system root.
#pragma once
#include <platform/win/types.h>

// Access rights.
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define GENERIC_EXECUTE 0x20000000UL
#define GENERIC_ALL 0x10000000UL
#define DELETE 0x00010000UL
#define FILE_READ_DATA 0x0001UL
#define FILE_WRITE_DATA 0x0002UL
#define FILE_APPEND_DATA 0x0004UL
#define FILE_READ_ATTRIBUTES 0x0080UL
#define FILE_WRITE_ATTRIBUTES 0x0100UL

// Share modes.
#define FILE_SHARE_READ 0x00000001UL
#define FILE_SHARE_WRITE 0x00000002UL
#define FILE_SHARE_DELETE 0x00000004UL

// Creation dispositions.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

// Attributes and flags.
#define FILE_ATTRIBUTE_READONLY 0x00000001UL
#define FILE_ATTRIBUTE_HIDDEN 0x00000002UL
#define FILE_ATTRIBUTE_SYSTEM 0x00000004UL
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010UL
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020UL
#define FILE_ATTRIBUTE_NORMAL 0x00000080UL
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100UL
#define FILE_FLAG_WRITE_THROUGH 0x80000000UL
#define FILE_FLAG_OVERLAPPED 0x40000000UL
#define FILE_FLAG_NO_BUFFERING 0x20000000UL
#define FILE_FLAG_RANDOM_ACCESS 0x10000000UL
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000UL
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000UL
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000UL
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFUL
#define INVALID_FILE_SIZE 0xFFFFFFFFUL
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFUL

// Move methods.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// MoveFileExW flags.
#define MOVEFILE_REPLACE_EXISTING 0x00000001UL
#define MOVEFILE_COPY_ALLOWED 0x00000002UL
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004UL
#define MOVEFILE_WRITE_THROUGH 0x00000008UL

// File mappings.
#define PAGE_READONLY 0x02UL
#define PAGE_READWRITE 0x04UL
#define PAGE_WRITECOPY 0x08UL
#define SEC_COMMIT 0x08000000UL
#define FILE_MAP_COPY 0x0001UL
#define FILE_MAP_WRITE 0x0002UL
#define FILE_MAP_READ 0x0004UL
#define FILE_MAP_ALL_ACCESS 0x000F001FUL

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
static_assert(sizeof(WIN32_FIND_DATAW) == 592);
static_assert(offsetof(WIN32_FIND_DATAW, ftLastWriteTime) == 20 &&
              offsetof(WIN32_FIND_DATAW, nFileSizeHigh) == 28 &&
              offsetof(WIN32_FIND_DATAW, cFileName) == 44 &&
              offsetof(WIN32_FIND_DATAW, cAlternateFileName) == 564);

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
using PWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
static_assert(sizeof(WIN32_FIND_DATAA) == 320 && offsetof(WIN32_FIND_DATAA, cFileName) == 44 &&
              offsetof(WIN32_FIND_DATAA, cAlternateFileName) == 304);

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36 &&
              offsetof(WIN32_FILE_ATTRIBUTE_DATA, nFileSizeLow) == 32);

struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

extern "C" {

// Opens or creates a file. Answers a handle for CloseHandle, or
// INVALID_HANDLE_VALUE with the last error (ERROR_SHARING_VIOLATION when
// another open denies the access asked or holds an access this one denies,
// on this process or another on the same root). OPEN_ALWAYS and
// CREATE_ALWAYS leave ERROR_ALREADY_EXISTS when the file was there.
VORN_API HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                   LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                   HANDLE hTemplateFile);
VORN_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                   LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                   HANDLE hTemplateFile);

// Reads up to the count at the file position; at the end of the file it
// succeeds with 0 bytes. Overlapped reads are not supported.
VORN_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
// Writes at the file position. A full disk fails with ERROR_DISK_FULL after
// writing what fit; *lpNumberOfBytesWritten says how much that was.
VORN_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);

// Moves the file position. SetFilePointer answers the low 32 bits of the new
// position (the high ones in *lpDistanceToMoveHigh) or
// INVALID_SET_FILE_POINTER with the last error set.
VORN_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                     DWORD dwMoveMethod);
VORN_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                                      PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod);
// Size of an open file: the low 32 bits (INVALID_FILE_SIZE with the last
// error on failure), the high ones in *lpFileSizeHigh.
VORN_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
VORN_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
// Cuts or extends the file at the file position.
VORN_API BOOL WINAPI SetEndOfFile(HANDLE hFile);
VORN_API BOOL WINAPI FlushFileBuffers(HANDLE hFile);

// Closes any handle the layer gives out for CloseHandle: files, mappings and
// the kernel objects of other areas. Unknown handles: ERROR_INVALID_HANDLE.
VORN_API BOOL WINAPI CloseHandle(HANDLE hObject);

// Removes a file; fails with ERROR_SHARING_VIOLATION while an open of it
// does not share delete access, ERROR_ACCESS_DENIED for a folder.
VORN_API BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
VORN_API BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
// Copies a file with its last-write time; with bFailIfExists an existing
// target fails with ERROR_FILE_EXISTS.
VORN_API BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName,
                               BOOL bFailIfExists);
// Renames a file or folder; an existing target fails with
// ERROR_ALREADY_EXISTS unless MOVEFILE_REPLACE_EXISTING replaces a file.
VORN_API BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
VORN_API BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
// Makes one folder; an existing one fails with ERROR_ALREADY_EXISTS, a
// missing parent with ERROR_PATH_NOT_FOUND.
VORN_API BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName,
                                      LPSECURITY_ATTRIBUTES lpSecurityAttributes);
VORN_API BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName,
                                      LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// Removes an empty folder (ERROR_DIR_NOT_EMPTY otherwise).
VORN_API BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName);
// FILE_ATTRIBUTE_* of a file or folder, or INVALID_FILE_ATTRIBUTES.
VORN_API DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
VORN_API DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
VORN_API BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                          LPVOID lpFileInformation);

// Finds the entries of one folder whose names match the last component
// ('*' and '?', without regard to case). FindFirstFileW answers a handle
// for FindNextFileW and FindClose, or INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches; FindNextFileW fails with
// ERROR_NO_MORE_FILES at the end.
VORN_API HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
VORN_API BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
VORN_API HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
VORN_API BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
VORN_API BOOL WINAPI FindClose(HANDLE hFindFile);

// Well-known folders. Each answers the length without the NUL when the
// buffer holds the path, else the size needed including the NUL.
VORN_API DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
VORN_API DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
VORN_API UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
VORN_API UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
VORN_API DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
VORN_API BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName);

// "<path>\<prefix><hex>.TMP" into a buffer of MAX_PATH characters. With
// uUnique 0 the number is chosen so that the file is new, and the empty
// file is created; otherwise the name is only formatted. Answers the
// number used, or 0 with the last error.
VORN_API UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                                      LPWSTR lpTempFileName);
VORN_API UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                                      LPSTR lpTempFileName);

// The path itself for an existing file or folder (there are no short
// names); ERROR_FILE_NOT_FOUND otherwise. Sizes as for the folders above.
VORN_API DWORD WINAPI GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath,
                                        DWORD cchBuffer);
// The full form of a path ("." and ".." resolved, relative names against
// the current folder); *lpFilePart points at the last component.
VORN_API DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                                       LPWSTR* lpFilePart);

// Read-only (PAGE_READONLY) or copy-on-write (PAGE_WRITECOPY) mappings of
// an open file, and views of them (FILE_MAP_READ, FILE_MAP_COPY). A view
// stays valid after the mapping and file handles are closed, until
// UnmapViewOfFile.
VORN_API HANDLE WINAPI CreateFileMappingW(HANDLE hFile,
                                          LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                          DWORD flProtect, DWORD dwMaximumSizeHigh,
                                          DWORD dwMaximumSizeLow, LPCWSTR lpName);
VORN_API LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess,
                                     DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                                     SIZE_T dwNumberOfBytesToMap);
VORN_API BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);

}  // extern "C"
