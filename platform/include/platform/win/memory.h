// Memory: global and local blocks, heaps and the block helpers.
// Moveable blocks never move: their handle is their address, so GlobalLock
// answers the handle itself. Every block is a separate host allocation, so
// the address sanitizer sees overruns and leaks of each one.
#pragma once
#include <platform/win/types.h>

#include <cstring>

extern "C" {

// A block of `bytes` bytes (GMEM_ZEROINIT: zero-filled); NULL with
// ERROR_NOT_ENOUGH_MEMORY or ERROR_INVALID_PARAMETER (unknown flags).
VORN_API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
// New size (GMEM_ZEROINIT zero-fills the growth) or, with GMEM_MODIFY, new
// flags. A fixed block moves only with GMEM_MOVEABLE. Answers the handle,
// or NULL with the error; the old block then stays valid.
VORN_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// NULL when freed (or for NULL); the handle back with ERROR_INVALID_HANDLE.
VORN_API HGLOBAL WINAPI GlobalFree(HGLOBAL block);
// Size asked for; 0 with ERROR_INVALID_HANDLE for an unknown handle.
VORN_API SIZE_T WINAPI GlobalSize(HGLOBAL block);
// Address of the block, counting a lock on a moveable one; NULL with
// ERROR_INVALID_HANDLE.
VORN_API LPVOID WINAPI GlobalLock(HGLOBAL block);
// TRUE while a moveable block stays locked; FALSE with NO_ERROR when its
// last lock went, with ERROR_NOT_LOCKED when it was not locked.
VORN_API BOOL WINAPI GlobalUnlock(HGLOBAL block);
// Handle of the block at an address (the address itself); NULL with
// ERROR_INVALID_HANDLE when it is no block.
VORN_API HGLOBAL WINAPI GlobalHandle(LPCVOID address);
// Flags and lock count of a block; GMEM_INVALID_HANDLE when unknown.
VORN_API UINT WINAPI GlobalFlags(HGLOBAL block);

// The local forms behave as the global ones.
VORN_API HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
VORN_API HLOCAL WINAPI LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags);
VORN_API HLOCAL WINAPI LocalFree(HLOCAL block);
VORN_API SIZE_T WINAPI LocalSize(HLOCAL block);
VORN_API LPVOID WINAPI LocalLock(HLOCAL block);
VORN_API BOOL WINAPI LocalUnlock(HLOCAL block);
VORN_API HLOCAL WINAPI LocalHandle(LPCVOID address);

// A private heap. maximum_size 0 makes it growable; otherwise the blocks in
// it may together take at most that many bytes. Answers NULL with the error.
VORN_API HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initial_size, SIZE_T maximum_size);
// Frees every block still in the heap. FALSE with ERROR_INVALID_HANDLE for
// an unknown heap or the process heap.
VORN_API BOOL WINAPI HeapDestroy(HANDLE heap);
// The process heap, from which the global and local blocks come too.
VORN_API HANDLE WINAPI GetProcessHeap();
// A block (HEAP_ZERO_MEMORY: zero-filled); NULL with ERROR_NOT_ENOUGH_MEMORY
// or ERROR_INVALID_HANDLE.
VORN_API LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// New size; HEAP_REALLOC_IN_PLACE_ONLY refuses to move (growth then fails
// with ERROR_NOT_ENOUGH_MEMORY, the block staying valid).
VORN_API LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
// TRUE when freed (also for NULL); FALSE with ERROR_INVALID_PARAMETER when
// the block is not in that heap.
VORN_API BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// Size asked for; (SIZE_T)-1 with ERROR_INVALID_PARAMETER for a block not in
// the heap.
VORN_API SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID block);

}  // extern "C"

#define CopyMemory(dst, src, len) std::memcpy((dst), (src), (len))
#define MoveMemory(dst, src, len) std::memmove((dst), (src), (len))
#define FillMemory(dst, len, fill) std::memset((dst), (fill), (len))
#define ZeroMemory(dst, len) std::memset((dst), 0, (len))
#define RtlCopyMemory CopyMemory
#define RtlMoveMemory MoveMemory
#define RtlFillMemory FillMemory
#define RtlZeroMemory ZeroMemory
