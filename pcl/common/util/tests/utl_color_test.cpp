// Colour adjustment tables: the matrix and offsets built from the three
// controls, and their effect on pixels.
#include "util/utl_color.h"

#include "platform_test.h"

#include <gtest/gtest.h>

#include <platform/control.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds colour tables from brightness, saturation and contrast, compares them in 16.16 fixed
// point, and then runs pixels through them. The second half writes small profile files into the
// test's drive and checks the code returned for each defect. Both halves compare against tables of
// cases, so a new case usually needs only a new row.
TEST(BuildColorAdjust, MatrixAndOffsetsOfTheControls) {
  const struct {
    const char* name;
    SHORT brightness, saturation, contrast;
    LONG diagonal[3];
    LONG redColumnOffDiagonal;  // matrix[1][0] and matrix[2][0]
    LONG offset;
  } cases[] = {
      {"all zero: identity", 0, 0, 0, {65536, 65536, 65536}, 0, 0},
      {"brightness 100", 100, 0, 0, {65536, 65536, 65536}, 0, 50 * 65536},
      {"brightness 150 acts as 100", 150, 0, 0, {65536, 65536, 65536}, 0, 50 * 65536},
      // S = 0.5: diagonal 0.3 + 0.35, 0.59 + 0.205, 0.11 + 0.445; column 0: 0.3 x 0.5.
      {"saturation -100", 0, -100, 0, {42598, 52101, 36372}, 9830, 0},
      // L = 0.7: diagonal 0.21 + 0.7, ...; column 0: 0.3 x (0.7 - 1); offset 76.5.
      {"contrast -100", 0, 0, -100, {59637, 53936, 63373}, -5898, 5013504},
      {"contrast -150 acts as -100", 0, 0, -150, {59637, 53936, 63373}, -5898, 5013504},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColorAdjustTable t{};
    ASSERT_EQ(utl_BuildColorAdjust(&t, c.brightness, c.saturation, c.contrast), 0);
    for (int i = 0; i < 3; ++i) {
      // Fractions are dropped when the table is built: 0.91 x 65536 = 59637.76 is stored as 59637.
      EXPECT_EQ(t.matrix[i][i], c.diagonal[i]) << i;
      EXPECT_EQ(t.offset[i], c.offset) << i;
    }
    // Column 0 is the share of red in the other two channels. Indexes run red, green, blue here,
    // the reverse of the pixel bytes.
    EXPECT_EQ(t.matrix[1][0], c.redColumnOffDiagonal);
    EXPECT_EQ(t.matrix[2][0], c.redColumnOffDiagonal);
  }
  EXPECT_EQ(utl_BuildColorAdjust(nullptr, 0, 0, 0), -1);
}

TEST(ApplyColorAdjust, PixelsThroughTheTable) {
  // Pixels are blue, green, red in memory.
  const struct {
    const char* name;
    SHORT brightness, saturation, contrast;
    std::vector<BYTE> in, expected;
    // clang-format off
  } cases[] = {
      {"identity keeps every pixel", 0, 0, 0, {30, 20, 10, 0, 0, 0, 255, 255, 255}, {30, 20, 10, 0, 0, 0, 255, 255, 255}},
      {"brightness 100 adds 50", 100, 0, 0, {30, 20, 10, 250, 0, 100}, {80, 70, 60, 255, 50, 150}},
      {"brightness -100 subtracts 50 down to 0", -100, 0, 0, {30, 60, 255}, {0, 10, 205}},
      {"saturation -100 halves the distance to gray", 0, -100, 0, {0, 0, 255}, {38, 38, 166}},
      // Every control at its strongest: channels clamp at both ends.
      {"strongest controls", 100, 100, 100, {255, 255, 255, 0, 0, 255}, {255, 255, 255, 0, 0, 255}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColorAdjustTable t{};
    ASSERT_EQ(utl_BuildColorAdjust(&t, c.brightness, c.saturation, c.contrast), 0);
    // The filler shows up in the comparison if a byte is left unwritten.
    std::vector<BYTE> out(c.in.size(), 0xEE);
    // The count is in pixels, not bytes. Results are rounded: at saturation -100 a red of 255
    // gives 0.65 x 255 = 165.75, so 166, and adds 0.15 x 255 = 38.25, so 38, to green and blue.
    utl_ApplyColorAdjust(&t, c.in.data(), out.data(), static_cast<DWORD>(c.in.size() / 3));
    EXPECT_EQ(out, c.expected);
    std::vector<BYTE> inPlace = c.in;
    // Each output channel can depend on all three inputs, so a pixel must be read whole before its
    // first byte is overwritten.
    utl_ApplyColorAdjust(&t, inPlace.data(), inPlace.data(), static_cast<DWORD>(c.in.size() / 3));
    EXPECT_EQ(inPlace, c.expected) << "in place";
  }
  const std::vector<BYTE> in = {1, 2, 3};
  std::vector<BYTE> out(3, 0);
  utl_ApplyColorAdjust(nullptr, in.data(), out.data(), 1);
  EXPECT_EQ(out, in) << "no table copies";
  // A null source must simply return; no result is checked.
  utl_ApplyColorAdjust(nullptr, nullptr, out.data(), 1);
}

// Profile files laid out byte by byte: a header, a tag table and tags.
class IccCheckTest : public vorn::testing::PlatformTest {
 protected:
  using Bytes = std::vector<BYTE>;

  // Profile numbers are stored with the highest byte first, whatever the byte order of the
  // machine.
  static void Put32(Bytes& b, size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (24 - 8 * i));
  }
  static void PutCode(Bytes& b, size_t at, const char* code) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(code[i]);
  }
  // A display profile with one 20-byte tag after its table.
  static Bytes Profile(const char* deviceClass = "mntr", const char* space = "RGB ",
                       const char* connection = "XYZ ") {
    // 132 bytes hold the 128-byte header and the tag count, 12 the single table entry and 20 the
    // tag: 164 in all.
    Bytes b(132 + 12 + 20, 0);
    Put32(b, 0, static_cast<DWORD>(b.size()));
    PutCode(b, 12, deviceClass);
    PutCode(b, 16, space);
    PutCode(b, 20, connection);
    PutCode(b, 36, "acsp");
    Put32(b, 128, 1);
    PutCode(b, 132, "wtpt");
    // The tag starts right behind the table, 132 + 12 = 144, and its 20 bytes end exactly at the
    // end of the file.
    Put32(b, 136, 144);
    Put32(b, 140, 20);
    PutCode(b, 144, "XYZ ");
    return b;
  }
  int Check(const Bytes& bytes) {
    // The stream is a temporary, so the file is flushed and closed before the check opens it. Each
    // call replaces the profile written before.
    std::ofstream(Root() / "c" / "profile.icc", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return utl_CheckIccProfile("C:\\profile.icc");
  }
};

