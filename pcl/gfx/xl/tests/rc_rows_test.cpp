#include "xl/rc_rows.h"
#include "test_util.h"

#include "pxl_decode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes Hex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<BYTE>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    i += 2;
  }
  return out;
}

Bytes Repeat(std::size_t n, BYTE b) { return Bytes(n, b); }

// n bytes in which no two neighbours are equal.
Bytes Distinct(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<BYTE>(i % 251);
  return out;
}

// Bytes [from, to) of the distinct sequence.
Bytes DistinctSlice(std::size_t from, std::size_t to) {
  Bytes all = Distinct(to);
  return Bytes(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The encoders' output is read back by the job checker's own decoders,
// written apart from the encoders: `size` bytes of run-length data, or
// nothing when the block is not exactly that.
Bytes Unpacked(const Bytes& in, std::size_t size) {
  Bytes out;
  if (!pxl::DecodeRle(in, size, &out).empty()) return {};
  return out;
}

// `rows` delta rows of `width` bytes against `seed` (which each row
// replaces); false unless the block is exactly those rows.
bool ApplyDeltaRows(std::span<const BYTE> block, std::size_t rows, std::size_t width, Bytes& seed,
                    Bytes* decoded = nullptr) {
  return pxl::DecodeDeltaRows(block, rows, width, seed, decoded).empty();
}

std::string Rle(const Bytes& row) {
  Bytes out(rc_RleBound(static_cast<DWORD>(row.size())) + 1);
  WORD n = rc_RleEncode(out.data(), row.data(), static_cast<WORD>(row.size()));
  return gfxtest::Hex(out.data(), n);
}

struct RleCase {
  const char* name;
  Bytes row;
  Bytes expected;
};

const RleCase kRleCases[] = {
    {"repeat", Hex("05050505"), Hex("FD05")},
    {"literal", Hex("010203"), Hex("02010203")},
    {"literal then repeat", Hex("01020202"), Hex("0001FE02")},
    {"single byte", Hex("07"), Hex("0007")},
    {"pair", Hex("0909"), Hex("FF09")},
    {"repeat then one left", Hex("0909090A"), Hex("FE09000A")},
    {"200 equal", Repeat(200, 0x33), Hex("8233B833")},
    {"127 equal", Repeat(127, 0x44), Hex("8244")},
    {"128 equal: one left", Repeat(128, 0x44), Hex("82440044")},
    {"129 equal", Repeat(129, 0x44), Hex("8244FF44")},
    {"300 distinct", Distinct(300),
     Join({Hex("7E"), DistinctSlice(0, 127), Hex("7E"), DistinctSlice(127, 254), Hex("2D"),
           DistinctSlice(254, 300)})},
    {"128 distinct end the row", Distinct(128), Join({Hex("7F"), Distinct(128)})},
    {"129 distinct", Distinct(129),
     Join({Hex("7E"), DistinctSlice(0, 127), Hex("01"), DistinctSlice(127, 129)})},
};

void PrintTo(const RleCase& c, std::ostream* os) { *os << c.name; }

class RleRows : public testing::TestWithParam<RleCase> {};

TEST_P(RleRows, EncodesByteExact) {
  const RleCase& c = GetParam();
  EXPECT_EQ(Rle(c.row), gfxtest::Hex(c.expected.data(), c.expected.size()));
  // Measuring gives the same size as writing.
  EXPECT_EQ(rc_RleEncode(nullptr, c.row.data(), static_cast<WORD>(c.row.size())),
            c.expected.size());
  EXPECT_EQ(Unpacked(c.expected, c.row.size()), c.row);
}

INSTANTIATE_TEST_SUITE_P(Rc, RleRows, testing::ValuesIn(kRleCases), gfxtest::CaseName());

TEST(RcRle, EmptyOrMissingRowIsZero) {
  BYTE out[4];
  BYTE src[1] = {1};
  EXPECT_EQ(rc_RleEncode(out, src, 0), 0);
  EXPECT_EQ(rc_RleEncode(out, nullptr, 5), 0);
}

// Rows of many shapes survive a round trip and stay within the bound.
TEST(RcRle, RoundTripsAndStaysWithinBound) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 400; ++trial) {
    std::size_t n = 1 + rng() % (trial < 300 ? 600 : 20000);
    Bytes row(n);
    int kind = trial % 4;
    for (std::size_t i = 0; i < n; ++i) {
      switch (kind) {
        case 0:
          row[i] = static_cast<BYTE>(rng());
          break;  // noise
        case 1:
          row[i] = static_cast<BYTE>(rng() % 3 ? 0 : 0xFF);
          break;  // short runs
        case 2:
          row[i] = static_cast<BYTE>((i / 3) % 2 ? i : 7);
          break;  // AAAB patterns
        case 3:
          row[i] = static_cast<BYTE>(i % 3 == 2 ? 1 : 2);
          break;  // AAB AAB: the worst
      }
    }
    Bytes out(rc_RleBound(static_cast<DWORD>(n)));
    WORD size = rc_RleEncode(out.data(), row.data(), static_cast<WORD>(n));
    ASSERT_GT(size, 0);
    ASSERT_LE(size, out.size());
    out.resize(size);
    ASSERT_EQ(Unpacked(out, row.size()), row) << "trial " << trial;
  }
}

