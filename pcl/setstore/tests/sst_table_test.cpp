// Audit of the value table against the stored layout it describes: a typing
// error in one of its 711 rows moves a setting onto another one's bytes or
// leaves a hole where none belongs, and these tests catch that.
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <set>
#include <utility>

namespace setstore_test {
namespace {

// Compares the value table with a second, hand-written description of the same layout: the ranges
// and their DDMIDs, the bytes left free, and the settings that may share bytes. Coverage lays the
// footprint of the rows over the bytes of the three locations, and two tests read that map, one
// for forbidden overlaps and one for holes. Further tests pin single offsets to the Windows
// structures, check the bit masks of the flags and the type sizes, and follow sst_LookupValue
// through its statuses. A deliberate change to the table therefore has to be made in the
// description here as well. Intervals include both of their ends.
struct Interval {
  WORD first;
  WORD last;
};

// A range may span numbers without a row. The first one runs from 257 to 303 but has 45 rows, 32
// from 257 to 288 and 13 from 291 to 303, so 289 and 290 fall into the range and still find
// nothing.
struct RangeRow {
  WORD first;
  WORD last;
  WORD location;
  std::size_t rows;
  std::vector<Interval> ids;  // the DDMIDs that have a row
};

// The twelve ranges in lookup order, and the DDMIDs each holds.
// clang-format off
const std::vector<RangeRow> kRanges = {
    {257, 303, STORE_DEVMODE, 45, {{257, 288}, {291, 303}}},
    {304, 351, STORE_DEVMODE, 46, {{304, 336}, {338, 346}, {348, 351}}},
    {352, 399, STORE_DEVMODE, 47, {{352, 377}, {379, 399}}},
    {400, 447, STORE_DEVMODE, 28, {{400, 414}, {435, 447}}},
    {448, 463, STORE_DEVMODE, 16, {{448, 463}}},
    {1281, 1376, STORE_DEVMODE, 96, {{1281, 1376}}},
    {1793, 1890, STORE_EXTENSION, 98, {{1793, 1890}}},
    {4097, 4360, STORE_PRINTER, 40, {{4097, 4128}, {4353, 4360}}},
    {4609, 4640, STORE_PRINTER, 32, {{4609, 4640}}},
    {5121, 5187, STORE_PRINTER, 60,
     {{5121, 5121}, {5123, 5123}, {5125, 5127}, {5129, 5132}, {5134, 5138}, {5141, 5150}, {5152, 5187}}},
    {5633, 8211, STORE_PRINTER, 178,
     {{5633, 5654}, {5889, 5948}, {6145, 6219}, {6401, 6410}, {8201, 8211}}},
    {1, 25, STORE_DEVMODE, 25, {{1, 25}}},
};
// clang-format on

// Bytes that no setting covers, per location.
// clang-format off
const std::map<WORD, std::vector<std::pair<std::size_t, std::size_t>>> kFreeBytes = {
    {STORE_DEVMODE,
     {{166, 187}, {204, 219}, {301, 301}, {309, 309}, {317, 317}, {322, 323}, {353, 355},
      {579, 579}, {585, 585}, {687, 687}, {745, 745}, {751, 751}, {771, 771}, {793, 793},
      {915, 915}, {1449, 1449}, {1455, 1455}, {1496, 1499}, {1514, 1515}, {1520, 1523},
      {1525, 1531}}},
    {STORE_EXTENSION,
     {{2050, 2051}, {2068, 2071}, {3192, 3195}, {3198, 3199}, {3728, 3731}, {3799, 3799},
      {3832, 3835}, {3837, 3843}}},
    {STORE_PRINTER,
     {{6, 7}, {84, 879}, {1066, 1071}, {1076, 1097}, {1114, 1119}, {1128, 1131}, {1184, 1187},
      {1190, 1195}, {1197, 1203}, {1238, 1243}, {1535, 1535}, {1603, 1607}, {2986, 2987},
      {3018, 3023}, {3025, 3031}, {3033, 3033}, {3042, 3047}, {3051, 3051}, {3155, 3155},
      {3837, 3843}, {3847, 3847}, {4171, 4171}, {4343, 4343}, {4431, 4435}, {4439, 4465},
      {4467, 4471}}},
};
// clang-format on

// Settings that share bytes on purpose. In a shared group any two members
// may overlap; in a record group the record overlaps each member, and the
// members must lie inside it.
struct AliasGroup {
  // When true, the first interval must hold the record's own id, because MayOverlap takes
  // ids[0].first for the record.
  bool record;
  std::vector<Interval> ids;
};
// clang-format off
const std::vector<AliasGroup> kAliases = {
    {true, {{304, 304}, {305, 319}}},  // first font record and its members
    {true, {{357, 357}, {358, 372}}},  // second font record and its members
    {false, {{309, 309}, {311, 311}}},  // rotation pair over lfEscapement
    {false, {{310, 310}, {311, 311}}},  // ... and lfOrientation
    {false, {{362, 362}, {364, 364}}},
    {false, {{363, 363}, {364, 364}}},
    {false, {{260, 260}, {1281, 1312}}},  // flag words
    {false, {{261, 261}, {1313, 1344}}},
    {false, {{462, 462}, {1345, 1376}}},
    {false, {{4097, 4128}}},
    {false, {{4609, 4640}}},
    {false, {{392, 394}}},  // packed bytes of one word
    {false, {{395, 397}}},
    {false, {{398, 400}}},
    {false, {{401, 403}}},
    {false, {{14, 14}, {20, 20}}},  // resolution pair over dmPrintQuality
    {false, {{14, 14}, {21, 21}}},  // ... and dmYResolution
    {false, {{297, 298}}},          // two DDMIDs name one text
};
// clang-format on

bool In(const std::vector<Interval>& ids, WORD id) {
  return std::any_of(ids.begin(), ids.end(),
                     [id](Interval i) { return id >= i.first && id <= i.last; });
}

// Gives the same answer for either order of the two ids. A record group that does not settle the
// pair lets the search go on: 309 and 311 are both plain members of record 304, and a later shared
// group allows them. 305 and 306 find no such group and must stay apart. Permission does not carry
// over either: 309 and 310 may each overlap 311, but not one another.
bool MayOverlap(WORD a, WORD b) {
  for (const AliasGroup& group : kAliases) {
    if (!In(group.ids, a) || !In(group.ids, b)) continue;
    if (!group.record) return true;
    if (a == group.ids[0].first || b == group.ids[0].first) return true;
  }
  return false;
}

// Who covers each byte of each location.
std::map<WORD, std::vector<std::vector<WORD>>> Coverage() {
  std::map<WORD, std::vector<std::vector<WORD>>> cover;
  for (WORD location : {STORE_DEVMODE, STORE_EXTENSION, STORE_PRINTER}) {
    // Sized up front, so that a byte no row touches is still present, as an empty list.
    cover[location].resize(LocationSize(location));
  }
  for (const ValueRange& range : sst_ValueRanges()) {
    for (const ValueEntry& row : range.rows) {
      // A field names its own location, and the bytes are booked there and not under the location
      // of the range.
      for (const Field& f : Footprint(row, range.location)) {
        // The second bound keeps a row that reaches past its block from writing outside the
        // vector. Such a row is not hidden by this, since EveryRowLiesInsideItsBlock checks the
        // full size.
        for (std::size_t i = f.offset; i < f.offset + f.size && i < LocationSize(f.location); ++i) {
          cover[f.location][i].push_back(row.id);
        }
      }
    }
  }
  return cover;
}

TEST(ValueTableLayout, RangesHoldTheirRowsInLookupOrder) {
  const auto ranges = sst_ValueRanges();
  // Has to stop the test on a mismatch, because the loop indexes kRanges with the table's own
  // count.
  ASSERT_EQ(ranges.size(), kRanges.size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    SCOPED_TRACE(kRanges[i].first);
    EXPECT_EQ(ranges[i].first, kRanges[i].first);
    EXPECT_EQ(ranges[i].last, kRanges[i].last);
    EXPECT_EQ(ranges[i].location, kRanges[i].location);
    EXPECT_EQ(ranges[i].rows.size(), kRanges[i].rows);
    std::set<WORD> ids;
    for (const ValueEntry& row : ranges[i].rows) {
      // The set would swallow a repeated id silently; the result of insert is what reveals it.
      EXPECT_TRUE(ids.insert(row.id).second) << "row " << row.id << " twice";
    }
    std::set<WORD> expected;
    for (Interval run : kRanges[i].ids) {
      // The counter is wider than WORD, so it can step past the end of a run even at 65535, where
      // a WORD would wrap to 0 and loop on.
      for (unsigned id = run.first; id <= run.last; ++id) expected.insert(static_cast<WORD>(id));
    }
    EXPECT_EQ(ids, expected);
    total += ranges[i].rows.size();
  }
  EXPECT_EQ(total, 711u);
}

TEST(ValueTableLayout, TypesAndFieldSizesAreThoseOfTheStoredForms) {
  std::map<std::pair<WORD, WORD>, std::vector<WORD>> presented;  // {storage, presentation} -> ids
  for (const ValueRange& range : sst_ValueRanges()) {
    for (const ValueEntry& row : range.rows) {
      SCOPED_TRACE(row.id);
      DWORD size = 0;
      EXPECT_TRUE(sst_GetTypeSize(row.id, row.storageType, &size));
      // Strings and fonts have a type size of 8 whatever they store, so their rows must carry the
      // stored length in maxSize. For the other types the type size is the stored size and maxSize
      // has to be 0.
      const bool field = row.storageType == VALTYPE_STRING || row.storageType == VALTYPE_LOGFONT;
      EXPECT_EQ(row.maxSize != 0, field);
      if (row.storageType == VALTYPE_LOGFONT) {
        EXPECT_EQ(row.maxSize, sizeof(LOGFONTW));
      }
      // Rows whose presentation type is 0 are left out, so the map holds just the rows that name a
      // second type.
      if (row.presentationType != 0)
        presented[{row.storageType, row.presentationType}].push_back(row.id);
    }
  }
  using Pair = std::pair<WORD, WORD>;
  EXPECT_EQ(presented[Pair(VALTYPE_BYTE, VALTYPE_WORD)].size(), 47u);
  // The vectors are compared in table order, so moving rows within a range can fail these checks
  // even if the set of ids is unchanged.
  EXPECT_EQ(presented[Pair(VALTYPE_BYTE, VALTYPE_BOOL)], std::vector<WORD>{1889});
  EXPECT_EQ(presented[Pair(VALTYPE_BOOL, VALTYPE_DWORD)], std::vector<WORD>{1284});
  EXPECT_EQ(presented[Pair(VALTYPE_BOOL, VALTYPE_BYTE)],
            (std::vector<WORD>{1296, 1297, 1298, 1299, 1300, 1301, 1302}));
  EXPECT_EQ(presented[Pair(VALTYPE_BOOL, VALTYPE_WORD)], (std::vector<WORD>{1322, 1332}));
  // Proves that there is no sixth pair of types. It has to come after the lookups above, because
  // operator[] adds an empty entry for a missing pair; that pair's own expectation would already
  // have failed.
  EXPECT_EQ(presented.size(), 5u);
}

TEST(ValueTableLayout, EveryRowLiesInsideItsBlock) {
  for (const ValueRange& range : sst_ValueRanges()) {
    for (const ValueEntry& row : range.rows) {
      for (const Field& f : Footprint(row, range.location)) {
        // The sum is one past the last byte, so a field may end exactly at the size of its
        // location.
        EXPECT_LE(f.offset + f.size, LocationSize(f.location)) << "row " << row.id;
      }
    }
  }
}

TEST(ValueTableLayout, RowsShareBytesOnlyWhereTheLayoutSaysSo) {
  for (const auto& [location, bytes] : Coverage()) {
    // Limits each offending pair to one message. Two rows over the same four bytes would otherwise
    // be reported four times.
    std::set<std::pair<WORD, WORD>> reported;
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
      const auto& ids = bytes[offset];
      for (std::size_t i = 0; i < ids.size(); ++i) {
        for (std::size_t j = i + 1; j < ids.size(); ++j) {
          // The order of the two conditions matters: a pair enters the set only after it is known
          // to be forbidden, and a pair already there is skipped.
          if (!MayOverlap(ids[i], ids[j]) && reported.insert({ids[i], ids[j]}).second) {
            ADD_FAILURE() << "rows " << ids[i] << " and " << ids[j] << " share byte " << offset
                          << " of location " << location;
          }
        }
      }
    }
  }
}

TEST(ValueTableLayout, BytesNoRowCoversAreExactlyTheFreeOnes) {
  for (const auto& [location, bytes] : Coverage()) {
    std::set<std::size_t> expected;
    // Both ends count as free, so {6, 7} stands for two bytes. A location without an entry in
    // kFreeBytes makes at() throw and the test fail.
    for (auto [first, last] : kFreeBytes.at(location)) {
      for (std::size_t i = first; i <= last; ++i) expected.insert(i);
    }
    std::set<std::size_t> uncovered;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i].empty()) uncovered.insert(i);
    }
    // Equality works in both directions. A row that became too short or moved away leaves an
    // unexpected hole, and a row that grew or slipped into a gap covers a byte listed as free.
    EXPECT_EQ(uncovered, expected) << "location " << location;
  }
}

