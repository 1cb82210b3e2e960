// Memory helpers of the graphics library.
#pragma once

#include <platform/win32.h>

// A new zero-filled GlobalAlloc block of `newSize` bytes holding the first
// min(oldSize, newSize) bytes of `old`, which is then freed. Answers null and
// leaves `old` untouched when memory is short or `newSize` is 0.
void* gfx_ReallocCopy(void* old, DWORD oldSize, DWORD newSize);
