// Run-length rows: a control byte n read as signed, 0..127 for n + 1
// literal bytes that follow, -1..-126 for the next byte repeated 1 - n
// times. Runs never cross the end of a row.
#include "xl/rc_rows.h"

#include <cstring>

namespace {

constexpr DWORD kMaxRun = 127;
constexpr DWORD kMaxRowSize = 0xFFFF;

// Appends one control byte and its bytes; false when the row would grow
// beyond what its 16-bit size can say.
class RleWriter {
 public:
  explicit RleWriter(BYTE* out) : out_(out) {}

  bool Put(BYTE control, const BYTE* bytes, DWORD n) {
    if (size_ + 1 + n > kMaxRowSize) return false;
    if (out_) {
      out_[size_] = control;
      std::memcpy(out_ + size_ + 1, bytes, n);
    }
    size_ += 1 + n;
    return true;
  }

  DWORD size() const { return size_; }

 private:
  BYTE* out_;
  DWORD size_ = 0;
};

}  // namespace

DWORD rc_RleBound(DWORD rowLength) {
  // The worst row alternates a repeat of two and a single byte: 3 bytes in,
  // 4 out; a row may end in a single literal byte of 2.
  return rowLength + (rowLength + 2) / 3 + 2;
}

WORD rc_RleEncode(BYTE* out, const BYTE* src, WORD count) {
  if (!src || count == 0) return 0;
  RleWriter w(out);
  DWORD j = 0;
  if (count == 1) {
    w.Put(0, src, 1);
    return static_cast<WORD>(w.size());
  }
  while (j < count) {
    // Here at least two bytes are left.
    if (src[j] == src[j + 1]) {
      DWORD run = 2;
      while (j + run < count && run < kMaxRun && src[j + run] == src[j]) ++run;
      if (!w.Put(static_cast<BYTE>(1 - static_cast<int>(run)), src + j, 1)) return 0;
      j += run;
      if (count - j == 1) {
        if (!w.Put(0, src + j, 1)) return 0;
        ++j;
      }
    } else {
      DWORD start = j, n = 0;
      while (j + 1 < count && n < kMaxRun && src[j] != src[j + 1]) {
        ++n;
        ++j;
      }
      if (j + 1 == count) {  // the row ends inside the run: take its last byte too
        ++n;
        ++j;
      }
      if (!w.Put(static_cast<BYTE>(n - 1), src + start, n)) return 0;
    }
  }
  return static_cast<WORD>(w.size());
}

BYTE* rc_AppendRleRow(BYTE* out, const BYTE* row, WORD rowLength, const BYTE* encodedPad,
                      DWORD encodedPadLength, DWORD* total) {
  if (!out || !total || (rowLength && !row) || (encodedPadLength && !encodedPad)) return nullptr;
  WORD size = rc_RleEncode(out, row, rowLength);
  if (rowLength && size == 0) return nullptr;
  if (encodedPadLength) std::memcpy(out + size, encodedPad, encodedPadLength);
  *total += size;
  return out + size + encodedPadLength;
}