TEST(ValueTableLayout, FontRecordMembersLieAtTheirLogfontFields) {
  struct Member {
    WORD id;  // of the first record; the second's is id + 53
    WORD type;
    std::size_t field;
  };
  const Member members[] = {
      {305, VALTYPE_STRING, offsetof(LOGFONTW, lfFaceName)},
      {306, VALTYPE_FONTLONG, offsetof(LOGFONTW, lfHeight)},
      {307, VALTYPE_FONTLONG, offsetof(LOGFONTW, lfWeight)},
      {308, VALTYPE_BYTE, offsetof(LOGFONTW, lfItalic)},
      {309, VALTYPE_FONTLONG, offsetof(LOGFONTW, lfEscapement)},
      {310, VALTYPE_FONTLONG, offsetof(LOGFONTW, lfOrientation)},
      {311, VALTYPE_FONTLONG, offsetof(LOGFONTW, lfEscapement)},
      {312, VALTYPE_BYTE, offsetof(LOGFONTW, lfUnderline)},
      {313, VALTYPE_BYTE, offsetof(LOGFONTW, lfStrikeOut)},
      {314, VALTYPE_BYTE, offsetof(LOGFONTW, lfCharSet)},
      {315, VALTYPE_BYTE, offsetof(LOGFONTW, lfOutPrecision)},
      {316, VALTYPE_BYTE, offsetof(LOGFONTW, lfClipPrecision)},
      {317, VALTYPE_BYTE, offsetof(LOGFONTW, lfQuality)},
      {318, VALTYPE_BYTE, offsetof(LOGFONTW, lfPitchAndFamily)},
      {319, VALTYPE_FONTLONG, offsetof(LOGFONTW, lfWidth)},
  };
  // The offsets are checked relative to the record's own row, so a record that moves together with
  // its members still passes here.
  for (WORD record : {304, 357}) {
    const ValueEntry* font = RowOf(record);
    ASSERT_NE(font, nullptr);
    for (const Member& m : members) {
      // For the record 357 the shift is 357 - 304 = 53, which turns 309 into 362 and 311 into 364,
      // the same numbers that kAliases lists for the second font.
      const WORD id = static_cast<WORD>(m.id + (record - 304));
      SCOPED_TRACE(id);
      const ValueEntry* row = RowOf(id);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->storageType, m.type);
      EXPECT_EQ(row->offset, font->offset + m.field);
    }
    // The limit is in bytes, not characters: lfFaceName holds 32 WCHARs, which makes 64. For the
    // second record this checks row 358.
    EXPECT_EQ(RowOf(static_cast<WORD>(305 + record - 304))->maxSize, sizeof(LOGFONTW::lfFaceName));
  }
}

