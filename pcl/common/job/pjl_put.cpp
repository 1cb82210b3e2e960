// Text output of the PJL writers: the text mode of the header being
// composed, the put routines and the cleaning and cutting of values.
#include "job/pjl.h"

#include <string>

namespace {

// Each thread composes its own header; the mode must not leak into
// another job's header on another thread.
thread_local INT t_utf8Mode = 0;

constexpr char kUel[] = "\x1B%-12345X";
constexpr DWORD kUelBytes = sizeof(kUel) - 1;

UINT CurrentCodePage() { return t_utf8Mode ? CP_UTF8 : CP_ACP; }

// Converts UTF-16 text to the bytes of codePage; false on failure.
bool Narrow(LPCWSTR text, UINT codePage, std::string& bytes) {
  bytes.clear();
  if (text == nullptr || text[0] == 0) return true;
  const int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  bytes.resize(static_cast<size_t>(needed));
  if (WideCharToMultiByte(codePage, 0, text, -1, bytes.data(), needed, nullptr, nullptr) != needed)
    return false;
  bytes.resize(static_cast<size_t>(needed) - 1);
  return true;
}

// ANSI bytes in the current mode: as they are, or converted to UTF-8.
bool AnsiInMode(LPCSTR text, std::string& bytes) {
  bytes.clear();
  if (text == nullptr || text[0] == 0) return true;
  if (!t_utf8Mode) {
    bytes = text;
    return true;
  }
  const int wide = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (wide <= 0) return false;
  std::u16string w(static_cast<size_t>(wide), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, w.data(), wide) != wide) return false;
  return Narrow(w.c_str(), CP_UTF8, bytes);
}

bool Valid(const PjlBuffer* out) {
  return out != nullptr && out->bytes != nullptr && out->length < out->capacity;
}

// Appends n bytes and the terminating 0, or nothing when they do not fit.
INT Append(PjlBuffer* out, const char* bytes, DWORD n) {
  if (!Valid(out)) return PJL_E_COPY;
  if (static_cast<ULONGLONG>(out->length) + n + 1 > out->capacity) return PJL_E_COPY;
  for (DWORD i = 0; i < n; ++i) out->bytes[out->length + i] = bytes[i];
  out->length += n;
  out->bytes[out->length] = 0;
  return static_cast<INT>(n);
}

// Cleans, cuts to the limit and the buffer's room, appends.
INT AppendValue(std::string& bytes, DWORD limit, DWORD reserve, PjlBuffer* out) {
  if (!Valid(out)) return PJL_E_COPY;
  pjl_CleanBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
  const ULONGLONG free = out->capacity - out->length - 1;
  const ULONGLONG room = free > reserve ? free - reserve : 0;
  const DWORD allowed = static_cast<DWORD>(room < limit ? room : limit);
  const DWORD n = pjl_CutOnCharacter(bytes.data(), static_cast<DWORD>(bytes.size()), allowed);
  return Append(out, bytes.data(), n);
}

}  // namespace

void pjl_SetUtf8Mode(INT mode) { t_utf8Mode = mode ? 1 : 0; }

INT pjl_TakeUtf8Mode() { return t_utf8Mode; }

INT pjl_PutText(LPCWSTR text, PjlBuffer* out) {
  std::string bytes;
  if (!Narrow(text, CurrentCodePage(), bytes)) return PJL_E_MEMORY;
  return Append(out, bytes.data(), static_cast<DWORD>(bytes.size()));
}

INT pjl_PutAnsi(LPCSTR text, PjlBuffer* out) {
  std::string bytes;
  if (!AnsiInMode(text, bytes)) return PJL_E_MEMORY;
  return Append(out, bytes.data(), static_cast<DWORD>(bytes.size()));
}

INT pjl_PutPair(LPCWSTR prefix, LPCWSTR value, PjlBuffer* out) {
  const INT first = pjl_PutText(prefix, out);
  if (first < 0) return first;
  const INT second = pjl_PutText(value, out);
  if (second < 0) return second;
  return first + second;
}

INT pjl_PutUel(PjlBuffer* out) { return Append(out, kUel, kUelBytes); }

INT pjl_GetLineEnd(WCHAR* buffer) {
  if (buffer == nullptr) return PJL_E_COPY;
  buffer[0] = u'\n';
  buffer[1] = 0;
  return 1;
}

INT pjl_PutValue(LPCWSTR text, DWORD limit, DWORD reserve, PjlBuffer* out) {
  std::string bytes;
  if (!Narrow(text, CurrentCodePage(), bytes)) return PJL_E_MEMORY;
  return AppendValue(bytes, limit, reserve, out);
}

INT pjl_PutValueAnsi(LPCSTR text, DWORD limit, DWORD reserve, PjlBuffer* out) {
  std::string bytes;
  if (!AnsiInMode(text, bytes)) return PJL_E_MEMORY;
  return AppendValue(bytes, limit, reserve, out);
}

void pjl_CleanBytes(char* bytes, DWORD length) {
  if (bytes == nullptr) return;
  for (DWORD i = 0; i < length; ++i) {
    const BYTE b = static_cast<BYTE>(bytes[i]);
    // A line feed, carriage return, form feed or escape would end the line
    // or start a new language; a quote would end a quoted attribute.
    if (b < 0x20 || b == 0x7F) {
      bytes[i] = ' ';
    } else if (b == '"') {
      bytes[i] = '\'';
    }
  }
}

DWORD pjl_CutOnCharacter(const char* bytes, DWORD length, DWORD limit) {
  if (bytes == nullptr || length <= limit) return bytes == nullptr ? 0 : length;
  if (t_utf8Mode) {
    DWORD n = limit;
    // Step back over continuation bytes to the start of the cut character.
    while (n > 0 && (static_cast<BYTE>(bytes[n]) & 0xC0) == 0x80) --n;
    return n;
  }
  DWORD n = 0;
  while (n < length) {
    const DWORD width =
        IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(bytes[n])) && n + 1 < length ? 2 : 1;
    if (n + width > limit) break;
    n += width;
  }
  return n;
}
