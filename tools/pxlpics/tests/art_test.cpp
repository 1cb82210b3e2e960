// The pictures checked in beside pxlres are the ones the tool draws, and
// each is a picture the resource loaders take.
#include "art_canvas.h"
#include "art_layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

namespace {

std::string Held(const std::string& name, const char* folder = "/outside/pxlres/pictures/") {
  std::ifstream in(std::string(VORN_SOURCE_DIR) + folder + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PictureArtTest, CheckedInPicturesAreWhatTheToolDraws) {
  const auto pictures = art::AllPictures();
  std::set<std::pair<std::string, int>> ids;
  for (const auto& p : pictures) {
    EXPECT_TRUE(ids.insert({p.kind, p.id}).second) << p.kind << " " << p.id << " drawn twice";
    EXPECT_EQ(Held(p.file), std::string(p.bytes.begin(), p.bytes.end()))
        << p.file << ": run `pxlpics write outside/pxlres/pictures`";
  }
  EXPECT_EQ(Held("pictures.rc"), art::PictureScript(pictures));
  // The printer picture's layers of the model's description.
  for (const auto& p : art::ModelPictures())
    EXPECT_EQ(Held(p.file, "/models/m640xe/"), std::string(p.bytes.begin(), p.bytes.end()))
        << p.file << ": run `pxlpics model models/m640xe`";
}

TEST(PictureArtTest, IconsMaskTheKeyColourAndBitmapsCarryTheirColourTables) {
  art::Canvas c(32, 32, art::kKey);
  c.Fill(0, 0, 8, 32, 0x102030);
  const auto icon = art::IconImage(c);
  // Header (40), 32 rows of 96 bytes, mask rows of 4 bytes bottom-up.
  ASSERT_EQ(icon.size(), 40u + 32u * 96u + 32u * 4u);
  EXPECT_EQ(icon[8], 64);  // twice the height
  const size_t mask = 40 + 32 * 96;
  EXPECT_EQ(icon[mask], 0x00);      // the first eight pixels show
  EXPECT_EQ(icon[mask + 1], 0xFF);  // the rest is transparent
  EXPECT_EQ(icon[40 + 8 * 3], 0);   // and its colour black

  art::Canvas two(2, 1, 0xFFFFFF);
  two.Put(1, 0, 0x000000);
  const auto bmp = art::Bmp8(two, {0x000000, 0xFFFFFF});
  ASSERT_EQ(bmp.size(), 14u + 40u + 8u + 4u);
  EXPECT_EQ(bmp[14 + 32], 2);  // colours used
  EXPECT_EQ(bmp[14 + 40 + 8], 1);
  EXPECT_EQ(bmp[14 + 40 + 9], 0);
}

}  // namespace