TEST(ValueTableLayout, StandardDevmodeRowsLieAtTheirFields) {
  // clang-format off
  const std::pair<WORD, std::size_t> fields[] = {
      {1, offsetof(DEVMODEW, dmDeviceName)},       {2, offsetof(DEVMODEW, dmSpecVersion)},
      {3, offsetof(DEVMODEW, dmDriverVersion)},    {4, offsetof(DEVMODEW, dmSize)},
      {5, offsetof(DEVMODEW, dmDriverExtra)},      {6, offsetof(DEVMODEW, dmFields)},
      {7, offsetof(DEVMODEW, dmOrientation)},      {8, offsetof(DEVMODEW, dmPaperSize)},
      {9, offsetof(DEVMODEW, dmPaperLength)},      {10, offsetof(DEVMODEW, dmPaperWidth)},
      {11, offsetof(DEVMODEW, dmScale)},           {12, offsetof(DEVMODEW, dmCopies)},
      {13, offsetof(DEVMODEW, dmDefaultSource)},   {14, offsetof(DEVMODEW, dmPrintQuality)},
      {15, offsetof(DEVMODEW, dmColor)},           {16, offsetof(DEVMODEW, dmDuplex)},
      {17, offsetof(DEVMODEW, dmTTOption)},        {18, offsetof(DEVMODEW, dmCollate)},
      {19, offsetof(DEVMODEW, dmFormName)},        {20, offsetof(DEVMODEW, dmPrintQuality)},
      {21, offsetof(DEVMODEW, dmYResolution)},     {22, offsetof(DEVMODEW, dmICMMethod)},
      {23, offsetof(DEVMODEW, dmICMIntent)},       {24, offsetof(DEVMODEW, dmMediaType)},
      {25, offsetof(DEVMODEW, dmDitherType)},
  };
  // clang-format on
  for (auto [id, offset] : fields) {
    // Ends the test before a null row is dereferenced on the next line.
    ASSERT_NE(RowOf(id), nullptr);
    EXPECT_EQ(RowOf(id)->offset, offset) << "row " << id;
  }
  // Both names are arrays of 32 WCHARs, so their limit is 64 bytes.
  EXPECT_EQ(RowOf(1)->maxSize, sizeof(DEVMODEW::dmDeviceName));
  EXPECT_EQ(RowOf(19)->maxSize, sizeof(DEVMODEW::dmFormName));
}

