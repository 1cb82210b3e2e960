// MD5 message digest (RFC 1321), the hash of the printer identifier.
#include "stores/ureg.h"

#include <cstring>

namespace {

// Computes an MD5 digest over data that may arrive in pieces. Init sets the state, Update gathers
// bytes in the context's block and runs Transform whenever 64 are there, and Final pads through
// Update and writes out the state. A context must pass through Init before use, and again after
// Final before it can serve another message.
constexpr DWORD kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                              5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                              4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32), as the RFC tabulates it.
constexpr DWORD kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n must lie between 1 and 31, as a shift by 32 is undefined; the table holds 4 to 23.
DWORD RotateLeft(DWORD x, DWORD n) { return (x << n) | (x >> (32 - n)); }

void Transform(DWORD state[4], const BYTE block[64]) {
  DWORD m[16];
  for (int i = 0; i < 16; ++i) {
    // Assembled low byte first, whatever the alignment: 01 02 03 04 becomes 0x04030201.
    m[i] = DWORD(block[i * 4]) | DWORD(block[i * 4 + 1]) << 8 | DWORD(block[i * 4 + 2]) << 16 |
           DWORD(block[i * 4 + 3]) << 24;
  }
  DWORD a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    DWORD f = 0;
    int g = 0;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // The old d is saved because it becomes a, while the sum for b still needs the old a.
    const DWORD next = d;
    d = c;
    c = b;
    b = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void ureg_Md5Init(Md5Context* context) {
  *context = {};
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
}

void ureg_Md5Update(Md5Context* context, const void* data, SIZE_T length) {
  const auto* bytes = static_cast<const BYTE*>(data);
  // Taken before count grows, since it is the fill level left by earlier calls. With 60 bytes held
  // and 10 new ones, 4 complete the block and 6 start the next.
  SIZE_T used = SIZE_T(context->count % 64);
  context->count += length;
  while (length > 0) {
    const SIZE_T take = length < 64 - used ? length : 64 - used;
    std::memcpy(context->block + used, bytes, take);
    used += take;
    bytes += take;
    length -= take;
    if (used == 64) {
      Transform(context->state, context->block);
      used = 0;
    }
  }
}

void ureg_Md5Final(Md5Context* context, BYTE digest[16]) {
  // Must be computed before padding, because Update counts the padding bytes too.
  const ULONGLONG bits = context->count * 8;
  static constexpr BYTE kPadding[64] = {0x80};
  const SIZE_T used = SIZE_T(context->count % 64);
  // Pads to 56 bytes modulo 64, leaving 8 for the length: 3 used bytes take 53, and 60 take 60.
  ureg_Md5Update(context, kPadding, used < 56 ? 56 - used : 120 - used);
  BYTE length[8];
  for (int i = 0; i < 8; ++i) length[i] = BYTE(bits >> (8 * i));
  ureg_Md5Update(context, length, sizeof length);
  for (int i = 0; i < 16; ++i) digest[i] = BYTE(context->state[i / 4] >> (8 * (i % 4)));
}
