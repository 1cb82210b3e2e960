// The positional message formatter.
#include "util/utl.h"

#include "platform_test.h"

#include <string>

namespace {

using UtlFormatTest = vorn::testing::PlatformTest;

std::u16string Format(INT capacity, LPCWSTR format, ...) {
  WCHAR target[128] = {};
  va_list args;
  va_start(args, format);
  const INT length = utl_FormatMessageV(target, capacity, format, args);
  va_end(args);
  EXPECT_EQ(static_cast<size_t>(length), std::u16string(target).size());
  return target;
}

TEST_F(UtlFormatTest, FillsPlaceholdersByPosition) {
  EXPECT_EQ(Format(0, u"%2s-%1s", u"a", u"b"), u"b-a");
  EXPECT_EQ(Format(0, u"%s and %s", u"x", u"y"), u"x and y");
  EXPECT_EQ(Format(0, u"%d%%", 5), u"5%");
  EXPECT_EQ(Format(0, u"%1d mm x %2d mm", 2100, -297), u"2100 mm x -297 mm");
  EXPECT_EQ(Format(0, u"[%S]%s", u"hidden", u"shown"), u"[]shown");
  EXPECT_EQ(Format(0, u"%D%d", 1, 2), u"2");
  EXPECT_EQ(Format(0, u"plain 100% text %"), u"plain 100% text %");
  EXPECT_EQ(Format(0, u"%x%s", u"v"), u"%xv");
}

TEST_F(UtlFormatTest, ReadsOneArgumentPerPlaceholderInNumberOrder) {
  struct Case {
    LPCWSTR format;
    LPCWSTR expected;
  };
  // Three arguments are passed each time; the format reads no more than it
  // holds placeholders, for the numbers in turn, one per placeholder of a
  // number in the order they stand.
  static constexpr Case kCases[] = {
      {u"%2s-%1s", u"b-a"},
      {u"%1s ... %1s", u"a ... b"},       // one number twice: two arguments
      {u"%2s %1s %1s", u"c a b"},
      {u"%3s%3S%3s", u"ac"},              // the hidden one reads "b"
      {u"%1s-%3s", u"a-%3s"},             // 3 is past the two placeholders
      {u"%2s", u"%2s"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Format(0, c.format, u"a", u"b", u"c"), c.expected);
  }
  EXPECT_EQ(Format(0, u"%3d of %1s", u"pages"), u"%3d of pages");
  EXPECT_EQ(Format(0, u"%2d-%1s", u"a", 5), u"5-a");
}

TEST_F(UtlFormatTest, PlaceholderPastTheCountReadsNothing) {
  // Fewer arguments than the highest number names: nothing past them is read.
  EXPECT_EQ(Format(0, u"%3s!", u"a"), u"%3s!");
  EXPECT_EQ(Format(0, u"<%5s>"), u"<%5s>");
  EXPECT_EQ(Format(0, u"%9d%9s"), u"%9d%9s");
}

TEST_F(UtlFormatTest, EachPlaceholderReadsItsOwnKind) {
  // Two placeholders of one number read two arguments, each of its own kind.
  EXPECT_EQ(Format(0, u"%1d/%1s", 12, u"x"), u"12/x");
  EXPECT_EQ(Format(0, u"%1s/%1d", u"x", 7), u"x/7");
}

TEST_F(UtlFormatTest, CapacityLeavesOutWholeItems) {
  EXPECT_EQ(Format(4, u"abc%sde", u""), u"abc");
  EXPECT_EQ(Format(6, u"%s-%s", u"long text", u"ok"), u"-ok");
  EXPECT_EQ(Format(1, u"a"), u"");
}

TEST_F(UtlFormatTest, SplitsTheFormatIntoItems) {
  UtlFormatItem items[UTL_FORMAT_MAX_ITEMS] = {};
  INT placeholders = -1;
  ASSERT_EQ(utl_ParseFormatItems(u"ab%1s%%cd%D", items, &placeholders), 5);
  EXPECT_EQ(placeholders, 2);
  EXPECT_EQ(items[0].kind, UTL_ITEM_TEXT);
  EXPECT_EQ(items[0].length, 2);
  EXPECT_EQ(items[1].kind, UTL_ITEM_STRING);
  EXPECT_EQ(items[1].argument, 0);
  EXPECT_EQ(items[2].kind, UTL_ITEM_TEXT);  // "%%": one "%" of its own
  EXPECT_EQ(items[2].length, 1);
  EXPECT_EQ(items[3].length, 2);  // "cd"
  EXPECT_EQ(items[4].kind, UTL_ITEM_NUMBER);
  EXPECT_EQ(items[4].argument, 1);
  EXPECT_FALSE(items[4].prints);
}

TEST_F(UtlFormatTest, HoldsAtMostTenPlaceholdersAndTwentyItems) {
  UtlFormatItem items[UTL_FORMAT_MAX_ITEMS] = {};
  INT placeholders = 0;
  utl_ParseFormatItems(u"%s%s%s%s%s%s%s%s%s%s%s", items, &placeholders);
  EXPECT_EQ(placeholders, 10);
  // The eleventh placeholder no longer fits: it stays text of the last item.
  const INT count =
      utl_ParseFormatItems(u"%sa%sb%sc%sd%se%sf%sg%sh%si%sj%sk", items, &placeholders);
  EXPECT_EQ(count, UTL_FORMAT_MAX_ITEMS);
  EXPECT_EQ(placeholders, 10);
  EXPECT_EQ(Format(0, u"%sa%sb%sc%sd%se%sf%sg%sh%si%sj%sk", u"1", u"2", u"3", u"4", u"5", u"6",
                   u"7", u"8", u"9", u"0"),
            u"1a2b3c4d5e6f7g8h9i0j%sk");
}

}  // namespace