TEST(ValueTableLayout, EveryFlagSharesTheWordOfItsGroup) {
  struct Group {
    WORD first;
    WORD last;
    WORD location;
    std::size_t word;
    WORD wordId;  // the setting that reads the word whole, 0 when none
  };
  // clang-format off
  const Group groups[] = {
      {1281, 1312, STORE_DEVMODE, 288, 260}, {1313, 1344, STORE_DEVMODE, 292, 261},
      {1345, 1376, STORE_DEVMODE, 1516, 462}, {4097, 4128, STORE_PRINTER, 8, 0},
      {4609, 4640, STORE_PRINTER, 2988, 0},
  };
  // clang-format on
  for (const Group& g : groups) {
    // The 32 ids of a group all give the same offset, that of the shared word. What tells them
    // apart is the mask, which is why a BOOL row here must have one.
    for (unsigned id = g.first; id <= g.last; ++id) {
      const ValueEntry* row = RowOf(static_cast<WORD>(id));
      ASSERT_NE(row, nullptr) << id;
      EXPECT_EQ(row->storageType, VALTYPE_BOOL) << id;
      EXPECT_EQ(row->offset, g.word) << id;
      EXPECT_EQ(LocationOf(static_cast<WORD>(id)), g.location) << id;
      DWORD mask = 0;
      EXPECT_TRUE(sst_GetBitMask(static_cast<WORD>(id), &mask)) << id;
    }
    // A setting such as 260 reads the whole word at 288 as a DWORD, so a change to it reaches the
    // flags 1281 to 1312 as well. The two printer groups have no such setting.
    if (g.wordId) {
      EXPECT_EQ(RowOf(g.wordId)->storageType, VALTYPE_DWORD);
      EXPECT_EQ(RowOf(g.wordId)->offset, g.word);
    }
  }
}

