/*
 * Collects bytes, text and formatted lines in one heap block that grows by doubling. Each
 * non-empty append first has Reserve make room, then writes at the end of the used part and moves
 * the size on, so a refused reservation leaves the contents as they were. Growth can move the
 * block, which makes a pointer taken earlier from data() stale.
 */
#include "bytebuffer.h"

#include "ps_core.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

ByteBuffer::~ByteBuffer() { freeMem(data_); }

BOOL ByteBuffer::Reserve(DWORD n) {
  if (data_ == nullptr) {
    const DWORD first = initial_ > n ? initial_ : n + 1;
    void* block = nullptr;
    if (!allocMem(nullptr, &block, first)) {
      return FALSE;
    }
    data_ = static_cast<BYTE*>(block);
    data_[0] = 0;
    capacity_ = first;
    size_ = 0;
  }
  if (ULONGLONG{capacity_} - size_ >= n) {
    return TRUE;
  }
  ULONGLONG wanted = capacity_ != 0 ? capacity_ : 1;
  while (wanted - size_ < n) {
    // With 0x10000 bytes, 0xFFF0 used and 0x20 wanted, one doubling to 0x20000 is enough.
    wanted *= 2;
  }
  // The block carries its header: keep the whole below 4 GiB.
  if (wanted > 0xFFFFFFFFull - sizeof(MemBlock)) {
    PSLOG(LOG_NOTICE, "dwSize(%u).", static_cast<unsigned>(n));
    return FALSE;
  }
  void* block = data_;
  if (reallocMem(&block, static_cast<DWORD>(wanted), TRUE)) {
    PSLOG(LOG_INFO, "reallocMemBlock: pOld = 0x%08x pNew = 0x%08x dwSize = 0x%08x",
          static_cast<unsigned>(reinterpret_cast<uintptr_t>(data_)),
          static_cast<unsigned>(reinterpret_cast<uintptr_t>(block)),
          static_cast<unsigned>(wanted));
    data_ = static_cast<BYTE*>(block);
    capacity_ = static_cast<DWORD>(wanted);
    return TRUE;
  }
  // When resizing fails, a new block is filled first and the old one freed last, so failure here
  // loses nothing.
  void* fresh = nullptr;
  if (!allocMem(nullptr, &fresh, static_cast<DWORD>(wanted))) {
    PSLOG(LOG_NOTICE, "dwSize(%u).", static_cast<unsigned>(wanted));
    return FALSE;
  }
  std::memcpy(fresh, data_, size_);
  freeMem(data_);
  data_ = static_cast<BYTE*>(fresh);
  capacity_ = static_cast<DWORD>(wanted);
  return TRUE;
}

BOOL ByteBuffer::Append(const void* bytes, DWORD n) {
  if (n == 0) {
    return TRUE;
  }
  if (bytes == nullptr || !Reserve(n)) {
    return FALSE;
  }
  std::memcpy(data_ + size_, bytes, n);
  size_ += n;
  return TRUE;
}

BOOL ByteBuffer::AppendString(LPCSTR text) {
  if (text == nullptr) {
    return FALSE;
  }
  const size_t length = std::strlen(text);
  // Room is taken for the NUL but the size leaves it out, so the next append overwrites it.
  if (length >= 0xFFFFFFFFu || !Reserve(static_cast<DWORD>(length) + 1)) {
    return FALSE;
  }
  std::memcpy(data_ + size_, text, length + 1);
  size_ += static_cast<DWORD>(length);
  return TRUE;
}

BOOL ByteBuffer::AppendFormat(const char* format, ...) {
  constexpr DWORD kLine = 1024;
  if (format == nullptr || !Reserve(kLine)) {
    return FALSE;
  }
  va_list args;
  va_start(args, format);
  // The return value is the full length, even when cut: a line of 1500 characters adds 1023.
  const int n = std::vsnprintf(reinterpret_cast<char*>(data_ + size_), kLine, format, args);
  va_end(args);
  if (n < 0) {
    return FALSE;
  }
  // A longer line is cut where the room ends.
  size_ += static_cast<DWORD>(n < static_cast<int>(kLine) ? n : kLine - 1);
  return TRUE;
}
