// Threads, events, mutexes and the waits on them. Every time-out is counted
// on the platform's tick count, so a test that fixes the tick count decides
// when a wait runs out (<platform/control/threads.h>).
#pragma once
#include <platform/win/errors.h>
#include <platform/win/types.h>

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID parameter);
using PTHREAD_START_ROUTINE = LPTHREAD_START_ROUTINE;

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED 0xFFFFFFFF
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259L
#define CREATE_SUSPENDED 0x00000004

#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000L
#endif
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS 0x001F0003
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x001F0001

#define ERROR_NOT_OWNER 288L

#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

extern "C" {

// Starts `start(parameter)` on a new thread; answers its handle (closed with
// CloseHandle, signalled when the thread has ended) and stores its id when
// asked. With CREATE_SUSPENDED the thread waits for ResumeThread. A null
// routine: NULL with ERROR_INVALID_PARAMETER.
VORN_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack_size,
                                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                    LPDWORD thread_id);
// Lets a suspended thread run; answers the former suspend count (1), 0 for
// a thread that runs, (DWORD)-1 with ERROR_INVALID_HANDLE.
VORN_API DWORD WINAPI ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then the value its routine answered.
VORN_API BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exit_code);
// Priorities are remembered per thread handle and read back; the host
// scheduler is not asked. GetCurrentThread() names the calling thread.
VORN_API BOOL WINAPI SetThreadPriority(HANDLE thread, int priority);
VORN_API int WINAPI GetThreadPriority(HANDLE thread);

// Events. A name (case-sensitive) already held by an event opens that event
// and sets ERROR_ALREADY_EXISTS; held by another kind of object: NULL with
// ERROR_INVALID_HANDLE. Open* of an unknown name: ERROR_FILE_NOT_FOUND.
VORN_API HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset,
                                    BOOL initial_state, LPCWSTR name);
VORN_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset,
                                    BOOL initial_state, LPCSTR name);
VORN_API HANDLE WINAPI OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
VORN_API BOOL WINAPI SetEvent(HANDLE event);
VORN_API BOOL WINAPI ResetEvent(HANDLE event);

// Mutexes, with the same name rules as events. A mutex whose owner thread
// ends without releasing it is abandoned: the next wait takes it and
// answers WAIT_ABANDONED(+index). ReleaseMutex by a thread that does not
// own it: FALSE with ERROR_NOT_OWNER.
VORN_API HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner,
                                    LPCWSTR name);
VORN_API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner,
                                    LPCSTR name);
VORN_API HANDLE WINAPI OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
VORN_API BOOL WINAPI ReleaseMutex(HANDLE mutex);

// Waits on threads, events and mutexes. Answers WAIT_OBJECT_0(+index),
// WAIT_ABANDONED(_0+index), WAIT_TIMEOUT, or WAIT_FAILED with
// ERROR_INVALID_HANDLE (a handle that is no waitable object) or
// ERROR_INVALID_PARAMETER (no handles, more than 64). A zero time-out only
// tests; INFINITE never runs out.
VORN_API DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
VORN_API DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                                             DWORD milliseconds);

}  // extern "C"
