/*
 * Keeps a separate last-error code for each thread, initially ERROR_SUCCESS.
 */
#include <platform/win/errors.h>

namespace {
thread_local DWORD t_last_error = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError() { return t_last_error; }

void WINAPI SetLastError(DWORD code) { t_last_error = code; }
