// The model's feature words: description attributes 26 and 39 as one set of
// 64 feature bits.
#include "util/utl.h"

#include "description/ddd.h"

namespace {

constexpr DWORD kBitFeatureBase = 0xFFFF0000;
constexpr DWORD kBitFeatureEnd = kBitFeatureBase + 64;

constexpr WORD kAttributeFlags = 26;
constexpr WORD kAttributeFlags2 = 39;
constexpr DWORD kLastFormatWithoutSecondWord = 0x15FF;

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

BOOL utl_GetFeatureWords(DescriptionFile* file, DWORD words[2]) {
  if (file == nullptr || words == nullptr) {
    return FALSE;
  }
  words[0] = ddd_GetAttributeValue(file, kAttributeFlags, sizeof(DWORD), 0);
  // The second word came with the files of format 0x1600.
  words[1] = file->formatNumber > kLastFormatWithoutSecondWord &&
                     ddd_FindAttribute(file, kAttributeFlags2) != nullptr
                 ? ddd_GetAttributeValue(file, kAttributeFlags2, sizeof(DWORD), 0)
                 : 0;
  return TRUE;
}

BOOL utl_HasFeature(DescriptionFile* file, DWORD feature) {
  DWORD words[2] = {};
  return utl_GetFeatureWords(file, words) ? utl_TestFeature(words, feature) : FALSE;
}
