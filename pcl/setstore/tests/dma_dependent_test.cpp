// Writes that derive another setting: 267 -> 325, and staple 320 -> 326 and
// punch 341 -> 344 against the page's orientation (7) and feed (295).
#include "ddmid.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace setstore_test {
namespace {

constexpr std::size_t kBinding = 308, kBindingCode = 686;
constexpr std::size_t kStaple = 680, kStapleCode = 688, kPunch = 790, kPunchCode = 794;

class DependentWrites : public StoreTest {
 protected:
  void Prepare(SHORT orientation, BYTE feed) {
    buffers_.Fill();
    buffers_.Poke<SHORT>(STORE_DEVMODE, offsetof(DEVMODEW, dmOrientation), orientation);
    buffers_.Poke<BYTE>(STORE_DEVMODE, RowOf(DDMID_PAGES_PER_SHEET)->offset, feed);
  }
  BYTE Byte(std::size_t offset) { return buffers_.Peek<BYTE>(STORE_DEVMODE, offset); }
  WORD Word(std::size_t offset) { return buffers_.Peek<WORD>(STORE_DEVMODE, offset); }
};

TEST_F(DependentWrites, BindingPositionWritesItsBindingCode) {
  const WORD codes[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};
  for (WORD position = 0; position < 9; ++position) {
    SCOPED_TRACE(position);
    Prepare(1, 1);
    ASSERT_EQ(Set<WORD>(DDMID_BINDING_EDGE, VALTYPE_WORD, position), DMA_STATUS_OK);
    EXPECT_EQ(Byte(kBinding), position);
    EXPECT_EQ(Byte(kBindingCode), codes[position]);
    Prepare(0, 0);  // the binding code does not depend on the page
    ASSERT_EQ(Set<BYTE>(DDMID_BINDING_EDGE, VALTYPE_BYTE, static_cast<BYTE>(position)),
              DMA_STATUS_OK);
    EXPECT_EQ(Byte(kBindingCode), codes[position]);
  }
  // Positions without a code: 267 stays written, 325 keeps its value. A
  // 16-bit value counts whole, though only its low byte is stored.
  for (WORD position : {9, 255, 0x0101}) {
    SCOPED_TRACE(position);
    Prepare(1, 1);
    const BYTE code = Byte(kBindingCode);
    EXPECT_EQ(Set<WORD>(DDMID_BINDING_EDGE, VALTYPE_WORD, position), DMA_STATUS_FAILED);
    EXPECT_EQ(Byte(kBinding), static_cast<BYTE>(position));
    EXPECT_EQ(Byte(kBindingCode), code);
  }
}

// The finishing table as the store reads it: staple and punch values, the
// codes stored for them, and where rows 1-8 go when the page turns.
struct FinishingRow {
  WORD staple;
  WORD punch;
  WORD stapleCode;
  WORD punchCode;
};
// clang-format off
const FinishingRow kRows[11] = {
    {0, 0, 0, 0},          {3, 2, 0x101, 0x101},  {5, 3, 0x202, 0x202},       {7, 4, 0x303, 0x303},
    {1, 1, 0x404, 0x404},  {4, 0xFFFF, 0x103, 0xFFFF}, {2, 0xFFFF, 0x104, 0xFFFF}, {6, 0xFFFF, 0x204, 0xFFFF},
    {8, 0xFFFF, 0x203, 0xFFFF}, {9, 5, 0x606, 0x606}, {10, 0xFFFF, 0x707, 0xFFFF},
};
// clang-format on
// Aligned: portrait with feed class 1 or landscape with class 2; crossed:
// the other two. Row 6 aligned goes to row 5: the value must come back
// when the stored code is read the other way (see below).
const std::size_t kAligned[9] = {0, 1, 4, 2, 3, 6, 5, 7, 8};
const std::size_t kCrossed[9] = {0, 3, 1, 4, 2, 5, 8, 6, 7};

// The other direction, from a stored code's row to the row of the value
// shown, per {portrait class 1, portrait class 2, landscape class 1,
// landscape class 2}.
const std::size_t kFromCode[9][4] = {
    {0, 0, 0, 0}, {1, 2, 2, 1}, {3, 4, 4, 3}, {4, 1, 1, 4}, {2, 3, 3, 2},
    {6, 5, 5, 6}, {5, 7, 7, 5}, {7, 8, 8, 7}, {8, 6, 6, 8},
};

std::optional<int> FeedClass(BYTE feed) {
  if (feed == 1 || feed == 4 || feed == 16) return 1;
  if (feed == 2 || feed == 8 || feed == 32) return 2;
  return std::nullopt;
}

// The code a written value must give, or nothing when the write must fail.
std::optional<WORD> ExpectedCode(bool staple, WORD value, SHORT orientation, BYTE feed) {
  for (std::size_t row = 0; row < 11; ++row) {
    if ((staple ? kRows[row].staple : kRows[row].punch) != value) continue;
    std::size_t target = row;
    if (row >= 1 && row <= 8) {
      const std::optional<int> cls = FeedClass(feed);
      if (!cls || (orientation != 1 && orientation != 2)) return std::nullopt;
      const bool aligned = (orientation == 1) == (*cls == 1);
      target = aligned ? kAligned[row] : kCrossed[row];
    }
    return staple ? kRows[target].stapleCode : kRows[target].punchCode;
  }
  return std::nullopt;
}

// The value a stored code reads as on this page.
WORD ValueFromCode(bool staple, WORD code, SHORT orientation, BYTE feed) {
  for (std::size_t row = 0; row < 11; ++row) {
    if ((staple ? kRows[row].stapleCode : kRows[row].punchCode) != code) continue;
    std::size_t target = row;
    if (row >= 1 && row <= 8) {
      const int column = (orientation == 2 ? 2 : 0) + (*FeedClass(feed) == 2 ? 1 : 0);
      target = kFromCode[row][column];
    }
    return staple ? kRows[target].staple : kRows[target].punch;
  }
  return 0xEEEE;
}

TEST_F(DependentWrites, PartExamplesOfStapleAndPunch) {
  struct Case {
    const char* name;
    WORD id;
    WORD value;
    SHORT orientation;
    BYTE feed;
    WORD status;
    WORD code;  // of 326 or 344 after the write; 0xEEEE: unchanged
  };
  const Case cases[] = {
      {"staple 3, portrait, feed 2: crossed", 320, 3, 1, 2, DMA_STATUS_OK, 771},
      {"staple 3, portrait, feed 1: aligned", 320, 3, 1, 1, DMA_STATUS_OK, 257},
      {"staple 3, orientation 0", 320, 3, 0, 1, DMA_STATUS_FAILED, 0xEEEE},
      {"staple 2, portrait, feed 2: crossed", 320, 2, 1, 2, DMA_STATUS_OK, 0x203},
      {"staple 2, landscape, feed 8: aligned", 320, 2, 2, 8, DMA_STATUS_OK, 0x103},
      {"staple 2, portrait, feed 16: aligned", 320, 2, 1, 16, DMA_STATUS_OK, 0x103},
      {"staple 0 whatever the page", 320, 0, 3, 64, DMA_STATUS_OK, 0},
      {"staple 10 whatever the page", 320, 10, 0, 0, DMA_STATUS_OK, 0x707},
      {"staple 11 is in no row", 320, 11, 1, 1, DMA_STATUS_FAILED, 0xEEEE},
      {"punch 5 whatever the page", 341, 5, 3, 3, DMA_STATUS_OK, 0x606},
      {"punch 2, landscape, feed 32: aligned", 341, 2, 2, 32, DMA_STATUS_OK, 0x101},
      {"punch 2, landscape, feed 4: crossed", 341, 2, 2, 4, DMA_STATUS_OK, 0x303},
      {"punch 4, landscape, feed 0", 341, 4, 2, 0, DMA_STATUS_FAILED, 0xEEEE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.orientation, c.feed);
    const std::size_t codeAt = c.id == 320 ? kStapleCode : kPunchCode;
    const WORD before = Word(codeAt);
    EXPECT_EQ(Set<WORD>(c.id, VALTYPE_WORD, c.value), c.status);
    EXPECT_EQ(Byte(c.id == 320 ? kStaple : kPunch), static_cast<BYTE>(c.value));
    EXPECT_EQ(Word(codeAt), c.code == 0xEEEE ? before : c.code);
  }
}

TEST_F(DependentWrites, EveryValueOrientationAndFeedDerivesACodeThatReadsBackAsTheValue) {
  const SHORT orientations[] = {-1, 0, 1, 2, 3};
  const BYTE feeds[] = {0, 1, 2, 3, 4, 8, 16, 32, 64};
  for (bool staple : {true, false}) {
    for (WORD value : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255}) {
      for (SHORT orientation : orientations) {
        for (BYTE feed : feeds) {
          SCOPED_TRACE(testing::Message()
                       << (staple ? "staple " : "punch ") << value << " orientation " << orientation
                       << " feed " << int{feed});
          Prepare(orientation, feed);
          const std::size_t codeAt = staple ? kStapleCode : kPunchCode;
          const WORD before = Word(codeAt);
          // One-byte writes count their byte.
          const WORD status = Set<BYTE>(staple ? 320 : 341, VALTYPE_BYTE, static_cast<BYTE>(value));
          const std::optional<WORD> code = ExpectedCode(staple, value, orientation, feed);
          EXPECT_EQ(status, code ? DMA_STATUS_OK : DMA_STATUS_FAILED);
          EXPECT_EQ(Word(codeAt), code.value_or(before));
          // Read back the other way on the same page, the code gives the value again.
          if (code && FeedClass(feed) && (orientation == 1 || orientation == 2)) {
            EXPECT_EQ(ValueFromCode(staple, *code, orientation, feed), value);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace setstore_test
