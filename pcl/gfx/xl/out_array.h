// GrowArray: a block of equal-sized elements that grows by a fixed step.
// Used by the output stream for its per-side bookkeeping. All operations
// answer 0 for success and -1 for failure unless stated.
#pragma once

#include <platform/win32.h>

struct GrowArray {
  WORD capacity;     // elements allocated
  WORD elementSize;  // bytes per element
  WORD step;         // elements added by each growth, and the first capacity
  BYTE* data;        // capacity x elementSize zero-filled GlobalAlloc bytes
};

// Clears all four fields without freeing anything.
void arr_Init(GrowArray* array);
// Allocates `step` zeroed elements of `elementSize` bytes; -1 (fields
// cleared) when either is 0 or memory is short.
int arr_Create(GrowArray* array, WORD elementSize, WORD step);
// Adds `step` zeroed elements, keeping the contents; -1 when memory is
// short or the capacity would pass 65535 (the old block then stays).
int arr_Grow(GrowArray* array);
// The capacity or element size; 0 for a null array.
WORD arr_Capacity(const GrowArray* array);
WORD arr_ElementSize(const GrowArray* array);
// Copy one element in or out; -1 for an index at or past the capacity.
int arr_Put(GrowArray* array, WORD index, const void* source);
int arr_Get(const GrowArray* array, WORD index, void* target);
// Fills one element with `byte`; the index must be below the capacity.
int arr_Clear(GrowArray* array, WORD index, BYTE byte);
// Frees the block and clears the fields.
void arr_Free(GrowArray* array);
