// The readers of bytes others wrote, kept apart from the module so that the
// fuzz targets run them directly. Every read stays inside the bytes given.
#include "readers.h"

#include "ps_core.h"

#include <cstdio>
#include <cstring>

BOOL GetItemWideText(const JobInfo& job, int id, LPWSTR out, DWORD bytes) {
  if (out == nullptr || bytes < sizeof(WCHAR)) return FALSE;
  // The size comes in bytes but the loop and the conversion count characters. Eight bytes are four
  // UTF-16 units, room for three and the NUL.
  const DWORD chars = bytes / sizeof(WCHAR);
  out[0] = 0;
  if (job.GetItemType(id) != JOBINFO_TEXT) return FALSE;
  // These three items are held as wide text and cut to fit, and a null string becomes an empty one
  // with TRUE. The other text items are converted whole or refused.
  if (id == JOBINFO_DOCUMENT || id == JOBINFO_USER || id == JOBINFO_HOST) {
    LPCWSTR text = job.GetItemWideString(id);
    DWORD n = 0;
    // The longest prefix that fits with its NUL.
    for (; text != nullptr && text[n] != 0 && n + 1 < chars; ++n) out[n] = text[n];
    out[n] = 0;
    return TRUE;
  }
  LPCSTR text = job.GetItemString(id);
  if (text == nullptr) return FALSE;
  // The length of -1 makes the count include the NUL, so a text that exactly fills the buffer
  // still passes.
  const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (needed <= 0 || static_cast<DWORD>(needed) > chars) return FALSE;
  return MultiByteToWideChar(CP_ACP, 0, text, -1, out, static_cast<int>(chars)) > 0;
}

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}  // namespace

BOOL ImportJobInfoEscape(JobInfo* job, const void* in, ULONG in_size) {
  DWORD tag = 0;
  // Four bytes are needed for the tag alone. The rest may be empty, and TRUE says only that the
  // tag matched, not what Deserialize made of the remainder.
  if (job == nullptr || in == nullptr || in_size < sizeof tag) return FALSE;
  std::memcpy(&tag, in, sizeof tag);
  if (tag != kPayloadJobInfo) return FALSE;
  job->Deserialize(static_cast<const BYTE*>(in) + sizeof tag, in_size - sizeof tag);
  return TRUE;
}

// --- Property lines -------------------------------------------------------------------

bool IsPropertyLine(const char* line, size_t length) {
  const size_t prefix = sizeof(kPropertyPrefix) - 1;
  return line != nullptr && length >= prefix && std::memcmp(line, kPropertyPrefix, prefix) == 0;
}

// The return value is the position after the two digits, so calls can be chained. No NUL is
// written.
char* HexEncodeByte(char* out, BYTE value) {
  out[0] = kHexDigits[value >> 4];
  out[1] = kHexDigits[value & 0xF];
  return out + 2;
}

namespace {
// Only capitals are accepted, as HexEncodeByte writes them; "a" to "f" give -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A word of at most 80 characters after `key` at *at; the position after it.
bool ReadWord(const char* line, size_t length, size_t* at, const char* key, char* out) {
  const size_t k = std::strlen(key);
  if (*at + k > length || std::memcmp(line + *at, key, k) != 0) return false;
  size_t p = *at + k, n = 0;
  while (p < length && line[p] != ' ' && line[p] != '\r' && line[p] != '\n' && line[p] != 0) {
    // With 80 characters stored, one place is left in the 81-byte buffer for the NUL. An 81st
    // character fails the word instead of cutting it.
    if (n == 80) return false;
    out[n++] = line[p++];
  }
  out[n] = 0;
  // An empty word, or one that ends in anything but a space, is refused. *at moves only on
  // success, to the character after that space.
  if (n == 0 || p >= length || line[p] != ' ') return false;
  *at = p + 1;
  return true;
}
}  // namespace

const char* HexDecodeByte(BYTE* out, const char* text) {
  const int high = HexValue(text[0]);
  // The second character is read only when the first is a digit, so text that ends after a bad
  // first character isn't read further.
  const int low = high < 0 ? -1 : HexValue(text[1]);
  if (high < 0 || low < 0) return nullptr;
  *out = static_cast<BYTE>(high << 4 | low);
  return text + 2;
}

