// Pair lists of the font substitution table form.
#include "util/utl.h"

#include "platform_test.h"

#include <string>

namespace {

using UtlPairsTest = vorn::testing::PlatformTest;

// A pair list from "key=value;key=value" (no empty strings inside).
std::u16string Make(std::u16string text) {
  // A pair list is a run of NUL-terminated strings, key and value in turn, closed by one more NUL.
  // "A=1" becomes A, NUL, 1, NUL, NUL: five characters.
  std::u16string out;
  for (char16_t c : text) {
    out += (c == u'=' || c == u';') ? u'\0' : c;
  }
  // The last string needs its own NUL before the one that closes the list. An empty text has no
  // last string and becomes the closing NUL alone.
  if (!text.empty()) {
    out += u'\0';
  }
  out += u'\0';
  return out;
}

// The list back in "key=value;..." form.
std::u16string Show(LPCWSTR list) {
  std::u16string out;
  bool key = true;
  // Steps over a string and its NUL, and stops at the first empty string. An empty value would
  // therefore end the walk early, which is why the lists here contain none.
  for (LPCWSTR p = list; *p != 0; p += std::u16string(p).size() + 1) {
    if (!out.empty()) {
      out += key ? u";" : u"=";
    }
    out += p;
    key = !key;
  }
  return out;
}

TEST_F(UtlPairsTest, FindsTheFirstExactKey) {
  // The third key repeats the first, so a search that went on after a hit would answer "Second".
  // The keys differ in case to show that case counts.
  const std::u16string list = Make(u"Arial=Helvetica;arial=Other;Arial=Second");
  EXPECT_EQ(std::u16string(utl_FindPairValue(list.c_str(), u"Arial")), u"Helvetica");
  EXPECT_EQ(std::u16string(utl_FindPairValue(list.c_str(), u"arial")), u"Other");
  EXPECT_EQ(utl_FindPairValue(list.c_str(), u"Ari"), nullptr);
  EXPECT_EQ(utl_FindPairValue(Make(u"").c_str(), u"Arial"), nullptr);
  EXPECT_EQ(utl_FindPairValue(nullptr, u"Arial"), nullptr);
}

// The update goes into a new block that the caller releases with GlobalFree, and the given list is
// only read. A null value removes the key; if the key is not there, the result is a plain copy.
TEST_F(UtlPairsTest, SetsRemovesAndAppendsPairs) {
  struct Case {
    const char* name;
    std::u16string list;
    LPCWSTR key;
    LPCWSTR value;
    std::u16string expected;
  };
  const Case cases[] = {
      {"replace keeps the place", u"A=1;B=2;C=3", u"B", u"two", u"A=1;B=two;C=3"},
      {"remove", u"A=1;B=2;C=3", u"B", nullptr, u"A=1;C=3"},
      {"append", u"A=1", u"Z", u"26", u"A=1;Z=26"},
      {"append to empty", u"", u"Z", u"26", u"Z=26"},
      {"missing key without value copies", u"A=1;B=2", u"Q", nullptr, u"A=1;B=2"},
  };
  for (const Case& c : cases) {
    const std::u16string list = Make(c.list);
    LPWSTR updated = utl_SetPairValue(list.c_str(), c.key, c.value);
    ASSERT_NE(updated, nullptr) << c.name;
    EXPECT_EQ(Show(updated), c.expected) << c.name;
    GlobalFree(updated);
  }
}

TEST_F(UtlPairsTest, RefusesWhatCannotBeAppended) {
  const std::u16string list = Make(u"A=1");
  // Together the key and value have 75 characters, which is refused. Dropping one from the value
  // leaves 74, or 76 with their two NULs, and the append succeeds.
  const std::u16string key(40, u'k');
  const std::u16string value(35, u'v');
  EXPECT_EQ(utl_SetPairValue(list.c_str(), key.c_str(), value.c_str()), nullptr);
  LPWSTR fits = utl_SetPairValue(list.c_str(), key.c_str(), value.substr(1).c_str());
  EXPECT_NE(fits, nullptr);
  GlobalFree(fits);
  EXPECT_EQ(utl_SetPairValue(nullptr, u"A", u"1"), nullptr);
  EXPECT_EQ(utl_SetPairValue(list.c_str(), nullptr, u"1"), nullptr);
}

}  // namespace