// A row whose encoding would pass 65535 bytes is refused, never written
// with a wrapped size, and nothing beyond 65535 bytes is touched.
TEST(RcRle, RowTooLargeForItsSizeIsRefused) {
  Bytes row(65535);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<BYTE>(i % 3 == 2 ? 1 : 2);
  ASSERT_GT(rc_RleBound(65535), 65535u);
  Bytes out(65535);  // exactly the largest size a row may have
  EXPECT_EQ(rc_RleEncode(out.data(), row.data(), 65535), 0);
  EXPECT_EQ(rc_RleEncode(nullptr, row.data(), 65535), 0);

  BYTE pad[2] = {0x00, 0x00};
  DWORD total = 17;
  EXPECT_EQ(rc_AppendRleRow(out.data(), row.data(), 65535, pad, 2, &total), nullptr);
  EXPECT_EQ(total, 17u);

  // The largest row that compresses still encodes.
  Bytes flat(65535, 0x11);
  EXPECT_EQ(rc_RleEncode(out.data(), flat.data(), 65535), 2 * (65535 / 127 + 1));
}

TEST(RcRle, AppendCountsTheRowNotThePad) {
  Bytes row = Hex("05050505010203");
  Bytes pad = Hex("FF00");  // the encoded pad (two zero bytes)
  Bytes out(32, 0xEE);
  DWORD total = 100;
  BYTE* end = rc_AppendRleRow(out.data(), row.data(), 7, pad.data(), 2, &total);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(gfxtest::Hex(out.data(), end - out.data()), "FD 05 02 01 02 03 FF 00");
  EXPECT_EQ(total, 106u);
  EXPECT_EQ(rc_AppendRleRow(out.data(), row.data(), 7, pad.data(), 2, nullptr), nullptr);
}

TEST(RcRaw, AppendCopiesRowThenPad) {
  Bytes row = Hex("010203"), pad = Hex("00");
  Bytes out(8, 0xEE);
  BYTE* end = rc_AppendRawRow(out.data(), row.data(), 3, pad.data(), 1);
  ASSERT_EQ(end, out.data() + 4);
  EXPECT_EQ(gfxtest::Hex(out.data(), 5), "01 02 03 00 EE");
  EXPECT_EQ(rc_AppendRawRow(out.data(), nullptr, 3, pad.data(), 1), nullptr);
}

struct CommandCase {
  DWORD offset, count;
  const char* expected;  // replacement bytes are 0xAA
};

TEST(RcDelta, CommandOffsets) {
  const CommandCase cases[] = {
      {0, 1, "00 AA"},
      {5, 2, "25 AA AA"},
      {30, 8, "FE AA AA AA AA AA AA AA AA"},
      {31, 1, "1F 00 AA"},
      {40, 1, "1F 09 AA"},
      {285, 1, "1F FE AA"},
      {286, 1, "1F FF 00 AA"},
      {541, 3, "5F FF FF 00 AA AA AA"},
  };
  BYTE replacement[8];
  std::fill(std::begin(replacement), std::end(replacement), 0xAA);
  for (const CommandCase& c : cases) {
    BYTE out[16];
    DWORD n = rc_DeltaRowCommand(out, replacement, c.offset, c.count);
    EXPECT_EQ(gfxtest::Hex(out, n), c.expected) << "offset " << c.offset;
  }
  BYTE out[16];
  EXPECT_EQ(rc_DeltaRowCommand(out, replacement, 0, 0), 0u);
  EXPECT_EQ(rc_DeltaRowCommand(out, replacement, 0, 9), 0u);
}

struct DeltaCase {
  const char* name;
  Bytes row, seed;
  const char* expected;
};

Bytes WithByte(Bytes b, std::size_t at, BYTE v) {
  b[at] = v;
  return b;
}

// clang-format off
const DeltaCase kDeltaCases[] = {
    {"equal to seed", Hex("01020304"), Hex("01020304"), "00 00"},
    {"one change", Hex("00000500"), Hex("00000000"), "02 00 02 05"},
    {"change at byte 40", WithByte(Bytes(48, 0), 40, 0x77), Bytes(48, 0), "03 00 1F 09 77"},
    {"ten changed", Bytes(10, 1), Bytes(10, 0),
     "0C 00 E0 01 01 01 01 01 01 01 01 20 01 01"},
    {"two runs", Hex("0100000203"), Hex("0000000000"), "05 00 00 01 22 02 03"},
    {"change at the last byte", Hex("00000009"), Hex("00000000"), "02 00 03 09"},
};
// clang-format on

