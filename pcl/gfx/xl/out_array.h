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
void out_ArrayInit(GrowArray* array);
// Allocates `step` zeroed elements of `elementSize` bytes; -1 (fields
// cleared) when either is 0 or memory is short.
int out_ArrayCreate(GrowArray* array, WORD elementSize, WORD step);
// Adds `step` zeroed elements, keeping the contents; -1 when memory is
// short or the capacity would pass 65535 (the old block then stays).
int out_ArrayGrow(GrowArray* array);
// The capacity or element size; 0 for a null array.
WORD out_ArrayCapacity(const GrowArray* array);
WORD out_ArrayElementSize(const GrowArray* array);
// Copy one element in or out; -1 for an index at or past the capacity.
int out_ArrayPut(GrowArray* array, WORD index, const void* source);
int out_ArrayGet(const GrowArray* array, WORD index, void* target);
// Fills one element with `byte`; the index must be below the capacity.
int out_ArrayClear(GrowArray* array, WORD index, BYTE byte);
// Frees the block and clears the fields.
void out_ArrayFree(GrowArray* array);
