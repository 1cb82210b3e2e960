// Papers of the description: the paper behind an option value, default
// paper sizes and names, the size tolerance, searches over the paper
// options, and the codes of the user-defined paper sizes.
#include "ddd_db.h"

#include <cstdlib>

namespace {

// Two sizes are the same paper when neither dimension differs by more
// than this (1 mm).
constexpr LONG kSizeTolerance = 10;

constexpr WORD kFirstUserCodeLow = 262;   // slots 0-4
constexpr WORD kLastUserCodeLow = 266;
constexpr WORD kFirstUserCodeHigh = 287;  // slots 5-19
constexpr WORD kLastUserCodeHigh = 301;
constexpr INT kUserSlots = 20;
constexpr INT kLowSlots = 5;
constexpr WORD kFirstUserWidthId = 5889;
constexpr WORD kLastUserLengthId = 5928;

}  // namespace

BOOL ddd_SizesMatch(LONG width1, LONG length1, LONG width2, LONG length2) {
  const bool bothPortrait = length1 > width1 && length2 > width2;
  const bool bothLandscape = width1 > length1 && width2 > length2;
  if (!bothPortrait && !bothLandscape) {
    // Different shapes, or a square: width against length.
    LONG turned = width2;
    width2 = length2;
    length2 = turned;
  }
  return std::labs(width1 - width2) <= kSizeTolerance && std::labs(length1 - length2) <= kSizeTolerance;
}

void ddd_FreePaperChoiceName(PaperChoice* choice) {
  if (choice == nullptr || choice->name == nullptr) return;
  GlobalFree(choice->name);
  choice->name = nullptr;
}

BOOL dm_IsUserPaperCode(WORD code) { return dm_UserPaperSlotFromCode(code) >= 0; }

BOOL dm_IsUserPaperSizeId(WORD ddmid) { return ddmid >= kFirstUserWidthId && ddmid <= kLastUserLengthId; }

INT dm_UserPaperSlotFromCode(WORD code) {
  if (code >= kFirstUserCodeLow && code <= kLastUserCodeLow) return code - kFirstUserCodeLow;
  if (code >= kFirstUserCodeHigh && code <= kLastUserCodeHigh) return code - kFirstUserCodeHigh + kLowSlots;
  return -1;
}

INT dm_UserPaperCodeFromSlot(INT slot) {
  if (slot < 0 || slot >= kUserSlots) return -1;
  return slot < kLowSlots ? kFirstUserCodeLow + slot : kFirstUserCodeHigh + (slot - kLowSlots);
}