void PrintTo(const DeltaCase& c, std::ostream* os) { *os << c.name; }

class DeltaRows : public testing::TestWithParam<DeltaCase> {};

TEST_P(DeltaRows, EncodesByteExact) {
  const DeltaCase& c = GetParam();
  Bytes out(rc_DeltaRowBound(static_cast<DWORD>(c.row.size())));
  DWORD n =
      rc_DeltaRowEncode(out.data(), c.row.data(), c.seed.data(), static_cast<DWORD>(c.row.size()));
  EXPECT_EQ(gfxtest::Hex(out.data(), n), c.expected);
  Bytes seed = c.seed;
  EXPECT_TRUE(ApplyDeltaRows({out.data(), n}, 1, c.row.size(), seed));
  EXPECT_EQ(seed, c.row);
}

INSTANTIATE_TEST_SUITE_P(Rc, DeltaRows, testing::ValuesIn(kDeltaCases), gfxtest::CaseName());

// A block of rows, each against the previous one, decodes back row by row.
TEST(RcDelta, BlockRoundTrip) {
  std::mt19937 rng(11);
  const DWORD width = 1000;
  Bytes seed(width, 0), decoderSeed(width, 0);
  Bytes block(40 * rc_DeltaRowBound(width));
  BYTE* pos = block.data();
  DWORD total = 0;
  std::vector<Bytes> rows;
  Bytes row(width, 0);
  for (int r = 0; r < 40; ++r) {
    // A few changes per row, some far apart (long offsets), some dense.
    for (int k = 0; k < (r % 5) * 20; ++k) row[rng() % width] = static_cast<BYTE>(rng());
    if (r == 17) std::fill(row.begin(), row.end(), 0x5A);
    rows.push_back(row);
    pos = rc_AppendDeltaRow(pos, row.data(), seed.data(), width, &total);
    ASSERT_NE(pos, nullptr);
    ASSERT_EQ(seed, row);
  }
  ASSERT_EQ(total, static_cast<DWORD>(pos - block.data()));
  Bytes decoded;
  ASSERT_TRUE(ApplyDeltaRows({block.data(), total}, rows.size(), width, decoderSeed, &decoded));
  ASSERT_EQ(decoded.size(), rows.size() * width);
  for (std::size_t r = 0; r < rows.size(); ++r)
    ASSERT_TRUE(std::equal(rows[r].begin(), rows[r].end(), decoded.begin() + r * width)) << r;
}

// A row whose commands would pass 65535 bytes is refused; the seed row and
// the running total stay as they were.
TEST(RcDelta, RowTooLargeForItsCountIsRefused) {
  const DWORD width = 3 * 21845;  // 65535 bytes of RGB pixels: all changed, 9 bytes per 8
  Bytes row(width, 0xFF), seed(width, 0);
  Bytes out(rc_DeltaRowBound(width));
  EXPECT_EQ(rc_DeltaRowEncode(out.data(), row.data(), seed.data(), width), 0u);
  DWORD total = 5;
  EXPECT_EQ(rc_AppendDeltaRow(out.data(), row.data(), seed.data(), width, &total), nullptr);
  EXPECT_EQ(total, 5u);
  EXPECT_EQ(seed, Bytes(width, 0));

  // Rows longer than 65535 bytes are fine while their commands fit.
  Bytes wide(70000, 0), wideSeed(70000, 0);
  wide[69999] = 1;
  DWORD n = rc_DeltaRowEncode(out.data(), wide.data(), wideSeed.data(), 70000);
  EXPECT_EQ(n, 2u + 1 + (69999 - 31) / 255 + 1 + 1);
}

TEST(RcDelta, MissingArgumentsAreRefused) {
  BYTE out[8], row[2] = {1, 2}, seed[2] = {0, 0};
  DWORD total = 0;
  EXPECT_EQ(rc_DeltaRowEncode(nullptr, row, seed, 2), 0u);
  EXPECT_EQ(rc_DeltaRowEncode(out, row, nullptr, 2), 0u);
  EXPECT_EQ(rc_AppendDeltaRow(out, row, seed, 2, nullptr), nullptr);
  EXPECT_EQ(rc_AppendDeltaRow(out, row, nullptr, 2, &total), nullptr);
  EXPECT_EQ(rc_DeltaRowEncode(out, nullptr, nullptr, 0), 2u);
}

}  // namespace
