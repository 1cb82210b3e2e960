// Numbering of settings in saved-set files, and the settings of each paper
// source.
#include "util/utl.h"

#include <array>
#include <span>

namespace {

// A run of consecutive keys naming consecutive DDMIDs.
struct KeyRun {
  WORD firstKey;
  WORD lastKey;
  WORD firstId;
};

// The runs are the external indices of the settings manager, plus the keys
// of the settings it serves only under its write-only indices, which
// saved-set files number in their natural place (0x228, 0x427-0x429, 0x437,
// 0x43D-0x43E, 0x441). Grouped into the ranges searched in this order.
constexpr KeyRun kRange01[] = {{0x001, 0x019, 1}};
constexpr KeyRun kRange02[] = {{0x101, 0x120, 257}, {0x121, 0x122, 1832}, {0x123, 0x12F, 291}};
constexpr KeyRun kRange03[] = {{0x130, 0x150, 304},
                               {0x151, 0x151, 1829},
                               {0x152, 0x15A, 338},
                               {0x15B, 0x15B, 1831},
                               {0x15C, 0x15F, 348}};
constexpr KeyRun kRange04[] = {{0x160, 0x179, 352}, {0x17A, 0x17A, 1830}, {0x17B, 0x18F, 379}};
constexpr KeyRun kRange05[] = {{0x190, 0x19E, 400}, {0x19F, 0x1B2, 1834}, {0x1B3, 0x1BF, 435}};
constexpr KeyRun kRange06[] = {{0x1001, 0x1008, 448}, {0x1009, 0x100E, 458}};
constexpr KeyRun kRange07[] = {{0x1C1, 0x1F3, 1281}, {0x1F4, 0x1FC, 1335}};
constexpr KeyRun kRange08[] = {
    {0x201, 0x224, 1793}, {0x225, 0x227, 1855}, {0x228, 0x228, 1858}, {0x229, 0x246, 1861}};
constexpr KeyRun kRange09[] = {{0x301, 0x31F, 4097}, {0x321, 0x328, 4353}};
constexpr KeyRun kRange10[] = {{0x381, 0x3A0, 4609}};
// clang-format off
constexpr KeyRun kRange11[] = {
    {0x401, 0x401, 5121}, {0x402, 0x402, 1333}, {0x403, 0x403, 5123}, {0x404, 0x404, 1332},
    {0x405, 0x407, 5125}, {0x408, 0x408, 1334}, {0x409, 0x40C, 5129}, {0x40D, 0x40D, 456},
    {0x40E, 0x412, 5134}, {0x413, 0x414, 1859}, {0x415, 0x41E, 5141}, {0x41F, 0x41F, 457},
    {0x420, 0x426, 5152}, {0x427, 0x429, 5159}, {0x42A, 0x436, 5162}, {0x437, 0x437, 5175},
    {0x438, 0x43C, 5176}, {0x43D, 0x43E, 5181}, {0x43F, 0x440, 5183}, {0x441, 0x441, 5185},
    {0x442, 0x443, 5186}};
constexpr KeyRun kRange12[] = {
    {0x501, 0x501, 8201}, {0x511, 0x512, 8202}, {0x51B, 0x51E, 8204}, {0x51F, 0x528, 5889},
    {0x529, 0x532, 5909}, {0x533, 0x53C, 5929}, {0x53D, 0x587, 6145}, {0x588, 0x591, 6401},
    {0x592, 0x595, 8208}, {0x596, 0x59F, 5899}, {0x600, 0x609, 5919}, {0x60A, 0x613, 5939}};

constexpr std::array<std::span<const KeyRun>, 12> kRanges = {
    kRange01, kRange02, kRange03, kRange04, kRange05, kRange06,
    kRange07, kRange08, kRange09, kRange10, kRange11, kRange12};

// Files of this version number some flags by their DDMID.
constexpr WORD kOldFileVersion = 0x5002;
constexpr KeyRun kOldFileKeys[] = {{448, 450, 448}, {1281, 1330, 1281}};

bool FindInRuns(std::span<const KeyRun> runs, WORD key, WORD* ddmid) {
  for (const KeyRun& run : runs) {
    if (key >= run.firstKey && key <= run.lastKey) {
      *ddmid = static_cast<WORD>(run.firstId + (key - run.firstKey));
      return true;
    }
  }
  return false;
}

// Codes of the paper sources in row order; row i names the settings
// 6145 + i, 6160 + i, 6175 + i, 6190 + i and 6205 + i.
constexpr WORD kTrayCodes[11] = {1, 3, 2, 257, 261, 262, 11, 265, 266, 267, 268};
constexpr WORD kTrayFirstIds[5] = {6145, 6160, 6175, 6190, 6205};

}  // namespace

BOOL utl_ExportKeyToSettingId(WORD key, WORD* ddmid, WORD fileVersion) {
  if (ddmid == nullptr) {
    return FALSE;
  }
  if (fileVersion == kOldFileVersion && FindInRuns(kOldFileKeys, key, ddmid)) {
    return TRUE;
  }
  for (std::span<const KeyRun> range : kRanges) {
    if (key < range.front().firstKey || key > range.back().lastKey) {
      continue;
    }
    // Only the range that lists the key answers; a gap inside it is no key.
    return FindInRuns(range, key, ddmid) ? TRUE : FALSE;
  }
  return FALSE;
}

BOOL utl_SettingIdToExportKey(WORD ddmid, WORD* key) {
  if (key == nullptr) {
    return FALSE;
  }
  for (std::span<const KeyRun> range : kRanges) {
    for (const KeyRun& run : range) {
      const WORD count = static_cast<WORD>(run.lastKey - run.firstKey);
      if (ddmid >= run.firstId && ddmid <= run.firstId + count) {
        *key = static_cast<WORD>(run.firstKey + (ddmid - run.firstId));
        return TRUE;
      }
    }
  }
  return FALSE;
}

BOOL utl_GetTraySettingIds(WORD sourceCode, WORD ids[5]) {
  if (ids == nullptr) {
    return FALSE;
  }
  for (WORD row = 0; row < std::size(kTrayCodes); ++row) {
    if (kTrayCodes[row] == sourceCode) {
      for (int column = 0; column < 5; ++column) {
        ids[column] = static_cast<WORD>(kTrayFirstIds[column] + row);
      }
      return TRUE;
    }
  }
  return FALSE;
}

BOOL utl_GetTraySettingPair(WORD ddmid, WORD* width, WORD* length) {
  if (width == nullptr || length == nullptr) {
    return FALSE;
  }
  if (ddmid < kTrayFirstIds[0] || ddmid >= kTrayFirstIds[0] + std::size(kTrayCodes)) {
    return FALSE;
  }
  const WORD row = static_cast<WORD>(ddmid - kTrayFirstIds[0]);
  *width = static_cast<WORD>(kTrayFirstIds[3] + row);
  *length = static_cast<WORD>(kTrayFirstIds[4] + row);
  return TRUE;
}

// clang-format on