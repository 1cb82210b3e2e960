// Keyword lists and keyword maps over their fixed 2048-byte buffer.
#include "kwlist.h"

#include "ps_fixture.h"

#include <string>

namespace pstest {
namespace {

// Exercises the packed string lists, in which each string ends in a NUL and one more NUL closes
// the list. Bytes copies used() bytes, embedded NULs included, so tests can compare the exact
// buffer after strings have moved. KeywordMap is tested on the same layout, read either as
// alternating keys and values or as single strings split at a separator.
std::string Bytes(const KeywordList& list) { return std::string(list.text(), list.used()); }

TEST(KeywordListTest, AddFillsTheBufferToTheLastByte) {
  KeywordList list;
  // One string of 2046 characters: 2046 + its NUL + the final NUL = 2048.
  const std::string fits(2046, 'k');
  ASSERT_TRUE(list.Add(fits.c_str()));
  EXPECT_EQ(list.used(), 2048u);
  EXPECT_FALSE(list.Add("x"));
  EXPECT_EQ(list.count(), 1);

  KeywordList other;
  const std::string too_long(2047, 'k');
  EXPECT_FALSE(other.Add(too_long.c_str()));
  EXPECT_EQ(other.count(), 0);
  // An empty list still uses one byte, its closing NUL, and a refused Add leaves it so.
  EXPECT_EQ(other.used(), 1u);
  EXPECT_FALSE(other.Add(""));
  EXPECT_FALSE(other.Add(nullptr));
}

TEST(KeywordListTest, WalkFindAndIndex) {
  KeywordList empty("");
  EXPECT_EQ(empty.First(), nullptr);
  EXPECT_EQ(empty.Next(), nullptr);

  // The literal's own terminator serves as the closing NUL of the list.
  KeywordList list("Alpha\0Beta\0Gamma\0");
  EXPECT_EQ(list.count(), 3);
  EXPECT_STREQ(list.First(), "Alpha");
  EXPECT_STREQ(list.Next(), "Beta");
  EXPECT_STREQ(list.Next(), "Gamma");
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_STREQ(list.At(2), "Gamma");
  EXPECT_EQ(list.At(3), nullptr);
  EXPECT_EQ(list.At(-1), nullptr);
  EXPECT_TRUE(list.Contains("Beta"));
  EXPECT_FALSE(list.Contains("beta"));  // case matters
  EXPECT_EQ(list.IndexOf("Gamma"), 2);
  EXPECT_EQ(list.IndexOf("Delta"), -1);
}

TEST(KeywordListTest, RemoveAndReplaceMoveTheRest) {
  KeywordList list("One\0Two\0Three\0Four\0");
  // Remove accepts a pointer into the list's own buffer as well as a text to look for, so the
  // argument may point at bytes that the call itself moves.
  ASSERT_TRUE(list.Remove(list.At(1)));  // a pointer to the second string
  EXPECT_EQ(Bytes(list), std::string("One\0Three\0Four\0\0", 16));
  EXPECT_EQ(list.IndexOf("Three"), 1);
  ASSERT_TRUE(list.Remove("Four"));  // by text
  EXPECT_FALSE(list.Remove("Four"));
  EXPECT_FALSE(list.Remove(list.text() + 1));  // not the start of a string
  ASSERT_TRUE(list.Replace("One", "Uno-longer"));
  ASSERT_TRUE(list.Replace(list.At(1), "3"));
  // The literal is split because "\03" would be read as one octal escape. The length is 11 + 2 + 1
  // = 14.
  EXPECT_EQ(Bytes(list), std::string("Uno-longer\0" "3\0\0", 14));
  EXPECT_EQ(list.count(), 2);

  // Fills 2040 + 1 + 1 = 2042 bytes. The replacement would need 2049, so Replace must check the
  // room before it gives up the old string.
  const std::string one(std::string(2040, 'f') + std::string(1, '\0'));
  KeywordList full(one.c_str());
  EXPECT_FALSE(full.Replace(full.At(0), std::string(2047, 'g').c_str()));
  EXPECT_EQ(full.used(), 2042u);

  char out[8] = {};
  DWORD size = sizeof(out);
  EXPECT_FALSE(list.CopyTo(out, &size));
  // On failure the size comes back as the number of bytes needed.
  EXPECT_EQ(size, 14u);
  char big[32] = {};
  size = sizeof(big);
  ASSERT_TRUE(list.CopyTo(big, &size));
  EXPECT_EQ(std::string(big, 14), Bytes(list));
}

TEST(KeywordListTest, MultiStringHelpers) {
  char out[16] = {};
  int count = 0;
  char* end = CopyMultiString(out, "ab\0cd\0", sizeof(out), &count);
  ASSERT_NE(end, nullptr);
  // The result points at the closing NUL, not past it: two strings of 3 bytes each put it at
  // offset 6, and the whole copy takes 7 bytes.
  EXPECT_EQ(end, out + 6);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(CopyMultiString(out, "ab\0cd\0", 6, &count), nullptr);  // the final NUL does not fit
  int index = -1;
  EXPECT_NE(FindInMultiString("ab\0cd\0", "cd", &index), nullptr);
  EXPECT_EQ(index, 1);
}

TEST(KeywordMapTest, AlternatingKeysAndValues) {
  // A separator of 0 selects alternating strings, here the pairs P to Q and Q to R. At and Next
  // therefore step two strings at a time and return keys.
  KeywordMap map(std::string("P\0Q\0Q\0R\0", 9).c_str(), 0);
  EXPECT_EQ(map.pairs(), 2);
  EXPECT_EQ(map.GetValue("Q"), nullptr);  // the first Q is a value
  EXPECT_STREQ(map.GetValue("P"), "Q");
  EXPECT_STREQ(map.At(1), "Q");
  EXPECT_STREQ(map.First(), "P");
  EXPECT_STREQ(map.Next(), "Q");
  EXPECT_EQ(map.Next(), nullptr);
  EXPECT_FALSE(map.Add("x"));
  EXPECT_FALSE(map.AddMulti("x\0"));
}

TEST(KeywordMapTest, PairsWithASeparator) {
  KeywordMap map("A=1\0B=2\0Long=\0", '=');
  EXPECT_EQ(map.pairs(), 3);
  EXPECT_STREQ(map.GetValue("B"), "2");
  EXPECT_STREQ(map.GetValue("Long"), "");
  // Lookup also matches values and returns a pointer into the map's buffer, while GetValue matches
  // whole keys: neither the value "1" nor the prefix "Lon" is found.
  const char* found = map.Lookup("1");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, map.text() + 2);  // the value part of the first string
  EXPECT_EQ(map.GetValue("1"), nullptr);
  EXPECT_EQ(map.GetValue("Lon"), nullptr);
  EXPECT_TRUE(map.Contains("A"));
  EXPECT_STREQ(map.At(2), "Long=");

  const std::string big(std::string(2100, 'x') + std::string(1, '\0'));
  KeywordMap too_big(big.c_str(), '=');
  // Input larger than the buffer leaves the map empty instead of cut short.
  EXPECT_EQ(too_big.count(), 0);
}

}  // namespace
}  // namespace pstest
