// Conversion of private DEVMODE parts of the four older versions.
#include "devmode.h"

#include "ps_core.h"

#include <algorithm>
#include <cstring>

namespace {

// Large enough for the farthest read of any step: the word at 786 in Convert0010To0020 ends
// exactly at 788.
constexpr DWORD kWorkBytes = 788;
constexpr DWORD kHeaderBytes = 12;  // size, signature, version: not converted

// Bounded little-endian access to a work block; offsets count from byte 12
// of a part.
struct Work {
  BYTE* bytes;
  WORD Word(DWORD at) const {
    // A read that would pass the block gives 0, and PutWord drops such a write, so the steps need
    // no range checks for single values.
    return at + 2 <= kWorkBytes ? static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8)) : 0;
  }
  DWORD DWord(DWORD at) const { return Word(at) | (static_cast<DWORD>(Word(at + 2)) << 16); }
  void PutWord(DWORD at, WORD v) {
    if (at + 2 <= kWorkBytes) {
      bytes[at] = static_cast<BYTE>(v);
      bytes[at + 1] = static_cast<BYTE>(v >> 8);
    }
  }
  void PutDWord(DWORD at, DWORD v) {
    PutWord(at, LOWORD(v));
    PutWord(at + 2, HIWORD(v));
  }
  // Characters of the UTF-16 text at `at`, at most `max` and never past the block.
  DWORD TextLength(DWORD at, DWORD max) const {
    DWORD n = 0;
    while (n < max && at + 2 * n + 2 <= kWorkBytes && Word(at + 2 * n) != 0) {
      ++n;
    }
    return n;
  }
};

using Step = DWORD (*)(const Work& a, Work& b);

// Each step reads one layout from `a`, writes the next into a zeroed `b` and returns how many
// bytes of `b` the following step needs.
DWORD Convert0010To0020(const Work& a, Work& b) {
  b.PutWord(0, a.Word(0));
  // Up to 64 characters from offset 2 end at 130, where the terminator goes. Two words holding 1
  // for yes become bits 0x1 and 0x2 of the new flag word.
  const DWORD n = a.TextLength(2, 64);
  std::memcpy(b.bytes + 2, a.bytes + 2, n * 2);
  b.PutWord(130, 0);
  DWORD flags = 0;
  if (a.Word(132) == 1) {
    flags |= 0x1;
  }
  if (a.Word(134) == 1) {
    flags |= 0x2;
  }
  b.PutDWord(132, flags);
  b.PutWord(136, a.Word(786));
  return 504;
}

DWORD Convert0020To0030(const Work& a, Work& b) {
  // The first 504 bytes are unchanged; the rest up to 764 is new and stays zero from the cleared
  // block.
  std::memcpy(b.bytes, a.bytes, 504);
  return 764;
}

DWORD Convert0030To0040(const Work& a, Work& b) {
  b.PutWord(0, a.Word(0));
  // Add 12 to get the place in OemPrivateDevmode: 20 is flags at 32, 28 is documentName at 40, 80
  // is intUserSizeName at 92. The GUID has no source here and stays zero.
  b.PutDWord(20, a.DWord(132));
  b.PutWord(24, a.Word(136));
  b.PutWord(26, a.Word(138));
  // The document name is two older texts joined, cut to 24 characters.
  DWORD used = 0;
  for (DWORD at : {140u, 424u}) {
    // With texts of 20 and 10 characters, the first gives 20 and the second 4. The terminator then
    // goes to 28 + 48 = 76, the last place before the next field at 78.
    const DWORD n = std::min<DWORD>(a.TextLength(at, 24), 24 - used);
    std::memcpy(b.bytes + 28 + used * 2, a.bytes + at, n * 2);
    used += n;
  }
  b.PutWord(28 + used * 2, 0);
  b.PutWord(78, a.Word(450));
  const DWORD name = a.TextLength(508, 31);
  std::memcpy(b.bytes + 80, a.bytes + 508, name * 2);
  b.PutWord(80 + name * 2, 0);
  b.PutDWord(144, a.DWord(572));
  b.PutDWord(148, a.DWord(576));
  return 188;  // what the next step carries on
}

