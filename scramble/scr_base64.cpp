// Base64 in the RFC 4648 alphabet with "=" padding, as the scrambled texts
// are stored and sent.
#include "scr_bytes.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet; 0xFF for every byte outside it, which
// decoding does not reject but folds into the bytes as it stands.
constexpr std::array<BYTE, 256> kValues = [] {
  std::array<BYTE, 256> values{};
  values.fill(0xFF);
  for (int i = 0; i < 64; ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<BYTE>(i);
  }
  return values;
}();

LONGLONG CeilDiv(LONGLONG a, LONGLONG b) { return (a + b - 1) / b; }

}  // namespace

BOOL scr_IsBase64Space(int character) {
  return (character >= 9 && character <= 13) || character == 32;
}

INT scr_Base64Encode(const BYTE* input, INT length, char* output, INT* produced, INT capacity) {
  if (input == nullptr || output == nullptr || produced == nullptr) {
    return SCR_ERR_POINTER;
  }
  if (length <= 0 || capacity <= 0) {
    return SCR_ERR_LENGTH;
  }
  const LONGLONG needed = CeilDiv(length, 3) * 4;
  if (capacity < needed) {
    return SCR_ERR_CAPACITY;
  }
  INT out = 0;
  INT i = 0;
  for (; i + 3 <= length; i += 3) {
    const DWORD triple = (DWORD{input[i]} << 16) | (DWORD{input[i + 1]} << 8) | input[i + 2];
    output[out++] = kAlphabet[(triple >> 18) & 0x3F];
    output[out++] = kAlphabet[(triple >> 12) & 0x3F];
    output[out++] = kAlphabet[(triple >> 6) & 0x3F];
    output[out++] = kAlphabet[triple & 0x3F];
  }
  const INT rest = length - i;
  if (rest > 0) {
    const DWORD b0 = input[i];
    const DWORD b1 = rest == 2 ? input[i + 1] : 0;
    const DWORD triple = (b0 << 16) | (b1 << 8);
    output[out++] = kAlphabet[(triple >> 18) & 0x3F];
    output[out++] = kAlphabet[(triple >> 12) & 0x3F];
    output[out++] = rest == 2 ? kAlphabet[(triple >> 6) & 0x3F] : '=';
    output[out++] = '=';
  }
  *produced = out;
  return SCR_OK;
}

INT scr_Base64Decode(const char* input, INT length, BYTE* output, INT* produced, INT capacity) {
  if (input == nullptr || output == nullptr || produced == nullptr) {
    return SCR_ERR_POINTER;
  }
  if (length <= 0 || capacity <= 0) {
    return SCR_ERR_LENGTH;
  }
  const LONGLONG groups = CeilDiv(length, 4);
  if (capacity < groups * 3) {
    return SCR_ERR_CAPACITY;
  }
  const LONGLONG startLimit = groups * 4;
  *produced = 0;

  LONGLONG pos = 0;
  auto skipSpace = [&] {
    while (input[pos] != '\0' && scr_IsBase64Space(static_cast<unsigned char>(input[pos]))) {
      ++pos;
    }
  };
  // Takes the next character that is not white space; false at the end.
  auto next = [&](unsigned char& c) {
    skipSpace();
    if (input[pos] == '\0') {
      return false;
    }
    c = static_cast<unsigned char>(input[pos++]);
    return true;
  };
  auto put = [&](DWORD value) {
    if (*produced >= capacity) {  // cannot happen after the check above
      return false;
    }
    output[(*produced)++] = static_cast<BYTE>(value & 0xFF);
    return true;
  };

  for (;;) {
    skipSpace();
    if (input[pos] == '\0' || pos >= startLimit) {
      return SCR_OK;
    }
    unsigned char c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    next(c1);
    if (!next(c2) || !next(c3)) {
      return SCR_OK;  // fewer than three characters give no byte
    }
    const DWORD a = kValues[c1], b = kValues[c2], c = kValues[c3];
    if (!put((a << 2) | (b >> 4))) {
      return SCR_ERR_CAPACITY;
    }
    const bool haveFourth = next(c4);
    if (c3 == '=' || !haveFourth) {
      return SCR_OK;
    }
    if (!put((b << 4) | (c >> 2))) {
      return SCR_ERR_CAPACITY;
    }
    if (c4 == '=') {
      return SCR_OK;
    }
    if (!put((c << 6) | kValues[c4])) {
      return SCR_ERR_CAPACITY;
    }
  }
}
