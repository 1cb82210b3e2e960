// Pictures: placements with their bitmaps, the model's default picture,
// bitmaps whose header claims more than their bytes hold, and the RGB to
// gray conversion.
#include "ddd_fixture.h"
#include "ddmid.h"

#include <cstring>
#include <vector>

namespace {

using ddd_testing::DescriptionTest;
using ddd_testing::Header;

// The 14-byte bitmap file header, which the records skip.
const std::string kFileHeader = "424d" + std::string(24, '0');

// A bitmap file of 2 x 2 pixels at 24 bits: the file header, the 40-byte
// info header and two rows of 8 bytes (6 bytes of pixels, padded).
const std::string kBitmap =
    kFileHeader +
    " 28000000 02000000 02000000 0100 1800 00000000 00000000 00000000 00000000"
    " 00000000 00000000 010203 040506 0000 0a0b0c 0d0e0f 0000";

class DddPicturesTest : public DescriptionTest {
 protected:
  // The description with one placement (of picture 3 at 10, 20) and the
  // pictures given.
  WORD OpenPictures(const std::string& attributes, const std::string& pictures) {
    // The pictures argument continues the list begun by the line before it and so has to come
    // last. Placement 2 names picture 4, which none of these tests supplies, and stands for a
    // reference that leads nowhere.
    return Open(Header() + attributes +
                "placements:\n  - {id: 1, x: 10, y: 20, picture: 3}\n"
                "  - {id: 2, x: 1, y: 2, picture: 4}\npictures:\n" +
                pictures);
  }

  // The record's own width and height stay 2 x 2 whatever the bitmap header says, so the size
  // words can be checked apart from the bitmap.
  static std::string Picture(int id, const std::string& hex, int format = 1) {
    return "  - {id: " + std::to_string(id) + ", format: " + std::to_string(format) +
           ", width: 2, height: 2, bitmap: {hex: \"" + hex + "\"}}\n";
  }
};

TEST_F(DddPicturesTest, PlacementHandsOutItsBitmap) {
  ASSERT_EQ(OpenPictures("", Picture(3, kBitmap)), DDD_OK);
  DescriptionRecord* placement = nullptr;
  ASSERT_EQ(ddd_GetRecord(0, &model, &companion, DDD_KIND_PLACEMENT, 1, 0, &placement), DDD_OK);
  WORD x = 0, y = 0;
  BYTE* bitmap = nullptr;
  ASSERT_EQ(ddd_GetPictureLayout(&model, &companion, placement, &x, &y, &bitmap), DDD_OK);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  ASSERT_NE(bitmap, nullptr);
  BITMAPINFOHEADER header;
  std::memcpy(&header, bitmap, sizeof header);
  // A size of 40 at the very start shows that the 14-byte file header was dropped.
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biHeight, 2);
  // The first row takes 8 bytes after the header, 6 of pixels and 2 of padding, so the second
  // starts at byte 48.
  EXPECT_EQ(bitmap[sizeof header + 8], 0x0A);  // second row
  GlobalFree(bitmap);
  ddd_FreeRecord(&placement, -1);

  // A placement of a picture that is not there, and a record of another kind.
  ASSERT_EQ(ddd_GetRecord(0, &model, &companion, DDD_KIND_PLACEMENT, 2, 0, &placement), DDD_OK);
  // Junk goes in first, so that the null pointer and the zero checked below must come from the
  // failing call.
  bitmap = reinterpret_cast<BYTE*>(1);
  x = y = 9;
  EXPECT_EQ(ddd_GetPictureLayout(&model, &companion, placement, &x, &y, &bitmap), DDD_FAILED);
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_EQ(x, 0);
  ddd_FreeRecord(&placement, -1);
  DescriptionRecord* picture = nullptr;
  ASSERT_EQ(ddd_GetRecord(0, &model, &companion, DDD_KIND_PICTURE, 3, 0, &picture), DDD_OK);
  EXPECT_EQ(ddd_GetPictureLayout(&model, &companion, picture, &x, &y, &bitmap), DDD_FAILED);
  ddd_FreeRecord(&picture, -1);
}

