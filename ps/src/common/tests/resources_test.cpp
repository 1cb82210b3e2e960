// The resources of psfuncs that the UI plug-in and the common library name:
// exactly the string identifiers they use, and the configuration strings.
#include "ps_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace pstest {
namespace {

using ResourcesTest = PsCoreTest;

std::u16string String(HMODULE module, UINT id) {
  WCHAR text[1024] = {};
  const int length = LoadStringW(module, id, text, 1024);
  return std::u16string(text, static_cast<size_t>(length));
}

TEST_F(ResourcesTest, StringTableHoldsExactlyTheNamedIdentifiers) {
  const std::vector<std::pair<UINT, UINT>> ranges = {
      {1, 2},         {5, 8},         {10, 12},       {20000, 20005}, {20100, 20106}, {20109, 20117},
      {20200, 20202}, {20300, 20306}, {20400, 20419}, {20500, 20516}, {20600, 20600}, {20700, 20700},
      {20800, 20800}, {20900, 20900}, {21000, 21006}, {21008, 21010}, {21013, 21018}, {21023, 21024},
      {21100, 21101}, {21200, 21200}, {21300, 21300}, {21402, 21402}, {21405, 21411}, {21500, 21500},
      {21601, 21606}, {21700, 21715}, {21800, 21805}, {21900, 21906}, {22000, 22014}, {22100, 22112},
      {22200, 22204}, {22300, 22301}, {22400, 22402}, {22500, 22500}, {22600, 22609}, {23001, 23003},
      {23024, 23025}, {23035, 23035}, {23039, 23040}, {23100, 23105}, {23112, 23113}, {23115, 23134},
      {23136, 23153}, {23301, 23304}, {24000, 24001}, {24003, 24003}, {24100, 24100}};
  int present = 0;
  for (UINT id = 0; id <= 24200; ++id) {
    bool named = false;
    for (const auto& [first, last] : ranges) {
      named = named || (id >= first && id <= last);
    }
    const bool exists = !String(instance_, id).empty();
    EXPECT_EQ(exists, named) << id;
    present += exists ? 1 : 0;
  }
  EXPECT_EQ(present, 259);
}

TEST_F(ResourcesTest, TextsTheModulesReadAsTheyAre) {
  EXPECT_EQ(String(instance_, 1), u"Software\\Vorn\\Vorn PostScript Printer Driver\\");
  EXPECT_EQ(String(instance_, 2), u"psfuncs");
  EXPECT_EQ(String(instance_, 5), u"psbridge.dll");
  EXPECT_EQ(String(instance_, 7), u"devlink.dll");
  EXPECT_EQ(String(instance_, 8), u"extmod4.dll");
  EXPECT_EQ(String(instance_, 23100), u"Varoitus");
  EXPECT_EQ(String(instance_, 24000), u"1035");
  EXPECT_EQ(String(instance_, 21405), u"%s Yksityiskohtaiset asiakirjan asetukset");
  EXPECT_EQ(String(instance_, 20100), u"Administraattori ");
}

TEST_F(ResourcesTest, PicturesAreBitmapsOfTheirIdentifiers) {
  const std::vector<std::pair<UINT, UINT>> ranges = {{11000, 11000}, {11002, 11005}, {11223, 11223},
                                                     {11400, 11441}, {12000, 12000}, {12100, 12165},
                                                     {12218, 12222}, {12313, 12314}};
  int count = 0;
  for (const auto& [first, last] : ranges) {
    for (UINT id = first; id <= last; ++id, ++count) {
      HRSRC found = FindResourceW(instance_, MAKEINTRESOURCEW(id), RT_BITMAP);
      ASSERT_NE(found, nullptr) << id;
      const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(instance_, found)));
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->biSize, 40u);
      EXPECT_GT(header->biWidth, 0);
      EXPECT_EQ(header->biBitCount, 8);
    }
  }
  EXPECT_EQ(count, 122);
  EXPECT_EQ(FindResourceW(instance_, MAKEINTRESOURCEW(11001), RT_BITMAP), nullptr);
}

}  // namespace
}  // namespace pstest
