// Filling a caller's buffer the way the spooler does: fixed-size records
// first, the strings and blocks they point to packed behind them. Every
// filler runs twice, once to measure and once to write, so the size asked
// for and the bytes written can never disagree.
#pragma once

#include <platform/win/types.h>

#include <cstring>
#include <functional>
#include <string_view>

namespace plat {

class Packer {
 public:
  // `buffer` null measures only; `fixed` bytes at the start hold the records.
  Packer(BYTE* buffer, size_t fixed) : buffer_(buffer), end_(fixed) {}

  bool Writing() const { return buffer_ != nullptr; }

  // A terminated copy of `text` behind the records; null while measuring.
  LPWSTR String(std::u16string_view text);

  // A copy of a block, aligned for the records it may hold; null while
  // measuring or for an empty block.
  BYTE* Block(const void* data, size_t size);

  // A record copied into the fixed area (byte-wise: the caller's buffer
  // need not be aligned).
  template <typename T>
  void Put(size_t offset, const T& record) {
    if (buffer_ != nullptr) {
      std::memcpy(buffer_ + offset, &record, sizeof record);
    }
  }

  size_t Size() const { return end_; }

 private:
  BYTE* buffer_;
  size_t end_;
};

// Runs `fill` to measure the answer and, when `size` bytes hold it, again to
// write it into `buffer`. Answers ERROR_SUCCESS, or ERROR_INSUFFICIENT_BUFFER
// when the buffer is missing or too small; *needed gets the size either way.
DWORD PackInto(BYTE* buffer, DWORD size, DWORD* needed, size_t fixed,
               const std::function<void(Packer&)>& fill);

// The answers of the spooler's BOOL functions: FALSE with the error as
// last error, or TRUE for ERROR_SUCCESS.
BOOL Fail(DWORD error);
BOOL Answer(DWORD status);

// What every query that fills a caller's buffer checks first: a place for
// the needed size, and a buffer wherever a size is given. False with the
// last error set (ERROR_INVALID_PARAMETER, ERROR_INVALID_USER_BUFFER).
bool QueryArgumentsOk(const void* buffer, DWORD size, const DWORD* needed);

}  // namespace plat
