// Critical sections (recursive locks) and the interlocked operations.
// Threads and events come with the language monitor.
#pragma once
#include <platform/win/types.h>

// The lock lives inside the record; its layout is the platform's own.
struct RTL_CRITICAL_SECTION {
  alignas(16) BYTE Opaque[96];
};
using CRITICAL_SECTION = RTL_CRITICAL_SECTION;
using PCRITICAL_SECTION = RTL_CRITICAL_SECTION*;
using LPCRITICAL_SECTION = RTL_CRITICAL_SECTION*;
using PRTL_CRITICAL_SECTION = RTL_CRITICAL_SECTION*;

extern "C" {

// Make the record a free lock. A second initialisation without a delete in
// between is a caller fault, as on Windows.
VORN_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
// The spin count has no meaning here; always TRUE.
VORN_API BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section,
                                                           DWORD spin_count);
// Wait for and take the lock; the owning thread may enter again.
VORN_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
// Take the lock when free or already ours; FALSE otherwise.
VORN_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section);
// Give back one entry. A thread that does not own the lock changes nothing.
VORN_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);
// Release what the lock holds; it must not be owned.
VORN_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);

}  // extern "C"

// Interlocked operations: full barriers, each answering the value Windows
// answers (the new value for Increment/Decrement, the old one otherwise).
inline LONG InterlockedIncrement(LONG volatile* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return comparand;
}
inline LONGLONG InterlockedIncrement64(LONGLONG volatile* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedDecrement64(LONGLONG volatile* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedExchange64(LONGLONG volatile* target, LONGLONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedExchangeAdd64(LONGLONG volatile* target, LONGLONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedCompareExchange64(LONGLONG volatile* target, LONGLONG exchange,
                                             LONGLONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange,
                                               PVOID comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return comparand;
}
