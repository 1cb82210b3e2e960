// Scrambler byte routines: base64 both ways and the XOR scramble.
#include "scr_bytes.h"

#include "platform_test.h"

#include <string>
#include <vector>

namespace {

using ScrBytesTest = vorn::testing::PlatformTest;

// Turns either outcome into one string, so a single EXPECT_EQ covers both: a refusal reads
// "rc=-3", which no encoding can equal because '-' is outside the alphabet.
std::string Encode(const std::string& bytes, INT capacity = 64) {
  std::string out(static_cast<size_t>(capacity), '\0');
  INT produced = -1;
  const INT rc = scr_Base64Encode(reinterpret_cast<const BYTE*>(bytes.data()),
                                  static_cast<INT>(bytes.size()), out.data(), &produced, capacity);
  if (rc != SCR_OK) {
    return "rc=" + std::to_string(rc);
  }
  // The encoder adds no terminator, so the text is cut at produced; the rest of the buffer is
  // still zero fill.
  return out.substr(0, static_cast<size_t>(produced));
}

// Decodes text (length = its characters unless given) into printable form.
std::string Decode(const std::string& text, INT length = -1, INT capacity = 64) {
  std::vector<BYTE> out(static_cast<size_t>(capacity));
  INT produced = -1;
  // The decoder reads up to the NUL that c_str() supplies, while length only limits where a group
  // may start. A negative length here stands for the whole text, so refusal of negative lengths
  // has to be tested on the routine itself.
  const INT rc = scr_Base64Decode(text.c_str(), length < 0 ? static_cast<INT>(text.size()) : length,
                                  out.data(), &produced, capacity);
  if (rc != SCR_OK) {
    return "rc=" + std::to_string(rc);
  }
  return std::string(out.begin(), out.begin() + produced);
}

TEST_F(ScrBytesTest, Base64EncodesTheStandardVectors) {
  // clang-format off
  struct Case {
    const char* in;
    const char* out;
  };
  // The first six inputs cover each remainder of length modulo 3. The last reaches the end of the
  // alphabet: FF FE FD splits into 63, 63, 59, 61, giving "//79".
  const Case cases[] = {{"f", "Zg=="},        {"fo", "Zm8="},         {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
                        {"\xff\xfe\xfd", "//79"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.in), c.out) << c.in;
    EXPECT_EQ(Decode(c.out), c.in) << c.out;
  }
}

TEST_F(ScrBytesTest, Base64RefusesBadArgumentsAndShortOutput) {
  const BYTE in[3] = {1, 2, 3};
  // Seven marks and a terminator fill the array, so a stray write would show in the comparison
  // below.
  char out[8] = "xxxxxxx";
  INT produced = 7;
  EXPECT_EQ(scr_Base64Encode(in, 3, out, &produced, 3), SCR_ERR_CAPACITY);
  EXPECT_EQ(std::string(out), "xxxxxxx");  // nothing written
  EXPECT_EQ(scr_Base64Encode(nullptr, 3, out, &produced, 8), SCR_ERR_POINTER);
  EXPECT_EQ(scr_Base64Encode(in, 3, out, nullptr, 8), SCR_ERR_POINTER);
  EXPECT_EQ(scr_Base64Encode(in, 0, out, &produced, 8), SCR_ERR_LENGTH);
  EXPECT_EQ(scr_Base64Encode(in, 3, out, &produced, 0), SCR_ERR_LENGTH);
  BYTE decoded[8];
  // Eight characters are two groups and need room for 6 bytes, so 5 is refused before decoding
  // starts.
  EXPECT_EQ(scr_Base64Decode("Zm9vYmFy", 8, decoded, &produced, 5), SCR_ERR_CAPACITY);
  EXPECT_EQ(scr_Base64Decode("Zm9v", -1, decoded, &produced, 8), SCR_ERR_LENGTH);
}

TEST_F(ScrBytesTest, Base64DecodesLikeTheStoredTextsNeed) {
  struct Case {
    const char* name;
    std::string text;
    INT length;
    std::string out;
  };
  // clang-format on
  const Case cases[] = {
      {"spaces and line breaks", " \tZm9v\r\n Ym\nFy ", -1, "foobar"},
      {"space inside a group", "Zm 9v", -1, "foo"},
      {"two trailing characters dropped", "Zm9vYm", -1, "foo"},
      {"three trailing characters give a byte", "Zm9vYmF", -1, "foob"},
      {"padding ends the data", "Zg==Zm9v", -1, "f"},
      {"length limits group starts", "Zm9vYmFy", 4, "foo"},
      {"length rounded up to a group", "Zm9vYmFy", 5, "foobar"},
      {"outside the alphabet counts as 0xFF", "Z!==", -1, std::string(1, '\x6f')},
  };
  // In "Z!==", Z is 25 and '!' counts as 0xFF, so the byte is (25 << 2) | (0xFF >> 4) = 0x6F.
  // Length 5 rounds up to two groups, which lets the group at position 4 start; length 4 does not.
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.text, c.length), c.out) << c.name;
  }
}

// Seven bytes leave a last group of three, so the partial group is covered too.
TEST_F(ScrBytesTest, ScrambleUndoesItselfInPlace) {
  BYTE data[7] = {'p', 'a', 's', 's', 'w', 'd', 0};
  const std::vector<BYTE> original(data, data + 7);
  INT produced = 0;
  ASSERT_EQ(scr_XorScramble(data, 7, data, &produced, 7), SCR_OK);
  EXPECT_EQ(produced, 7);
  // Without this check a routine that merely copied its input would pass.
  EXPECT_NE(std::vector<BYTE>(data, data + 7), original);
  ASSERT_EQ(scr_XorScramble(data, 7, data, &produced, 7), SCR_OK);
  EXPECT_EQ(std::vector<BYTE>(data, data + 7), original);
}

TEST_F(ScrBytesTest, ScrambleKeepsWholeGroupsOnShortOutput) {
  const BYTE in[6] = {1, 2, 3, 4, 5, 6};
  BYTE out[6] = {};
  INT produced = -1;
  // The first group of 4 fits in 5; the remaining 2 would make 6, so the call stops with produced
  // at 4.
  EXPECT_EQ(scr_XorScramble(in, 6, out, &produced, 5), SCR_ERR_CAPACITY);
  EXPECT_EQ(produced, 4);
  EXPECT_EQ(scr_XorScramble(in, 0, out, &produced, 5), SCR_ERR_LENGTH);
  EXPECT_EQ(scr_XorScramble(in, 6, nullptr, &produced, 6), SCR_ERR_POINTER);
}

}  // namespace
