// Spooler forms in tenths of a millimetre and the small data helpers of
// the graphics library.
#include "front/gfx_forms.h"
#include "job_fixture.h"
#include "stores/pds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using jobtest::JobTest;

// Looks up spooler forms by name and by index on the fixture's printer, and runs the copy and
// colour helpers on local arrays. Both kinds of lookup must give the same metrics for A4.
class Forms : public JobTest {};

TEST_F(Forms, BuiltInFormsInTenthMillimetres) {
  SHORT m[6] = {};
  ASSERT_EQ(gfx_GetFormMetricsTenthMm(printer_, u"A4", 0, m), 1);
  EXPECT_EQ(m[0], 2100);
  EXPECT_EQ(m[1], 2970);
  // Index 0 means not found, so valid indexes start at 1.
  const DWORD a4 = gfx_FindBuiltinFormIndex(printer_, u"A4");
  ASSERT_GT(a4, 0u);
  SHORT byIndex[6] = {};
  ASSERT_EQ(gfx_GetFormMetricsTenthMm(printer_, nullptr, a4, byIndex), 1);
  EXPECT_EQ(std::vector<SHORT>(byIndex, byIndex + 6), std::vector<SHORT>(m, m + 6));
  EXPECT_EQ(gfx_FindBuiltinFormIndex(printer_, u"a4"), 0u) << "names compare with case";
  EXPECT_EQ(gfx_GetFormMetricsTenthMm(printer_, nullptr, 0, m), 10);
  EXPECT_EQ(gfx_GetFormMetricsTenthMm(printer_, u"No Such Form", 0, m), 2);

  FORM_INFO_1W* form = nullptr;
  ASSERT_EQ(gfx_GetFormByIndex(printer_, a4, &form), 1);
  EXPECT_EQ(std::u16string(form->pName), u"A4");
  // The caller owns the returned form and frees it.
  GlobalFree(form);
  FORM_INFO_1W* forms = nullptr;
  DWORD bytes = 0, count = 0;
  ASSERT_EQ(pds_EnumForms(printer_, &forms, &bytes, &count), 1);
  GlobalFree(forms);
  // The list is fetched only for its count, which gives the first index past the end. The failed
  // call must also null form, which still holds the freed address.
  EXPECT_EQ(gfx_GetFormByIndex(printer_, count + 1, &form), 2);
  EXPECT_EQ(form, nullptr);
}

TEST(GfxHelpers, BoundedCopies) {
  WCHAR target[4] = {u'#', u'#', u'#', u'#'};
  // The limit of 4 includes the terminator, so three characters fit.
  gfx_CopyWideBounded(target, u"ABCDE", 4);
  EXPECT_EQ(std::u16string(target), u"ABC");
  gfx_CopyWideBounded(target, u"Z", 4);
  EXPECT_EQ(target[1], 0);
  EXPECT_EQ(target[3], 0);

  WCHAR wide[8] = {};
  gfx_AnsiToWideN(wide, "Letter", 4);
  EXPECT_EQ(std::u16string(wide), u"Let");
  // A count of 0 copies the whole source, terminator included.
  gfx_AnsiToWideN(wide, "A4", 0);
  EXPECT_EQ(std::u16string(wide), u"A4");
}

TEST(GfxHelpers, WhiteStaysEverythingElseTurnsBlack) {
  const BYTE source[9] = {255, 255, 255, 255, 255, 254, 0, 0, 0};
  BYTE target[9] = {};
  // Three pixels in one row: 255, 255, 254 misses white by one and turns black.
  gfx_RgbWhiteOrBlack(source, target, 3, 1);
  EXPECT_EQ(std::vector<BYTE>(target, target + 9),
            (std::vector<BYTE>{255, 255, 255, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