// The codes tell the defects apart: -3 for sizes and layout, -5 for the signature, -6 for class or
// colour data, -7 for the connection space.
TEST_F(IccCheckTest, HeaderAndLayoutDecide) {
  // Takes the profile by value, so each case spoils its own copy.
  auto changed = [](Bytes b, const std::function<void(Bytes&)>& change) {
    change(b);
    return b;
  };
  const struct {
    const char* name;
    Bytes bytes;
    int expected;
  } cases[] = {
      {"display, XYZ", Profile(), 0},
      {"scanner, Lab", Profile("scnr", "RGB ", "Lab "), 0},
      {"display, Lab: the header check leaves that to the reader", Profile("mntr", "RGB ", "Lab "), 0},
      {"131 bytes", changed(Profile(), [](Bytes& b) { b.resize(131); }), -3},
      {"wrong signature", changed(Profile(), [](Bytes& b) { b[36] = 'x'; }), -5},
      {"CMYK data", Profile("mntr", "CMYK"), -6},
      {"connection space RGB", Profile("mntr", "RGB ", "RGB "), -7},
      {"output-device class", Profile("prtr"), -6},
      {"signature is tested before the class", changed(Profile("prtr"), [](Bytes& b) { b[36] = 0; }), -5},
      {"claims more bytes than the file", changed(Profile(), [](Bytes& b) { Put32(b, 0, 4096); }), -3},
      {"tag past the end", changed(Profile(), [](Bytes& b) { Put32(b, 136, 150); }), -3},
      {"tag offset and size wrap", changed(Profile(), [](Bytes& b) {
         // In 32 bits the sum wraps to 0x10, which would seem to lie inside the file.
         Put32(b, 136, 0xFFFFFFF0);
         Put32(b, 140, 0x20);
       }),
       -3},
      {"tag count overflows", changed(Profile(), [](Bytes& b) { Put32(b, 128, 0x15555556); }), -3},
  };
  // The tag count 0x15555556 times 12 is 2^32 + 8, which in 32 bits would look like a table of 8
  // bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(Check(c.bytes), c.expected) << c.name;
  }
  EXPECT_EQ(utl_CheckIccProfile(nullptr), -1);
  EXPECT_EQ(utl_CheckIccProfile("C:\\missing.icc"), -2);
}

TEST_F(IccCheckTest, WholeFileIsReadWithinItsLimit) {
  Bytes bytes;
  size_t size = 0;
  BYTE* read = nullptr;
  // Called only to put the file in place; its answer is tested elsewhere.
  Check(Profile());
  ASSERT_EQ(utl_ReadIccFile("C:\\profile.icc", &read, &size), 0);
  EXPECT_EQ(Bytes(read, read + size), Profile());
  GlobalFree(read);
  // A file larger than any profile of an RGB device is not held in memory.
  std::filesystem::resize_file(Root() / "c" / "profile.icc", kIccMaxFileBytes + 1);
  EXPECT_EQ(utl_ReadIccFile("C:\\profile.icc", &read, &size), -3);
  // The pointer still held the freed block, so this shows that a failed read clears it.
  EXPECT_EQ(read, nullptr);
}

}  // namespace
