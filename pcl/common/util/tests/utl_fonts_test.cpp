// The TrueType face list of the font-substitution dialog, filled by the
// enumeration callbacks over the installed fonts and freed whole.
#include "util/utl.h"

#include "platform_test.h"

#include <platform/win/gdi_draw.h>

#include <gmock/gmock.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Fills a list of TrueType faces through the font enumeration callbacks and checks its names,
// counts and byte total. The fixture owns the list and its device context, and the callbacks
// receive the list through their LPARAM. Releasing the list also clears the fixture's pointer, so
// the teardown copes with a list that a test has already freed.
class UtlFontsTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    list_ = static_cast<TrueTypeFaceList*>(GlobalAlloc(GPTR, sizeof(TrueTypeFaceList)));
    ASSERT_NE(list_, nullptr);
    list_->dc = CreateCompatibleDC(nullptr);
    list_->ok = 1;
  }
  void TearDown() override {
    if (list_ != nullptr) DeleteDC(list_->dc);
    utl_FreeFontList(&list_);
    PlatformTest::TearDown();
  }
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> names;
    for (TrueTypeFaceNode* node = list_->first; node != nullptr; node = node->next)
      names.push_back(node->faceName);
    return names;
  }
  LPARAM List() const { return reinterpret_cast<LPARAM>(list_); }

  TrueTypeFaceList* list_ = nullptr;
};

TEST_F(UtlFontsTest, EveryInstalledTrueTypeFaceIsListedOnceByItsFullName) {
  // Without a family name the enumeration gives one font per family, and the callback goes on to
  // list that family's faces. An answer of 1 keeps the enumeration running.
  EXPECT_EQ(EnumFontFamiliesW(list_->dc, nullptr, utl_EnumFontFamily, List()), 1);
  const auto names = Names();
  const std::set<std::u16string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size()) << "no face twice";
  for (const char16_t* face : {u"Liberation Sans", u"Liberation Sans Bold Italic", u"DejaVu Serif",
                               u"Liberation Serif Italic", u"DejaVu Sans Bold"})
    EXPECT_TRUE(unique.count(face)) << std::string(face, face + 8);
  EXPECT_EQ(list_->faceCount, names.size());
  size_t bytes = 0;
  for (const auto& name : names) bytes += (name.size() + 1) * sizeof(WCHAR);
  // The total is held in 16 bits, so the expected sum is cut the same way. Each name counts two
  // bytes per character, terminator included.
  EXPECT_EQ(list_->totalNameBytes, static_cast<WORD>(bytes));
  EXPECT_EQ(list_->ok, 1);
}

TEST_F(UtlFontsTest, OtherFontTypesAndRepeatedFacesAreSkipped) {
  ENUMLOGFONTW face{};
  std::u16string full = u"Some Face Bold";
  std::copy(full.begin(), full.end(), face.elfFullName);
  std::copy(full.begin(), full.begin() + 9, face.elfLogFont.lfFaceName);
  EXPECT_EQ(utl_AddFontFace(&face.elfLogFont, nullptr, RASTER_FONTTYPE, List()), 1);
  EXPECT_EQ(utl_AddFontFace(&face.elfLogFont, nullptr, DEVICE_FONTTYPE, List()), 1);
  EXPECT_TRUE(Names().empty());
  // The callback gets a pointer to the first member of the larger structure and reads the full
  // name behind it, so the structure must be passed whole.
  EXPECT_EQ(utl_AddFontFace(&face.elfLogFont, nullptr, TRUETYPE_FONTTYPE, List()), 1);
  EXPECT_EQ(utl_AddFontFace(&face.elfLogFont, nullptr, TRUETYPE_FONTTYPE, List()), 1);
  EXPECT_EQ(Names(), std::vector<std::u16string>{full});
  // The repeated face adds nothing: 14 characters and a terminator make 30 bytes.
  EXPECT_EQ(list_->totalNameBytes, (full.size() + 1) * sizeof(WCHAR));
  // A family that is not TrueType is passed over without enumerating it.
  EXPECT_EQ(utl_EnumFontFamily(&face.elfLogFont, nullptr, RASTER_FONTTYPE, List()), 1);
  EXPECT_EQ(Names().size(), 1u);
}

TEST_F(UtlFontsTest, FreeingReleasesEverythingAndClearsTheOwner) {
  EnumFontFamiliesW(list_->dc, u"Liberation Mono", utl_AddFontFace, List());
  EXPECT_EQ(list_->faceCount, 4);
  list_->fontSubTable = static_cast<LPWSTR>(GlobalAlloc(GPTR, 8));
  list_->descriptionFontCount = 2;
  // Room for two names of 33 characters each, matching the count set above.
  list_->descriptionFontNames = static_cast<LPWSTR>(GlobalAlloc(GPTR, 2 * 33 * sizeof(WCHAR)));
  // Must come before the release: the list holds the only handle, and the teardown skips a null
  // list.
  DeleteDC(list_->dc);
  utl_FreeFontList(&list_);
  EXPECT_EQ(list_, nullptr);
  utl_FreeFontList(&list_);  // nothing left: nothing happens
  utl_FreeFontList(nullptr);
}

}  // namespace
