/*
 * Keeps equal-sized elements in one zero-filled block that the array owns until it is freed.
 * Creation allocates the first step, growth swaps in a larger block, and the element calls share
 * one bounds check. No call grows the block by itself: an index at the capacity fails until the
 * caller grows the array.
 */
#include "xl/out_array.h"

#include "front/gfx_utl.h"

#include <cstring>

void out_ArrayInit(GrowArray* array) {
  if (array != nullptr) {
    *array = GrowArray{};
  }
}

int out_ArrayCreate(GrowArray* array, WORD elementSize, WORD step) {
  if (array == nullptr) {
    return -1;
  }
  // Cleared before the sizes are checked, so a refused creation leaves a null block that can still
  // be freed. A block already held would be lost here.
  out_ArrayInit(array);
  if (elementSize == 0 || step == 0) {
    return -1;
  }
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(elementSize) * step));
  if (block == nullptr) {
    return -1;
  }
  *array = GrowArray{step, elementSize, step, block};
  return 0;
}

int out_ArrayGrow(GrowArray* array) {
  if (array == nullptr || array->data == nullptr || array->step == 0) {
    return -1;
  }
  // Added in 32 bits so that the limit is seen: 65530 plus a step of 10 gives 65540 and fails,
  // where a WORD would wrap to 4.
  const DWORD newCapacity = static_cast<DWORD>(array->capacity) + array->step;
  if (newCapacity > 0xFFFF) {
    return -1;  // the capacity is a 16-bit count
  }
  const DWORD oldSize = static_cast<DWORD>(array->capacity) * array->elementSize;
  // Cannot overflow: 65535 elements of 65535 bytes still fit a DWORD.
  const DWORD newSize = newCapacity * array->elementSize;
  void* block = gfx_ReallocCopy(array->data, oldSize, newSize);
  if (block == nullptr) {
    return -1;
  }
  array->data = static_cast<BYTE*>(block);
  array->capacity = static_cast<WORD>(newCapacity);
  return 0;
}

WORD out_ArrayCapacity(const GrowArray* array) { return array == nullptr ? 0 : array->capacity; }

WORD out_ArrayElementSize(const GrowArray* array) {
  return array == nullptr ? 0 : array->elementSize;
}

namespace {

BYTE* ElementAt(const GrowArray* array, WORD index) {
  if (array == nullptr || array->data == nullptr || index >= array->capacity) {
    return nullptr;
  }
  // Element 3 of 12-byte elements starts at byte 36.
  return array->data + static_cast<size_t>(index) * array->elementSize;
}

}  // namespace

int out_ArrayPut(GrowArray* array, WORD index, const void* source) {
  BYTE* element = ElementAt(array, index);
  if (element == nullptr || source == nullptr) {
    return -1;
  }
  std::memcpy(element, source, array->elementSize);
  return 0;
}

int out_ArrayGet(const GrowArray* array, WORD index, void* target) {
  const BYTE* element = ElementAt(array, index);
  if (element == nullptr || target == nullptr) {
    return -1;
  }
  std::memcpy(target, element, array->elementSize);
  return 0;
}

int out_ArrayClear(GrowArray* array, WORD index, BYTE byte) {
  BYTE* element = ElementAt(array, index);
  if (element == nullptr) {
    return -1;
  }
  std::memset(element, byte, array->elementSize);
  return 0;
}

void out_ArrayFree(GrowArray* array) {
  if (array == nullptr) {
    return;
  }
  if (array->data != nullptr) {
    GlobalFree(array->data);
  }
  out_ArrayInit(array);
}