TEST(BitMasks, FlagsHaveTheBitOfTheirPlaceInTheGroup) {
  const std::pair<WORD, int> bits[] = {
      {1281, 0},  {1284, 3},  {1312, 31}, {1313, 0},  {1344, 31}, {1345, 0},  {1376, 31},
      {4097, 0},  {4107, 10}, {4108, 11}, {4126, 29}, {4128, 31}, {4609, 0},  {4619, 10},
      {4620, 29}, {4621, 11}, {4622, 12}, {4638, 28}, {4639, 29}, {4640, 30},
  };
  // In the first four groups the bit is the distance from the first id: 1284 - 1281 = 3. The last
  // group breaks this at 4620, which has bit 29, and the listed ids after it lie one lower than
  // their distance, as with 4621 - 4609 = 12 and bit 11.
  for (auto [id, bit] : bits) {
    DWORD mask = 0;
    EXPECT_TRUE(sst_GetBitMask(id, &mask)) << id;
    EXPECT_EQ(mask, DWORD{1} << bit) << id;
  }
  // The numbers next to the groups, the settings that read a flag word whole, and a few others. A
  // refused id must also leave the caller's mask as it was.
  for (WORD id : {0, 260, 261, 462, 1280, 1377, 4096, 4129, 4353, 4608, 4641, 65535}) {
    DWORD mask = 0x5A5A5A5A;
    EXPECT_FALSE(sst_GetBitMask(id, &mask)) << id;
    EXPECT_EQ(mask, 0x5A5A5A5Au) << id;
  }
}

