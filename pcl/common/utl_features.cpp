// The model's feature words: description attributes 26 and 39 as one set of
// 64 feature bits.
#include "utl.h"

namespace {

constexpr DWORD kBitFeatureBase = 0xFFFF0000;
constexpr DWORD kBitFeatureEnd = kBitFeatureBase + 64;

}  // namespace

BOOL utl_TestFeature(const DWORD words[2], DWORD feature) {
  if (words == nullptr) {
    return FALSE;
  }
  if (feature >= kBitFeatureBase && feature < kBitFeatureEnd) {
    const DWORD bit = feature - kBitFeatureBase;
    const DWORD word = bit < 32 ? words[0] : words[1];
    return (word >> (bit % 32)) & 1;
  }
  // Any other value is a mask on the first word.
  return (words[0] & feature) != 0 ? TRUE : FALSE;
}