TEST_F(DddPicturesTest, DefaultPictureOfTheModel) {
  struct {
    const char* name;
    std::string attributes;
    bool found;
  } cases[] = {
      {"named by attribute 1", "attributes: {default_picture: 3}\n", true},
      {"no attribute 1", "", false},
      {"attribute 1 names no picture", "attributes: {default_picture: 9}\n", false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(OpenPictures(c.attributes, Picture(3, kBitmap)), DDD_OK) << c.name;
    // Starting from 7 shows that a missing picture sets both sizes to 0 instead of leaving them
    // alone.
    WORD width = 7, height = 7;
    BYTE* bitmap = ddd_GetDefaultPicture(&model, &companion, &width, &height);
    EXPECT_EQ(bitmap != nullptr, c.found) << c.name;
    EXPECT_EQ(width, c.found ? 2 : 0) << c.name;
    EXPECT_EQ(height, c.found ? 2 : 0) << c.name;
    if (bitmap != nullptr) GlobalFree(bitmap);
    ddd_ClosePair(&model, &companion);
  }
}

TEST_F(DddPicturesTest, BitmapsThatClaimMoreThanTheyHoldAreRefused) {
  const std::string& file = kFileHeader;
  // Builds a 40-byte info header from little-endian hex: a height of feffffff is -2, and 1800 is
  // 24 bits. The first 10 characters are the size field with its spaces, which the row with the
  // oversized header cuts off and replaces by ff000000, 255.
  auto info = [](const char* width, const char* height, const char* bits, const char* colours) {
    return std::string(" 28000000 ") + width + " " + height + " 0100 " + bits +
           " 00000000 00000000 00000000 00000000 " + colours + " 00000000";
  };
  // The bytes needed are the header, the colour table and the rows, each rounded up to 4 bytes.
  // Two 24-bit pixels make 8 bytes a row, so 2 rows need 16 and a bitmap with 8 is refused; a
  // height of -2 needs the same 16. At 8 bits a colour count of 0 means 256 colours, a table of
  // 1024 bytes. The 1-bit row has 2 colours in 8 bytes and one row of 4.
  struct {
    const char* name;
    std::string hex;
    int format;
    bool parses;
  } cases[] = {
      {"whole bitmap", kBitmap, 1, true},
      {"format 2", kBitmap, 2, true},
      {"format 3", kBitmap, 3, false},
      {"one row short",
       file + info("02000000", "02000000", "1800", "00000000") + " 010203 040506 0000", 1, false},
      {"top-down rows counted too",
       file + info("02000000", "feffffff", "1800", "00000000") + " 010203 040506 0000", 1, false},
      {"header cut short", file + " 28000000 02000000", 1, false},
      {"header size past the bytes",
       file + " ff000000 " + info("01000000", "01000000", "1800", "00000000").substr(10), 1, false},
      {"colour table missing",
       file + info("01000000", "01000000", "0800", "00000000") + " 00000000", 1, false},
      {"colour table of two",
       file + info("01000000", "01000000", "0100", "02000000") + " 00000000 ffffff00 80000000", 1,
       true},
      {"only the file header", file, 1, false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(OpenPictures("attributes: {default_picture: 3}\n", Picture(3, c.hex, c.format)),
              DDD_OK)
        << c.name;
    DescriptionRecord* record = nullptr;
    // The full read checks the bitmap; the partial read further down leaves it aside and so
    // succeeds for the damaged rows as well. For a refused record the pointer is null and still
    // goes through ddd_FreeRecord.
    EXPECT_EQ(ddd_GetRecord(1, &model, &companion, DDD_KIND_PICTURE, 3, 0, &record) == DDD_OK,
              c.parses)
        << c.name;
    EXPECT_EQ(record != nullptr, c.parses) << c.name;
    ddd_FreeRecord(&record, -1);
    // Without its bitmap the record still gives its size words.
    ASSERT_EQ(ddd_GetRecord(0, &model, &companion, DDD_KIND_PICTURE, 3, 0, &record), DDD_OK)
        << c.name;
    EXPECT_EQ(static_cast<PictureRecord*>(record)->width, 2);
    EXPECT_EQ(static_cast<PictureRecord*>(record)->dib, nullptr);
    ddd_FreeRecord(&record, -1);
    WORD width = 0, height = 0;
    // This second way to the bitmap has to refuse the same rows as the full read.
    BYTE* bitmap = ddd_GetDefaultPicture(&model, &companion, &width, &height);
    EXPECT_EQ(bitmap != nullptr, c.parses) << c.name;
    if (bitmap != nullptr) GlobalFree(bitmap);
    ddd_ClosePair(&model, &companion);
  }
}

TEST_F(DddPicturesTest, OptionPicturesCountTheirMaskRows) {
  // 1 x 2 at 24 bits: one colour row of 4 bytes and one 1-bit mask row of 4.
  const std::string head =
      "28000000 01000000 02000000 0100 1800 00000000 00000000 00000000 00000000 00000000 00000000";
  // The header's height of 2 covers both parts, as in an icon, so the bytes needed are 40 + 4 + 4
  // = 48. No file header stands in front, unlike the pictures above. A record without bytes is
  // accepted.
  struct {
    const char* name;
    std::string hex;
    bool parses;
  } cases[] = {
      {"colour and mask rows", head + " aabbcc00 80000000", true},
      {"mask row missing", head + " aabbcc00", false},
      {"no picture bytes", "", true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Open(Header() + "option_pictures: [{id: 1, data: {hex: \"" + c.hex + "\"}}]\n"),
              DDD_OK)
        << c.name;
    DescriptionRecord* record = nullptr;
    EXPECT_EQ(
        ddd_GetRecord(1, &model, &companion, DDD_KIND_OPTION_PICTURE, 1, 0, &record) == DDD_OK,
        c.parses)
        << c.name;
    ddd_FreeRecord(&record, -1);
    ddd_ClosePair(&model, &companion);
  }
}

TEST(DddGrayTest, RgbToGray) {
  // Weights of 85, 86 and 85 over 256, rounded down, reproduce the table: 255 * 85 / 256 gives 84,
  // 255 * 86 / 256 gives 85, and three equal components add up to their own value.
  struct {
    const char* name;
    std::vector<BYTE> rgb;
    WORD width, rows;
    std::vector<BYTE> gray;
  } cases[] = {
      {"equal components keep their value", {200, 200, 200}, 1, 1, {200}},
      {"first component alone", {255, 0, 0}, 1, 1, {84}},
      {"third component alone", {0, 0, 255}, 1, 1, {84}},
      {"middle component weighs more", {0, 255, 0}, 1, 1, {85}},
      {"white stays white", {255, 255, 255}, 1, 1, {255}},
      {"mixed", {10, 20, 30}, 1, 1, {20}},
      {"rows follow each other without padding",
       {0, 0, 0, 9, 9, 9, 255, 0, 0, 1, 1, 1},
       2,
       2,
       {0, 9, 84, 1}},
  };
  for (const auto& c : cases) {
    // One guard byte follows the pixels. The last row of the table has source rows of 6 bytes,
    // where a bitmap would pad them to 8.
    std::vector<BYTE> gray(c.gray.size() + 1, 0xEE);
    ddd_ConvertRgbToGray(c.rgb.data(), gray.data(), c.width, c.rows);
    EXPECT_EQ(std::vector<BYTE>(gray.begin(), gray.end() - 1), c.gray) << c.name;
    EXPECT_EQ(gray.back(), 0xEE) << c.name;  // nothing past width x rows
  }
  BYTE gray = 7;
  // A null source leaves the output as it was.
  ddd_ConvertRgbToGray(nullptr, &gray, 1, 1);
  EXPECT_EQ(gray, 7);
}

}  // namespace
