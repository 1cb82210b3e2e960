// The glyph-set resource of pxlres (type 260, id 6): an FD_GLYPHSET image
// whose runs the graphics library points at the 32-bit handle arrays that
// follow them, mapping each character of code page 932 to its Shift-JIS
// code.
#include "platform_test.h"

#include <platform/control.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace {

using PxlresGlyphSetTest = vorn::testing::PlatformTest;

TEST_F(PxlresGlyphSetTest, TheImageMapsShiftJisCharactersToTheirCodes) {
  const std::u16string path = ctl::InstallModule("pxlres", ctl::DriverDirectory(), u"pxlres.dll");
  ASSERT_FALSE(path.empty());
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  ULONG size = 0;
  const void* image = EngFindResource(module, 6, 260, &size);
  ASSERT_NE(image, nullptr);
  ASSERT_GE(size, sizeof(FD_GLYPHSET));
  std::vector<unsigned char> copy(static_cast<const unsigned char*>(image),
                                  static_cast<const unsigned char*>(image) + size);
  FreeLibrary(module);

  // Pointed as the library does: each run at the next handles, in run order.
  auto* set = reinterpret_cast<FD_GLYPHSET*>(copy.data());
  EXPECT_EQ(set->cjThis, size);
  ASSERT_GT(set->cRuns, 0u);
  const size_t header = offsetof(FD_GLYPHSET, awcrun) + set->cRuns * sizeof(WCRUN);
  auto* handles = reinterpret_cast<HGLYPH*>(copy.data() + header);
  std::map<WCHAR, HGLYPH> map;
  ULONG total = 0;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    WCRUN& run = set->awcrun[r];
    EXPECT_EQ(run.phg, nullptr) << "the image carries no pointers";
    run.phg = handles + total;
    total += run.cGlyphs;
    ASSERT_LE(header + total * sizeof(HGLYPH), size);
    for (USHORT i = 0; i < run.cGlyphs; ++i) map[static_cast<WCHAR>(run.wcLow + i)] = run.phg[i];
  }
  EXPECT_EQ(total, set->cGlyphsSupported);
  EXPECT_EQ(header + total * sizeof(HGLYPH), size);
  EXPECT_EQ(set->flAccel, ULONG(GS_16BIT_HANDLES));
  const std::pair<WCHAR, HGLYPH> known[] = {
      {u'A', 0x41}, {0xFF71, 0xB1}, {0x3042, 0x82A0}, {0x4E9C, 0x889F}, {0xFF5E, 0x8160}};
  for (const auto& [wc, code] : known) {
    EXPECT_EQ(map[wc], code) << int(wc);
  }
  EXPECT_GT(map.size(), 7000u) << "the whole of JIS X 0208 and the half-width kana";
}

}  // namespace