size_t FormatPropertyLine(char* out, size_t capacity, LPCSTR owner, LPCSTR name, DWORD size,
                          const void* data) {
  if (out == nullptr || owner == nullptr || name == nullptr || (data == nullptr && size != 0)) {
    return 0;
  }
  const int head = std::snprintf(out, capacity,
                                 "%%QVPS PROPERTY owner=%s name=%s type=%s size=%d data=", owner,
                                 name, "BINARY", static_cast<int>(size));
  // Each byte takes two digits, and the 3 covers CR, LF and the NUL. For 4 bytes of data the
  // buffer must hold the head plus 11. This also catches a head that snprintf had to cut.
  if (head < 0 || static_cast<size_t>(head) + 2ull * size + 3 > capacity) return 0;
  char* p = out + head;
  const auto* bytes = static_cast<const BYTE*>(data);
  for (DWORD i = 0; i < size; ++i) p = HexEncodeByte(p, bytes[i]);
  *p++ = '\r';
  *p++ = '\n';
  *p = 0;
  // The length returned leaves out the NUL, and 0 means that nothing usable was written.
  return static_cast<size_t>(p - out);
}

HRESULT ParseProperty(const char* line, size_t length, char owner[81], char name[81], DWORD* type,
                      DWORD* size, BYTE** data, size_t* next) {
  if (line == nullptr || owner == nullptr || name == nullptr || type == nullptr ||
      size == nullptr || data == nullptr || !IsPropertyLine(line, length)) {
    return E_FAIL;
  }
  *data = nullptr;
  size_t at = sizeof(kPropertyPrefix) - 1;
  char type_text[81] = {};
  if (!ReadWord(line, length, &at, "owner=", owner) ||
      !ReadWord(line, length, &at, "name=", name) ||
      !ReadWord(line, length, &at, "type=", type_text)) {
    return E_FAIL;
  }
  const char kSize[] = "size=";
  if (at + sizeof(kSize) - 1 > length || std::memcmp(line + at, kSize, sizeof(kSize) - 1) != 0) {
    return E_FAIL;
  }
  at += sizeof(kSize) - 1;
  unsigned long long count = 0;
  size_t digits = 0;
  // Ten digits can't overflow the 64-bit count. An eleventh stays unread, so the test for " data="
  // fails on it.
  while (at < length && line[at] >= '0' && line[at] <= '9' && digits < 10) {
    count = count * 10 + static_cast<unsigned>(line[at] - '0');
    ++at;
    ++digits;
  }
  const char kData[] = " data=";
  if (digits == 0 || count > 0x7FFFFFFF || at + sizeof(kData) - 1 > length ||
      std::memcmp(line + at, kData, sizeof(kData) - 1) != 0) {
    return E_FAIL;
  }
  at += sizeof(kData) - 1;
  // The digits must all be there before anything is allocated.
  if (count > (length - at) / 2) return E_FAIL;
  BYTE* bytes = nullptr;
  // A size of 0 is valid and returns S_OK with null data. Otherwise the caller owns the block and
  // frees it with freeMem.
  if (count != 0) {
    bytes = allocZeroed<BYTE>(static_cast<DWORD>(count));
    if (bytes == nullptr) return E_OUTOFMEMORY;
  }
  for (unsigned long long i = 0; i < count; ++i) {
    if (HexDecodeByte(bytes + i, line + at) == nullptr) {
      // A bad digit in the middle gives back the block. *data is still null then, so the caller
      // has nothing to free.
      freeMem(bytes);
      return E_FAIL;
    }
    at += 2;
  }
  // The writer ends every line with CR LF.
  if (at + 2 <= length && line[at] == '\r' && line[at + 1] == '\n') at += 2;
  *type = 1;
  *size = static_cast<DWORD>(count);
  *data = bytes;
  // This is the offset from the start of line, past the CR LF if there was one, so a caller can
  // add it to reach the next line.
  if (next != nullptr) *next = at;
  return S_OK;
}

