// The scrambler over whole values: scramble then encode, decode then
// unscramble, and the same for UTF-16 texts.
#include "util/scr.h"

#include "util/utl.h"

#include <cstring>

namespace {

// A zeroed work block; cleared again before it is freed, since it holds
// the value in the clear.
class WorkBlock {
 public:
  explicit WorkBlock(size_t bytes)
      : bytes_(bytes), data_(static_cast<BYTE*>(GlobalAlloc(GPTR, bytes))) {}
  ~WorkBlock() {
    if (data_ != nullptr) {
      std::memset(data_, 0, bytes_);
      GlobalFree(data_);
    }
  }
  WorkBlock(const WorkBlock&) = delete;
  WorkBlock& operator=(const WorkBlock&) = delete;
  BYTE* get() const { return data_; }

 private:
  size_t bytes_;
  BYTE* data_;
};

void FreeCleared(LPSTR text, INT length) {
  if (text != nullptr) {
    std::memset(text, 0, static_cast<size_t>(length));
    GlobalFree(text);
  }
}

}  // namespace

INT scr_EncodedSize(INT n) {
  if (n < 0) {
    return SCR_ERR_FAILED;
  }
  return static_cast<INT>((static_cast<LONGLONG>(n) + 2) / 3 * 4 + 1);
}

INT scr_ScrambleEncode(const BYTE* bytes, INT n, char* target, INT* produced, INT capacity) {
  if (n < 0) {
    return SCR_ERR_LENGTH;
  }
  WorkBlock work(static_cast<size_t>(n) + 1);
  if (work.get() == nullptr) {
    return SCR_ERR_FAILED;
  }
  INT scrambled = 0;
  const INT rc = scr_XorScramble(bytes, n, work.get(), &scrambled, n + 1);
  if (rc != SCR_OK) {
    return rc;
  }
  return scr_Base64Encode(work.get(), scrambled, target, produced, capacity);
}

INT scr_DecodeUnscramble(const char* text, INT n, BYTE* target, INT* produced, INT capacity) {
  if (n < 0) {
    return SCR_ERR_LENGTH;
  }
  WorkBlock work(static_cast<size_t>(n) + 1);
  if (work.get() == nullptr) {
    return SCR_ERR_FAILED;
  }
  INT decoded = 0;
  const INT rc = scr_Base64Decode(text, n, work.get(), &decoded, n + 1);
  if (rc != SCR_OK) {
    return rc;
  }
  return scr_XorScramble(work.get(), decoded, target, produced, capacity);
}

BOOL scr_ScrambleText(INT mode, LPCWSTR text, LPWSTR* result) {
  if (result == nullptr) {
    return FALSE;
  }
  *result = nullptr;
  if (text == nullptr || text[0] == 0) {
    return FALSE;
  }
  LPSTR ansi = nullptr;
  INT length = 0;
  if (!utl_ToMultiByte(text, &ansi, &length, CP_ACP)) {
    return FALSE;
  }
  const INT capacity = mode == 1 ? scr_EncodedSize(length) : length / 4 * 3 + 1;
  // One byte more than the routines may fill keeps the result terminated.
  WorkBlock out(static_cast<size_t>(capacity) + 1);
  INT produced = 0;
  INT rc = SCR_ERR_FAILED;
  if (length > 0 && capacity > 0 && out.get() != nullptr) {
    rc = mode == 1 ? scr_ScrambleEncode(reinterpret_cast<const BYTE*>(ansi), length,
                                        reinterpret_cast<char*>(out.get()), &produced, capacity)
                   : scr_DecodeUnscramble(ansi, length, out.get(), &produced, capacity);
  }
  FreeCleared(ansi, length);
  if (rc != SCR_OK) {
    return FALSE;
  }
  LPWSTR wide = nullptr;
  INT wideLength = 0;
  if (!utl_ToWide(reinterpret_cast<LPCSTR>(out.get()), &wide, &wideLength, CP_ACP)) {
    return FALSE;
  }
  *result = wide;
  return TRUE;
}
