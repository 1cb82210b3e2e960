// A growable byte buffer in one block of the module heap.
#pragma once

#include <platform/win32.h>

class ByteBuffer {
 public:
  explicit ByteBuffer(DWORD initial_capacity = 0x10000) : initial_(initial_capacity) {}
  ~ByteBuffer();
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Room for at least `n` more bytes; FALSE when the heap refuses.
  BOOL Reserve(DWORD n);
  BOOL Append(const void* bytes, DWORD n);
  // The text with its NUL; size() counts the text only.
  BOOL AppendString(LPCSTR text);
  // At most 1023 characters per call.
  BOOL AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

  const BYTE* data() const { return data_; }
  DWORD size() const { return size_; }
  DWORD capacity() const { return capacity_; }
  // Forgets the bytes and keeps the memory for later use.
  void Clear() { size_ = 0; }

 private:
  DWORD initial_;
  BYTE* data_ = nullptr;
  DWORD capacity_ = 0;
  DWORD size_ = 0;
};