TEST(BitMasks, OnlyFlags4620And4639ShareABit) {
  for (auto [first, last] :
       {std::pair{1281, 1312}, {1313, 1344}, {1345, 1376}, {4097, 4128}, {4609, 4640}}) {
    // Starts afresh for each group, because the same bit in different groups belongs to different
    // words.
    std::map<DWORD, std::vector<int>> byMask;
    for (int id = first; id <= last; ++id) {
      DWORD mask = 0;
      ASSERT_TRUE(sst_GetBitMask(static_cast<WORD>(id), &mask));
      EXPECT_EQ(std::popcount(mask), 1) << id;
      byMask[mask].push_back(id);
    }
    for (const auto& [mask, ids] : byMask) {
      // This alone would also pass if no bit were shared. The loop at the end of the test closes
      // that gap.
      if (ids.size() > 1) {
        EXPECT_EQ(ids, (std::vector<int>{4620, 4639})) << std::hex << mask;
      }
    }
  }
  DWORD mask = 0;
  // The last group has 32 ids with one bit each. If all were different they would fill the word,
  // bit 31 included; since bit 31 must stay unused, at least two ids have to share, and the check
  // above allows just 4620 and 4639.
  for (int id = 4609; id <= 4640; ++id) {
    sst_GetBitMask(static_cast<WORD>(id), &mask);
    EXPECT_NE(mask, 0x80000000u) << id;
  }
}

TEST(TypeSizes, EachStorageTypeHasItsSize) {
  // clang-format off
  const std::pair<WORD, DWORD> sizes[] = {
      {VALTYPE_BOOL, 4}, {VALTYPE_SHORT, 2},  {VALTYPE_WORD, 2},    {VALTYPE_LONG, 4},
      {VALTYPE_DWORD, 4}, {VALTYPE_STRING, 8}, {VALTYPE_BYTE, 1},   {VALTYPE_LOGFONT, 8},
      {VALTYPE_FONTLONG, 4},
  };
  // clang-format on
  for (auto [type, size] : sizes) {
    DWORD got = 0;
    // The id stays 1 while the expected size changes with the type passed in.
    EXPECT_TRUE(sst_GetTypeSize(1, type, &got)) << type;
    EXPECT_EQ(got, size) << type;
  }
  // Values that are no storage type are refused, and the size variable keeps its 77.
  for (WORD type : {0, 7, 11, 128, 65535}) {
    DWORD got = 77;
    EXPECT_FALSE(sst_GetTypeSize(1, type, &got)) << type;
    EXPECT_EQ(got, 77u) << type;
  }
}

struct LookupCase {
  const char* name;
  WORD id;
  // The settings buffer serves both the DEVMODE and the extension location, so its absence fails
  // settings of either kind.
  bool withSettings;
  bool withPrinter;
  WORD status;
  WORD location;  // 0xFFFF: not written
};