DWORD Convert0040To0140(const Work& a, Work& b) {
  std::memcpy(b.bytes, a.bytes, 188);
  // 316 is the full part of 328 bytes less its header; what follows the first 188 bytes stays
  // zero.
  return 316;
}

struct StepRow {
  char from[5];
  char to[5];
  Step step;
};
// The rows form a chain: each `to` must equal the next row's `from`, because the conversion starts
// at the source's row and simply runs on.
constexpr StepRow kSteps[] = {
    {"0010", "0020", Convert0010To0020},
    {"0020", "0030", Convert0020To0030},
    {"0030", "0040", Convert0030To0040},
    {"0040", "0140", Convert0040To0140},
};

bool VersionIs(const BYTE* version, const char* text) {
  return std::memcmp(version, text, 4) == 0;
}

}  // namespace

// The target's header must be filled in beforehand, since its size and version choose the result.
// FALSE is returned only for null pointers; a source without a usable header or with an unknown
// version gives the defaults.
BOOL ConvertPrivateDevmode(OemPrivateDevmode* target, const void* source_bytes, DWORD size) {
  if (target == nullptr || source_bytes == nullptr) {
    return FALSE;
  }
  const auto* source = static_cast<const BYTE*>(source_bytes);
  // Only the header fields that exist in every version, and only as far as
  // the given size reaches.
  if (size < kHeaderBytes || std::memcmp(source + 4, "KWBZ", 4) != 0) {
    InitPrivateDevmode(target);
    return TRUE;
  }
  DWORD stated = 0;
  std::memcpy(&stated, source, sizeof(stated));
  if (stated == target->size && std::memcmp(source + 8, target->version, 4) == 0 &&
      VersionIs(source + 8, "0140")) {
    std::memcpy(target, source, std::min<DWORD>(size, kPrivateDevmodeSize));
    return TRUE;
  }
  int first = -1;
  for (int i = 0; i < 4; ++i) {
    if (VersionIs(source + 8, kSteps[i].from)) {
      first = i;
    }
  }
  if (first < 0) {
    InitPrivateDevmode(target);
    return TRUE;
  }
  void* a_block = nullptr;
  void* b_block = nullptr;
  if (!allocZeroedMem(&a_block, kWorkBytes) || !allocZeroedMem(&b_block, kWorkBytes)) {
    freeMem(a_block);
    freeMem(b_block);
    return TRUE;
  }
  Work a{static_cast<BYTE*>(a_block)};
  Work b{static_cast<BYTE*>(b_block)};
  // The least of the stated size, the readable size and the block plus header. With 516 stated and
  // 400 readable, 388 bytes are copied and the rest of the block stays zero.
  const DWORD end = std::min({stated, size, kWorkBytes + kHeaderBytes});
  if (end > kHeaderBytes) {
    std::memcpy(a.bytes, source + kHeaderBytes, end - kHeaderBytes);
  }
  bool done = false;
  for (int i = first; i < 4 && !done; ++i) {
    // Steps write only the fields they know, so leftovers of the previous step must be cleared
    // first.
    std::memset(b.bytes, 0, kWorkBytes);
    const DWORD produced = kSteps[i].step(a, b);
    // A 0020 source with a 0140 target runs three steps. The result goes in behind the target's 12
    // header bytes, which stay as they are.
    if (VersionIs(target->version, kSteps[i].to)) {
      const DWORD copy = std::min<DWORD>(std::min(target->size, kPrivateDevmodeSize), kWorkBytes +
                                         kHeaderBytes);
      if (copy > kHeaderBytes) {
        std::memcpy(reinterpret_cast<BYTE*>(target) + kHeaderBytes, b.bytes, copy - kHeaderBytes);
      }
      done = true;
    } else {
      std::memcpy(a.bytes, b.bytes, produced);
    }
  }
  // Reached when the chain does not lead to the target's version, as from 0030 to 0020. The
  // defaults then replace the header too.
  if (!done) {
    PSLOG(LOG_ERROR, "Unknown OEM Private DEVMODE signature.\n");
    InitPrivateDevmode(target);
  }
  freeMem(a_block);
  freeMem(b_block);
  return TRUE;
}