TEST(Lookup, StatusAndLocationFollowRangeRowAndBuffer) {
  // clang-format off
  const LookupCase cases[] = {
      {"no range", 500, true, true, DMA_STATUS_NO_RANGE, 0xFFFF},
      {"zero is in no range", 0, true, true, DMA_STATUS_NO_RANGE, 0xFFFF},
      {"above every range", 8212, true, true, DMA_STATUS_NO_RANGE, 0xFFFF},
      {"hole in a DEVMODE range", 289, true, true, DMA_STATUS_FAILED, STORE_DEVMODE},
      {"hole in a PrinterData range", 5122, true, true, DMA_STATUS_FAILED, STORE_PRINTER},
      {"unlisted number of range 11", 7000, true, true, DMA_STATUS_FAILED, STORE_PRINTER},
      {"PrinterData setting without PrinterData", 5121, true, false, DMA_STATUS_FAILED, STORE_PRINTER},
      {"DEVMODE setting without SettingsBuffer", 7, false, true, DMA_STATUS_FAILED, STORE_DEVMODE},
      {"extension setting without SettingsBuffer", 1795, false, true, DMA_STATUS_FAILED, STORE_EXTENSION},
      {"DEVMODE setting without PrinterData", 7, true, false, DMA_STATUS_OK, STORE_DEVMODE},
      {"PrinterData setting without SettingsBuffer", 5121, false, true, DMA_STATUS_OK, STORE_PRINTER},
  };
  // clang-format on
  Buffers buffers;
  // There are three outcomes. Without a range the location is not written; with a range but no row
  // or no buffer the call fails, yet the location is already set; otherwise it succeeds. 7000
  // shows the middle case: it lies between 5633 and 8211 but has no row. A missing buffer matters
  // only to settings that live in it.
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 0xFFFF marks the location as untouched, which is how the cases without a range are
    // recognized.
    WORD storage = 0, presentation = 0, location = 0xFFFF;
    DWORD typeSize = 0, maxSize = 0;
    BYTE* address = nullptr;
    ULONGLONG offset = 0;
    const WORD status = sst_LookupValue(c.id, &storage, &presentation, &typeSize, &maxSize,
                                        c.withSettings ? buffers.settings.get() : nullptr,
                                        c.withPrinter ? buffers.printer.get() : nullptr, &address,
                                        &offset, &location);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(location, c.location);
  }
}

TEST(Lookup, AddressIsTheLocationBasePlusTheOffset) {
  Buffers buffers;
  const std::pair<WORD, BYTE*> cases[] = {
      {1795, reinterpret_cast<BYTE*>(buffers.settings.get()) + 1532 + 4},
      {264, reinterpret_cast<BYTE*>(buffers.settings.get()) + 300},
      {5121, buffers.printer->bytes + 18},
  };
  // The extension begins 1532 bytes into the settings buffer, so 1795 lies at 1532 + 4 = 1536 from
  // its start. DEVMODE offsets count from the start of that buffer, and printer offsets from the
  // start of the printer bytes.
  for (auto [id, expected] : cases) {
    WORD storage = 0, presentation = 0, location = 0;
    DWORD typeSize = 0, maxSize = 0;
    BYTE* address = nullptr;
    ULONGLONG offset = 0;
    ASSERT_EQ(
        sst_LookupValue(id, &storage, &presentation, &typeSize, &maxSize, buffers.settings.get(),
                        buffers.printer.get(), &address, &offset, &location),
        DMA_STATUS_OK);
    EXPECT_EQ(address, expected) << id;
  }
  WORD storage = 0, presentation = 0, location = 0;
  DWORD typeSize = 0, maxSize = 0;
  BYTE* address = nullptr;
  ULONGLONG offset = 0;
  // Works without printer data, because 1795 lives in the settings buffer.
  ASSERT_EQ(sst_LookupValue(1795, &storage, &presentation, &typeSize, &maxSize,
                            buffers.settings.get(), nullptr, &address, &offset, &location),
            DMA_STATUS_OK);
  EXPECT_EQ(storage, VALTYPE_STRING);
  EXPECT_EQ(presentation, 0);
  EXPECT_EQ(typeSize, 8u);
  // 258 is the room of the stored text in bytes, while the type size of 8 is the same for all
  // strings.
  EXPECT_EQ(maxSize, 258u);
  // The reported offset counts from the start of the extension and not of the buffer; the 1532 is
  // contained in the address alone.
  EXPECT_EQ(offset, 4u);
  EXPECT_EQ(location, STORE_EXTENSION);
  // The same lookup fails once there is nowhere to put the address, even though the row and its
  // buffer are present.
  EXPECT_EQ(sst_LookupValue(1795, &storage, &presentation, &typeSize, &maxSize,
                            buffers.settings.get(), nullptr, nullptr, &offset, &location),
            DMA_STATUS_FAILED);
}

}  // namespace
}  // namespace setstore_test
